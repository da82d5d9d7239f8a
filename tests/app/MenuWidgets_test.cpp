// The options screen's toggle buttons, the start screen's title and sliding buttons, and
// the level timer's text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/GameTimerDisplayUiSystem.h"
#include "app/OptionButtons.h"
#include "app/TitleMenuAnimation.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/physics/PhysicComponent.h"
#include "engine/services/time/TimingSystem.h"
#include "tests/app/MenuTestFixture.h"

namespace {

// A toggle button as the options screen builds it: button, mark child, check grandchild,
// whose picture the scene data shows (the check's "Enabled" is the case's).
class OptionButtonsTest : public MenuTest::MenuFixture {
protected:
    // Builds three archetypes: Check, whose Graphics "Enabled" comes from the flag; Mark, with
    // Check as its child; and Toggle, with Button, ToggleButton, Mark as its child, and a
    // component named by `behavior` spliced in as a JSON key. The `behavior` argument must
    // therefore be a registered component name, such as "FullscreenBehavior" or "MuteBehavior".
    void addToggle(const std::string& behavior, bool checkShownByData) {
        addArchetypes(R"([
            {"Type": "Entity", "Name": "Check", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "ToggleButtonCheck": {},
                "Graphics": {"MaterialArchetype": "PlainMaterial", "MeshDataName": "baseScene.json=BasicMeshPackage=BasicMesh",
                             "Enabled": )" + std::string(checkShownByData ? "true" : "false") + R"(}}},
            {"Type": "Entity", "Name": "Mark", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "ToggleButtonMark": {},
                "Child": [{"Name": "Check", "Archetype": "Check"}]}},
            {"Type": "Entity", "Name": "Toggle", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "Button": {}, "ToggleButton": {}, ")" +
                      behavior + R"(": {}, "Child": [{"Name": "Mark", "Archetype": "Mark"}]}}
        ])");
        toggle = make("Toggle");
    }

    // The Button's flag is set directly, so the update functions see the press on their next call
    // without going through input or the button system.
    void press() { component<Button>(*toggle->m_id)->pressed = true; }
    void release() { component<Button>(*toggle->m_id)->pressed = false; }

    bool checkShown() {
        // Takes the first child at each level; this relies on addToggle giving the toggle exactly
        // one mark and the mark exactly one check.
        const Core::EntityId mark = *component<ChildComponent>(*toggle->m_id)->m_entities[0]->m_id;
        const Core::EntityId check = *component<ChildComponent>(mark)->m_entities[0]->m_id;
        return component<GL::GraphicsComponent>(check)->m_enabled;
    }

    GameTest::HandlePointer toggle;
};

// Covers all four pairs of display state and scene data. After one frame of the fullscreen update
// followed by the toggle update, the check must match the display, not the data.
TEST_F(OptionButtonsTest, TheCheckShowsTheValueFromTheFirstFrameWhateverTheSceneDataGaveIt) {
    for (const bool fullscreen : {false, true}) {
        for (const bool shownByData : {false, true}) {
            SCOPED_TRACE(std::to_string(fullscreen) + std::to_string(shownByData));
            addToggle("FullscreenBehavior", shownByData);
            // The setter ignores its value; there is no press here, so only the getter matters.
            DisplayMode display{[&] { return fullscreen; }, [](bool) {}};
            updateFullscreenButtons(*entities, display);
            updateToggleButtons(*entities);
            EXPECT_EQ(checkShown(), fullscreen);
        }
    }
}

// One press switches the display through the setter, and the check shows it in the same frame
// because the toggle update runs after the fullscreen update.
TEST_F(OptionButtonsTest, TheFullscreenButtonSwitchesTheDisplayAndShowsItInTheSameFrame) {
    addToggle("FullscreenBehavior", false);
    bool fullscreen = false;
    int switches = 0;
    DisplayMode display{[&] { return fullscreen; }, [&](bool on) {
                            fullscreen = on;
                            ++switches;
                        }};
    press();
    updateFullscreenButtons(*entities, display);
    updateToggleButtons(*entities);
    EXPECT_TRUE(fullscreen);
    EXPECT_TRUE(checkShown());
    // Released before the next frame, so that frame sees no press; the setter is then not called
    // again and `switches` stays at 1.
    release();

    // Switched from elsewhere (F11): the toggle follows.
    fullscreen = false;
    // The display was turned off without the setter, and the check follows the getter alone.
    updateFullscreenButtons(*entities, display);
    updateToggleButtons(*entities);
    EXPECT_FALSE(checkShown());
    EXPECT_EQ(switches, 1);
}

