#include "game/SeatPath.h"

#include <glm/geometric.hpp>

namespace {

// Within this squared distance (0.05 units) a point counts as reached.
constexpr float reachedDistanceSquared = 0.0025f;

// The art faces left: a positive horizontal scale looks left, a negative one right.
void faceTarget(Transform& transform, glm::vec2 target) {
    const float scale = transform.m_scale.x;
    if ((scale > 0.0f && target.x > transform.m_pos.x) || (scale < 0.0f && target.x < transform.m_pos.x)) {
        transform.m_scale.x = -scale;
    }
}

// Moves toward the target; true when it was already reached (then nothing moves).
bool stepToward(Transform& transform, glm::vec2 target, float speed) {
    const glm::vec2 toTarget = target - transform.m_pos;
    const float distanceSquared = glm::dot(toTarget, toTarget);
    if (distanceSquared <= reachedDistanceSquared) return true;
    const float step = speed * 0.5f;
    if (step * step > distanceSquared) {
        transform.m_pos = target;
    } else {
        transform.m_pos += glm::normalize(toTarget) * step;
    }
    return false;
}

}  // namespace

bool StepAlongPath(Transform& transform, const std::vector<glm::vec2>& path, std::int32_t& index, float speed) {
    if (index < 0) index = 0;
    if (static_cast<std::size_t>(index) >= path.size()) return false;
    const glm::vec2 target = path[static_cast<std::size_t>(index)];
    faceTarget(transform, target);
    if (stepToward(transform, target, speed)) ++index;
    return static_cast<std::size_t>(index) < path.size();
}

bool StepBackAlongPath(Transform& transform, const std::vector<glm::vec2>& path, std::int32_t& index, float speed) {
    if (index < 0 || path.empty()) return false;
    // A walker that came all the way in starts back from the last point.
    if (static_cast<std::size_t>(index) >= path.size()) index = static_cast<std::int32_t>(path.size()) - 1;
    const glm::vec2 target = path[static_cast<std::size_t>(index)];
    faceTarget(transform, target);
    if (stepToward(transform, target, speed)) --index;
    return index >= 0;
}
