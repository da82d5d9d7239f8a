/*
 * Registers the data model's record types and transforms with an ArchetypeManager, and creates the
 * component tables those records store into. Records that must create entities or reach component
 * tables get the shared entity manager as their context, and "C: Child" also takes the parent's
 * EntityId as its instance context. At static initialisation, the anonymous namespace records
 * member names and byte offsets for several component types; each bool exists only so that the
 * call runs. registerDataModelRecords binds tables at registration, so any table whose kind
 * matters must exist before it runs.
 */
#include "engine/data/DataModelRecords.h"

#include "engine/core/TypeRegistry.h"
#include "engine/data/AnimationComponent.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/EngineComponentRecords.h"
#include "engine/data/EntityDerive.h"
#include "engine/data/EntityRecord.h"
#include "engine/data/RandomizeTransforms.h"
#include "engine/data/Task.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

using EntityManagerPointer = std::shared_ptr<Core::EntityManager>;
using EntityHandlePointer = std::shared_ptr<Core::EntityHandle>;

// Builds the info for a component that is its own read record: no context, nothing written back,
// and each instance is a copy of the archetype value.
template<class Component>
ArchetypeInfo plainComponentRecord(RecordReadFunction<Component, std::monostate> read)
{
    return archetypeInfoBuilder<Component, Component>(std::move(read), writeNothing<Component>, makeCopy<Component>);
}

// The members of the data model's own types, for the tools that edit objects member by
// member. Here, beside registerDataModelRecords, because this file is always linked.
[[maybe_unused]] const bool childComponentReadRegistered = registerTypeMetaData<ChildComponentRead>(
    "ChildComponentRead", {memberMetaData<std::vector<SceneReadNode>>(
                              "m_entityArchetypeNames", offsetof(ChildComponentRead, m_entityArchetypeNames))});

// Lists the vector of owning child handles, so an editing tool sees the same shared pointers the
// parent holds.
[[maybe_unused]] const bool childComponentRegistered = registerTypeMetaData<ChildComponent>(
    "ChildComponent",
    {memberMetaData<std::vector<EntityHandlePointer>>("m_entities", offsetof(ChildComponent, m_entities))});

// A single member, the name string.
[[maybe_unused]] const bool nameComponentRegistered = registerTypeMetaData<NameComponent>(
    "NameComponent", {memberMetaData<std::string>("name", offsetof(NameComponent, name))});

// An empty member list: the four vec4 floats the colour inherits are not listed one by one.
[[maybe_unused]] const bool colorComponentRegistered = registerTypeMetaData<ColorComponent>("ColorComponent", {});

// Lists the task vector, the component's one member.
[[maybe_unused]] const bool taskComponentRegistered = registerTypeMetaData<TaskComponent>(
    "TaskComponent", {memberMetaData<std::vector<Task>>("m_tasks", offsetof(TaskComponent, m_tasks))});

// The struct has no members, so the list is empty.
[[maybe_unused]] const bool entityDeriveComponentRegistered =
    registerTypeMetaData<EntityDeriveComponent>("EntityDeriveComponent", {});

// Five members in declaration order; m_anim is an optional shared pointer to the frame list.
[[maybe_unused]] const bool animationComponentRegistered = registerTypeMetaData<AnimationComponent>(
    "AnimationComponent",
    {memberMetaData<AnimationState>("m_state", offsetof(AnimationComponent, m_state)),
     memberMetaData<std::uint64_t>("m_currentFrame", offsetof(AnimationComponent, m_currentFrame)),
     memberMetaData<float>("m_animationSpeed", offsetof(AnimationComponent, m_animationSpeed)),
     memberMetaData<std::optional<std::shared_ptr<AnimationFrameList>>>("m_anim", offsetof(AnimationComponent, m_anim)),
     memberMetaData<float>("m_currentTime", offsetof(AnimationComponent, m_currentTime))});

} // namespace

