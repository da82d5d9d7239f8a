/*
 * Makes particle emitters usable three ways: reflection metadata through a static initializer, a
 * record type in the archetype manager, and a sparse container in the entity manager. The record's
 * read step builds the component from JSON, and its make step copies that value.
 */
#include "game/ParticleRecords.h"

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

#include <cstddef>
#include <string>
#include <variant>

namespace {

// Placed here, with the record the program always registers, so the linker keeps it.
[[maybe_unused]] const bool particleEmitterRegistered = registerTypeMetaData<ParticleEmitterComponent>(
    "ParticleEmitterComponent",
    {memberMetaData<std::string>("effectName", offsetof(ParticleEmitterComponent, effectName))});

} // namespace

ParticleEmitterComponent readParticleEmitterComponent(const nlohmann::json& data)
{
    ParticleEmitterComponent emitter;
    // The name has no default, so an emitter without one is rejected while its record is read, not
    // when it first plays.
    emitter.effectName = data.at("effectName").get<std::string>();
    return emitter;
}

void registerParticleRecords(ArchetypeManager& archetypes)
{
    // The read value and the made value are the same type, and there is no context, so the lambda
    // receives std::monostate.
    archetypes.registerType("C: ParticleEmitterComponent",
                            archetypeInfoBuilder<ParticleEmitterComponent, ParticleEmitterComponent>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   std::monostate&) { return readParticleEmitterComponent(data); },
                                writeNothing<ParticleEmitterComponent>, makeCopy<ParticleEmitterComponent>));
}

void addParticleContainers(Core::EntityManager& entities)
{
    // A second call finds the existing container rather than adding another.
    entities.getOrCreateTable<Core::ComponentSparseTable<ParticleEmitterComponent>>();
}
