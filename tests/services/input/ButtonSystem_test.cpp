/*
 * Tests the button service in three groups: actions registered on ButtonSystem by name and invoked
 * by name, button records read from JSON whose action names are copied into callbacks, and the
 * per-frame update of Button components on a small entity world. The update tests set the global
 * mouse arrays and the hover components by hand, then run one Update and inspect the flags, the
 * callback log and the sounds counted per channel group by a recording sound system. SetUp adds
 * the tables before the system is made and runs Initialize before any Update. Global input state
 * is reset on both sides of each update test, so no test sees another's mouse or inputsEnabled
 * values.
 */
#include "engine/services/input/ButtonSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/HoverComponent.h"
#include "tests/services/input/TestSupport.h"

namespace {

using nlohmann::json;

// Registering a name twice keeps the first callback; the second registration neither replaces it
// nor adds a second call.
TEST(NamedActions, FirstRegistrationOfANameStays)
{
    ButtonSystem buttons(std::make_shared<Core::EntityManager>(), nullptr);
    std::vector<std::string> calls;
    buttons.registerAction("Go", [&](Core::EntityId) { calls.push_back("first"); });
    buttons.registerAction("Go", [&](Core::EntityId) { calls.push_back("second"); });
    EXPECT_TRUE(buttons.invokeAction("Go"));
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

// Names match case-sensitively, and invokeAction hands entity id 0 to the callback.
TEST(NamedActions, InvokeCallsWithEntityZeroAndRefusesUnknownNames)
{
    ButtonSystem buttons(std::make_shared<Core::EntityManager>(), nullptr);
    // Starts at 99 so that an unchanged value shows the refused name ran nothing.
    Core::EntityId received = 99;
    buttons.registerAction("ExitGame", [&](Core::EntityId id) { received = id; });
    EXPECT_FALSE(buttons.invokeAction("exitgame"));
    EXPECT_EQ(received, 99u);
    EXPECT_TRUE(buttons.invokeAction(std::string("ExitGame")));
    EXPECT_EQ(received, 0u);
}

// The Setup callback adds a hundred names while invokeAction is still running it; afterwards
// Extra42 must be found and run exactly once.
TEST(NamedActions, AnActionMayRegisterFurtherActionsWhileItRuns)
{
    ButtonSystem buttons(std::make_shared<Core::EntityManager>(), nullptr);
    int later = 0;
    buttons.registerAction("Setup", [&](Core::EntityId) {
        for (int index = 0; index < 100; ++index)
            buttons.registerAction("Extra" + std::to_string(index), [&](Core::EntityId) { ++later; });
    });
    EXPECT_TRUE(buttons.invokeAction("Setup"));
    EXPECT_TRUE(buttons.invokeAction("Extra42"));
    EXPECT_EQ(later, 1);
}

// Fixture that parses JSON text into a ButtonRead and then a Button, with the shared ButtonSystem
// as the source of named actions and the log captured so that warnings can be counted.
class ButtonRecord : public testing::Test {
protected:
    Button make(const char* text)
    {
        std::shared_ptr<ButtonSystem> context = buttons;
        const ButtonRead read = readButton(json::parse(text), archetypes, "Button", context);
        std::monostate none;
        return makeButton(read, archetypes, context, none);
    }

    std::shared_ptr<ButtonSystem> buttons = std::make_shared<ButtonSystem>(std::make_shared<Core::EntityManager>(), nullptr);
    ArchetypeManager archetypes;
    InputTestSupport::LogCapture log;
};

TEST_F(ButtonRecord, CopiesTheNamedActions)
{
    std::vector<std::string> calls;
    buttons->registerAction("Click", [&](Core::EntityId id) { calls.push_back("click " + std::to_string(id)); });
    buttons->registerAction("Hold", [&](Core::EntityId) { calls.push_back("hold"); });
    // OnRelease is absent here, so that callback must stay empty while the other two are filled.
    const Button button = make(R"({"OnClick": "Click", "ClickUpdate": "Hold", "Layer": 2})");
    ASSERT_TRUE(button.onClick);
    ASSERT_TRUE(button.clickUpdate);
    EXPECT_FALSE(button.onRelease);
    // A newly made button starts with every one-frame flag and the hover latch false.
    EXPECT_FALSE(button.pressed || button.held || button.released || button.hoverLatch);
    (*button.onClick)(7);
    (*button.clickUpdate)(7);
    // The copied callbacks receive the id they are called with, 7, not the entity 0 that
    // invokeAction uses.
    EXPECT_EQ(calls, (std::vector<std::string>{"click 7", "hold"}));
    EXPECT_EQ(log.count("<Warn>"), 0u);
}

TEST_F(ButtonRecord, UnknownActionLeavesTheCallbackEmptyWithAWarning)
{
    // An unknown name gives an empty callback and exactly one warning that names it.
    const Button button = make(R"({"OnRelease": "NoSuchAction"})");
    EXPECT_FALSE(button.onRelease);
    EXPECT_EQ(log.count("NoSuchAction"), 1u);
    EXPECT_EQ(log.count("<Warn>"), 1u);

    // Registering it afterwards does not reach the button made before.
    buttons->registerAction("NoSuchAction", [](Core::EntityId) {});
    EXPECT_FALSE(button.onRelease);
}

TEST_F(ButtonRecord, EmptyOrNonObjectRecordsMakeAButtonWithoutCallbacks)
{
    // A number and null are not objects; like the empty object, they give a button with no
    // callbacks and raise no exception.
    for (const char* text : {"{}", "3", "null"}) {
        const Button button = make(text);
        EXPECT_FALSE(button.onClick || button.clickUpdate || button.onRelease) << text;
    }
}

TEST_F(ButtonRecord, WronglyTypedKeysRaiseTheJsonTypeError)
{
    std::shared_ptr<ButtonSystem> context = buttons;
    // A number where an action name belongs, or a string for Layer, raises json::type_error rather
    // than being skipped; an integer Layer reads through.
    EXPECT_THROW(readButton(json::parse(R"({"OnClick": 3})"), archetypes, "B", context), json::type_error);
    EXPECT_THROW(readButton(json::parse(R"({"Layer": "top"})"), archetypes, "B", context), json::type_error);
    EXPECT_EQ(readButton(json::parse(R"({"Layer": 4})"), archetypes, "B", context).layer, 4);
}

// Buttons on entities of a small world, updated as in phase 3.
class ButtonUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        resetInputState();
        entities->addTable(std::make_shared<Core::ComponentSparseTable<Button>>());
        entities->addTable(std::make_shared<Core::ComponentSparseTable<HoverComponent>>());
        buttons = std::make_shared<ButtonSystem>(entities, sound.system);
        buttons->run(Core::Phases::Initialize);
        // The press sound is counted in this group by the tests below.
        sound.system->createChannelGroup("PickupGroup");
    }
    void TearDown() override { resetInputState(); }

