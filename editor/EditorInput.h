// The editor build's input: the window's key and cursor callbacks fill the engine's raw
// key arrays and cursor position (engine/services/input/InputState.h) directly, without
// the game's input manager and bindings, and hand every event on to the editor library.
// Game rules of the editor build read fixed keys from those arrays; movement comes from
// getMoveVector. The grave accent switches all keyboard readers off and on.
#pragma once

#include <functional>
#include <memory>

#include <glm/vec2.hpp>

struct GLFWwindow;

namespace EditorGL {
class GraphicsSystem;
}

namespace Editor {

constexpr int keyGraveAccent = 96;
constexpr int keySpace = 32;

// Receives every key event after the arrays have taken it (the editor library's key
// callback, once the editor system has set its back-end up). Empty: nobody.
using KeyForwarder = std::function<void(GLFWwindow*, int key, int scancode, int action, int mods)>;
void setKeyForwarder(KeyForwarder forwarder);

// Installs keyCallback and cursorPosCallback on the renderer's window and clears the key
// arrays. Call after phase 0, so they replace what the editor library installed there.
void installInputCallbacks(const std::shared_ptr<EditorGL::GraphicsSystem>& graphics);

// The engine's input state back to its start, and no key change waiting.
void resetInput();

// A press or release sets the key's entry at once when the key has not changed since the
// frame start; otherwise it waits for a later frame start (inputFrameStart), in order, so a
// tap shorter than a frame, or a release and press within one, is seen as a press.
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
void cursorPosCallback(GLFWwindow* window, double x, double y);

// Asked by every reader of game keys: while it answers true (the editor's text field has
// the keyboard) the game rules see no key. Empty: never.
void setKeyboardCapture(std::function<bool()> captured);
// inputsEnabled, and the keyboard not taken by the editor.
bool gameKeysEnabled();

// Down now and up at the previous frame start.
bool keyPressedThisFrame(int key);
bool keyHeld(int key);

// The top of each loop pass: the grave accent (pressed this frame, and not typed into the
// editor) switches inputs off or on with a log line, then the key array is copied into its
// last-frame copy and each key takes its next waiting change.
void inputFrameStart();

// The walking direction from W, A, S, D and the arrow keys, of length 1 or 0. Opposite
// keys cancel; (0, 0) while game keys are off.
glm::vec2 getMoveVector();

}  // namespace Editor
