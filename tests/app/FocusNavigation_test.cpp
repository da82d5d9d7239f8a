// Menus worked with the direction keys, "Ok" and the mouse: where the focus goes over a
// layout of buttons (one of them disabled), what covers it, what the mouse does, what a
// click reaches, how a focused button's look eases in and out, and what a scene of very
// many buttons costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/TimeChannels.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/physics/HoverComponent.h"
#include "tests/app/MenuTestFixture.h"

namespace {

using MenuTest::Keys::down;
using MenuTest::Keys::left;
using MenuTest::Keys::right;
using MenuTest::Keys::space;
using MenuTest::Keys::up;

// A (root) has C below it past B, which is disabled; D is right of A; C's lower neighbour is D.
//      A  D
//      B (disabled)
//      C
class FocusNavigationTest : public MenuTest::MenuFixture {
protected:
    FocusNavigationTest() {
        addArchetypes(R"([
            {"Type": "Entity", "Name": "A", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "HoverComponent": {"Layer": 0},
                "Button": {"OnClick": "ClickedA"}, "Focusable": {"Name": "A", "Root": true, "Down": "B", "Right": "D"}}},
            {"Type": "Entity", "Name": "B", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "HoverComponent": {"Layer": 0, "Enabled": false},
                "Button": {"OnClick": "ClickedB"}, "Focusable": {"Name": "B", "Up": "A", "Down": "C"}}},
            {"Type": "Entity", "Name": "C", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "HoverComponent": {"Layer": 0},
                "Button": {"OnClick": "ClickedC"}, "Focusable": {"Name": "C", "Up": "B", "Down": "D"}}},
            {"Type": "Entity", "Name": "D", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "HoverComponent": {"Layer": 0},
                "Button": {"OnClick": "ClickedD"}, "Focusable": {"Name": "D", "Left": "A"}}},
            {"Type": "Entity", "Name": "Overlay", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "HoverComponent": {"Layer": 1},
                "Focusable": {"Name": "Overlay", "Root": true}}}
        ])");
        for (const char* name : {"A", "B", "C", "D"}) {
            buttons->registerAction(std::string("Clicked") + name, [this, name](Core::EntityId) { clicks.push_back(name); });
        }
        for (const char* name : {"A", "B", "C", "D"}) layout.push_back(make(name));
        hover->m_topLayer = 0;
    }

    std::optional<FocusId> idOf(const std::string& name) const { return focus->names.at(name); }

    std::string focusedName() const {
        if (!focus->focused) return "none";
        for (const auto& [name, id] : focus->names) {
            if (id == *focus->focused) return name;
        }
        return "unknown";
    }

    void frame(std::initializer_list<int> keys = {}) {
        pressKeys(keys);
        focusSystem(focus.get(), &controls, hover.get());
    }

    std::vector<GameTest::HandlePointer> layout;
    std::vector<std::string> clicks;
};

TEST_F(FocusNavigationTest, DirectionKeysMoveAlongTheNeighboursPassingOverADisabledButton) {
    struct Case {
        const char* from;  // "none": nothing focused
        std::vector<int> keys;
        const char* to;
    };
    const Case cases[] = {
        {"none", {down}, "A"},  // the first press only puts the focus on the root
        {"none", {}, "none"},
        {"A", {down}, "C"},  // B is disabled
        {"C", {up}, "A"},
        {"A", {right}, "D"},
        {"D", {left}, "A"},
        {"D", {down}, "D"},    // no neighbour that way
        {"C", {up, down}, "D"},  // both lead somewhere: the later direction wins
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.from) + " -> " + each.to);
        frame();
        focus->focused = std::string(each.from) == "none" ? std::nullopt : idOf(each.from);
        keysDown.fill(0);
        for (int key : each.keys) keysDown[static_cast<std::size_t>(key)] = 1;
        controls.update(globalKeyboardMouseInput(), std::nullopt);
        focusSystem(focus.get(), &controls, hover.get());
        EXPECT_EQ(focusedName(), each.to);
    }
}

TEST_F(FocusNavigationTest, ADisabledButtonNeverTakesTheFocusOrTheClick) {
    // Disabled while it holds the focus (the review board's close button as the board goes):
    // the focus goes back to the root, and "Ok" in that frame clicks nothing.
    focus->focused = idOf("C");
    component<HoverComponent>(*layout[2]->m_id)->Enabled = false;
    frame({space});
    EXPECT_EQ(focusedName(), "A");
    EXPECT_TRUE(clicks.empty());

    // A disabled root is passed over too.
    component<HoverComponent>(*layout[0]->m_id)->Enabled = false;
    focus->focused.reset();
    frame();
    frame({down});
    EXPECT_EQ(focusedName(), "none");
}