// Each registerType ties a type name used in JSON to its read, write and make functions; the
// template arguments give the read type, the made type, and then any context and instance context.
void registerDataModelRecords(ArchetypeManager& manager, std::shared_ptr<Core::EntityManager> entityManager)
{
    // "Entity" makes a shared EntityHandle pointer, and it needs the entity manager to create the
    // entity.
    manager.registerType("Entity", archetypeInfoBuilder<ReadEntityObj, EntityHandlePointer, EntityManagerPointer>(
                                       readEntity, writeEntity, makeEntity, entityManager));
    manager.registerType("C: SubTexture", plainComponentRecord<SubTexture>(readSubTexture));
    manager.registerType("C: Transform", plainComponentRecord<Transform>(readTransform));
    // The EntityId is the parent that addComponentsToEntity passes as instance context, which is
    // why this record works only inside entity data.
    manager.registerType("C: Child",
                         archetypeInfoBuilder<ChildComponentRead, ChildComponent, EntityManagerPointer, Core::EntityId>(
                             readChildComponent, writeNothing<ChildComponentRead, EntityManagerPointer>,
                             makeChildComponent, entityManager));
    manager.registerType("C: Name", plainComponentRecord<NameComponent>(readNameComponent));
    // The read type differs from the made type, so makeTaskComponent converts each instance
    // instead of copying.
    manager.registerType("C: TaskComponent", archetypeInfoBuilder<TaskComponentRead, TaskComponent>(
                                                 readTaskList, writeNothing<TaskComponentRead>, makeTaskComponent));
    manager.registerType("TASK: ChangeSceneTask",
                         archetypeInfoBuilder<ChangeSceneTaskRead, Task>(
                             readChangeSceneTask, writeNothing<ChangeSceneTaskRead>, makeChangeSceneTask));
    manager.registerType("C: DeriveComponent", plainComponentRecord<DeriveComponent>(readDeriveComponent));
    manager.registerType("C: Color", plainComponentRecord<ColorComponent>(readColorComponent));

    // Uses the same read and write functions as "Entity", so its JSON is written exactly like
    // entity data; addToEntity then applies it to an existing instance.
    manager.registerTransform("AddToEntity",
                              archetypeTransformBuilder<ReadEntityObj, EntityHandlePointer, EntityManagerPointer>(
                                  readEntity, writeEntity, addToEntity, entityManager));
    // The table is fetched once and captured by the transform. If the game wants a sparse
    // Transform table, it must create it before this call, or the dense one made here is the one
    // used.
    TransformContainerPointer transforms = entityManager->getOrCreateTable<Core::ComponentTable<Transform>>();
    manager.registerTransform("RandomizeTransform",
                              archetypeTransformBuilder<RandomizeTransform, EntityHandlePointer, TransformContainerPointer>(
                                  readRandomizeTransform, writeNothing<RandomizeTransform, TransformContainerPointer>,
                                  randomizeTransform, transforms));
    // Likewise for animations: the transform keeps this table for its whole life.
    AnimationContainerPointer animations =
        entityManager->getOrCreateTable<Core::ComponentTable<AnimationComponent>>();
    manager.registerTransform("RandomizeAnimation",
                              archetypeTransformBuilder<RandomizeAnimation, EntityHandlePointer, AnimationContainerPointer>(
                                  readRandomizeAnimation, writeNothing<RandomizeAnimation, AnimationContainerPointer>,
                                  randomizeAnimation, animations));

    // Registered through its own module, which also creates the sparse table it needs.
    registerEntityDeriveComponent(manager, entityManager);
}

// Each call creates a table only where none exists for that type, so the order of calls and
// repeated calls make no difference.
void addDataModelContainers(Core::EntityManager& entityManager)
{
    entityManager.getOrCreateTable<Core::ComponentTable<Transform>>();
    entityManager.getOrCreateTable<Core::ComponentTable<SubTexture>>();
    entityManager.getOrCreateTable<Core::ComponentTable<ParentComponent>>();
    entityManager.getOrCreateTable<Core::ComponentTable<ChildComponent>>();
    entityManager.getOrCreateTable<Core::ComponentTable<NameComponent>>();
    entityManager.getOrCreateTable<Core::ComponentTable<AnimationComponent>>();
    // From here on the tables are sparse; the ones above are dense.
    entityManager.getOrCreateTable<Core::ComponentSparseTable<TaskComponent>>();
    entityManager.getOrCreateTable<Core::ComponentSparseTable<DeriveComponent>>();
    entityManager.getOrCreateTable<Core::ComponentSparseTable<ColorComponent>>();
    entityManager.getOrCreateTable<Core::ComponentSparseTable<EntityDeriveComponent>>();
}
