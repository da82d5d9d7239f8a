/*
 * Reads a "SceneTimer" record's time and action, arms the timing system's countdown when the
 * object is made, and returns a GameTimerObj holding the generation token that arm returned. The
 * object's destructor hands that token back to dropCountdown, so only the countdown this object
 * armed can be cleared by it. The timing system travels as the record's context from registration
 * into makeSceneTimer.
 */
#include "engine/services/time/SceneTimer.h"

#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

GameTimerObj::GameTimerObj(std::shared_ptr<Core::TimingSystem> timingSystem, std::uint64_t generation)
    : m_timingSystem(std::move(timingSystem)), m_generation(generation)
{
}

GameTimerObj::~GameTimerObj()
{
    // With no timing system nothing is dropped; a generation of 0 is passed on, and dropCountdown
    // ignores it.
    if (m_timingSystem)
        m_timingSystem->dropCountdown(m_generation);
}

GameTimerRead readSceneTimer(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                             std::shared_ptr<Core::TimingSystem>&)
{
    GameTimerRead read;
    read.seconds = data.at("Time").get<float>();
    read.action = data.at("Behavior").get<std::string>();
    return read;
}

std::shared_ptr<GameTimerObj> makeSceneTimer(const GameTimerRead& read, ArchetypeManager&,
                                             std::shared_ptr<Core::TimingSystem>& timingSystem, std::monostate&)
{
    std::uint64_t generation = 0;
    // With a null timing system or seconds of 0 or less the generation stays 0; "Time": 0, for
    // example, yields an object that arms and drops nothing.
    if (timingSystem && read.seconds > 0.0f)
        generation = timingSystem->armCountdown(read.action, read.seconds);
    return std::make_shared<GameTimerObj>(timingSystem, generation);
}

void registerSceneTimerRecord(ArchetypeManager& manager, std::shared_ptr<Core::TimingSystem> timingSystem)
{
    manager.registerType("SceneTimer",
                         archetypeInfoBuilder<GameTimerRead, std::shared_ptr<GameTimerObj>,
                                              std::shared_ptr<Core::TimingSystem>, std::monostate>(
                             readSceneTimer, writeNothing<GameTimerRead, std::shared_ptr<Core::TimingSystem>>,
                             makeSceneTimer, std::move(timingSystem)));
}
