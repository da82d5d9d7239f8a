// A sprite's animation state: which frame of a shared frame list it shows and how far it
// is into that frame. The animation system advances it on the game clock and writes the
// current frame's atlas cell into the entity's SubTexture; the "RandomizeAnimation"
// transform scatters its speed and start time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/ext/vector_uint2_sized.hpp>

enum class AnimationState : std::int32_t {
    Stop = 0,  // not advancing
    Play = 1,  // advances and stops on the last frame
    Loop = 2,  // advances and wraps to the first frame
};

// Frames of one animation: the atlas cell to show and how long, in seconds.
using AnimationFrameList = std::vector<std::pair<glm::u16vec2, float>>;

struct AnimationComponent {
    AnimationState m_state = AnimationState::Stop;
    std::uint64_t m_currentFrame = 0;
    float m_animationSpeed = 0.0f;
    std::optional<std::shared_ptr<AnimationFrameList>> m_anim;
    float m_currentTime = 0.0f;
    // The current frame's cell must be written even without a frame change.
    bool m_dirty = true;

    // Switches to another frame list and starts it from its first frame; the state is kept.
    // Without a list only the list is dropped.
    void setAnimation(std::optional<std::shared_ptr<AnimationFrameList>> frames)
    {
        if (!frames) {
            m_anim.reset();
            return;
        }
        m_anim = std::move(frames);
        m_currentFrame = 0;
        m_currentTime = 0.0f;
        m_dirty = true;
    }
};
