// The editor build under its stress scenes.
//   BM_LoadStressScene/N: loading "Data/snakeScene100k.json" (N = 100000) or
//     "Data/snakeScene1m.json" (N = 1000000) through the editor's records, resources as
//     stand-ins; counters: entities per second, the process's peak memory, and the ratio
//     to parsing the same scene written out node by node (BM_ParseWrittenOutScene).
//   BM_ParseWrittenOutScene/N: nlohmann-json alone parsing N explicit nodes of the same
//     scene (name, archetype, transform each): what one pass over such a file costs.
//   BM_EditorFrames/100000: whole frames of the editor build with the 100k scene loaded,
//     in its window (a private Xvfb server without DISPLAY: software rendering);
//     frames_per_second.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "editor/EditorComposition.h"
#include "engine/services/gl/StandInResources.h"
#include "bench/BenchDisplay.h"

namespace {

const std::filesystem::path editorFolder = std::string(TAVORA_BINARY_DIR) + "/editor";

std::string stressSceneFor(std::int64_t entities) {
    return entities >= 1000000 ? "Data/snakeScene1m.json" : "Data/snakeScene100k.json";
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Parse-only seconds by scene size, measured by BM_ParseWrittenOutScene, for the ratio.
std::map<std::int64_t, double>& parseSeconds() {
    static std::map<std::int64_t, double> seconds;
    return seconds;
}

std::filesystem::path writtenOutScene(std::int64_t entities) {
    const auto path = std::filesystem::temp_directory_path() / ("tavora-editor-bench-" + std::to_string(entities) + ".json");
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path);
    out << "[\n";
    for (std::int64_t i = 0; i < entities; ++i) {
        const double x = static_cast<double>(i % 997) / 997.0 * 2.6 - 1.3;
        const double y = static_cast<double>(i % 991) / 991.0 * 2.6 - 1.3;
        out << (i == 0 ? "" : ",\n") << "{\"Name\": \"Snake (" << i
            << ")\", \"Archetype\": \"SnakeSegment\", \"Transform\": [{\"Type\": \"AddToEntity\", \"Data\": "
            << "{\"Transform\": {\"Position\": [" << x << ", " << y
            << "], \"Scale\": [0.12, 0.12], \"Rotation\": 0.1}}}]}";
    }
    out << "\n]\n";
    return path;
}

void BM_ParseWrittenOutScene(benchmark::State& state) {
    const std::filesystem::path file = writtenOutScene(state.range(0));
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::ifstream in(file);
        nlohmann::json parsed = nlohmann::json::parse(in);
        benchmark::DoNotOptimize(parsed);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    parseSeconds()[state.range(0)] = total / static_cast<double>(state.iterations());
    state.counters["entities_per_second"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()) / total);
}

void BM_LoadStressScene(benchmark::State& state) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(editorFolder);
    GL::useStandInResources(true);
    std::ostringstream console;
    {
        Editor::EditorComposition editor = Editor::composeEditor(nullptr, console);
        editor.archetypes->loadArchetypeFile("Data/basicArchetypes.json");
        editor.archetypes->loadScene(editor.archetypes, "Data/baseScene.json", "baseScene.json", true);
        const std::string scene = stressSceneFor(state.range(0));
        double total = 0.0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            editor.archetypes->loadScene(editor.archetypes, scene, scene, true);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += seconds;
            state.SetIterationTime(seconds);
            state.PauseTiming();
            editor.archetypes->unloadScene(scene);
            state.ResumeTiming();
        }
        const double mean = total / static_cast<double>(state.iterations());
        state.counters["entities_per_second"] = benchmark::Counter(static_cast<double>(state.range(0)) / mean);
        state.counters["peak_MB"] = benchmark::Counter(peakMegabytes());
        const auto parse = parseSeconds().find(state.range(0));
        if (parse != parseSeconds().end()) state.counters["ratio_to_parse"] = benchmark::Counter(mean / parse->second);
        editor.entities->clear();
        editor.archetypes->shutdown();
    }
    GL::useStandInResources(false);
    std::filesystem::current_path(previous);
}

void BM_EditorFrames(benchmark::State& state) {
    if (!Bench::ensureDisplay("the frame benchmark is")) {
        state.SkipWithError("no display");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    constexpr std::uint64_t warmUp = 2;
    std::uint64_t measured = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        Editor::EditorRunOptions options;
        options.workingFolder = editorFolder;
        options.frameLimit = warmUp + static_cast<std::uint64_t>(state.range(1));
        std::chrono::steady_clock::time_point start;
        options.afterStart = [&](Editor::EditorComposition& editor) {
            editor.cheats->loadCheatScene(stressSceneFor(state.range(0)));
        };
        options.afterFrame = [&](Editor::EditorComposition&, std::uint64_t frame) {
            if (frame == warmUp) start = std::chrono::steady_clock::now();
            if (frame > warmUp) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                measured = frame - warmUp;
            }
        };
        Editor::runEditor(options);
        state.SetIterationTime(seconds);
    }
    std::filesystem::current_path(previous);
    if (seconds > 0.0) state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(measured) / seconds);
}

}  // namespace

BENCHMARK(BM_ParseWrittenOutScene)->Arg(100000)->Arg(1000000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStressScene)->Arg(100000)->Arg(1000000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrames)->Args({100000, 20})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
