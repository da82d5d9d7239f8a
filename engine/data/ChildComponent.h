// Child entities. A parent owns its children through the owning handles in its
// ChildComponent: destroying the parent (or replacing the component) releases them, which
// destroys every child that nothing else holds, recursively. Each child carries a
// ParentComponent naming its parent.
//
// Record "C: Child": a list of scene nodes (the scene-file format); making it makes one
// child entity per node instance. It needs the owning entity, so it only works inside
// entity data. At run time, addChildEntity and addChildHandle link existing entities.
#pragma once

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/Transform.h"
#include "engine/core/Types.h"
#include "engine/data/Scene.h"

#include <memory>
#include <vector>

class ArchetypeManager;

struct ChildComponentRead {
    std::vector<SceneReadNode> m_entityArchetypeNames;
};

struct ChildComponent {
    std::vector<std::shared_ptr<Core::EntityHandle>> m_entities;
};

// The make of "C: Child": one child per node instance, each made from the node's "Entity"
// archetype with the node's transforms applied. Children made before a failure are destroyed.
ChildComponent makeChildComponent(const ChildComponentRead& read, ArchetypeManager& manager,
                                  std::shared_ptr<Core::EntityManager>& entityManager, Core::EntityId& parent);

ChildComponentRead readChildComponent(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                      std::shared_ptr<Core::EntityManager>& entityManager);

// Links child to parent and gives the parent a second, owning handle of the child; a handle
// the caller holds is left as it is. As with destroying a dead entity, a parent or child
// that is not alive is ignored: nothing is linked.
void addChildEntity(Core::ComponentContainer<ParentComponent>& parents, Core::ComponentContainer<ChildComponent>& children,
                    Core::EntityManager& entityManager, Core::EntityId parent, Core::EntityId child);
// As above, finding (or creating) both containers in the entity manager.
void addChildEntity(Core::EntityManager& entityManager, Core::EntityId parent, Core::EntityId child);

// Links the entity of an existing handle to parent: the handle becomes owning and the
// parent keeps a copy of it. A handle without an entity, or a parent or child that is not
// alive, is ignored: nothing is linked and the handle stays as it was.
void addChildHandle(Core::ComponentContainer<ParentComponent>& parents, Core::ComponentContainer<ChildComponent>& children,
                    Core::EntityId parent, std::shared_ptr<Core::EntityHandle>& child);
void addChildHandle(Core::EntityManager& entityManager, Core::EntityId parent, std::shared_ptr<Core::EntityHandle>& child);
