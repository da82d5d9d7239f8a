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
    m_batches[mesh].push_back(instance);
}

void Material::collectBatches(InstanceBuffer& buffer) {
    for (auto& [mesh, instances] : m_batches) {
        const std::uint64_t first = buffer.m_instances.size();
        buffer.m_instances.insert(buffer.m_instances.end(), instances.begin(), instances.end());
        m_drawList.push_back(DrawEntry{mesh, first, static_cast<int>(instances.size())});
    }
    m_batches.clear();
}

void acquireMaterial(MaterialHandle& handle, const MaterialKey& key) {
    const MaterialHandle acquired = MaterialHandle::acquire(key);
    handle = acquired;
}

}  // namespace GL
