// The frame's sprite instances of every material, uploaded once per frame into one
// shared GL buffer that only grows (by 30 % plus 64 records), so steady scenes never
// reallocate GPU memory. One template for every instance record: the game's 56-byte
// InstanceData, or a variant that names its binding points through InstanceLayout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/services/gl/InstanceData.h"

namespace GL {

// One vertex-buffer binding point of the instance attributes and the byte in a record
// where its values start.
struct InstanceBinding {
    unsigned int point;
    std::uint64_t offset;
};

// A record type's binding points, in a static array `bindings`; each record variant
// specialises it.
template <class Record>
struct InstanceLayout;

template <>
struct InstanceLayout<InstanceData> {
    static constexpr InstanceBinding bindings[] = {
        {3, offsetof(InstanceData, x)},      {4, offsetof(InstanceData, u0)}, {5, offsetof(InstanceData, scaleX)},
        {6, offsetof(InstanceData, random)}, {7, offsetof(InstanceData, r)},
    };
};

// The GL side of an instance buffer, the same for every record size: the buffer object,
// its capacity and growth, the upload into its memory and the binding of its records.
class InstanceBufferObject {
public:
    InstanceBufferObject() = default;
    ~InstanceBufferObject();
    InstanceBufferObject(const InstanceBufferObject&) = delete;
    InstanceBufferObject& operator=(const InstanceBufferObject&) = delete;

    // Deletes the GL buffer now; later uploads create a new one.
    void releaseGL();

    // The capacity, in records, the buffer grows to when it must hold n records of
    // `recordSize` bytes.
    static std::uint64_t grownCapacity(std::uint64_t n, std::uint64_t recordSize);

    unsigned int m_buffer = 0;
    bool m_created = false;
    std::uint64_t m_capacity = 0;
    unsigned int m_usage = 35048;  // GL_DYNAMIC_DRAW

protected:
    // Makes the buffer hold `count` records of `recordSize` bytes (creating and growing
    // it as needed) and has `write` write them, straight into the buffer's mapped memory;
    // when the mapping fails it writes them again into memory of its own, copied in.
    void uploadRecords(std::uint64_t count, std::uint64_t recordSize, const std::function<void(void* records)>& write);
    // Feeds the given binding points of the bound vertex array from record `first` on.
    void bindRecords(std::uint64_t first, std::uint64_t recordSize, const InstanceBinding* bindings,
                     std::size_t bindingCount) const;

private:
    // Where the records go when the buffer cannot be mapped.
    std::vector<std::uint64_t> m_staging;
};

template <class Record>
class BasicInstanceBuffer : public InstanceBufferObject {
public:
    // Uploads the store, then the queued ranges, into the GL buffer (growing it when
    // needed, writing straight into its mapped memory), and empties both. With reserved
    // ranges, `fill` is given the first record of the written memory and writes them
    // there (it may be called again, on another copy, when the mapping fails). A stop
    // request is asked between pieces of copyPieceRecords: once it answers true the rest
    // is left unwritten and upload returns false, so draw nothing from that buffer.
    using Fill = std::function<void(Record* records)>;
    bool upload(const Fill& fill = {}, const std::function<bool()>& stopRequested = {});
    // Queues `count` records that stay where they are until the next upload, which
    // copies them after the store and the ranges queued before.
    void queue(const Record* records, std::uint64_t count);
    // Reserves `count` records after the ones queued so far, written by the next
    // upload's fill; returns the index of the first.
    std::uint64_t reserve(std::uint64_t count);
    // Records the next upload will write: the store and the queued ranges. Records added
    // to the store after a range was queued would go before it: add them first.
    std::uint64_t queuedCount() const { return m_instances.size() + m_queuedRecords; }
    // Feeds the record's instance attributes of the bound vertex array from record `first` on.
    void bindAttributes(std::uint64_t first) const;

    // The capacity, in records, the buffer grows to when it must hold n records.
    static std::uint64_t grownCapacity(std::uint64_t n) { return InstanceBufferObject::grownCapacity(n, sizeof(Record)); }

    // Copies the store and the queued records to `records`; the reserved ranges are left
    // to `fill`. False when the stop request cut it short.
    bool writeQueued(Record* records, const Fill& fill, const std::function<bool()>& stopRequested = {}) const;

    // Records copied between two questions to the stop request: some tens of milliseconds.
    static constexpr std::uint64_t copyPieceRecords = std::uint64_t{1} << 20;

    std::vector<Record> m_instances;
    // A range without records is reserved room.
    struct Range {
        const Record* records;
        std::uint64_t count;
    };
    std::vector<Range> m_queued;
    std::uint64_t m_queuedRecords = 0;
};

// The game's instance buffer.
using InstanceBuffer = BasicInstanceBuffer<InstanceData>;

template <class Record>
bool BasicInstanceBuffer<Record>::upload(const Fill& fill, const std::function<bool()>& stopRequested) {
    const std::uint64_t n = queuedCount();
    if (n == 0) return true;
    bool complete = true;
    uploadRecords(n, sizeof(Record), [&](void* records) {
        complete = writeQueued(static_cast<Record*>(records), fill, stopRequested);
    });
    m_instances.clear();
    m_queued.clear();
    m_queuedRecords = 0;
    return complete;
}

template <class Record>
void BasicInstanceBuffer<Record>::queue(const Record* records, std::uint64_t count) {
    if (count == 0) return;
    m_queued.push_back(Range{records, count});
    m_queuedRecords += count;
}

template <class Record>
std::uint64_t BasicInstanceBuffer<Record>::reserve(std::uint64_t count) {
    const std::uint64_t first = queuedCount();
    if (count == 0) return first;
    m_queued.push_back(Range{nullptr, count});
    m_queuedRecords += count;
    return first;
}

template <class Record>
void BasicInstanceBuffer<Record>::bindAttributes(std::uint64_t first) const {
    const auto& bindings = InstanceLayout<Record>::bindings;
    bindRecords(first, sizeof(Record), std::begin(bindings), std::size(bindings));
}

template <class Record>
bool BasicInstanceBuffer<Record>::writeQueued(Record* records, const Fill& fill,
                                              const std::function<bool()>& stopRequested) const {
    Record* target = std::copy(m_instances.begin(), m_instances.end(), records);
    bool reserved = false;
    for (const Range& range : m_queued) {
        if (range.records == nullptr) {
            reserved = true;
            target += range.count;
            continue;
        }
        for (std::uint64_t done = 0; done < range.count;) {
            if (stopRequested && stopRequested()) return false;
            const std::uint64_t piece = std::min(range.count - done, copyPieceRecords);
            std::copy(range.records + done, range.records + done + piece, target + done);
            done += piece;
        }
        target += range.count;
    }
    if (reserved && fill) fill(records);
    return true;
}

}  // namespace GL
