// The game half of the program's composition: the game's and the menus' systems with what
// each is built from, their records and self-registering components, the run list in the
// order every phase runs it, the start-up data files and the named actions. main walks
// these after the engine's steps (app/EngineComposition.h).
//
// The gameplay systems of the level rules (player controller, debug keys, customers, wave
// manager) join in one place, createGameplaySystems; every other system runs already.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include "app/ContinueSystem.h"
#include "app/EngineComposition.h"
#include "app/FocusNavigation.h"
#include "app/GameTimerDisplayUiSystem.h"
#include "app/PauseSystem.h"
#include "app/SceneFlow.h"
#include "game/BulletPatternSystem.h"
#include "game/DeleteObjectSystem.h"
#include "game/LevelFile.h"
#include "game/ParticleSystem.h"
#include "game/ReviewSystem.h"
#include "game/ScoreSystem.h"
#include "game/ThermometerDisplayUiSystem.h"

// The systems of the level rules, and what the menus read of them.
struct GameplaySystems {
    std::shared_ptr<Core::StaticSystem> playerController;
    std::shared_ptr<Core::StaticSystem> cheats;
    std::shared_ptr<Core::StaticSystem> customers;
    std::shared_ptr<Core::StaticSystem> waves;
    // The wave manager as the "LevelFile" records start and stop levels through it.
    std::shared_ptr<LevelRunner> levels;
    // The wave manager's `countdownState` (0 until a level's countdown has started).
    std::function<int()> countdownState = [] { return 0; };
    // The wave manager's `maxScore` (0 before a level).
    std::function<std::int32_t()> maxScore = [] { return 0; };
};

struct GameSystems {
    std::shared_ptr<SceneFlow> scenes;
    std::shared_ptr<ParticleSystem> particles;
    std::shared_ptr<BulletPatternSystem> bullets;
    std::shared_ptr<DeleteObjectSystem> deletion;
    std::shared_ptr<ScoreSystem> score;
    std::shared_ptr<ReviewSystem> reviews;
    std::shared_ptr<PauseSystem> pause;
    std::shared_ptr<FocusData> focus;
    std::shared_ptr<GameTimerDisplayUiSystem> timerDisplay;
    std::shared_ptr<ThermometerDisplayUiSystem> thermometer;
    std::shared_ptr<ContinueSystem> continueSystem;
    GameplaySystems gameplay;
};

// The containers of the game's and the menus' components.
void addGameAndMenuContainers(Core::EntityManager& entities);

// The systems made before the record types: particles to the pause system.
void createGameSystems(GameSystems& game, const EngineSystems& engine,
                       const std::shared_ptr<Core::EntityManager>& entities,
                       const std::shared_ptr<ArchetypeManager>& archetypes, ControlsState* controls);

// The level rules' systems. Their composition joins here, and nowhere else.
void createGameplaySystems(GameplaySystems& gameplay, const EngineSystems& engine, const GameSystems& game,
                           const std::shared_ptr<Core::EntityManager>& entities,
                           const std::shared_ptr<ArchetypeManager>& archetypes, ControlsState* controls);

// The game's and the menus' records, then the self-registering components in their order.
void registerGameAndMenuRecords(ArchetypeManager& archetypes, const std::shared_ptr<Core::EntityManager>& entities,
                                const EngineSystems& engine, GameSystems& game);

// The systems made after the record types: the timer display, the thermometer, the end of level.
void createLaterGameSystems(GameSystems& game, const EngineSystems& engine,
                            const std::shared_ptr<Core::EntityManager>& entities,
                            const std::shared_ptr<ArchetypeManager>& archetypes);

// The order every phase runs the systems in.
// The controls are updated right after the window's events are read, so a key tapped within
// one read still counts as pressed in that frame; everything that reads actions runs later.
Core::RunList buildGameRunList(const EngineSystems& engine, const GameSystems& game, ControlsState* controls,
                               bool* mute, const std::shared_ptr<Core::EntityManager>& entities);

// The archetype files loaded after the logo screen, in the order their definitions win.
extern const std::vector<const char*> laterArchetypeFiles;

// The logo screen's archetypes and scene, then the other archetype files.
void loadScreens(const GameSystems& game);

// The named actions.
void registerActions(ButtonSystem& buttons, const GameSystems& game, Core::SystemRunner& runner);
