/*
 * Registers the empty thermometer tag with the type registry (no members), gives "C:
 * ThermometerComponent" a default-built record, and creates the tag's table.
 */
#include "game/ThermometerComponent.h"

#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "game/RecordBuilders.h"

namespace {

[[maybe_unused]] const bool thermometerTypesRegistered =
    registerTypeMetaData<ThermometerComponent>("ThermometerComponent", {});

}  // namespace

void registerThermometerRecords(ArchetypeManager& archetypes) {
    registerDefaultRecord<ThermometerComponent>(archetypes, "C: ThermometerComponent");
}

void addThermometerContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<ThermometerComponent>>();
}
