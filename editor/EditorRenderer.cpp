/*
 * Turns each frame's GraphicsComponents into instanced draws. queueInstances builds every enabled
 * entity's record with instanceOf and adds it to its material's per-mesh batch. collectAndUpload
 * moves each live material's batches into the one shared instance buffer as draw entries and
 * uploads it. drawMaterials then issues one instanced draw per entry, material by material in list
 * order. The list holds materials weakly, so one nobody holds is dropped before collecting, and in
 * editor mode the frame goes into the framebuffer made by resizeRenderTarget.
 */
#include "editor/EditorRenderer.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Logger.h"
#include "engine/core/SubTexture.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/TransformSystem.h"
#include "engine/services/gl/GLContext.h"
#include "engine/services/gl/RandomComponent.h"
#include "engine/services/gl/Shader.h"
#include "engine/services/gl/WindowSupport.h"
#include "platform/WindowSystemErrors.h"

namespace EditorGL {

namespace {

// The engine's mesh packages also declare a colour input at location 7; the editor's
// records have none, so it is switched off before each draw.
constexpr GLuint colourAttribute = 7;

}  // namespace

// Each entry records where its batch starts in the shared store: with 10 instances already stored,
// a batch of 3 becomes entry {mesh, 10, 3} and the store grows to 13. Empty batches get no entry,
// and clearing the map leaves the next frame with no batches.
void Material::collectBatches(InstanceBuffer& buffer) {
    for (auto& [mesh, records] : m_batches) {
        if (records.empty()) continue;
        m_drawList.push_back(DrawEntry{mesh, buffer.m_instances.size(), static_cast<int>(records.size())});
        buffer.m_instances.insert(buffer.m_instances.end(), records.begin(), records.end());
    }
    m_batches.clear();
}

// A strict order for std::sort: two live materials compare by layer, a live one comes before an
// expired one, and two expired ones are equal.
bool materialLayerLess(const std::weak_ptr<Material>& a, const std::weak_ptr<Material>& b) {
    const auto left = a.lock();
    const auto right = b.lock();
    if (!left || !right) return static_cast<bool>(left) && !right;
    return left->m_layer < right->m_layer;
}

// Both corners move by the cell index times the size of cell (0, 0): uv1 (0, 0), uv2 (0.25, 0.5)
// and index (2, 1) give u 0.5 to 0.75 and v 0.5 to 1.0.
void subTextureRectangle(const SubTexture& cell, InstanceData& instance) {
    const glm::vec2 step = cell.m_uv2 - cell.m_uv1;
    instance.u0 = cell.m_uv1.x + step.x * static_cast<float>(cell.index.x);
    instance.v0 = cell.m_uv1.y + step.y * static_cast<float>(cell.index.y);
    instance.u1 = cell.m_uv2.x + step.x * static_cast<float>(cell.index.x);
    instance.v1 = cell.m_uv2.y + step.y * static_cast<float>(cell.index.y);
}

GraphicsSystem::GraphicsSystem(std::shared_ptr<Core::EntityManager> entityManager,
                               std::shared_ptr<TransformSystem> transformSystem)
    : Core::System<GraphicsComponent, RandomComponent>(std::move(entityManager)),
      m_transformSystem(std::move(transformSystem)) {}

GraphicsSystem::~GraphicsSystem() {
    if (m_window != nullptr) shutdown();
}

// Phases not handled here return Continue, and the per-frame ones need a window, without which the
// loop is told to stop.
Core::SystemStatus GraphicsSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Initialize) return init();
    if (phase == Core::Phases::Shutdown) {
        shutdown();
        return Core::SystemStatus::Continue;
    }
    const bool perFrame = phase == Core::Phases::Update || phase == Core::Phases::Render || phase == Core::Phases::Present;
    if (!perFrame) return Core::SystemStatus::Continue;
    if (m_window == nullptr) {
        logCritical.log("Graphics system has no window; stopping");
        return Core::SystemStatus::Stop;
    }
    if (phase == Core::Phases::Update) {
        if (glfwWindowShouldClose(m_window)) {
            logCritical.log("Window was closed (non issue)");
            return Core::SystemStatus::Stop;
        }
        glfwPollEvents();
        // Also while the editor draws into its target: the toolbar and the hover test
        // work in window pixels.
        std::array<int, 2> size{};
        glfwGetFramebufferSize(m_window, &size[0], &size[1]);
        // A window destroyed by another program, or gone with its display, is found here at
        // the latest; the size read then is whatever the window library had at hand. The
        // frame ends as after a close, before anything is drawn for a window that is gone.
        if (Platform::gameWindowLost()) return Core::SystemStatus::Stop;
        // Stored only after the lost-window check, so hover and toolbar never take a size read
        // from a window that is gone.
        m_windowSize = size;
        return Core::SystemStatus::Continue;
    }
    if (phase == Core::Phases::Render) return renderGraphics();
    glfwSwapBuffers(m_window);
    return Core::SystemStatus::Continue;
}

