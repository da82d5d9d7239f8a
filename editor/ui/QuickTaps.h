// Dear ImGui 1.86 reads each key as a level once per frame: a key pressed and released
// between two of its frames (a quick tap in a slow frame) would never be seen down, and one
// released and pressed again would never be seen up. The keeper passes a key's change on
// only once the library has seen the one before: the first change after a frame goes on at
// once, later ones wait, in order, and go on one per frame, so every press is seen.
#pragma once

#include <functional>
#include <map>
#include <vector>

class QuickTapKeeper {
public:
    // Where key events go on: (key, scancode, action, mods) with GLFW's action values.
    using Sink = std::function<void(int, int, int, int)>;

    // A key event from the window. Repeats, and events that change nothing, go on at once.
    void keyEvent(int key, int scancode, int action, int mods, const Sink& sink);
    // Called just before the library starts a frame, which sees the levels passed on so
    // far; a key it has seen unchanged already takes its next waiting change now.
    void frameStarts(const Sink& sink);

private:
    struct Level {
        // The level last passed on, and the one the library saw at its last frame start.
        bool passed = false;
        bool seen = false;
    };
    struct Change {
        int key;
        int scancode;
        int action;
        int mods;
    };

    std::map<int, Level> m_levels;
    std::vector<Change> m_waiting;
};
