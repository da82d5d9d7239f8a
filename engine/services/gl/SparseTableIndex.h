// A by-id index of a sparse table's components for a hot loop: one pointer per id up to
// the highest id held, so that a look-up is one load where the map needs three in a row
// (its bucket, the node before, the node). It is kept from frame to frame and built only
// once the table has held still (no component added or removed) since the previous
// frame's `refresh`, so a table that changes every frame never pays for it. Values set in
// place are read through it as they stand. Ids spread wide (more than `spreadLimit`
// entries per component) get no index: the caller asks the table then.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/ComponentContainer.h"

namespace GL {

template <class T>
class SparseTableIndex {
public:
    static constexpr std::uint64_t spreadLimit = 8;

    // What a loop copies into its locals: the pointers and their count.
    struct View {
        const T* const* pointers = nullptr;
        std::size_t length = 0;

        // The id's component, or null.
        const T* find(Core::EntityId id) const { return id < length ? pointers[id] : nullptr; }
    };

    // Called once a frame: builds the index when the table has held still since the last
    // call. True when the index describes the table as it stands.
    bool refresh(const Core::ComponentSparseTable<T>& table) {
        const std::uint64_t stamp = table.structureStamp();
        if (m_examined == &table && m_examinedStamp == stamp) return m_built;
        const bool heldStill = m_seen == &table && m_seenStamp == stamp;
        m_seen = &table;
        m_seenStamp = stamp;
        if (!heldStill) return false;
        m_examined = &table;
        m_examinedStamp = stamp;
        m_built = build(table);
        return m_built;
    }

    // True while the index describes the table as it stands.
    bool current(const Core::ComponentSparseTable<T>& table) const {
        return m_built && m_examined == &table && m_examinedStamp == table.structureStamp();
    }

    View view() const { return View{m_pointers.data(), m_pointers.size()}; }

private:
    bool build(const Core::ComponentSparseTable<T>& table) {
        const auto& map = table.map();
        Core::EntityId highest = 0;
        for (const auto& entry : map) highest = std::max(highest, entry.first);
        if (!map.empty() && highest / spreadLimit >= map.size()) {
            m_pointers.clear();
            return false;
        }
        m_pointers.assign(map.empty() ? 0 : static_cast<std::size_t>(highest) + 1, nullptr);
        for (const auto& entry : map) m_pointers[static_cast<std::size_t>(entry.first)] = &entry.second;
        return true;
    }

    // The table and stamp the last refresh found.
    const Core::ComponentSparseTable<T>* m_seen = nullptr;
    std::uint64_t m_seenStamp = 0;
    // The table and stamp the index was last built for (or found too spread for).
    const Core::ComponentSparseTable<T>* m_examined = nullptr;
    std::uint64_t m_examinedStamp = 0;
    bool m_built = false;
    std::vector<const T*> m_pointers;
};

}  // namespace GL
