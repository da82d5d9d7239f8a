// Meshes: a mesh package is one vertex buffer and one vertex array holding several small
// meshes (a unit quad and the like); a `GL::MeshHandle` names one mesh's range of
// vertices and shares the package, which lives as long as any handle to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace GL {

constexpr unsigned int glTriangles = 4;  // GL_TRIANGLES

// 32 bytes, uploaded unchanged: position at byte 0, texture coordinate at 8, colour at 16.
struct Vertex {
    glm::vec2 m_position{0.0f, 0.0f};
    glm::vec2 m_uv{0.0f, 0.0f};
    glm::vec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(Vertex) == 32, "the vertex buffer layout is 32 bytes a vertex");

struct CPUMesh {
    std::vector<Vertex> m_vertices;
    unsigned int m_primitive = glTriangles;
};

// The "CPUMesh" record: a mesh with its name.
struct CPUMeshRead {
    std::string m_name;
    std::vector<Vertex> m_vertices;
    unsigned int m_primitive = glTriangles;
};

// The "MeshPackage" record: its meshes in data order.
struct MeshPackageRead {
    std::vector<CPUMeshRead> m_meshes;
};

// The GL objects of a package. Per-vertex attributes 0-2 come from the vertex buffer;
// the per-instance attributes 3-7 are declared here and fed by the renderer from its
// shared instance buffer at draw time.
class MeshPackage {
public:
    MeshPackage() = default;
    ~MeshPackage();
    MeshPackage(const MeshPackage&) = delete;
    MeshPackage& operator=(const MeshPackage&) = delete;

    // Deletes the buffer and vertex array now (while the context exists).
    void releaseGL();

    unsigned int m_vertexBuffer = 0;
    unsigned int m_vertexArray = 0;
};

struct MeshHandle {
    std::shared_ptr<MeshPackage> m_package;
    int m_first = 0;
    int m_count = 0;
    int m_mode = static_cast<int>(glTriangles);
};

// Two handles are one batch when they share the package, the first vertex and the mode.
inline bool operator==(const MeshHandle& a, const MeshHandle& b) {
    return a.m_package == b.m_package && a.m_first == b.m_first && a.m_mode == b.m_mode;
}
inline bool operator!=(const MeshHandle& a, const MeshHandle& b) { return !(a == b); }

struct MeshHandleHash {
    std::size_t operator()(const MeshHandle& mesh) const;
};

using MeshMap = std::unordered_map<std::string, MeshHandle>;

// Builds one GL package for all meshes, in list order, and maps each name to its range.
// A repeated name keeps its first mesh; the later one's vertices stay in the buffer.
MeshMap makeMeshPackage(const MeshPackageRead& read);

CPUMesh makeCPUMesh(const CPUMeshRead& read);

// Deletes the GL objects of every package still alive (called before the context goes).
void releaseAllMeshPackagesGL();

}  // namespace GL
