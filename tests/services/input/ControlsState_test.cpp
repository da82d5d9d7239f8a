/*
 * Drives ControlsState through scripted frames and checks the state of one action, or the move
 * vector, after each frame. Most tests build raw key and button arrays for each frame with step
 * and call update directly. The later ones go through the global input state, the input manager's
 * frame start and the event recorders, then updateControls, as a running game does. In the
 * expected lists, 0, 1, 2 and 3 read as ReleasedThisFrame, Up, PressedThisFrame and Held, as the
 * tests that compare against ActionState names show. Tests that touch the global arrays reset them
 * before and after, because every test in the process shares them.
 */
#include "engine/services/input/ControlsState.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <initializer_list>
#include <vector>

#include "engine/services/input/InputManager.h"
#include "engine/services/input/InputState.h"

namespace {

// These match the GLFW key codes for W, A, D, the up arrow and space, so they index the
// keyCount-sized arrays the same way GLFW_KEY_* constants do.
constexpr int keyW = 87, keyA = 65, keyD = 68, keyUp = 265, keySpace = 32;

// One frame of raw input as the bindings see it.
struct Frame {
    std::vector<int> keys;
    std::vector<int> mouseButtons;
    // False means the keyboard and mouse are switched off; the gamepad is still read, as
    // GamepadCountsWhileDisabled checks.
    bool enabled;
    // Empty means no gamepad is connected, which reads as every gamepad input released.
    std::optional<GamepadState> gamepad;
};

Frame keys(std::vector<int> held, bool enabled = true)
{
    return Frame{std::move(held), {}, enabled, std::nullopt};
}

Frame mouse(std::vector<int> held, bool enabled = true)
{
    return Frame{{}, std::move(held), enabled, std::nullopt};
}

// Held keys can come along, so a test can set the stick and keys in the same frame and see which
// one the move vector takes.
Frame gamepad(std::optional<GamepadState> state, std::vector<int> held = {}, bool enabled = true)
{
    return Frame{std::move(held), {}, enabled, state};
}

// Button numbers index GamepadState::buttons directly. stickX and stickY go into axes 0 and 1,
// where positive Y is down on the stick, so pad({}, 0, -0.8) pushes it up.
GamepadState pad(std::initializer_list<int> buttons, float stickX = 0.0f, float stickY = 0.0f)
{
    GamepadState state;
    for (int button : buttons)
        state.buttons[static_cast<std::size_t>(button)] = true;
    state.axes[0] = stickX;
    state.axes[1] = stickY;
    return state;
}

// Each call builds fresh zeroed arrays, so only the listed codes are down this frame, and anything
// held before must be listed again. Only ControlsState remembers the previous frame, and that
// memory is what turns these snapshots into pressed, held and released states.
void step(ControlsState& controls, const Frame& frame)
{
    std::array<unsigned char, keyCount> keys{};
    std::array<unsigned char, mouseButtonCount> mouse{};
    for (int key : frame.keys)
        keys[static_cast<std::size_t>(key)] = 1;
    for (int button : frame.mouseButtons)
        mouse[static_cast<std::size_t>(button)] = 1;
    controls.update(KeyboardMouseInput{keys, mouse, frame.enabled}, frame.gamepad);
}

struct StateCase {
    const char* name;
    ControlAction watched;
    std::vector<Frame> frames;
    std::vector<std::int32_t> expected;  // the watched action's state after each frame
};

class ActionStates : public testing::TestWithParam<StateCase> {};

TEST_P(ActionStates, FollowTheBoundInputsFrameByFrame)
{
    const StateCase& c = GetParam();
    // Guards the indexing of expected below, so a case with lists of different lengths fails here
    // and never reads past the end.
    ASSERT_EQ(c.frames.size(), c.expected.size());
    ControlsState controls(defaultBindings());
    for (std::size_t index = 0; index < c.frames.size(); ++index) {
        step(controls, c.frames[index]);
        EXPECT_EQ(controls.state(c.watched), c.expected[index]) << "frame " << index;
    }
}

// KeyHeldThenReleased traced: the frame W is pressed gives 2, the two held frames give 3 and 3,
// the first frame without W gives 0 and the next gives 1.
INSTANTIATE_TEST_SUITE_P(
    DefaultBindings, ActionStates,
    testing::Values(
        StateCase{"KeyHeldThenReleased", ControlAction::Up,
                  {keys({keyW}), keys({keyW}), keys({keyW}), keys({}), keys({})},
                  {2, 3, 3, 0, 1}},
        StateCase{"NothingHeldGoesUp", ControlAction::Ok, {keys({}), keys({})}, {1, 1}},
        // One binding takes over from another without a new press.
        StateCase{"TwoBindingsOfOneAction", ControlAction::Up,
                  {keys({keyW}), keys({keyW, keyUp}), keys({keyUp}), keys({})},
                  {2, 3, 3, 0}},
        StateCase{"MouseButton", ControlAction::Ok, {mouse({0}), mouse({0}), mouse({})}, {2, 3, 0}},
        StateCase{"KeyboardIgnoredWhileDisabled", ControlAction::Up,
                  {keys({keyW}, false), keys({keyW}, false), keys({keyW})},
                  {1, 1, 2}},
        StateCase{"MouseIgnoredWhileDisabled", ControlAction::Ok, {mouse({0}, false)}, {1}},
        StateCase{"GamepadCountsWhileDisabled", ControlAction::Ok,
                  {gamepad(pad({0}), {}, false), gamepad(pad({0}), {}, false), gamepad(pad({}), {}, false)},
                  {2, 3, 0}},
        StateCase{"GamepadUnpluggedCountsAsReleased", ControlAction::Back,
                  {gamepad(pad({1})), gamepad(std::nullopt)},
                  {2, 0}},
        // The zone's bounds are inclusive.
        StateCase{"StickZoneInclusive", ControlAction::Right,
                  {gamepad(pad({}, 0.7f)), gamepad(pad({}, 1.0f)), gamepad(pad({}, 0.69f))},
                  {2, 3, 0}},
        StateCase{"StickUpIsNegativeY", ControlAction::Up, {gamepad(pad({}, 0.0f, -0.8f))}, {2}}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// Every key, mouse button and gamepad button is held below, and the zone spans -1 to 1, so Ok
// would be down if any of these bindings were read. Each code here lies outside the range the
// arrays cover, so each must be skipped.
TEST(ActionStates, BindingsOutsideTheRangesAreNeverDown)
{
    ControlBindings bindings;
    bindings.emplace(KeyInput{349}, ControlAction::Ok);
    bindings.emplace(KeyInput{-1}, ControlAction::Ok);
    bindings.emplace(MouseButtonInput{8}, ControlAction::Ok);
    bindings.emplace(ControllerButtonInput{15}, ControlAction::Ok);
    bindings.emplace(ControllerZoneInput{6, {-1.0f, 1.0f}}, ControlAction::Ok);
    ControlsState controls(bindings);

    std::array<unsigned char, keyCount> keys;
    keys.fill(1);
    std::array<unsigned char, mouseButtonCount> mouse;
    mouse.fill(1);
    GamepadState everything;
    everything.buttons.fill(true);
    controls.update(KeyboardMouseInput{keys, mouse, true}, everything);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::Up);
}

struct MoveCase {
    const char* name;
    std::vector<Frame> frames;
    glm::vec2 expected;  // after the last frame
};

class MoveVector : public testing::TestWithParam<MoveCase> {};

// Earlier frames only build up press history, because the check reads m_move after the last frame
// alone.
TEST_P(MoveVector, ComesFromTheStickOrTheHeldDirections)
{
    ControlsState controls(defaultBindings());
    for (const Frame& frame : GetParam().frames)
        step(controls, frame);
    EXPECT_FLOAT_EQ(controls.m_move.x, GetParam().expected.x);
    EXPECT_FLOAT_EQ(controls.m_move.y, GetParam().expected.y);
}

// StickOverKeys traced: x 0.05 is inside the 0.1 dead zone and gives 0. y 0.5 times 0.8 is 0.4,
// and its sign flips because stick down is positive Y while move up is positive, so the result is
// -0.4 even though W is held.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveVector,
    testing::Values(
        // The stick wins over held keys, each axis outside the dead zone scaled by 0.8.
        MoveCase{"StickOverKeys", {keys({keyW}), gamepad(pad({}, 0.05f, 0.5f), {keyW})}, {0.0f, -0.4f}},
        MoveCase{"StickFullRight", {gamepad(pad({}, 1.0f, 0.0f))}, {0.8f, 0.0f}},
        MoveCase{"StickInsideDeadZoneUsesKeys",
                 {gamepad(pad({}, 0.05f, 0.05f), {keyD, keyW}), gamepad(pad({}, 0.05f, 0.05f), {keyD, keyW})},
                 {1.0f, 1.0f}},
        // Exactly on the dead zone is inside it.
        MoveCase{"StickOnTheDeadZone", {keys({keyA}), gamepad(pad({}, 0.1f, -0.1f), {keyA})}, {-1.0f, 0.0f}},
        // A direction moves from the frame after its press.
        MoveCase{"FirstFrameOfAPressDoesNotMove", {keys({keyW})}, {0.0f, 0.0f}},
        MoveCase{"OpposedKeysCancel", {keys({keyA, keyD}), keys({keyA, keyD})}, {0.0f, 0.0f}},
        MoveCase{"NonDirectionKeysDoNotMove", {keys({keySpace}), keys({keySpace})}, {0.0f, 0.0f}}),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST(MoveVector, StickIsClampedToTheUnitRange)
{
    ControlsState controls(defaultBindings());
    // Doubling the scale takes 0.9 to 1.8 on each axis, past the unit range, so the expected ±1
    // can only come from clamping. Y comes out as -1 because stick Y is flipped for the move
    // vector.
    controls.m_stickScale = 2.0f;
    // The global arrays only fill the keyboard argument here; the stick is outside the dead zone,
    // so the stick decides the result.
    controls.update(KeyboardMouseInput{keysDown, mouseButtonsDown, true}, pad({}, 0.9f, 0.9f));
    EXPECT_FLOAT_EQ(controls.m_move.x, 1.0f);
    EXPECT_FLOAT_EQ(controls.m_move.y, -1.0f);
}

TEST(UpdateControls, ReadsTheGlobalInputState)
{
    // updateControls takes its input from the global arrays and inputsEnabled, so they are reset
    // first and again at the end, keeping other tests from seeing this one's key.
    resetInputState();
    ControlsState controls(defaultBindings());
    keysDown[keySpace] = 1;
    EXPECT_EQ(updateControls(&controls), Core::SystemStatus::Continue);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::PressedThisFrame);
    // With the keyboard off, the space still set in keysDown no longer counts, so Ok goes from
    // pressed to released without any key event.
    inputsEnabled = false;
    updateControls(&controls);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::ReleasedThisFrame);
    resetInputState();
}

