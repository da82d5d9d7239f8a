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
//   BM_TavernFrameAfterStressUnload/1000000: the plain tavern (no in-game editor), whole
//     frames in its window, before and after the 1M scene was loaded and unloaded between
//     two frames. Counted is the main thread's processor time per frame (the software
//     rasteriser's own threads are not), as medians of 60 frames after 20 of warm-up:
//     frame_* the whole frame, systems_* the systems' runs but for the graphics system's
//     render and present phases, drawing_* those two (its walk of the sprites, the GL
//     calls and the buffer swap). *_over_before: after over before (goal: 1).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The processor time of one frame, split as BM_TavernFrameAfterStressUnload reports it.
struct FrameAccount {
    double systems = 0.0;
    double drawing = 0.0;
};

// Forwards every phase to the system it wraps and adds the main thread's processor time
// spent there to the account; the drawing phases of the graphics system go apart.
class TimedSystem : public Core::StaticSystem {
public:
    TimedSystem(std::shared_ptr<Core::StaticSystem> system, bool draws, FrameAccount& account)
        : m_system(std::move(system)), m_draws(draws), m_account(account) {}

    Core::SystemStatus run(Core::Phase phase) override {
        const double start = threadSeconds();
        const Core::SystemStatus status = m_system->run(phase);
        const double seconds = threadSeconds() - start;
        const bool drawing = m_draws && (phase == Core::Phases::Render || phase == Core::Phases::Present);
        (drawing ? m_account.drawing : m_account.systems) += seconds;
        return status;
    }
    const char* name() const override { return m_system->name(); }

private:
    std::shared_ptr<Core::StaticSystem> m_system;
    bool m_draws;
    FrameAccount& m_account;
};

struct FrameTimes {
    std::vector<double> frame;
    std::vector<double> systems;
    std::vector<double> drawing;
};

void reportFrames(benchmark::State& state, const char* name, const FrameTimes& before, const FrameTimes& after,
                  std::vector<double> FrameTimes::*times) {
    const double beforeSeconds = median(before.*times);
    const double afterSeconds = median(after.*times);
    state.counters[std::string(name) + "_before_ms"] = beforeSeconds * 1e3;
    state.counters[std::string(name) + "_after_ms"] = afterSeconds * 1e3;
    if (beforeSeconds > 0.0) state.counters[std::string(name) + "_over_before"] = afterSeconds / beforeSeconds;
}

void BM_TavernFrameAfterStressUnload(benchmark::State& state) {
    if (!Bench::ensureDisplay("the frame benchmark is")) {
        state.SkipWithError("no display");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    constexpr std::uint64_t warmUp = 20;
    constexpr std::uint64_t measured = 60;
    // Frames 1 .. 80 before, the load and unload after frame 80, frames 81 .. 160 after.
    constexpr std::uint64_t stressAfter = warmUp + measured;
    FrameTimes before;
    FrameTimes after;
    for (auto _ : state) {
        before = {};
        after = {};
        FrameAccount account;
        double frameStart = 0.0;
        Editor::EditorRunOptions options;
        options.workingFolder = editorFolder;
        options.frameLimit = 2 * stressAfter;
        options.afterStart = [&](Editor::EditorComposition& editor) {
            for (auto& system : editor.runList) {
                const bool draws = system == editor.graphics;
                system = std::make_shared<TimedSystem>(system, draws, account);
            }
            frameStart = threadSeconds();
        };
        options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
            const double seconds = threadSeconds() - frameStart;
            const std::uint64_t sinceStress = frame > stressAfter ? frame - stressAfter : frame;
            if (sinceStress > warmUp) {
                FrameTimes& times = frame > stressAfter ? after : before;
                times.frame.push_back(seconds);
                times.systems.push_back(account.systems);
                times.drawing.push_back(account.drawing);
            }
            if (frame == stressAfter) {
                const std::string scene = stressSceneFor(state.range(0));
                editor.cheats->loadCheatScene(scene);
                editor.archetypes->unloadScene(scene);
            }
            account = {};
            frameStart = threadSeconds();
        };
        Editor::runEditor(options);
    }
    std::filesystem::current_path(previous);
    reportFrames(state, "frame", before, after, &FrameTimes::frame);
    reportFrames(state, "systems", before, after, &FrameTimes::systems);
    reportFrames(state, "drawing", before, after, &FrameTimes::drawing);
}

}  // namespace

BENCHMARK(BM_ParseWrittenOutScene)->Arg(100000)->Arg(1000000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStressScene)->Arg(100000)->Arg(1000000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrames)->Args({100000, 20})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavernFrameAfterStressUnload)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
