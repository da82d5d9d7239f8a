/*
 * Reads and makes entity child lists, and links existing entities to a parent. readChildComponent
 * keeps the scene nodes of the data. makeChildComponent makes each node's archetype through the
 * archetype manager, applies the node's transforms to every instance, and only then records the
 * parent on each child in the ParentComponent table. addChildEntity and addChildHandle link one
 * child: ParentComponent goes on the child and the handle into the parent's ChildComponent list,
 * and an entity is refused as its own child. The tables come from the entity manager's
 * getOrCreateTable.
 */
#include "engine/data/ChildComponent.h"

#include "engine/data/ArchetypeManager.h"

#include <any>
#include <stdexcept>

namespace {

using EntityHandlePointer = std::shared_ptr<Core::EntityHandle>;

// Called before any liveness check or link, so a refused pair throws with both tables unchanged.
void rejectOwnChild(Core::EntityId parent, Core::EntityId child)
{
    if (child == parent) {
        // A parent owning itself would never be destroyed, and destroying it would re-enter
        // its own ChildComponent while that is being removed.
        throw std::runtime_error("An entity cannot be its own child");
    }
}

// The parent gets an empty ChildComponent when it has none, so getRef finds an entry to append to.
// Linking the same child again overwrites its ParentComponent and appends its handle a second
// time.
void linkToParent(Core::ComponentContainer<ParentComponent>& parents,
                  Core::ComponentContainer<ChildComponent>& children, Core::EntityId parent, Core::EntityId child,
                  EntityHandlePointer childHandle)
{
    parents.set(child, ParentComponent{parent});
    if (!children.has(parent)) {
        children.set(parent, ChildComponent{});
    }
    children.getRef(parent).m_entities.push_back(std::move(childHandle));
}

std::shared_ptr<Core::ComponentContainer<ParentComponent>> parentsOf(Core::EntityManager& entityManager)
{
    return entityManager.getOrCreateTable<Core::ComponentTable<ParentComponent>>();
}

std::shared_ptr<Core::ComponentContainer<ChildComponent>> childrenOf(Core::EntityManager& entityManager)
{
    return entityManager.getOrCreateTable<Core::ComponentTable<ChildComponent>>();
}

} // namespace

ChildComponentRead readChildComponent(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                      std::shared_ptr<Core::EntityManager>&)
{
    std::monostate none;
    return ChildComponentRead{readSceneNodes(data, manager, name, none)};
}

ChildComponent makeChildComponent(const ChildComponentRead& read, ArchetypeManager& manager,
                                  std::shared_ptr<Core::EntityManager>& entityManager, Core::EntityId& parent)
{
    // A transform acts on a child only when its m_outType equals this hash of the entity handle
    // type.
    const std::size_t entityType = typeid(EntityHandlePointer).hash_code();
    // Owning handles: if any child fails, the ones made so far die with this list.
    std::vector<EntityHandlePointer> made;
    for (const SceneReadNode& node : read.m_entityArchetypeNames) {
        std::vector<ArchetypeTransformData*> transforms;
        // A count of zero makes one child, as a count of one does; a count of 3 makes three
        // children.
        const std::uint32_t count = node.m_count == 0 ? 1 : node.m_count;
        for (std::uint32_t index = 0; index < count; ++index) {
            // Children are made with the manager's own context, not the parent's id.
            std::any child = manager.getArchetype(node.m_archetype, manager.m_context);
            if (std::any_cast<EntityHandlePointer>(&child) == nullptr) {
                throw std::runtime_error("Child component archetype was not an entity!");
            }
            // Transforms are looked up and checked only while making the first instance of a node.
            // Later instances reuse the pointers. A missing or mismatched transform throws while
            // that first child is still a local any, so it is dropped.
            if (index == 0) {
                for (const SceneNodeTransform& listed : node.m_transforms) {
                    auto found = manager.m_transforms.find(listed.m_type);
                    if (found == manager.m_transforms.end()) {
                        throw std::runtime_error("Failed to find transform " + listed.m_type);
                    }
                    if (found->second.m_outType != entityType) {
                        throw std::runtime_error("Transform acting type didn't match ! - " + listed.m_type);
                    }
                    transforms.push_back(&found->second);
                }
            }
            for (std::size_t at = 0; at < transforms.size(); ++at) {
                // The transforms were pushed in the order of node.m_transforms, so entry at gets
                // the data listed at the same position.
                transforms[at]->m_apply(node.m_transforms[at].m_data, child, manager, transforms[at]->m_context);
            }
            made.push_back(std::any_cast<EntityHandlePointer>(std::move(child)));
        }
    }

    // Parents are recorded only after every make has succeeded, so a failed make leaves no
    // ParentComponent behind.
    std::shared_ptr<Core::ComponentContainer<ParentComponent>> parents = parentsOf(*entityManager);
    for (const EntityHandlePointer& child : made) {
        // A child handle without an id stays in the list but gets no ParentComponent.
        if (child->m_id) {
            parents->set(*child->m_id, ParentComponent{parent});
        }
    }
    return ChildComponent{std::move(made)};
}

void addChildEntity(Core::ComponentContainer<ParentComponent>& parents, Core::ComponentContainer<ChildComponent>& children,
                    Core::EntityManager& entityManager, Core::EntityId parent, Core::EntityId child)
{
    rejectOwnChild(parent, child);
    // Links stored on a dead id would pass to the next entity that reuses it.
    if (!entityManager.isAlive(parent) || !entityManager.isAlive(child)) {
        return;
    }
    linkToParent(parents, children, parent, child, entityManager.makeHandle(child));
}

void addChildEntity(Core::EntityManager& entityManager, Core::EntityId parent, Core::EntityId child)
{
    // Fetches both tables from the entity manager, creating any that are absent.
    addChildEntity(*parentsOf(entityManager), *childrenOf(entityManager), entityManager, parent, child);
}

void addChildHandle(Core::ComponentContainer<ParentComponent>& parents, Core::ComponentContainer<ChildComponent>& children,
                    Core::EntityId parent, std::shared_ptr<Core::EntityHandle>& child)
{
    // A null handle, or one without an id, is ignored without an error.
    if (!child || !child->m_id) {
        return;
    }
    rejectOwnChild(parent, *child->m_id);
    // A handle made by the entity manager loses its id when the entity dies, but the
    // parent may be dead, and a handle may name an id that is no longer alive.
    if (child->m_manager == nullptr || !child->m_manager->isAlive(parent) || !child->m_manager->isAlive(*child->m_id)) {
        return;
    }
    // Set only after every check has passed, so an ignored handle keeps the ownership it had.
    child->m_owning = true;
    linkToParent(parents, children, parent, *child->m_id, child);
}

void addChildHandle(Core::EntityManager& entityManager, Core::EntityId parent, std::shared_ptr<Core::EntityHandle>& child)
{
    addChildHandle(*parentsOf(entityManager), *childrenOf(entityManager), parent, child);
}
