// Finds components in a sparse table for a hot loop, without the map's 64-bit division.
// The map keeps an integer id in bucket id mod bucket count; for ids and bucket counts
// below 2^32 that remainder is found by two multiplications instead, and the bucket is
// searched through the map's own bucket interface. When it is made the finder checks on
// a few ids that the map places them so; if not, and for larger ids, it asks the map.
// A component added afterwards may spread the map over more buckets: `current` tells.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "engine/core/ComponentContainer.h"

namespace GL {

// a mod divisor for a and divisor below 2^32 (divisor at least 1), from
// reciprocal = floor((2^64 - 1) / divisor) + 1, which wraps to 0 for divisor 1: the
// remainder is the high half of the fraction (reciprocal * a mod 2^64) times the divisor.
inline std::uint64_t remainderByReciprocal(std::uint64_t a, std::uint64_t divisor, std::uint64_t reciprocal) {
    const std::uint64_t fraction = reciprocal * a;
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(fraction) * divisor) >> 64);
}

template <class T>
class SparseTableFinder {
public:
    // Bound to no table: finds nothing.
    SparseTableFinder() = default;
    explicit SparseTableFinder(const Core::ComponentSparseTable<T>& table)
        : m_map(&table.map()), m_buckets(m_map->bucket_count()) {
        if (m_buckets == 0 || m_buckets >= directLimit) return;
        m_reciprocal = ~std::uint64_t{0} / m_buckets + 1;
        const std::uint64_t probes[] = {0, 1, m_buckets - 1, m_buckets, m_buckets + 1, 2 * m_buckets + 3, 0x9E3779B9u,
                                        directLimit - 1};
        for (const std::uint64_t probe : probes) {
            const Core::EntityId id = static_cast<Core::EntityId>(probe);
            if (std::hash<Core::EntityId>{}(id) != probe || m_map->bucket(id) != remainder(probe)) return;
        }
        m_directEnd = directLimit;
    }

    // False once the map has spread over other buckets (a component was added since
    // the finder was made): a new finder is needed then.
    bool current() const { return m_map == nullptr || m_map->bucket_count() == m_buckets; }

    // The id's component, or null.
    const T* find(Core::EntityId id) const {
        if (id < m_directEnd) {
            const auto bucket = static_cast<std::size_t>(remainder(id));
            for (auto entry = m_map->begin(bucket), end = m_map->end(bucket); entry != end; ++entry) {
                if (entry->first == id) return &entry->second;
            }
            return nullptr;
        }
        if (m_map == nullptr) return nullptr;
        const auto found = m_map->find(id);
        return found == m_map->end() ? nullptr : &found->second;
    }

private:
    static constexpr std::uint64_t directLimit = std::uint64_t{1} << 32;

    std::uint64_t remainder(std::uint64_t id) const { return remainderByReciprocal(id, m_buckets, m_reciprocal); }

    const std::unordered_map<Core::EntityId, T>* m_map = nullptr;
    std::uint64_t m_buckets = 0;
    std::uint64_t m_reciprocal = 0;
    // Ids below this are searched in their bucket directly: 2^32 once the map's placement
    // is confirmed, else 0.
    std::uint64_t m_directEnd = 0;
};

}  // namespace GL
