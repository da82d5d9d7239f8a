// Loading a scene through the data model against only parsing its JSON. Each run writes an
// archetype file and a scene file of N entities (a transform, a name and a colour each) into
// a temporary folder, then loads them through the ArchetypeManager as the game does, and
// parses the bytes of the same two files with nlohmann-json alone (the floor: a plain
// nlohmann::json::parse of text already in memory, and the release of what it built).
// Counters: entities per second; for the load the ratio of its time to the floor measured in
// the same run (goal at most 2), the time per entity (a load linear in the entity count keeps
// it flat from 10k to 1M), the process's peak resident memory after the load, and the first,
// cold load of the run.
//
// The trap this file is laid out around: on the virtual machines the project runs on, the
// first touch of a fresh page of memory costs about 30 us (a million entities touch about half
// a million of them). The allocator hands freed memory back to the system, so every parse or
// load that outgrows the last one pays that again, and a 100k parse measured once in a cold
// process took 20 times the 10k one. Here the allocator keeps what it had, and every timed
// parse and load runs after one untimed warm-up, so the ratio compares the work of the two;
// first_load_ms shows what the cold load costs on top.
//
// A counted scene (one node with a "Count" of N, of an entity with the same three components)
// is timed against making the same N entities, components and scene objects directly through
// the entity store (the floor), in the same run.
#include "engine/core/EntityManager.h"
#include "engine/core/Transform.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/NameComponent.h"
#include "engine/core/FileReading.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

struct GeneratedScene {
    std::filesystem::path m_folder;
    std::string m_archetypes;
    std::string m_scene;

    explicit GeneratedScene(int entities)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavora-data-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("could not create a temporary folder");
        }
        m_folder = pattern;
        m_archetypes = (m_folder / "entities.json").string();
        m_scene = (m_folder / "scene.json").string();

        std::ofstream archetypes(m_archetypes);
        std::ofstream scene(m_scene);
        archetypes << "[\n";
        scene << "[\n";
        for (int index = 0; index < entities; ++index) {
            const std::string name = "E" + std::to_string(index);
            const char* separator = index + 1 < entities ? ",\n" : "\n";
            archetypes << R"({"Type": "Entity", "Name": ")" << name << R"(", "Data": {"Transform": {"Position": [)"
                       << index % 1000 << ", " << index / 1000
                       << R"(], "Scale": [1, 1], "Rotation": 0}, "Name": ")" << name
                       << R"(", "Color": [1, 0.5, 0.25, 1]}})" << separator;
            scene << R"({"Name": ")" << name << R"(", "Archetype": ")" << name << R"("})" << separator;
        }
        archetypes << "]\n";
        scene << "]\n";
    }

    ~GeneratedScene()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
};

// Freed memory stays with the allocator (see the opening comment). mallopt caps the mmap
// threshold at 32 MiB; blocks above that are still mapped and unmapped each time.
void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

struct FileBytes {
    std::string m_archetypes;
    std::string m_scene;
};

FileBytes readBytes(const GeneratedScene& files)
{
    std::optional<std::string> archetypes = readWholeFile(files.m_archetypes);
    std::optional<std::string> scene = readWholeFile(files.m_scene);
    if (!archetypes || !scene) {
        throw std::runtime_error("could not read the generated files");
    }
    return FileBytes{std::move(*archetypes), std::move(*scene)};
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double parseSeconds(const FileBytes& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::string* text : {&bytes.m_archetypes, &bytes.m_scene}) {
        nlohmann::json parsed = nlohmann::json::parse(*text);
        benchmark::DoNotOptimize(parsed);
    }
    return secondsSince(start);
}

void peakMemoryCounter(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ParseOnly(benchmark::State& state)
{
    keepFreedMemory();
    const GeneratedScene files(static_cast<int>(state.range(0)));
    const FileBytes bytes = readBytes(files);
    parseSeconds(bytes);
    double parseTotal = 0.0;
    for (auto _ : state) {
        const double parse = parseSeconds(bytes);
        state.SetIterationTime(parse);
        parseTotal += parse;
    }
    state.counters["entities_per_second"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    if (state.iterations() > 0) {
        state.counters["us_per_entity"] =
            parseTotal / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0)) * 1e6;
    }
}

// One whole load as the game does it: a fresh entity store and manager, the archetype file,
// then the scene, which must hold `entities` objects. The teardown is not timed.
double loadSeconds(const std::string& archetypeFile, const std::string& sceneFile, const char* sceneName,
                   int entities)
{
    auto entityManager = std::make_shared<Core::EntityManager>();
    addDataModelContainers(*entityManager);
    auto archetypes = std::make_shared<ArchetypeManager>();
    registerDataModelRecords(*archetypes, entityManager);

    const auto start = std::chrono::steady_clock::now();
    archetypes->loadArchetypeFile(archetypeFile);
    std::shared_ptr<Scene> scene = archetypes->loadScene(archetypes, sceneFile, sceneName, false);
    const double seconds = secondsSince(start);

    if (scene->m_objects.size() != static_cast<std::size_t>(entities)) {
        throw std::runtime_error("the scene lost entities");
    }
    scene.reset();
    archetypes->shutdown();
    return seconds;
}

