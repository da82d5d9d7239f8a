// Materials: what a sprite is drawn with (a program, an optional texture and a layer
// that orders it against other materials), cached by `GL::MaterialKey`. Each frame the
// renderer and the text system add instances to a material per mesh; the renderer moves
// them into the shared instance buffer and draws them, one instanced draw per mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/services/gl/InstanceBuffer.h"
#include "engine/services/gl/InstanceData.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/gl/Program.h"
#include "engine/services/gl/ResourceCache.h"
#include "engine/services/gl/Texture.h"

namespace GL {

// The "Material" record: names of a "Texture" and a "Program" archetype, and a layer.
struct MaterialRead {
    std::optional<std::string> m_textureName;
    std::string m_programName;
    int m_layer = 0;
};

struct MaterialKey {
    std::optional<TextureKey> m_texture;
    ProgramKey m_program;
    int m_layer = 0;
};

bool operator==(const MaterialKey& a, const MaterialKey& b);
inline bool operator!=(const MaterialKey& a, const MaterialKey& b) { return !(a == b); }
std::uint64_t hashMaterialKey(const MaterialKey& key);

// One instanced draw: the mesh and the records of the shared buffer it takes.
struct DrawEntry {
    MeshHandle m_mesh;
    std::uint64_t m_firstInstance = 0;
    int m_instanceCount = 0;
};

// This frame's instances of one mesh: the records others queued (text), then the
// sprites the renderer writes straight into the shared buffer, in that order.
struct Batch {
    std::vector<InstanceData> m_records;
    // Sprite records reserved for this frame, and the index in the shared buffer of
    // the next one to write (set when the batches are laid out).
    std::uint64_t m_reserved = 0;
    std::uint64_t m_next = 0;
};

class Material {
public:
    // Acquires the key's program and, when it names one, its texture.
    explicit Material(const MaterialKey& key);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Queues one instance of the mesh for this frame.
    void addInstance(const MeshHandle& mesh, const InstanceData& instance);
    // This frame's instances of the mesh, created empty when the mesh has none yet.
    std::vector<InstanceData>& batchFor(const MeshHandle& mesh) { return batchEntry(mesh).m_records; }
    Batch& batchEntry(const MeshHandle& mesh);
    // Hands this frame's instances to the shared buffer for its next upload and records
    // one draw per mesh. The instances stay in this material's keeping until the next
    // frame's first batchFor, so upload the buffer before adding instances again.
    void collectBatches(InstanceBuffer& buffer);
    // collectBatches in two steps, for batches with reserved records: layoutBatches
    // queues the records, reserves room for the rest and sets each batch's m_next;
    // the batches stay until finishBatches empties them.
    void layoutBatches(InstanceBuffer& buffer);
    void finishBatches();

    std::optional<TextureHandle> m_texture;
    std::unordered_map<MeshHandle, Batch, MeshHandleHash> m_batches;
    // Emptied batch vectors kept for their capacity, so a steady scene does not
    // allocate its batches anew every frame. They name no mesh: a released mesh
    // package is not kept alive by them.
    std::vector<std::vector<InstanceData>> m_spareBatches;
    ProgramHandle m_program;
    int m_layer = 0;
    std::vector<DrawEntry> m_drawList;
};

using MaterialHandle = ResourceHandle<Material, MaterialKey>;

// Makes `handle` hold exactly one reference to the material of `key`, releasing what it
// held before.
void acquireMaterial(MaterialHandle& handle, const MaterialKey& key);

}  // namespace GL

namespace std {
template <>
struct hash<GL::MaterialKey> {
    size_t operator()(const GL::MaterialKey& key) const { return static_cast<size_t>(GL::hashMaterialKey(key)); }
};
}  // namespace std
