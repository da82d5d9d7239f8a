// Entities built from data. The record type "Entity" lists the components an entity gets,
// each written inline or named as a component archetype defined elsewhere:
//
//   { "Transform": { "Position": [0, 0], "Scale": [1, 1], "Rotation": 0 },
//     "Name": "Player",
//     "Graphics": { "ArchetypeName": "PlayerGraphics" },                // defined beforehand
//     "Color": { "ArchetypeName": "Red", "Data": [1, 0, 0, 1] } }       // defined here unless it exists
//
// A key K stands for the record type "C: " + K. Reading turns every inline component into
// an archetype named "<entity name> - K"; making creates a new entity and makes and stores
// its components one by one in the sorted order of their keys, each given the new entity's
// id. The result is an owning handle: the entity lives as long as its holders keep it.
// The transform "AddToEntity" adds components the same way to an entity a scene node made.
#pragma once

#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

class ArchetypeManager;

// The component archetypes of an entity, in the order they are made and stored.
struct ReadEntityObj {
    std::vector<std::string> m_components;
};

// The archetype name a component given in place in entity `entity`'s data is stored under.
inline std::string componentArchetypeName(const std::string& entity, const std::string& key)
{
    return entity + " - " + key;
}

ReadEntityObj readEntity(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                         std::shared_ptr<Core::EntityManager>& entityManager);
// Writes each component as {"ArchetypeName": name} plus the "Data" its record type writes.
void writeEntity(nlohmann::json& out, const ReadEntityObj& value, ArchetypeManager& manager, const std::string& name,
                 std::shared_ptr<Core::EntityManager>& entityManager);
// A new entity with every listed component. A component that fails destroys the entity
// with what was stored so far before the error goes on to the caller.
std::shared_ptr<Core::EntityHandle> makeEntity(const ReadEntityObj& value, ArchetypeManager& manager,
                                               std::shared_ptr<Core::EntityManager>& entityManager,
                                               std::monostate& instanceContext);
// The apply of "AddToEntity".
void addToEntity(const ReadEntityObj& value, std::shared_ptr<Core::EntityHandle>& instance, ArchetypeManager& manager,
                 std::shared_ptr<Core::EntityManager>& entityManager);

// Makes each named component archetype with entity as its instance context and stores it in
// the container of its type. missingContainerText starts the error for a value no container
// takes (the two record types word it differently).
void addComponentsToEntity(const std::vector<std::string>& components, Core::EntityId entity,
                           ArchetypeManager& manager, Core::EntityManager& entityManager,
                           const std::string& missingContainerText);

// A free-standing entity from an "Entity" archetype: its handle does not own it, so it
// lives until destroyed by id or handed to a parent with addChildHandle. The first form puts
// it at position, the second at the source entity's position (when both have a Transform).
// An unknown or non-entity archetype is logged and gives null.
std::shared_ptr<Core::EntityHandle> emitEntity(Core::EntityManager& entityManager, ArchetypeManager& manager,
                                               const std::string& archetype, glm::vec2 position);
std::shared_ptr<Core::EntityHandle> emitEntity(Core::EntityManager& entityManager, ArchetypeManager& manager,
                                               const std::string& archetype, Core::EntityId source);
