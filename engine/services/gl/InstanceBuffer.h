// The frame's sprite instances of every material, uploaded once per frame into one
// shared GL buffer that only grows (by 30 % plus 64 records), so steady scenes never
// reallocate GPU memory.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/services/gl/InstanceData.h"

namespace GL {

class InstanceBuffer {
public:
    InstanceBuffer() = default;
    ~InstanceBuffer();
    InstanceBuffer(const InstanceBuffer&) = delete;
    InstanceBuffer& operator=(const InstanceBuffer&) = delete;

    // Uploads the store, then the queued ranges, into the GL buffer (growing it when
    // needed, writing straight into its mapped memory), and empties both. With reserved
    // ranges, `fill` is given the first record of the written memory and writes them
    // there (it may be called again, on another copy, when the mapping fails).
    using Fill = std::function<void(InstanceData* records)>;
    void upload(const Fill& fill = {});
    // Queues `count` records that stay where they are until the next upload, which
    // copies them after the store and the ranges queued before.
    void queue(const InstanceData* records, std::uint64_t count);
    // Reserves `count` records after the ones queued so far, written by the next
    // upload's fill; returns the index of the first.
    std::uint64_t reserve(std::uint64_t count);
    // Records the next upload will write: the store and the queued ranges. Records added
    // to the store after a range was queued would go before it: add them first.
    std::uint64_t queuedCount() const { return m_instances.size() + m_queuedRecords; }
    // Feeds the instance attributes 3-7 of the bound vertex array from record `first` on.
    void bindAttributes(std::uint64_t first) const;
    // Deletes the GL buffer now; later uploads create a new one.
    void releaseGL();

    // The capacity, in records, the buffer grows to when it must hold n records.
    static std::uint64_t grownCapacity(std::uint64_t n);

    void writeQueued(InstanceData* records, const Fill& fill) const;

    std::vector<InstanceData> m_instances;
    // A range without records is reserved room.
    struct Range {
        const InstanceData* records;
        std::uint64_t count;
    };
    std::vector<Range> m_queued;
    std::uint64_t m_queuedRecords = 0;
    unsigned int m_buffer = 0;
    bool m_created = false;
    std::uint64_t m_capacity = 0;
    // Where the records go when the buffer cannot be mapped.
    std::vector<InstanceData> m_staging;
    unsigned int m_usage = 35048;  // GL_DYNAMIC_DRAW
};

}  // namespace GL