    // Creates an entity with a Button, optionally with callbacks that log "click", "held" or
    // "release" plus the entity id, and optionally with the HoverComponent that the update needs
    // before it acts.
    Core::EntityId addButton(bool withHover, std::vector<std::string>* calls = nullptr)
    {
        const Core::EntityId id = entities->createEntity();
        Button button;
        if (calls != nullptr) {
            button.onClick = [calls](Core::EntityId e) { calls->push_back("click " + std::to_string(e)); };
            button.clickUpdate = [calls](Core::EntityId e) { calls->push_back("held " + std::to_string(e)); };
            button.onRelease = [calls](Core::EntityId e) { calls->push_back("release " + std::to_string(e)); };
        }
        entities->getTable<Button>()->set(id, button);
        if (withHover)
            entities->getTable<HoverComponent>()->set(id, HoverComponent{});
        return id;
    }

    Button& button(Core::EntityId id) { return entities->getTable<Button>()->getRef(id); }
    void hover(Core::EntityId id, bool on) { entities->getTable<HoverComponent>()->getRef(id).hovered = on; }
    // Sets the first mouse button for this frame and the last: (true, false) is a press, (true,
    // true) a hold and (false, true) a release.
    void mouse(bool now, bool before)
    {
        mouseButtonsDown[0] = now;
        mouseButtonsDownLastFrame[0] = before;
    }
    void update() { EXPECT_EQ(buttons->run(Core::Phases::Update), Core::SystemStatus::Continue); }

    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    InputTestSupport::RecordingSound sound{"ButtonHover", "ButtonPress"};
    std::shared_ptr<ButtonSystem> buttons;
};

