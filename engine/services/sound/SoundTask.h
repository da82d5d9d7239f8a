// "TASK: SoundTask": a task that data attaches to an entity to play one sound by name.
//   { "Task": "SoundTask", "Data": { "Name": "ButtonPress", "Action": 0 } }
// Action 0 plays the sound without a channel group; any other action does nothing.
#pragma once

#include "engine/data/ArchetypeManager.h"
#include "engine/data/Task.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

class SoundSystem;

struct SoundTask {
    std::string Name;
    std::int32_t Action = 0;
};

template<>
Task::Task(const SoundTask& value, ArchetypeManager& manager, std::shared_ptr<SoundSystem>& context,
           std::monostate& instanceContext);

// "Name" (a string) then "Action" (a number; a fraction is cut off), both required: a missing
// key is the JSON library's out_of_range 403, a value of the wrong kind its type_error 302,
// an action outside the 32-bit range a std::runtime_error.
SoundTask readSoundTask(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                        std::shared_ptr<SoundSystem>& context);
Task makeSoundTask(const SoundTask& value, ArchetypeManager& manager, std::shared_ptr<SoundSystem>& context,
                   std::monostate& instanceContext);

// Registers "TASK: SoundTask" with the sound system as its context.
void registerSoundTask(ArchetypeManager& manager, std::shared_ptr<SoundSystem> soundSystem);
