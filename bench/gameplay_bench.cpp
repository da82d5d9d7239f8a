// The cost of one gameplay frame as the run list orders it (frame start, then every
// gameplay system's update), headless with stand-in resources.
//   BM_GameplayFrame/N: N seated customers and N projectiles standing in the arena, the
//     player walking back and forth. Each reports ratio_to_empty_frame: its time over that
//     of the same frame with only the player, measured in the same run.
// Customers are kept happy (no mood ever ages), the score system's costliest path: every
// frame it shows the happy face again on each of them. The customer system and the wave
// manager walk every customer too; the wave manager runs no level, as between levels.
//   BM_CustomersAtTheDoor/N: one wave of N customers spawned at the door, waiting for a
//     seat as the wave manager leaves them: each a trigger circle on the same spot as the
//     game's customer archetypes, so every pair touches and the queue holds one message
//     per pair, N(N-1)/2 of them. Reports ratio_to_pair_floor: its time over a bare loop that
//     tests each pair of the same circles once and lists the touching ones, the least any
//     frame that reports every pair must do; both in processor time (the machine is shared).
//
// Moving bodies find each other and the obstacles (the seated customers) through grids,
// kept from frame to frame while the same entities stand in them. At 2,000 the score
// system's walk over the mood faces takes about 40 % of the frame and the physics about
// 20 % (mostly gathering the world it steps).
//
// The systems of a frame are the entries of GameplayWorld::frame, in run-list order; a
// system joins the frame with one line there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EntityManager.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/gl/StandInResources.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/text/StandInFonts.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "engine/services/time/TimingSystem.h"
#include "game/BulletPatternSystem.h"
#include "game/CheatSystem.h"
#include "game/CustomerComponent.h"
#include "game/CustomerSystem.h"
#include "game/DeleteObjectSystem.h"
#include "game/GameRecords.h"
#include "game/ParticleSystem.h"
#include "game/ReviewSystem.h"
#include "game/PlayerControllerSystem.h"
#include "game/ScoreSystem.h"
#include "game/ThermometerComponent.h"
#include "game/ThermometerDisplayUiSystem.h"
#include "game/WaveManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using HandlePointer = std::shared_ptr<Core::EntityHandle>;

const std::string fixtureFolder = std::string(TAVORA_SOURCE_DIR) + "/tests/fixtures/game/";

// The shapes the game's data gives these entities, with tiny colliders so that nothing
// touches: the frame measures the systems' walks, not contact handling.
const char* const benchArchetypes = R"([
  {"Type": "Entity", "Name": "BenchCustomer", "Data": {
    "Transform": {"Position": [0, 0], "Scale": [0.4, 0.4], "Rotation": 0},
    "CustomerComponent": {"OrderSize": 1, "Active": true},
    "ScoreComponent": null,
    "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0},
    "ColliderCircle": {"Mobile": false, "Physics": false, "Enable": true, "NoResolve": false, "CircleRadius": 0.005},
    "Name": "Customer"}},
  {"Type": "Entity", "Name": "BenchProjectile", "Data": {
    "Transform": {"Position": [0, 0], "Scale": [0.1, 0.1], "Rotation": 0},
    "PhysicsComponent": {"EntityType": 2, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
                         "Elasticity": 0, "Mass": 1},
    "ColliderCircle": {"Mobile": true, "Physics": true, "Enable": true, "NoResolve": false, "CircleRadius": 0.005},
    "DamageComponent": {"Damage": 1}, "DeleteObjectComponent": {"Timer": 0}, "Color": [1, 1, 1, 1],
    "Name": "Axe"}},
  {"Type": "Entity", "Name": "DoorCustomer", "Data": {
    "Transform": {"Position": [2.95, -0.85], "Scale": [0.55, 0.55], "Rotation": 0},
    "CustomerComponent": {"OrderSize": 1, "Active": true},
    "ScoreComponent": null,
    "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0},
    "ColliderCircle": {"Type": 0, "Mobile": false, "Physics": false, "Enable": true, "NoResolve": true, "CircleRadius": 0.28},
    "Name": "Peasant"}},
  {"Type": "Entity", "Name": "MoodIndicatorEntity", "Data": {
    "Transform": {"Position": [0, 0.8], "Scale": [0.3, 0.3], "Rotation": 0},
    "Graphics": {"MaterialArchetype": "FaceMaterial", "MeshDataName": "baseScene.json=BasicMeshPackage=BasicMesh"},
    "MoodIndicator": null}},
  {"Type": "Entity", "Name": "ThermometerEntity", "Data": {"Transform": {"Position": [2.3, 0], "Scale": [0.3, 1], "Rotation": 0},
                                                       "ThermometerComponent": null}},
  {"Type": "Entity", "Name": "MercuryEntity", "Data": {"Transform": {"Position": [2.3, -0.5], "Scale": [0.1, 0], "Rotation": 0}}},
  {"Type": "Entity", "Name": "ThermoBackgroundEntity", "Data": {
    "Transform": {"Position": [2.3, 0], "Scale": [0.4, 1.1], "Rotation": 0}, "Color": [1, 1, 1, 0]}},
  {"Type": "Entity", "Name": "FireShadowFill", "Data": {"Transform": {"Position": [2.3, 0.6], "Scale": [0.1, 0.1], "Rotation": 0}}},
  {"Type": "Entity", "Name": "MercuryEndEntity", "Data": {"Transform": {"Position": [2.3, -0.5], "Scale": [0.1, 0], "Rotation": 0}}}
])";

