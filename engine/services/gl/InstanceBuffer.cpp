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

void InstanceBuffer::upload() {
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
        auto* target = static_cast<InstanceData*>(mapped);
        target = std::copy(m_instances.begin(), m_instances.end(), target);
        for (const Range& range : m_queued) target = std::copy(range.records, range.records + range.count, target);
        // False when the memory was lost meanwhile (a mode switch): written again below.
        written = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    }
    if (!written) {
        GLintptr offset = 0;
        const auto put = [&offset](const InstanceData* records, std::uint64_t count) {
            const auto bytes = static_cast<GLsizeiptr>(count * recordSize);
            glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, records);
            offset += bytes;
        };
        put(m_instances.data(), m_instances.size());
        for (const Range& range : m_queued) put(range.records, range.count);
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
