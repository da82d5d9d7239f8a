// The "SceneTimer" record: a scene object that arms the timing system's countdown
// while the scene holds it.
//   {"Type": "SceneTimer", "Name": "LevelTimer", "Data": {"Time": 120, "Behavior": "LoadEndScreen"}}
// "Time" is in seconds, fractions kept; a time of 0 or less arms nothing.
// "Behavior" names the button-system action fired when the countdown runs out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/services/time/TimingSystem.h"

class ArchetypeManager;

struct GameTimerRead {
    std::string action;
    float seconds = 0.0f;
};

// Held by the scene; when its last copy goes it drops the countdown it armed, and
// only that one: a countdown armed later, by another scene or a reload, stays.
class GameTimerObj {
public:
    GameTimerObj(std::shared_ptr<Core::TimingSystem> timingSystem, std::uint64_t generation);
    ~GameTimerObj();
    GameTimerObj(const GameTimerObj&) = delete;
    GameTimerObj& operator=(const GameTimerObj&) = delete;

    std::shared_ptr<Core::TimingSystem> m_timingSystem;
    // 0 when this object armed nothing.
    std::uint64_t m_generation = 0;
};

// "Time" (number) then "Behavior" (string), both required: the JSON library's
// out_of_range 403 when missing, type_error 302 for a value of the wrong kind.
GameTimerRead readSceneTimer(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                             std::shared_ptr<Core::TimingSystem>& timingSystem);

std::shared_ptr<GameTimerObj> makeSceneTimer(const GameTimerRead& read, ArchetypeManager& manager,
                                             std::shared_ptr<Core::TimingSystem>& timingSystem,
                                             std::monostate& instance);

// Registers "SceneTimer" with the timing system as its context.
void registerSceneTimerRecord(ArchetypeManager& manager, std::shared_ptr<Core::TimingSystem> timingSystem);
