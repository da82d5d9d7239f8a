// The records of the patterned enemy bullets and the call that registers them.
//   "C: RogueBullet"   optional "Radius", "Speed", "StartDir", "TimeToMax".
//   "C: WizardBullet"  optional "Amplitude", "Frequency", "TimeToMax".
// Each key present is read as a number (true and false count as 1 and 0); any other kind
// is the JSON library's type_error 302. A value that is not an object keeps every default.
// The centre, origin and direction are never read: the thrower sets them when it fires.
#pragma once

#include "game/BulletComponents.h"

#include <nlohmann/json.hpp>

class ArchetypeManager;

namespace Core {
class EntityManager;
}

RogueBullet readRogueBullet(const nlohmann::json& data);
WizardBullet readWizardBullet(const nlohmann::json& data);

// Registers "C: RogueBullet" and "C: WizardBullet"; every make is a copy of the read
// value. Call once at start-up, before any file is read.
void registerProjectileRecords(ArchetypeManager& archetypes);

// Creates, where missing, the sparse containers of both bullets.
void addProjectileContainers(Core::EntityManager& entities);
