// Marks that let a walk over ids pass over long absent stretches: one byte for every 64
// ids and one for every 4096, set when an id in them becomes present. Nothing is done
// when an id goes away; a search that finds a marked stretch empty clears its mark, so
// a walk after a large scene was unloaded costs what is left, not the highest id ever
// used, from the second walk on. Marking an id is a read of a byte, and a store only
// when its 64 were unmarked, never a change of a word the previous id changed: adding
// ids in order carries no chain of dependent memory updates from one id to the next.
// The owner answers which ids are present; the marks only say where to look.
#pragma once

#include "engine/core/Types.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Core {

class PresenceMarks {
public:
    // What next() gives when no id at or above the one asked for is present.
    static constexpr EntityId None = ~EntityId{0};
    // The ids under one fine mark. A walk that steps id by id asks next() only at the
    // start of such a stretch: inside one, the next entry is as near as the marks' answer.
    static constexpr EntityId StretchIds = 64;

    // Makes room for marks of the ids below `limit`.
    void cover(EntityId limit)
    {
        const EntityId fine = (limit + FineIds - 1) / FineIds;
        if (fine > m_fine.size()) {
            m_fine.resize(static_cast<std::size_t>(fine), Mark::Clear);
            m_coarse.resize((m_fine.size() + FinePerCoarse - 1) / FinePerCoarse, Mark::Clear);
        }
    }

    // The id has become present. It must be covered.
    void mark(EntityId id)
    {
        // A set mark of 64 ids always lies under a set mark of 4096 (a search clears the
        // larger only after every smaller one under it): once the 64 are marked, as for
        // the rest of a run of ids, a read is all it costs.
        Mark& fine = m_fine[static_cast<std::size_t>(id / FineIds)];
        if (fine == Mark::Set) {
            return;
        }
        fine = Mark::Set;
        m_coarse[static_cast<std::size_t>(id / CoarseIds)] = Mark::Set;
    }

    // The lowest id at or above `from` and below `limit` for which present(id) holds, or
    // None. Every present id must be marked; `limit` must be covered. Clears the marks of
    // the stretches below `limit` that it finds wholly absent.
    template<class Present>
    EntityId next(EntityId from, EntityId limit, const Present& present) const
    {
        EntityId id = from;
        while (id < limit) {
            const EntityId coarse = id / CoarseIds;
            const EntityId coarseStart = coarse * CoarseIds;
            const EntityId coarseEnd = std::min(coarseStart + CoarseIds, limit);
            if (m_coarse[static_cast<std::size_t>(coarse)] == Mark::Set) {
                bool partlyChecked = id != coarseStart || coarseEnd != coarseStart + CoarseIds;
                for (EntityId fine = id / FineIds; fine * FineIds < coarseEnd; ++fine) {
                    if (m_fine[static_cast<std::size_t>(fine)] == Mark::Clear) {
                        continue;
                    }
                    const EntityId fineStart = fine * FineIds;
                    const EntityId start = std::max(id, fineStart);
                    const EntityId end = std::min(fineStart + FineIds, limit);
                    for (EntityId candidate = start; candidate < end; ++candidate) {
                        if (present(candidate)) {
                            return candidate;
                        }
                    }
                    if (start == fineStart && end == fineStart + FineIds) {
                        m_fine[static_cast<std::size_t>(fine)] = Mark::Clear;
                    } else {
                        partlyChecked = true;
                    }
                }
                if (!partlyChecked) {
                    m_coarse[static_cast<std::size_t>(coarse)] = Mark::Clear;
                }
            }
            id = coarseEnd;
        }
        return None;
    }

    // Forgets every mark and gives the storage back.
    void clear()
    {
        std::vector<Mark>().swap(m_fine);
        std::vector<Mark>().swap(m_coarse);
    }

private:
    // An enum, not a char, tells the compiler that setting a mark changes no other
    // member, so the owner's fields stay in registers around it.
    enum class Mark : unsigned char { Clear, Set };

    static constexpr EntityId FineIds = StretchIds;
    static constexpr EntityId FinePerCoarse = 64;
    static constexpr EntityId CoarseIds = FineIds * FinePerCoarse;

    // Cleared by the searches of const walks: a mark only says where to look, and
    // clearing a stale one changes no answer.
    mutable std::vector<Mark> m_fine;
    mutable std::vector<Mark> m_coarse;
};

} // namespace Core
