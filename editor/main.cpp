// QuorvelGameProject, the editor build: the engine with the early game rules and the
// in-game editor. It reads no arguments; its Data/ and Assets/ lie next to the program.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "editor/EditorComposition.h"
#include "editor/InGameEditor.h"
#include "engine/core/Logger.h"
#include "engine/core/WorkerThreads.h"
#include "platform/ExecutablePath.h"
#include "platform/Processors.h"
#include "platform/TerminationRequest.h"

namespace {

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

int main() {
    // First of all: a stop asked for while the program starts up ends the run in full, as
    // one asked for later does, instead of killing it with nothing logged.
    Platform::installTerminationRequest();
    // The loads' helper threads, one for each processor the program may run on.
    Core::setUsableProcessors(Platform::usableProcessorCount());
    if (!hasDisplay()) {
        std::cerr << "QuorvelGameProject: no display to open the window on (DISPLAY is not set)\n";
        return Editor::ExitStatus::noDisplay;
    }
    try {
        Editor::EditorRunOptions options;
        options.workingFolder = Platform::executableFolder();
        options.makeEditorSystem = Editor::makeInGameEditor;
        return Editor::runEditor(options);
    } catch (const std::exception& error) {
        logCritical.log("Stopped by an error: ", error.what());
        std::cerr << "QuorvelGameProject: " << error.what() << '\n';
        return Editor::ExitStatus::error;
    }
}
