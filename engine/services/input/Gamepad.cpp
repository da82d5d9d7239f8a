/*
 * Walks GLFW joystick ids from first to last and turns the first readable gamepad into a
 * GamepadState, with each button as pressed or not and each axis copied as it is.
 */
#include "engine/services/input/Gamepad.h"

#include <GLFW/glfw3.h>

std::optional<GamepadState> readFirstGamepad()
{
    for (int joystick = GLFW_JOYSTICK_1; joystick <= GLFW_JOYSTICK_LAST; ++joystick) {
        if (glfwJoystickPresent(joystick) != GLFW_TRUE || glfwJoystickIsGamepad(joystick) != GLFW_TRUE)
            continue;
        GLFWgamepadstate raw{};
        // An unreadable gamepad is skipped so that a later id can still answer.
        if (glfwGetGamepadState(joystick, &raw) != GLFW_TRUE)
            continue;
        GamepadState state;
        for (std::size_t button = 0; button < gamepadButtonCount; ++button)
            state.buttons[button] = raw.buttons[button] == GLFW_PRESS;
        for (std::size_t axis = 0; axis < gamepadAxisCount; ++axis)
            state.axes[axis] = raw.axes[axis];
        return state;
    }
    return std::nullopt;
}
