// JSON readers of the physics body, collider and hover records, and the one call
// that registers their record types with the archetype manager.
//
//   "C: PhysicsComponent"  PhysicComponent: "EntityType", "Velocity", "Acceleration",
//                          "Position", "Elasticity", "Mass" (all required).
//   "C: Collider"          Collider: "Type", "Mobile", "Physics", "Enable" (required).
//   "C: ColliderCircle"    ColliderCircle: "Type" (optional, 0), "Mobile", "Physics",
//                          "Enable", "NoResolve", "CircleRadius".
//   "C: ColliderRect"      ColliderRect: as the circle with "RectWidth", "RectHeight".
//                          Without "Type" it stays 0 and collides as a circle whose
//                          radius is its width: rectangle data gives "Type": 1.
//   "C: HoverComponent"    HoverComponent: "Layer" (optional), "Enabled" (optional,
//                          true); a value that is not an object reads as no keys.
//
// Errors are the JSON library's: a missing key out_of_range 403, a value of the wrong
// kind type_error 302, keyed access on a non-object type_error 304.
#pragma once

#include "engine/services/physics/Collider.h"
#include "engine/services/physics/HoverComponent.h"
#include "engine/services/physics/PhysicComponent.h"

#include "engine/core/EntityManager.h"

#include <nlohmann/json.hpp>

class ArchetypeManager;

PhysicComponent readPhysicComponent(const nlohmann::json& data);
Collider readCollider(const nlohmann::json& data);
// Fill a collider the caller made with every field zero.
void readColliderCircle(const nlohmann::json& data, ColliderCircle& collider);
void readColliderRect(const nlohmann::json& data, ColliderRect& collider);
HoverComponent readHoverComponent(const nlohmann::json& data);

// Registers "C: PhysicsComponent", "C: Collider", "C: ColliderCircle", "C: ColliderRect"
// and "C: HoverComponent"; every make is a copy of the read value. Call once at start-up,
// before any file is read. Entity data lists them without the "C: " prefix.
void registerPhysicsRecords(ArchetypeManager& manager);

// Creates, where missing, the containers these components live in: dense PhysicComponent,
// ColliderCircle, ColliderEllipse and ColliderRect, sparse HoverComponent. No container
// holds a bare Collider, so entity data that lists "Collider" fails to build.
void addPhysicsContainers(Core::EntityManager& entityManager);
