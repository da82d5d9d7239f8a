// Transforms that scatter the entities a scene places, so repeated objects do not look
// identical. Each application draws fresh numbers (randUnit), so every instance of a
// counted node and every load gets its own values.
//
//   "Transform": [ { "Type": "RandomizeTransform", "Data": {
//       "PositionVariance": [minX, minY, maxX, maxY],   offsets added to the position
//       "RotationVariance": [min, max],                 offset added to the rotation
//       "ScaleVariance":    [minX, minY, maxX, maxY] } }, factors the scale is multiplied by
//     { "Type": "RandomizeAnimation", "Data": { "SpeedVariance": [min, max], "TimeVariance": [min, max] } } ]
//
// A four-number range may also be {"R", "G", "B", "A"} and a two-number range {"x", "y"}.
#pragma once

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/Transform.h"
#include "engine/data/AnimationComponent.h"

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

class ArchetypeManager;

struct RandomizeTransform {
    glm::vec4 m_positionRange{0.0f};  // minimum x, minimum y, maximum x, maximum y
    glm::vec4 m_scaleRange{0.0f};     // minimum x, minimum y, maximum x, maximum y
    glm::vec2 m_rotationRange{0.0f};  // minimum, maximum
};

struct RandomizeAnimation {
    glm::vec2 m_speedRange{0.0f};  // minimum, maximum
    glm::vec2 m_timeRange{0.0f};   // minimum, maximum, seconds
};

using TransformContainerPointer = std::shared_ptr<Core::ComponentContainer<Transform>>;
using AnimationContainerPointer = std::shared_ptr<Core::ComponentContainer<AnimationComponent>>;

RandomizeTransform readRandomizeTransform(const nlohmann::json& data, ArchetypeManager& manager,
                                          const std::string& name, TransformContainerPointer& transforms);
RandomizeAnimation readRandomizeAnimation(const nlohmann::json& data, ArchetypeManager& manager,
                                          const std::string& name, AnimationContainerPointer& animations);

// Gives an entity without a Transform a zero one first (scale 0: the factors multiply zero).
void randomizeTransform(const RandomizeTransform& value, std::shared_ptr<Core::EntityHandle>& instance,
                        ArchetypeManager& manager, TransformContainerPointer& transforms);
// Gives an entity without an AnimationComponent a default one first.
void randomizeAnimation(const RandomizeAnimation& value, std::shared_ptr<Core::EntityHandle>& instance,
                        ArchetypeManager& manager, AnimationContainerPointer& animations);
