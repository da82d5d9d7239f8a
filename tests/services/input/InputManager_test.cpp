/*
 * Checks the input manager's frame start and its GLFW callbacks through the global arrays
 * keysDown, keysDownLastFrame and their mouse pair, without a window. The fixture runs
 * inputFrameStart, feeds each event to keyCallback or mouseButtonCallback with a null window, and
 * then the test reads the globals. The tests pin down when a press, a release and the grave accent
 * and F11 toggles take effect in that order, and that codes outside the arrays are dropped. The
 * log goes to a temporary folder so the toggle messages can be counted.
 */
#include "engine/services/input/InputManager.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <utility>
#include <vector>

#include "engine/services/input/ControlsState.h"
#include "engine/services/input/InputState.h"
#include "tests/services/input/TestSupport.h"

namespace {

struct Event {
    int code;
    int action;
    // Set, the event goes to mouseButtonCallback instead of keyCallback; action is a GLFW action
    // code.
    bool mouse = false;
};

// Frames as the game runs them without a window: the input manager's frame-start
// step, then the events of the window's poll, then the readers.
class InputFrames : public testing::Test {
protected:
    void SetUp() override { resetInputState(); }
    void TearDown() override { resetInputState(); }

    // Runs one frame: first the frame start, given a callback that counts fullscreen toggles, then
    // the poll's events in order. Callers check the globals after it returns.
    void frame(const std::vector<Event>& poll = {})
    {
        inputFrameStart([this] { ++fullscreenToggles; });
        for (const Event& event : poll) {
            if (event.mouse)
                mouseButtonCallback(nullptr, event.code, event.action, 0);
            else
                keyCallback(nullptr, event.code, 0, event.action, 0);
        }
    }

    // The same test the controls use for a fresh press: down now, and up in the copy made at the
    // last frame start.
    static bool pressedThisFrame(int key) { return keysDown[key] != 0 && keysDownLastFrame[key] == 0; }

