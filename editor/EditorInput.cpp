#include "editor/EditorInput.h"

#include <GLFW/glfw3.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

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

// The readers see one state of a key per frame. A change of a key that has changed since
// the frame start already (the release of a tap shorter than a frame, a press again after
// a release) waits here, in arrival order; each frame start lets every key take its next
// one, so every press is seen, in a frame of its own.
struct KeyChange {
    std::size_t key;
    unsigned char down;
};

std::vector<KeyChange>& waitingChanges() {
    static std::vector<KeyChange> changes;
    return changes;
}

void recordKeyChange(std::size_t key, unsigned char down) {
    std::vector<KeyChange>& waiting = waitingChanges();
    unsigned char latest = keysDown[key];
    bool keyWaits = false;
    for (const KeyChange& change : waiting) {
        if (change.key != key) continue;
        latest = change.down;
        keyWaits = true;
    }
    if (latest == down) return;
    if (!keyWaits && keysDown[key] == keysDownLastFrame[key]) {
        keysDown[key] = down;
        return;
    }
    waiting.push_back({key, down});
}

// After the copy of the arrays: every key is unchanged since the frame start.
void applyWaitingChanges() {
    std::vector<KeyChange>& waiting = waitingChanges();
    if (waiting.empty()) return;
    std::array<bool, keyCount> changed{};
    std::vector<KeyChange> later;
    for (const KeyChange& change : waiting) {
        if (changed[change.key]) {
            later.push_back(change);
            continue;
        }
        changed[change.key] = true;
        keysDown[change.key] = change.down;
    }
    waiting = std::move(later);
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
    waitingChanges().clear();
}

void resetInput() {
    resetInputState();
    waitingChanges().clear();
}

void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (key < 0) return;
    if (key < static_cast<int>(keyCount)) {
        if (action == GLFW_PRESS) recordKeyChange(static_cast<std::size_t>(key), 1);
        if (action == GLFW_RELEASE) recordKeyChange(static_cast<std::size_t>(key), 0);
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
    applyWaitingChanges();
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
