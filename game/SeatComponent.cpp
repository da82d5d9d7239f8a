/*
 * Turns a seat record's JSON into a SeatComponent, tells the type registry the component's five
 * fields by name and offset, hooks the reader up under "C: SeatComponent", and creates the entity
 * manager's table for seats.
 */
#include "game/SeatComponent.h"

#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/core/JsonHelpers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "game/RecordBuilders.h"

SeatComponent readSeatComponent(const nlohmann::json& data) {
    SeatComponent seat;
    // at() throws when the record has no "Path" key; a value that is present but not an array
    // returns a default seat with an empty path.
    const nlohmann::json& path = data.at("Path");
    if (!path.is_array()) return seat;
    // The points are kept in the JSON's order, which is the order the customer walks them.
    for (const nlohmann::json& point : path) seat.Path.push_back(point.get<glm::vec2>());
    return seat;
}

namespace {

// The flag exists so that the registration runs while the program's static objects are
// initialized; the offsets must follow the struct if its fields are renamed or reordered.
[[maybe_unused]] const bool seatTypesRegistered = registerTypeMetaData<SeatComponent>(
    "SeatComponent", {memberMetaData<std::vector<glm::vec2>>("Path", offsetof(SeatComponent, Path)),
                      memberMetaData<bool>("pathExtended", offsetof(SeatComponent, pathExtended)),
                      memberMetaData<std::int8_t>("number", offsetof(SeatComponent, number)),
                      memberMetaData<bool>("occupied", offsetof(SeatComponent, occupied)),
                      memberMetaData<Core::EntityId>("occupant", offsetof(SeatComponent, occupant))});

}  // namespace

void registerSeatRecords(ArchetypeManager& archetypes) {
    registerCopiedRecord<SeatComponent>(archetypes, "C: SeatComponent", readSeatComponent);
}

void addSeatContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<SeatComponent>>();
}
