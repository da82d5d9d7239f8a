// The program's one block of raw keyboard and mouse state, written by the input
// manager's window callbacks and read directly by every system with a fixed key.
//   held:               keysDown[k] != 0
//   pressed this frame: keysDown[k] != 0 && keysDownLastFrame[k] == 0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t keyCount = 349;         // GLFW key codes 0 to GLFW_KEY_LAST (348)
constexpr std::size_t mouseButtonCount = 8;   // GLFW mouse buttons 0 to 7

extern std::array<unsigned char, keyCount> keysDown;
// Copy of keysDown taken at the end of the input manager's frame-start step.
extern std::array<unsigned char, keyCount> keysDownLastFrame;
extern std::array<unsigned char, mouseButtonCount> mouseButtonsDown;
extern std::array<unsigned char, mouseButtonCount> mouseButtonsDownLastFrame;
// Pixels from the top-left corner of the window's content area, y growing downwards.
extern double cursorX;
extern double cursorY;
// Off: keyboard and mouse are ignored by bindings, buttons and fixed keys; gamepads still count.
extern bool inputsEnabled;

// Records one key or mouse-button event as the window callbacks do. A press and its
// release arriving within one event poll keep the key down until the next frame
// start, so the press is seen for one frame instead of vanishing. Codes outside the
// arrays are ignored; repeats change nothing.
void recordKeyEvent(int key, int action);
void recordMouseButtonEvent(int button, int action);

// One press or release of a key or mouse button, as the window reported it.
struct InputEvent {
    enum class Device : std::uint8_t { Key, MouseButton };
    Device device = Device::Key;
    int code = 0;
    bool pressed = false;
};

// The presses and releases recorded since the last call, oldest first; the record is
// emptied. The action states are built from these, so that every press counts even when
// it is released and pressed again before the next frame looks. Nobody taking them keeps
// only the latest few hundred.
std::vector<InputEvent> takeInputEvents();

// Ends the releases that were held back for quick taps. Runs in the frame-start
// step before the arrays are copied into their last-frame copies.
void applyDeferredReleases();

// Everything back to the start state (all up, cursor at 0, inputs enabled).
void resetInputState();
