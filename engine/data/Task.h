// Tasks: stored actions without arguments that data attaches to an entity. The component
// record "C: TaskComponent" lists tasks, each a record of a task type registered as
// "TASK: " + its name:
//
//   "TaskComponent": [ { "Task": "ChangeSceneTask", "Data": { "Task": "Close", "Name": "PauseMenuScene.json" } },
//                      { "Task": "SoundTask", "ArchetypeName": "ClickSound" } ]
//
// A task record's make returns a Task. Task types declare a specialisation of the Task
// constructor template for their read value and contexts, for example:
//   template<> Task::Task(const SoundTask& value, ArchetypeManager& manager,
//                         std::shared_ptr<SoundSystem>& context, std::monostate& instanceContext);
// or simply return Task(callable) from their make.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

class ArchetypeManager;
class Scene;

struct Task {
    Task() = default;
    explicit Task(std::function<void()> task) : m_task(std::move(task)) {}

    // Specialised per task record type (below and in the task types' own headers).
    template<class Read, class Ctx1, class Ctx2>
    Task(const Read& value, ArchetypeManager& manager, Ctx1& context, Ctx2& instanceContext);

    // Runs the task; an empty one raises std::bad_function_call.
    void operator()() const { m_task(); }

    std::function<void()> m_task;
};

// An entity's tasks in record order. Copies hold copies of every task.
struct TaskComponent {
    std::vector<Task> m_tasks;
};

// The task archetypes of a "C: TaskComponent", in order.
struct TaskComponentRead {
    std::vector<std::string> m_taskArchetypes;
};

// "TASK: ChangeSceneTask": closes (unloads) or restarts a scene by name.
struct ChangeSceneTaskRead {
    enum class Kind : int { Close = 0, Restart = 1 };
    Kind m_kind = Kind::Close;
    std::string m_sceneName;
};

template<>
Task::Task(const ChangeSceneTaskRead& value, ArchetypeManager& manager, std::monostate& context,
           std::monostate& instanceContext);

// Defines an archetype for every inline task ("<name> - <task name>"; a later inline task of
// the same name in the list gets " (1)", " (2)" ... appended) and lists the task archetypes.
TaskComponentRead readTaskList(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                               std::monostate& context);
TaskComponent makeTaskComponent(const TaskComponentRead& value, ArchetypeManager& manager, std::monostate& context,
                                std::monostate& instanceContext);

ChangeSceneTaskRead readChangeSceneTask(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                        std::monostate& context);
Task makeChangeSceneTask(const ChangeSceneTaskRead& value, ArchetypeManager& manager, std::monostate& context,
                         std::monostate& instanceContext);