    int fullscreenToggles = 0;
    // Redirects the log for the test's lifetime so count can find the toggle messages.
    InputTestSupport::LogCapture log;
};

TEST_F(InputFrames, HoldingTheGraveAccentTogglesInputsOnce)
{
    // The toggle happens at the frame start after the press is polled, and only on a fresh press,
    // so five more held frames still log the switch once.
    frame({{GLFW_KEY_GRAVE_ACCENT, GLFW_PRESS}});
    for (int held = 0; held < 5; ++held)
        frame();
    EXPECT_FALSE(inputsEnabled);
    EXPECT_EQ(log.count("Inputs Disabled!"), 1u);

    // A release and a new press are needed before the second toggle; the extra frame lets the
    // frame start act on it.
    frame({{GLFW_KEY_GRAVE_ACCENT, GLFW_RELEASE}});
    frame({{GLFW_KEY_GRAVE_ACCENT, GLFW_PRESS}});
    frame();
    EXPECT_TRUE(inputsEnabled);
    EXPECT_EQ(log.count("Inputs Enabled!"), 1u);
}

TEST_F(InputFrames, F11PressedWhileInputsAreOffIsLost)
{
    inputsEnabled = false;
    // The F11 press lands while inputs are off, so its frame start ignores it, and by the time
    // inputs come back it is no longer a fresh press.
    frame({{GLFW_KEY_F11, GLFW_PRESS}});
    frame();
    inputsEnabled = true;
    frame();
    frame();
    EXPECT_EQ(fullscreenToggles, 0);
}

TEST_F(InputFrames, GraveAccentAndF11InOneFrame)
{
    frame({{GLFW_KEY_GRAVE_ACCENT, GLFW_PRESS}, {GLFW_KEY_F11, GLFW_PRESS}});
    // The grave accent's toggle takes effect before F11 is checked, so turning inputs off swallows
    // the F11 of the same frame, and turning them back on lets it through.
    frame();
    EXPECT_FALSE(inputsEnabled);
    EXPECT_EQ(fullscreenToggles, 0);

    frame({{GLFW_KEY_GRAVE_ACCENT, GLFW_RELEASE}, {GLFW_KEY_F11, GLFW_RELEASE}});
    frame({{GLFW_KEY_GRAVE_ACCENT, GLFW_PRESS}, {GLFW_KEY_F11, GLFW_PRESS}});
    frame();
    EXPECT_TRUE(inputsEnabled);
    EXPECT_EQ(fullscreenToggles, 1);
}

TEST_F(InputFrames, TwoSeparateF11PressesToggleTwice)
{
    frame({{GLFW_KEY_F11, GLFW_PRESS}});
    frame({{GLFW_KEY_F11, GLFW_RELEASE}});
    frame({{GLFW_KEY_F11, GLFW_PRESS}});
    frame();
    frame();
    EXPECT_EQ(fullscreenToggles, 2);
}

TEST_F(InputFrames, PressIsSeenForOneFrameAfterThePoll)
{
    // Right after the poll the press reads as fresh. The next frame start copies it into
    // keysDownLastFrame, so it then reads as held, and a release clears keysDown at once.
    frame({{GLFW_KEY_W, GLFW_PRESS}});
    EXPECT_TRUE(pressedThisFrame(GLFW_KEY_W));
    frame();
    EXPECT_TRUE(keysDown[GLFW_KEY_W]);
    EXPECT_FALSE(pressedThisFrame(GLFW_KEY_W));
    frame({{GLFW_KEY_W, GLFW_RELEASE}});
    EXPECT_FALSE(keysDown[GLFW_KEY_W]);
}

TEST_F(InputFrames, RepeatsChangeNothing)
{
    // GLFW_REPEAT neither presses a key that is up nor releases one that is down.
    frame({{GLFW_KEY_A, GLFW_REPEAT}});
    EXPECT_FALSE(keysDown[GLFW_KEY_A]);
    frame({{GLFW_KEY_A, GLFW_PRESS}});
    frame({{GLFW_KEY_A, GLFW_REPEAT}});
    EXPECT_TRUE(keysDown[GLFW_KEY_A]);
    frame({{GLFW_KEY_A, GLFW_RELEASE}, {GLFW_KEY_A, GLFW_REPEAT}});
    EXPECT_FALSE(keysDown[GLFW_KEY_A]);
}

// A tap shorter than a frame (or `xdotool key`) delivers press and release in one poll.
TEST_F(InputFrames, QuickTapCountsAsPressedForOneFrame)
{
    ControlsState controls(defaultBindings());
    // Both events arrive in one poll, yet keysDown still shows the key for this frame, so the
    // controls see a press; the release is applied at the next frame start.
    frame({{GLFW_KEY_SPACE, GLFW_PRESS}, {GLFW_KEY_SPACE, GLFW_RELEASE}});
    EXPECT_TRUE(pressedThisFrame(GLFW_KEY_SPACE));
    updateControls(&controls);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::PressedThisFrame);

    frame();
    EXPECT_FALSE(keysDown[GLFW_KEY_SPACE]);
    // Before the next poll the arrays agree, as after any release at frame start.
    EXPECT_FALSE(keysDownLastFrame[GLFW_KEY_SPACE]);
    // The controls compare against their own previous state, so they report a release even though
    // neither array shows one.
    updateControls(&controls);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::ReleasedThisFrame);
}

TEST_F(InputFrames, QuickClickCountsAsPressedForOneFrame)
{
    // Mouse buttons follow the same rule as keys: a click within one poll shows for that frame and
    // clears at the next frame start.
    frame({{GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, true}, {GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, true}});
    EXPECT_TRUE(mouseButtonsDown[0]);
    EXPECT_FALSE(mouseButtonsDownLastFrame[0]);
    frame();
    EXPECT_FALSE(mouseButtonsDown[0]);
    EXPECT_FALSE(mouseButtonsDownLastFrame[0]);
}

TEST_F(InputFrames, QuickTapOfTheGraveAccentStillToggles)
{
    // A grave accent tapped within one poll still toggles once, at the next frame start, and not
    // again.
    frame({{GLFW_KEY_GRAVE_ACCENT, GLFW_PRESS}, {GLFW_KEY_GRAVE_ACCENT, GLFW_RELEASE}});
    frame();
    EXPECT_FALSE(inputsEnabled);
    frame();
    EXPECT_FALSE(inputsEnabled);
}

