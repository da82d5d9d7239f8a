/*
 * Turns raw keyboard, mouse and gamepad input into the six action states and the move vector once
 * a frame. update replays the frame's input events in order over the keyboard and mouse arrays,
 * asks actionLevels at the start and after each event which actions are down, and queues every
 * level change per action. It then shows at most one queued change per action and moves the rest
 * from pressed or released on to held or up. updateMove runs last, so it sees the states just set.
 */
#include "engine/services/input/ControlsState.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

constexpr std::size_t leftStickX = 0;
constexpr std::size_t leftStickY = 1;

// More unshown changes than this, and the oldest press and release are dropped: a flood of
// taps within one frame is not worth frames of delay.
constexpr std::size_t unshownChangeLimit = 8;

// The replayed level of a code, or null when the code has no events this frame.
template<class Levels>
auto* replayedLevelOf(Levels& replayed, InputEvent::Device device, int code)
{
    for (auto& level : replayed) {
        if (level.device == device && level.code == code)
            return &level;
    }
    // decltype does not evaluate front(), so an empty vector is fine; the typed null lets the
    // deduced return type agree with the pointer returned in the loop.
    return static_cast<decltype(&replayed.front())>(nullptr);
}

bool isPressedOrHeld(std::int32_t state)
{
    return state == ActionState::PressedThisFrame || state == ActionState::Held;
}

}  // namespace

KeyboardMouseInput globalKeyboardMouseInput()
{
    // The struct holds references, so these are the global arrays themselves; events stays null
    // until updateControls sets it.
    return KeyboardMouseInput{keysDown, mouseButtonsDown, inputsEnabled};
}

ControlBindings defaultBindings()
{
    ControlBindings bindings;
    bindings.emplace(ControllerButtonInput{0}, ControlAction::Ok);
    bindings.emplace(ControllerButtonInput{1}, ControlAction::Back);
    bindings.emplace(ControllerZoneInput{0, {0.7f, 1.0f}}, ControlAction::Right);
    bindings.emplace(ControllerZoneInput{0, {-1.0f, -0.7f}}, ControlAction::Left);
    bindings.emplace(ControllerZoneInput{1, {0.7f, 1.0f}}, ControlAction::Down);
    bindings.emplace(ControllerZoneInput{1, {-1.0f, -0.7f}}, ControlAction::Up);
    bindings.emplace(KeyInput{87}, ControlAction::Up);       // W
    bindings.emplace(KeyInput{68}, ControlAction::Right);    // D
    bindings.emplace(KeyInput{65}, ControlAction::Left);     // A
    bindings.emplace(KeyInput{83}, ControlAction::Down);     // S
    bindings.emplace(KeyInput{265}, ControlAction::Up);      // Up arrow
    bindings.emplace(KeyInput{262}, ControlAction::Right);   // Right arrow
    bindings.emplace(KeyInput{263}, ControlAction::Left);    // Left arrow
    bindings.emplace(KeyInput{264}, ControlAction::Down);    // Down arrow
    bindings.emplace(KeyInput{32}, ControlAction::Ok);       // Space
    bindings.emplace(KeyInput{256}, ControlAction::Back);    // Escape
    bindings.emplace(MouseButtonInput{0}, ControlAction::Ok);
    return bindings;
}

ControlsState::ControlsState(const ControlBindings& bindings) : m_bindings(bindings) {}

bool ControlsState::isDown(const ControlInput& input, const KeyboardMouseInput& keyboardMouse,
                           const std::optional<GamepadState>& gamepad,
                           const std::vector<ReplayedLevel>& replayed) const
{
    const auto keyboardMouseDown = [&](InputEvent::Device device, int code, const auto& levels) {
        // Disabled keyboard and mouse, or a code outside the array, reads as up, even when the
        // frame has events for that code.
        if (!keyboardMouse.enabled || code < 0 || static_cast<std::size_t>(code) >= levels.size())
            return false;
        // A code with events this frame takes its replayed level, so the array is read only for
        // codes without events.
        if (const ReplayedLevel* level = replayedLevelOf(replayed, device, code))
            return level->down;
        return levels[static_cast<std::size_t>(code)] != 0;
    };
    return std::visit(
        [&](const auto& kind) -> bool {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, KeyInput>) {
                return keyboardMouseDown(InputEvent::Device::Key, kind.key, keyboardMouse.keys);
            } else if constexpr (std::is_same_v<Kind, MouseButtonInput>) {
                // Checked before the cast to int, so a huge button number cannot wrap into a valid
                // index.
                if (kind.button >= keyboardMouse.mouseButtons.size())
                    return false;
                return keyboardMouseDown(InputEvent::Device::MouseButton, static_cast<int>(kind.button),
                                         keyboardMouse.mouseButtons);
            } else if constexpr (std::is_same_v<Kind, ControllerButtonInput>) {
                return gamepad && kind.button < gamepad->buttons.size() && gamepad->buttons[kind.button];
            } else {
                if (!gamepad || kind.axis >= gamepad->axes.size())
                    return false;
                const float value = gamepad->axes[kind.axis];
                // Inclusive at both ends: with range {0.7, 1.0}, 0.7 counts and 0.69 does not.
                return kind.range.x <= value && value <= kind.range.y;
            }
        },
        input);
}

