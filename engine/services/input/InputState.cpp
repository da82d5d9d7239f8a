/*
 * Holds the global key and mouse state and the recorders that update it. Each window event sets or
 * clears a down flag and is queued for takeInputEvents. A release of something pressed since the
 * last frame start is held back until applyDeferredReleases, which the frame-start step calls
 * before copying the arrays into their last-frame copies.
 */
#include "engine/services/input/InputState.h"

#include <GLFW/glfw3.h>

std::array<unsigned char, keyCount> keysDown{};
std::array<unsigned char, keyCount> keysDownLastFrame{};
std::array<unsigned char, mouseButtonCount> mouseButtonsDown{};
std::array<unsigned char, mouseButtonCount> mouseButtonsDownLastFrame{};
double cursorX = 0.0;
double cursorY = 0.0;
bool inputsEnabled = true;

namespace {

// Per code: pressed since the last frame start, and released after such a press.
// A release of a key pressed in an earlier frame is applied at once.
std::array<bool, keyCount> keysPressedSinceFrameStart{};
std::array<bool, keyCount> keyReleasesDeferred{};
std::array<bool, mouseButtonCount> mouseButtonsPressedSinceFrameStart{};
std::array<bool, mouseButtonCount> mouseButtonReleasesDeferred{};

// What the controls have not taken yet. Bounded, for a program (or a test) that never takes it.
std::vector<InputEvent> recordedEvents;
constexpr std::size_t recordedEventLimit = 512;

void keepEvent(InputEvent::Device device, std::size_t code, bool pressed)
{
    // At 512 queued events the oldest 256 are dropped at once, so the erase runs about once per
    // 256 events instead of on each one.
    if (recordedEvents.size() >= recordedEventLimit)
        recordedEvents.erase(recordedEvents.begin(), recordedEvents.begin() + recordedEventLimit / 2);
    recordedEvents.push_back(InputEvent{device, static_cast<int>(code), pressed});
}

template<std::size_t Count>
void recordEvent(InputEvent::Device device, int code, int action, std::array<unsigned char, Count>& down,
                 std::array<bool, Count>& pressedSinceFrameStart, std::array<bool, Count>& releaseDeferred)
{
    // Negative codes, such as GLFW's -1 for an unknown key, and codes past the array are ignored,
    // and no event is queued for them.
    if (code < 0 || static_cast<std::size_t>(code) >= Count)
        return;
    const auto index = static_cast<std::size_t>(code);
    if (action == GLFW_PRESS) {
        down[index] = 1;
        pressedSinceFrameStart[index] = true;
        // A press clears a release that is still held back, so a press, release and press within
        // one poll leave the key down.
        releaseDeferred[index] = false;
        keepEvent(device, index, true);
    } else if (action == GLFW_RELEASE) {
        // The event is queued even when the release is held back, so the queue keeps every press
        // and release in order while the array still shows the quick tap.
        keepEvent(device, index, false);
        if (pressedSinceFrameStart[index])
            releaseDeferred[index] = true;
        else
            down[index] = 0;
    }
}

template<std::size_t Count>
void applyDeferred(std::array<unsigned char, Count>& down, std::array<bool, Count>& pressedSinceFrameStart,
                   std::array<bool, Count>& releaseDeferred)
{
    for (std::size_t index = 0; index < Count; ++index) {
        if (releaseDeferred[index])
            down[index] = 0;
        // All flags are cleared, so a press from the last poll no longer holds back a release that
        // arrives later.
        releaseDeferred[index] = false;
        pressedSinceFrameStart[index] = false;
    }
}

}  // namespace

void recordKeyEvent(int key, int action)
{
    recordEvent(InputEvent::Device::Key, key, action, keysDown, keysPressedSinceFrameStart, keyReleasesDeferred);
}

void recordMouseButtonEvent(int button, int action)
{
    recordEvent(InputEvent::Device::MouseButton, button, action, mouseButtonsDown, mouseButtonsPressedSinceFrameStart,
                mouseButtonReleasesDeferred);
}

std::vector<InputEvent> takeInputEvents()
{
    std::vector<InputEvent> taken;
    taken.swap(recordedEvents);
    return taken;
}

void applyDeferredReleases()
{
    applyDeferred(keysDown, keysPressedSinceFrameStart, keyReleasesDeferred);
    applyDeferred(mouseButtonsDown, mouseButtonsPressedSinceFrameStart, mouseButtonReleasesDeferred);
}

void resetInputState()
{
    keysDown.fill(0);
    keysDownLastFrame.fill(0);
    mouseButtonsDown.fill(0);
    mouseButtonsDownLastFrame.fill(0);
    keysPressedSinceFrameStart.fill(false);
    keyReleasesDeferred.fill(false);
    mouseButtonsPressedSinceFrameStart.fill(false);
    mouseButtonReleasesDeferred.fill(false);
    recordedEvents.clear();
    cursorX = 0.0;
    cursorY = 0.0;
    inputsEnabled = true;
}
