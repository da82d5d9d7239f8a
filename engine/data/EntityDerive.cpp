/*
 * "C: EntityDerive" reads a list of component archetype names. Making it, with the entity being
 * built as instance context, stores each named archetype's components on that entity. The empty
 * component returned is then stored like any other.
 */
#include "engine/data/EntityDerive.h"

#include "engine/data/ArchetypeManager.h"
#include "engine/data/EntityRecord.h"

EntityDeriveRead readEntityDerive(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                  std::shared_ptr<Core::EntityManager>&)
{
    // Anything other than an array of strings throws the JSON library's exception.
    return EntityDeriveRead{data.get<std::vector<std::string>>()};
}

EntityDeriveComponent makeEntityDerive(const EntityDeriveRead& value, ArchetypeManager& manager,
                                       std::shared_ptr<Core::EntityManager>& entityManager, Core::EntityId& entity)
{
    addComponentsToEntity(value.m_archetypeNames, entity, manager, *entityManager,
                          "The component container doesn't exist for - ");
    return EntityDeriveComponent{};
}

void registerEntityDeriveComponent(ArchetypeManager& manager, std::shared_ptr<Core::EntityManager> entityManager)
{
    manager.registerType(
        "C: EntityDerive",
        archetypeInfoBuilder<EntityDeriveRead, EntityDeriveComponent, std::shared_ptr<Core::EntityManager>, Core::EntityId>(
            readEntityDerive, writeNothing<EntityDeriveRead, std::shared_ptr<Core::EntityManager>>, makeEntityDerive,
            entityManager));
    // Ensures a table exists for the empty component that makeEntityDerive returns, so storing it
    // does not fail.
    entityManager->getOrCreateTable<Core::ComponentSparseTable<EntityDeriveComponent>>();
}
