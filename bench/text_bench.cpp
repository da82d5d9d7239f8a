// Text and sprite animation under load (no window needed: the CPU side only).
//   BM_LayOutText/N: laying out a text of N bytes again, what a dirty text costs once.
//   BM_GlyphInstances/N: the per-frame cost of a laid-out text of N bytes: one instance
//     record per glyph. Both report ratio_to_copy against a plain copy of N instance
//     records measured in the same run.
//   BM_AnimationStep/N: one frame of the animation system over N looping sprites.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/SubTexture.h"
#include "engine/core/TimeChannels.h"
#include "engine/services/gl/AnimationSystem.h"
#include "engine/services/text/TextLayout.h"

namespace {

const char* const gameFontSource = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

const FontHandle& benchFont() {
    static const FontHandle font = FontHandle::acquire(gameFontSource);
    return font;
}

std::string sampleText(std::int64_t bytes) {
    const std::string words = "The quick chef serves Fish, Drink and Meat to AV Tables\n";
    std::string text;
    while (static_cast<std::int64_t>(text.size()) < bytes) text += words;
    text.resize(static_cast<std::size_t>(bytes));
    return text;
}

// Seconds per copy of N instance records, the baseline of the text benchmarks.
double copySeconds(std::int64_t count) {
    std::vector<InstanceData> source(static_cast<std::size_t>(count));
    std::vector<InstanceData> target;
    target.reserve(source.size());
    const int rounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        target.clear();
        target.insert(target.end(), source.begin(), source.end());
        benchmark::DoNotOptimize(target.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

using Clock = std::chrono::steady_clock;

void reportRatio(benchmark::State& state, Clock::time_point start, double baselineSeconds) {
    const double perIteration =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.counters["ratio_to_copy"] = perIteration / baselineSeconds;
}

void BM_LayOutText(benchmark::State& state) {
    const Font& font = benchFont().get();
    const std::string text = sampleText(state.range(0));
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(layOutText(font, text, Justification::Center, Justification::Center));
    }
    reportRatio(state, start, copySeconds(state.range(0)));
}
BENCHMARK(BM_LayOutText)->Arg(16)->Arg(256)->Arg(4096);

void BM_GlyphInstances(benchmark::State& state) {
    TextComponent text(benchFont(), {});
    text.m_text = sampleText(state.range(0));
    updateTextLayout(text);
    std::vector<InstanceData> instances;
    const auto start = Clock::now();
    for (auto _ : state) {
        instances.clear();
        appendGlyphInstances(text, text.m_font.get(), glm::vec2(0.5f, 0.25f), instances);
        benchmark::DoNotOptimize(instances.data());
    }
    reportRatio(state, start, copySeconds(state.range(0)));
}
BENCHMARK(BM_GlyphInstances)->Arg(16)->Arg(256)->Arg(4096);

void BM_AnimationStep(benchmark::State& state) {
    auto entities = std::make_shared<Core::EntityManager>();
    entities->addTable(std::make_shared<Core::ComponentTable<AnimationComponent>>());
    entities->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
    auto frames = std::make_shared<AnimationFrameList>(
        AnimationFrameList{{{0, 0}, 0.1f}, {{1, 0}, 0.1f}, {{2, 0}, 0.1f}, {{3, 0}, 0.1f}});
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const Core::EntityId id = entities->createEntity();
        AnimationComponent animation;
        animation.m_state = AnimationState::Loop;
        animation.m_animationSpeed = 1.0f;
        animation.m_anim = frames;
        entities->getTable<AnimationComponent>()->set(id, std::move(animation));
        entities->getTable<SubTexture>()->set(id, SubTexture{});
    }
    const double savedFrameTime = frameTime;
    frameTime = 1.0 / 60.0;
    for (auto _ : state) animationSystemFunc(entities);
    frameTime = savedFrameTime;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimationStep)->Arg(1000)->Arg(10000);

}  // namespace
