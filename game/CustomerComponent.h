// What a customer is made of: its order and progress (`CustomerComponent`), its voice and
// the reviews it may leave (`NamedCustComponent`), and the tags of its attack indicator
// child and of the trash bins the player drops food into. The wave manager and the
// customer system keep the progress fields; data gives only the keys below.
//
//   "CustomerComponent" (or "Customer"): {"OrderSize": 2, "Active": true}   both required
//   "NamedCustComponent": {"happyGrunts": [...], "midGrunts": [...], "sadGrunts": [...],
//                          "happyLines": [...], "midLines": [...], "sadLines": [...],
//                          "happyReviews": "...", "midReviews": "...", "badReviews": "..."}
//   "CustomerIndicator", "TrashComponent": any value
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"
#include "game/FoodType.h"

class ArchetypeManager;

struct CustomerComponent {
    // The items still to deliver; the last one is due next.
    std::vector<FoodType> order;
    // The icon entities of the order, in order-item order.
    std::vector<std::shared_ptr<Core::EntityHandle>> icons;
    std::int32_t orderSize = 0;
    // An order is in progress; a walking customer moves only while it is set.
    bool isActive = false;
    bool ordered = false;
    // The current order is complete.
    bool served = false;
    bool walking = true;
    std::int32_t pathIndex = 0;
    // The seat whose path the customer walks. Kept as the seat's id and looked up on use:
    // a pointer into the seat container would dangle when the container grows.
    std::optional<Core::EntityId> path;
    Core::EntityId seat = 0;
    // Total running time at arrival, in seconds.
    float orderStart = 0.0f;
    // Counts on over the whole run (the statistics file numbers customers across levels),
    // so it is wide enough never to wrap.
    std::int32_t number = 0;
    // The first order is still to be placed.
    bool pending = false;
};

struct NamedCustComponent {
    std::vector<std::string> happyGrunts;
    std::vector<std::string> midGrunts;
    std::vector<std::string> sadGrunts;
    std::vector<std::string> happyLines;
    std::vector<std::string> midLines;
    std::vector<std::string> sadLines;
    // Names of "ReviewArchetype" archetypes, by the mood of the whole visit.
    std::string happyReviews;
    std::string midReviews;
    std::string badReviews;
    // The moods of the completed orders summed up (0 happy, 1 middling, 2 sad).
    float moodSum = 0.0f;
};

// The attack indicator child of a customer.
struct CustomerIndicator {};
// A trash bin.
struct TrashComponent {};

CustomerComponent readCustomerComponent(const nlohmann::json& data);
NamedCustComponent readNamedCustComponent(const nlohmann::json& data);

// "C: CustomerComponent" and "C: Customer" (one record under two names),
// "C: NamedCustComponent", "C: CustomerIndicator", "C: TrashComponent".
void registerCustomerRecords(ArchetypeManager& archetypes);
// Dense CustomerComponent and TrashComponent, sparse NamedCustComponent and CustomerIndicator.
void addCustomerContainers(Core::EntityManager& entities);
