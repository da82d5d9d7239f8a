/*
 * Wires the game on top of the engine's systems in stages that fill a shared GameSystems. The
 * stages run in this order: the first game systems, then the gameplay systems, then the record and
 * component types, then the systems made after them. After that come the list of systems run each
 * frame, the screens and the named actions. Later stages read fields that earlier ones filled,
 * such as the scene flow, particle, score and review systems, the wave manager stored as levels,
 * and the focus data, so the stages are called in that order. Several callbacks reach the particle
 * and thermometer systems through weak pointers, so they do nothing once those systems are gone.
 */
#include "app/GameComposition.h"

#include "app/DataFileLoad.h"
#include "app/GameActions.h"
#include "app/MenuComponents.h"
#include "app/OptionButtons.h"
#include "app/TitleMenuAnimation.h"
#include "game/CheatSystem.h"
#include "game/CustomerSystem.h"
#include "game/GameRecords.h"
#include "game/PlayerControllerSystem.h"
#include "game/ThermometerComponent.h"
#include "game/WaveManager.h"

// Twelve entries. loadScreens reads them one after another, after the logo scene has been loaded
// from its own file.
const std::vector<const char*> laterArchetypeFiles = {
    "Data/LevelBackgroundArchetypes.json",
    "Data/endScreenArchetypes.json",
    "Data/gameplayArchetypes.json",
    "Data/startScreenArchetypes.json",
    "Data/reviewArchetypes.json",
    "Data/bulletArchetypes.json",
    "Data/MascotArchetype.json",
    // Again: its definitions win over those of the files between.
    "Data/endScreenArchetypes.json",
    "Data/PauseMenuArchetypes.json",
    "Data/HowToPlayArchetypes.json",
    "Data/CreditsArchetypes.json",
    "Data/LevelSelectArchetypes.json",
};

// Game containers first, then menu containers, both on the same entity manager.
void addGameAndMenuContainers(Core::EntityManager& entities) {
    addGameContainers(entities);
    addMenuContainers(entities);
}

// Builds the first game systems. The particle system gets a locator built for
// ThermometerComponent. The pause system's countdown callback keeps a pointer into game.gameplay,
// so game must outlive the pause system.
void createGameSystems(GameSystems& game, const EngineSystems& engine,
                       const std::shared_ptr<Core::EntityManager>& entities,
                       const std::shared_ptr<ArchetypeManager>& archetypes, ControlsState* controls) {
    game.scenes = std::make_shared<SceneFlow>(archetypes);
    game.particles = std::make_shared<ParticleSystem>(entities, *archetypes,
                                                      markedPositionLocator<ThermometerComponent>(entities));
    game.bullets = std::make_shared<BulletPatternSystem>(entities);
    game.deletion = std::make_shared<DeleteObjectSystem>(entities);
    // The score system reaches particles only through a weak pointer. An effect asked for after
    // the particle system is destroyed is dropped, and the score system does not keep that system
    // alive.
    game.score = std::make_shared<ScoreSystem>(
        entities, archetypes,
        [particles = std::weak_ptr<ParticleSystem>(game.particles)](const std::string& effect, glm::vec2 position) {
            if (const auto system = particles.lock()) system->emitAtPosition(effect, position);
        });
    game.reviews = std::make_shared<ReviewSystem>(entities, archetypes);
    // Asked each time, so the wave manager joining later is seen.
    game.pause = std::make_shared<PauseSystem>(
        entities, engine.graphics, game.scenes, engine.sound,
        [gameplay = &game.gameplay] { return gameplay->countdownState(); }, controls);
}

// Reads game.particles, game.score and game.reviews, so createGameSystems must have run first.
void createGameplaySystems(GameplaySystems& gameplay, const EngineSystems& engine, const GameSystems& game,
                           const std::shared_ptr<Core::EntityManager>& entities,
                           const std::shared_ptr<ArchetypeManager>& archetypes, ControlsState* controls) {
    const std::weak_ptr<ParticleSystem> particles = game.particles;
    // The customer system emits effects at an entity through the same weak pointer as the score
    // system, with the same no-op once particles are gone.
    auto customers = std::make_shared<CustomerSystem>(
        entities, engine.messages, archetypes, engine.sound, game.score, engine.transforms,
        [particles](Core::EntityId entity, const std::string& effect) {
            if (const auto system = particles.lock()) system->emitAt(entity, effect);
        },
        controls);
    auto waves = std::make_shared<WaveManager>(entities, archetypes, customers, engine.timing, game.score,
                                               game.reviews, engine.messages);
    auto player = std::make_shared<PlayerControllerSystem>(entities, engine.messages, archetypes, engine.sound,
                                                           game.score, engine.shake, controls);
    // The thermometer is made after the record types; no debug key needs it.
    gameplay.cheats = std::make_shared<CheatSystem>(entities, archetypes, engine.timing, player, engine.buttons,
                                                    game.score, game.thermometer);
    gameplay.playerController = player;
    gameplay.customers = customers;
    gameplay.waves = waves;
    // The wave manager also serves as levels, which registerGameAndMenuRecords passes to the game
    // record types as their levels context.
    gameplay.levels = waves;
    // Plain pointers: the composition holds the wave manager for as long as the menus ask.
    gameplay.countdownState = [manager = waves.get()] { return manager->countdownState; };
    gameplay.maxScore = [manager = waves.get()] { return manager->maxScore; };
}

