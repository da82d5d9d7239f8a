#include "engine/services/gl/SpriteRecordWriter.h"

namespace GL {

namespace {

// False only for a container known to hold no component (or no container at all).
template <class T>
bool mayHoldAny(const Core::ComponentContainer<T>* container) {
    if (container == nullptr) return false;
    if (const auto* dense = dynamic_cast<const Core::ComponentTable<T>*>(container)) return dense->length() != 0;
    if (const auto* sparse = dynamic_cast<const Core::ComponentSparseTable<T>*>(container)) return sparse->size() != 0;
    if (const auto* slots = dynamic_cast<const Core::ComponentSlotTable<T>*>(container)) return !slots->slots().empty();
    return true;
}

template <class T>
Core::ComponentContainer<T>* containerOf(const Core::EntityManager& entities) {
    const auto found = entities.findTable(Core::typeHashOf<T>());
    return static_cast<Core::ComponentContainer<T>*>(found.get());
}

void applySubTexture(InstanceData& instance, const SubTexture& sub) {
    const glm::vec2 step = sub.m_uv2 - sub.m_uv1 + sub.m_padding;
    instance.u0 = sub.m_uv1.x + step.x * static_cast<float>(sub.index.x);
    instance.u1 = sub.m_uv2.x + step.x * static_cast<float>(sub.index.x);
    instance.v0 = sub.m_uv1.y + step.y * static_cast<float>(sub.index.y);
    instance.v1 = sub.m_uv2.y + step.y * static_cast<float>(sub.index.y);
}

void applyColor(InstanceData& instance, const glm::vec4& color) {
    instance.r = color.r;
    instance.g = color.g;
    instance.b = color.b;
    instance.a = color.a;
}

// A record with the world values and every other field at its default.
InstanceData placed(const TransformSystem::WorldTransform& world) {
    InstanceData instance;
    instance.x = world.position.x;
    instance.y = world.position.y;
    instance.rotation = world.rotation;
    instance.scaleX = world.scale.x;
    instance.scaleY = world.scale.y;
    return instance;
}

}  // namespace

SpriteRecordWriter::SpriteRecordWriter(const Core::EntityManager& entities, const TransformSystem::Reader& transforms)
    : m_transforms(&transforms),
      m_parents(transforms.lookups().parents),
      m_transformComponents(transforms.lookups().transforms),
      m_subTextures(containerOf<SubTexture>(entities)),
      m_randoms(containerOf<RandomComponent>(entities)),
      m_colors(containerOf<ColorComponent>(entities)),
      m_anyParents(mayHoldAny(&transforms.parents())),
      m_anySubTextures(mayHoldAny(containerOf<SubTexture>(entities))),
      m_anyRandoms(mayHoldAny(containerOf<RandomComponent>(entities))),
      m_anyColors(mayHoldAny(containerOf<ColorComponent>(entities))) {}

void SpriteRecordWriter::write(const Core::EntityId* ids, std::size_t count, InstanceData* out) const {
    for (std::size_t index = 0; index < count; ++index) {
        const Core::EntityId id = ids[index];
        // The colour first: its lookup is a call, and no half-made record has to be
        // kept across it.
        const ColorComponent* color = m_anyColors ? m_colors.find(id) : nullptr;
        InstanceData instance;
        if (m_anyParents && m_parents.find(id) != nullptr) {
            instance = placed(m_transforms->world(id));
        } else if (const Transform* transform = m_transformComponents.find(id)) {
            instance.x = transform->m_pos.x;
            instance.y = transform->m_pos.y;
            instance.rotation = transform->m_rotation;
            instance.scaleX = transform->m_scale.x;
            instance.scaleY = transform->m_scale.y;
        }
        if (m_anySubTextures) {
            if (const SubTexture* sub = m_subTextures.find(id)) applySubTexture(instance, *sub);
        }
        if (m_anyRandoms) {
            if (const RandomComponent* random = m_randoms.find(id)) instance.random = static_cast<std::uint32_t>(random->m_value);
        }
        if (color != nullptr) applyColor(instance, *color);
        out[index] = instance;
    }
}

}  // namespace GL
