// The instance records of a frame's sprites, made from their components as they stand:
// world transform, atlas cell (SubTexture), random value and colour. The containers are
// bound once, when the writer is made; a container that holds no component is not asked
// at all, and a sprite without a parent skips the parent walk. Each record is made in
// registers and stored whole, front to back, as write-combined memory wants it. Sparse
// colours are read through the caller's by-id index while it is current.
#pragma once

#include <cstddef>
#include <utility>

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/SubTexture.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/gl/InstanceData.h"
#include "engine/services/gl/RandomComponent.h"
#include "engine/services/gl/SparseTableFinder.h"
#include "engine/services/gl/SparseTableIndex.h"

namespace GL {

class SpriteRecordWriter {
public:
    // Reads the transforms and parent links through `transforms`, the RandomComponent,
    // ColorComponent and SubTexture containers (each may be missing) of `entities`;
    // both must outlive the writer. `colorIndex`, when given, is the caller's index of
    // the colours kept from frame to frame: refreshed here, and read while current.
    SpriteRecordWriter(const Core::EntityManager& entities, const TransformSystem::Reader& transforms,
                       SparseTableIndex<ColorComponent>* colorIndex = nullptr);

    // The records of ids[0..count) into out[0..count): the world transform as the
    // reader gives it, the atlas cell's corners, the random value and the colour, and
    // the record's defaults for what an entity lacks.
    void write(const Core::EntityId* ids, std::size_t count, InstanceData* out) const;

private:
    // One loop for each set of containers that may hold components (a mask of the
    // Reads* bits), so that a frame's loop tests nothing for what the frame lacks.
    // `Colors` finds the sparse colours: the finder, or the index's view.
    template <unsigned Reads, class Colors>
    void writeWith(const Colors& colorFinder, const Core::EntityId* ids, std::size_t count, InstanceData* out) const;
    // The loops writeWith<Base | mask, Colors> for mask 0, 1, ... in order: a table that
    // `write` indexes by the mask of what the frame holds.
    template <unsigned Base, class Colors, std::size_t... Masks>
    static constexpr auto loopsOf(std::index_sequence<Masks...>);

    const TransformSystem::Reader* m_transforms;
    Core::ComponentLookup<ParentComponent> m_parents;
    Core::ComponentLookup<Transform> m_transformComponents;
    Core::ComponentLookup<SubTexture> m_subTextures;
    Core::ComponentLookup<RandomComponent> m_randoms;
    Core::ComponentLookup<ColorComponent> m_colors;
    // The colours when their container is a sparse table (the usual kind): read without
    // the map's division, a third of a sprite's cost otherwise.
    const Core::ComponentSparseTable<ColorComponent>* m_sparseColorTable = nullptr;
    SparseTableFinder<ColorComponent> m_sparseColors;
    const SparseTableIndex<ColorComponent>* m_colorIndex = nullptr;
    // Whether a container may hold a component: the ones known to be empty are skipped.
    bool m_anyParents;
    bool m_anySubTextures;
    bool m_anyRandoms;
    bool m_anyColors;
};

}  // namespace GL