// ---------------------------------------------------------------------------------------------
// Presses and releases that arrive within one frame, as the game runs them: the input
// manager's frame start, the window's poll delivering the events, then the controls.

struct Tap {
    int code;
    bool press;
    // Set, the code goes to recordMouseButtonEvent instead of recordKeyEvent.
    bool mouse = false;
};

Tap press(int key) { return Tap{key, true}; }
Tap release(int key) { return Tap{key, false}; }
Tap click(int button) { return Tap{button, true, true}; }
Tap unclick(int button) { return Tap{button, false, true}; }

struct EventOrderCase {
    const char* name;
    std::vector<std::vector<Tap>> frames;  // each frame's events, in order
    std::vector<std::int32_t> expected;    // "Ok" after each frame
    // False turns inputsEnabled off for the whole case before any frame runs.
    bool enabled = true;
};

class EventOrders : public testing::TestWithParam<EventOrderCase> {
protected:
    // Each case starts from a cleared global state and leaves one behind, because recorded events
    // and inputsEnabled otherwise outlive a test.
    void SetUp() override { resetInputState(); }
    void TearDown() override { resetInputState(); }
};

TEST_P(EventOrders, EveryPressCountsInOrder)
{
    const EventOrderCase& c = GetParam();
    ASSERT_EQ(c.frames.size(), c.expected.size());
    inputsEnabled = c.enabled;
    ControlsState controls(defaultBindings());
    for (std::size_t index = 0; index < c.frames.size(); ++index) {
        // The frame start comes before the events, as in the game; its callback is empty because
        // no case presses F11.
        inputFrameStart({});
        for (const Tap& tap : c.frames[index]) {
            // GLFW_PRESS and GLFW_RELEASE are the action codes the window callbacks receive.
            const int action = tap.press ? GLFW_PRESS : GLFW_RELEASE;
            if (tap.mouse)
                recordMouseButtonEvent(tap.code, action);
            else
                recordKeyEvent(tap.code, action);
        }
        updateControls(&controls);
        EXPECT_EQ(controls.state(ControlAction::Ok), c.expected[index]) << "frame " << index;
    }
}