TEST_F(InputFrames, PressReleasePressInOnePollEndsHeld)
{
    // The last event wins: a press, a release and a press in one poll leave the key held.
    frame({{GLFW_KEY_D, GLFW_PRESS}, {GLFW_KEY_D, GLFW_RELEASE}, {GLFW_KEY_D, GLFW_PRESS}});
    frame();
    frame();
    EXPECT_TRUE(keysDown[GLFW_KEY_D]);
}

TEST_F(InputFrames, ReleaseOfAKeyHeldSinceAnEarlierFrameIsImmediate)
{
    // The release of a key pressed in an earlier frame is not deferred: keysDown clears in the
    // same poll while keysDownLastFrame still holds the key, and that pairing is what reads as a
    // release.
    frame({{GLFW_KEY_D, GLFW_PRESS}});
    frame({{GLFW_KEY_D, GLFW_RELEASE}});
    EXPECT_FALSE(keysDown[GLFW_KEY_D]);
    EXPECT_TRUE(keysDownLastFrame[GLFW_KEY_D]);
}

TEST_F(InputFrames, EdgesOfTheArraysAreTrackedAndCodesBeyondThemIgnored)
{
    // GLFW_KEY_MENU is the last tracked key and button 7 the last tracked mouse button.
    // GLFW_KEY_UNKNOWN, 349, button 8 and -1 are dropped, so exactly one entry of each array is
    // set.
    frame({{GLFW_KEY_MENU, GLFW_PRESS}, {GLFW_KEY_UNKNOWN, GLFW_PRESS}, {349, GLFW_PRESS},
           {7, GLFW_PRESS, true}, {8, GLFW_PRESS, true}, {-1, GLFW_PRESS, true}});
    EXPECT_TRUE(keysDown[GLFW_KEY_MENU]);
    EXPECT_TRUE(mouseButtonsDown[7]);
    int keysHeld = 0;
    for (unsigned char key : keysDown)
        keysHeld += key;
    int buttonsHeld = 0;
    for (unsigned char button : mouseButtonsDown)
        buttonsHeld += button;
    EXPECT_EQ(keysHeld, 1);
    EXPECT_EQ(buttonsHeld, 1);
}

TEST_F(InputFrames, CursorPositionIsStored)
{
    // Coordinates are stored as given, including negative ones.
    cursorPosCallback(nullptr, 480.5, -3.0);
    EXPECT_DOUBLE_EQ(cursorX, 480.5);
    EXPECT_DOUBLE_EQ(cursorY, -3.0);
}

}  // namespace

namespace {

TEST(InputManagerSystem, WithoutAWindowItSaysSoAndStillRunsItsFrameStart)
{
    resetInputState();
    InputTestSupport::LogCapture log;
    // A null graphics system means no window: the manager logs that once in AfterFirstLoad and
    // still clears both key arrays.
    InputManager manager(std::make_shared<Core::EntityManager>(), nullptr);
    EXPECT_STREQ(manager.name(), "Input Manager");

    keysDown[GLFW_KEY_W] = 1;
    keysDownLastFrame[GLFW_KEY_W] = 1;
    EXPECT_EQ(manager.run(Core::Phases::AfterFirstLoad), Core::SystemStatus::Continue);
    EXPECT_EQ(log.count("Input Manager has no window"), 1u);
    EXPECT_FALSE(keysDown[GLFW_KEY_W] || keysDownLastFrame[GLFW_KEY_W]);

    // Events fed straight to the callbacks reach the same globals. The FrameStart phase then runs
    // the frame start, which turns inputs off for the grave accent and copies F11 into
    // keysDownLastFrame.
    keyCallback(nullptr, GLFW_KEY_F11, 0, GLFW_PRESS, 0);
    keyCallback(nullptr, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_PRESS, 0);
    EXPECT_EQ(manager.run(Core::Phases::FrameStart), Core::SystemStatus::Continue);
    EXPECT_FALSE(inputsEnabled);
    EXPECT_TRUE(keysDownLastFrame[GLFW_KEY_F11]);
    for (Core::Phase phase : {Core::Phases::Initialize, Core::Phases::Update, Core::Phases::Shutdown})
        EXPECT_EQ(manager.run(phase), Core::SystemStatus::Continue);
    resetInputState();
}

}  // namespace