// Places count entities on a grid filling the band of the arena between bottom and top.
std::vector<glm::vec2> gridIn(std::int64_t count, float bottom, float top) {
    std::vector<glm::vec2> places;
    if (count == 0) return places;
    const float width = 4.6f;
    const float height = top - bottom;
    const auto columns = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(count) * width / height)));
    const std::int64_t rows = (count + columns - 1) / columns;
    for (std::int64_t i = 0; i < count; ++i) {
        places.emplace_back(-width / 2 + width * (static_cast<float>(i % columns) + 0.5f) / static_cast<float>(columns),
                            bottom + height * (static_cast<float>(i / columns) + 0.5f) / static_cast<float>(rows));
    }
    return places;
}

// Everything a gameplay frame needs, without a window, a sound device or data files other
// than the tests' base shaders, materials and mesh.
class GameplayWorld {
public:
    // count seated customers and projectiles, and waiting customers at the door.
    explicit GameplayWorld(std::int64_t count, std::int64_t waiting = 0) {
        addDataModelContainers(*entities);
        GL::registerGraphicsContainers(*entities);
        registerTextContainers(*entities);
        addPhysicsContainers(*entities);
        entities->addTable(std::make_shared<Core::ComponentSparseTable<Button>>());
        addGameContainers(*entities);

        transforms = std::make_shared<TransformSystem>(entities);
        graphics = std::make_shared<GL::GraphicsSystem>(entities, transforms);
        text = std::make_shared<TextSystem>(entities, graphics, transforms, archetypes);
        registerDataModelRecords(*archetypes, entities);
        registerAnimationRecords(*archetypes);
        GL::registerGraphicsRecords(*archetypes, *entities, graphics);
        registerTextRecords(*archetypes, text);
        registerPhysicsRecords(*archetypes);
        registerGameRecords(*archetypes, GameRecordContexts{entities, graphics, nullptr});
        archetypes->loadArchetypeFile(fixtureFolder + "baseArchetypes.json");
        archetypes->loadScene(archetypes, fixtureFolder + "baseScene.json", "baseScene.json", true);
        // The player ("Chef", with its prompt), the food icons and the animations.
        archetypes->loadArchetypeFile(fixtureFolder + "playerArchetypes.json");
        archetypes->loadScene(archetypes, fixtureFolder + "Animations.json", "Animations.json", true);
        for (const nlohmann::json& element : nlohmann::json::parse(benchArchetypes)) archetypes->readArchetype(element);

        makeSystems();
        populate(count);
        waitAtTheDoor(waiting);
        for (const auto& system : frame) system->run(Core::Phases::AfterFirstLoad);
        frameTime = 1.0 / 60.0;
        setTimeScale(0, 1.0);
    }

