#include "engine/services/gl/AnimationSystem.h"

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"

#include <algorithm>
#include <cmath>

namespace {

bool hasFrames(const AnimationComponent& animation) {
    return animation.m_anim && *animation.m_anim && !(*animation.m_anim)->empty();
}

// The durations of one lap of the frame list, from the frame it started on: their sum,
// and the most they had added up to after any of its steps.
struct LapSums {
    void add(float duration) {
        m_length += static_cast<double>(duration);
        m_peak = m_steps == 0 ? m_length : std::max(m_peak, m_length);
        ++m_steps;
    }
    double m_length = 0.0;
    double m_peak = 0.0;
    std::size_t m_steps = 0;
};

// A lap from the frame the last one started on is walked in full exactly when the time
// left exceeds the lap's peak, and takes its length off. Takes off every such lap but the
// last, so the walk that follows ends where the frame-by-frame one would.
float skipWholeLaps(float time, const LapSums& lap) {
    const double laps = std::ceil((static_cast<double>(time) - lap.m_peak) / lap.m_length) - 1.0;
    if (!(laps >= 1.0)) return time;
    return static_cast<float>(static_cast<double>(time) - laps * lap.m_length);
}

}  // namespace

bool advanceAnimation(AnimationComponent& animation, double delta, glm::u16vec2* cell) {
    if (animation.m_state == AnimationState::Stop || !hasFrames(animation)) return false;
    const AnimationFrameList& frames = **animation.m_anim;
    const std::size_t count = frames.size();

    bool wrapped = false;
    if (animation.m_currentFrame >= count) {
        animation.m_currentFrame %= count;
        animation.m_dirty = true;
        wrapped = true;
    }

    animation.m_currentTime = static_cast<float>(static_cast<double>(animation.m_currentTime) +
                                                 delta * static_cast<double>(animation.m_animationSpeed));

    // Only a loop walks whole laps (Play stops on the last frame). A lap whose frames take
    // no time off the clock in all (durations adding up to 0 or less, or lost in the
    // rounding of a huge time) would let this loop run for ever: it ends the update and the
    // rest of the time is dropped. Further whole laps are taken off in one subtraction, so
    // a long step over short frames costs a few laps, not millions.
    float lapStart = animation.m_currentTime;
    LapSums lap;
    while (animation.m_currentTime > frames[animation.m_currentFrame].second) {
        if (animation.m_state == AnimationState::Play && animation.m_currentFrame == count - 1) {
            animation.m_state = AnimationState::Stop;
            break;
        }
        lap.add(frames[animation.m_currentFrame].second);
        animation.m_currentTime -= frames[animation.m_currentFrame].second;
        animation.m_currentFrame = (animation.m_currentFrame + 1) % count;
        if (cell) *cell = frames[animation.m_currentFrame].first;

        if (lap.m_steps < count) continue;
        if (!(animation.m_currentTime < lapStart) || !(lap.m_length > 0.0)) {
            animation.m_currentTime = 0.0f;
            break;
        }
        animation.m_currentTime = skipWholeLaps(animation.m_currentTime, lap);
        lapStart = animation.m_currentTime;
        lap = LapSums{};
    }

    if (animation.m_dirty) {
        if (cell) *cell = frames[animation.m_currentFrame].first;
        animation.m_dirty = false;
    }
    return wrapped;
}

Core::SystemStatus animationSystemFunc(std::shared_ptr<Core::EntityManager> entities) {
    const auto animations = entities->getTable<AnimationComponent>();
    const auto subTextures = entities->getTable<SubTexture>();
    const double delta = getDeltaTime(0);
    animations->forEach([&](Core::EntityId id, AnimationComponent& animation) {
        std::optional<SubTexture*> subTexture = subTextures->get(id);
        if (!subTexture && animation.m_dirty && hasFrames(animation) && animation.m_state != AnimationState::Stop) {
            // Said once per start of an animation: the sprite keeps its cell, the
            // animation still runs so a SubTexture added later shows the right frame.
            logWarn.log("Animated entity ", id, " has no SubTexture; its frames are not shown");
        }
        const std::uint64_t frameBefore = animation.m_currentFrame;
        if (advanceAnimation(animation, delta, subTexture ? &(*subTexture)->index : nullptr)) {
            const std::size_t count = (*animation.m_anim)->size();
            logWarn.log("Animated entity ", id, " was on frame ", frameBefore, " of a list of ", count,
                        " frames; it goes on from frame ", frameBefore % count);
        }
        return false;
    });
    return Core::SystemStatus::Continue;
}
