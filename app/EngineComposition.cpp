/*
 * Builds the engine systems in dependency order into one EngineSystems record: the containers
 * first, then the core systems, each given the ones built before it, then the record types bound
 * to those systems, then the hover, collision and input systems. Further steps load the first data
 * files, create the sound channel groups and apply the saved settings. At the end it stores the
 * settings and empties actions, entities and archetypes so the pointer cycles between them break.
 */
#include "app/EngineComposition.h"

#include "app/DataFileLoad.h"
#include "engine/core/ComponentContainer.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/gl/AnimationSystem.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/sound/SoundTask.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/time/SceneTimer.h"
#include "platform/WindowSystemErrors.h"

namespace {

constexpr int keyV = 86;  // GLFW_KEY_V: the test shake

// True only on the frame V goes down, and never while inputs are disabled, so holding V shakes
// once.
bool testShakeKeyPressed() { return inputsEnabled && keysDown[keyV] != 0 && keysDownLastFrame[keyV] == 0; }

}  // namespace

void addEngineContainers(Core::EntityManager& entities) {
    GL::registerGraphicsContainers(entities);
    addDataModelContainers(entities);
    addPhysicsContainers(entities);
    entities.addTable(std::make_shared<Core::ComponentSparseTable<Button>>());
    registerTextContainers(entities);
}

void createCoreSystems(EngineSystems& systems, const std::shared_ptr<Core::EntityManager>& entities,
                       const std::shared_ptr<ArchetypeManager>& archetypes) {
    // Order matters: each constructor takes systems created above it, and one created later would
    // still be a null pointer here.
    systems.transforms = std::make_shared<TransformSystem>(entities);
    systems.graphics = std::make_shared<GL::GraphicsSystem>(entities, systems.transforms);
    // Animation is a plain function wrapped to run in the Update phase, not a class of its own.
    systems.animation = Core::makeSimpleSystem(animationSystemFunc, Core::Phases::Update, entities);
    systems.sound = std::make_shared<SoundSystem>(entities);
    systems.buttons = std::make_shared<ButtonSystem>(entities, systems.sound);
    systems.text = std::make_shared<TextSystem>(entities, systems.graphics, systems.transforms, archetypes);
    systems.timing = std::make_shared<Core::TimingSystem>(entities, archetypes, systems.buttons, systems.sound);
    systems.messages = std::make_shared<MessageSystem>(entities);
    systems.shake = std::make_shared<ScreenShakeSystem>(entities, systems.graphics);
    // The shake system asks this function for its test key instead of reading the key state
    // itself.
    systems.shake->m_testShakePressed = testShakeKeyPressed;
}

void registerEngineRecords(ArchetypeManager& archetypes, const std::shared_ptr<Core::EntityManager>& entities,
                           const EngineSystems& systems) {
    // Every record type is handed the system that builds its values, so createCoreSystems must
    // have run.
    registerDataModelRecords(archetypes, entities);
    registerAnimationRecords(archetypes);
    GL::registerGraphicsRecords(archetypes, *entities, systems.graphics);
    registerPhysicsRecords(archetypes);
    registerSoundTask(archetypes, systems.sound);
    registerButtonRecords(archetypes, systems.buttons);
    registerTextRecords(archetypes, systems.text);
    registerSceneTimerRecord(archetypes, systems.timing);
}

void createInputAndPhysicsSystems(EngineSystems& systems, const std::shared_ptr<Core::EntityManager>& entities) {
    systems.hover = std::make_shared<HoverSystem>(entities, systems.graphics);
    systems.colliders = std::make_shared<ColliderSystem>(entities, systems.transforms);
    // Physics takes the collider system made on the line above, along with the transforms and
    // messages.
    systems.physics = std::make_shared<PhysicsSystem>(entities, systems.transforms, systems.colliders, systems.messages);
    systems.input = std::make_shared<InputManager>(entities, systems.graphics);
}

void loadFirstData(const std::shared_ptr<ArchetypeManager>& archetypes) {
    // Each archetype file is loaded before the scene that uses its archetypes.
    loadArchetypeFileNamed(*archetypes, "Data/basicArchetypes.json");
    loadSceneNamed(archetypes, "Data/baseScene.json", "baseScene.json", true);
    loadArchetypeFileNamed(*archetypes, "Data/AnimationArchetypes.json");
    loadSceneNamed(archetypes, "Data/Animations.json", "Animations.json", false);
}

void startAudio(SoundSystem& sound) {
    sound.createChannelGroup("GameLoopGroup");
    // The game loop plays in its group before the looping and volume are set on that group.
    sound.playSound("game_loop", "GameLoopGroup");
    sound.setGroupLooping("GameLoopGroup", true);
    sound.setGroupVolume("GameLoopGroup", 0.1f);

    sound.createChannelGroup("PickupGroup");
    sound.setGroupVolume("PickupGroup", 0.5f);

    sound.createChannelGroup("DropGroup");
    sound.setGroupVolume("DropGroup", 0.5f);

    sound.createChannelGroup("WalkGroup");
    // The walk loop plays at volume 0 from the start; DemoSystem only changes this group's volume.
    sound.setGroupVolume("WalkGroup", 0.0f);
    sound.playSound("walk", "WalkGroup");
    sound.setGroupLooping("WalkGroup", true);
}

bool applySettings(const UserData& settings, EngineSystems& systems) {
    // Mute is applied before the window check, so it holds even when false is returned.
    if (settings.Mute) systems.sound->suspend();
    // Returning false skips fullscreen.
    if (!Platform::checkGameWindow()) return false;
    if (settings.Fullscreen) systems.graphics->setFullscreen(true);
    return true;
}

void keepSettings(UserData& settings, const ControlsState& controls, const GL::GraphicsSystem& graphics,
                  bool windowSettingsApplied) {
    // Bindings are stored in every case; the display mode only when windowSettingsApplied.
    settings.Controls = controls.getBindings();
    if (windowSettingsApplied) settings.Fullscreen = graphics.isFullscreen();
}

void releaseComposition(EngineSystems& systems, Core::EntityManager& entities, ArchetypeManager& archetypes) {
    // Checked because buttons is null if createCoreSystems never ran; the actions are cleared
    // first, then the entities, then the archetypes.
    if (systems.buttons) systems.buttons->actions.clear();
    entities.clear();
    archetypes.shutdown();
}
