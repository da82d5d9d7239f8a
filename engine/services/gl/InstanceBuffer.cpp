#include "engine/services/gl/InstanceBuffer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>

#include "engine/services/gl/GLContext.h"

namespace GL {

namespace {

constexpr std::uint64_t recordSize = sizeof(InstanceData);

struct Binding {
    GLuint point;
    std::uint64_t offset;
};

constexpr Binding bindings[] = {
    {3, offsetof(InstanceData, x)},
    {4, offsetof(InstanceData, u0)},
    {5, offsetof(InstanceData, scaleX)},
    {6, offsetof(InstanceData, random)},
    {7, offsetof(InstanceData, r)},
};

}  // namespace

InstanceBuffer::~InstanceBuffer() { releaseGL(); }

void InstanceBuffer::releaseGL() {
    if (m_created && hasContext()) glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    m_created = false;
    m_capacity = 0;
}

std::uint64_t InstanceBuffer::grownCapacity(std::uint64_t n) {
    const auto a = static_cast<std::uint64_t>(static_cast<double>(n) * 1.3);
    return a + 64 + ((a * recordSize) % 64) / recordSize;
}

void InstanceBuffer::queue(const InstanceData* records, std::uint64_t count) {
    if (count == 0) return;
    m_queued.push_back(Range{records, count});
    m_queuedRecords += count;
}

std::uint64_t InstanceBuffer::reserve(std::uint64_t count) {
    const std::uint64_t first = queuedCount();
    if (count == 0) return first;
    m_queued.push_back(Range{nullptr, count});
    m_queuedRecords += count;
    return first;
}

// Copies the store and the queued records to `records`; the reserved ranges are left
// to `fill`.
void InstanceBuffer::writeQueued(InstanceData* records, const Fill& fill) const {
    InstanceData* target = std::copy(m_instances.begin(), m_instances.end(), records);
    bool reserved = false;
    for (const Range& range : m_queued) {
        if (range.records != nullptr) {
            std::copy(range.records, range.records + range.count, target);
        } else {
            reserved = true;
        }
        target += range.count;
    }
    if (reserved && fill) fill(records);
}

void InstanceBuffer::upload(const Fill& fill) {
    const std::uint64_t n = queuedCount();
    if (n == 0) return;
    if (!m_created) {
        glGenBuffers(1, &m_buffer);
        m_created = true;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    if (m_capacity < n) {
        m_capacity = grownCapacity(n);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity * recordSize), nullptr, m_usage);
    }
    // The whole buffer is rewritten every frame: invalidating it lets the driver hand
    // out fresh memory instead of waiting for the previous frame's draws.
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * recordSize),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    bool written = false;
    if (mapped != nullptr) {
        writeQueued(static_cast<InstanceData*>(mapped), fill);
        // False when the memory was lost meanwhile (a mode switch): written again below.
        written = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    }
    if (!written) {
        m_staging.resize(n);
        writeQueued(m_staging.data(), fill);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * recordSize), m_staging.data());
    }
    m_instances.clear();
    m_queued.clear();
    m_queuedRecords = 0;
}

void InstanceBuffer::bindAttributes(std::uint64_t first) const {
    const std::uint64_t base = first * recordSize;
    for (const Binding& binding : bindings) {
        glBindVertexBuffer(binding.point, m_buffer, static_cast<GLintptr>(base + binding.offset), static_cast<GLsizei>(recordSize));
    }
}

}  // namespace GL
