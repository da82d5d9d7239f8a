// The game program's composition root: it builds the managers and systems, registers the
// record types, loads the first data and runs the frame loop until the window closes.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/core/EntityManager.h"
#include "engine/core/Logger.h"
#include "engine/core/SystemRunner.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/input/InputManager.h"
#include "engine/services/input/InputState.h"
#include "engine/services/text/Font.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "engine/services/time/TimingSystem.h"
#include "platform/ExecutablePath.h"
#include "platform/TerminationRequest.h"

namespace {

constexpr int keyV = 86;  // GLFW_KEY_V: the test shake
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

// The first data: the shared records and meshes, then the demonstration scene.
void loadFirstData(const std::shared_ptr<ArchetypeManager>& archetypes) {
    archetypes->loadArchetypeFile("Data/basicArchetypes.json");
    archetypes->loadScene(archetypes, "Data/baseScene.json", "baseScene.json", true);
    archetypes->loadArchetypeFile("Data/demo/gl-demoArchetypes.json");
    archetypes->loadScene(archetypes, "Data/demo/gl-demo.json", "gl-demo.json", false);
}

int runGame() {
    // Data/, Assets/ and Log/ lie next to the program.
    std::filesystem::current_path(Platform::executableFolder());
    Platform::installTerminationRequest();

    auto entities = std::make_shared<Core::EntityManager>();
    addDataModelContainers(*entities);
    GL::registerGraphicsContainers(*entities);
    registerTextContainers(*entities);

    auto archetypes = std::make_shared<ArchetypeManager>();
    auto transforms = std::make_shared<TransformSystem>(entities);
    auto graphics = std::make_shared<GL::GraphicsSystem>(entities, transforms);
    auto input = std::make_shared<InputManager>(entities, graphics);
    auto timing = std::make_shared<Core::TimingSystem>(entities, archetypes, nullptr, nullptr);
    auto text = std::make_shared<TextSystem>(entities, graphics, transforms, archetypes);
    auto shake = std::make_shared<ScreenShakeSystem>(entities, graphics);
    shake->m_testShakePressed = [] { return inputsEnabled && keysDown[keyV] != 0 && keysDownLastFrame[keyV] == 0; };

    registerDataModelRecords(*archetypes, entities);
    GL::registerGraphicsRecords(*archetypes, *entities, graphics);
    registerTextRecords(*archetypes, text);

    // The text system queues its glyphs in phase 4 before the graphics system draws.
    const Core::RunList runList = {
        input, timing, Core::makeSimpleSystem(stopOnTerminationRequest, Core::Phases::Update), text, graphics, shake,
    };
    Core::SystemRunner runner(runList, {Core::Phases::FrameStart, Core::Phases::Update, Core::Phases::Render,
                                        Core::Phases::Present});

    // The game font stays loaded for the whole run, so texts naming it share it.
    FontHandle font;

    // Phase 6 closes the window (releasing GL objects while the context exists); then the
    // entities and scenes go, which breaks the manager's shared-pointer cycles.
    auto shutdown = [&] {
        Core::runAllSystems(runList, Core::Phases::Shutdown);
        font.release();
        entities->clear();
        archetypes->shutdown();
    };

    if (Core::runAllSystems(runList, Core::Phases::Initialize) == Core::SystemStatus::Stop) {
        // Without a window there is nothing to run the loop on.
        std::cerr << "Tavora: could not open the game window (see the log in " << currentLogFilePath() << ")\n";
        shutdown();
        return exitStartFailed;
    }
    try {
        font = FontHandle::acquire(gameFont);
        loadFirstData(archetypes);
        Core::runAllSystems(runList, Core::Phases::AfterFirstLoad);
        timing->restartClock();
        runner.runLoop();
    } catch (...) {
        shutdown();
        throw;
    }
    shutdown();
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
