/*
 * Reads the two randomizing transform records from their JSON data and applies them to one scene
 * instance. Each apply resolves the handle to an entity, makes sure the entity has the target
 * component, then adjusts that component in place with random draws. Position, rotation, animation
 * speed and animation time are shifted by a draw, while scale is multiplied by one. Both apply
 * functions throw before drawing anything when the handle has no entity or the container pointer
 * is empty.
 */
#include "engine/data/RandomizeTransforms.h"

#include "engine/core/JsonHelpers.h"
#include "engine/data/RandomUnit.h"

#include <stdexcept>

namespace {

// Throws for a null handle and for one whose m_id is empty, so callers can use the returned id
// unchecked.
Core::EntityId entityOf(const std::shared_ptr<Core::EntityHandle>& instance)
{
    if (!instance || !instance->m_id) {
        throw std::runtime_error("Randomizing transform was given a handle without an entity");
    }
    return *instance->m_id;
}

template<class Container>
Container& requireContainer(const std::shared_ptr<Container>& container)
{
    if (!container) {
        throw std::runtime_error("Randomizing transform was registered without its component container");
    }
    return *container;
}

} // namespace

RandomizeTransform readRandomizeTransform(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                          TransformContainerPointer&)
{
    RandomizeTransform read;
    // The vec4 is laid out as minimum x, minimum y, maximum x, maximum y, which is why the apply
    // step pairs .x with .z and .y with .w. Each of the three keys is required, and at() throws
    // when one is missing.
    read.m_positionRange = data.at("PositionVariance").get<glm::vec4>();
    read.m_rotationRange = data.at("RotationVariance").get<glm::vec2>();
    read.m_scaleRange = data.at("ScaleVariance").get<glm::vec4>();
    return read;
}

RandomizeAnimation readRandomizeAnimation(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                          AnimationContainerPointer&)
{
    RandomizeAnimation read;
    read.m_speedRange = data.at("SpeedVariance").get<glm::vec2>();
    read.m_timeRange = data.at("TimeVariance").get<glm::vec2>();
    return read;
}

void randomizeTransform(const RandomizeTransform& value, std::shared_ptr<Core::EntityHandle>& instance,
                        ArchetypeManager&, TransformContainerPointer& transforms)
{
    const Core::EntityId entity = entityOf(instance);
    Core::ComponentContainer<Transform>& container = requireContainer(transforms);
    if (!container.has(entity)) {
        Transform zero;
        zero.m_pos = glm::vec2(0.0f);
        zero.m_scale = glm::vec2(0.0f);
        zero.m_rotation = 0.0f;
        container.insert(entity, zero);
    }
    Transform& transform = container.getRef(entity);
    // Five draws in this order; data files were tuned against it.
    const float positionX = randInRange(value.m_positionRange.x, value.m_positionRange.z);
    // Offsets add to whatever position the archetype gave. On a freshly inserted zero transform
    // the result is the draw itself.
    transform.m_pos.x = positionX + transform.m_pos.x;
    const float positionY = randInRange(value.m_positionRange.y, value.m_positionRange.w);
    transform.m_pos.y = positionY + transform.m_pos.y;
    const float rotation = randInRange(value.m_rotationRange.x, value.m_rotationRange.y);
    transform.m_rotation = rotation + transform.m_rotation;
    const float scaleX = randInRange(value.m_scaleRange.x, value.m_scaleRange.z);
    // Scale multiplies: a range of 0.8 to 1.2 on a scale of 2 gives between 1.6 and 2.4, while on
    // the zero transform inserted above the scale stays 0.
    transform.m_scale.x = scaleX * transform.m_scale.x;
    const float scaleY = randInRange(value.m_scaleRange.y, value.m_scaleRange.w);
    transform.m_scale.y = scaleY * transform.m_scale.y;
}

void randomizeAnimation(const RandomizeAnimation& value, std::shared_ptr<Core::EntityHandle>& instance,
                        ArchetypeManager&, AnimationContainerPointer& animations)
{
    const Core::EntityId entity = entityOf(instance);
    Core::ComponentContainer<AnimationComponent>& container = requireContainer(animations);
    if (!container.has(entity)) {
        container.insert(entity, AnimationComponent{});
    }
    AnimationComponent& animation = container.getRef(entity);
    const float speed = randInRange(value.m_speedRange.x, value.m_speedRange.y);
    // Speed is an additive offset like position, not a factor: a range of -0.1 to 0.1 on a speed
    // of 1 gives 0.9 to 1.1.
    animation.m_animationSpeed = speed + animation.m_animationSpeed;
    const float time = randInRange(value.m_timeRange.x, value.m_timeRange.y);
    animation.m_currentTime = time + animation.m_currentTime;
}
