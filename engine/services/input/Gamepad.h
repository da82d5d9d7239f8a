// One frame's reading of a gamepad in GLFW's standard layout (its built-in
// mappings turn known controllers into this layout).
#pragma once

#include <array>
#include <cstddef>
#include <optional>

constexpr std::size_t gamepadButtonCount = 15;  // GLFW_GAMEPAD_BUTTON_LAST + 1
constexpr std::size_t gamepadAxisCount = 6;     // GLFW_GAMEPAD_AXIS_LAST + 1

struct GamepadState {
    std::array<bool, gamepadButtonCount> buttons{};
    // Sticks in [-1, 1] with y growing downwards; triggers in [-1, 1].
    std::array<float, gamepadAxisCount> axes{};
};

// The state of the first of the 16 joystick ids that is a gamepad. Every id is
// looked at, so a gamepad on id 1 counts while id 0 is empty (unplugged). Nothing
// when no gamepad is connected or GLFW is not initialised.
std::optional<GamepadState> readFirstGamepad();
