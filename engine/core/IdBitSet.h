// A set of entity ids kept as one bit per id, with a summary bit for every 64 ids that
// says whether any of them is in. Finding the next id in the set passes over 4096 absent
// ids with one word read, so a walk over a set that once held high ids costs what the set
// holds now rather than the highest id it ever held. The storage grows to the highest id
// ever inserted and never shrinks.
#pragma once

#include "engine/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {

class IdBitSet {
public:
    // What next() gives when no id at or above the one asked for is in the set.
    static constexpr EntityId None = ~EntityId{0};

    bool contains(EntityId id) const
    {
        const EntityId word = id >> 6;
        return word < m_words.size() && ((m_words[word] >> (id & 63)) & 1) != 0;
    }

    void insert(EntityId id)
    {
        const EntityId word = id >> 6;
        if (word >= m_words.size()) {
            grow(word);
        }
        m_words[word] |= bitOf(id);
        m_summary[word >> 6] |= bitOf(word);
    }

    // Takes the id out; false when it was not in.
    bool erase(EntityId id)
    {
        const EntityId word = id >> 6;
        if (word >= m_words.size()) {
            return false;
        }
        std::uint64_t& bits = m_words[word];
        const std::uint64_t bit = bitOf(id);
        if ((bits & bit) == 0) {
            return false;
        }
        bits &= ~bit;
        if (bits == 0) {
            m_summary[word >> 6] &= ~bitOf(word);
        }
        return true;
    }

    // The lowest id in the set at or above `from`, or None. Inline for the common step of
    // a walk, the next id within the same 64.
    EntityId next(EntityId from) const
    {
        const EntityId word = from >> 6;
        if (word < m_words.size()) {
            const std::uint64_t rest = m_words[word] >> (from & 63);
            if (rest != 0) {
                return from + static_cast<EntityId>(__builtin_ctzll(rest));
            }
        }
        return firstInWordsAfter(word);
    }

    // Empties the set and gives its storage back.
    void clear()
    {
        std::vector<std::uint64_t>().swap(m_words);
        std::vector<std::uint64_t>().swap(m_summary);
    }

private:
    static std::uint64_t bitOf(EntityId index) { return std::uint64_t{1} << (index & 63); }

    void grow(EntityId word)
    {
        m_words.resize(static_cast<std::size_t>(word) + 1, 0);
        m_summary.resize((m_words.size() + 63) / 64, 0);
    }

    // The lowest id in the words after `word`, found through the summary, or None.
    EntityId firstInWordsAfter(EntityId word) const
    {
        EntityId candidate = word + 1;
        if (candidate >= m_words.size()) {
            return None;
        }
        EntityId summaryIndex = candidate >> 6;
        std::uint64_t summary = m_summary[summaryIndex] & (~std::uint64_t{0} << (candidate & 63));
        while (summary == 0) {
            if (++summaryIndex >= m_summary.size()) {
                return None;
            }
            summary = m_summary[summaryIndex];
        }
        const EntityId found = (summaryIndex << 6) + static_cast<EntityId>(__builtin_ctzll(summary));
        return (found << 6) + static_cast<EntityId>(__builtin_ctzll(m_words[found]));
    }

    // Bit i of word w: id 64w + i is in the set.
    std::vector<std::uint64_t> m_words;
    // Bit j of summary word s: word 64s + j is not zero.
    std::vector<std::uint64_t> m_summary;
};

} // namespace Core
