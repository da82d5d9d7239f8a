/*
 * Builds the player and damage components from archetype JSON, describes their fields to the type
 * registry, and hooks the four player records and their containers into the archetype and entity
 * managers. The two readers take effect only once registerPlayerRecords hands them to an archetype
 * manager. The type descriptions are registered once, as this file's statics are initialised,
 * before any call into the file.
 */
#include "game/PlayerComponent.h"

#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "game/RecordBuilders.h"
#include "game/RecordValues.h"

// Every key is fetched with at, so a missing one throws and no component is returned. stunLength
// is not read and stays 0, and the drop-cooldown fields keep their defaults.
PlayerComponent readPlayerComponent(const nlohmann::json& data) {
    PlayerComponent player;
    player.health = readRecordInteger(data.at("Health"), "\"Health\"");
    player.stress = readRecordInteger(data.at("Stress"), "\"Stress\"");
    player.base_speed = data.at("BaseSpeed").get<float>();
    player.active_speed = data.at("ActiveSpeed").get<float>();
    player.stunTimer = data.at("StunTimer").get<float>();
    player.stunned = data.at("Stunned").get<bool>();
    return player;
}

// A missing "Damage" throws from at. physicsBase stays false unless the key is present.
DamageComponent readDamageComponent(const nlohmann::json& data) {
    DamageComponent damage;
    damage.damage = data.at("Damage").get<float>();
    if (data.contains("PhysicsBase")) damage.physicsBase = data.at("PhysicsBase").get<bool>();
    return damage;
}

namespace {

// The lambda runs once, during static initialisation, and offsetof gives each member's place in
// its struct. Only the listed members are described: stunned and the drop-cooldown fields of
// PlayerComponent, and every InventoryComponent field but inventory, are left out. physicsBase is
// described under the name "physicsbase".
[[maybe_unused]] const bool playerTypesRegistered = [] {
    registerTypeMetaData<PlayerComponent>(
        "PlayerComponent", {memberMetaData<std::int32_t>("health", offsetof(PlayerComponent, health)),
                            memberMetaData<std::int32_t>("stress", offsetof(PlayerComponent, stress)),
                            memberMetaData<float>("base_speed", offsetof(PlayerComponent, base_speed)),
                            memberMetaData<float>("active_speed", offsetof(PlayerComponent, active_speed)),
                            memberMetaData<float>("stunTimer", offsetof(PlayerComponent, stunTimer)),
                            memberMetaData<float>("stunLength", offsetof(PlayerComponent, stunLength))});
    registerTypeMetaData<InventoryComponent>(
        "InventoryComponent",
        {memberMetaData<std::vector<FoodType>>("inventory", offsetof(InventoryComponent, inventory))});
    registerTypeMetaData<InventoryBox>("InventoryBox", {});
    registerTypeMetaData<DamageComponent>(
        "DamageComponent", {memberMetaData<float>("damage", offsetof(DamageComponent, damage)),
                            memberMetaData<bool>("physicsbase", offsetof(DamageComponent, physicsBase))});
    return true;
}();

}  // namespace

void registerPlayerRecords(ArchetypeManager& archetypes) {
    // PlayerComponent and DamageComponent records go through the readers above; the other two are
    // registered without a reader.
    registerCopiedRecord<PlayerComponent>(archetypes, "C: PlayerComponent", readPlayerComponent);
    registerDefaultRecord<InventoryComponent>(archetypes, "C: InventoryComponent");
    registerDefaultRecord<InventoryBox>(archetypes, "C: InventoryBox");
    registerCopiedRecord<DamageComponent>(archetypes, "C: DamageComponent", readDamageComponent);
}

void addPlayerContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<PlayerComponent>>();
    entities.getOrCreateTable<Core::ComponentTable<InventoryComponent>>();
    entities.getOrCreateTable<Core::ComponentTable<DamageComponent>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<InventoryBox>>();
}