constexpr int space = keySpace;
constexpr int leftButton = 0;

// ReleasePressRelease traced: the first frame shows the press (2). The second frame's release,
// press and release then come out one per frame as 0, 2 and 0, after which Ok settles to Up (1).
INSTANTIATE_TEST_SUITE_P(
    WithinOneFrame, EventOrders,
    testing::Values(
        EventOrderCase{"PressThenHold", {{press(space)}, {}, {}}, {2, 3, 3}},
        EventOrderCase{"PressAndRelease", {{press(space), release(space)}, {}, {}}, {2, 0, 1}},
        // A quick second press of a key that was just pressed: the release shows, then the press.
        EventOrderCase{"ReleasePressRelease",
                       {{press(space)}, {release(space), press(space), release(space)}, {}, {}, {}},
                       {2, 0, 2, 0, 1}},
        EventOrderCase{"HeldKeyReleasedAndPressedAgain",
                       {{press(space)}, {}, {release(space), press(space)}, {}, {}},
                       {2, 3, 0, 2, 3}},
        EventOrderCase{"PressReleasePress", {{press(space), release(space), press(space)}, {}, {}, {}}, {2, 0, 2, 3}},
        EventOrderCase{"TwoTaps",
                       {{press(space), release(space), press(space), release(space)}, {}, {}, {}, {}},
                       {2, 0, 2, 0, 1}},
        // A press of one input of the action while another holds it down is no new press.
        EventOrderCase{"SecondInputTappedWhileTheFirstHolds",
                       {{click(leftButton)}, {press(space), release(space)}, {}, {unclick(leftButton)}},
                       {2, 3, 3, 0}},
        EventOrderCase{"OtherKeysChangeNothing", {{press(keyW), release(keyW)}, {}}, {1, 1}},
        EventOrderCase{"IgnoredWhileKeyboardAndMouseAreOff",
                       {{press(space), release(space), click(leftButton)}, {}},
                       {1, 1},
                       false},
        // A flood of taps within one frame shows at most four of them, not a frame each.
        EventOrderCase{"FloodOfTaps",
                       {{press(space), release(space), press(space), release(space), press(space), release(space),
                         press(space), release(space), press(space), release(space), press(space), release(space)},
                        {}, {}, {}, {}, {}, {}, {}, {}},
                       {2, 0, 2, 0, 2, 0, 2, 0, 1}}),
    [](const testing::TestParamInfo<EventOrderCase>& info) { return info.param.name; });

