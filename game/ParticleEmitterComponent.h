// Marks an entity as a place effects are played at: ParticleSystem::emitFromEmitter plays
// `effectName` there, and ParticleSystem::emitAt plays any effect only at entities that
// carry one. Kept in a sparse container.
#pragma once

#include <string>

struct ParticleEmitterComponent {
    std::string effectName;  // an effect of the particle effects file
};
