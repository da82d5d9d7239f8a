// The editor build's composition root: its 21 component containers, its 14 systems and
// their run list of 13, its record types, the first data and the frame loop, which calls
// runAllSystems once per phase. runEditor is the whole program; main only routes the stop
// signals to the request that ends it and checks for a display. Tests and benchmarks run it
// in-process for a fixed number of frames.
//
// The in-game editor plugs in through EditorRunOptions::makeEditorSystem: the system it
// returns takes slot 10 of the run list (after the message system, before the game
// rules) and runs in phases 0, 4 and 6 as it likes; it reaches the renderer, the
// managers and the collision overlay through the composition. Without it the slot stays
// empty and the game is drawn into the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include "editor/CheatSystem.h"
#include "editor/CollisionOverlay.h"
#include "editor/EarlyCustomerRules.h"
#include "editor/EarlyPlayerRules.h"
#include "editor/EditorRenderer.h"
#include "editor/HoverTaskSystem.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/SystemRunner.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/time/TimingSystem.h"

namespace Editor {

namespace ExitStatus {
constexpr int success = 0;
// An error stopped the run; the log holds it too.
constexpr int error = 1;
// Phase 0 could not open the window.
constexpr int startFailed = 2;
// There is no display to open the window on.
constexpr int noDisplay = 3;
}  // namespace ExitStatus

struct EditorComposition {
    std::shared_ptr<Core::EntityManager> entities;
    std::shared_ptr<ArchetypeManager> archetypes;
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<EditorGL::GraphicsSystem> graphics;
    std::shared_ptr<Core::StaticSystem> animation;
    std::shared_ptr<SoundSystem> sound;
    std::shared_ptr<Core::TimingSystem> timing;
    std::shared_ptr<Core::StaticSystem> editorSystem;
    std::shared_ptr<CheatSystem> cheats;
    std::shared_ptr<GameRenderCollisionOverlay> overlay;
    std::shared_ptr<MessageSystem> messages;
    std::shared_ptr<PlayerControllerSystem> player;
    std::shared_ptr<HoverSystem> hover;
    std::shared_ptr<CustomerSystem> customers;
    std::shared_ptr<ColliderSystem> colliders;
    std::shared_ptr<PhysicsSystem> physics;
    Core::RunList runList;
};

using EditorSystemFactory = std::function<std::shared_ptr<Core::StaticSystem>(EditorComposition&)>;

// The editor build's 21 containers, in their kinds.
void addEditorContainers(Core::EntityManager& entities);

// Builds everything up to the run list; `out` takes the console lines of the debug keys.
EditorComposition composeEditor(const EditorSystemFactory& makeEditorSystem, std::ostream& out);

struct EditorRunOptions {
    // The folder holding Data/ and Assets/, made the working folder; empty keeps the current one.
    std::filesystem::path workingFolder;
    // Frames to run before stopping as after a close; empty runs until the window closes.
    std::optional<std::uint64_t> frameLimit;
    EditorSystemFactory makeEditorSystem;
    // Called in every frame after the frame start, where the window's events arrive (tests
    // press keys here as the window would).
    std::function<void(EditorComposition&, std::uint64_t frame)> afterFrameStart;
    // Called after every frame (tests look at the picture here).
    std::function<void(EditorComposition&, std::uint64_t frame)> afterFrame;
    // Called once the start-up data is loaded, before the first frame.
    std::function<void(EditorComposition&)> afterStart;
};

// The whole run; returns the exit status. Shutdown runs once, in full, however the run ended.
int runEditor(const EditorRunOptions& options);

}  // namespace Editor