// A menu button that acts on a press takes it: for the rest of the frame the action reads as
// held, and the press is not seen again in a later frame either.
TEST(TakePress, LeavesTheActionHeldUntilItIsReleased)
{
    std::array<unsigned char, keyCount> keys{};
    std::array<unsigned char, mouseButtonCount> mouse{};
    ControlsState controls(defaultBindings());
    controls.update(KeyboardMouseInput{keys, mouse, true}, std::nullopt);
    // Nothing is down yet, so takePress has no press to take and the state stays Up.
    controls.takePress(ControlAction::Ok);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::Up) << "nothing pressed, nothing taken";

    keys[keySpace] = 1;
    controls.update(KeyboardMouseInput{keys, mouse, true}, std::nullopt);
    ASSERT_EQ(controls.state(ControlAction::Ok), ActionState::PressedThisFrame);
    // Taking the press turns PressedThisFrame into Held for the rest of this frame and leaves
    // every other action as it was.
    controls.takePress(ControlAction::Ok);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::Held);
    EXPECT_EQ(controls.state(ControlAction::Back), ActionState::Up);
    // In the next frame the key is still down, and the action stays Held instead of reading as
    // pressed again.
    controls.update(KeyboardMouseInput{keys, mouse, true}, std::nullopt);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::Held);
    // The release is still reported, so anything that waits for it sees it as usual.
    keys[keySpace] = 0;
    controls.update(KeyboardMouseInput{keys, mouse, true}, std::nullopt);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::ReleasedThisFrame);
}

}  // namespace
