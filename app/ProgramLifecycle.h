// The program's life once its composition is built: phase 0, the start-up steps, the
// frame loop, then the one shutdown. Whatever ends the run (the loop returning, phase 0
// failing to open the window, an error raised in any phase or step) the shutdown runs
// once and in full: every system gets its phase 6 even when another one's fails, the
// settings are saved and the composition is released. Each error is logged, told on
// standard error in one line and decides the exit status.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "engine/core/SystemRunner.h"

namespace ExitStatus {

constexpr int success = 0;
// An error stopped the run; the log holds it too.
constexpr int error = 1;
// Phase 0 could not open the game window.
constexpr int startFailed = 2;
// There is no display to open the game window on.
constexpr int noDisplay = 3;

}  // namespace ExitStatus

struct LifecycleSteps {
    // After phase 0: the first data, phase 1, the audio, the actions, the scenes and the
    // saved settings applied to the systems.
    std::function<void()> start;
    std::function<void()> loop;
    // Reads back from the systems what the settings keep. Runs before phase 6, and only
    // after `start` finished: until then the systems do not hold the saved settings, and
    // the settings stay as they were read.
    std::function<void()> keepSettings;
    std::function<void()> saveSettings;
    // Breaks the composition's ownership cycles; last.
    std::function<void()> release;
};

// Runs the lifecycle over the run list and returns the exit status: that of the first
// failure, else success.
int runLifecycle(const Core::RunList& runList, const LifecycleSteps& steps);

// An error and those nested in it (std::throw_with_nested), outermost first, on one line
// and separated by ": ".
std::string describeError(const std::exception& error);
