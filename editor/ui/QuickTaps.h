// Dear ImGui 1.86 reads each key as a level once per frame: a key pressed and released
// between two of its frames (a quick tap in a slow frame) would never be seen down. The
// release of such a key is held back until the library has had one frame with it down.
#pragma once

#include <functional>
#include <vector>

class QuickTapKeeper {
public:
    // Where key events go on: (key, scancode, action, mods) with GLFW's action values.
    using Sink = std::function<void(int, int, int, int)>;

    // A key event from the window.
    void keyEvent(int key, int scancode, int action, int mods, const Sink& sink);
    // Called just before the library starts a frame: the releases held back before the
    // previous frame are passed on now; those held back since wait for the next frame.
    void frameStarts(const Sink& sink);

private:
    struct Release {
        int key;
        int scancode;
        int mods;
    };

    static void drop(std::vector<Release>& releases, int key);

    std::vector<int> m_pressedThisFrame;
    std::vector<Release> m_held;
    std::vector<Release> m_due;
};
