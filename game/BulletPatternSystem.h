// Moves the patterned enemy bullets: every frame each RogueBullet, then each WizardBullet,
// advances its clock by the game clock's delta time and has its position written outright
// (so bullets stand still while the game is paused). The rules are free functions of a
// bullet at its current time, so they can be checked at any chosen time.
//   rogue:  r = min(t / m_timeToMax, 1) x m_radius, a = t x m_speed + m_startDir,
//           position = center + r (cos a, sin a), rotation = 3 t.
//           A m_timeToMax of 0 or less means the full radius at once.
//   wizard: w = sin(10 t m_frequency) x min(t, m_timeToMax) x m_amplitude,
//           position = origin + t (cos b, -sin b) + w (sin b, cos b), b = angle.
// Removing bullets is left to physics, the player controller and the customers.
#pragma once

#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "game/BulletComponents.h"

#include <memory>

#include <glm/vec2.hpp>

glm::vec2 rogueBulletPosition(const RogueBullet& bullet);
float rogueBulletRotation(const RogueBullet& bullet);
glm::vec2 wizardBulletPosition(const WizardBullet& bullet);

class BulletPatternSystem : public Core::System<RogueBullet, WizardBullet, Transform> {
public:
    explicit BulletPatternSystem(std::shared_ptr<Core::EntityManager> entities);

    // Phase 3 moves the bullets by getDeltaTime(0); other phases do nothing.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "BulletPatternSystem"; }

    void update(float deltaTime);

private:
    // A bullet without a Transform has nowhere to be drawn: it is skipped, and said once.
    void reportMissingTransform(Core::EntityId id);

    bool m_reportedMissingTransform = false;
};
