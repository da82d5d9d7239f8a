// What an entity draws: a material and one mesh of a package, and whether it is drawn.
// Copies share the material (one more reference each) and the mesh package.
#pragma once

#include <string>

#include "engine/services/gl/Material.h"
#include "engine/services/gl/Mesh.h"

namespace GL {

struct GraphicsComponent {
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
