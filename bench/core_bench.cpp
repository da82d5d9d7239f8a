// The entity store under load: entity creation and destruction, component add, get
// and remove in each container kind, and a walk over a dense table. Each group has a
// plain-vector baseline measured in the same run; compare items_per_second. The rows
// marked "over_floor" time the engine and its floor in turns inside one benchmark and
// print the ratio of their medians:
//   BM_WalkOverFloor/each|forEach  a walk writing 1M transforms through the container
//                                  interface, against a loop over a vector of the structs;
//   BM_GetWithTableLookupOverFloor  1M gets, the table looked up per call: /2 get<T>(id),
//                                   /1 table<T>().getRef(id), /0 getTable<T>()->getRef(id);
//   BM_DestroyOverFloor             create and destroy (/1) or only destroy (/0) 1M
//                                   entities, 3 empty containers, against filling and
//                                   clearing a vector of the ids.
//   BM_FirstDestroyOnNewStoreOverFloor  the first destroy of 1M entities on a new store,
//                                   no container (/0) or 3 empty ones (/3), the allocator
//                                   as it comes: against pushing the ids into a new vector
//                                   of 64-bit ids (over_floor) and of 32-bit ids
//                                   (over_floor32).
//   BM_HeldLookupOverFloor          1M reads summed through a lookup held over the loop:
//                                   /0 ComponentLookup<T>::find, /1 ComponentTable<T>::find;
//                                   against summing a vector of the structs.
#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

// This thread's processor time: on a shared, busy machine the wall clock mostly
// measures the time the thread waited for a core.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

struct NoPreparation {
    void operator()() const {}
};

// Times engine() and floor() in turns, once each per iteration, in processor time, and
// prints the ratio of the medians (engine over floor). prepare() runs untimed before
// each engine().
template<class Engine, class Floor, class Prepare = NoPreparation>
void overFloor(benchmark::State& state, Engine engine, Floor floor, Prepare prepare = {})
{
    std::vector<double> engineTimes;
    std::vector<double> floorTimes;
    for (auto _ : state) {
        prepare();
        double start = threadSeconds();
        engine();
        engineTimes.push_back(threadSeconds() - start);
        start = threadSeconds();
        floor();
        floorTimes.push_back(threadSeconds() - start);
    }
    state.counters["engine_ms"] = median(engineTimes) * 1e3;
    state.counters["floor_ms"] = median(floorTimes) * 1e3;
    state.counters["over_floor"] = median(engineTimes) / median(floorTimes);
}

using Core::EntityId;

// Shaped like a transform: position, scale, rotation.
struct BenchTransform {
    float m_posX = 0.0f;
    float m_posY = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotation = 0.0f;
};

// Entities and containers

