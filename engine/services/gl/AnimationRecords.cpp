/*
 * Reads and makes the two animation records. "Animation" holds a frame list of sprite cells and
 * durations that is shared by pointer, and "C: Animation" holds an entity's playback state, which
 * refers to such a list by its scene object name. Frame lists are checked as they are read: frames
 * that do not advance time get a warning, and lists whose loop could never finish are refused.
 * registerAnimationRecords adds both types to the manager, and the component's members are also
 * registered for tools during static initialisation.
 */
#include "engine/services/gl/AnimationRecords.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// The members tools may edit; the component itself is registered with the data model.
[[maybe_unused]] const bool animationComponentReadRegistered = registerTypeMetaData<AnimationComponentRead>(
    "AnimationComponentRead",
    {memberMetaData<AnimationState>("m_state", offsetof(AnimationComponentRead, m_state)),
     memberMetaData<std::uint64_t>("m_currentFrame", offsetof(AnimationComponentRead, m_currentFrame)),
     memberMetaData<float>("m_animationSpeed", offsetof(AnimationComponentRead, m_animationSpeed)),
     memberMetaData<std::optional<std::string>>("m_anim", offsetof(AnimationComponentRead, m_anim)),
     memberMetaData<float>("m_currentTime", offsetof(AnimationComponentRead, m_currentTime))});

// The JSON library's own error for a value that must be an array.
void requireArray(const nlohmann::json& value) {
    if (value.is_array()) return;
    // Uses the library's own error, so callers see the same type_error 302 for a non-array here as
    // for a bad get.
    throw nlohmann::json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(),
                                             &value);
}

// A frame that lasts longer than 0 moves the animation on, but if the durations add up to
// 0 or less, every lap gives back the time it took: looping such a list never ends.
void refuseListsThatCannotLoop(const AnimationFrameList& frames, const std::string& name) {
    double total = 0.0;
    bool anyPositive = false;
    // Summed in double. For example, durations 0.5 and -0.5 make anyPositive true and the total 0,
    // so the list is refused.
    for (const auto& frame : frames) {
        total += static_cast<double>(frame.second);
        anyPositive = anyPositive || frame.second > 0.0f;
    }
    // All-zero and all-negative lists pass, since none of their frames moves the animation on. A
    // NaN duration makes the total NaN, so the test fails whenever any frame is positive.
    if (anyPositive && !(total > 0.0)) {
        throw std::runtime_error("Animation \"" + name +
                                 "\": its frame durations add up to 0 seconds or less, so looping it would never end");
    }
}

}  // namespace

AnimationFrameList readAnimationFrames(const nlohmann::json& data, ArchetypeManager&, const std::string& name,
                                       std::monostate&) {
    requireArray(data);
    AnimationFrameList frames;
    frames.reserve(data.size());
    for (const nlohmann::json& frame : data) {
        // Each frame is a two-element array: the cell first, then its duration in seconds.
        requireArray(frame);
        const glm::u16vec2 cell = frame.at(0).get<glm::u16vec2>();
        const float seconds = frame.at(1).get<float>();
        // Written as !(x > 0) so that NaN durations are warned about as well, and the frame is
        // kept either way. frames.size() is the zero-based index of the frame being read.
        if (!(seconds > 0.0f)) {
            logWarn.log("Animation \"", name, "\": frame ", frames.size(), " lasts ", seconds,
                        " seconds; only frames that last longer than 0 move an animation on");
        }
        frames.emplace_back(cell, seconds);
    }
    refuseListsThatCannotLoop(frames, name);
    return frames;
}

std::shared_ptr<AnimationFrameList> makeAnimationFrames(const AnimationFrameList& frames, ArchetypeManager&,
                                                        std::monostate&, std::monostate&) {
    // Each make copies the read list into a new shared list, which the components made from it
    // then share.
    return std::make_shared<AnimationFrameList>(frames);
}

namespace {

AnimationState readAnimationState(const nlohmann::json& state, const std::string& name) {
    if (!state.is_string()) {
        // A numeric State is read as a 32-bit integer and taken as the enum's underlying value.
        return static_cast<AnimationState>(readJsonInteger<std::int32_t>(state, "an animation's \"State\""));
    }
    const std::string text = state.get<std::string>();
    if (text == "Stop") return AnimationState::Stop;
    if (text == "Play") return AnimationState::Play;
    if (text == "Loop") return AnimationState::Loop;
    // An unknown name does not fail the read: it logs a warning and falls back to Stop.
    logWarn.log("Animation record \"", name, "\": unknown state \"", text,
                "\" (Stop, Play or Loop); the animation stays stopped");
    return AnimationState::Stop;
}

}  // namespace

AnimationComponentRead readAnimationComponent(const nlohmann::json& data, ArchetypeManager&, const std::string& name,
                                              std::monostate&) {
    AnimationComponentRead read;
    read.m_state = readAnimationState(data.at("State"), name);
    read.m_currentFrame = readJsonInteger<std::uint64_t>(data.at("CurrentFrame"), "an animation's \"CurrentFrame\"");
    read.m_animationSpeed = data.at("Speed").get<float>();
    // AnimationDataName is the only optional key; the other four throw from at() when missing.
    if (data.contains("AnimationDataName")) read.m_anim = data.at("AnimationDataName").get<std::string>();
    read.m_currentTime = data.at("CurrentTime").get<float>();
    return read;
}

AnimationComponent makeAnimationComponent(const AnimationComponentRead& read, ArchetypeManager& manager,
                                          std::monostate&, std::monostate&) {
    AnimationComponent animation;
    animation.m_state = read.m_state;
    animation.m_currentFrame = read.m_currentFrame;
    animation.m_animationSpeed = read.m_animationSpeed;
    if (read.m_anim) {
        // The frame list is looked up by name among the manager's scene objects and shared by
        // pointer, so every component that uses that name plays the same list.
        animation.m_anim = *manager.getSceneObject<std::shared_ptr<AnimationFrameList>>(*read.m_anim);
    }
    animation.m_currentTime = read.m_currentTime;
    animation.m_dirty = true;
    return animation;
}

void registerAnimationRecords(ArchetypeManager& manager) {
    manager.registerType("C: Animation", archetypeInfoBuilder<AnimationComponentRead, AnimationComponent>(
                                             readAnimationComponent, writeNothing<AnimationComponentRead>,
                                             makeAnimationComponent));
    manager.registerType("Animation", archetypeInfoBuilder<AnimationFrameList, std::shared_ptr<AnimationFrameList>>(
                                          readAnimationFrames, writeNothing<AnimationFrameList>, makeAnimationFrames));
}
