// The records of sprite animation: "Animation", a frame list made once per scene object
// and shared by every component that names it, and "C: Animation", the component.
//
//   {"Type": "Animation", "Name": "DishSteam", "Data": [[[0, 0], 0.2], [[1, 0], 0.2]]}
//   "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0,
//                 "AnimationDataName": "Animations.json=DishSteam"}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/data/AnimationComponent.h"
#include "engine/data/ArchetypeManager.h"

struct AnimationComponentRead {
    AnimationState m_state = AnimationState::Stop;
    std::uint64_t m_currentFrame = 0;
    float m_animationSpeed = 0.0f;
    // A scene object reference, "scene=object", to a made "Animation".
    std::optional<std::string> m_anim;
    float m_currentTime = 0.0f;
};

// An array of frames, each an array [cell, seconds] whose cell is [x, y] or {"x", "y"};
// elements after the second are ignored. Not an array: the JSON library's type_error 302;
// a frame of fewer than two elements: out_of_range 401. A frame that lasts no time is
// allowed but logged, since a list made only of such frames cannot advance. A list with a
// frame that lasts longer than 0 but whose durations add up to 0 or less is a
// std::runtime_error naming it: looping it would never end.
AnimationFrameList readAnimationFrames(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                       std::monostate& context);

// Every instance is a list of its own, shared by the components that name it.
std::shared_ptr<AnimationFrameList> makeAnimationFrames(const AnimationFrameList& frames, ArchetypeManager& manager,
                                                        std::monostate& context, std::monostate& instance);

// "State" (0, 1, 2 or "Stop", "Play", "Loop"), "CurrentFrame", "Speed" and "CurrentTime"
// are required; "AnimationDataName" is optional. A state name that is none of the three
// is logged and leaves the animation stopped.
AnimationComponentRead readAnimationComponent(const nlohmann::json& data, ArchetypeManager& manager,
                                              const std::string& name, std::monostate& context);

// Resolves the frame list (the scene reference errors propagate); the first update
// writes the current cell.
AnimationComponent makeAnimationComponent(const AnimationComponentRead& read, ArchetypeManager& manager,
                                          std::monostate& context, std::monostate& instance);

// Registers "C: Animation" and "Animation". The AnimationComponent container is the
// entity manager's to create.
void registerAnimationRecords(ArchetypeManager& manager);
