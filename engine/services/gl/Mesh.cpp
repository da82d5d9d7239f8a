/*
 * Builds mesh packages: each uploads the vertices of all its meshes into one buffer and one vertex
 * array, and the returned handles name ranges of it. Every package is tracked in a process-wide
 * set from creation to destruction, so releaseAllMeshPackagesGL can delete the GL objects of
 * packages still held. Each vertex array also declares the per-instance attributes, whose data the
 * renderer binds separately.
 */
#include "engine/services/gl/Mesh.h"

#include <GL/glew.h>

#include <cstddef>
#include <set>

#include "engine/services/gl/GLContext.h"
#include "engine/services/gl/Fnv1a.h"
#include "engine/services/gl/StandInResources.h"

namespace GL {

namespace {

// Every package alive, so their GL objects can be deleted before the context goes even
// while scenes still hold them.
std::set<MeshPackage*>& livePackages() {
    // Allocated and never freed, so packages destroyed during static teardown can still erase
    // themselves from it.
    static auto* packages = new std::set<MeshPackage*>();
    return *packages;
}

struct InstanceAttribute {
    GLuint location;
    GLint components;
    bool integer;
};

// The per-instance inputs, in the order of the instance record; each reads its own
// binding point, which the renderer points into the shared instance buffer.
constexpr InstanceAttribute instanceAttributes[] = {
    {3, 3, false},  // x, y, rotation
    {4, 4, false},  // UV rectangle
    {5, 2, false},  // scale
    {6, 1, true},   // random value: an integer, so no bit pattern turns into a NaN
    {7, 4, false},  // colour
};

}  // namespace

MeshPackage::~MeshPackage() {
    livePackages().erase(this);
    releaseGL();
}

void MeshPackage::releaseGL() {
    if (hasContext()) {
        if (m_vertexArray != 0) glDeleteVertexArrays(1, &m_vertexArray);
        if (m_vertexBuffer != 0) glDeleteBuffers(1, &m_vertexBuffer);
    }
    // The ids are zeroed even without a context, so a second call, such as the destructor after
    // releaseAllMeshPackagesGL, deletes nothing.
    m_vertexArray = 0;
    m_vertexBuffer = 0;
}

void releaseAllMeshPackagesGL() {
    for (MeshPackage* package : livePackages()) package->releaseGL();
}

std::size_t MeshHandleHash::operator()(const MeshHandle& mesh) const {
    const unsigned int vertexArray = mesh.m_package ? mesh.m_package->m_vertexArray : 0u;
    std::uint64_t seed = fnv1aOf(vertexArray);
    hashCombine(seed, fnv1aOf(static_cast<std::uint64_t>(mesh.m_first)));
    return static_cast<std::size_t>(seed);
}

CPUMesh makeCPUMesh(const CPUMeshRead& read) { return CPUMesh{read.m_vertices, read.m_primitive}; }

MeshMap makeMeshPackage(const MeshPackageRead& read) {
    auto package = std::make_shared<MeshPackage>();
    livePackages().insert(package.get());

    MeshMap meshes;
    meshes.reserve(read.m_meshes.size());
    std::vector<Vertex> vertices;
    for (const CPUMeshRead& mesh : read.m_meshes) {
        // Each mesh starts where the earlier ones end: a 6-vertex quad then a 3-vertex triangle
        // give first 0 count 6 and first 6 count 3.
        const MeshHandle handle{package, static_cast<int>(vertices.size()), static_cast<int>(mesh.m_vertices.size()),
                                static_cast<int>(mesh.m_primitive)};
        vertices.insert(vertices.end(), mesh.m_vertices.begin(), mesh.m_vertices.end());
        meshes.emplace(mesh.m_name, handle);
    }
    if (usingStandInResources()) return meshes;

    glGenBuffers(1, &package->m_vertexBuffer);
    glGenVertexArrays(1, &package->m_vertexArray);
    glBindVertexArray(package->m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, package->m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);

    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, m_position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, m_uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, m_color)));
    // The vertex array keeps the buffer captured by each glVertexAttribPointer call, so unbinding
    // GL_ARRAY_BUFFER here leaves attributes 0-2 intact.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    for (const InstanceAttribute& attribute : instanceAttributes) {
        glEnableVertexAttribArray(attribute.location);
        if (attribute.integer) {
            glVertexAttribIFormat(attribute.location, attribute.components, GL_UNSIGNED_INT, 0);
        } else {
            glVertexAttribFormat(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, 0);
        }
        // Each attribute reads from relative offset 0 of the binding point equal to its location,
        // and divisor 1 advances it once per instance rather than per vertex.
        glVertexAttribBinding(attribute.location, attribute.location);
        glVertexBindingDivisor(attribute.location, 1);
    }
    return meshes;
}

}  // namespace GL
