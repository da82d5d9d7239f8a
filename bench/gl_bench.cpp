// The sprite renderer under load, each row against a floor measured beside it in the
// same run (medians of interleaved runs: one engine run, then one floor run, and so on).
//   BM_BuildAndUploadInstances/N: the CPU side of a frame for N sprites: one instance record
//     per graphics component (world transform, colour), batched per material and mesh and
//     uploaded into the shared GL buffer; against a memcpy of the same bytes
//     (ratio_to_memcpy, goal at most 2).
//   BM_Frames/N/T: whole frames (build, upload, draw, present) of N sprites 9 pixels wide,
//     untextured, with T renderer threads; against a bare instanced draw of the same
//     instance records written here with plain OpenGL calls (upload, clear, one draw,
//     swap). fps_over_bare is the engine's frame rate over the bare one, the median of
//     24 pairs of frames after three warm-up pairs (goal at least 0.9).
//   BM_StopRequestFrames/N/T/textured: whole frames as the programs draw them, with a stop
//     request set (the draws go in pieces, with fences), against the same frames drawn whole;
//     untextured 9 pixels wide or textured 32 pixels wide. over_whole is the median of the
//     pairs' frame-rate ratios (goal at least 0.95), waits how often one such frame waited.
// A GL context is needed: without a DISPLAY a private Xvfb server is started (software
// rendering, so the frame rates say little about a real GPU; T sets LP_NUM_THREADS).
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <functional>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EntityManager.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "bench/BenchDisplay.h"
#include "platform/TerminationRequest.h"
#include "platform/WindowSystemErrors.h"

namespace {

std::string shaderPath(const std::string& file) { return std::string(TAVORA_SOURCE_DIR) + "/Data/Shaders/" + file; }

// The stop request the game's and the editor build's mains set: the renderer is measured as
// they run it.
std::function<bool()> asMainAsks() {
    return [] { return Platform::terminationRequested() || Platform::gameWindowLost(); };
}

// How the sprites look: untextured 9 pixels wide (at 960x540), or textured 32 pixels wide.
enum class Look { plain, textured };

// A 32 by 32 image of four coloured quadrants, written once per run beside the system's
// temporary files.
std::string quadrantImage() {
    static const std::string path = [] {
        std::vector<unsigned char> pixels(32 * 32 * 4);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                unsigned char* pixel = &pixels[static_cast<std::size_t>((y * 32 + x) * 4)];
                pixel[0] = x < 16 ? 255 : 40;
                pixel[1] = y < 16 ? 255 : 90;
                pixel[2] = (x + y) % 7 == 0 ? 255 : 120;
                pixel[3] = 255;
            }
        }
        const std::string file = (std::filesystem::temp_directory_path() / "tavora_bench_quadrants.png").string();
        stbi_write_png(file.c_str(), 32, 32, 4, pixels.data(), 32 * 4);
        return file;
    }();
    return path;
}

