// The record of particle emitters and the call that registers it.
//   "C: ParticleEmitterComponent"  required "effectName" (string). Missing, it is the JSON
//                                  library's out_of_range 403; a value that is not an
//                                  object type_error 304; a name that is not a string
//                                  type_error 302.
#pragma once

#include "game/ParticleEmitterComponent.h"

#include <nlohmann/json.hpp>

class ArchetypeManager;

namespace Core {
class EntityManager;
}

ParticleEmitterComponent readParticleEmitterComponent(const nlohmann::json& data);

// Registers "C: ParticleEmitterComponent"; the make is a copy of the read value.
void registerParticleRecords(ArchetypeManager& archetypes);

// Creates, where missing, the sparse container of the emitters.
void addParticleContainers(Core::EntityManager& entities);
