#include "engine/services/gl/DrawPieces.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/services/gl/GLContext.h"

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

DrawPieces::~DrawPieces() { dropPendingFence(); }

std::uint64_t DrawPieces::nextPieceInstances(std::uint64_t current, std::uint64_t drawn, double seconds) {
    const std::uint64_t most = std::max<std::uint64_t>(current, 1) * mostGrowth;
    // Too fast to time: as fast as a piece may grow.
    if (!(seconds > 0.0)) return most;
    const double atRate = static_cast<double>(drawn) / seconds * pieceSeconds;
    if (!(atRate < static_cast<double>(most))) return most;
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(atRate));
}

void DrawPieces::beginFrame(const std::function<bool()>& stopRequested) {
    m_stopRequested = stopRequested ? &stopRequested : nullptr;
    m_inPiece = 0;
    m_waits = 0;
    m_stopped = false;
    m_lastPassed = Clock::now();
}

void DrawPieces::endFrame() {
    dropPendingFence();
    m_stopRequested = nullptr;
}

void DrawPieces::release() {
    dropPendingFence();
    m_pieceInstances = firstPieceInstances;
}

bool DrawPieces::draw(const DrawEntry& entry, const InstanceBuffer& buffer) {
    if (m_stopped) return false;
    const auto count = static_cast<std::uint64_t>(entry.m_instanceCount);
    if (m_stopRequested == nullptr) {
        drawInstances(entry, buffer, entry.m_firstInstance, count);
        return true;
    }
    for (std::uint64_t done = 0; done < count;) {
        if ((*m_stopRequested)()) {
            m_stopped = true;
            return false;
        }
        // A piece may span draws: what is left of it after the draws before.
        const std::uint64_t piece = std::min(count - done, m_pieceInstances - m_inPiece);
        drawInstances(entry, buffer, entry.m_firstInstance + done, piece);
        done += piece;
        m_inPiece += piece;
        if (m_inPiece == m_pieceInstances && !endPiece()) {
            m_stopped = true;
            return false;
        }
    }
    return true;
}

bool DrawPieces::endPiece() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    void* previous = m_pendingFence;
    const std::uint64_t previousInstances = m_pendingInstances;
    m_pendingFence = fence;
    m_pendingInstances = m_inPiece;
    m_inPiece = 0;
    // The first piece of a frame has no piece before it to wait for. Without fences (none
    // could be made) nothing is waited for either: the draws go on unpaced, as without a
    // stop request.
    if (previous == nullptr) return true;
    const bool answered = waitFor(previous);
    glDeleteSync(static_cast<GLsync>(previous));
    if (!answered) return false;
    const Clock::time_point now = Clock::now();
    m_pieceInstances = nextPieceInstances(m_pieceInstances, previousInstances,
                                          std::chrono::duration<double>(now - m_lastPassed).count());
    m_lastPassed = now;
    return true;
}

bool DrawPieces::waitFor(void* fence) {
    ++m_waits;
    // The first wait makes sure the fence is on its way to the GPU; later ones need not.
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    for (;;) {
        const GLenum result = glClientWaitSync(static_cast<GLsync>(fence), flags, waitNanoseconds);
        if (result != GL_TIMEOUT_EXPIRED) return true;
        if ((*m_stopRequested)()) return false;
        flags = 0;
    }
}

void DrawPieces::dropPendingFence() {
    // A fence can outlive its context only as a name nobody can delete any more.
    if (m_pendingFence != nullptr && hasContext()) glDeleteSync(static_cast<GLsync>(m_pendingFence));
    m_pendingFence = nullptr;
    m_pendingInstances = 0;
}

}  // namespace GL
