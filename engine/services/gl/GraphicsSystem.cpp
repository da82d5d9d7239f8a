#include "engine/services/gl/GraphicsSystem.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Logger.h"
#include "engine/core/SubTexture.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/gl/DrawPieces.h"
#include "engine/services/gl/GLContext.h"
#include "engine/services/gl/RandomComponent.h"
#include "engine/services/gl/SpriteRecordWriter.h"
#include "engine/services/gl/WindowSupport.h"
#include "platform/WindowSystemErrors.h"

namespace GL {

namespace {

// Marks a run whose material is not drawn: its sprites get no records.
constexpr std::uint64_t notDrawn = ~std::uint64_t{0};

}  // namespace

GraphicsSystem::GraphicsSystem(std::shared_ptr<Core::EntityManager> entityManager,
                               std::shared_ptr<TransformSystem> transformSystem)
    : Core::System<GraphicsComponent, RandomComponent, ColorComponent>(std::move(entityManager)),
      m_transformSystem(std::move(transformSystem)) {}

GraphicsSystem::~GraphicsSystem() {
    // A window still open here (phase 6 never ran) is closed with its GL objects first.
    if (m_window != nullptr) shutdown();
}

Core::SystemStatus GraphicsSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Initialize) return init();
    if (phase == Core::Phases::Shutdown) {
        shutdown();
        return Core::SystemStatus::Continue;
    }
    const bool perFrame = phase == Core::Phases::Update || phase == Core::Phases::Render || phase == Core::Phases::Present;
    if (!perFrame) return Core::SystemStatus::Continue;
    if (m_window == nullptr) {
        // Start-up failed or the window is gone: there is nothing to run a frame on.
        logCritical.log("Graphics system has no window; stopping");
        return Core::SystemStatus::Stop;
    }
    if (phase == Core::Phases::Update) {
        if (glfwWindowShouldClose(m_window)) {
            logCritical.log("Window was closed (non issue)");
            return Core::SystemStatus::Stop;
        }
        glfwPollEvents();
        glfwGetWindowSize(m_window, &m_windowSize[0], &m_windowSize[1]);
        return Core::SystemStatus::Continue;
    }
    if (phase == Core::Phases::Render) return renderGraphics();
    present();
    return Core::SystemStatus::Continue;
}

Core::SystemStatus GraphicsSystem::init() {
    if (m_window != nullptr) {
        logError.log("Graphics system reinitialized");
        return Core::SystemStatus::AlreadyInitialized;
    }
    m_window = openWindow(m_windowSize[0], m_windowSize[1], "Tavora");
    if (m_window == nullptr) return Core::SystemStatus::Stop;
    glfwSwapInterval(1);
    m_lastPresent = std::chrono::steady_clock::now();
    return Core::SystemStatus::Continue;
}

void GraphicsSystem::shutdown() {
    m_drawOrder.clear();
    if (m_window == nullptr) return;
    m_drawPieces.release();
    releaseAllGLObjects();
    m_instanceBuffer.releaseGL();
    setHasContext(false);
    glfwDestroyWindow(m_window);
    m_window = nullptr;
    glfwTerminate();
}

void GraphicsSystem::present() {
    glfwSwapBuffers(m_window);
    if (m_frameRateCap <= 0.0) return;
    // Swaps may return at once (a virtual display does not wait for a refresh), so the
    // frame is also held to the cap by sleeping away what is left of its time.
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / m_frameRateCap));
    const auto next = m_lastPresent + interval;
    const auto now = std::chrono::steady_clock::now();
    if (now < next) {
        std::this_thread::sleep_until(next);
        m_lastPresent = next;
    } else {
        m_lastPresent = now;
    }
}

void GraphicsSystem::setFullscreen(bool on) {
    if (on == m_fullscreen) return;
    if (m_window == nullptr) {
        logError.log("Fullscreen switch asked for before the window exists");
        return;
    }
    // The window library asks the display for its modes as if the connection were alive;
    // once the display is gone it reads through what it did not get and crashes. A lost
    // window keeps its mode, and the frame loop ends as for any lost window.
    if (!Platform::checkGameWindow()) {
        logWarn.log("Fullscreen not switched: the window is lost");
        return;
    }
    m_fullscreen = on;
    if (on) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        if (mode == nullptr) {
            logError.log("No monitor to go fullscreen on");
            m_fullscreen = false;
            return;
        }
        glfwGetWindowPos(m_window, &m_windowedPosition[0], &m_windowedPosition[1]);
        glfwSetWindowSize(m_window, mode->width, mode->height);
        glfwSetWindowMonitor(m_window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        m_windowSize = {mode->width, mode->height};
        glViewport(0, 0, mode->width, mode->height);
        return;
    }
    glfwSetWindowMonitor(m_window, nullptr, m_windowedPosition[0], m_windowedPosition[1], m_windowedSize[0],
                         m_windowedSize[1], 0);
    m_windowSize = m_windowedSize;
    glViewport(0, 0, m_windowedSize[0], m_windowedSize[1]);
}

