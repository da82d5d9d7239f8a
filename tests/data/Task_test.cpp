/*
 * Tests task-list archetypes. A list read under the "C: TaskComponent" type gets one archetype
 * name per usable entry: inline tasks get generated names, and named tasks that already exist are
 * reused. Malformed lists throw distinct messages. A made TaskComponent holds callables that close
 * or restart scenes. Each test starts from archetypes.json; readList registers and reads a list,
 * and makeList builds the runtime component from a registered archetype.
 */
#include "tests/data/DataModelFixture.h"

#include "engine/data/Task.h"

#include <gtest/gtest.h>

namespace {

using DataTest::DataModelTest;
using DataTest::HandlePointer;

class TaskTest : public DataModelTest {
protected:
    // Loading in the constructor means every test sees the "Door - TaskComponent" list and the
    // "CloseHall" task already registered.
    TaskTest() { loadArchetypes("archetypes.json"); }

    // Registers the JSON under the given name, then returns a copy of the read form; an exception
    // from either call reaches the caller, which messageOf relies on.
    TaskComponentRead readList(const nlohmann::json& list, const std::string& name)
    {
        m_archetypes->addArchetype(list, name, "C: TaskComponent");
        return *m_archetypes->findArchetype<TaskComponentRead>(name);
    }

    // Making happens separately from reading, so an archetype can read cleanly and still fail
    // here, as the "Numbers" case does with std::bad_any_cast.
    TaskComponent makeList(const std::string& name) { return m_archetypes->getArchetypeAs<TaskComponent>(name); }
};

TEST_F(TaskTest, TaskListsDefineOneArchetypePerInlineTask)
{
    // Door's list: Close, an unknown "Teleport" (skipped), Restart, and a named task.
    const TaskComponentRead& door = *m_archetypes->findArchetype<TaskComponentRead>("Door - TaskComponent");
    // Inline tasks are named "<list name> - <task type>", and the second of the same type gets "
    // (1)" appended; the skipped entry takes no name, and the named entry appears under its own
    // name.
    EXPECT_EQ(door.m_taskArchetypes,
              (std::vector<std::string>{"Door - TaskComponent - ChangeSceneTask",
                                        "Door - TaskComponent - ChangeSceneTask (1)", "CloseHall"}));
    // The named entry becomes an archetype of its own, its type carrying the "TASK: " prefix.
    EXPECT_EQ(m_archetypes->m_archetypes.at("CloseHall").m_type, "TASK: ChangeSceneTask");
    // The second inline task keeps its own data instead of replacing the first's.
    EXPECT_EQ(m_archetypes->findArchetype<ChangeSceneTaskRead>("Door - TaskComponent - ChangeSceneTask")->m_kind,
              ChangeSceneTaskRead::Kind::Close);
    // The distinct Kind values show that the " (1)" archetype holds its own data rather than
    // overwriting the first.
    EXPECT_EQ(m_archetypes->findArchetype<ChangeSceneTaskRead>("Door - TaskComponent - ChangeSceneTask (1)")->m_kind,
              ChangeSceneTaskRead::Kind::Restart);

    // A named task that exists is reused; its "Data" is ignored.
    const TaskComponentRead reused = readList(
        nlohmann::json::parse(R"([{"Task": "ChangeSceneTask", "ArchetypeName": "CloseHall", "Data": {"Task": "x"}}])"),
        "Window");
    // Only the existing name is listed; no inline archetype is generated for this entry.
    EXPECT_EQ(reused.m_taskArchetypes, (std::vector<std::string>{"CloseHall"}));
}

TEST_F(TaskTest, MalformedTaskListsGiveTheirErrors)
{
    // Returns the exception text, or "no error" when reading succeeds, so each check below pins
    // exactly one failure.
    auto messageOf = [this](const char* list) -> std::string {
        try {
            readList(nlohmann::json::parse(list), "Broken");
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    };
    // The list is an object, not an array.
    EXPECT_EQ(messageOf(R"({"Task": "ChangeSceneTask"})"), "Failed to read Task json as an array!");
    // The "Task" value "close" does not match the enum; "Close" in the out_of_range case gets past
    // this check.
    EXPECT_EQ(messageOf(R"([{"Task": "ChangeSceneTask", "Data": {"Task": "close", "Name": "x"}}])"),
              "SceneTask enum failed to read type!");
    // A name with no archetype and no "Data" entry; the message text is matched exactly.
    EXPECT_EQ(messageOf(R"([{"Task": "ChangeSceneTask", "ArchetypeName": "Nowhere"}])"),
              "Archetype Nowheremissing data! Either define beforehand, or add a \"Data\" tag.");
    // Without "Data" or "ArchetypeName", reading ends in nlohmann's type_error.304, the error for
    // at() on a value that is not an object.
    EXPECT_NE(messageOf(R"([{"Task": "ChangeSceneTask"}])").find("type_error.304"), std::string::npos);
    // An entry without "Task" cannot yield the type string, giving nlohmann's type_error.302.
    EXPECT_NE(messageOf(R"([{"Data": {}}])").find("type_error.302"), std::string::npos);
    // A bare number as an entry gives nlohmann's type_error.305, from indexing a non-object by
    // key.
    EXPECT_NE(messageOf(R"([5])").find("type_error.305"), std::string::npos);
    // The data lacks "Name", so the key lookup throws out_of_range.403.
    EXPECT_NE(messageOf(R"([{"Task": "ChangeSceneTask", "Data": {"Task": "Close"}}])").find("out_of_range.403"),
              std::string::npos);

    // A task archetype that does not make a Task.
    m_archetypes->registerType("TASK: Number", archetypeInfoBuilder<int, int>(readDefault<int>, writeNothing<int>,
                                                                              makeCopy<int>));
    // Reading succeeds because the registered reader accepts the entry as an int.
    readList(nlohmann::json::parse(R"([{"Task": "Number"}])"), "Numbers");
    // Only making fails: the list expects each task archetype to produce a Task.
    EXPECT_THROW(makeList("Numbers"), std::bad_any_cast);
}

TEST_F(TaskTest, SceneTasksCloseAndRestartTheSceneRegisteredWhenMade)
{
    loadScene("room.json", "room.json");
    // Made while only room.json is registered; hall.json is registered afterwards.
    TaskComponent door = makeList("Door - TaskComponent");
    // Three tasks, not four, because the "Teleport" entry is skipped.
    ASSERT_EQ(door.m_tasks.size(), 3u);
    // Made before "hall.json" was ever registered: closing it later does nothing.
    loadScene("hall.json", "hall.json");

    // Task 0 closes room.json, which removes its entities; the 9 left are hall.json's.
    door.m_tasks[0]();
    EXPECT_FALSE(m_archetypes->isSceneLoaded("room.json"));
    EXPECT_EQ(aliveCount(), 9u) << "only hall.json's entities remain";

    // Task 1 restarts room.json; entities are then looked up by "scene=name" keys.
    door.m_tasks[1]();
    EXPECT_TRUE(m_archetypes->isSceneLoaded("room.json"));
    EXPECT_EQ(nameOf(idOf("room.json=Table (2)")), "Table");

    // CloseHall targets hall.json, which was not registered when the task was made, so the scene
    // stays loaded.
    door.m_tasks[2]();
    EXPECT_TRUE(m_archetypes->isSceneLoaded("hall.json"));

    // Loaded again after the task was made: Close still reaches it.
    m_archetypes->unloadScene("room.json");
    loadScene("room.json", "room.json");
    // The same Close task reaches the freshly loaded room.json.
    door.m_tasks[0]();
    EXPECT_FALSE(m_archetypes->isSceneLoaded("room.json"));

    // Restart of a scene not registered when made does nothing.
    m_archetypes->addArchetype(nlohmann::json::parse(R"({"Task": "Restart", "Name": "cellar.json"})"), "Cellar",
                               "TASK: ChangeSceneTask");
    // Building and calling the task in one step; no "cellar.json" scene is created.
    m_archetypes->getArchetypeAs<Task>("Cellar")();
    EXPECT_EQ(m_archetypes->findScene("cellar.json"), nullptr);

    // An empty Task throws std::bad_function_call when called, as std::function does.
    EXPECT_THROW(Task{}(), std::bad_function_call);
}

TEST_F(TaskTest, StoredTaskComponentsOwnCopiesOfTheirTasks)
{
    loadScene("room.json", "room.json");
    loadScene("hall.json", "hall.json");
    auto tasks = m_entities->getTable<TaskComponent>();
    const Core::EntityId door = idOf("hall.json=Door");
    ASSERT_TRUE(tasks->has(door));
    {
        // The made component is destroyed at the end of this block, before the stored copy is
        // called.
        TaskComponent made = makeList("Door - TaskComponent");
        tasks->set(door, made);
    }
    // The stored tasks still act after the original is gone, so the table keeps a copy of each
    // callable.
    tasks->getRef(door).m_tasks.at(0)();
    EXPECT_FALSE(m_archetypes->isSceneLoaded("room.json"));
}

} // namespace
