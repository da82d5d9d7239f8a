// The game program's composition root: it builds the managers, the settings and every
// system, registers the record types, loads the first data, runs the frame loop until the
// window closes or the game exits, and keeps the settings for the next run.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/DemoSystem.h"
#include "app/EngineComposition.h"
#include "engine/core/Logger.h"
#include "engine/services/text/Font.h"
#include "platform/ExecutablePath.h"
#include "platform/TerminationRequest.h"

namespace {

constexpr const char* gameFont = "Assets/Fonts/GameFont-Regular.ttf";

// Exit statuses besides success.
constexpr int exitNoDisplay = 3;
constexpr int exitStartFailed = 2;
constexpr int exitError = 1;

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Ends the frame loop when the program is asked to stop from outside (SIGTERM, Ctrl+C),
// so shutdown still runs in full.
Core::SystemStatus stopOnTerminationRequest() {
    if (!Platform::terminationRequested()) return Core::SystemStatus::Continue;
    logMessage.log("Asked to stop from outside; shutting down");
    return Core::SystemStatus::Stop;
}

void registerGameActions(ButtonSystem& buttons, Core::SystemRunner& runner) {
    // The runner lives in runGame's frame until after the loop; the action map is
    // cleared before it goes.
    buttons.registerAction("ExitGame", [runner = &runner](Core::EntityId) { runner->m_running = false; });
}

int runGame() {
    // Data/, Assets/ and Log/ lie next to the program.
    std::filesystem::current_path(Platform::executableFolder());
    Platform::installTerminationRequest();

    auto entities = std::make_shared<Core::EntityManager>();
    addEngineContainers(*entities);
    auto archetypes = std::make_shared<ArchetypeManager>();
    UserData userData = LoadUserData();
    ControlsState controls(userData.Controls);

    EngineSystems systems;
    createCoreSystems(systems, entities, archetypes);
    registerEngineRecords(*archetypes, entities, systems);
    createInputAndPhysicsSystems(systems, entities);
    auto demo = std::make_shared<DemoSystem>(entities, archetypes, &controls, systems.sound, systems.shake,
                                             systems.timing);

    const Core::RunList runList = buildRunList(
        systems, &controls, GameSlots{demo, Core::makeSimpleSystem(stopOnTerminationRequest, Core::Phases::Update)});
    Core::SystemRunner runner(runList, {Core::Phases::FrameStart, Core::Phases::Update, Core::Phases::Render,
                                        Core::Phases::Present});
    runner.enableProfiling();

    FontHandle font;
    // After phase 6, which releases the GL objects while the window's context exists.
    auto releaseEverything = [&] {
        releaseComposition(systems, *entities, *archetypes);
        font.release();
    };

    if (Core::runAllSystems(runList, Core::Phases::Initialize) == Core::SystemStatus::Stop) {
        // Without a window there is nothing to run the loop on.
        std::cerr << "Tavora: could not open the game window (see the log in " << currentLogFilePath() << ")\n";
        Core::runAllSystems(runList, Core::Phases::Shutdown);
        releaseEverything();
        return exitStartFailed;
    }
    try {
        loadFirstData(archetypes);
        Core::runAllSystems(runList, Core::Phases::AfterFirstLoad);
        startAudio(*systems.sound);
        registerGameActions(*systems.buttons, runner);
        demo->registerActions(*systems.buttons);
        // Held for the whole run, so texts naming the font share one atlas as scenes come and go.
        font = FontHandle::acquire(gameFont);
        demo->load();
        applySettings(userData, systems);

        systems.timing->restartClock();
        runner.runLoop();
    } catch (...) {
        // The settings stay as they were on disk: a run that failed is not worth keeping.
        Core::runAllSystems(runList, Core::Phases::Shutdown);
        releaseEverything();
        throw;
    }

    keepSettings(userData, controls, *systems.graphics);
    Core::runAllSystems(runList, Core::Phases::Shutdown);
    SaveUserData(userData);
    releaseEverything();
    return EXIT_SUCCESS;
}

}  // namespace

int main() {
    if (!hasDisplay()) {
        std::cerr << "Tavora: no display to open the game window on (DISPLAY is not set)\n";
        return exitNoDisplay;
    }
    try {
        return runGame();
    } catch (const std::exception& error) {
        logCritical.log("Stopped by an error: ", error.what());
        std::cerr << "Tavora: " << error.what() << '\n';
        return exitError;
    }
}