void BM_CreateDestroyEntities(benchmark::State& state)
{
    const auto count = static_cast<EntityId>(state.range(0));
    const bool withTables = state.range(1) != 0;
    Core::EntityManager manager;
    if (withTables) {
        manager.addTable(std::make_shared<Core::ComponentTable<BenchTransform>>());
        manager.addTable(std::make_shared<Core::ComponentSparseTable<int>>());
        manager.addTable(std::make_shared<Core::ComponentSlotTable<float>>());
    }
    for (auto _ : state) {
        for (EntityId i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(manager.createEntity());
        }
        for (EntityId id = 0; id < count; ++id) {
            manager.destroyEntity(id);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    state.SetLabel(withTables ? "3 empty containers" : "no containers");
}
BENCHMARK(BM_CreateDestroyEntities)->Args({1'000'000, 0})->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);

void BM_Baseline_VectorFillAndClear(benchmark::State& state)
{
    const auto count = static_cast<EntityId>(state.range(0));
    std::vector<EntityId> ids;
    for (auto _ : state) {
        for (EntityId i = 0; i < count; ++i) {
            ids.push_back(i);
        }
        benchmark::DoNotOptimize(ids.data());
        ids.clear();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_Baseline_VectorFillAndClear)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_MakeAndDropHandles(benchmark::State& state)
{
    Core::EntityManager manager;
    const EntityId id = manager.createEntity();
    for (auto _ : state) {
        auto handle = manager.makeHandle(id);
        handle->m_owning = false;
        benchmark::DoNotOptimize(handle.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeAndDropHandles);

// Component add, get and remove per container kind

template<class Container>
void BM_Add(benchmark::State& state)
{
    const auto count = static_cast<EntityId>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<Container>();
        state.ResumeTiming();
        for (EntityId id = 0; id < count; ++id) {
            table->set(id, BenchTransform{});
        }
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

template<class Container>
void BM_Get(benchmark::State& state)
{
    const auto count = static_cast<EntityId>(state.range(0));
    Container table;
    for (EntityId id = 0; id < count; ++id) {
        table.set(id, BenchTransform{static_cast<float>(id)});
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (EntityId id = 0; id < count; ++id) {
            if (std::optional<BenchTransform*> component = table.get(id)) {
                sum += (*component)->m_posX;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

template<class Container>
void BM_Remove(benchmark::State& state)
{
    const auto count = static_cast<EntityId>(state.range(0));
    Container table;
    for (auto _ : state) {
        state.PauseTiming();
        for (EntityId id = 0; id < count; ++id) {
            table.set(id, BenchTransform{});
        }
        state.ResumeTiming();
        for (EntityId id = 0; id < count; ++id) {
            table.remove(id);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

using Dense = Core::ComponentTable<BenchTransform>;
using Sparse = Core::ComponentSparseTable<BenchTransform>;
using Slot = Core::ComponentSlotTable<BenchTransform>;

BENCHMARK_TEMPLATE(BM_Add, Dense)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Add, Sparse)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Add, Slot)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Get, Dense)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Get, Sparse)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Get, Slot)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Remove, Dense)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Remove, Sparse)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_TEMPLATE(BM_Remove, Slot)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

void BM_Baseline_VectorAdd(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<BenchTransform> components;
        for (std::size_t i = 0; i < count; ++i) {
            components.push_back(BenchTransform{});
        }
        benchmark::DoNotOptimize(components.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_Baseline_VectorAdd)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

void BM_Baseline_VectorGet(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<BenchTransform> components(count);
    for (std::size_t i = 0; i < count; ++i) {
        components[i].m_posX = static_cast<float>(i);
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(&components[i]);
            sum += components[i].m_posX;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_Baseline_VectorGet)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

// A walk over every component of a dense table, as a system does each frame

constexpr EntityId WalkCount = 1'000'000;

void BM_DenseForEach(benchmark::State& state)
{
    Dense table;
    for (EntityId id = 0; id < WalkCount; ++id) {
        table.set(id, BenchTransform{});
    }
    for (auto _ : state) {
        table.forEach([](EntityId, BenchTransform& transform) {
            transform.m_posX += 0.5f;
            transform.m_rotation += 0.01f;
            return false;
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(WalkCount));
}
BENCHMARK(BM_DenseForEach)->Unit(benchmark::kMillisecond);

void BM_Baseline_VectorWalk(benchmark::State& state)
{
    std::vector<BenchTransform> components(WalkCount);
    for (auto _ : state) {
        for (BenchTransform& transform : components) {
            transform.m_posX += 0.5f;
            transform.m_rotation += 0.01f;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(WalkCount));
}
BENCHMARK(BM_Baseline_VectorWalk)->Unit(benchmark::kMillisecond);

// Engine against floor, interleaved

void walkVector(std::vector<BenchTransform>& components)
{
    for (BenchTransform& transform : components) {
        transform.m_posX += 0.5f;
        transform.m_rotation += 0.01f;
    }
    benchmark::ClobberMemory();
}

// The walk as a system does it: through the container interface it was handed.
void BM_WalkOverFloor(benchmark::State& state)
{
    const bool inlineWalk = state.range(0) != 0;
    auto dense = std::make_shared<Dense>();
    for (EntityId id = 0; id < WalkCount; ++id) {
        dense->set(id, BenchTransform{});
    }
    Core::ComponentContainer<BenchTransform>& table = *dense;
    std::vector<BenchTransform> components(WalkCount);
    const auto visit = [](EntityId, BenchTransform& transform) {
        transform.m_posX += 0.5f;
        transform.m_rotation += 0.01f;
        return false;
    };
    overFloor(
        state,
        [&] {
            if (inlineWalk) {
                table.each(visit);
            } else {
                table.forEach(visit);
            }
            benchmark::ClobberMemory();
        },
        [&] { walkVector(components); });
    state.SetLabel(inlineWalk ? "each" : "forEach");
}
BENCHMARK(BM_WalkOverFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One function per path, as a system's update is: inlined into the benchmark, the sum
// would sit in memory for all three, since the interface paths call per element.
[[gnu::noinline]] float sumShared(const Core::EntityManager& manager)
{
    float sum = 0.0f;
    for (EntityId id = 0; id < WalkCount; ++id) {
        sum += manager.getTable<BenchTransform>()->getRef(id).m_posX;
    }
    return sum;
}

[[gnu::noinline]] float sumByReference(const Core::EntityManager& manager)
{
    float sum = 0.0f;
    for (EntityId id = 0; id < WalkCount; ++id) {
        sum += manager.table<BenchTransform>().getRef(id).m_posX;
    }
    return sum;
}

[[gnu::noinline]] float sumByGet(const Core::EntityManager& manager)
{
    float sum = 0.0f;
    for (EntityId id = 0; id < WalkCount; ++id) {
        sum += manager.get<BenchTransform>(id).m_posX;
    }
    return sum;
}

// The lookup paths a caller has for one component, the container found per call:
//   0 getTable<T>()->getRef(id)  shares the container (a reference count per call);
//   1 table<T>().getRef(id)      the container by reference, a virtual read;
//   2 get<T>(id)                 a dense table read inline.
void BM_GetWithTableLookupOverFloor(benchmark::State& state)
{
    const int path = static_cast<int>(state.range(0));
    Core::EntityManager manager;
    manager.addTable(std::make_shared<Dense>());
    manager.addTable(std::make_shared<Core::ComponentSparseTable<int>>());
    manager.addTable(std::make_shared<Core::ComponentSlotTable<float>>());
    for (EntityId id = 0; id < WalkCount; ++id) {
        manager.getTable<BenchTransform>()->set(manager.createEntity(), BenchTransform{static_cast<float>(id)});
    }
    std::vector<BenchTransform> components(WalkCount);
    for (std::size_t i = 0; i < components.size(); ++i) {
        components[i].m_posX = static_cast<float>(i);
    }
    overFloor(
        state,
        [&] {
            if (path == 0) {
                benchmark::DoNotOptimize(sumShared(manager));
            } else if (path == 1) {
                benchmark::DoNotOptimize(sumByReference(manager));
            } else {
                benchmark::DoNotOptimize(sumByGet(manager));
            }
        },
        [&] {
            float sum = 0.0f;
            for (std::size_t i = 0; i < components.size(); ++i) {
                benchmark::DoNotOptimize(&components[i]);
                sum += components[i].m_posX;
            }
            benchmark::DoNotOptimize(sum);
        });
    const char* const labels[] = {"getTable<T>()->getRef(id)", "table<T>().getRef(id)", "get<T>(id)"};
    state.SetLabel(labels[path]);
}
BENCHMARK(BM_GetWithTableLookupOverFloor)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// /1 creates and destroys 1M entities in the timed part; /0 destroys them only, the
// creation untimed before it. The floor is the same: filling and clearing a vector.
void BM_DestroyOverFloor(benchmark::State& state)
{
    constexpr EntityId count = 1'000'000;
    const bool withCreation = state.range(0) != 0;
    Core::EntityManager manager;
    manager.addTable(std::make_shared<Core::ComponentTable<BenchTransform>>());
    manager.addTable(std::make_shared<Core::ComponentSparseTable<int>>());
    manager.addTable(std::make_shared<Core::ComponentSlotTable<float>>());
    std::vector<EntityId> ids;
    const auto create = [&] {
        for (EntityId i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(manager.createEntity());
        }
    };
    const auto destroy = [&] {
        for (EntityId id = 0; id < count; ++id) {
            manager.destroyEntity(id);
        }
    };
    const auto floor = [&] {
        for (EntityId i = 0; i < count; ++i) {
            ids.push_back(i);
        }
        benchmark::DoNotOptimize(ids.data());
        ids.clear();
    };
    if (withCreation) {
        overFloor(
            state,
            [&] {
                create();
                destroy();
            },
            floor);
    } else {
        overFloor(state, destroy, floor, create);
    }
    state.SetLabel(withCreation ? "create and destroy, 3 empty containers" : "destroy, 3 empty containers");
}
BENCHMARK(BM_DestroyOverFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A new store each time, its entities created untimed; then the timed destroy of all of
// them in ascending order, as an unload does. The floors push the same ids into a new
// vector. The allocator keeps its default settings, as in the programs: what it hands
// back to the system and maps afresh is part of every figure.
void BM_FirstDestroyOnNewStoreOverFloor(benchmark::State& state)
{
    constexpr EntityId count = 1'000'000;
    const bool withTables = state.range(0) != 0;
    std::unique_ptr<Core::EntityManager> manager;
    std::vector<EntityId> wideIds;
    std::vector<std::uint32_t> narrowIds;
    std::vector<double> engineTimes;
    std::vector<double> floorTimes;
    std::vector<double> narrowFloorTimes;
    for (auto _ : state) {
        manager.reset();
        wideIds = {};
        narrowIds = {};
        manager = std::make_unique<Core::EntityManager>();
        if (withTables) {
            manager->addTable(std::make_shared<Core::ComponentTable<BenchTransform>>());
            manager->addTable(std::make_shared<Core::ComponentSparseTable<int>>());
            manager->addTable(std::make_shared<Core::ComponentSlotTable<float>>());
        }
        for (EntityId i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(manager->createEntity());
        }

        double start = threadSeconds();
        for (EntityId id = 0; id < count; ++id) {
            manager->destroyEntity(id);
        }
        engineTimes.push_back(threadSeconds() - start);

        start = threadSeconds();
        for (EntityId id = 0; id < count; ++id) {
            wideIds.push_back(id);
        }
        benchmark::DoNotOptimize(wideIds.data());
        floorTimes.push_back(threadSeconds() - start);

        start = threadSeconds();
        for (EntityId id = 0; id < count; ++id) {
            narrowIds.push_back(static_cast<std::uint32_t>(id));
        }
        benchmark::DoNotOptimize(narrowIds.data());
        narrowFloorTimes.push_back(threadSeconds() - start);
    }
    state.counters["engine_ms"] = median(engineTimes) * 1e3;
    state.counters["floor_ms"] = median(floorTimes) * 1e3;
    state.counters["over_floor"] = median(engineTimes) / median(floorTimes);
    state.counters["over_floor32"] = median(engineTimes) / median(narrowFloorTimes);
    state.SetLabel(withTables ? "destroy, 3 empty containers" : "destroy, no containers");
}
BENCHMARK(BM_FirstDestroyOnNewStoreOverFloor)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// A lookup held through a loop, as a system holds one through its walk: the reads are
// written out in the benchmark's own body, where the compiler sees the lookup whole.
void BM_HeldLookupOverFloor(benchmark::State& state)
{
    const bool throughLookup = state.range(0) == 0;
    Dense table;
    std::vector<BenchTransform> components(WalkCount);
    for (EntityId id = 0; id < WalkCount; ++id) {
        table.set(id, BenchTransform{static_cast<float>(id)});
        components[id].m_posX = static_cast<float>(id);
    }
    const Core::ComponentLookup<BenchTransform> lookup(&table);
    const auto sumByLookup = [&] {
        float sum = 0.0f;
        for (EntityId id = 0; id < WalkCount; ++id) {
            if (const BenchTransform* transform = lookup.find(id)) {
                sum += transform->m_posX;
            }
        }
        benchmark::DoNotOptimize(sum);
    };
    const auto sumByTableFind = [&] {
        float sum = 0.0f;
        for (EntityId id = 0; id < WalkCount; ++id) {
            if (const BenchTransform* transform = table.find(id)) {
                sum += transform->m_posX;
            }
        }
        benchmark::DoNotOptimize(sum);
    };
    const auto sumByVector = [&] {
        float sum = 0.0f;
        for (std::size_t i = 0; i < components.size(); ++i) {
            sum += components[i].m_posX;
        }
        benchmark::DoNotOptimize(sum);
    };
    if (throughLookup) {
        overFloor(state, sumByLookup, sumByVector);
    } else {
        overFloor(state, sumByTableFind, sumByVector);
    }
    state.SetLabel(throughLookup ? "ComponentLookup<T>::find" : "ComponentTable<T>::find");
}
BENCHMARK(BM_HeldLookupOverFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
