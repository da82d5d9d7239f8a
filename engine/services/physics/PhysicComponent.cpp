#include "engine/services/physics/PhysicComponent.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double halfPi = 1.57079632679489661923;

// An acceleration that pushes against the new velocity would turn the body straight
// back into the contact it just left, so it is dropped.
void dropOpposingAcceleration(float velocity, float& acceleration)
{
    if ((velocity > 0.0f && !(acceleration > 0.0f)) || (velocity < 0.0f && !(acceleration < 0.0f))) {
        acceleration = 0.0f;
    }
}

// The velocity after the contact: the part across the line of centres is kept, the
// part along it is the one-dimensional exchange scaled by the elasticity.
glm::vec2 velocityAfterExchange(float speed, float heading, float alongLine, float lineAngle, float massSum,
                                float elasticity)
{
    const float perpendicular = static_cast<float>(static_cast<double>(lineAngle) + halfPi);
    const float across = speed * std::sin(heading - lineAngle);
    return glm::vec2(across * std::cos(perpendicular) + alongLine * std::cos(lineAngle) / massSum * elasticity,
                     across * std::sin(perpendicular) + alongLine * std::sin(lineAngle) / massSum * elasticity);
}

} // namespace

void PhysicComponent::bounce(glm::vec2 normal)
{
    const bool normalX = normal.x != 0.0f;
    const bool normalY = normal.y != 0.0f;
    if (m_elasticity <= 0.0f) {
        if ((m_vel.x != 0.0f) == normalX) {
            m_vel.x = 0.0f;
            m_accel.x = 0.0f;
        }
        if ((m_vel.y != 0.0f) == normalY) {
            m_vel.y = 0.0f;
            m_accel.y = 0.0f;
        }
        return;
    }
    if ((m_vel.x != 0.0f) == normalX) {
        m_vel.x = -m_elasticity * m_vel.x;
        return;
    }
    if ((m_vel.y != 0.0f) == normalY) {
        m_vel.y = -m_elasticity * m_vel.y;
    }
}

void PhysicComponent::exchangeVelocities(glm::vec2 positionA, PhysicComponent& other, glm::vec2 positionB)
{
    float massA = m_mass;
    float massB = other.m_mass;
    // Masses that sum to zero would divide by zero and spread NaN into both bodies
    // and, through them, into their positions. Equal masses are the limit of two
    // vanishing masses, so such a pair collides as equals.
    if (massA + massB == 0.0f) {
        massA = 1.0f;
        massB = 1.0f;
    }
    const float massSum = massA + massB;
    const glm::vec2 velocityA = m_vel;
    const glm::vec2 velocityB = other.m_vel;

    const float elasticity = (m_elasticity + other.m_elasticity) * 0.5f;
    if (elasticity <= 0.0f) {
        const glm::vec2 common = (massA * velocityA + massB * velocityB) / massSum;
        m_vel = common;
        other.m_vel = common;
        return;
    }

    const float restitution = std::min(elasticity, 1.0f);
    const float lineAngle = std::atan2(positionA.y - positionB.y, positionA.x - positionB.x);
    const float headingA = std::atan2(velocityA.y, velocityA.x);
    const float headingB = std::atan2(velocityB.y, velocityB.x);
    const float speedA = std::sqrt(velocityA.x * velocityA.x + velocityA.y * velocityA.y);
    const float speedB = std::sqrt(velocityB.x * velocityB.x + velocityB.y * velocityB.y);
    const float towardA = std::cos(headingA - lineAngle);
    const float towardB = std::cos(headingB - lineAngle);
    const float alongA = speedA * towardA * (massA - massB) + 2.0f * massB * speedB * towardB;
    const float alongB = speedB * towardB * (massB - massA) + 2.0f * massA * speedA * towardA;

    m_vel = velocityAfterExchange(speedA, headingA, alongA, lineAngle, massSum, restitution);
    other.m_vel = velocityAfterExchange(speedB, headingB, alongB, lineAngle, massSum, restitution);

    dropOpposingAcceleration(m_vel.x, m_accel.x);
    dropOpposingAcceleration(m_vel.y, m_accel.y);
    dropOpposingAcceleration(other.m_vel.x, other.m_accel.x);
    dropOpposingAcceleration(other.m_vel.y, other.m_accel.y);
}