TEST_F(OptionButtonsTest, TheMuteButtonSuspendsAndResumesAndKeepsTheSettingsFlag) {
    addToggle("MuteBehavior", false);
    bool mute = false;
    press();
    // The mute update sets the flag and suspends the sound at once. The check, as its message
    // says, lags behind.
    updateMuteButtons(*entities, mute, *sound);
    updateToggleButtons(*entities);
    EXPECT_TRUE(mute);
    EXPECT_EQ(sound->suspendCount(), 1);
    EXPECT_FALSE(checkShown()) << "the check follows a frame later";
    release();
    updateMuteButtons(*entities, mute, *sound);
    updateToggleButtons(*entities);
    EXPECT_TRUE(checkShown());

    // A second press after the release turns mute off. suspendCount goes back to 0, so a resume
    // undoes a suspend rather than adding to the count.
    press();
    updateMuteButtons(*entities, mute, *sound);
    EXPECT_FALSE(mute);
    EXPECT_EQ(sound->suspendCount(), 0);
}

// Logo rests at y 0.5 with a physics body; Button rests at x -0.3; LateButton rests at the same
// place but has a "Time" of -0.5.
class TitleMenuAnimationTest : public MenuTest::MenuFixture {
protected:
    TitleMenuAnimationTest() {
        addArchetypes(R"([
            {"Type": "Entity", "Name": "Logo", "Data": {"Transform": {"Position": [0, 0.5], "Scale": [1, 1], "Rotation": 0},
                "PhysicsComponent": {"EntityType": 0, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0.5],
                                     "Elasticity": 1, "Mass": 1}, "TavoraLogo": {}}},
            {"Type": "Entity", "Name": "Button", "Data": {"Transform": {"Position": [-0.3, 0], "Scale": [1, 1], "Rotation": 0},
                "MenuButtonBehavior": {}}},
            {"Type": "Entity", "Name": "LateButton", "Data": {"Transform": {"Position": [-0.3, 0], "Scale": [1, 1], "Rotation": 0},
                "MenuButtonBehavior": {"Time": -0.5}}}
        ])");
        // Time channel 0 runs at normal speed, so the buttons' clock advances with frameTime.
        setTimeScale(0, 1.0);
    }
    // frameTime is put back to 0 when each test ends, so no test leaves a frame length behind for
    // the next.
    ~TitleMenuAnimationTest() override { frameTime = 0.0; }
};

TEST_F(TitleMenuAnimationTest, TheLogoDropsFromAboveAndBouncesWithHalfItsSpeed) {
    const GameTest::HandlePointer logo = make("Logo");
    frameTime = 0.0;
    tavoraMenuAnimSystem(entities);
    Transform& transform = *component<Transform>(*logo->m_id);
    PhysicComponent& body = *component<PhysicComponent>(*logo->m_id);
    // With frameTime 0, the first frame places the logo 2 above its rest height of 0.5.
    EXPECT_FLOAT_EQ(transform.m_pos.y, 2.5f);

    // The physics system moves it; here the fall is stepped by hand.
    frameTime = 0.01;
    float arrival = 0.0f;
    // Steps of 0.01 s end at the first frame below 0.5; ASSERT_LT then proves the fall ended
    // within 200 frames (2 s).
    for (int i = 0; i < 200 && transform.m_pos.y >= 0.5f; ++i) {
        tavoraMenuAnimSystem(entities);
        transform.m_pos.y += body.m_vel.y * 0.01f;
        arrival = body.m_vel.y;
    }
    ASSERT_LT(transform.m_pos.y, 0.5f);
    // This frame snaps the logo back to 0.5 and reverses the speed at half strength. For example,
    // an arrival speed of -4 gives 2 - 0.05 = 1.95, where 0.05 over 0.01 s is a pull of 5 per
    // second squared.
    tavoraMenuAnimSystem(entities);
    EXPECT_FLOAT_EQ(transform.m_pos.y, 0.5f);
    EXPECT_NEAR(body.m_vel.y, -arrival * 0.5f - 0.05f, 1e-4f) << "half the speed, upward, less this frame's gravity";
}

