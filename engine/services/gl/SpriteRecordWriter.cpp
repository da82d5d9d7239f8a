/*
 * Turns each sprite id into one InstanceData record, choosing per call a loop specialised for
 * which containers may hold components. The constructor binds the lookups and the sparse colour
 * finder once, and refreshes the caller's colour index. write builds a mask of Reads bits from the
 * any-flags and calls the matching writeWith instantiation through a table of member pointers made
 * by loopsOf. Sparse colours come from the index's view while it is current, else from the finder,
 * rebuilt when the map has grown buckets. Colours in any other container go through the catch-all
 * loop.
 */
#include "engine/services/gl/SpriteRecordWriter.h"

#include <array>

namespace GL {

namespace {

// False only for a container known to hold no component (or no container at all).
template <class T>
bool mayHoldAny(const Core::ComponentContainer<T>* container) {
    if (container == nullptr) return false;
    // Each known kind reports its own emptiness; a kind not listed here falls through to true, so
    // it is still read.
    if (const auto* dense = dynamic_cast<const Core::ComponentTable<T>*>(container)) return dense->length() != 0;
    if (const auto* sparse = dynamic_cast<const Core::ComponentSparseTable<T>*>(container)) return sparse->size() != 0;
    if (const auto* slots = dynamic_cast<const Core::ComponentSlotTable<T>*>(container)) return !slots->slots().empty();
    return true;
}

template <class T>
Core::ComponentContainer<T>* containerOf(const Core::EntityManager& entities) {
    // The static_cast relies on the table registered under T's hash being a ComponentContainer<T>.
    const auto found = entities.findTable(Core::typeHashOf<T>());
    return static_cast<Core::ComponentContainer<T>*>(found.get());
}

void applySubTexture(InstanceData& instance, const SubTexture& sub) {
    // Cells sit on a grid whose stride is one cell plus padding: uv1 (0,0), uv2 (0.25,0.5), no
    // padding and index (2,1) give u 0.5 to 0.75 and v 0.5 to 1.0.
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

// The bits of a loop's mask: the containers it reads besides the transforms.
constexpr unsigned ReadsParents = 1;
constexpr unsigned ReadsSubTextures = 2;
constexpr unsigned ReadsRandoms = 4;
// Colours from a sparse table, through its finder.
constexpr unsigned ReadsColors = 8;
// Colours from another kind of container; no loop of its own, the one that reads
// everything serves.
constexpr unsigned ReadsOtherColors = 16;
// The catch-all mask tests parents, cells and randoms at run time and takes colours from the
// generic lookup; ReadsColors is left out, so the sparse finder is never asked.
constexpr unsigned ReadsEverythingElsewhere = ReadsParents | ReadsSubTextures | ReadsRandoms | ReadsOtherColors;

SpriteRecordWriter::SpriteRecordWriter(const Core::EntityManager& entities, const TransformSystem::Reader& transforms,
                                       SparseTableIndex<ColorComponent>* colorIndex)
    : m_transforms(&transforms),
      m_parents(transforms.lookups().parents),
      m_transformComponents(transforms.lookups().transforms),
      m_subTextures(containerOf<SubTexture>(entities)),
      m_randoms(containerOf<RandomComponent>(entities)),
      m_colors(containerOf<ColorComponent>(entities)),
      m_sparseColorTable(dynamic_cast<const Core::ComponentSparseTable<ColorComponent>*>(containerOf<ColorComponent>(entities))),
      m_anyParents(mayHoldAny(&transforms.parents())),
      m_anySubTextures(mayHoldAny(containerOf<SubTexture>(entities))),
      m_anyRandoms(mayHoldAny(containerOf<RandomComponent>(entities))),
      m_anyColors(mayHoldAny(containerOf<ColorComponent>(entities))) {
    // Without a sparse colour table the finder stays unbound and no index is refreshed.
    if (m_sparseColorTable == nullptr) return;
    m_sparseColors = SparseTableFinder<ColorComponent>(*m_sparseColorTable);
    // The index is kept only when refresh reports that it describes the table as it is now;
    // otherwise write uses the finder.
    if (colorIndex != nullptr && colorIndex->refresh(*m_sparseColorTable)) m_colorIndex = colorIndex;
}

template <unsigned Reads, class Colors>
void SpriteRecordWriter::writeWith(const Colors& colorFinder, const Core::EntityId* ids, std::size_t count,
                                   InstanceData* out) const {
    // Copies in locals: nothing the loop stores or calls can change them, so they stay
    // in registers.
    const Colors sparseColors = colorFinder;
    const Core::ComponentLookup<ParentComponent> parents = m_parents;
    const Core::ComponentLookup<Transform> transforms = m_transformComponents;
    const Core::ComponentLookup<SubTexture> subTextures = m_subTextures;
    const Core::ComponentLookup<RandomComponent> randoms = m_randoms;
    const Core::ComponentLookup<ColorComponent> colors = m_colors;
    for (std::size_t index = 0; index < count; ++index) {
        const Core::EntityId id = ids[index];
        // The colour first: no half-made record has to be kept across its lookup.
        const ColorComponent* color = nullptr;
        // With both colour bits clear, color stays null and the record keeps its default colour.
        if constexpr ((Reads & ReadsColors) != 0) color = sparseColors.find(id);
        if constexpr ((Reads & ReadsOtherColors) != 0) color = colors.find(id);
        InstanceData instance;
        // Reads is a template constant, so with ReadsParents clear the parent lookup folds away. A
        // parented sprite takes its world transform from the reader, others their local Transform,
        // and an id with neither keeps the default placement.
        if ((Reads & ReadsParents) != 0 && parents.find(id) != nullptr) {
            instance = placed(m_transforms->world(id));
        } else if (const Transform* transform = transforms.find(id)) {
            instance.x = transform->m_pos.x;
            instance.y = transform->m_pos.y;
            instance.rotation = transform->m_rotation;
            instance.scaleX = transform->m_scale.x;
            instance.scaleY = transform->m_scale.y;
        }
        if constexpr ((Reads & ReadsSubTextures) != 0) {
            if (const SubTexture* sub = subTextures.find(id)) applySubTexture(instance, *sub);
        }
        if constexpr ((Reads & ReadsRandoms) != 0) {
            if (const RandomComponent* random = randoms.find(id)) instance.random = static_cast<std::uint32_t>(random->m_value);
        }
        if (color != nullptr) applyColor(instance, *color);
        // Stored whole in one assignment, in index order.
        out[index] = instance;
    }
}

template <unsigned Base, class Colors, std::size_t... Masks>
constexpr auto SpriteRecordWriter::loopsOf(std::index_sequence<Masks...>) {
    using Loop = void (SpriteRecordWriter::*)(const Colors&, const Core::EntityId*, std::size_t, InstanceData*) const;
    // Masks expand to 0..N-1, so entry m is writeWith<Base | m>: with Base ReadsColors and N 8,
    // entry 5 is the loop for parents, randoms and sparse colours.
    return std::array<Loop, sizeof...(Masks)>{{&SpriteRecordWriter::writeWith<Base | unsigned{Masks}, Colors>...}};
}

void SpriteRecordWriter::write(const Core::EntityId* ids, std::size_t count, InstanceData* out) const {
    if (count == 0) return;
    using Finder = SparseTableFinder<ColorComponent>;
    // A non-sparse colour container takes the catch-all loop; the finder passed along is not read
    // there, since its ReadsColors bit is off.
    if (m_anyColors && m_sparseColorTable == nullptr) {
        writeWith<ReadsEverythingElsewhere, Finder>(m_sparseColors, ids, count, out);
        return;
    }
    const unsigned reads = (m_anyParents ? ReadsParents : 0) | (m_anySubTextures ? ReadsSubTextures : 0) |
                           (m_anyRandoms ? ReadsRandoms : 0) | (m_anyColors ? ReadsColors : 0);
    // Colours added or removed since the writer was made leave the index behind.
    if ((reads & ReadsColors) != 0 && m_colorIndex != nullptr && m_colorIndex->current(*m_sparseColorTable)) {
        using Indexed = SparseTableIndex<ColorComponent>::View;
        // Eight loops, one per mask of bits 1, 2 and 4; the colour bit is masked off to index
        // them, because every loop in this table reads colours from the view.
        static constexpr auto loops = loopsOf<ReadsColors, Indexed>(std::make_index_sequence<ReadsColors>{});
        (this->*loops[reads & ~ReadsColors])(m_colorIndex->view(), ids, count, out);
        return;
    }
    // Colours added since the writer was made may have spread the map over new buckets.
    const Finder sparseColors = m_sparseColors.current() ? m_sparseColors : Finder(*m_sparseColorTable);
    // Sixteen loops for bits 1 to 8; reads never holds ReadsOtherColors, so it stays below 16.
    static constexpr auto loops = loopsOf<0, Finder>(std::make_index_sequence<2 * ReadsColors>{});
    (this->*loops[reads])(sparseColors, ids, count, out);
}

}  // namespace GL
