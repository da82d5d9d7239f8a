// One call that registers every record type and transform the data model itself defines:
//   "Entity", "C: SubTexture", "C: Transform", "C: Child", "C: Name", "C: TaskComponent",
//   "TASK: ChangeSceneTask", "C: DeriveComponent", "C: Color", "C: EntityDerive";
//   transforms "AddToEntity", "RandomizeTransform", "RandomizeAnimation".
// Records of later subsystems ("C: Graphics", "C: Animation", "Material", "C: Text", ...)
// are registered by their owners (see ArchetypeInfo.h for how).
#pragma once

#include "engine/core/EntityManager.h"

#include <memory>

class ArchetypeManager;

// Call once, before reading any file. The randomizing transforms keep the Transform and
// AnimationComponent containers, created (dense) here when the entity manager has none yet.
void registerDataModelRecords(ArchetypeManager& manager, std::shared_ptr<Core::EntityManager> entityManager);

// Creates, where missing, the containers of the components these records make, in the kinds
// the game uses: dense Transform, SubTexture, ParentComponent, ChildComponent, NameComponent,
// AnimationComponent; sparse TaskComponent, DeriveComponent, ColorComponent,
// EntityDeriveComponent. For tools and tests; the game program registers its own list.
void addDataModelContainers(Core::EntityManager& entityManager);
