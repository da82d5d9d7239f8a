// Starts a private Xvfb server for tests that open real windows, points DISPLAY
// at it and selects Mesa's software OpenGL. The server stops when the object goes.
// Set TAVORA_TEST_USE_DISPLAY=1 to run on the display you already have instead.
// A program that links this also gets a leak-checker default that the software driver
// needs (see XvfbDisplay.cpp).
#pragma once

#include <string>
#include <sys/types.h>

namespace TestSupport {

// GLFW loads X extension libraries, and GLX Mesa's software driver, and unloads them
// when it terminates; memory they keep for the display then looks leaked to the leak
// checker, with a stack it can no longer name. Keeping them mapped keeps that memory
// referenced. Also runs llvmpipe on the calling thread, so no worker thread is alive
// while the leak checker stops the process at exit. Called by XvfbDisplay; safe to
// call again.
void keepWindowLibrariesLoaded();

// The same for the programs a test starts (the game, the editor build): their environment
// preloads those libraries. Sets the environment of this process, which children inherit.
void keepWindowLibrariesLoadedInChildren();

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N" of the server in use (the existing one when none was started).
    const std::string& name() const { return m_name; }

    // Ends the server and waits until it is gone: its clients' connections are closed by
    // then, as when an X server dies. Does nothing to a display that was not started here.
    void kill();

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace TestSupport