Core::SystemStatus GraphicsSystem::init() {
    if (m_window != nullptr) {
        logError.log("Graphics system reinitialized");
        return Core::SystemStatus::AlreadyInitialized;
    }
    m_window = GL::openWindow(windowWidth, windowHeight, "Simple example");
    if (m_window == nullptr) return Core::SystemStatus::Stop;
    // A swap interval of 0 makes glfwSwapBuffers return without waiting for the display's refresh.
    glfwSwapInterval(0);
    glfwGetFramebufferSize(m_window, &m_windowSize[0], &m_windowSize[1]);
    return Core::SystemStatus::Continue;
}

void GraphicsSystem::shutdown() {
    m_materials.clear();
    if (m_window == nullptr) return;
    // GL objects are released while the window and its context still exist; the window is
    // destroyed and the library terminated last, and m_window is reset so the destructor does not
    // shut down again.
    releaseRenderTarget();
    GL::releaseAllGLObjects();
    m_instanceBuffer.releaseGL();
    GL::setHasContext(false);
    glfwDestroyWindow(m_window);
    m_window = nullptr;
    glfwTerminate();
}

void GraphicsSystem::addMaterial(const std::shared_ptr<Material>& material) {
    m_materials.push_back(material);
    m_sortMaterials = true;
}

InstanceData GraphicsSystem::instanceOf(Core::EntityId id) const {
    // Fields not set here keep InstanceData's defaults: without a SubTexture the UV rectangle is
    // the whole texture, 0 to 1, and without a RandomComponent the random bits are 0.
    InstanceData instance;
    const glm::vec2 position = m_transformSystem->getWorldPosition(id);
    const glm::vec2 scale = m_transformSystem->getWorldScale(id);
    instance.x = position.x;
    instance.y = position.y;
    instance.rotation = m_transformSystem->getWorldRotation(id);
    instance.scaleX = scale.x;
    instance.scaleY = scale.y;
    if (const auto cell = m_transformSystem->table<SubTexture>().get(id)) subTextureRectangle(**cell, instance);
    if (const auto random = table<RandomComponent>().get(id)) instance.random = (*random)->m_value;
    return instance;
}

