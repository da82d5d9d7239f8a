/*
 * Compares and hashes material keys, and keeps a material's per-mesh instance batches. Instances
 * gather per mesh during a frame, layoutBatches turns each batch into one draw entry over the
 * shared instance buffer, and finishBatches empties the map while keeping the emptied vectors as
 * spares.
 */
#include "engine/services/gl/Material.h"

namespace GL {

bool operator==(const MaterialKey& a, const MaterialKey& b) {
    return a.m_texture == b.m_texture && a.m_program == b.m_program && a.m_layer == b.m_layer;
}

std::uint64_t hashMaterialKey(const MaterialKey& key) {
    std::uint64_t seed = 0;
    hashCombine(seed, key.m_texture ? hashTextureKey(*key.m_texture) : 0);
    hashCombine(seed, hashProgramKey(key.m_program));
    hashCombine(seed, fnv1aOf(key.m_layer));
    return seed;
}

Material::Material(const MaterialKey& key) : m_program(ProgramHandle::acquire(key.m_program)), m_layer(key.m_layer) {
    if (key.m_texture) m_texture = TextureHandle::acquire(*key.m_texture);
}

void Material::addInstance(const MeshHandle& mesh, const InstanceData& instance) {
    batchFor(mesh).push_back(instance);
}

Batch& Material::batchEntry(const MeshHandle& mesh) {
    // added is true only for a mesh new this frame; it then takes a spare vector, whose clear
    // drops the earlier frame's records but keeps the capacity.
    auto [entry, added] = m_batches.try_emplace(mesh);
    if (added && !m_spareBatches.empty()) {
        entry->second.m_records = std::move(m_spareBatches.back());
        entry->second.m_records.clear();
        m_spareBatches.pop_back();
    }
    return entry->second;
}

void Material::collectBatches(InstanceBuffer& buffer) {
    layoutBatches(buffer);
    finishBatches();
}

void Material::layoutBatches(InstanceBuffer& buffer) {
    for (auto& [mesh, batch] : m_batches) {
        // Read before queuing, so the draw starts at this batch's first record: with 10 records
        // queued already, 3 records and 2 reserved give a draw of 5 from index 10.
        const std::uint64_t first = buffer.queuedCount();
        buffer.queue(batch.m_records.data(), batch.m_records.size());
        batch.m_next = buffer.reserve(batch.m_reserved);
        m_drawList.push_back(DrawEntry{mesh, first, static_cast<int>(batch.m_records.size() + batch.m_reserved)});
    }
}

void Material::finishBatches() {
    for (auto& entry : m_batches) {
        // Moving a vector keeps its storage where it is: the queued records stay valid.
        m_spareBatches.push_back(std::move(entry.second.m_records));
    }
    m_batches.clear();
}

void acquireMaterial(MaterialHandle& handle, const MaterialKey& key) {
    // Acquiring into a temporary leaves handle with one reference: the assignment adds one and the
    // temporary's destructor drops its own, and when handle already held this id the assignment
    // does nothing and that destructor drops the extra.
    const MaterialHandle acquired = MaterialHandle::acquire(key);
    handle = acquired;
}

}  // namespace GL
