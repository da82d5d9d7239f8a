/*
 * Connects "TASK: SoundTask" records to the archetype manager. Registration stores the sound
 * system as the type's context. Reading turns a JSON record into a SoundTask, and making wraps it
 * in a Task whose callable holds the name, the action and its own shared_ptr to the system, so
 * that system stays alive as long as any task does.
 */
#include "engine/services/sound/SoundTask.h"

#include "engine/services/sound/SoundSystem.h"

#include <cmath>
#include <limits>
#include <stdexcept>

template<>
Task::Task(const SoundTask& value, ArchetypeManager&, std::shared_ptr<SoundSystem>& context, std::monostate&)
{
    // The callable captures by value, so it outlives both `value` and the `context` reference.
    m_task = [name = value.Name, action = value.Action, soundSystem = context]() {
        // With a null sound system the task does nothing instead of failing.
        if (action == 0 && soundSystem) {
            soundSystem->playSound(name, "");
        }
    };
}

SoundTask readSoundTask(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                        std::shared_ptr<SoundSystem>&)
{
    SoundTask task;
    task.Name = data.at("Name").get<std::string>();
    // A fraction is cut toward zero: 2.7 gives 2, and -0.5 gives 0, which plays the sound.
    const double action = std::trunc(data.at("Action").get<double>());
    // Converting a value beyond the 32-bit range would be undefined; such data is a mistake.
    if (!(action >= std::numeric_limits<std::int32_t>::min() && action <= std::numeric_limits<std::int32_t>::max())) {
        // Because the test is negated, NaN also ends up here, since every comparison with NaN is
        // false.
        throw std::runtime_error("SoundTask \"Action\" is out of range: " + data.at("Action").dump());
    }
    task.Action = static_cast<std::int32_t>(action);
    return task;
}

Task makeSoundTask(const SoundTask& value, ArchetypeManager& manager, std::shared_ptr<SoundSystem>& context,
                   std::monostate& instanceContext)
{
    return Task(value, manager, context, instanceContext);
}

void registerSoundTask(ArchetypeManager& manager, std::shared_ptr<SoundSystem> soundSystem)
{
    // The sound system is moved into the builder, and makeSoundTask later receives it as
    // `context`.
    manager.registerType("TASK: SoundTask",
                         archetypeInfoBuilder<SoundTask, Task, std::shared_ptr<SoundSystem>>(
                             readSoundTask, writeNothing<SoundTask, std::shared_ptr<SoundSystem>>, makeSoundTask,
                             std::move(soundSystem)));
}
