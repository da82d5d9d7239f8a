// The sprite renderer under load.
//   BM_BuildAndUploadInstances/N: the CPU side of a frame for N sprites: one instance record
//     per graphics component (world transform, colour), batched per material and mesh and
//     uploaded into the shared GL buffer. The counter ratio_to_memcpy compares it with a
//     plain memcpy of the same bytes measured in the same run.
//   BM_Frames/N: whole frames (build, upload, draw, present) of N sprites; frames_per_second.
// A GL context is needed: without a DISPLAY a private Xvfb server is started (software
// rendering, so the frame rates say little about a real GPU).
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EntityManager.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
// The benchmarks are built without the test suites, so the display helper is compiled here.
#include "tests/support/XvfbDisplay.cpp"

namespace {

// A display for the whole run: the one in DISPLAY, or a private Xvfb server.
bool ensureDisplay() {
    static std::unique_ptr<TestSupport::XvfbDisplay> server;
    static bool available = [] {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0') return true;
        try {
            server = std::make_unique<TestSupport::XvfbDisplay>();
            return true;
        } catch (const std::exception& error) {
            std::cerr << "No display and no Xvfb (" << error.what() << "): the drawing benchmarks are skipped\n";
            return false;
        }
    }();
    return available;
}

std::string shaderPath(const std::string& file) { return std::string(TAVORA_SOURCE_DIR) + "/Data/Shaders/" + file; }

// N unit-scaled, coloured sprites of one material spread over the visible world.
class SpriteWorld {
public:
    explicit SpriteWorld(std::int64_t count) {
        m_entities = std::make_shared<Core::EntityManager>();
        addDataModelContainers(*m_entities);
        GL::registerGraphicsContainers(*m_entities);
        m_transforms = std::make_shared<TransformSystem>(m_entities);
        m_graphics = std::make_shared<GL::GraphicsSystem>(m_entities, m_transforms);
        m_graphics->m_frameRateCap = 0.0;
        m_opened = m_graphics->run(Core::Phases::Initialize) == Core::SystemStatus::Continue;
        if (!m_opened) return;
        glfwSwapInterval(0);

        const GL::ProgramKey program{{shaderPath("sprite.vert"), GL::glVertexShader},
                                     {shaderPath("color.frag"), GL::glFragmentShader}};
        const GL::MaterialHandle material = GL::MaterialHandle::acquire(GL::MaterialKey{std::nullopt, program, 0});
        auto vertex = [](float x, float y) { return GL::Vertex{{x, y}, {x + 0.5f, 0.5f - y}, {1, 1, 1, 1}}; };
        GL::MeshPackageRead package;
        package.m_meshes.push_back({"Quad",
                                    {vertex(-0.5f, -0.5f), vertex(0.5f, -0.5f), vertex(0.5f, 0.5f), vertex(-0.5f, -0.5f),
                                     vertex(0.5f, 0.5f), vertex(-0.5f, 0.5f)},
                                    GL::glTriangles});
        const GL::MeshHandle quad = GL::makeMeshPackage(package).at("Quad");

        auto transforms = m_entities->getTable<Transform>();
        auto graphics = m_entities->getTable<GL::GraphicsComponent>();
        auto colors = m_entities->getTable<ColorComponent>();
        for (std::int64_t i = 0; i < count; ++i) {
            const Core::EntityId id = m_entities->createEntity();
            const float x = static_cast<float>((i * 37) % 1000) / 1000.0f * 5.0f - 2.5f;
            const float y = static_cast<float>((i * 91) % 1000) / 1000.0f * 2.8f - 1.4f;
            transforms->set(id, Transform{{x, y}, {0.05f, 0.05f}, 0.01f * static_cast<float>(i % 600)});
            graphics->set(id, GL::GraphicsComponent{material, quad, true});
            colors->set(id, ColorComponent(glm::vec4(x * 0.2f + 0.5f, y * 0.3f + 0.5f, 0.6f, 1.0f)));
        }
    }

    ~SpriteWorld() {
        m_entities->clear();
        m_graphics->run(Core::Phases::Shutdown);
    }

    bool opened() const { return m_opened; }
    GL::GraphicsSystem& graphics() { return *m_graphics; }

private:
    std::shared_ptr<Core::EntityManager> m_entities;
    std::shared_ptr<TransformSystem> m_transforms;
    std::shared_ptr<GL::GraphicsSystem> m_graphics;
    bool m_opened = false;
};

// Seconds one memcpy of `bytes` takes: the best of several runs.
double memcpySeconds(std::size_t bytes) {
    std::vector<unsigned char> source(bytes, 1);
    std::vector<unsigned char> target(bytes, 0);
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_BuildAndUploadInstances(benchmark::State& state) {
    if (!ensureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    SpriteWorld world(state.range(0));
    if (!world.opened()) {
        state.SkipWithError("no GL context");
        return;
    }
    GL::GraphicsSystem& graphics = world.graphics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        graphics.queueInstances();
        graphics.collectAndUpload();
        glFinish();
        // Nothing is drawn: the recorded draws are dropped.
        ResourceCache<GL::Material, GL::MaterialKey>::instance().forEach(
            [](ResourceId, auto& entry) { entry.resource->m_drawList.clear(); });
    }
    const double perFrame =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * sizeof(GL::InstanceData);
    state.counters["ratio_to_memcpy"] = perFrame / memcpySeconds(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BuildAndUploadInstances)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frames(benchmark::State& state) {
    if (!ensureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    SpriteWorld world(state.range(0));
    if (!world.opened()) {
        state.SkipWithError("no GL context");
        return;
    }
    GL::GraphicsSystem& graphics = world.graphics();
    for (auto _ : state) {
        graphics.renderGraphics();
        graphics.present();
        glFinish();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
