// A display for a whole benchmark run: the one in DISPLAY, or a private Xvfb server.
#pragma once

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

// The benchmarks are built without the test suites, so the display helper is compiled here.
#include "tests/support/XvfbDisplay.cpp"

namespace Bench {

// Whether a display is there; the first call starts the server if needed, and without one
// says once that the benchmarks named by `skipped` are skipped.
inline bool ensureDisplay(const char* skipped) {
    static std::unique_ptr<TestSupport::XvfbDisplay> server;
    static const bool available = [skipped] {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0') return true;
        try {
            server = std::make_unique<TestSupport::XvfbDisplay>();
            return true;
        } catch (const std::exception& error) {
            std::cerr << "No display and no Xvfb (" << error.what() << "): " << skipped << " skipped\n";
            return false;
        }
    }();
    return available;
}

}  // namespace Bench
