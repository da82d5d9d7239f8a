// The engine half of the game program's composition: the component containers, the engine
// systems with what each is built from, their record types, the first data,
// the audio start-up and the saved settings. main walks these steps in order and adds the
// game's own systems, actions and scenes between them (app/GameComposition.h), which also
// builds the run list.
#pragma once

#include <memory>

#include "engine/core/EntityManager.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/SystemRunner.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/input/InputManager.h"
#include "engine/services/input/UserData.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/HoverSystem.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/text/TextSystem.h"
#include "engine/services/time/TimingSystem.h"

// Every engine system, held for the whole run. The transform system is handed to the
// systems that need world transforms but does not run itself.
struct EngineSystems {
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<GL::GraphicsSystem> graphics;
    std::shared_ptr<Core::StaticSystem> animation;
    std::shared_ptr<SoundSystem> sound;
    std::shared_ptr<ButtonSystem> buttons;
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<Core::TimingSystem> timing;
    std::shared_ptr<MessageSystem> messages;
    std::shared_ptr<ScreenShakeSystem> shake;
    std::shared_ptr<HoverSystem> hover;
    std::shared_ptr<ColliderSystem> colliders;
    std::shared_ptr<PhysicsSystem> physics;
    std::shared_ptr<InputManager> input;
};

// The containers of every engine component, in the kinds the systems expect. Every
// system binds its containers when it is built, so this comes first.
void addEngineContainers(Core::EntityManager& entities);

// The systems every record type and scene needs: from the transform system to the
// screen shake, each given the managers and the systems made before it.
void createCoreSystems(EngineSystems& systems, const std::shared_ptr<Core::EntityManager>& entities,
                       const std::shared_ptr<ArchetypeManager>& archetypes);

// Every engine record type, each with the system it makes its values with.
void registerEngineRecords(ArchetypeManager& archetypes, const std::shared_ptr<Core::EntityManager>& entities,
                           const EngineSystems& systems);

// The cursor hover, collision and input systems, made once the record types exist.
void createInputAndPhysicsSystems(EngineSystems& systems, const std::shared_ptr<Core::EntityManager>& entities);

// The shared shaders, programs and meshes, then the frame lists the animations name.
void loadFirstData(const std::shared_ptr<ArchetypeManager>& archetypes);

// The channel groups and the background loop, which plays from the first frame on; the
// walking loop starts silent for the player controller to turn up.
void startAudio(SoundSystem& sound);

// The saved mute and fullscreen settings, applied once the window exists. A window lost by
// then (its display gone during start-up) takes no window setting: false, and the first
// frame ends the run as for any lost window.
bool applySettings(const UserData& settings, EngineSystems& systems);

// What the next run starts from: the bindings in use and the display mode at exit. The mode
// only when the saved one was applied: a window lost before that says nothing of the
// player's choice, and the saved mode stays.
void keepSettings(UserData& settings, const ControlsState& controls, const GL::GraphicsSystem& graphics,
                  bool windowSettingsApplied);

// The end of the run, after phase 6 has closed the window: the actions, the entities and
// the scenes hold shared pointers to systems and to the archetype manager in cycles that
// only emptying them breaks. The managers and systems are empty shells afterwards.
void releaseComposition(EngineSystems& systems, Core::EntityManager& entities, ArchetypeManager& archetypes);
