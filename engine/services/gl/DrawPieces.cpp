#include "engine/services/gl/DrawPieces.h"

#include <GL/glew.h>

#include <algorithm>

namespace GL {

namespace {

// How long one wait for the GPU lasts before the stop request is asked again.
constexpr GLuint64 waitNanoseconds = 10'000'000;

void drawInstances(const DrawEntry& entry, const InstanceBuffer& buffer, std::uint64_t first, std::uint64_t count) {
    buffer.bindAttributes(first);
    glDrawArraysInstanced(static_cast<GLenum>(entry.m_mesh.m_mode), entry.m_mesh.m_first, entry.m_mesh.m_count,
                          static_cast<GLsizei>(count));
}

}  // namespace

bool DrawPieces::draw(const DrawEntry& entry, const InstanceBuffer& buffer) {
    if (m_stopped) return false;
    const auto count = static_cast<std::uint64_t>(entry.m_instanceCount);
    if (!m_stopRequested) {
        drawInstances(entry, buffer, entry.m_firstInstance, count);
        return true;
    }
    for (std::uint64_t done = 0; done < count;) {
        if (m_stopRequested()) {
            m_stopped = true;
            return false;
        }
        const std::uint64_t piece = std::min(count - done, pieceInstances - m_sinceWait);
        drawInstances(entry, buffer, entry.m_firstInstance + done, piece);
        done += piece;
        m_sinceWait += piece;
        if (m_sinceWait == pieceInstances) {
            m_sinceWait = 0;
            if (!waitForTheGpu()) {
                m_stopped = true;
                return false;
            }
        }
    }
    return true;
}

bool DrawPieces::waitForTheGpu() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without a fence the draws go on unpaced, as they would without a stop request.
    if (fence == nullptr) return true;
    bool answered = true;
    for (;;) {
        const GLenum result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, waitNanoseconds);
        if (result != GL_TIMEOUT_EXPIRED) break;
        if (m_stopRequested()) {
            answered = false;
            break;
        }
    }
    glDeleteSync(fence);
    return answered;
}

}  // namespace GL
