// The X display's failures, kept from ending the program. Xlib's own handlers end the
// process at the first failed request (another program destroying the game window makes
// the next request on it fail) and when the connection to the display is lost; these
// log the failure instead, and a lost window or connection is only noted, so the frame
// loop can end and shut down as it does after the window was closed.
#pragma once

struct GLFWwindow;

namespace Platform {

// Installs the handlers and watches `window`: a request that fails because it no longer
// exists, or the loss of the connection to its display, marks it lost. Call once the
// window exists; watching another window starts over.
void watchGameWindow(GLFWwindow* window);

// True once the watched window, or the connection to its display, is known to be gone.
bool gameWindowLost();

// Asks the display now whether the watched window is still there (one round trip), so that
// a loss not yet noticed is noticed and marked. False once it is lost. Without a watched
// window there is nothing to ask, and nothing is known lost: true.
bool checkGameWindow();

}  // namespace Platform