TEST_F(TitleMenuAnimationTest, ButtonsSlideInFromTheLeftAndALaterStartArrivesLater) {
    const GameTest::HandlePointer button = make("Button");
    const GameTest::HandlePointer late = make("LateButton");
    frameTime = 0.0;
    tavoraMenuAnimSystem(entities);
    EXPECT_NEAR(component<Transform>(*button->m_id)->m_pos.x, -1.5f, 1e-5f);
    EXPECT_NEAR(component<Transform>(*late->m_id)->m_pos.x, -0.3f - 12.0f, 1e-3f) << "ten times as far out";
    frameTime = 0.25;
    for (int i = 0; i < 4; ++i) tavoraMenuAnimSystem(entities);
    EXPECT_NEAR(component<Transform>(*button->m_id)->m_pos.x, -0.3f - 0.012f, 1e-4f);
    // Where the other was half a second earlier.
    EXPECT_NEAR(component<Transform>(*late->m_id)->m_pos.x, -0.42f, 1e-4f);

    // Paused: the game clock stands still and so do the buttons.
    setTimeScale(0, 0.0);
    // With time scale 0, this frame of 0.25 s moves nothing. The scale is restored to 1.0
    // afterwards for the rest of the fixture.
    tavoraMenuAnimSystem(entities);
    EXPECT_NEAR(component<Transform>(*late->m_id)->m_pos.x, -0.42f, 1e-4f);
    setTimeScale(0, 1.0);
}

class GameTimerDisplayTest : public MenuTest::MenuFixture {
protected:
    GameTimerDisplayTest() {
        // The timer text archetype is added before the display is built from `archetypes`, and
        // display->timerText then refers to an entity of it.
        addArchetypes(R"([{"Type": "Entity", "Name": "TimerTextEntity", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0},
            "Text": {"Font": "Fonts/Test.ttf", "Layer": 1, "Text": "", "Size": [0.1, 0.1]}}}])");
        timing = std::make_shared<Core::TimingSystem>(entities, archetypes, buttons, sound);
        display = std::make_shared<GameTimerDisplayUiSystem>(entities, archetypes, timing);
    }
    // The component is found through timerText on every call, so after the entity is destroyed and
    // built again this finds the new one.
    TextComponent& text() { return *component<TextComponent>(*(*display->timerText)->m_id); }

    std::shared_ptr<Core::TimingSystem> timing;
    std::shared_ptr<GameTimerDisplayUiSystem> display;
};

// Shows whole seconds cut toward zero (12.9 shows 12, 0.4 shows 0), and an empty string whenever
// the timer is inactive, whatever remains.
TEST_F(GameTimerDisplayTest, ShowsTheWholeSecondsLeftOrNothing) {
    struct Case {
        bool active;
        float remaining;
        const char* text;
    };
    const Case cases[] = {{true, 12.9f, "Time Remaining:\n 12"}, {true, 0.4f, "Time Remaining:\n 0"},
                          {true, 120.0f, "Time Remaining:\n 120"}, {false, 12.9f, ""}};
    for (const Case& each : cases) {
        EXPECT_EQ(GameTimerDisplayUiSystem::textFor(each.active, each.remaining), each.text);
    }
}

TEST_F(GameTimerDisplayTest, TheTextIsLaidOutAgainOnlyWhenTheNumberChangesAndComesBackWhenDestroyed) {
    timing->active = true;
    timing->remaining = 30.5f;
    display->update();
    EXPECT_EQ(text().m_text, "Time Remaining:\n 30");
    // Cleared by hand so that the next update's effect on the flag can be seen.
    text().m_dirty = false;
    // 30.1 still shows 30, so the text is not rewritten; 29.9 shows 29 and marks it dirty.
    timing->remaining = 30.1f;
    display->update();
    EXPECT_FALSE(text().m_dirty);
    timing->remaining = 29.9f;
    display->update();
    EXPECT_TRUE(text().m_dirty);

    // Once the entity is destroyed, the next update must make a text again, shown empty because
    // the timer is inactive.
    entities->destroyEntity(*(*display->timerText)->m_id);
    timing->active = false;
    display->update();
    EXPECT_EQ(text().m_text, "");
}

}  // namespace
