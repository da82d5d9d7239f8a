// What makes a customer attack: its `AttackComponent` (which projectile, how long it stays
// calm, shows its indicator and cools down, and the timers the customer system keeps) and
// the `BulletTracker` that holds a rogue's one live projectile.
//
//   "AttackComponent": {"AttackType": 0, "CalmDuration": 5, "IndicatorDuration": 1,
//                       "CooldownDuration": 2}     all required; 0 axe, 1 fire, 2 rogue
//   "BulletTracker": any value
#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/EntityManager.h"

class ArchetypeManager;

struct AttackComponent {
    bool hostile = false;
    // 0 throws an "AxeBullet", 1 a "FireBullet", 2 a "RogueBullet"; any other number nothing.
    std::int32_t AttackType = 0;
    float CalmDuration = 0.0f;
    float IndicatorDuration = 0.0f;
    float CooldownDuration = 0.0f;
    float calmTimer = 0.0f;
    float attackTimer = 0.0f;
    // Radians.
    double angle = 0.0;
    std::int32_t projectilesThrown = 0;
};

struct BulletTracker {
    std::shared_ptr<Core::EntityHandle> bullet;
};

// "AttackType" takes numbers only (true or false is a type_error 302), any value.
AttackComponent readAttackComponent(const nlohmann::json& data);

// "C: AttackComponent", with a dense container.
void registerAttackRecords(ArchetypeManager& archetypes);
void addAttackContainers(Core::EntityManager& entities);

// "C: BulletTracker" (the JSON is ignored) and its slot container, unless the type has a
// container already.
void registerBulletTrackerComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
