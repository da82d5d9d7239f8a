/*
 * Reads the two patterned bullet components from JSON and registers them as copied record types.
 * Their member layouts also go into the type registry when the program starts. readOptional
 * overwrites a default only when the value is an object that has the key, so each reader starts
 * from a default-constructed bullet and fills in only the keys present. registerProjectileRecords
 * hands those readers to the archetype manager, and addProjectileContainers creates the sparse
 * tables that entities holding these components are stored in.
 */
#include "game/ProjectileRecords.h"

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

#include <cstddef>
#include <string>
#include <variant>

namespace {

void readOptional(const nlohmann::json& data, const char* key, float& target)
{
    // The contains check is needed: the JSON library's const operator[] on a missing key is
    // undefined behaviour, not a default value.
    if (data.is_object() && data.contains(key)) {
        target = data[key].get<float>();
    }
}

// Placed here, with the records the program always registers, so the linker keeps it.
[[maybe_unused]] const bool rogueBulletRegistered = registerTypeMetaData<RogueBullet>(
    "RogueBullet", {memberMetaData<float>("m_radius", offsetof(RogueBullet, m_radius)),
                    memberMetaData<float>("m_speed", offsetof(RogueBullet, m_speed)),
                    memberMetaData<float>("m_currentTime", offsetof(RogueBullet, m_currentTime)),
                    memberMetaData<float>("m_startDir", offsetof(RogueBullet, m_startDir)),
                    memberMetaData<float>("m_timeToMax", offsetof(RogueBullet, m_timeToMax))});

// m_currentTime is listed here but never read from JSON, so every made bullet keeps the value a
// default-constructed WizardBullet has.
[[maybe_unused]] const bool wizardBulletRegistered = registerTypeMetaData<WizardBullet>(
    "WizardBullet", {memberMetaData<float>("m_amplitude", offsetof(WizardBullet, m_amplitude)),
                     memberMetaData<float>("m_frequency", offsetof(WizardBullet, m_frequency)),
                     memberMetaData<float>("m_currentTime", offsetof(WizardBullet, m_currentTime)),
                     memberMetaData<float>("m_timeToMax", offsetof(WizardBullet, m_timeToMax))});

} // namespace

// For example, {"Speed": 3} sets only m_speed to 3, and {"Speed": "fast"} throws from get<float>.
RogueBullet readRogueBullet(const nlohmann::json& data)
{
    RogueBullet bullet;
    readOptional(data, "Radius", bullet.m_radius);
    readOptional(data, "Speed", bullet.m_speed);
    readOptional(data, "StartDir", bullet.m_startDir);
    readOptional(data, "TimeToMax", bullet.m_timeToMax);
    return bullet;
}

WizardBullet readWizardBullet(const nlohmann::json& data)
{
    WizardBullet bullet;
    readOptional(data, "Amplitude", bullet.m_amplitude);
    readOptional(data, "Frequency", bullet.m_frequency);
    readOptional(data, "TimeToMax", bullet.m_timeToMax);
    return bullet;
}

// The lambdas ignore the manager, the record name and the empty context, and use only the data.
// writeNothing means the records are never written back, and makeCopy gives each instance its own
// copy of the read bullet.
void registerProjectileRecords(ArchetypeManager& archetypes)
{
    archetypes.registerType("C: RogueBullet",
                            archetypeInfoBuilder<RogueBullet, RogueBullet>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   std::monostate&) { return readRogueBullet(data); },
                                writeNothing<RogueBullet>, makeCopy<RogueBullet>));
    archetypes.registerType("C: WizardBullet",
                            archetypeInfoBuilder<WizardBullet, WizardBullet>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   std::monostate&) { return readWizardBullet(data); },
                                writeNothing<WizardBullet>, makeCopy<WizardBullet>));
}

// A table that already exists is kept, so calling this again does no harm.
void addProjectileContainers(Core::EntityManager& entities)
{
    entities.getOrCreateTable<Core::ComponentSparseTable<RogueBullet>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<WizardBullet>>();
}
