// What an entity draws: a material and one mesh of a package, and whether it is drawn.
// Copies share the material (one more reference each) and the mesh package.
#pragma once

#include <string>
#include <utility>

#include "engine/services/gl/Material.h"
#include "engine/services/gl/Mesh.h"

namespace GL {

// No default constructor: a component without a material and a mesh cannot be drawn (the
// renderer would fail on it every frame), so containers never make one on their own.
struct GraphicsComponent {
    GraphicsComponent(MaterialHandle material, MeshHandle mesh, bool enabled = true)
        : m_material(std::move(material)), m_mesh(std::move(mesh)), m_enabled(enabled) {}

    MaterialHandle m_material;
    MeshHandle m_mesh;
    bool m_enabled = true;
};

// The "C: Graphics" record: a "Material" archetype name and a mesh reference
// (scene name "=" package object name "=" mesh name).
struct GraphicsComponentRead {
    std::string m_materialArchetype;
    std::string m_mesh;
    bool m_enabled = true;
};

}  // namespace GL