// N coloured sprites of one material spread over the visible world.
class SpriteWorld {
public:
    explicit SpriteWorld(std::int64_t count, int rendererThreads = 0, Look look = Look::plain) {
        // Read by the software renderer when the window's context is made.
        if (rendererThreads > 0) setenv("LP_NUM_THREADS", std::to_string(rendererThreads).c_str(), 1);
        m_entities = std::make_shared<Core::EntityManager>();
        addDataModelContainers(*m_entities);
        GL::registerGraphicsContainers(*m_entities);
        m_transforms = std::make_shared<TransformSystem>(m_entities);
        m_graphics = std::make_shared<GL::GraphicsSystem>(m_entities, m_transforms);
        m_graphics->m_frameRateCap = 0.0;
        m_graphics->setStopRequest(asMainAsks());
        m_opened = m_graphics->run(Core::Phases::Initialize) == Core::SystemStatus::Continue;
        if (!m_opened) return;
        glfwSwapInterval(0);

        const bool textured = look == Look::textured;
        const GL::ProgramKey program{{shaderPath("sprite.vert"), GL::glVertexShader},
                                     {shaderPath(textured ? "sprite.frag" : "color.frag"), GL::glFragmentShader}};
        std::optional<GL::TextureKey> texture;
        if (textured) texture = GL::TextureKey(GL::TextureRead{quadrantImage()});
        const GL::MaterialHandle material = GL::MaterialHandle::acquire(GL::MaterialKey{texture, program, 0});
        // World units of 0.05 are 9 pixels at 960x540, 0.18 are 32.
        const float size = textured ? 0.18f : 0.05f;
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
            transforms->set(id, Transform{{x, y}, {size, size}, 0.01f * static_cast<float>(i % 600)});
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

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

void BM_BuildAndUploadInstances(benchmark::State& state) {
    if (!Bench::ensureDisplay("the drawing benchmarks are")) {
        state.SkipWithError("no display");
        return;
    }
    SpriteWorld world(state.range(0));
    if (!world.opened()) {
        state.SkipWithError("no GL context");
        return;
    }
    GL::GraphicsSystem& graphics = world.graphics();
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * sizeof(GL::InstanceData);
    std::vector<unsigned char> source(bytes, 1);
    std::vector<unsigned char> target(bytes, 0);
    // The first frame creates the GL buffer (tens of megabytes at 1M sprites, filled by
    // the driver): a one-time cost that a steady scene never pays again, left out here.
    graphics.queueInstances();
    graphics.collectAndUpload();
    glFinish();
    ResourceCache<GL::Material, GL::MaterialKey>::instance().forEach(
        [](ResourceId, auto& entry) { entry.resource->m_drawList.clear(); });
    std::vector<double> engine;
    std::vector<double> floor;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        graphics.queueInstances();
        graphics.collectAndUpload();
        glFinish();
        engine.push_back(secondsSince(start));
        // Nothing is drawn: the recorded draws are dropped.
        ResourceCache<GL::Material, GL::MaterialKey>::instance().forEach(
            [](ResourceId, auto& entry) { entry.resource->m_drawList.clear(); });

        start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        floor.push_back(secondsSince(start));
    }
    state.counters["engine_ms"] = median(engine) * 1e3;
    state.counters["memcpy_ms"] = median(floor) * 1e3;
    state.counters["ratio_to_memcpy"] = median(engine) / median(floor);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAndUploadInstances)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a frame: the same instance records drawn by the least a GL program can
// do: one upload, a clear, one instanced draw of a quad, a swap.
class BareInstancedDraw {
public:
    explicit BareInstancedDraw(std::vector<GL::InstanceData> instances) : m_instances(std::move(instances)) {
        static const char* vertexSource = R"(#version 430 core
layout(location = 0) in vec2 vertexPosition;
layout(location = 3) in vec3 instancePlacement;
layout(location = 5) in vec2 instanceScale;
layout(location = 7) in vec4 instanceColor;
uniform vec2 worldScale;
out vec4 color;
void main() {
    vec2 local = vertexPosition * instanceScale;
    float c = cos(instancePlacement.z);
    float s = sin(instancePlacement.z);
    vec2 world = vec2(c * local.x - s * local.y, s * local.x + c * local.y) + instancePlacement.xy;
    gl_Position = vec4(world * worldScale, 0.0, 1.0);
    color = instanceColor;
})";
        static const char* fragmentSource = R"(#version 430 core
in vec4 color;
out vec4 fragmentColor;
void main() { fragmentColor = color; })";
        m_program = glCreateProgram();
        for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, vertexSource}, std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(m_program);

        const std::array<float, 12> quad{-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
        glGenVertexArrays(1, &m_vertexArray);
        glBindVertexArray(m_vertexArray);
        glGenBuffers(1, &m_quadBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

        glGenBuffers(1, &m_instanceBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes()), nullptr, GL_DYNAMIC_DRAW);
        const auto attribute = [](GLuint location, GLint size, std::size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(GL::InstanceData),
                                  reinterpret_cast<const void*>(offset));
            glVertexAttribDivisor(location, 1);
        };
        attribute(3, 3, offsetof(GL::InstanceData, x));
        attribute(5, 2, offsetof(GL::InstanceData, scaleX));
        attribute(7, 4, offsetof(GL::InstanceData, r));
        glBindVertexArray(0);
    }

    ~BareInstancedDraw() {
        glDeleteBuffers(1, &m_instanceBuffer);
        glDeleteBuffers(1, &m_quadBuffer);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteProgram(m_program);
    }

    void frame(GLFWwindow* window, glm::vec2 worldScale) {
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes()), m_instances.data());
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glUniform2f(glGetUniformLocation(m_program, "worldScale"), worldScale.x, worldScale.y);
        glBindVertexArray(m_vertexArray);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(m_instances.size()));
        glBindVertexArray(0);
        glfwSwapBuffers(window);
    }

private:
    std::size_t bytes() const { return m_instances.size() * sizeof(GL::InstanceData); }

    std::vector<GL::InstanceData> m_instances;
    GLuint m_program = 0;
    GLuint m_vertexArray = 0;
    GLuint m_quadBuffer = 0;
    GLuint m_instanceBuffer = 0;
};

// The records the engine uploads for its sprites, read back from its buffer.
std::vector<GL::InstanceData> engineInstances(GL::GraphicsSystem& graphics, std::size_t count) {
    graphics.queueInstances();
    graphics.collectAndUpload();
    ResourceCache<GL::Material, GL::MaterialKey>::instance().forEach(
        [](ResourceId, auto& entry) { entry.resource->m_drawList.clear(); });
    std::vector<GL::InstanceData> instances(count);
    glBindBuffer(GL_ARRAY_BUFFER, graphics.m_instanceBuffer.m_buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(GL::InstanceData)), instances.data());
    return instances;
}

