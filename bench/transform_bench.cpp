// World-transform queries through parent chains of growing depth, over many
// entities. Each run also times the same number of queries on entities without a
// parent and reports the ratio against that baseline ("x_unparented"). readerWorld asks
// through one reader, as the renderer does for a frame's sprites.
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/TransformSystem.h"

namespace {

constexpr int chainCount = 4096;

struct Scene {
    std::shared_ptr<Core::EntityManager> manager = std::make_shared<Core::EntityManager>();
    std::shared_ptr<TransformSystem> system;
    std::vector<Core::EntityId> leaves;
    std::vector<Core::EntityId> unparented;

    explicit Scene(int depth) {
        manager->addTable(std::make_shared<Core::ComponentTable<ParentComponent>>());
        manager->addTable(std::make_shared<Core::ComponentTable<Transform>>());
        manager->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
        manager->addTable(std::make_shared<Core::ComponentSparseTable<DeriveComponent>>());
        system = std::make_shared<TransformSystem>(manager);
        auto transforms = manager->getTable<Transform>();
        auto parents = manager->getTable<ParentComponent>();
        for (int chain = 0; chain < chainCount; ++chain) {
            Core::EntityId above = manager->createEntity();
            transforms->set(above, Transform{{1.0f * chain, 2.0f}, {1.0f, 1.0f}, 0.1f});
            for (int link = 0; link < depth; ++link) {
                const Core::EntityId below = manager->createEntity();
                transforms->set(below, Transform{{1.0f, 0.5f}, {1.01f, 0.99f}, 0.01f});
                parents->set(below, ParentComponent(above));
                above = below;
            }
            leaves.push_back(above);
            const Core::EntityId alone = manager->createEntity();
            transforms->set(alone, Transform{{1.0f, 0.5f}, {1.0f, 1.0f}, 0.01f});
            unparented.push_back(alone);
        }
    }
};

template <class Query>
double secondsFor(const std::vector<Core::EntityId>& ids, Query query) {
    const auto start = std::chrono::steady_clock::now();
    for (const Core::EntityId id : ids) {
        benchmark::DoNotOptimize(query(id));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Query>
void runQueries(benchmark::State& state, Query query) {
    const Scene scene(static_cast<int>(state.range(0)));
    double chainSeconds = 0.0;
    double baselineSeconds = 0.0;
    for (auto _ : state) {
        chainSeconds += secondsFor(scene.leaves, [&](Core::EntityId id) { return query(*scene.system, id); });
        state.PauseTiming();
        baselineSeconds += secondsFor(scene.unparented, [&](Core::EntityId id) { return query(*scene.system, id); });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * chainCount);
    state.counters["links"] = static_cast<double>(state.range(0));
    state.counters["x_unparented"] = baselineSeconds > 0.0 ? chainSeconds / baselineSeconds : 0.0;
}

void worldPosition(benchmark::State& state) {
    runQueries(state, [](const TransformSystem& system, Core::EntityId id) { return system.getWorldPosition(id); });
}

void worldRotation(benchmark::State& state) {
    runQueries(state, [](const TransformSystem& system, Core::EntityId id) { return system.getWorldRotation(id); });
}

void worldScale(benchmark::State& state) {
    runQueries(state, [](const TransformSystem& system, Core::EntityId id) { return system.getWorldScale(id); });
}

// The renderer's walk: one reader for the frame, all three values from one walk; an
// entity without a parent is answered inline.
void readerWorld(benchmark::State& state) {
    std::optional<TransformSystem::Reader> reader;
    runQueries(state, [&](const TransformSystem& system, Core::EntityId id) {
        if (!reader) reader.emplace(system);
        return reader->world(id);
    });
}

}  // namespace

BENCHMARK(worldPosition)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(worldRotation)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(worldScale)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(readerWorld)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
