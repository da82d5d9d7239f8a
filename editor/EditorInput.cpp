#include "editor/EditorInput.h"

#include <GLFW/glfw3.h>

#include <cmath>

#include "editor/EditorRenderer.h"
#include "engine/core/Logger.h"
#include "engine/services/input/InputState.h"

namespace Editor {

namespace {

KeyForwarder& keyForwarder() {
    static KeyForwarder forwarder;
    return forwarder;
}

constexpr int keyW = 87, keyA = 65, keyS = 83, keyD = 68;
constexpr int keyRight = 262, keyLeft = 263, keyDown = 264, keyUp = 265;

std::function<bool()>& keyboardCapture() {
    static std::function<bool()> captured;
    return captured;
}

}  // namespace

void setKeyboardCapture(std::function<bool()> captured) { keyboardCapture() = std::move(captured); }

bool gameKeysEnabled() { return inputsEnabled && !(keyboardCapture() && keyboardCapture()()); }

void setKeyForwarder(KeyForwarder forwarder) { keyForwarder() = std::move(forwarder); }

void installInputCallbacks(const std::shared_ptr<EditorGL::GraphicsSystem>& graphics) {
    if (graphics && graphics->m_window != nullptr) {
        glfwSetKeyCallback(graphics->m_window, keyCallback);
        glfwSetCursorPosCallback(graphics->m_window, cursorPosCallback);
    }
    keysDown.fill(0);
    keysDownLastFrame.fill(0);
}

void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (key < 0) return;
    if (key < static_cast<int>(keyCount)) {
        if (action == GLFW_PRESS) keysDown[static_cast<std::size_t>(key)] = 1;
        if (action == GLFW_RELEASE) keysDown[static_cast<std::size_t>(key)] = 0;
    }
    if (keyForwarder()) keyForwarder()(window, key, scancode, action, mods);
}

void cursorPosCallback(GLFWwindow*, double x, double y) {
    // The editor library polls the cursor itself each frame, so nothing is handed on.
    cursorX = x;
    cursorY = y;
}

bool keyHeld(int key) { return key >= 0 && key < static_cast<int>(keyCount) && keysDown[static_cast<std::size_t>(key)] != 0; }

bool keyPressedThisFrame(int key) {
    return keyHeld(key) && keysDownLastFrame[static_cast<std::size_t>(key)] == 0;
}

void inputFrameStart() {
    // A grave accent typed into an editor text field is text, not the switch.
    const bool typing = keyboardCapture() && keyboardCapture()();
    if (!typing && keyPressedThisFrame(keyGraveAccent)) {
        logMessage.log(inputsEnabled ? "Inputs Disabled!" : "Inputs Enabled!");
        inputsEnabled = !inputsEnabled;
    }
    keysDownLastFrame = keysDown;
}

glm::vec2 getMoveVector() {
    if (!gameKeysEnabled()) return {0.0f, 0.0f};
    const bool left = keyHeld(keyA) || keyHeld(keyLeft);
    const bool right = keyHeld(keyD) || keyHeld(keyRight);
    const bool up = keyHeld(keyW) || keyHeld(keyUp);
    const bool down = keyHeld(keyS) || keyHeld(keyDown);
    glm::vec2 move{0.0f, 0.0f};
    if (left && !right) move.x = -1.0f;
    if (right && !left) move.x = 1.0f;
    if (up && !down) move.y = 1.0f;
    if (down && !up) move.y = -1.0f;
    const float length = std::sqrt(move.x * move.x + move.y * move.y);
    if (length > 0.0f) move /= length;
    return move;
}

}  // namespace Editor
