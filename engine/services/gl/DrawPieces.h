// A frame's instanced draws, issued so that a stop request is answered soon whatever the
// frame holds: a scene of millions of sprites or glyphs takes minutes to draw with a software
// renderer, and one draw call cannot be cut short. With a stop request the instances go to
// the GPU at most pieceInstances at a time; after each full piece the GPU is waited for (a
// fence), asking the request while waiting, so at most one piece of work is queued when the
// request comes. A piece's cost has a bound: no instance covers more than the viewport.
// Without a stop request every draw is issued whole. Frames of fewer instances than a piece
// never wait.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/services/gl/InstanceBuffer.h"
#include "engine/services/gl/Material.h"

namespace GL {

class DrawPieces {
public:
    static constexpr std::uint64_t pieceInstances = 256;

    explicit DrawPieces(const std::function<bool()>& stopRequested) : m_stopRequested(stopRequested) {}

    // Draws the entry's instances of its mesh, whose vertex array is bound. False once the
    // stop request answered true: nothing more is drawn in this frame.
    bool draw(const DrawEntry& entry, const InstanceBuffer& buffer);

    bool stopped() const { return m_stopped; }

private:
    // False when the request came while the GPU was still at work.
    bool waitForTheGpu();

    const std::function<bool()>& m_stopRequested;
    std::uint64_t m_sinceWait = 0;
    bool m_stopped = false;
};

}  // namespace GL