// Needs game.gameplay.levels, so it follows createGameplaySystems.
void registerGameAndMenuRecords(ArchetypeManager& archetypes, const std::shared_ptr<Core::EntityManager>& entities,
                                const EngineSystems& engine, GameSystems& game) {
    registerMenuMarkerRecords(archetypes);
    registerGameRecords(archetypes, GameRecordContexts{entities, engine.graphics, game.gameplay.levels});

    // game.focus is empty until this line runs. buildGameRunList takes its raw pointer for the
    // focus system, so registration must come before the run list is built.
    game.focus = std::make_shared<FocusData>(entities);
    registerToggleButtonCheckComponent(archetypes, *entities);
    registerToggleButtonMarkComponent(archetypes, *entities);
    registerToggleButtonComponent(archetypes, *entities);
    registerMuteBehaviorComponent(archetypes, *entities);
    registerFullscreenBehaviorComponent(archetypes, *entities);
    registerFocusableComponent(archetypes, game.focus, *entities);
    registerFocusedButtonModifierComponent(archetypes, *entities);
    registerTavoraLogoComponent(archetypes, *entities);
    registerMenuButtonBehaviorComponent(archetypes, *entities);
    registerReviewBoardCloseButtonComponent(archetypes, *entities);
}

// Runs after the record types. The thermometer asks game.gameplay for the maximum score on each
// call, which works only once createGameplaySystems has set that callback.
void createLaterGameSystems(GameSystems& game, const EngineSystems& engine,
                            const std::shared_ptr<Core::EntityManager>& entities,
                            const std::shared_ptr<ArchetypeManager>& archetypes) {
    game.timerDisplay = std::make_shared<GameTimerDisplayUiSystem>(entities, archetypes, engine.timing);
    game.thermometer = std::make_shared<ThermometerDisplayUiSystem>(
        entities, archetypes, game.score, [gameplay = &game.gameplay] { return gameplay->maxScore(); });
    const std::weak_ptr<ParticleSystem> particles = game.particles;
    const std::weak_ptr<ThermometerDisplayUiSystem> thermometer = game.thermometer;
    // The end-of-level system gets its emitter hook and its start and reset end-animation hooks as
    // weak-pointer callbacks, so it holds neither the particle system nor the thermometer system.
    game.continueSystem = std::make_shared<ContinueSystem>(
        entities,
        [particles](Core::EntityId emitter) {
            if (const auto system = particles.lock()) system->emitFromEmitter(emitter);
        },
        game.scenes, engine.sound,
        ContinueSystem::EndAnimation{[thermometer] {
                                         if (const auto system = thermometer.lock()) system->startEndAnimation();
                                     },
                                     [thermometer] {
                                         if (const auto system = thermometer.lock()) system->resetEndAnimation();
                                     }});
}

// Every simple system is made for the update phase with its arguments bound, including raw
// pointers to the controls, the focus data and the hover system. The owners of those objects must
// outlive the list.
Core::RunList buildGameRunList(const EngineSystems& engine, const GameSystems& game, ControlsState* controls,
                               bool* mute, const std::shared_ptr<Core::EntityManager>& entities) {
    const Core::Phase update = Core::Phases::Update;
    Core::RunList runList = {
        engine.input,
        game.bullets,
        game.timerDisplay,
        game.thermometer,
        engine.sound,
        engine.hover,
        engine.buttons,
        game.reviews,
        engine.text,
        engine.graphics,
        engine.animation,
        Core::makeSimpleSystem(updateControls, update, controls),
        game.pause,
        game.continueSystem,
        engine.shake,
        engine.timing,
        Core::makeSimpleSystem(focusSystem, update, game.focus.get(), controls, engine.hover.get()),
        Core::makeSimpleSystem(focusedButtonModifierSystem, update, entities),
        Core::makeSimpleSystem(fullscreenButtonSystem, update, entities, engine.graphics),
        Core::makeSimpleSystem(muteButtonSystem, update, entities, mute, engine.sound),
        Core::makeSimpleSystem(toggleButtonSystem, update, entities),
        Core::makeSimpleSystem(tavoraMenuAnimSystem, update, entities),
        engine.physics,
        engine.colliders,
        engine.messages,
        game.gameplay.playerController,
        game.gameplay.cheats,
        game.score,
        game.gameplay.customers,
        game.gameplay.waves,
        game.particles,
        game.deletion,
    };
    // A program without a system (a test's composition) leaves its place empty.
    runList.erase(std::remove(runList.begin(), runList.end(), nullptr), runList.end());
    return runList;
}

// The logo archetypes are read and the logo scene is loaded before any of the later files are
// read.
void loadScreens(const GameSystems& game) {
    loadArchetypeFileNamed(game.scenes->archetypes(), "Data/LogoSceneArchetypes.json");
    game.scenes->load(Scenes::logo, false);
    for (const char* file : laterArchetypeFiles) loadArchetypeFileNamed(game.scenes->archetypes(), file);
}

// Reads game.continueSystem, which only createLaterGameSystems sets, so that must have run first.
// The runner is passed by address, and the actions use it when "ExitGame" fires.
void registerActions(ButtonSystem& buttons, const GameSystems& game, Core::SystemRunner& runner) {
    registerGameActions(buttons, GameActionContext{game.scenes, game.pause, game.continueSystem, game.score, &runner});
}
