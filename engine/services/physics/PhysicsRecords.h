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

#include <nlohmann/json.hpp>

PhysicComponent readPhysicComponent(const nlohmann::json& data);
Collider readCollider(const nlohmann::json& data);
// Fill a collider the caller made with every field zero.
void readColliderCircle(const nlohmann::json& data, ColliderCircle& collider);
void readColliderRect(const nlohmann::json& data, ColliderRect& collider);
HoverComponent readHoverComponent(const nlohmann::json& data);
