// An allocator for node-based containers that take and give back one node at a time
// (the entity store's set of free ids gains a node per destroyed entity and loses one
// per created entity): single small objects come from chunks the pool keeps and go
// back to its free list, so a steady churn of ids reaches the system allocator only
// while the set grows past its largest size so far. Larger requests (bucket arrays)
// go to operator new. Copies, rebound ones included, share one pool, which lives
// until the last copy goes; the nodes then go with it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Core {

class NodePoolStorage {
public:
    static constexpr std::size_t slotSize = 32;
    static constexpr std::size_t slotAlign = alignof(std::max_align_t);
    static constexpr std::size_t slotsPerChunk = 1024;

    NodePoolStorage() = default;
    NodePoolStorage(const NodePoolStorage&) = delete;
    NodePoolStorage& operator=(const NodePoolStorage&) = delete;
    ~NodePoolStorage()
    {
        for (void* chunk : m_chunks) {
            ::operator delete(chunk, std::align_val_t(slotAlign));
        }
    }

    void* take()
    {
        if (m_free == nullptr) {
            addChunk();
        }
        FreeSlot* slot = m_free;
        m_free = slot->next;
        return slot;
    }

    void giveBack(void* memory) noexcept
    {
        auto* slot = static_cast<FreeSlot*>(memory);
        slot->next = m_free;
        m_free = slot;
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };

    void addChunk()
    {
        auto* chunk = static_cast<unsigned char*>(::operator new(slotSize * slotsPerChunk, std::align_val_t(slotAlign)));
        m_chunks.push_back(chunk);
        // Threaded from the back, so the first slots taken are the chunk's first.
        for (std::size_t index = slotsPerChunk; index-- > 0;) {
            giveBack(chunk + index * slotSize);
        }
    }

    std::vector<void*> m_chunks;
    FreeSlot* m_free = nullptr;
};

template<class T>
class NodePool {
public:
    using value_type = T;

    NodePool() : m_storage(std::make_shared<NodePoolStorage>()) {}
    template<class U>
    NodePool(const NodePool<U>& other) noexcept : m_storage(other.m_storage)
    {
    }

    T* allocate(std::size_t count)
    {
        if (pooled(count)) {
            return static_cast<T*>(m_storage->take());
        }
        return std::allocator<T>().allocate(count);
    }

    void deallocate(T* memory, std::size_t count) noexcept
    {
        if (pooled(count)) {
            m_storage->giveBack(memory);
            return;
        }
        std::allocator<T>().deallocate(memory, count);
    }

    template<class U>
    bool operator==(const NodePool<U>& other) const noexcept
    {
        return m_storage == other.m_storage;
    }
    template<class U>
    bool operator!=(const NodePool<U>& other) const noexcept
    {
        return m_storage != other.m_storage;
    }

private:
    template<class U>
    friend class NodePool;

    static constexpr bool pooled(std::size_t count)
    {
        return count == 1 && sizeof(T) <= NodePoolStorage::slotSize && alignof(T) <= NodePoolStorage::slotAlign;
    }

    std::shared_ptr<NodePoolStorage> m_storage;
};

} // namespace Core
