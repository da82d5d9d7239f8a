/*
 * Registers the score types' metadata when the program starts, registers their three record types,
 * and creates their containers. Each record ignores its JSON value and makes a copy of the default
 * value.
 */
#include "game/ScoreComponent.h"

#include <cstddef>

#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "game/RecordBuilders.h"

namespace {

// ScoreComponent's three fields are listed by offset so the registry can reach them. The two tags
// have no members to list.
[[maybe_unused]] const bool scoreTypesRegistered = [] {
    registerTypeMetaData<ScoreComponent>(
        "ScoreComponent", {memberMetaData<std::int32_t>("orderSize", offsetof(ScoreComponent, orderSize)),
                           memberMetaData<float>("scoreTimer", offsetof(ScoreComponent, scoreTimer)),
                           memberMetaData<std::int32_t>("scoreDecrement", offsetof(ScoreComponent, scoreDecrement))});
    registerTypeMetaData<MoodIndicator>("MoodIndicator", {});
    registerTypeMetaData<ScoreMarker>("ScoreMarker", {});
    return true;
}();

}  // namespace

// These registrations do not read the fields named above from data: a customer's order size and
// mood are set at run time.
void registerScoreRecords(ArchetypeManager& archetypes) {
    registerDefaultRecord<ScoreComponent>(archetypes, "C: ScoreComponent");
    registerDefaultRecord<MoodIndicator>(archetypes, "C: MoodIndicator");
    registerDefaultRecord<ScoreMarker>(archetypes, "C: ScoreMarker");
}

void addScoreContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<ScoreComponent>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<MoodIndicator>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<ScoreMarker>>();
}
