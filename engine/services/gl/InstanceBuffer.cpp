#include "engine/services/gl/InstanceBuffer.h"

#include <GL/glew.h>

#include "engine/services/gl/GLContext.h"

namespace GL {

InstanceBufferObject::~InstanceBufferObject() { releaseGL(); }

void InstanceBufferObject::releaseGL() {
    if (m_created && hasContext()) glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    m_created = false;
    m_capacity = 0;
}

std::uint64_t InstanceBufferObject::grownCapacity(std::uint64_t n, std::uint64_t recordSize) {
    const auto a = static_cast<std::uint64_t>(static_cast<double>(n) * 1.3);
    return a + 64 + ((a * recordSize) % 64) / recordSize;
}

void InstanceBufferObject::uploadRecords(std::uint64_t count, std::uint64_t recordSize,
                                         const std::function<void(void* records)>& write) {
    if (!m_created) {
        glGenBuffers(1, &m_buffer);
        m_created = true;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    if (m_capacity < count) {
        m_capacity = grownCapacity(count, recordSize);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity * recordSize), nullptr, m_usage);
    }
    const std::uint64_t bytes = count * recordSize;
    // The whole buffer is rewritten every frame: invalidating it lets the driver hand
    // out fresh memory instead of waiting for the previous frame's draws.
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    bool written = false;
    if (mapped != nullptr) {
        write(mapped);
        // False when the memory was lost meanwhile (a mode switch): written again below.
        written = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    }
    if (!written) {
        // Whole 8-byte words, so that records of floats and integers are aligned in it.
        m_staging.resize((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
        write(m_staging.data());
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_staging.data());
    }
}

void InstanceBufferObject::bindRecords(std::uint64_t first, std::uint64_t recordSize, const InstanceBinding* bindings,
                                       std::size_t bindingCount) const {
    const std::uint64_t base = first * recordSize;
    for (std::size_t index = 0; index < bindingCount; ++index) {
        glBindVertexBuffer(bindings[index].point, m_buffer, static_cast<GLintptr>(base + bindings[index].offset),
                           static_cast<GLsizei>(recordSize));
    }
}

}  // namespace GL