TEST_F(FocusNavigationTest, OkClicksTheButtonFocusedAsTheFrameBeganAndSetsItsPressedFlag) {
    focus->focused = idOf("A");
    frame();
    frame({down, space});
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
    EXPECT_EQ(focusedName(), "C");
    EXPECT_TRUE(component<Button>(*layout[0]->m_id)->pressed);
    EXPECT_TRUE(component<Focusable>(*layout[2]->m_id)->focused);
    EXPECT_FALSE(component<Focusable>(*layout[0]->m_id)->focused);

    // Held down, "Ok" does not click again.
    frame({space});
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(FocusNavigationTest, AnOverlayOnAHigherLayerTakesTheFocusAtOnceAndGivesItBackWhenItGoes) {
    focus->focused = idOf("A");
    GameTest::HandlePointer overlay = make("Overlay");
    hover->m_topLayer = 1;
    frame();
    EXPECT_EQ(focusedName(), "Overlay");

    overlay.reset();
    hover->m_topLayer = 0;
    frame();
    EXPECT_EQ(focusedName(), "A");
}

TEST_F(FocusNavigationTest, TheFocusOfAButtonWhoseSceneWentMovesToTheRoot) {
    focus->focused = idOf("D");
    layout[3].reset();
    frame();
    EXPECT_EQ(focusedName(), "A");
}

TEST_F(FocusNavigationTest, TheMouseFocusesTheButtonItLandsOnEvenWhenTheHoverIsKnownAFrameLater) {
    // The hover flags are worked out before the window's events are read: in the frame the
    // cursor jumps onto C they still show nothing hovered, and in the next one C.
    cursorX = 300.0;
    cursorY = 200.0;
    frame();
    EXPECT_EQ(focusedName(), "none");
    component<HoverComponent>(*layout[2]->m_id)->hovered = true;
    frame();
    EXPECT_EQ(focusedName(), "C");
    // The cursor resting there changes nothing; keys move the focus on from it.
    frame({up});
    EXPECT_EQ(focusedName(), "A");

    // Two overlapping buttons under the cursor: the later in container order.
    component<HoverComponent>(*layout[3]->m_id)->hovered = true;
    cursorX = 310.0;
    frame();
    EXPECT_EQ(focusedName(), "D");

    // Moving over empty space drops the focus.
    component<HoverComponent>(*layout[2]->m_id)->hovered = false;
    component<HoverComponent>(*layout[3]->m_id)->hovered = false;
    cursorX = 10.0;
    frame();
    frame();
    EXPECT_EQ(focusedName(), "none");

    // A button sliding under the resting cursor takes the focus, so a click there reaches it;
    // keys still move the focus on while it stays there.
    frame();
    component<HoverComponent>(*layout[0]->m_id)->hovered = true;
    frame();
    EXPECT_EQ(focusedName(), "A");
    frame({right});
    EXPECT_EQ(focusedName(), "D");
    frame({space});
    EXPECT_EQ(clicks, std::vector<std::string>{"D"});
}

TEST_F(FocusNavigationTest, FocusNamesKeepTheirIdsAndBadRecordsAreRefused) {
    const FocusId first = *idOf("A");
    addArchetypes(R"([{"Type": "Entity", "Name": "A again", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "HoverComponent": {},
                       "Focusable": {"Name": "A"}}}])");
    EXPECT_EQ(*idOf("A"), first);
    const GameTest::HandlePointer again = make("A again");
    EXPECT_EQ(focus->handles.at(first)->m_id, again->m_id) << "the id names the entity made last";
    EXPECT_FALSE(focus->handles.at(first)->m_owning) << "the focus keeps no button alive";

    const std::size_t known = focus->names.size();
    EXPECT_ANY_THROW(addArchetypes(R"([{"Type": "C: Focusable", "Name": "X", "Data": {"Root": true}}])"));
    EXPECT_ANY_THROW(addArchetypes(R"([{"Type": "C: Focusable", "Name": "X", "Data": {"Name": "N", "Up": 3}}])"));
    EXPECT_EQ(focus->names.size(), known) << "a refused record names nothing";

    addArchetypes(R"([{"Type": "Entity", "Name": "Lost", "Data": {"Focusable": {"Name": "L", "Up": "Nowhere"}}}])");
    EXPECT_ANY_THROW(make("Lost"));
}

