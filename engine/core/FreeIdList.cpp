#include "engine/core/FreeIdList.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_set>

namespace Core {

namespace {

// Thrown by the probe's allocator with the number of buckets the set asked for.
struct BucketRequest {
    std::size_t m_count;
};

// Hands out nothing: the probe set's one request is for its bucket array, whose size is
// all the probe wants to know. Throwing there stops the rehash before the array is built
// and cleared (a page of fresh memory for every 512 buckets, on the first mass destroy);
// a set whose allocation fails stays as it was, so nothing is freed either.
template<class T>
struct BucketRequestAllocator {
    using value_type = T;
    BucketRequestAllocator() = default;
    template<class Other>
    BucketRequestAllocator(const BucketRequestAllocator<Other>&)
    {
    }
    [[noreturn]] T* allocate(std::size_t count) { throw BucketRequest{count}; }
    void deallocate(T*, std::size_t) {}
    template<class Other>
    bool operator==(const BucketRequestAllocator<Other>&) const
    {
        return true;
    }
    template<class Other>
    bool operator!=(const BucketRequestAllocator<Other>&) const
    {
        return false;
    }
};

// The bucket count the standard set settles on when asked for at least `wanted`:
// its own table of sizes decides, so the two never drift apart.
std::size_t setBucketCountFor(std::size_t wanted)
{
    std::unordered_set<EntityId, std::hash<EntityId>, std::equal_to<EntityId>, BucketRequestAllocator<EntityId>>
        probe;
    try {
        probe.rehash(wanted);
    } catch (const BucketRequest& request) {
        return request.m_count;
    }
    // Nothing was allocated: the set kept the buckets it started with.
    return probe.bucket_count();
}

// Stacked ids are below the bucket count (each then has a bucket of its own) and are
// kept in 32 bits.
EntityId stackLimitFor(std::size_t bucketCount)
{
    return std::min<EntityId>(bucketCount, EntityId{std::numeric_limits<std::uint32_t>::max()} + 1);
}

} // namespace

void FreeIdList::placeChained(EntityId id)
{
    if (!m_chained) {
        chainTheStack();
    }
    const auto bucket = static_cast<std::size_t>(id < m_bucketCount ? id : id % m_bucketCount);
    if (id >= m_nextInBucket.size()) {
        m_nextInBucket.resize(static_cast<std::size_t>(id) + 1, None);
    }
    EntityId& first = m_bucketFirst[bucket];
    if (first == None) {
        m_bucketOrder.push_back(bucket);
    }
    m_nextInBucket[id] = first;
    first = id;
}

EntityId FreeIdList::popChained()
{
    const std::size_t bucket = m_bucketOrder.back();
    const EntityId id = m_bucketFirst[bucket];
    const EntityId next = m_nextInBucket[id];
    m_bucketFirst[bucket] = next;
    if (next == None) {
        m_bucketOrder.pop_back();
        if (m_bucketOrder.empty()) {
            // Every bucket is empty again: back to the stack.
            m_chained = false;
            m_stackLimit = stackLimitFor(m_bucketCount);
        }
    }
    return id;
}

void FreeIdList::chainTheStack()
{
    if (m_bucketFirst.size() != m_bucketCount) {
        m_bucketFirst.assign(m_bucketCount, None);
    }
    // Each stacked id is below the bucket count, so it is alone in bucket `id`;
    // bottom to top of the stack is back to front of the bucket order.
    for (std::uint32_t id : m_stack) {
        if (id >= m_nextInBucket.size()) {
            m_nextInBucket.resize(static_cast<std::size_t>(id) + 1, None);
        }
        m_bucketFirst[id] = id;
        m_nextInBucket[id] = None;
        m_bucketOrder.push_back(id);
    }
    m_stack.clear();
    m_chained = true;
    m_stackLimit = 0;
}

void FreeIdList::grow()
{
    // As the set: its first insert asks for room for 11 + 1 ids, each later growth
    // for twice the buckets.
    const std::size_t wanted = m_bucketCount == 0 ? 12 : std::max(m_count + 2, 2 * m_bucketCount);
    m_bucketCount = setBucketCountFor(wanted);
    m_stackLimit = stackLimitFor(m_bucketCount);

    if (!m_chained) {
        // Every stacked id is below the old bucket count, so below the new one too: each
        // keeps a bucket of its own, and filing them again front to back reverses them.
        std::reverse(m_stack.begin(), m_stack.end());
        return;
    }
    const std::vector<EntityId> ids = inOrder();
    m_stack.clear();
    m_bucketFirst.clear();
    m_bucketOrder.clear();
    m_chained = false;
    // Filed again front to back, each in front of what is there: the set's rehash.
    for (EntityId id : ids) {
        place(id);
    }
}

std::vector<EntityId> FreeIdList::inOrder() const
{
    std::vector<EntityId> ids;
    ids.reserve(m_count);
    if (!m_chained) {
        ids.assign(m_stack.rbegin(), m_stack.rend());
        return ids;
    }
    for (auto bucket = m_bucketOrder.rbegin(); bucket != m_bucketOrder.rend(); ++bucket) {
        for (EntityId id = m_bucketFirst[*bucket]; id != None; id = m_nextInBucket[id]) {
            ids.push_back(id);
        }
    }
    return ids;
}

} // namespace Core
