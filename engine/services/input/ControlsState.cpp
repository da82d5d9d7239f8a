#include "engine/services/input/ControlsState.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

constexpr std::size_t leftStickX = 0;
constexpr std::size_t leftStickY = 1;

}  // namespace

KeyboardMouseInput globalKeyboardMouseInput()
{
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
                           const std::optional<GamepadState>& gamepad) const
{
    return std::visit(
        [&](const auto& kind) -> bool {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, KeyInput>) {
                return keyboardMouse.enabled && kind.key >= 0 &&
                       static_cast<std::size_t>(kind.key) < keyboardMouse.keys.size() &&
                       keyboardMouse.keys[static_cast<std::size_t>(kind.key)] != 0;
            } else if constexpr (std::is_same_v<Kind, MouseButtonInput>) {
                return keyboardMouse.enabled && kind.button < keyboardMouse.mouseButtons.size() &&
                       keyboardMouse.mouseButtons[kind.button] != 0;
            } else if constexpr (std::is_same_v<Kind, ControllerButtonInput>) {
                return gamepad && kind.button < gamepad->buttons.size() && gamepad->buttons[kind.button];
            } else {
                if (!gamepad || kind.axis >= gamepad->axes.size())
                    return false;
                const float value = gamepad->axes[kind.axis];
                return kind.range.x <= value && value <= kind.range.y;
            }
        },
        input);
}

void ControlsState::update(const KeyboardMouseInput& keyboardMouse, const std::optional<GamepadState>& gamepad)
{
    std::array<bool, controlActionCount> down{};
    for (const auto& [input, action] : m_bindings) {
        const auto index = static_cast<std::size_t>(action);
        if (index < down.size() && !down[index] && isDown(input, keyboardMouse, gamepad))
            down[index] = true;
    }

    for (std::size_t index = 0; index < controlActionCount; ++index) {
        std::int32_t& state = m_actionStates[index];
        const bool wasDown = state == ActionState::PressedThisFrame || state == ActionState::Held;
        if (down[index] != wasDown)
            state = down[index] ? ActionState::PressedThisFrame : ActionState::ReleasedThisFrame;
        else if (state % 2 == 0)
            state += 1;
    }

    updateMove(gamepad);
}

void ControlsState::updateMove(const std::optional<GamepadState>& gamepad)
{
    if (gamepad) {
        const float x = gamepad->axes[leftStickX];
        const float y = gamepad->axes[leftStickY];
        const bool xOutside = std::fabs(x) > m_deadZone;
        const bool yOutside = std::fabs(y) > m_deadZone;
        if (xOutside || yOutside) {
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
    if (state(ControlAction::Right) == ActionState::Held)
        m_move.x += 1.0f;
    if (state(ControlAction::Left) == ActionState::Held)
        m_move.x -= 1.0f;
    if (state(ControlAction::Down) == ActionState::Held)
        m_move.y -= 1.0f;
}

Core::SystemStatus updateControls(ControlsState* controls)
{
    if (controls != nullptr)
        controls->update(globalKeyboardMouseInput(), readFirstGamepad());
    return Core::SystemStatus::Continue;
}
