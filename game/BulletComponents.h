// The two enemy bullets that follow a path of their own. The thrower sets where a bullet
// starts (centre or origin, and the direction); BulletPatternSystem then advances
// m_currentTime on the game clock and writes the bullet's position every frame.
//   RogueBullet   circles `center` on a spiral that opens to m_radius in m_timeToMax s.
//   WizardBullet  flies one unit per second along `angle`, swinging sideways more and
//                 more for m_timeToMax s.
// Both live in sparse containers: only a handful of bullets exist at any time.
#pragma once

#include <glm/vec2.hpp>

struct RogueBullet {
    float m_radius = 0.5f;       // final distance from the centre
    float m_speed = 2.0f;        // radians per second
    float m_currentTime = 0.0f;  // seconds since it was fired
    float m_startDir = 0.0f;     // radians
    float m_timeToMax = 2.0f;    // seconds until the full radius
    glm::vec2 center{0.0f, 0.0f};
};

struct WizardBullet {
    float m_amplitude = 0.5f;    // sideways swing per second of growth
    float m_frequency = 0.5f;
    float m_currentTime = 0.0f;  // seconds since it was fired
    float m_timeToMax = 0.5f;    // seconds over which the swing grows
    glm::vec2 origin{0.0f, 0.0f};
    float angle = 0.0f;          // radians; the bullet flies along (cos, -sin)
};
