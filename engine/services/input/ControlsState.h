// The six actions' per-frame states and the movement vector, combined once a frame
// from the bound keys, mouse buttons and the first gamepad. Menus and gameplay read
// m_actionStates and m_move directly; a single trigger is state 2, a hold state 3.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/System.h"
#include "engine/services/input/ControlInput.h"
#include "engine/services/input/Gamepad.h"
#include "engine/services/input/InputState.h"

// The values of ControlsState::m_actionStates.
namespace ActionState {
constexpr std::int32_t ReleasedThisFrame = 0;
constexpr std::int32_t Up = 1;
constexpr std::int32_t PressedThisFrame = 2;
constexpr std::int32_t Held = 3;
}  // namespace ActionState

// The keyboard and mouse as the bindings see them; the global state by default.
struct KeyboardMouseInput {
    const std::array<unsigned char, keyCount>& keys;
    const std::array<unsigned char, mouseButtonCount>& mouseButtons;
    bool enabled;
};

KeyboardMouseInput globalKeyboardMouseInput();

// The 17 bindings used when the settings file cannot be read.
ControlBindings defaultBindings();

class ControlsState {
public:
    explicit ControlsState(const ControlBindings& bindings);

    ControlBindings getBindings() const { return m_bindings; }
    std::int32_t state(ControlAction action) const { return m_actionStates[static_cast<std::size_t>(action)]; }

    // One frame's step from the given raw input; without a gamepad no gamepad binding
    // counts. Gamepad bindings count whether keyboard and mouse are enabled or not.
    void update(const KeyboardMouseInput& keyboardMouse, const std::optional<GamepadState>& gamepad);

    ControlBindings m_bindings;
    std::array<std::int32_t, controlActionCount> m_actionStates{};
    glm::vec2 m_move{0.0f, 0.0f};
    float m_stickScale = 0.8f;
    float m_deadZone = 0.1f;

private:
    bool isDown(const ControlInput& input, const KeyboardMouseInput& keyboardMouse,
                const std::optional<GamepadState>& gamepad) const;
    void updateMove(const std::optional<GamepadState>& gamepad);
};

// The per-frame system function (phase 3, after the input manager and the window's
// event poll, before every reader of the actions): global input and the first gamepad.
Core::SystemStatus updateControls(ControlsState* controls);