Core::SystemStatus GraphicsSystem::renderGraphics() {
    queueInstances();
    glClear(GL_COLOR_BUFFER_BIT);
    if (collectAndUpload()) {
        drawMaterials();
        return Core::SystemStatus::Continue;
    }
    // Asked to stop during the upload: the laid-out draws are dropped with the frame.
    auto& materials = ResourceCache<Material, MaterialKey>::instance();
    for (const auto& [layer, id] : m_drawOrder) materials.get(id).m_drawList.clear();
    return Core::SystemStatus::Continue;
}

void GraphicsSystem::queueInstances() {
    // Walks `length` entries; componentOf(index) is the entry's component or null, idOf its
    // entity. The state stays in locals of this one loop, so that it and the table it reads
    // stay in registers; the ids go to a buffer that only grows.
    const auto countRuns = [this](std::size_t length, const auto& idOf, const auto& componentOf) {
        Core::EntityId* next = m_spriteIds.data() + m_spriteCount;
        Core::EntityId* end = m_spriteIds.data() + m_spriteIds.size();
        Core::EntityId* runStart = next;
        Batch* batch = nullptr;
        ResourceId lastMaterial = 0;
        const MeshPackage* lastPackage = nullptr;
        int lastFirst = 0;
        int lastMode = 0;
        std::size_t index = 0;
        while (index < length) {
            // The common case, free of calls so that the table's storage stays in
            // registers: an enabled sprite of the open run, with room for its id.
            for (; index < length; ++index) {
                const GraphicsComponent* graphics = componentOf(index);
                if (graphics == nullptr || !graphics->m_enabled) continue;
                const MeshHandle& mesh = graphics->m_mesh;
                if (batch == nullptr || graphics->m_material.id() != lastMaterial ||
                    mesh.m_package.get() != lastPackage || mesh.m_first != lastFirst || mesh.m_mode != lastMode ||
                    next == end) {
                    break;
                }
                *next++ = idOf(index);
            }
            if (index == length) break;

            // Neighbouring sprites mostly share material and mesh (same package, first
            // vertex and mode): their batch is looked up once, and takes the run's count
            // when the run ends.
            GraphicsComponent& graphics = *componentOf(index);
            const MeshHandle& mesh = graphics.m_mesh;
            if (batch == nullptr || graphics.m_material.id() != lastMaterial || mesh.m_package.get() != lastPackage ||
                mesh.m_first != lastFirst || mesh.m_mode != lastMode) {
                // Made at the first enabled sprite: with nothing to draw, missing
                // transform containers are no error.
                if (!m_frameTransforms) m_frameTransforms.emplace(*m_transformSystem);
                if (batch != nullptr) {
                    m_spriteRuns.back().count = static_cast<std::uint64_t>(next - runStart);
                    batch->m_reserved += m_spriteRuns.back().count;
                }
                batch = &graphics.m_material.get().batchEntry(mesh);
                lastMaterial = graphics.m_material.id();
                lastPackage = mesh.m_package.get();
                lastFirst = mesh.m_first;
                lastMode = mesh.m_mode;
                runStart = next;
                m_spriteRuns.push_back(SpriteRun{batch, 0, 0});
            }
            if (next == end) {
                const auto used = static_cast<std::size_t>(next - m_spriteIds.data());
                const auto opened = static_cast<std::size_t>(runStart - m_spriteIds.data());
                m_spriteIds.resize(std::max<std::size_t>(64, m_spriteIds.size() * 2));
                next = m_spriteIds.data() + used;
                runStart = m_spriteIds.data() + opened;
                end = m_spriteIds.data() + m_spriteIds.size();
            }
            *next++ = idOf(index);
            ++index;
        }
        if (batch != nullptr) {
            m_spriteRuns.back().count = static_cast<std::uint64_t>(next - runStart);
            batch->m_reserved += m_spriteRuns.back().count;
        }
        m_spriteCount = static_cast<std::size_t>(next - m_spriteIds.data());
    };

    Core::ComponentContainer<GraphicsComponent>& sprites = table<GraphicsComponent>();
    if (auto* dense = dynamic_cast<Core::ComponentTable<GraphicsComponent>*>(&sprites)) {
        // Nothing in the walk adds or removes a component, so the length holds.
        countRuns(
            dense->length(), [](std::size_t index) { return static_cast<Core::EntityId>(index); },
            [dense](std::size_t index) { return dense->find(static_cast<Core::EntityId>(index)); });
        return;
    }
    std::vector<std::pair<Core::EntityId, GraphicsComponent*>> entries;
    sprites.each([&](Core::EntityId id, GraphicsComponent& graphics) {
        entries.emplace_back(id, &graphics);
        return false;
    });
    countRuns(
        entries.size(), [&](std::size_t index) { return entries[index].first; },
        [&](std::size_t index) { return entries[index].second; });
}

