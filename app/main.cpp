// The game program's composition root: it builds the managers, the settings and every
// system, registers the record types, runs phase 0, loads the first data, runs the frame
// loop until the window closes or the game exits, then shuts down once, whatever ended
// the run, and keeps the settings for the next run.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/DataFileLoad.h"
#include "app/EngineComposition.h"
#include "app/GameComposition.h"
#include "app/ProgramLifecycle.h"
#include "engine/core/Logger.h"
#include "engine/core/WorkerThreads.h"
#include "engine/services/text/Font.h"
#include "platform/ExecutablePath.h"
#include "platform/Processors.h"
#include "platform/TerminationRequest.h"
#include "platform/WindowSystemErrors.h"

namespace {

constexpr const char* gameFont = "Assets/Fonts/GameFont-Regular.ttf";

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The run is ended from outside: a request to stop (SIGTERM, Ctrl+C, the closing of the
// terminal it was started from), or the game window destroyed by another program or lost
// with the connection to its display. Asked by the scene loads, the frame runner after every
// system, and the text and graphics systems as they work through a frame, so the run ends
// within moments however much the scene holds; shutdown then runs in full, as after the
// window's close.
bool endedFromOutside() { return Platform::terminationRequested() || Platform::gameWindowLost(); }

int runGame() {
    // Data/, Assets/ and Log/ lie next to the program.
    std::filesystem::current_path(Platform::executableFolder());

    auto entities = std::make_shared<Core::EntityManager>();
    addEngineContainers(*entities);
    addGameAndMenuContainers(*entities);
    auto archetypes = std::make_shared<ArchetypeManager>();
    archetypes->setStopRequest(endedFromOutside);
    UserData userData = LoadUserData();
    ControlsState controls(userData.Controls);

    EngineSystems systems;
    // Held here until the end of runGame: systems keep plain pointers into it.
    GameSystems game;
    createCoreSystems(systems, entities, archetypes);
    createGameSystems(game, systems, entities, archetypes, &controls);
    createGameplaySystems(game.gameplay, systems, game, entities, archetypes, &controls);
    registerEngineRecords(*archetypes, entities, systems);
    registerGameAndMenuRecords(*archetypes, entities, systems, game);
    createInputAndPhysicsSystems(systems, entities);
    createLaterGameSystems(game, systems, entities, archetypes);

    systems.graphics->setStopRequest(endedFromOutside);
    systems.text->setStopRequest(endedFromOutside);

    const Core::RunList runList = buildGameRunList(systems, game, &controls, &userData.Mute, entities);
    Core::SystemRunner runner(runList, {Core::Phases::FrameStart, Core::Phases::Update, Core::Phases::Render,
                                        Core::Phases::Present});
    runner.enableProfiling();
    runner.setStopRequest(endedFromOutside);
    FontHandle font;
    bool windowSettingsApplied = false;

    // runLifecycle runs phase 0, then these steps in this order, with phase 6 between
    // keeping and saving the settings.
    LifecycleSteps steps;
    steps.start = [&] {
        Platform::watchGameWindow(systems.graphics->m_window);
        loadFirstData(archetypes);
        Core::runAllSystems(runList, Core::Phases::AfterFirstLoad);
        startAudio(*systems.sound);
        registerActions(*systems.buttons, game, runner);
        // Held for the whole run, so texts naming the font share one atlas as scenes come and go.
        loadDataFile(gameFont, [&] { font = FontHandle::acquire(gameFont); });
        // The logo screen first; it leads to the start screen.
        loadScreens(game);
        windowSettingsApplied = applySettings(userData, systems);
    };
    steps.loop = [&] {
        systems.timing->restartClock();
        runner.runLoop();
        // A lost window says so itself.
        if (Platform::terminationRequested()) logMessage.log("Asked to stop from outside; shutting down");
    };
    steps.keepSettings = [&] { keepSettings(userData, controls, *systems.graphics, windowSettingsApplied); };
    steps.saveSettings = [&] { SaveUserData(userData); };
    // After phase 6, which releases the GL objects while the window's context exists.
    steps.release = [&] {
        releaseComposition(systems, *entities, *archetypes);
        font.release();
    };
    return runLifecycle(runList, steps);
}

}  // namespace

int main() {
    // First of all: a stop asked for while the program starts up ends the run in full, as
    // one asked for later does, instead of killing it with nothing logged or saved.
    Platform::installTerminationRequest();
    // The loads' helper threads, one for each processor the program may run on.
    Core::setUsableProcessors(Platform::usableProcessorCount());
    if (!hasDisplay()) {
        std::cerr << "Tavora: no display to open the game window on (DISPLAY is not set)\n";
        return ExitStatus::noDisplay;
    }
    try {
        return runGame();
    } catch (const std::exception& error) {
        // Only what fails before the lifecycle begins gets here: finding the program's folder
        // or building the composition.
        logCritical.log("Stopped by an error: ", describeError(error));
        std::cerr << "Tavora: " << describeError(error) << '\n';
        return ExitStatus::error;
    }
}