class FocusedButtonModifierTest : public MenuTest::MenuFixture {
protected:
    FocusedButtonModifierTest() {
        addArchetypes(R"([{"Type": "Entity", "Name": "Button", "Data": {
            "Transform": {"Position": [1, 1], "Scale": [2, 1], "Rotation": 0}, "Color": [1, 1, 1, 1],
            "Focusable": {"Name": "Button"},
            "FocusedButtonModifier": {"AnimTime": 0.2, "PositionModifier": [0, -0.4], "ScaleModifier": [0.2, 0.2],
                                      "UnfocusedColor": [1, 0, 0, 0.5], "FocusedColor": [0, 1, 0, 1]}}}])");
        button = make("Button");
        frameTime = 0.05;
        setTimeScale(1, 1.0);
    }
    ~FocusedButtonModifierTest() override { frameTime = 0.0; }

    void step(bool focused) {
        component<Focusable>(*button->m_id)->focused = focused;
        focusedButtonModifierSystem(entities);
    }
    Transform& transform() { return *component<Transform>(*button->m_id); }
    glm::vec4 colour() { return *component<ColorComponent>(*button->m_id); }

    GameTest::HandlePointer button;
};

TEST_F(FocusedButtonModifierTest, EasesTowardTheFocusedLookAndBackToExactlyWhereItStarted) {
    step(false);
    EXPECT_EQ(transform().m_pos, glm::vec2(1, 1)) << "nothing is written before the focus comes";
    EXPECT_EQ(colour(), glm::vec4(1, 1, 1, 1));

    step(true);
    step(true);  // 0.1 of 0.2 seconds: half way
    EXPECT_NEAR(transform().m_pos.y, 0.8f, 1e-5f);
    EXPECT_NEAR(transform().m_scale.x, 2.1f, 1e-5f);
    EXPECT_NEAR(colour().g, 0.5f, 1e-5f);
    for (int i = 0; i < 6; ++i) step(true);  // held at full focus
    EXPECT_NEAR(transform().m_pos.y, 0.6f, 1e-5f);
    EXPECT_NE(transform().m_rotation, 0.0f) << "it wobbles while focused";

    for (int i = 0; i < 4; ++i) step(false);
    EXPECT_EQ(transform().m_pos, glm::vec2(1, 1));
    EXPECT_EQ(transform().m_scale, glm::vec2(2, 1));
    EXPECT_EQ(transform().m_rotation, 0.0f);
    EXPECT_EQ(colour(), glm::vec4(1, 0, 0, 0.5));

    // Idle: a position set from elsewhere stays.
    transform().m_pos = glm::vec2(5, 5);
    step(false);
    EXPECT_EQ(transform().m_pos, glm::vec2(5, 5));
}

// A scene of one focusable button asked for many times over, as a "Count" does, loaded and
// given one frame of both focus systems.
class ManyButtonsTest : public MenuTest::MenuFixture {
protected:
    ManyButtonsTest() {
        addArchetypes(R"([{"Type": "Entity", "Name": "Button", "Data": {
            "Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "Color": [1, 1, 1, 1],
            "HoverComponent": {"Layer": 0}, "Focusable": {"Name": "Button", "Root": true},
            "FocusedButtonModifier": {}}}])");
        hover->m_topLayer = 0;
    }

    // The shortest of a few tries: another program busy on the machine only adds time.
    double secondsToLoadAndRunAFrame(std::size_t buttons, int tries) {
        const std::string name = "Buttons" + std::to_string(buttons) + ".json";
        writeScene(name, R"([{"Name": "Button", "Archetype": "Button", "Count": )" + std::to_string(buttons) + "}]");
        double shortest = 0.0;
        for (int attempt = 0; attempt < tries; ++attempt) {
            const auto start = std::chrono::steady_clock::now();
            scenes->load(name);
            pressKeys({MenuTest::Keys::down});
            focusSystem(focus.get(), &controls, hover.get());
            focusedButtonModifierSystem(entities);
            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(focus->focused, focus->names.at("Button")) << "the frame gave the focus to the root";
            scenes->unload(name);
            focus->focused.reset();
            pressKeys({});
            shortest = attempt == 0 ? taken.count() : std::min(shortest, taken.count());
        }
        return shortest;
    }
};

TEST_F(ManyButtonsTest, EachButtonCostsTheSameHoweverManyTheSceneHolds) {
    // Four times the buttons take about four times as long. A cost that grows with the
    // square of their number (a search of every button for each one) takes sixteen times as
    // long, and at these counts that search is most of the work.
    const std::size_t buttons = 32768;
    const double fewer = secondsToLoadAndRunAFrame(buttons, 3);
    const double more = secondsToLoadAndRunAFrame(4 * buttons, 2);
    EXPECT_LT(more, 8.0 * fewer) << fewer << " s for " << buttons << " buttons, " << more << " s for four times as many";
}

}  // namespace