bool GraphicsSystem::collectAndUpload() {
    auto& materials = ResourceCache<Material, MaterialKey>::instance();
    materials.forEach([this](ResourceId id, auto& entry) { m_drawOrder.emplace(entry.resource->m_layer, id); });

    std::vector<Material*> laidOut;
    for (auto it = m_drawOrder.begin(); it != m_drawOrder.end();) {
        if (!materials.contains(it->second)) {
            m_unlinkedMaterials.erase(it->second);
            it = m_drawOrder.erase(it);
            continue;
        }
        Material& material = materials.get(it->second);
        if (material.m_program.get().linked()) {
            material.layoutBatches(m_instanceBuffer);
        } else {
            // Its sprites would be drawn with whichever program was current before.
            if (m_unlinkedMaterials.insert(it->second).second) {
                const ProgramKey& program = materials.getKey(it->second).m_program;
                logError.log("Material ", it->second, " is not drawn: its program (", program.m_vertex.m_filename,
                             ", ", program.m_fragment.m_filename, ") did not link");
            }
            for (auto& entry : material.m_batches) entry.second.m_next = notDrawn;
        }
        laidOut.push_back(&material);
        ++it;
    }
    for (SpriteRun& run : m_spriteRuns) {
        run.first = run.batch->m_next;
        if (run.first != notDrawn) run.batch->m_next += run.count;
        run.batch = nullptr;
    }
    for (Material* material : laidOut) material->finishBatches();

    const bool uploaded =
        m_instanceBuffer.upload([this](InstanceData* records) { writeSprites(records); }, m_stopRequested);
    m_spriteRuns.clear();
    m_spriteCount = 0;
    m_frameTransforms.reset();
    return uploaded;
}

void GraphicsSystem::writeSprites(InstanceData* records) {
    if (!m_frameTransforms) return;
    const SpriteRecordWriter writer(*entityManager(), *m_frameTransforms, &m_colorIndex);
    const Core::EntityId* ids = m_spriteIds.data();
    for (const SpriteRun& run : m_spriteRuns) {
        if (run.first != notDrawn) writer.write(ids, run.count, records + run.first);
        ids += run.count;
    }
}

void GraphicsSystem::drawMaterials() {
    auto& materials = ResourceCache<Material, MaterialKey>::instance();
    m_drawPieces.beginFrame(m_stopRequested);
    for (const auto& [layer, id] : m_drawOrder) drawMaterial(materials.get(id), m_instanceBuffer, *this, m_drawPieces);
    m_drawPieces.endFrame();
}

void drawMaterial(Material& material, InstanceBuffer& buffer, GraphicsSystem& graphics, DrawPieces& pieces) {
    // glUseProgram refuses a program that did not link and keeps the previous one current.
    if (!material.m_program.get().linked() || pieces.stopped()) {
        material.m_drawList.clear();
        return;
    }
    const GLuint program = material.m_program.get().m_id;
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "worldScale"), graphics.m_worldScale.x, graphics.m_worldScale.y);
    glUniform2f(glGetUniformLocation(program, "cameraOffset"), graphics.m_cameraOffset.x, graphics.m_cameraOffset.y);
    glUniform1f(glGetUniformLocation(program, "time"), static_cast<float>(totalTime));
    if (material.m_texture) {
        const Texture& texture = material.m_texture->get();
        glBindTexture(texture.m_target, texture.m_id);
    }
    for (const DrawEntry& entry : material.m_drawList) {
        glBindVertexArray(entry.m_mesh.m_package->m_vertexArray);
        if (!pieces.draw(entry, buffer)) break;
    }
    material.m_drawList.clear();
}

}  // namespace GL