Core::SystemStatus GraphicsSystem::renderGraphics() {
    // In editor mode the target is bound before the clear, so the clear and every draw of the
    // frame go into the off-screen texture.
    if (m_editorMode == 1) glBindFramebuffer(GL_FRAMEBUFFER, m_renderFramebuffer);
    queueInstances();
    glClear(GL_COLOR_BUFFER_BIT);
    collectAndUpload();
    drawMaterials();
    if (m_editorMode == 1) {
        const GLenum attachment = GL_COLOR_ATTACHMENT0;
        // Framebuffer 0 is bound again afterwards so the editor's own drawing reaches the window.
        glDrawBuffers(1, &attachment);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return Core::SystemStatus::Continue;
}

void GraphicsSystem::queueInstances() {
    table<GraphicsComponent>().forEach([this](Core::EntityId id, GraphicsComponent& graphics) {
        if (graphics.m_enabled && graphics.m_material) graphics.m_material->addInstance(graphics.m_mesh, instanceOf(id));
        return false;
    });
}

void GraphicsSystem::collectAndUpload() {
    // Released materials leave the list; the order of the others is kept.
    m_materials.erase(std::remove_if(m_materials.begin(), m_materials.end(),
                                     [](const std::weak_ptr<Material>& material) { return material.expired(); }),
                      m_materials.end());
    // The lock cannot fail here, as expired materials were just removed. Collecting before sorting
    // means the sort changes only the order materials are drawn in, not the store offsets their
    // entries hold.
    for (const auto& weak : m_materials) weak.lock()->collectBatches(m_instanceBuffer);
    if (m_sortMaterials) std::sort(m_materials.begin(), m_materials.end(), materialLayerLess);
    m_instanceBuffer.upload();
}

void GraphicsSystem::drawMaterials() {
    for (const auto& weak : m_materials) {
        const std::shared_ptr<Material> material = weak.lock();
        if (!material) continue;
        const GL::Program& program = material->m_program.get();
        if (!program.linked()) {
            // glUseProgram would keep the previous program: the sprites would be drawn wrongly.
            material->m_drawList.clear();
            continue;
        }
        glUseProgram(program.m_id);
        glUniform2f(glGetUniformLocation(program.m_id, "worldScale"), m_worldScale.x, m_worldScale.y);
        glUniform2f(glGetUniformLocation(program.m_id, "cameraOffset"), m_cameraOffset.x, m_cameraOffset.y);
        glUniform1f(glGetUniformLocation(program.m_id, "time"), static_cast<float>(totalTime));
        if (material->m_texture) {
            const GL::Texture& texture = material->m_texture->get();
            glBindTexture(texture.m_target, texture.m_id);
        }
        for (const DrawEntry& entry : material->m_drawList) {
            glBindVertexArray(entry.m_mesh.m_package->m_vertexArray);
            glDisableVertexAttribArray(colourAttribute);
            // Attributes 3 to 6 start at the entry's first instance, so each draw reads only its
            // own batch from the shared buffer.
            m_instanceBuffer.bindAttributes(entry.m_firstInstance);
            glDrawArraysInstanced(static_cast<GLenum>(entry.m_mesh.m_mode), entry.m_mesh.m_first, entry.m_mesh.m_count,
                                  entry.m_instanceCount);
        }
        // Emptied after drawing so the next frame's collect starts a fresh list.
        material->m_drawList.clear();
    }
}

void GraphicsSystem::releaseRenderTarget() {
    // Both names are zeroed, so resizeRenderTarget sees that no target exists and a second release
    // deletes nothing.
    if (m_renderFramebuffer != 0) glDeleteFramebuffers(1, &m_renderFramebuffer);
    if (m_renderTexture != 0) glDeleteTextures(1, &m_renderTexture);
    m_renderFramebuffer = 0;
    m_renderTexture = 0;
}

void GraphicsSystem::resizeRenderTarget(int width, int height) {
    glViewport(0, 0, width, height);
    // A size below 1 is raised for the texture only: (0, 300) gives a 1 x 300 target while the
    // viewport stays 0 x 300.
    const bool usable = width >= 1 && height >= 1;
    const std::array<int, 2> size{usable ? width : 1, usable ? height : 1};
    // The same size with an existing framebuffer keeps the target; any other call rebuilds it.
    if (size == m_renderTargetSize && m_renderFramebuffer != 0) return;
    m_renderTargetSize = size;
    releaseRenderTarget();
    glGenFramebuffers(1, &m_renderFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_renderFramebuffer);
    glGenTextures(1, &m_renderTexture);
    glBindTexture(GL_TEXTURE_2D, m_renderTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size[0], size[1], 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_renderTexture, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Checked while the new framebuffer is still bound; both bindings are back to 0 before either
    // outcome.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        // Drawing would go nowhere; the editor's game view gets no picture instead of a stale one.
        releaseRenderTarget();
        // The size is reset too, so renderTargetSize reports no target.
        m_renderTargetSize = {0, 0};
        throw std::runtime_error("Failed to setup opengl for texture drawing!");
    }
}

}  // namespace EditorGL
