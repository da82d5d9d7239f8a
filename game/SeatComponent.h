// A seat of the restaurant: the path a customer walks to reach it and the seat's run-time
// state, which the wave manager keeps.
//
//   "SeatComponent": {"Path": [[x, y], {"x": x, "y": y}, ...]}   "Path" required; any value
//                    that is not an array gives an empty path (the customer is put on the
//                    seat at once)
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"

class ArchetypeManager;

struct SeatComponent {
    // The points a customer walks through to the seat, first to last, in Transform space.
    std::vector<glm::vec2> Path;
    // The seat's own position has been added to the end of Path for the current occupant.
    bool pathExtended = false;
    std::int8_t number = 0;
    bool occupied = false;
    Core::EntityId occupant = 0;
};

SeatComponent readSeatComponent(const nlohmann::json& data);

// "C: SeatComponent", with a dense container.
void registerSeatRecords(ArchetypeManager& archetypes);
void addSeatContainers(Core::EntityManager& entities);
