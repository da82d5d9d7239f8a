// The game's rules for one test, without a window: an entity manager with the engine's and
// the game's containers, an archetype manager with the engine's and the game's records,
// stand-in resources and fonts, the log captured, the random draws seeded, and the base data
// of tests/fixtures/game (shaders, programs incl. "TextProgram", materials, and the scene
// "baseScene.json" holding the mesh package "BasicMeshPackage" with "BasicMesh"). The physics
// and animation records are registered too, and a message queue, a silent sound system and
// the controls are at hand; the frame clock and the raw input state are put back afterwards.
//
// Tests add their own archetypes with addArchetypes(R"([{"Type": ..., "Name": ..., "Data": ...}])").
// "LevelFile" objects start levels through the runner given to the constructor (none by default).
// Contacts reach the game rules as physics would post them: postContact(a, b).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/EntityManager.h"
#include "engine/core/Message.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/data/NameComponent.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "game/GameRandom.h"
#include "game/GameRecords.h"
#include "game/LevelFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StandInResources.h"

namespace GameTest {

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

inline std::string fixturePath(const std::string& name) { return std::string(TAVORA_TEST_DATA_DIR) + "/game/" + name; }

class GameFixture : public ::testing::Test {
protected:
    explicit GameFixture(std::shared_ptr<LevelRunner> levels = nullptr) {
        GameRandom::seed(20240601);
        addDataModelContainers(*entities);
        GL::registerGraphicsContainers(*entities);
        registerTextContainers(*entities);
        addPhysicsContainers(*entities);
        addGameContainers(*entities);
        transforms = std::make_shared<TransformSystem>(entities);
        graphics = std::make_shared<GL::GraphicsSystem>(entities, transforms);
        text = std::make_shared<TextSystem>(entities, graphics, transforms, archetypes);

        registerDataModelRecords(*archetypes, entities);
        GL::registerGraphicsRecords(*archetypes, *entities, graphics);
        registerTextRecords(*archetypes, text);
        registerAnimationRecords(*archetypes);
        registerPhysicsRecords(*archetypes);
        registerGameRecords(*archetypes, GameRecordContexts{entities, graphics, std::move(levels)});
        archetypes->loadArchetypeFile(fixturePath("baseArchetypes.json"));
        archetypes->loadScene(archetypes, fixturePath("baseScene.json"), "baseScene.json", true);
    }

    ~GameFixture() override {
        archetypes->shutdown();
        entities->clear();
        GameRandom::useRandomDevice();
        frameTime = m_frameTime;
        totalTime = m_totalTime;
        timeChannels = m_timeChannels;
        resetInputState();
    }

    // Posts the contact of a and b as the physics system does: only when both sides are
    // named, with each side's body type (0 for an entity without a body). A pair already
    // queued, in either order, stays as it is.
    void postContact(Core::EntityId a, Core::EntityId b) {
        const auto names = entities->getTable<NameComponent>();
        if (!names->has(a) || !names->has(b)) return;
        const auto bodyType = [this](Core::EntityId entity) {
            const PhysicComponent* body = component<PhysicComponent>(entity);
            return body != nullptr ? static_cast<std::int32_t>(body->type) : 0;
        };
        Message contact;
        contact.entityA = a;
        contact.entityB = b;
        contact.typeA = bodyType(a);
        contact.typeB = bodyType(b);
        contact.nameA = names->getRef(a).name;
        contact.nameB = names->getRef(b).name;
        messages->post(std::move(contact));
    }

    // The game clock's next frames: seconds each, paused or running.
    static void gameFrames(double seconds, bool paused = false) {
        frameTime = seconds;
        setTimeScale(0, paused ? 0.0 : 1.0);
    }

    void addArchetypes(const std::string& json) {
        for (const nlohmann::json& element : nlohmann::json::parse(json)) archetypes->readArchetype(element);
    }

    // The read value of data through a record type, as an archetype file would store it.
    template <class T>
    T read(const std::string& type, const nlohmann::json& data) {
        archetypes->addArchetype(data, "Read probe", type);
        return *archetypes->findArchetype<T>("Read probe");
    }

    HandlePointer make(const std::string& archetype) { return archetypes->getArchetypeAs<HandlePointer>(archetype); }

    template <class T>
    T* component(Core::EntityId entity) {
        const std::optional<T*> found = entities->getTable<T>()->get(entity);
        return found ? *found : nullptr;
    }

    std::size_t aliveCount() const {
        std::size_t alive = 0;
        for ([[maybe_unused]] Core::EntityId id : Core::EntityManager::AliveIterator(*entities)) ++alive;
        return alive;
    }

    // First, so it goes last: every resource is released while the stand-ins are on.
    TestSupport::ScopedStandInResources standIns;
    TestSupport::LogCapture log;
    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<GL::GraphicsSystem> graphics;
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<MessageSystem> messages = std::make_shared<MessageSystem>(entities);
    // Phase 0 is never run: no audio device is opened, and every request can be recorded.
    std::shared_ptr<SoundSystem> sound = std::make_shared<SoundSystem>(entities);
    ControlsState controls{defaultBindings()};

private:
    double m_frameTime = frameTime;
    double m_totalTime = totalTime;
    std::vector<TimeChannel> m_timeChannels = timeChannels;
};

}  // namespace GameTest
