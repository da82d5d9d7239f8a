// Starts a private Xvfb server for tests that open real windows, points DISPLAY
// at it and selects Mesa's software OpenGL. The server stops when the object goes.
// Set TAVORA_TEST_USE_DISPLAY=1 to run on the display you already have instead.
#pragma once

#include <string>
#include <sys/types.h>

namespace TestSupport {

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N" of the server in use (the existing one when none was started).
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace TestSupport
