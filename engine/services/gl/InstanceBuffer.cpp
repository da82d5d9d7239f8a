#include "engine/services/gl/InstanceBuffer.h"

#include <GL/glew.h>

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

void InstanceBuffer::upload() {
    const std::uint64_t n = m_instances.size();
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
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * recordSize), m_instances.data());
    m_instances.clear();
}

void InstanceBuffer::bindAttributes(std::uint64_t first) const {
    const std::uint64_t base = first * recordSize;
    for (const Binding& binding : bindings) {
        glBindVertexBuffer(binding.point, m_buffer, static_cast<GLintptr>(base + binding.offset), static_cast<GLsizei>(recordSize));
    }
}

}  // namespace GL
