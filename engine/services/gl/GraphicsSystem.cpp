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
#include "engine/services/gl/GLContext.h"
#include "engine/services/gl/RandomComponent.h"
#include "engine/services/gl/WindowSupport.h"

namespace GL {

namespace {

// The containers a sprite's instance reads, bound once per frame.
struct InstanceSources {
    Core::ComponentLookup<RandomComponent> randoms;
    Core::ComponentLookup<ColorComponent> colors;
    Core::ComponentLookup<SubTexture> subTextures;
};

InstanceData makeInstance(Core::EntityId id, const TransformSystem::WorldTransform& world,
                          const InstanceSources& sources) {
    InstanceData instance;
    instance.x = world.position.x;
    instance.y = world.position.y;
    instance.rotation = world.rotation;
    instance.scaleX = world.scale.x;
    instance.scaleY = world.scale.y;
    if (const SubTexture* sub = sources.subTextures.find(id)) {
        const glm::vec2 step = sub->m_uv2 - sub->m_uv1 + sub->m_padding;
        instance.u0 = sub->m_uv1.x + step.x * static_cast<float>(sub->index.x);
        instance.u1 = sub->m_uv2.x + step.x * static_cast<float>(sub->index.x);
        instance.v0 = sub->m_uv1.y + step.y * static_cast<float>(sub->index.y);
        instance.v1 = sub->m_uv2.y + step.y * static_cast<float>(sub->index.y);
    }
    if (const RandomComponent* random = sources.randoms.find(id)) {
        instance.random = static_cast<std::uint32_t>(random->m_value);
    }
    if (const ColorComponent* color = sources.colors.find(id)) {
        const glm::vec4& c = *color;
        instance.r = c.r;
        instance.g = c.g;
        instance.b = c.b;
        instance.a = c.a;
    }
    return instance;
}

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
    glfwSetErrorCallback(glfwErrorCallback);
    if (glfwInit() != GLFW_TRUE) {
        logError.log("Failed to initialize glfw");
        return Core::SystemStatus::Stop;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    m_window = glfwCreateWindow(m_windowSize[0], m_windowSize[1], "Tavora", nullptr, nullptr);
    if (m_window == nullptr) {
        glfwTerminate();
        logError.log("Failed to create glfw window");
        return Core::SystemStatus::Stop;
    }
    glfwMakeContextCurrent(m_window);
    glewExperimental = GL_TRUE;
    const GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        logCritical.log("Failed to initialize glew");
        logCritical.log(reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        // No usable context: close the window so no later phase draws into it.
        glfwDestroyWindow(m_window);
        m_window = nullptr;
        glfwTerminate();
        return Core::SystemStatus::Stop;
    }
    // GLEW's loader can leave a harmless GL_INVALID_ENUM behind on core profiles.
    while (glGetError() != GL_NO_ERROR) {
    }
    setHasContext(true);
    glfwSwapInterval(1);
    glfwSetWindowSizeCallback(m_window, windowSizeCallback);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_lastPresent = std::chrono::steady_clock::now();
    return Core::SystemStatus::Continue;
}

void GraphicsSystem::shutdown() {
    m_drawOrder.clear();
    if (m_window == nullptr) return;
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
    collectAndUpload();
    drawMaterials();
    return Core::SystemStatus::Continue;
}

void GraphicsSystem::queueInstances() {
    // Made at the first enabled sprite: with nothing to draw, missing transform
    // containers are no error.
    m_frameTransforms.reset();

    // Neighbouring sprites mostly share material and mesh: their batch is looked up once.
    ResourceId lastMaterial = 0;
    const MeshHandle* lastMesh = nullptr;
    Batch* batch = nullptr;
    table<GraphicsComponent>().each([&](Core::EntityId, GraphicsComponent& graphics) {
        if (!graphics.m_enabled) return false;
        if (batch == nullptr || graphics.m_material.id() != lastMaterial || !(graphics.m_mesh == *lastMesh)) {
            batch = &graphics.m_material.get().batchEntry(graphics.m_mesh);
            lastMaterial = graphics.m_material.id();
            lastMesh = &graphics.m_mesh;
            m_spriteRuns.push_back(SpriteRun{batch, 0, 0});
        }
        if (!m_frameTransforms) m_frameTransforms.emplace(*m_transformSystem);
        ++batch->m_reserved;
        ++m_spriteRuns.back().count;
        return false;
    });
}

void GraphicsSystem::collectAndUpload() {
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

    m_instanceBuffer.upload([this](InstanceData* records) { writeSprites(records); });
    m_spriteRuns.clear();
    m_frameTransforms.reset();
}

void GraphicsSystem::writeSprites(InstanceData* records) {
    Core::EntityManager& manager = *entityManager();
    const auto subTextureTable = manager.findTable(Core::typeHashOf<SubTexture>());
    const InstanceSources sources{
        Core::ComponentLookup<RandomComponent>(&table<RandomComponent>()),
        Core::ComponentLookup<ColorComponent>(&table<ColorComponent>()),
        Core::ComponentLookup<SubTexture>(static_cast<Core::ComponentContainer<SubTexture>*>(subTextureTable.get()))};

    auto run = m_spriteRuns.begin();
    std::uint64_t inRun = 0;
    if (m_frameTransforms) {
        const TransformSystem::Reader& transforms = *m_frameTransforms;
        table<GraphicsComponent>().each([&](Core::EntityId id, GraphicsComponent& graphics) {
            if (!graphics.m_enabled) return false;
            if (run == m_spriteRuns.end()) return true;
            if (run->first != notDrawn) {
                records[run->first + inRun] = makeInstance(id, transforms.world(id), sources);
            }
            if (++inRun == run->count) {
                ++run;
                inRun = 0;
            }
            return false;
        });
    }
    // Sprites counted but no longer there (changed between the two calls) leave
    // plain records behind rather than stale memory.
    for (; run != m_spriteRuns.end(); ++run, inRun = 0) {
        if (run->first == notDrawn) continue;
        std::fill(records + run->first + inRun, records + run->first + run->count, InstanceData{});
    }
}

void GraphicsSystem::drawMaterials() {
    auto& materials = ResourceCache<Material, MaterialKey>::instance();
    for (const auto& [layer, id] : m_drawOrder) drawMaterial(materials.get(id), m_instanceBuffer, *this);
}

void drawMaterial(Material& material, InstanceBuffer& buffer, GraphicsSystem& graphics) {
    // glUseProgram refuses a program that did not link and keeps the previous one current.
    if (!material.m_program.get().linked()) {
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
        buffer.bindAttributes(entry.m_firstInstance);
        glDrawArraysInstanced(static_cast<GLenum>(entry.m_mesh.m_mode), entry.m_mesh.m_first, entry.m_mesh.m_count,
                              entry.m_instanceCount);
    }
    material.m_drawList.clear();
}

}  // namespace GL
