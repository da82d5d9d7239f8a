// The entity store's freed ids, handed back in the order the store has always reused
// them: that of a standard unordered set of ids (identity hash, load factor 1) whose
// first element is taken each time. Without the set's nodes and divisions:
//   - the set files an id under bucket id % bucketCount, in front of that bucket's ids;
//     a bucket that was empty goes in front of all others; the first id of the first
//     bucket is the one taken;
//   - before an insert that would pass one id per bucket the buckets grow as the set's
//     do and the ids are filed again front to back, which reverses the bucket order.
// While every free id is below the bucket count each has a bucket of its own and the
// order is a plain stack (the common case, bulk destroys included); otherwise the ids
// are chained per bucket. Pushing an id that is already in the list is not allowed.
#pragma once

#include "engine/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {

class FreeIdList {
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    void push(EntityId id)
    {
        if (m_count >= m_bucketCount) {
            grow();
        }
        place(id);
        ++m_count;
    }

    // The id the set would hand out first. The list must not be empty.
    EntityId pop()
    {
        --m_count;
        if (!m_chained) {
            EntityId id = m_stack.back();
            m_stack.pop_back();
            return id;
        }
        return popChained();
    }

private:
    static constexpr EntityId None = ~EntityId{0};

    void place(EntityId id)
    {
        if (id < m_stackLimit) {
            m_stack.push_back(static_cast<std::uint32_t>(id));
            return;
        }
        placeChained(id);
    }

    void placeChained(EntityId id);
    EntityId popChained();
    void chainTheStack();
    void grow();
    // The ids from the one taken first to the one taken last.
    std::vector<EntityId> inOrder() const;

    std::size_t m_count = 0;
    // The set's bucket count; none before the first id arrives.
    std::size_t m_bucketCount = 0;
    // Ids below this go on the stack: under the bucket count and 32 bits wide, and
    // none at all (zero) while the list is chained.
    EntityId m_stackLimit = 0;
    bool m_chained = false;

    // Stack form: the id taken next is last.
    std::vector<std::uint32_t> m_stack;

    // Chained form. Per bucket its first id or None; per id the next id of its bucket
    // or None; the non-empty buckets, the one taken from next last. Every bucket is
    // None whenever the list is in stack form.
    std::vector<EntityId> m_bucketFirst;
    std::vector<EntityId> m_nextInBucket;
    std::vector<std::size_t> m_bucketOrder;
};

} // namespace Core
