// Loading a scene through the data model against only parsing its JSON. Each run writes an
// archetype file and a scene file of N entities (a transform, a name and a colour each) into
// a temporary folder, then loads them through the ArchetypeManager as the game does, and
// parses the same two files with nlohmann-json alone. Counters: entities per second, and
// for the load the ratio of its time to the parse-only time measured in the same run
// (goal at most 2), the time per entity (a load linear in the entity count keeps it
// flat from 10k to 1M) and the process's peak resident memory after the load.
#include "engine/core/EntityManager.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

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

        // One element a line: the engine's reader joins lines without separators.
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

double parseSeconds(const GeneratedScene& files)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : {files.m_archetypes, files.m_scene}) {
        std::ifstream in(path);
        nlohmann::json parsed = nlohmann::json::parse(in);
        benchmark::DoNotOptimize(parsed);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ParseOnly(benchmark::State& state)
{
    const GeneratedScene files(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseSeconds(files));
    }
    state.counters["entities_per_second"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadScene(benchmark::State& state)
{
    const int entities = static_cast<int>(state.range(0));
    const GeneratedScene files(entities);
    double parse = 1e30;
    for (int attempt = 0; attempt < 3; ++attempt) {
        parse = std::min(parse, parseSeconds(files));
    }

    double loadTotal = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto entityManager = std::make_shared<Core::EntityManager>();
        addDataModelContainers(*entityManager);
        auto archetypes = std::make_shared<ArchetypeManager>();
        registerDataModelRecords(*archetypes, entityManager);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        archetypes->loadArchetypeFile(files.m_archetypes);
        std::shared_ptr<Scene> scene = archetypes->loadScene(archetypes, files.m_scene, "scene.json", false);
        loadTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        if (scene->m_objects.size() != static_cast<std::size_t>(entities)) {
            state.SkipWithError("the scene lost entities");
        }
        scene.reset();
        archetypes->shutdown();
        state.ResumeTiming();
    }
    state.counters["entities_per_second"] =
        benchmark::Counter(static_cast<double>(entities), benchmark::Counter::kIsIterationInvariantRate);
    if (state.iterations() > 0) {
        const double load = loadTotal / static_cast<double>(state.iterations());
        state.counters["load_over_parse"] = load / parse;
        state.counters["us_per_entity"] = load / static_cast<double>(entities) * 1e6;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_ParseOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// A million entities: one load is enough to time and to see the memory it takes.
BENCHMARK(BM_LoadScene)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
