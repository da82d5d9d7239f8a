// One frame of physics and collision (the physics step, then the collider system's
// contact search, with the message queue's frame start) for 1k and 10k circle bodies
// spread over the arena, with a few fixed obstacles and triggers. BM_PhysicsAndCollisionStep
// runs it with the step's broad phase (/1: the pairs of bodies that may meet in the step,
// listed before it, and a grid of the obstacles) and, as the reference it must agree with,
// with the all-pairs search (/0); the goal for 10k bodies is 5 ms a step. Each row reports
// ratio_to_grid_floor: its time over a forward-neighbour uniform-grid search of the same
// circles where they start (each touching pair found once, nothing moved), measured in the
// same run, both in processor time (the machine is shared). BM_Baseline_AllPairsCircleTest is the bare all-pairs circle test of such bodies.
#include "engine/core/EntityManager.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/NameComponent.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/physics/PhysicsSystem.h"

#include <benchmark/benchmark.h>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float frame = 1.0f / 60.0f;
constexpr float bodyRadius = 0.01f;
constexpr int obstacleCount = 16;

struct World {
    explicit World(int bodyCount)
    {
        manager->addTable(std::make_shared<Core::ComponentTable<Transform>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ParentComponent>>());
        manager->addTable(std::make_shared<Core::ComponentSparseTable<DeriveComponent>>());
        manager->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
        manager->addTable(std::make_shared<Core::ComponentTable<NameComponent>>());
        addPhysicsContainers(*manager);
        transforms = std::make_shared<TransformSystem>(manager);
        colliders = std::make_shared<ColliderSystem>(manager, transforms);
        messages = std::make_shared<MessageSystem>(manager);
        physics = std::make_shared<PhysicsSystem>(manager, transforms, colliders, messages);

        std::mt19937 random(12345);
        std::uniform_real_distribution<float> across(-2.4f, 2.4f);
        std::uniform_real_distribution<float> upDown(-0.8f, 1.25f);
        std::uniform_real_distribution<float> speed(-0.5f, 0.5f);
        for (int index = 0; index < bodyCount; ++index) {
            const Core::EntityId id = place({across(random), upDown(random)}, "Body");
            PhysicComponent body;
            body.type = ArenaBody;
            body.m_vel = {speed(random), speed(random)};
            body.m_elasticity = 0.5f;
            manager->getTable<PhysicComponent>()->set(id, body);
            ColliderCircle circle;
            circle.radius = bodyRadius;
            circle.mobile = true;
            circle.physics = true;
            circle.enable = true;
            manager->getTable<ColliderCircle>()->set(id, circle);
        }
        for (int index = 0; index < obstacleCount; ++index) {
            const Core::EntityId id = place({across(random), upDown(random)}, "Obstacle");
            ColliderRect rectangle;
            rectangle.type = 1;
            rectangle.m_wh = {0.2f, 0.2f};
            rectangle.enable = true;
            // Half of them are triggers, found by the collider system's search.
            rectangle.noResolve = index % 2 == 0;
            manager->getTable<ColliderRect>()->set(id, rectangle);
        }
    }

    Core::EntityId place(glm::vec2 position, const char* name)
    {
        const Core::EntityId id = manager->createEntity();
        Transform transform;
        transform.m_pos = position;
        transform.m_scale = {1, 1};
        manager->getTable<Transform>()->set(id, transform);
        manager->getTable<NameComponent>()->set(id, NameComponent{name});
        return id;
    }

    std::shared_ptr<Core::EntityManager> manager = std::make_shared<Core::EntityManager>();
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<ColliderSystem> colliders;
    std::shared_ptr<MessageSystem> messages;
    std::shared_ptr<PhysicsSystem> physics;
};

