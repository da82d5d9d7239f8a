// What the player is made of (`PlayerComponent`, the carried foods in `InventoryComponent`,
// the inventory-full box child tagged `InventoryBox`) and what hurts it (`DamageComponent`
// of a projectile). The player controller keeps the run-time fields.
//
//   "PlayerComponent": {"Health": 3, "Stress": 0, "BaseSpeed": 1.5, "ActiveSpeed": 1.5,
//                       "StunTimer": 0, "Stunned": false}                  all required
//   "DamageComponent": {"Damage": 1, "PhysicsBase": false}                 "PhysicsBase" optional
//   "InventoryComponent", "InventoryBox": any value (an inventory starts empty)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/EntityManager.h"
#include "game/FoodType.h"

class ArchetypeManager;

struct PlayerComponent {
    std::int32_t health = 0;
    std::int32_t stress = 0;
    float base_speed = 0.0f;
    float active_speed = 0.0f;
    // Seconds stunned so far.
    float stunTimer = 0.0f;
    float stunLength = 0.0f;
    bool stunned = false;
    float dropCooldownTimer = 0.0f;
    bool dropCooldown = false;
};

struct InventoryComponent {
    // The carried foods; the last one is handed over first.
    std::vector<FoodType> inventory;
    bool logged = false;
    std::int32_t itemsTrashed = 0;
    // The icon entities of the carried foods.
    std::vector<std::shared_ptr<Core::EntityHandle>> icons;
};

// The inventory-full box child of the player.
struct InventoryBox {};

struct DamageComponent {
    float damage = 0.0f;
    bool physicsBase = false;
};

PlayerComponent readPlayerComponent(const nlohmann::json& data);
DamageComponent readDamageComponent(const nlohmann::json& data);

// "C: PlayerComponent", "C: InventoryComponent", "C: InventoryBox", "C: DamageComponent".
void registerPlayerRecords(ArchetypeManager& archetypes);
// Dense PlayerComponent, InventoryComponent and DamageComponent, sparse InventoryBox.
void addPlayerContainers(Core::EntityManager& entities);
