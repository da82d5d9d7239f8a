// Record "C: EntityDerive": an entity takes the components of listed component archetypes,
// ["PlayerTransform", "PlayerGraphics"]. They are stored when the EntityDerive key's turn
// comes in the entity's sorted keys, so later keys override them and earlier ones are
// overridden. Works only inside entity data: it needs the entity being built.
#pragma once

#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ArchetypeManager;

struct EntityDeriveRead {
    std::vector<std::string> m_archetypeNames;
};

// Carries nothing: making it is what adds the listed components.
struct EntityDeriveComponent {
};

EntityDeriveRead readEntityDerive(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                  std::shared_ptr<Core::EntityManager>& entityManager);
EntityDeriveComponent makeEntityDerive(const EntityDeriveRead& value, ArchetypeManager& manager,
                                       std::shared_ptr<Core::EntityManager>& entityManager, Core::EntityId& entity);

// Registers "C: EntityDerive" and makes sure its (sparse) container exists.
void registerEntityDeriveComponent(ArchetypeManager& manager, std::shared_ptr<Core::EntityManager> entityManager);