    ~GameplayWorld() {
        people.clear();
        archetypes->shutdown();
        entities->clear();
    }

    // One frame: the frame start, then the update, each in run-list order.
    void runFrame() {
        ++m_frames;
        // Back and forth along the bottom, turning every half second.
        controls.m_move = glm::vec2((m_frames / 30) % 2 == 0 ? 1.0f : -1.0f, 0.0f);
        for (const auto& system : frame) system->run(Core::Phases::FrameStart);
        for (const auto& system : frame) system->run(Core::Phases::Update);
    }

    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
    ControlsState controls{defaultBindings()};
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<GL::GraphicsSystem> graphics;
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<MessageSystem> messages;
    std::shared_ptr<SoundSystem> sound;
    std::shared_ptr<ScoreSystem> score;
    std::shared_ptr<PlayerControllerSystem> player;
    // The gameplay systems of a frame, in run-list order.
    std::vector<std::shared_ptr<Core::StaticSystem>> frame;

private:
    void makeSystems() {
        messages = std::make_shared<MessageSystem>(entities);
        sound = std::make_shared<SoundSystem>(entities);
        auto buttons = std::make_shared<ButtonSystem>(entities, sound);
        auto timing = std::make_shared<Core::TimingSystem>(entities, archetypes, buttons, sound);
        auto shake = std::make_shared<ScreenShakeSystem>(entities, graphics);
        auto colliders = std::make_shared<ColliderSystem>(entities, transforms);
        score = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
        // No mood ever ages: every customer stays on the happy path.
        score->moodInterval = 1e9f;
        player = std::make_shared<PlayerControllerSystem>(entities, messages, archetypes, sound, score, shake, &controls);
        auto customers = std::make_shared<CustomerSystem>(entities, messages, archetypes, sound, score, transforms,
                                                          CustomerSystem::EffectAtEntity(), &controls);
        auto thermometer = std::make_shared<ThermometerDisplayUiSystem>(entities, archetypes, score, [] { return 100; });
        Clock::time_point now{};
        frame = {
            std::make_shared<BulletPatternSystem>(entities),
            thermometer,
            std::make_shared<PhysicsSystem>(entities, transforms, colliders, messages),
            colliders,
            messages,
            player,
            std::make_shared<CheatSystem>(entities, archetypes, timing, player, buttons, score, thermometer),
            score,
            customers,
            std::make_shared<WaveManager>(entities, archetypes, customers, timing, score,
                                          std::make_shared<ReviewSystem>(entities, archetypes), messages),
            std::make_shared<ParticleSystem>(entities, *archetypes, markedPositionLocator<ThermometerComponent>(entities), [] { return 0.5; },
                                             [now] { return now; }),
            std::make_shared<DeleteObjectSystem>(entities),
        };
    }

    void populate(std::int64_t count) {
        const HandlePointer chef = archetypes->getArchetypeAs<HandlePointer>("Chef");
        entities->getTable<Transform>()->getRef(*chef->m_id).m_pos = glm::vec2(0.0f, -0.5f);
        people.push_back(chef);
        for (const glm::vec2 place : gridIn(count, 0.2f, 0.7f)) {
            const HandlePointer customer = archetypes->getArchetypeAs<HandlePointer>("BenchCustomer");
            entities->getTable<Transform>()->getRef(*customer->m_id).m_pos = place;
            CustomerComponent& seated = entities->getTable<CustomerComponent>()->getRef(*customer->m_id);
            seated.walking = false;
            seated.isActive = true;
            seated.order = {FoodType::Fish};
            people.push_back(customer);
        }
        for (const glm::vec2 place : gridIn(count, 0.8f, 1.3f)) {
            const HandlePointer projectile = archetypes->getArchetypeAs<HandlePointer>("BenchProjectile");
            entities->getTable<Transform>()->getRef(*projectile->m_id).m_pos = place;
            people.push_back(projectile);
        }
    }

