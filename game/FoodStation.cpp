/*
 * Reads food station records and builds stations. readFoodStation parses the archetype's data.
 * makeFoodStation makes the entity from "FoodStationArchetype" and attaches the food's icon as a
 * child. It then overwrites the entity's Transform, material and food with the read values, and
 * moves the icon onto the material's layer. registerFoodStationRecords hands these readers and the
 * maker, with the entity-manager context, to the archetype manager. addFoodStationContainers
 * creates the tables the components need.
 */
#include "game/FoodStation.h"

#include <cstddef>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/EngineComponentRecords.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "game/GameRules.h"
#include "game/RecordBuilders.h"
#include "game/RequiredComponent.h"

namespace {

constexpr const char* stationArchetype = "FoodStationArchetype";

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

HandlePointer makeEntity(ArchetypeManager& archetypes, const std::string& name) {
    HandlePointer entity = archetypes.getArchetypeAs<HandlePointer>(name);
    // A handle without an id counts as failure, so callers can dereference m_id without checking.
    if (!entity || !entity->m_id) throw std::runtime_error("Archetype \"" + name + "\" made no entity");
    return entity;
}

GL::MaterialHandle stationMaterial(const std::string& name, ArchetypeManager& archetypes) {
    const GL::MaterialRead& material = archetypes.requireArchetype<GL::MaterialRead>(name);
    // The material record is first turned into a key, and the handle is acquired by that key.
    return GL::MaterialHandle::acquire(GL::makeMaterialKey(material, archetypes));
}

// The icon archetype is the one the chef carries and the customers order with, so it is
// drawn over the room; the station's copy is part of the room and goes on the station's
// own layer, or the dishes the chef carries past it would be drawn under it. An icon
// that draws nothing is left as it is.
void drawIconWithStation(Core::EntityManager& entities, Core::EntityId icon, const GL::MaterialHandle& station) {
    const std::optional<GL::GraphicsComponent*> drawn = entities.table<GL::GraphicsComponent>().get(icon);
    if (!drawn || (*drawn)->m_material.empty()) return;
    // Only the layer of a copy of the icon's key changes; every other field stays the icon's own.
    // A new handle is acquired for the changed key.
    GL::MaterialKey key = (*drawn)->m_material.getKey();
    key.m_layer = station.getKey().m_layer;
    (*drawn)->m_material = GL::MaterialHandle::acquire(key);
}

// The lambda is invoked at once, so the three registrations run during static initialization; the
// bool only holds that call.
[[maybe_unused]] const bool foodStationTypesRegistered = [] {
    registerTypeMetaData<FoodStationRead>(
        "FoodStationRead", {memberMetaData<FoodType>("m_food", offsetof(FoodStationRead, m_food)),
                            memberMetaData<Transform>("m_transform", offsetof(FoodStationRead, m_transform)),
                            memberMetaData<std::string>("m_material", offsetof(FoodStationRead, m_material))});
    registerTypeMetaData<FoodStationComponent>(
        "FoodStationComponent", {memberMetaData<FoodType>("food", offsetof(FoodStationComponent, food))});
    registerTypeMetaData<FoodFlagComponent>(
        "FoodFlagComponent",
        {memberMetaData<std::optional<Core::EntityId>>("selfId", offsetof(FoodFlagComponent, selfId))});
    return true;
}();

}  // namespace

FoodStationComponent readFoodStationComponent(const nlohmann::json& data) {
    FoodStationComponent station;
    // at throws when "FoodType" is missing. An unknown name leaves food Empty, because from_json
    // then changes nothing.
    from_json(data.at("FoodType"), station.food);
    return station;
}

FoodStationRead readFoodStation(const nlohmann::json& data, ArchetypeManager& archetypes) {
    FoodStationRead read;
    from_json(data.at("FoodType"), read.m_food);
    // readTransform takes a name and a context, so an empty name and an empty monostate are
    // passed.
    std::monostate none;
    read.m_transform = readTransform(data.at("Transform"), archetypes, std::string(), none);
    read.m_material = data.at("Material").get<std::string>();
    return read;
}

std::shared_ptr<Core::EntityHandle> makeFoodStation(const FoodStationRead& read, ArchetypeManager& archetypes,
                                                    FoodStationContext& context, std::monostate&) {
    // Only the entity manager half of the context is used here; the graphics system is not read.
    if (!context.first) throw std::runtime_error("\"FoodStation\" was registered without an entity manager");
    Core::EntityManager& entities = *context.first;
    HandlePointer station = makeEntity(archetypes, stationArchetype);
    const Core::EntityId stationId = *station->m_id;

    const std::optional<std::string> icon = foodIconArchetype(read.m_food);
    // No icon name means the food read was Empty, including a misspelt name that from_json left at
    // Empty.
    if (!icon) throw std::runtime_error("Not a food!");
    HandlePointer iconEntity = makeEntity(archetypes, *icon);
    // The station's child list owns the icon from here on.
    iconEntity->m_owning = false;
    addChildEntity(entities, stationId, *iconEntity->m_id);

    // This quoted archetype name labels the errors requireComponent raises.
    const std::string what = std::string("\"") + stationArchetype + "\"";
    requireComponent<Transform>(entities, stationId, "Transform", what) = read.m_transform;
    GL::MaterialHandle material = stationMaterial(read.m_material, archetypes);
    // The material is set before drawIconWithStation, so the icon takes the layer of the material
    // actually assigned.
    requireComponent<GL::GraphicsComponent>(entities, stationId, "Graphics", what).m_material = material;
    drawIconWithStation(entities, *iconEntity->m_id, material);
    requireComponent<FoodStationComponent>(entities, stationId, "FoodStationComponent", what).food = read.m_food;
    return station;
}

void registerFoodStationRecords(ArchetypeManager& archetypes, FoodStationContext context) {
    registerCopiedRecord<FoodStationComponent>(archetypes, "C: FoodStationComponent", readFoodStationComponent);
    registerDefaultRecord<FoodFlagComponent>(archetypes, "C: FoodFlagComponent");
    archetypes.registerType(
        "FoodStation",
        archetypeInfoBuilder<FoodStationRead, HandlePointer, FoodStationContext>(
            [](const nlohmann::json& data, ArchetypeManager& manager, const std::string&, FoodStationContext&) {
                return readFoodStation(data, manager);
            },
            writeNothing<FoodStationRead, FoodStationContext>, makeFoodStation, std::move(context)));
}

void addFoodStationContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<FoodStationComponent>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<FoodFlagComponent>>();
}
