// A frame's instanced draws, issued so that a stop request is answered soon whatever the
// frame holds: one draw call cannot be cut short, and a scene of millions of sprites takes
// minutes to draw with a software renderer. With a stop request the instances go in pieces
// of about pieceSeconds of GPU work, the request asked before each. After queueing a piece
// the renderer places a fence and waits for the previous piece's (asking the request while
// it waits): at most two pieces are queued when the request comes, and the GPU has the next
// piece while the CPU waits. A wait costs the software renderer up to a few milliseconds, so
// a frame of less than one piece of work (a game's frame) places no fence and never waits.
//
// A piece's size, in instances, follows the rate measured between fences and carries from
// frame to frame (pieces start at firstPieceInstances). The trap: sprites that suddenly cost
// far more than the last ones measured (small ones, then full-window ones) get one piece
// sized at the old rate before the size follows. Without a stop request draws go whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/services/gl/InstanceBuffer.h"
#include "engine/services/gl/Material.h"

namespace GL {

class DrawPieces {
public:
    static constexpr std::uint64_t firstPieceInstances = 256;
    // The GPU work a piece is sized to: long enough that the fences cost little, short
    // enough that a stop is answered in a small fraction of a second.
    static constexpr double pieceSeconds = 0.1;
    // A piece grows at most this many times per measure, so one fast piece (the GPU idle
    // while it was queued) does not make the next one huge.
    static constexpr std::uint64_t mostGrowth = 4;

    DrawPieces() = default;
    ~DrawPieces();
    DrawPieces(const DrawPieces&) = delete;
    DrawPieces& operator=(const DrawPieces&) = delete;

    // Starts a frame's draws. The request is kept by reference until endFrame; empty, every
    // draw goes whole.
    void beginFrame(const std::function<bool()>& stopRequested);
    // Draws the entry's instances of its mesh, whose vertex array is bound. False once the
    // stop request answered true: nothing more is drawn in this frame.
    bool draw(const DrawEntry& entry, const InstanceBuffer& buffer);
    // Ends the frame's draws. The fence still pending is let go unwaited: presenting the
    // frame waits for the GPU anyway.
    void endFrame();
    // Lets go of the pending fence and the measure, as when the GL context goes away.
    void release();

    bool stopped() const { return m_stopped; }
    // The instances of the next piece.
    std::uint64_t pieceInstances() const { return m_pieceInstances; }
    // How many times this frame (or the last one, once ended) waited for the GPU.
    unsigned waits() const { return m_waits; }

    // The size of the next piece, given that the last `drawn` instances took `seconds`:
    // pieceSeconds of work at that rate, at least one instance, at most mostGrowth times
    // `current`.
    static std::uint64_t nextPieceInstances(std::uint64_t current, std::uint64_t drawn, double seconds);

private:
    using Clock = std::chrono::steady_clock;

    // Places a fence after the piece just queued and waits for the previous piece's, which
    // measures the rate. False when the request came while the GPU was still at work.
    bool endPiece();
    // False when the request came while waiting.
    bool waitFor(void* fence);
    void dropPendingFence();

    const std::function<bool()>* m_stopRequested = nullptr;
    std::uint64_t m_pieceInstances = firstPieceInstances;
    std::uint64_t m_inPiece = 0;
    // The fence after the last piece queued, and that piece's instances.
    void* m_pendingFence = nullptr;
    std::uint64_t m_pendingInstances = 0;
    // When the frame's draws began or the last waited-for fence was passed: what a piece
    // took is measured from there.
    Clock::time_point m_lastPassed{};
    unsigned m_waits = 0;
    bool m_stopped = false;
};

}  // namespace GL