// Processor seconds of this process: steadier than the wall clock on a shared machine.
double processorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Seconds for the least a step that finds every touching pair of these circles must do:
// a uniform grid of cells as wide as the reach, each pair looked at once from its cell and
// the four forward neighbours, in the grid's own order. The best of a few runs.
double secondsForGridFloor(const std::vector<glm::vec2>& positions, float radius)
{
    const float reach = 2.0f * radius;
    glm::vec2 low = positions.front();
    glm::vec2 high = positions.front();
    for (const glm::vec2& position : positions) {
        low = glm::min(low, position);
        high = glm::max(high, position);
    }
    const int columns = static_cast<int>((high.x - low.x) / reach) + 1;
    const int rows = static_cast<int>((high.y - low.y) / reach) + 1;
    std::vector<int> start(static_cast<std::size_t>(columns * rows) + 1);
    std::vector<glm::vec2> sorted(positions.size());
    std::vector<int> cellOf(positions.size());
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double begin = processorSeconds();
        std::fill(start.begin(), start.end(), 0);
        for (std::size_t index = 0; index < positions.size(); ++index) {
            const glm::vec2 at = (positions[index] - low) / reach;
            cellOf[index] = static_cast<int>(at.y) * columns + static_cast<int>(at.x);
            ++start[static_cast<std::size_t>(cellOf[index]) + 1];
        }
        for (std::size_t cell = 1; cell < start.size(); ++cell) {
            start[cell] += start[cell - 1];
        }
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (std::size_t index = 0; index < positions.size(); ++index) {
            sorted[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[index])]++)] = positions[index];
        }
        const auto touches = [reach](glm::vec2 a, glm::vec2 b) {
            const glm::vec2 offset = a - b;
            return reach * reach >= offset.x * offset.x + offset.y * offset.y;
        };
        long touching = 0;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int cell = row * columns + column;
                for (int a = start[cell]; a < start[cell + 1]; ++a) {
                    for (int b = a + 1; b < start[cell + 1]; ++b) {
                        touching += touches(sorted[a], sorted[b]) ? 1 : 0;
                    }
                    const int forward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
                    for (const auto& step : forward) {
                        const int x = column + step[0];
                        const int y = row + step[1];
                        if (x < 0 || x >= columns || y >= rows) {
                            continue;
                        }
                        const int other = y * columns + x;
                        for (int b = start[other]; b < start[other + 1]; ++b) {
                            touching += touches(sorted[a], sorted[b]) ? 1 : 0;
                        }
                    }
                }
            }
        }
        benchmark::DoNotOptimize(touching);
        best = std::min(best, processorSeconds() - begin);
    }
    return best;
}

void BM_PhysicsAndCollisionStep(benchmark::State& state)
{
    const int bodyCount = static_cast<int>(state.range(0));
    World world(bodyCount);
    std::vector<glm::vec2> positions;
    world.manager->getTable<PhysicComponent>()->each([&](Core::EntityId id, PhysicComponent&) {
        positions.push_back(world.manager->getTable<Transform>()->getRef(id).m_pos);
        return false;
    });
    const double floorSeconds = secondsForGridFloor(positions, bodyRadius);
    world.physics->m_broadPhase = state.range(1) != 0;
    state.SetLabel(state.range(1) != 0 ? "pair lists" : "all pairs");
    setTimeScale(0, 1.0);
    frameTime = frame;
    const double start = processorSeconds();
    for (auto _ : state) {
        world.messages->run(Core::Phases::FrameStart);
        world.physics->Update(frame);
        world.colliders->Update(frame);
    }
    const double perStep = (processorSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["ratio_to_grid_floor"] = perStep / floorSeconds;
    state.SetItemsProcessed(state.iterations() * bodyCount);
    state.SetComplexityN(bodyCount);
    state.counters["queued"] = static_cast<double>(world.messages->m_messages.size());
}
// The world changes from step to step (bodies gather in heaps), so each row runs a
// fixed number of steps from the same start: the figures compare run to run.
BENCHMARK(BM_PhysicsAndCollisionStep)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsAndCollisionStep)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// The least any all-against-all step must do: every ordered pair's circle test on
// plain positions, with nothing else.
void BM_Baseline_AllPairsCircleTest(benchmark::State& state)
{
    const int bodyCount = static_cast<int>(state.range(0));
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> across(-2.4f, 2.4f);
    std::vector<glm::vec2> positions(static_cast<std::size_t>(bodyCount));
    for (glm::vec2& position : positions) {
        position = {across(random), across(random) / 2.0f};
    }
    const float reach = 2.0f * bodyRadius;
    for (auto _ : state) {
        long touching = 0;
        for (const glm::vec2& a : positions) {
            for (const glm::vec2& b : positions) {
                const glm::vec2 offset = a - b;
                touching += reach * reach >= offset.x * offset.x + offset.y * offset.y ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(touching);
    }
    state.SetItemsProcessed(state.iterations() * bodyCount);
    state.SetComplexityN(bodyCount);
}
BENCHMARK(BM_Baseline_AllPairsCircleTest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
