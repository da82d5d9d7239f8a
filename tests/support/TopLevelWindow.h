// A program's window on an X display as another client sees it: the top-level window with
// a given title. For the tests that end a window from outside, as another program would.
// Include it after the engine's headers: Xlib's names (Window, Status, None) clash with theirs.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace TestSupport {

// The first top-level window titled `title`; 0 when there is none.
inline Window findTopLevelWindow(Display* display, const std::string& title) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace TestSupport
