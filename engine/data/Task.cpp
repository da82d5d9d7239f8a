/*
 * Implements the task records. readTaskList turns a task list into archetype names, defining
 * archetypes for inline entries, and makeTaskComponent builds each named archetype into a Task
 * copy for the entity. The scene-change task reads a kind and a scene name, and its Task
 * constructor specialisation binds them into a callable that unloads or reloads that scene when
 * run.
 */
#include "engine/data/Task.h"

#include "engine/core/Logger.h"
#include "engine/data/ArchetypeManager.h"

#include <stdexcept>
#include <unordered_map>

template<>
Task::Task(const ChangeSceneTaskRead& value, ArchetypeManager& manager, std::monostate&, std::monostate&)
{
    // The scene as registered when the task is made: a scene registered later is not this
    // task's. Held weakly, so a task stored on one of the scene's own entities does not keep
    // the scene (and through it the entity) alive.
    std::weak_ptr<Scene> scene = manager.findScene(value.m_sceneName);
    // Copied so that the lambda owns the name independently of the read value.
    const std::string sceneName = value.m_sceneName;
    switch (value.m_kind) {
    case ChangeSceneTaskRead::Kind::Close:
        // When the scene is gone, a Close task does nothing and logs no warning, unlike Restart.
        m_task = [scene]() {
            if (std::shared_ptr<Scene> target = scene.lock()) {
                target->unload();
            }
        };
        return;
    case ChangeSceneTaskRead::Kind::Restart:
        m_task = [scene, sceneName]() {
            std::shared_ptr<Scene> target = scene.lock();
            if (!target) {
                logWarn.log("Restart task: scene ", sceneName, " was not registered when the task was made");
                return;
            }
            target->reload();
        };
        return;
    }
    // Reached only for a Kind value other than Close and Restart, since both of those cases
    // return.
    throw std::runtime_error("ChangeSceneTaskRead failed Task Constructor failed");
}

TaskComponentRead readTaskList(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                               std::monostate&)
{
    if (!data.is_array()) {
        throw std::runtime_error("Failed to read Task json as an array!");
    }
    TaskComponentRead result;
    std::unordered_map<std::string, unsigned> inlineTasksOfType;
    for (const nlohmann::json& listed : data) {
        // Read from a copy: indexing a null element turns it into an object.
        nlohmann::json element = listed;
        const std::string task = element["Task"].get<std::string>();
        const std::string typeName = "TASK: " + task;
        // Unknown task types are skipped with a warning instead of failing the whole list, so the
        // component can end up with fewer tasks than entries.
        if (!manager.hasRecordType(typeName)) {
            logWarn.log("Could not find component '", task, "'");
            continue;
        }
        if (element.contains("ArchetypeName")) {
            const std::string archetype = element["ArchetypeName"].get<std::string>();
            // An archetype that is already defined is reused as it is, and any "Data" beside its
            // name is ignored. Only an undefined archetype needs "Data".
            if (!manager.hasArchetype(archetype)) {
                if (!element.contains("Data")) {
                    throw std::runtime_error("Archetype " + archetype +
                                             "missing data! Either define beforehand, or add a \"Data\" tag.");
                }
                manager.addArchetype(element["Data"], archetype, typeName);
            }
            result.m_taskArchetypes.push_back(archetype);
            continue;
        }
        // Two inline tasks of one type would otherwise share one name, and the second's data
        // would silently replace the first's.
        unsigned& seen = inlineTasksOfType[task];
        std::string archetype = name + " - " + task;
        if (seen > 0) {
            archetype += " (" + std::to_string(seen) + ")";
        }
        ++seen;
        manager.addArchetype(element.contains("Data") ? element["Data"] : nlohmann::json(), archetype, typeName);
        result.m_taskArchetypes.push_back(archetype);
    }
    return result;
}

TaskComponent makeTaskComponent(const TaskComponentRead& value, ArchetypeManager& manager, std::monostate&,
                                std::monostate&)
{
    TaskComponent component;
    component.m_tasks.reserve(value.m_taskArchetypes.size());
    for (const std::string& archetype : value.m_taskArchetypes) {
        // Each entity's component gets its own Task copy. any_cast throws std::bad_any_cast if the
        // archetype's make did not yield a Task.
        std::any made = manager.getArchetype(archetype, manager.m_context);
        component.m_tasks.push_back(std::any_cast<const Task&>(made));
    }
    return component;
}

ChangeSceneTaskRead readChangeSceneTask(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                        std::monostate&)
{
    ChangeSceneTaskRead read;
    const std::string kind = data.at("Task").get<std::string>();
    // Only the exact strings "Close" and "Restart" are accepted; any other spelling, including a
    // different letter case, throws.
    if (kind == "Close") {
        read.m_kind = ChangeSceneTaskRead::Kind::Close;
    } else if (kind == "Restart") {
        read.m_kind = ChangeSceneTaskRead::Kind::Restart;
    } else {
        throw std::runtime_error("SceneTask enum failed to read type!");
    }
    read.m_sceneName = data.at("Name").get<std::string>();
    return read;
}

Task makeChangeSceneTask(const ChangeSceneTaskRead& value, ArchetypeManager& manager, std::monostate& context,
                         std::monostate& instanceContext)
{
    return Task(value, manager, context, instanceContext);
}
