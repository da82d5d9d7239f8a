// The editor build's renderer: the engine's instanced sprite drawing (its shaders,
// programs, textures, mesh packages and instance buffer) with the editor's own records. It opens a fixed
// 900 x 900 window, draws 40-byte instances without colour (attributes 3 to 6), keeps
// materials as shared objects that register themselves here and are drawn in layer
// order, and can draw into an off-screen colour target instead of the window while the
// editor is shown. Materials are held weakly: one that nobody holds any more leaves the
// draw list at the next frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/System.h"
#include "engine/services/gl/InstanceBuffer.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/gl/Program.h"
#include "engine/services/gl/Texture.h"

struct GLFWwindow;
struct RandomComponent;
struct SubTexture;
class TransformSystem;

namespace EditorGL {

// One drawn sprite as the editor's shaders read it: 3 (x, y, rotation), 4 the UV
// rectangle, 5 scale, 6 the random bits.
struct InstanceData {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::uint32_t random = 0;
};
static_assert(sizeof(InstanceData) == 40, "the editor's instance record is 40 bytes");

}  // namespace EditorGL

namespace GL {

// The editor's records feed binding points 3 to 6 only: its shaders have no colour.
template <>
struct InstanceLayout<EditorGL::InstanceData> {
    static constexpr InstanceBinding bindings[] = {
        {3, offsetof(EditorGL::InstanceData, x)},
        {4, offsetof(EditorGL::InstanceData, u0)},
        {5, offsetof(EditorGL::InstanceData, scaleX)},
        {6, offsetof(EditorGL::InstanceData, random)},
    };
};

}  // namespace GL

namespace EditorGL {

// The frame's instances of every material in the engine's shared buffer, with the
// editor's 40-byte records: the store is filled by the materials and uploaded once a frame.
using InstanceBuffer = GL::BasicInstanceBuffer<InstanceData>;

struct DrawEntry {
    GL::MeshHandle m_mesh;
    std::uint64_t m_firstInstance = 0;
    int m_instanceCount = 0;
};

class Material {
public:
    Material(std::optional<GL::TextureHandle> texture, GL::ProgramHandle program, int layer)
        : m_texture(std::move(texture)), m_program(std::move(program)), m_layer(layer) {}

    void addInstance(const GL::MeshHandle& mesh, const InstanceData& instance) { m_batches[mesh].push_back(instance); }
    // Appends the batches to the buffer's store with one draw entry each, then empties them.
    void collectBatches(InstanceBuffer& buffer);

    std::optional<GL::TextureHandle> m_texture;
    std::unordered_map<GL::MeshHandle, std::vector<InstanceData>, GL::MeshHandleHash> m_batches;
    GL::ProgramHandle m_program;
    int m_layer = 0;
    std::vector<DrawEntry> m_drawList;
};

bool materialLayerLess(const std::weak_ptr<Material>& a, const std::weak_ptr<Material>& b);

// What an entity draws. No default: a component needs its material and mesh.
struct GraphicsComponent {
    GraphicsComponent(std::shared_ptr<Material> material, GL::MeshHandle mesh, bool enabled = true)
        : m_material(std::move(material)), m_mesh(std::move(mesh)), m_enabled(enabled) {}

    std::shared_ptr<Material> m_material;
    GL::MeshHandle m_mesh;
    bool m_enabled = true;
};

// The record "Material": a texture and a program, both as scene-object references
// ("scene=object"), and a layer.
struct MaterialRead {
    std::optional<std::string> m_textureName;
    std::string m_programName;
    int m_layer = 0;
};

// The record "C: Graphics": a material reference, a mesh reference
// ("scene=package object=mesh name") and the enabled flag.
struct GraphicsComponentRead {
    std::string m_materialName;
    std::string m_meshDataName;
    bool m_enabled = true;
};

class GraphicsSystem : public Core::System<GraphicsComponent, RandomComponent> {
public:
    static constexpr int windowWidth = 900;
    static constexpr int windowHeight = 900;

    GraphicsSystem(std::shared_ptr<Core::EntityManager> entityManager, std::shared_ptr<TransformSystem> transformSystem);
    ~GraphicsSystem() override;

    // 0 opens the window, 3 notices a close, polls events and notices a window that is
    // gone (destroyed by another program or lost with its display), 4 draws, 5 presents,
    // 6 closes the window.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Editor Graphics System"; }

    Core::SystemStatus init();
    Core::SystemStatus renderGraphics();
    void shutdown();

    void addMaterial(const std::shared_ptr<Material>& material);
    // Makes (or keeps, for the same size) the off-screen target; a size below 1 becomes 1.
    // The viewport takes the size as asked. std::runtime_error when GL refuses the target.
    void resizeRenderTarget(int width, int height);

    // The record of one entity: world placement, UV rectangle of its SubTexture (the whole
    // texture without one), the random bits.
    InstanceData instanceOf(Core::EntityId id) const;

    std::shared_ptr<TransformSystem> m_transformSystem;
    GLFWwindow* m_window = nullptr;
    InstanceBuffer m_instanceBuffer;
    bool m_sortMaterials = false;
    std::vector<std::weak_ptr<Material>> m_materials;
    glm::vec2 m_worldScale{0.75f, 0.75f};
    glm::vec2 m_cameraOffset{0.0f, 0.0f};
    std::array<int, 2> m_windowSize{windowWidth, windowHeight};
    // 0 draws into the window, 1 into the render target.
    int m_editorMode = 0;
    unsigned int m_renderTexture = 0;
    unsigned int m_renderFramebuffer = 0;
    std::array<int, 2> m_renderTargetSize{0, 0};

private:
    void queueInstances();
    void collectAndUpload();
    void drawMaterials();
    void releaseRenderTarget();
};

// Computes the UV rectangle of a cell: the step between cells is the size of cell (0, 0).
void subTextureRectangle(const SubTexture& cell, InstanceData& instance);

}  // namespace EditorGL
