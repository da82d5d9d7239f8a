/*
 * Reads "C: AttackComponent" JSON into an AttackComponent and registers the record, its dense
 * component table and the BulletTracker record with its slot table. Reflection metadata for both
 * structs is registered once during static initialization, listing each member by name, type and
 * byte offset. BulletTracker records take no data: registerDefaultRecord is used for them, while
 * AttackComponent records use readAttackComponent as their reader.
 */
#include "game/AttackComponent.h"

#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "game/RecordBuilders.h"
#include "game/RecordValues.h"

AttackComponent readAttackComponent(const nlohmann::json& data) {
    AttackComponent attack;
    attack.AttackType = readRecordNumberOnly(data.at("AttackType"), "\"AttackType\"");
    // Each duration is required; a missing key throws from at() and a non-number throws from get.
    attack.CalmDuration = data.at("CalmDuration").get<float>();
    attack.IndicatorDuration = data.at("IndicatorDuration").get<float>();
    attack.CooldownDuration = data.at("CooldownDuration").get<float>();
    return attack;
}

namespace {

// The lambda runs once during static initialization; the bool only exists to make it run. A field
// added to AttackComponent appears in the metadata only if it is listed here with its offsetof.
[[maybe_unused]] const bool attackTypesRegistered = [] {
    registerTypeMetaData<AttackComponent>(
        "AttackComponent", {memberMetaData<bool>("hostile", offsetof(AttackComponent, hostile)),
                            memberMetaData<std::int32_t>("AttackType", offsetof(AttackComponent, AttackType)),
                            memberMetaData<float>("CalmDuration", offsetof(AttackComponent, CalmDuration)),
                            memberMetaData<float>("IndicatorDuration", offsetof(AttackComponent, IndicatorDuration)),
                            memberMetaData<float>("CooldownDuration", offsetof(AttackComponent, CooldownDuration)),
                            memberMetaData<float>("calmTimer", offsetof(AttackComponent, calmTimer)),
                            memberMetaData<float>("attackTimer", offsetof(AttackComponent, attackTimer)),
                            memberMetaData<double>("angle", offsetof(AttackComponent, angle)),
                            memberMetaData<std::int32_t>("projectilesThrown",
                                                         offsetof(AttackComponent, projectilesThrown))});
    // The one member is registered with its shared handle type, matching the struct's field.
    registerTypeMetaData<BulletTracker>(
        "BulletTracker",
        {memberMetaData<std::shared_ptr<Core::EntityHandle>>("bullet", offsetof(BulletTracker, bullet))});
    return true;
}();

}  // namespace

void registerAttackRecords(ArchetypeManager& archetypes) {
    registerCopiedRecord<AttackComponent>(archetypes, "C: AttackComponent", readAttackComponent);
}

// AttackComponent uses a dense ComponentTable, unlike BulletTracker's slot table.
void addAttackContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<AttackComponent>>();
}

void registerBulletTrackerComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerDefaultRecord<BulletTracker>(archetypes, "C: BulletTracker");
    // The container is created alongside the record so entities made from "C: BulletTracker" have
    // a table to land in.
    entities.getOrCreateTable<Core::ComponentSlotTable<BulletTracker>>();
}
