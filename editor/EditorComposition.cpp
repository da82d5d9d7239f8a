#include "editor/EditorComposition.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "editor/EditorComponents.h"
#include "editor/EditorInput.h"
#include "editor/EditorRecords.h"
#include "editor/EditorSound.h"
#include "engine/core/ComponentContainer.h"
#include "engine/core/Logger.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/NameComponent.h"
#include "engine/data/Task.h"
#include "engine/services/gl/AnimationSystem.h"
#include "engine/services/gl/RandomComponent.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/PhysicComponent.h"
#include "game/FoodStation.h"
#include "game/PlayerComponent.h"
#include "platform/TerminationRequest.h"
#include "platform/WindowSystemErrors.h"

namespace Editor {

namespace {

template <class T>
void dense(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<T>>();
}

template <class T>
void sparse(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentSparseTable<T>>();
}

// A parser's message says where in a file it failed but not which file, and the one line
// on standard error is all a user sees: the error is raised again naming the file.
template <class Load>
void loadNamed(const std::string& path, const Load& load) {
    try {
        load();
    } catch (const LoadInterrupted&) {
        // A stop request is not a fault of the file.
        throw;
    } catch (const std::exception& error) {
        throw std::runtime_error("Could not load " + path + ": " + error.what());
    }
}

void loadArchetypes(ArchetypeManager& archetypes, const std::string& path) {
    loadNamed(path, [&] { archetypes.loadArchetypeFile(path); });
}

void loadScene(const std::shared_ptr<ArchetypeManager>& archetypes, const std::string& path, const std::string& name,
               bool force) {
    loadNamed(path, [&] { archetypes->loadScene(archetypes, path, name, force); });
}

// The file loads of the start-up, each in the order the data needs them.
void loadFirstData(const std::shared_ptr<ArchetypeManager>& archetypes) {
    loadArchetypes(*archetypes, "Data/basicArchetypes.json");
    loadScene(archetypes, "Data/baseScene.json", "baseScene.json", true);
}

void startAudio(SoundSystem& sound, std::ostream& out) {
    sound.createChannelGroup("GameLoopGroup");
    sound.playSound("game_loop", "GameLoopGroup");
    setGroupLooping(sound, "GameLoopGroup", out);
    setGroupVolume(sound, "GameLoopGroup", 0.1f, out);
    sound.createChannelGroup("PickupGroup");
    setGroupVolume(sound, "PickupGroup", 0.5f, out);
    sound.createChannelGroup("DropGroup");
    setGroupVolume(sound, "DropGroup", 0.5f, out);
}

void loadGameScenes(const std::shared_ptr<ArchetypeManager>& archetypes) {
    loadArchetypes(*archetypes, "Data/backgroundArchetypes.json");
    loadArchetypes(*archetypes, "Data/gameplayArchetypes.json");
    loadScene(archetypes, "Data/backgroundScene.json", "backgroundScene.json", false);
    loadScene(archetypes, "Data/gameplayScene.json", "gameplayScene.json", false);
}

// One line on standard error, whatever the message holds.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The run is ended from outside: a request to stop (SIGTERM, Ctrl+C, the closing of the
// terminal it was started from), or the window destroyed by another program or lost with
// the connection to its display. Asked by the scene loads and between frames; shutdown then
// runs in full, as after the window's close.
bool endedFromOutside() { return Platform::terminationRequested() || Platform::gameWindowLost(); }

bool stoppedFromOutside() {
    if (!endedFromOutside()) return false;
    // A lost window says so itself.
    if (Platform::terminationRequested()) logMessage.log("Asked to stop from outside; shutting down");
    return true;
}

// One pass of the frame loop; false when it is to end.
bool runFrame(const Core::RunList& runList, const std::function<void()>& afterFrameStart) {
    inputFrameStart();
    if (afterFrameStart) afterFrameStart();
    for (Core::Phase phase : {Core::Phases::FrameStart, Core::Phases::Update, Core::Phases::Render,
                              Core::Phases::Present}) {
        if (Core::runAllSystems(runList, phase) == Core::SystemStatus::Stop) return false;
    }
    return true;
}

void shutDown(EditorComposition& editor) {
    // The editor's back-ends delete their GL objects and give the window its callbacks
    // back, which needs the window and its GL context; the graphics system, earlier in the
    // run list, destroys both in this phase. Its own turn in the pass then does nothing.
    if (editor.editorSystem) editor.editorSystem->run(Core::Phases::Shutdown);
    Core::runAllSystems(editor.runList, Core::Phases::Shutdown);
    editor.entities->clear();
    // Scenes and registrations hold the systems and the manager in cycles.
    editor.archetypes->shutdown();
    setKeyForwarder({});
    setKeyboardCapture({});
}

}  // namespace

void addEditorContainers(Core::EntityManager& entities) {
    dense<EditorGL::GraphicsComponent>(entities);
    dense<ParentComponent>(entities);
    dense<Transform>(entities);
    dense<SubTexture>(entities);
    dense<AnimationComponent>(entities);
    dense<RandomComponent>(entities);
    dense<ChildComponent>(entities);
    dense<NameComponent>(entities);
    dense<DebugFlag>(entities);
    dense<CustomerComponent>(entities);
    dense<PlayerComponent>(entities);
    dense<InventoryComponent>(entities);
    dense<FoodStationComponent>(entities);
    sparse<TaskComponent>(entities);
    sparse<HoverComponent>(entities);
    sparse<DeriveComponent>(entities);
    sparse<FoodFlagComponent>(entities);
    dense<ColliderCircle>(entities);
    dense<ColliderEllipse>(entities);
    dense<ColliderRect>(entities);
    dense<PhysicComponent>(entities);
}

EditorComposition composeEditor(const EditorSystemFactory& makeEditorSystem, std::ostream& out) {
    EditorComposition editor;
    editor.entities = std::make_shared<Core::EntityManager>();
    addEditorContainers(*editor.entities);
    editor.archetypes = std::make_shared<ArchetypeManager>();
    editor.archetypes->setStopRequest(endedFromOutside);

    const auto& entities = editor.entities;
    editor.transforms = std::make_shared<TransformSystem>(entities);
    editor.graphics = std::make_shared<EditorGL::GraphicsSystem>(entities, editor.transforms);
    editor.animation = Core::makeSimpleSystem(animationSystemFunc, Core::Phases::Update, entities);
    editor.sound = std::make_shared<SoundSystem>(entities);
    editor.timing = std::make_shared<Core::TimingSystem>(entities, editor.archetypes, nullptr, editor.sound);
    editor.cheats = std::make_shared<CheatSystem>(entities, editor.archetypes, out);
    editor.overlay = std::make_shared<GameRenderCollisionOverlay>(entities, editor.archetypes);

    registerEditorRecords(*editor.archetypes, RecordContexts{entities, editor.graphics, editor.sound});

    editor.messages = std::make_shared<MessageSystem>(entities);
    editor.player = std::make_shared<PlayerControllerSystem>(entities, editor.messages, editor.archetypes, editor.sound);
    editor.hover = std::make_shared<HoverSystem>(entities, editor.graphics);
    editor.customers = std::make_shared<CustomerSystem>(entities, editor.messages, editor.archetypes, editor.sound);
    editor.colliders = std::make_shared<ColliderSystem>(entities, editor.transforms);
    editor.physics = std::make_shared<PhysicsSystem>(entities, editor.transforms, editor.colliders, editor.messages);
    // This build's messages carry only the two ids: its stations have no name.
    editor.physics->m_postUnnamedContacts = true;
    if (makeEditorSystem) editor.editorSystem = makeEditorSystem(editor);

    editor.runList = {editor.overlay, editor.graphics, editor.animation, editor.sound,  editor.timing,
                      editor.hover,   editor.colliders, editor.physics,  editor.messages};
    if (editor.editorSystem) editor.runList.push_back(editor.editorSystem);
    editor.runList.push_back(editor.player);
    editor.runList.push_back(editor.cheats);
    editor.runList.push_back(editor.customers);
    return editor;
}

int runEditor(const EditorRunOptions& options) {
    if (!options.workingFolder.empty()) std::filesystem::current_path(options.workingFolder);
    EditorComposition editor = composeEditor(options.makeEditorSystem, std::cout);

    Core::runAllSystems(editor.runList, Core::Phases::Initialize);
    if (editor.graphics->m_window == nullptr) {
        // No window, no frame: the systems close what phase 0 did open.
        std::cerr << "QuorvelGameProject: the window could not be opened (see the log)\n";
        shutDown(editor);
        return ExitStatus::startFailed;
    }
    // From here on a failed request on the window, or the loss of its display, is noted
    // instead of ending the process, so the run ends with its shutdown.
    Platform::watchGameWindow(editor.graphics->m_window);
    installInputCallbacks(editor.graphics);
    inputsEnabled = true;

    int status = ExitStatus::success;
    try {
        loadFirstData(editor.archetypes);
        const Core::SystemStatus firstLoad = Core::runAllSystems(editor.runList, Core::Phases::AfterFirstLoad);
        startAudio(*editor.sound, std::cout);
        loadGameScenes(editor.archetypes);
        if (options.afterStart) options.afterStart(editor);
        editor.timing->restartClock();
        std::uint64_t frame = 0;
        bool running = firstLoad != Core::SystemStatus::Stop;
        while (running) {
            ++frame;
            running = runFrame(editor.runList, [&] {
                if (options.afterFrameStart) options.afterFrameStart(editor, frame);
            });
            if (running && options.afterFrame) options.afterFrame(editor, frame);
            if (stoppedFromOutside()) running = false;
            if (options.frameLimit && frame >= *options.frameLimit) running = false;
        }
    } catch (const LoadInterrupted&) {
        // Asked to stop while a scene was loading: the run ends as a stop between frames does.
        logMessage.log("Asked to stop from outside during a load; shutting down");
    } catch (const std::exception& error) {
        logCritical.log("Stopped by an error: ", error.what());
        std::cerr << "QuorvelGameProject: " << oneLine(error.what()) << '\n';
        status = ExitStatus::error;
    }
    shutDown(editor);
    return status;
}

}  // namespace Editor