    // As the wave manager spawns them: on the archetype's spot, walking, the first order pending.
    void waitAtTheDoor(std::int64_t count) {
        for (std::int64_t number = 0; number < count; ++number) {
            const HandlePointer customer = archetypes->getArchetypeAs<HandlePointer>("DoorCustomer");
            CustomerComponent& waiting = entities->getTable<CustomerComponent>()->getRef(*customer->m_id);
            waiting.pending = true;
            waiting.number = static_cast<std::int32_t>(number);
            people.push_back(customer);
        }
    }

    std::vector<HandlePointer> people;
    std::int64_t m_frames = 0;
};

// Seconds per frame, the best of a few timed batches.
double secondsPerFrame(GameplayWorld& world) {
    double best = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        const int frames = 20;
        const auto start = Clock::now();
        for (int frame = 0; frame < frames; ++frame) world.runFrame();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / frames);
    }
    return best;
}

void BM_GameplayFrame(benchmark::State& state) {
    GL::useStandInResources(true);
    useStandInFonts(true);
    {
        GameplayWorld empty(0);
        const double emptySeconds = secondsPerFrame(empty);
        GameplayWorld world(state.range(0));
        world.runFrame();  // the first frame makes the mood faces and the thermometer

        const auto start = Clock::now();
        for (auto _ : state) world.runFrame();
        const double perFrame =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
        state.counters["ratio_to_empty_frame"] = perFrame / emptySeconds;
        state.counters["entities"] = static_cast<double>(world.entities->nextId());
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    useStandInFonts(false);
    GL::useStandInResources(false);
}
BENCHMARK(BM_GameplayFrame)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// Processor seconds of this process: steadier than the wall clock on a shared machine.
double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Seconds for the least a frame that reports every touching pair of these circles must do:
// each unordered pair tested once, the touching ones listed. The best of a few runs.
double secondsForPairFloor(const std::vector<glm::vec2>& places, float radius) {
    std::vector<std::pair<std::size_t, std::size_t>> touching;
    touching.reserve(places.size() * places.size() / 2);
    const float reach = 2.0f * radius;
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        touching.clear();
        const double start = processorSeconds();
        for (std::size_t a = 0; a < places.size(); ++a) {
            for (std::size_t b = a + 1; b < places.size(); ++b) {
                const glm::vec2 offset = places[a] - places[b];
                if (reach * reach >= offset.x * offset.x + offset.y * offset.y) touching.emplace_back(a, b);
            }
        }
        benchmark::DoNotOptimize(touching.data());
        best = std::min(best, processorSeconds() - start);
    }
    return best;
}

void BM_CustomersAtTheDoor(benchmark::State& state) {
    GL::useStandInResources(true);
    useStandInFonts(true);
    {
        const std::int64_t waiting = state.range(0);
        GameplayWorld world(0, waiting);
        std::vector<glm::vec2> places;
        world.entities->getTable<CustomerComponent>()->each([&](Core::EntityId id, CustomerComponent&) {
            places.push_back(world.entities->getTable<Transform>()->getRef(id).m_pos);
            return false;
        });
        const double floorSeconds = secondsForPairFloor(places, 0.28f);

        // The first frame finds the pairs, the second posts them; later frames keep them.
        const double first = processorSeconds();
        world.runFrame();
        world.runFrame();
        const double firstTwo = processorSeconds() - first;

        const double start = processorSeconds();
        for (auto _ : state) world.runFrame();
        const double perFrame = (processorSeconds() - start) / static_cast<double>(state.iterations());
        state.SetLabel("a wave of " + std::to_string(waiting) + " customers at the door");
        state.counters["ratio_to_pair_floor"] = perFrame / floorSeconds;
        state.counters["first_two_frames_ms"] = firstTwo * 1e3;
        state.counters["queued"] = static_cast<double>(world.messages->m_messages.size());
        state.SetItemsProcessed(state.iterations() * waiting);
    }
    useStandInFonts(false);
    GL::useStandInResources(false);
}
BENCHMARK(BM_CustomersAtTheDoor)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
