// A level's customers, as its wave file gives them: waves of customers, each customer a
// race and a list of orders, each order the foods to bring and the pause before the next
// order. The wave manager runs a level from these records and keeps each customer's
// progress in them once it is spawned.
//
//   {"w1": {"Duration": 20,                        // seconds before the next wave may come
//           "c01": {"Race": "ORC",                  // PEASANT, ORC, WIZARD or ROGUE
//                   "ArchetypeOverride": "...",     // optional: an archetype instead of the race's
//                   "ReviewArchetype": ...,         // optional, ignored
//                   "o1": {"Food": ["Fish", "Drink"], "Time": 3},
//                   "o2": {"Food": ["Meat"], "Time": 0}}},
//    "w2": {...}}
//
// The top level is an array of waves or an object whose values are waves; a wave or a
// customer may be an array of its customers or orders. Object members are visited in
// ascending byte order of their names ("c10" before "c2"), so zero-padded names keep the
// written order. "Duration" and "Time" are whole seconds that fit 32 bits (a fraction is
// cut, true is 1). The last food of an order is the one due first. A race spelled any other
// way ("orc") makes a PEASANT, with a Warn naming the file and the entry.
//
// A file that cannot be used is refused whole, with an error naming the file and the entry:
// no wave at all, a customer without orders, an unknown food (or "Empty", which can never
// be delivered), a missing "Food" or "Time", a number of seconds beyond 32 bits, a value of
// the wrong kind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/EntityManager.h"
#include "game/FoodType.h"

enum class CustomerRace : std::int32_t { PEASANT = 0, ORC = 1, WIZARD = 2, ROGUE = 3 };

struct Order {
    // The items to deliver; the last one is due first.
    std::vector<FoodType> foods;
    // Seconds of pause after this order before the next one is placed.
    std::int32_t time = 0;
};

// One customer of a wave, and once spawned the wave manager's running record of it.
struct Customer {
    std::vector<Order> orders;
    CustomerRace race = CustomerRace::PEASANT;
    std::optional<std::string> archetypeOverride;
    // The spawned customer entity; owning, so dropping the record ends the customer.
    std::shared_ptr<Core::EntityHandle> entity;
    // The order in progress.
    std::int32_t orderIndex = 0;
    // Seconds spent in the pause after the current order.
    float pauseTimer = 0.0f;
    bool pausing = false;
    bool pauseDone = false;
    bool reviewGiven = false;
    // The last order whose completion went into the statistics file, -1 for none.
    std::int32_t loggedOrder = -1;
};

struct Wave {
    // In spawn order.
    std::vector<Customer> customers;
    // Seconds after this wave spawns before the next one may.
    std::int32_t duration = 0;
};

// Answers whether an archetype name makes a customer; used to refuse a file naming one that
// does not exist before any of its customers is spawned.
using CustomerArchetypeCheck = std::function<bool(const std::string& archetype)>;

// Reads and checks a wave file. std::runtime_error naming the file (and the entry) for a
// file that is missing, malformed or refused as above. An empty check accepts every name.
std::vector<Wave> readWaveFile(const std::string& path, const CustomerArchetypeCheck& check = {});
// The same for JSON already read; `source` names it in errors.
std::vector<Wave> readWaves(const nlohmann::json& file, const std::string& source,
                            const CustomerArchetypeCheck& check = {});

// The archetype a customer is made from: its override, else "PeasantArchetype",
// "OrcArchetype", "WizardArchetype" or "RogueArchetype" by race.
std::string customerArchetypeName(const Customer& customer);

// The race a wave file names ("PEASANT", "ORC", "WIZARD", "ROGUE"); nothing for any other text.
std::optional<CustomerRace> customerRaceNamed(const std::string& name);