ControlsState::ActionLevels ControlsState::actionLevels(const KeyboardMouseInput& keyboardMouse,
                                                        const std::optional<GamepadState>& gamepad,
                                                        const std::vector<ReplayedLevel>& replayed) const
{
    ActionLevels down{};
    for (const auto& [input, action] : m_bindings) {
        const auto index = static_cast<std::size_t>(action);
        // Once an action is down its other bindings are skipped: any one bound input holds it
        // down.
        if (index < down.size() && !down[index] && isDown(input, keyboardMouse, gamepad, replayed))
            down[index] = true;
    }
    return down;
}

void ControlsState::queueChanges(const ActionLevels& levels)
{
    for (std::size_t index = 0; index < controlActionCount; ++index) {
        std::deque<bool>& changes = m_unshownChanges[index];
        // The level the queue ends at: its last change, or the shown state when it is empty, where
        // pressed and held count as down.
        const bool queuedLevel = changes.empty() ? isPressedOrHeld(m_actionStates[index]) : changes.back();
        if (levels[index] == queuedLevel)
            continue;
        // Example: a burst of taps that leaves nine changes queued is cut to seven, the oldest
        // press and release gone.
        changes.push_back(levels[index]);
        // Dropped in pairs, so the first change left still changes the shown level.
        if (changes.size() > unshownChangeLimit)
            changes.erase(changes.begin(), changes.begin() + 2);
    }
}

void ControlsState::update(const KeyboardMouseInput& keyboardMouse, const std::optional<GamepadState>& gamepad)
{
    static const std::vector<InputEvent> noEvents;
    const std::vector<InputEvent>& events = keyboardMouse.events != nullptr ? *keyboardMouse.events : noEvents;

    // Each code with events starts the frame where its first event found it; the events
    // are then replayed in order, and every change of an action's level is kept.
    std::vector<ReplayedLevel> replayed;
    for (const InputEvent& event : events) {
        // Each code starts at the opposite of its first event: a code whose first event is a
        // release starts down.
        if (replayedLevelOf(replayed, event.device, event.code) == nullptr)
            replayed.push_back(ReplayedLevel{event.device, event.code, !event.pressed});
    }
    // Run before any event too, so a gamepad change or a key without events is queued even when
    // nothing was typed.
    queueChanges(actionLevels(keyboardMouse, gamepad, replayed));
    for (const InputEvent& event : events) {
        // Example: Ok up, Space pressed then released in one frame queues a press then a release;
        // this frame shows PressedThisFrame, the next ReleasedThisFrame, the one after Up.
        replayedLevelOf(replayed, event.device, event.code)->down = event.pressed;
        queueChanges(actionLevels(keyboardMouse, gamepad, replayed));
    }

    // One change shown a frame, so a press is never hidden behind a release that follows it.
    for (std::size_t index = 0; index < controlActionCount; ++index) {
        std::int32_t& state = m_actionStates[index];
        std::deque<bool>& changes = m_unshownChanges[index];
        // A change shown sets the one-frame state; without one, 0 becomes 1 and 2 becomes 3, and
        // Up and Held stay.
        if (!changes.empty()) {
            state = changes.front() ? ActionState::PressedThisFrame : ActionState::ReleasedThisFrame;
            changes.pop_front();
        } else if (state % 2 == 0) {
            state += 1;
        }
    }

    // After the states, so the keyboard fallback reads this frame's Held.
    updateMove(gamepad);
}

void ControlsState::takePress(ControlAction action)
{
    std::int32_t& state = m_actionStates[static_cast<std::size_t>(action)];
    // Only the shown state changes; a queued change still shows in later frames.
    if (state == ActionState::PressedThisFrame)
        state = ActionState::Held;
}

void ControlsState::updateMove(const std::optional<GamepadState>& gamepad)
{
    if (gamepad) {
        const float x = gamepad->axes[leftStickX];
        const float y = gamepad->axes[leftStickY];
        const bool xOutside = std::fabs(x) > m_deadZone;
        const bool yOutside = std::fabs(y) > m_deadZone;
        if (xOutside || yOutside) {
            // The stick wins over the direction actions for this frame, and an axis inside the
            // dead zone stays 0. Example: x 0.5 with scale 0.8 gives 0.4; the clamp to ±1 bites
            // only with a scale above 1.
            m_move = glm::vec2(0.0f, 0.0f);
            if (xOutside)
                m_move.x = std::clamp(x * m_stickScale, -1.0f, 1.0f);
            // The stick's y grows downwards; the world's upwards.
            if (yOutside)
                m_move.y = -std::clamp(y * m_stickScale, -1.0f, 1.0f);
            return;
        }
    }

    m_move = glm::vec2(0.0f, 0.0f);
    // Only a held direction moves, so movement starts the frame after the press.
    if (state(ControlAction::Up) == ActionState::Held)
        m_move.y += 1.0f;
    // Opposite directions held together cancel: Left and Right both held give x 0.
    if (state(ControlAction::Right) == ActionState::Held)
        m_move.x += 1.0f;
    if (state(ControlAction::Left) == ActionState::Held)
        m_move.x -= 1.0f;
    if (state(ControlAction::Down) == ActionState::Held)
        m_move.y -= 1.0f;
}

Core::SystemStatus updateControls(ControlsState* controls)
{
    if (controls == nullptr)
        return Core::SystemStatus::Continue;
    // The events live in this local vector for the whole update, since input.events only points at
    // them.
    const std::vector<InputEvent> events = takeInputEvents();
    KeyboardMouseInput input = globalKeyboardMouseInput();
    input.events = &events;
    controls->update(input, readFirstGamepad());
    return Core::SystemStatus::Continue;
}