void BM_Frames(benchmark::State& state) {
    if (!Bench::ensureDisplay("the drawing benchmarks are")) {
        state.SkipWithError("no display");
        return;
    }
    SpriteWorld world(state.range(0), static_cast<int>(state.range(1)));
    if (!world.opened()) {
        state.SkipWithError("no GL context");
        return;
    }
    GL::GraphicsSystem& graphics = world.graphics();
    BareInstancedDraw bare(engineInstances(graphics, static_cast<std::size_t>(state.range(0))));
    const auto engineFrame = [&] {
        const auto start = std::chrono::steady_clock::now();
        graphics.renderGraphics();
        graphics.present();
        glFinish();
        return secondsSince(start);
    };
    const auto bareFrame = [&] {
        const auto start = std::chrono::steady_clock::now();
        bare.frame(graphics.m_window, graphics.m_worldScale);
        glFinish();
        return secondsSince(start);
    };
    // The software renderer compiles each program's shaders for the state they meet at
    // their first draws: hundreds of milliseconds under load, far more than a frame. A
    // timed first frame made one run end after that one iteration (a slow first frame
    // is enough time for the library), reporting the compile as the frame rate.
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        engineFrame();
        bareFrame();
    }
    // Pairs of frames, the order swapped every pair so that neither side always runs
    // second; each pair's ratio is taken under the same load, and the median of the
    // ratios is the figure.
    std::vector<double> engine;
    std::vector<double> floor;
    std::vector<double> ratios;
    for (auto _ : state) {
        if (engine.size() % 2 == 0) {
            engine.push_back(engineFrame());
            floor.push_back(bareFrame());
        } else {
            floor.push_back(bareFrame());
            engine.push_back(engineFrame());
        }
        ratios.push_back(floor.back() / engine.back());
    }
    state.counters["engine_fps"] = 1.0 / median(engine);
    state.counters["bare_fps"] = 1.0 / median(floor);
    state.counters["fps_over_bare"] = median(ratios);
    state.SetLabel(std::to_string(state.range(1)) + " renderer threads");
}
// A fixed number of pairs: the library's own choice follows the first frames' time.
BENCHMARK(BM_Frames)
    ->Args({10000, 8})
    ->Args({100000, 8})
    ->Args({10000, 2})
    ->Args({100000, 2})
    ->Iterations(24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Pairs of frames, with and without the request, the order swapped every pair.
void BM_StopRequestFrames(benchmark::State& state) {
    if (!Bench::ensureDisplay("the drawing benchmarks are")) {
        state.SkipWithError("no display");
        return;
    }
    const Look look = state.range(2) != 0 ? Look::textured : Look::plain;
    SpriteWorld world(state.range(0), static_cast<int>(state.range(1)), look);
    if (!world.opened()) {
        state.SkipWithError("no GL context");
        return;
    }
    GL::GraphicsSystem& graphics = world.graphics();
    const auto frame = [&](bool withRequest) {
        graphics.setStopRequest(withRequest ? asMainAsks() : std::function<bool()>());
        const auto start = std::chrono::steady_clock::now();
        graphics.renderGraphics();
        graphics.present();
        glFinish();
        return secondsSince(start);
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        frame(true);
        frame(false);
    }
    std::vector<double> asked;
    std::vector<double> whole;
    std::vector<double> ratios;
    for (auto _ : state) {
        if (asked.size() % 2 == 0) {
            asked.push_back(frame(true));
            whole.push_back(frame(false));
        } else {
            whole.push_back(frame(false));
            asked.push_back(frame(true));
        }
        ratios.push_back(whole.back() / asked.back());
    }
    state.counters["asked_fps"] = 1.0 / median(asked);
    state.counters["whole_fps"] = 1.0 / median(whole);
    state.counters["over_whole"] = median(ratios);
    frame(true);
    state.counters["waits"] = graphics.drawPieces().waits();
    state.SetLabel(std::string(look == Look::textured ? "textured 32 px, " : "untextured 9 px, ") +
                   std::to_string(state.range(1)) + " renderer threads");
}
BENCHMARK(BM_StopRequestFrames)
    ->ArgsProduct({{10000, 100000}, {8, 2}, {0, 1}})
    ->Iterations(24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A million sprites take seconds a frame with the software renderer: fewer pairs.
BENCHMARK(BM_StopRequestFrames)
    ->ArgsProduct({{1000000}, {8, 2}, {0, 1}})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
