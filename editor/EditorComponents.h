// The components whose form differs in the editor build: the hover component names the
// task to run while hovered; the early customer keeps a happiness timer and attack data
// of its own; the inventory is only the carried foods (their icons are the player's
// children). DebugFlag marks entities the editor's entity list treats as its own.
//
//   "HoverComponent":     {"ID": 1}                       the index into the entity's tasks
//   "CustomerComponent":  {"HappinessTimer": 30, "Order": ["Fish"], "OrderSize": 2,
//                          "PatienceScalar": 1, "Active": false, "isAttacking": false,
//                          "AttackType": 0, "AttackSpeed": 1}     all eight required
//   "InventoryComponent": {"Inventory": ["Fish", "Meat"]}         required
#pragma once

#include <cstdint>
#include <vector>

#include "game/FoodType.h"

namespace Editor {

struct HoverComponent {
    std::uint64_t taskIndex = 0;
};

struct CustomerComponent {
    float happinessTimer = 0.0f;
    // Shown in the editor's property panel only.
    float timerMax = 0.0f;
    // The items still to deliver; the last one is due next.
    std::vector<FoodType> order;
    std::int32_t orderSize = 0;
    std::int32_t patienceScalar = 0;
    bool isActive = false;
    bool isAttacking = false;
    std::int32_t attackType = 0;
    float attackSpeed = 0.0f;
    // The first batches of random orders have been added.
    bool ordersPlaced = false;
};

struct InventoryComponent {
    std::vector<FoodType> inventory;
};

struct DebugFlag {};

}  // namespace Editor