double loadSeconds(const GeneratedScene& files, int entities)
{
    return loadSeconds(files.m_archetypes, files.m_scene, "scene.json", entities);
}

void BM_LoadScene(benchmark::State& state)
{
    keepFreedMemory();
    const int entities = static_cast<int>(state.range(0));
    const GeneratedScene files(entities);
    const FileBytes bytes = readBytes(files);

    const double firstLoad = loadSeconds(files, entities);
    double parse = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < 3; ++attempt) {
        parse = std::min(parse, parseSeconds(bytes));
    }

    double loadTotal = 0.0;
    for (auto _ : state) {
        const double load = loadSeconds(files, entities);
        state.SetIterationTime(load);
        loadTotal += load;
    }
    state.counters["entities_per_second"] =
        benchmark::Counter(static_cast<double>(entities), benchmark::Counter::kIsIterationInvariantRate);
    if (state.iterations() > 0) {
        const double load = loadTotal / static_cast<double>(state.iterations());
        state.counters["load_over_parse"] = load / parse;
        state.counters["us_per_entity"] = load / static_cast<double>(entities) * 1e6;
        state.counters["parse_ms"] = parse * 1e3;
    }
    state.counters["first_load_ms"] = firstLoad * 1e3;
    peakMemoryCounter(state);
}

struct CountedScene {
    std::filesystem::path m_folder;
    std::string m_archetypes;
    std::string m_scene;

    explicit CountedScene(int count)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavora-data-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("could not create a temporary folder");
        }
        m_folder = pattern;
        m_archetypes = (m_folder / "segment.json").string();
        m_scene = (m_folder / "snake.json").string();
        std::ofstream(m_archetypes) << R"([{"Type": "Entity", "Name": "Segment", "Data": {"Transform": )"
                                    << R"({"Position": [1, 2], "Scale": [1, 1], "Rotation": 0}, )"
                                    << R"("Name": "Segment", "Color": [1, 0.5, 0.25, 1]}}])";
        std::ofstream(m_scene) << R"([{"Name": "Segment", "Archetype": "Segment", "Count": )" << count << "}]";
    }

    ~CountedScene()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
};

double countedLoadSeconds(const CountedScene& files, int count)
{
    return loadSeconds(files.m_archetypes, files.m_scene, "snake.json", count);
}

// The same entities and scene objects made straight through the store.
double countedFloorSeconds(int count)
{
    Core::EntityManager entityManager;
    addDataModelContainers(entityManager);
    auto transforms = entityManager.getTable<Transform>();
    auto names = entityManager.getTable<NameComponent>();
    auto colors = entityManager.getTable<ColorComponent>();
    std::unordered_map<std::string, std::any> objects;

    const auto start = std::chrono::steady_clock::now();
    Transform transform;
    transform.m_pos = {1.0f, 2.0f};
    transform.m_scale = {1.0f, 1.0f};
    for (int index = 0; index < count; ++index) {
        const Core::EntityId entity = entityManager.createEntity();
        std::any handle = entityManager.makeHandle(entity);
        transforms->set(entity, transform);
        names->set(entity, NameComponent{"Segment"});
        colors->set(entity, ColorComponent(glm::vec4(1.0f, 0.5f, 0.25f, 1.0f)));
        objects.try_emplace(index == 0 ? std::string("Segment") : "Segment (" + std::to_string(index) + ")",
                            std::move(handle));
    }
    const double seconds = secondsSince(start);
    objects.clear();
    entityManager.clear();
    return seconds;
}

void BM_LoadCountedScene(benchmark::State& state)
{
    keepFreedMemory();
    const int count = static_cast<int>(state.range(0));
    const CountedScene files(count);

    const double firstLoad = countedLoadSeconds(files, count);
    countedFloorSeconds(count);
    double floor = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < 3; ++attempt) {
        floor = std::min(floor, countedFloorSeconds(count));
    }

    double loadTotal = 0.0;
    for (auto _ : state) {
        const double load = countedLoadSeconds(files, count);
        state.SetIterationTime(load);
        loadTotal += load;
    }
    if (state.iterations() > 0) {
        const double load = loadTotal / static_cast<double>(state.iterations());
        state.counters["load_over_store"] = load / floor;
        state.counters["us_per_entity"] = load / static_cast<double>(count) * 1e6;
        state.counters["store_ms"] = floor * 1e3;
    }
    state.counters["first_load_ms"] = firstLoad * 1e3;
    peakMemoryCounter(state);
}

BENCHMARK(BM_ParseOnly)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
// A million entities: one timed load after the warm-up is enough to time and to see the
// memory it takes.
BENCHMARK(BM_LoadScene)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCountedScene)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCountedScene)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
