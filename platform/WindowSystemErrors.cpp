#include "platform/WindowSystemErrors.h"

#include <X11/Xlib.h>

#include <string>

#include <GLFW/glfw3.h>
// GLFW's native header would include the RandR extension's header, which only names
// the types of two monitor functions used nowhere here; both are plain X resource ids.
typedef XID RRCrtc;
typedef XID RROutput;
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_NATIVE_INCLUDE_NONE
#include <GLFW/glfw3native.h>

#include "engine/core/Logger.h"

namespace Platform {

namespace {

// Xlib calls the handlers on the thread whose request failed: the game's one thread.
Window watchedWindow = 0;
bool windowLost = false;

std::string errorText(Display* display, int code) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return text;
}

int onRequestFailed(Display* display, XErrorEvent* error) {
    // Once the window is gone, every request the shutdown makes on it fails as well; those
    // are expected and not worth a line each.
    if (windowLost) return 0;
    const std::string text = errorText(display, error->error_code);
    const bool windowGone = (error->error_code == BadWindow || error->error_code == BadDrawable) &&
                            watchedWindow != 0 && error->resourceid == watchedWindow;
    if (windowGone) {
        windowLost = true;
        logCritical.log("Window was destroyed by another program (", text, "); shutting down");
        return 0;
    }
    logError.log("The display refused a request: ", text, " (request ", static_cast<int>(error->request_code), ".",
                 static_cast<int>(error->minor_code), ", resource ", error->resourceid, ")");
    return 0;
}

// Xlib then calls the exit handler, whose default ends the process.
int onConnectionLost(Display*) {
    if (!windowLost) logCritical.log("Lost the connection to the display; shutting down");
    windowLost = true;
    return 0;
}

// Returning marks the connection dead instead: every later request on it returns at once
// and does nothing, so the shutdown can still release what the game holds and save.
void keepRunningAfterConnectionLost(Display*, void*) {}

}  // namespace

void watchGameWindow(GLFWwindow* window) {
    windowLost = false;
    watchedWindow = window != nullptr ? glfwGetX11Window(window) : 0;
    XSetErrorHandler(onRequestFailed);
    XSetIOErrorHandler(onConnectionLost);
    if (Display* display = glfwGetX11Display()) {
        XSetIOErrorExitHandler(display, keepRunningAfterConnectionLost, nullptr);
    }
}

bool gameWindowLost() { return windowLost; }

bool checkGameWindow() {
    if (windowLost) return false;
    Display* display = glfwGetX11Display();
    if (display == nullptr || watchedWindow == 0) return true;
    // Fails with BadWindow once the window is destroyed, or ends in the connection-lost
    // handler once the display is gone; either marks the window lost.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, watchedWindow, &attributes);
    return !windowLost;
}

}  // namespace Platform
