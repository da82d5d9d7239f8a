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
#include <stdexcept>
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
#include "engine/services/time/TimingSystem.h"
#include "game/GameRandom.h"
#include "game/GameRecords.h"
#include "game/CustomerSystem.h"
#include "game/LevelFile.h"
#include "game/ReviewSystem.h"
#include "game/ScoreSystem.h"
#include "game/WaveManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/StandInResources.h"
#include "tests/support/TempDirectory.h"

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

// A level's systems over the game's records: score, reviews, customers and the wave manager
// (with a timing system that is never run), a silent sound system whose requests are
// recorded, the controls, and the archetypes of tests/fixtures/game/levelArchetypes.json:
// the four races' customers (appearing at (-2, 0)), "Seat" (path (-1, 0), (0, 0) to the
// seat at (1, 0)), "PathlessSeat", the countdown text, faces, indicators, order icons,
// projectiles, a "Chef" with an inventory and a "TrashBin". frame() runs one frame of the
// gameplay, in the run list's order, on the game clock; 0.125 s steps keep sums exact.
class LevelFixture : public GameFixture {
protected:
    static constexpr double step = 0.125;

    LevelFixture() {
        archetypes->loadArchetypeFile(fixturePath("levelArchetypes.json"));
        archetypes->loadScene(archetypes, fixturePath("levelAnimations.json"), "Animations.json", true);
        customers->loadAnimations();
        setTimeScale(0, 1.0);
        frameTime = step;
        totalTime = 0.0;
    }

    ~LevelFixture() override {
        frameTime = m_savedFrameTime;
        totalTime = m_savedTotalTime;
        timeChannels = m_savedChannels;
    }

    // One frame of the given length: messages, score, customers, wave manager.
    void frame(double seconds = step) {
        frameTime = seconds;
        totalTime += seconds;
        messages->run(Core::Phases::FrameStart);
        scores->run(Core::Phases::Update);
        customers->run(Core::Phases::Update);
        waves->run(Core::Phases::Update);
    }
    void frames(int count, double seconds = step) {
        for (int done = 0; done < count; ++done) frame(seconds);
    }
    // One frame with "Ok" pressed in it.
    void frameWithOk() {
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::PressedThisFrame;
        frame();
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::Up;
    }

    // Starts a level from wave-file text, as its "LevelFile" object does.
    std::shared_ptr<WaveObj> startLevel(const std::string& waveJson) {
        const std::string path = folder.write("level" + std::to_string(++m_levelFiles) + ".json", waveJson).string();
        return std::make_shared<WaveObj>(waves, waves->beginLevel(path));
    }

    // Starts the level and runs frames until the first customer of the first wave has sat
    // down and placed its first order (the level's seats must exist); that customer.
    Core::EntityId seatedCustomer(const std::string& waveJson) {
        level = startLevel(waveJson);
        return firstCustomerSeated();
    }
    Core::EntityId firstCustomerSeated() {
        for (int count = 0; count < 400; ++count) {
            frame();
            const std::optional<Core::EntityId> customer = customerOf(0, 0);
            if (customer && !stateOf(*customer).walking && !stateOf(*customer).pending) return *customer;
        }
        throw std::runtime_error("The first customer never sat down");
    }

    // The player hands its top item to the target in one frame; the drop cooldown (the
    // player controller's to end) is ended first.
    void handOver(Core::EntityId player, Core::EntityId target) {
        component<PlayerComponent>(player)->dropCooldown = false;
        touch(player, target);
        frameWithOk();
    }

    HandlePointer seatAt(glm::vec2 position, const std::string& archetype = "Seat") {
        HandlePointer seat = make(archetype);
        component<Transform>(*seat->m_id)->m_pos = position;
        // Kept for the test's length, as the level scene keeps its seats.
        seats.push_back(seat);
        return seat;
    }

    // The customer of a wave's record (wave and customer index), or none before it spawns
    // and after it has left.
    std::optional<Core::EntityId> customerOf(std::size_t wave, std::size_t customer) {
        const Customer& record = waves->waves.at(wave).customers.at(customer);
        if (!record.entity || !record.entity->m_id) return std::nullopt;
        return *record.entity->m_id;
    }
    CustomerComponent& stateOf(Core::EntityId customer) { return *component<CustomerComponent>(customer); }

    // A contact between the player and another entity, as the physics system posts it.
    // Posted after the frame start has dropped the handled messages, as the physics system
    // posts its contacts; a pair still queued would be refused as a duplicate.
    void touch(Core::EntityId player, Core::EntityId other) {
        messages->run(Core::Phases::FrameStart);
        Message contact;
        contact.entityA = player;
        contact.entityB = other;
        messages->post(contact);
    }
    void carry(Core::EntityId player, std::vector<FoodType> foods) {
        component<InventoryComponent>(player)->inventory = std::move(foods);
    }

    TestSupport::TempDirectory folder;
    TestSupport::SoundRecorder sounds{*sound};
    std::vector<std::pair<Core::EntityId, std::string>> effects;
    std::shared_ptr<ScoreSystem> scores = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    std::shared_ptr<ReviewSystem> reviews = std::make_shared<ReviewSystem>(entities, archetypes);
    std::shared_ptr<CustomerSystem> customers = std::make_shared<CustomerSystem>(
        entities, messages, archetypes, sound, scores, transforms,
        [this](Core::EntityId at, const std::string& effect) { effects.emplace_back(at, effect); }, &controls);
    std::shared_ptr<Core::TimingSystem> timing =
        std::make_shared<Core::TimingSystem>(entities, archetypes, nullptr, nullptr);
    std::shared_ptr<WaveManager> waves =
        std::make_shared<WaveManager>(entities, archetypes, customers, timing, scores, reviews, messages);

    std::vector<HandlePointer> seats;
    // The running level of seatedCustomer.
    std::shared_ptr<WaveObj> level;

private:
    double m_savedFrameTime = frameTime;
    double m_savedTotalTime = totalTime;
    std::vector<TimeChannel> m_savedChannels = timeChannels;
    int m_levelFiles = 0;
};

}  // namespace GameTest
