/*
 * Moves patterned enemy bullets. In the Update phase it advances each RogueBullet and WizardBullet
 * by the game-clock delta and writes the entity's Transform from position functions that depend
 * only on the bullet's own fields. An entity without a Transform still has its time advanced but
 * is not moved, and only the first such entity is logged for the system's lifetime.
 */
#include "game/BulletPatternSystem.h"

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"

#include <algorithm>
#include <cmath>
#include <optional>

// With m_radius 0.5, m_timeToMax 2, m_speed 2 and t = 1, the opening is 0.5, the radius 0.25 and
// the angle 2 + m_startDir radians.
glm::vec2 rogueBulletPosition(const RogueBullet& bullet)
{
    const float t = bullet.m_currentTime;
    // t / 0 would be NaN at t = 0 and the bullet would vanish from the screen; a bullet
    // with no time to open its spiral stands at its full radius from the start.
    const float opening = bullet.m_timeToMax > 0.0f ? std::min(t / bullet.m_timeToMax, 1.0f) : 1.0f;
    const float radius = opening * bullet.m_radius;
    const float angle = t * bullet.m_speed + bullet.m_startDir;
    return {bullet.center.x + radius * std::cos(angle), bullet.center.y + radius * std::sin(angle)};
}

// Spins at 3 radians per second regardless of m_speed.
float rogueBulletRotation(const RogueBullet& bullet) { return bullet.m_currentTime * 3.0f; }

glm::vec2 wizardBulletPosition(const WizardBullet& bullet)
{
    const float t = bullet.m_currentTime;
    const float b = bullet.angle;
    // The swing's size grows with t until m_timeToMax, then stays fixed; with frequency 0.5,
    // amplitude 0.5, m_timeToMax 0.5 and t = 0.25, swing = sin(1.25) * 0.25 * 0.5, about 0.119.
    const float swing = std::sin(t * bullet.m_frequency * 10.0f) * std::min(t, bullet.m_timeToMax) * bullet.m_amplitude;
    // Forward motion is t along (cos b, -sin b) and the swing runs along (sin b, cos b), which is
    // perpendicular to it.
    return {bullet.origin.x + t * std::cos(b) + swing * std::sin(b),
            bullet.origin.y - t * std::sin(b) + swing * std::cos(b)};
}

BulletPatternSystem::BulletPatternSystem(std::shared_ptr<Core::EntityManager> entities)
    : Core::System<RogueBullet, WizardBullet, Transform>(std::move(entities))
{
}

Core::SystemStatus BulletPatternSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Update) {
        // Channel 0 is the game clock, the same delta the timing system uses for the countdown.
        update(static_cast<float>(getDeltaTime(0)));
    }
    return Core::SystemStatus::Continue;
}

void BulletPatternSystem::update(float deltaTime)
{
    Core::ComponentContainer<Transform>& transforms = table<Transform>();
    table<RogueBullet>().forEach([&](Core::EntityId id, RogueBullet& bullet) {
        // Time advances before the Transform check, so a bullet without one still ages.
        bullet.m_currentTime += deltaTime;
        std::optional<Transform*> transform = transforms.get(id);
        if (!transform) {
            reportMissingTransform(id);
            return false;
        }
        (*transform)->m_pos = rogueBulletPosition(bullet);
        (*transform)->m_rotation = rogueBulletRotation(bullet);
        return false;
    });
    table<WizardBullet>().forEach([&](Core::EntityId id, WizardBullet& bullet) {
        bullet.m_currentTime += deltaTime;
        std::optional<Transform*> transform = transforms.get(id);
        if (!transform) {
            reportMissingTransform(id);
            return false;
        }
        (*transform)->m_pos = wizardBulletPosition(bullet);
        return false;
    });
}

void BulletPatternSystem::reportMissingTransform(Core::EntityId id)
{
    // Later entities without a Transform are skipped silently once one has been reported.
    if (m_reportedMissingTransform) {
        return;
    }
    m_reportedMissingTransform = true;
    logWarn.log("Bullet entity ", id, " has no Transform; bullets without one are not moved");
}
