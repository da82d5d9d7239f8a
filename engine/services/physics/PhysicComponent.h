// The physics body of an entity: its kind, velocity, acceleration, elasticity and
// mass. The body's place is its entity's Transform; PhysicsSystem moves it.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

// The kind of a body, as the arena and the collision messages know it. Other
// values are allowed and get no arena rule.
enum entityType : std::int32_t {
    // Kept inside the arena and bounced on contact (the player, customers).
    ArenaBody = 1,
    // Removed once it leaves the arena; its collider goes dead at its first body contact.
    Projectile = 2,
};

class PhysicComponent {
public:
    entityType type = static_cast<entityType>(0);
    glm::vec2 m_vel{0.0f, 0.0f};
    glm::vec2 m_accel{0.0f, 0.0f};
    // Where the body stood at the start of the latest step.
    glm::vec2 m_pPos{0.0f, 0.0f};
    float m_elasticity = 0.0f;
    float m_mass = 1.0f;

    // Reflects the body off a contact normal. Only whether each component of the
    // normal is zero matters: an axis is struck when the velocity along it is
    // non-zero exactly when the normal's is. With elasticity > 0 the x axis wins
    // and y is tried only when x is not struck.
    void bounce(glm::vec2 normal);

    // A two-dimensional collision between this body at positionA and other at
    // positionB, with the mean elasticity of the two (at most 1). A mean of 0 or
    // less gives both bodies their common, mass-weighted velocity.
    void exchangeVelocities(glm::vec2 positionA, PhysicComponent& other, glm::vec2 positionB);
};
