#include "engine/services/gl/AnimationSystem.h"

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"

namespace {

bool hasFrames(const AnimationComponent& animation) {
    return animation.m_anim && *animation.m_anim && !(*animation.m_anim)->empty();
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

    // Frames that take no time off the clock would let this loop run forever; after a
    // whole lap of them the rest of the time is dropped.
    std::size_t stepsWithoutProgress = 0;
    while (animation.m_currentTime > frames[animation.m_currentFrame].second) {
        if (animation.m_state == AnimationState::Play && animation.m_currentFrame == count - 1) {
            animation.m_state = AnimationState::Stop;
            break;
        }
        const float before = animation.m_currentTime;
        animation.m_currentTime -= frames[animation.m_currentFrame].second;
        animation.m_currentFrame = (animation.m_currentFrame + 1) % count;
        if (cell) *cell = frames[animation.m_currentFrame].first;

        stepsWithoutProgress = animation.m_currentTime < before ? 0 : stepsWithoutProgress + 1;
        if (stepsWithoutProgress >= count) {
            animation.m_currentTime = 0.0f;
            break;
        }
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