// The latch stays set while the button is hovered, so the second update plays nothing more;
// leaving clears it, and the next hover plays again, making 2.
TEST_F(ButtonUpdate, HoverSoundPlaysOncePerHover)
{
    const Core::EntityId id = addButton(true);
    hover(id, true);
    update();
    update();
    EXPECT_EQ(sound.playing("ButtonGroup"), 1);
    hover(id, false);
    update();
    EXPECT_FALSE(button(id).hoverLatch);
    hover(id, true);
    update();
    EXPECT_EQ(sound.playing("ButtonGroup"), 2);
}

// One press walked through four frames: the press sets pressed and plays in PickupGroup, the hold
// turns pressed off and held on, the release sets released, and an idle frame clears all three.
TEST_F(ButtonUpdate, MousePathsRunTheirCallbacksAndSetTheirFlags)
{
    std::vector<std::string> calls;
    const Core::EntityId id = addButton(true, &calls);
    hover(id, true);

    mouse(true, false);
    update();
    EXPECT_TRUE(button(id).pressed);
    EXPECT_EQ(sound.playing("PickupGroup"), 1);

    mouse(true, true);
    update();
    EXPECT_FALSE(button(id).pressed);
    EXPECT_TRUE(button(id).held);

    mouse(false, true);
    update();
    EXPECT_TRUE(button(id).released);

    mouse(false, false);
    update();
    EXPECT_FALSE(button(id).pressed || button(id).held || button(id).released);

    const std::string e = std::to_string(id);
    EXPECT_EQ(calls, (std::vector<std::string>{"click " + e, "held " + e, "release " + e}));
}

// Without a hover component no mouse path is taken and no sound plays, yet the pressed and held
// flags set beforehand are still cleared.
TEST_F(ButtonUpdate, WithoutHoverComponentNothingRunsButFlagsAreCleared)
{
    std::vector<std::string> calls;
    const Core::EntityId id = addButton(false, &calls);
    button(id).pressed = true;
    button(id).held = true;
    mouse(true, false);
    update();
    EXPECT_FALSE(button(id).pressed || button(id).held);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(sound.playing("ButtonGroup"), 0);
}

// With inputsEnabled false the hover sound still plays, but the press sets no flag and runs no
// callback.
TEST_F(ButtonUpdate, InputsOffStillPlayTheHoverSoundButRunNothing)
{
    std::vector<std::string> calls;
    const Core::EntityId id = addButton(true, &calls);
    hover(id, true);
    inputsEnabled = false;
    mouse(true, false);
    update();
    EXPECT_EQ(sound.playing("ButtonGroup"), 1);
    EXPECT_FALSE(button(id).pressed);
    EXPECT_TRUE(calls.empty());
}

// The first button to take a mouse path ends the frame's visits: the others get no
// hover sound and no callback, but no stale one-frame flag survives either.
TEST_F(ButtonUpdate, FirstMousePathEndsTheVisitsButClearsEveryFlag)
{
    std::vector<std::string> calls;
    std::vector<Core::EntityId> ids{addButton(true, &calls), addButton(true, &calls), addButton(true, &calls)};
    for (Core::EntityId id : ids) {
        hover(id, true);
        button(id).pressed = true;  // as the focus navigation leaves it after a click
    }
    // All three buttons are hovered and the mouse is held, so any of them could take the held
    // path.
    mouse(true, true);
    update();

    int held = 0;
    for (Core::EntityId id : ids) {
        held += button(id).held;
        EXPECT_FALSE(button(id).pressed) << id;
    }
    // Only one button took the path: one held flag, one callback call and one hover sound, while
    // pressed is cleared on all three.
    EXPECT_EQ(held, 1);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(sound.playing("ButtonGroup"), 1);
}

TEST_F(ButtonUpdate, AClickThatDestroysItsOwnButtonIsSafe)
{
    const Core::EntityId id = addButton(true);
    // The click callback destroys the button's own entity during the update; afterwards the update
    // must still return Continue and the Button must be gone.
    button(id).onClick = [this](Core::EntityId e) { entities->destroyEntity(e); };
    hover(id, true);
    mouse(true, false);
    update();
    EXPECT_FALSE(entities->getTable<Button>()->has(id));
}

}  // namespace
