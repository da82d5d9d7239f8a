#include "app/ProgramLifecycle.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <type_traits>

#include "engine/core/Logger.h"
#include "engine/data/ArchetypeManager.h"

namespace {

void appendNested(const std::exception& error, std::string& text) {
    text += error.what();
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
        text += ": ";
        appendNested(cause, text);
    } catch (...) {
        text += ": an error of unknown kind";
    }
}

int reportError(const std::exception& error) {
    std::string text = describeError(error);
    logCritical.log("Stopped by an error: ", text);
    std::cerr << "Tavora: " << text << '\n';
    return ExitStatus::error;
}

// Runs one part of the run; what it raises is reported and becomes its exit status.
template <typename Part>
int guarded(const Part& part) {
    try {
        if constexpr (std::is_void_v<decltype(part())>) {
            part();
            return ExitStatus::success;
        } else {
            return part();
        }
    } catch (const LoadInterrupted&) {
        // Asked to stop while a scene was loading: the run ends as a stop between frames does.
        logMessage.log("Asked to stop from outside during a load; shutting down");
        return ExitStatus::success;
    } catch (const std::exception& error) {
        return reportError(error);
    } catch (...) {
        return reportError(std::runtime_error("an error of unknown kind"));
    }
}

int firstFailure(int current, int next) { return current != ExitStatus::success ? current : next; }

}  // namespace

std::string describeError(const std::exception& error) {
    std::string text;
    appendNested(error, text);
    // One line on standard error, whatever the messages hold.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

int runLifecycle(const Core::RunList& runList, const LifecycleSteps& steps) {
    bool started = false;
    int status = guarded([&] {
        if (Core::runAllSystems(runList, Core::Phases::Initialize) == Core::SystemStatus::Stop) {
            // Without a window there is nothing to run the loop on.
            std::cerr << "Tavora: could not open the game window (see the log in " << currentLogFilePath() << ")\n";
            return ExitStatus::startFailed;
        }
        steps.start();
        started = true;
        steps.loop();
        return ExitStatus::success;
    });

    // The one shutdown, whatever ended the run. Every system gets its phase 6, even after
    // another one's failed or stopped: each holds what only it releases (the window, the
    // audio device).
    if (started) status = firstFailure(status, guarded(steps.keepSettings));
    for (const std::shared_ptr<Core::StaticSystem>& system : runList) {
        status = firstFailure(status, guarded([&] { system->run(Core::Phases::Shutdown); }));
    }
    status = firstFailure(status, guarded(steps.saveSettings));
    return firstFailure(status, guarded(steps.release));
}
