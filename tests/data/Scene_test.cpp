#include "tests/data/DataModelFixture.h"

#include "engine/core/JsonHelpers.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/SceneSteps.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using DataTest::DataModelTest;
using DataTest::HandlePointer;

class SceneTest : public DataModelTest {
protected:
    SceneTest() { loadArchetypes("archetypes.json"); }

    void expectReferenceError(const std::string& reference, const std::string& message)
    {
        try {
            m_archetypes->getSceneObject<HandlePointer>(reference);
            ADD_FAILURE() << reference << " resolved";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << reference << ": " << error.what();
        }
    }
};

TEST_F(SceneTest, LoadBuildsEveryNodeUnderItsName)
{
    std::shared_ptr<Scene> room = loadScene("room.json", "room.json");
    EXPECT_TRUE(room->m_loaded);
    EXPECT_EQ(room->m_name, "room.json");
    for (const char* name : {"Table", "Table (1)", "Table (2)", "Chair", "Zero", "Scattered", "Scattered (1)", "Tagged"}) {
        EXPECT_EQ(room->m_objects.count(name), 1u) << name;
    }
    EXPECT_EQ(room->m_objects.count("Table (3)"), 0u);
    EXPECT_EQ(room->m_objects.count("Zero (1)"), 0u);
    // Three tables are three entities.
    EXPECT_NE(idOf("room.json=Table"), idOf("room.json=Table (2)"));
    // The second "Chair" node's instance was dropped at once: the first stays a chair.
    EXPECT_TRUE(componentOf<ColorComponent>(idOf("room.json=Chair")).has_value());
    // A node may refer to an object of an earlier node of the same scene.
    EXPECT_EQ(*m_archetypes->getSceneObject<Core::EntityId>("room.json=ChairLink"), idOf("room.json=Chair"));
    // Non-entity objects are kept as made.
    EXPECT_EQ(m_archetypes->getSceneObject<Transform>("room.json=Origin")->m_scale, glm::vec2(1.0f, 1.0f));
    // Table x3, Chair, Zero, Scattered x2, Tagged: the dropped duplicate left no entity behind.
    EXPECT_EQ(aliveCount(), 8u);
}

TEST_F(SceneTest, NodeTransformsApplyToEveryInstanceAndInlineDataStaysPerNode)
{
    loadScene("room.json", "room.json");
    for (const char* reference : {"room.json=Scattered", "room.json=Scattered (1)"}) {
        const Transform& transform = **componentOf<Transform>(idOf(reference));
        EXPECT_EQ(transform.m_pos, glm::vec2(2.0f, 4.0f)) << reference;
        EXPECT_FLOAT_EQ(transform.m_rotation, 0.5f) << reference;
        EXPECT_EQ(transform.m_scale, glm::vec2(2.0f, 3.0f)) << reference;
        EXPECT_EQ(nameOf(idOf(reference)), "Scattered");
    }
    // Both nodes add a "Name" inline; each keeps its own.
    EXPECT_EQ(nameOf(idOf("room.json=Tagged")), "Tagged");
    EXPECT_TRUE(m_archetypes->hasArchetype("Transform - AddToEntity - room.json - Name"));
    EXPECT_TRUE(m_archetypes->hasArchetype("Transform - AddToEntity - room.json (1) - Name"));
}

TEST_F(SceneTest, LoadReloadAndUnloadFollowTheSceneLifecycle)
{
    TestSupport::TempDirectory folder;
    const std::string path =
        folder.write("small.json", R"([{"Name": "Table", "Archetype": "Table"}])").string();
    std::shared_ptr<Scene> scene = m_archetypes->loadScene(m_archetypes, path, "small.json", false);
    HandlePointer kept = entityObject("small.json=Table");

    // Loaded and not forced: the same scene, the same objects.
    EXPECT_EQ(m_archetypes->loadScene(m_archetypes, path, "small.json", false), scene);
    EXPECT_EQ(entityObject("small.json=Table"), kept);

    // Forced: new instances. A copy of the old handle kept elsewhere keeps the old entity.
    folder.write("small.json", R"([{"Name": "Chair", "Archetype": "Chair"}])");
    m_archetypes->loadScene(m_archetypes, path, "small.json", true);
    EXPECT_NE(entityObject("small.json=Table"), kept);
    EXPECT_EQ(aliveCount(), 2u);
    kept.reset();
    EXPECT_EQ(aliveCount(), 1u);
    // The file is read once per scene name: the changed file has no effect.
    EXPECT_EQ(scene->m_objects.count("Chair"), 0u);

    m_archetypes->unloadScene("small.json");
    EXPECT_FALSE(scene->m_loaded);
    EXPECT_TRUE(scene->m_objects.empty());
    EXPECT_EQ(aliveCount(), 0u);
    EXPECT_EQ(m_archetypes->findScene("small.json"), scene);
    m_archetypes->unloadScene("never.json");

    // Loading again rebuilds without force and without the file.
    std::filesystem::remove(path);
    m_archetypes->loadScene(m_archetypes, path, "small.json", false);
    EXPECT_TRUE(scene->m_loaded);
    EXPECT_EQ(aliveCount(), 1u);

    // Reload without rebuild: loaded and empty. With rebuild: built again.
    m_archetypes->reloadScene(m_archetypes, "small.json", false);
    EXPECT_TRUE(scene->m_loaded);
    EXPECT_TRUE(scene->m_objects.empty());
    m_archetypes->reloadScene(m_archetypes, "small.json", true);
    EXPECT_EQ(scene->m_objects.size(), 1u);
    scene->reload();
    EXPECT_EQ(aliveCount(), 1u);

    try {
        m_archetypes->reloadScene(m_archetypes, "never.json", true);
        FAIL() << "reloaded a scene never read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Scene was not loaded from a file yet!");
    }
    EXPECT_EQ(m_archetypes->findScene("never.json"), nullptr);

    // A scene ends with its last holder: the manager's map and this test's pointer.
    m_archetypes->clearScenes();
    EXPECT_EQ(aliveCount(), 1u);
    scene.reset();
    EXPECT_EQ(aliveCount(), 0u);
}

TEST_F(SceneTest, ReferencesResolveOnlyWhileTheirSceneHoldsTheObject)
{
    loadScene("room.json", "room.json");
    const Core::EntityId table = idOf("room.json=Table");
    EXPECT_EQ(nameOf(table), "Table");

    expectReferenceError("nowhere.json=Table", "Could not find refereced scene");
    expectReferenceError("room.json=Sofa", "Could not find referenced object in scene");
    expectReferenceError("room.json=", "Could not find referenced object in scene");
    expectReferenceError("room.json=Origin", "Scene object type was incorrect!");
    expectReferenceError("nowhere.json", "Could not find refereced scene");
    // No "=": never resolved to an object that happens to carry the scene's name.
    expectReferenceError("room.json", "Scene object reference \"room.json\" has no object name");

    m_archetypes->unloadScene("room.json");
    expectReferenceError("room.json=Table", "Could not find referenced object in scene");
    loadScene("room.json", "room.json");
    EXPECT_EQ(nameOf(idOf("room.json=Table")), "Table");
}

TEST_F(SceneTest, SceneFilesWriteBackAsNodes)
{
    loadScene("room.json", "room.json");
    nlohmann::json written;
    ArchetypeInfo& sceneType = m_archetypes->m_types.at("Scene");
    sceneType.m_write(written, m_archetypes->m_archetypes.at("room.json").m_value, *m_archetypes, "room.json",
                      sceneType.m_context);
    ASSERT_TRUE(written.is_array());
    EXPECT_EQ(written.at(0), nlohmann::json::parse(R"({"Name": "Table", "Archetype": "Table", "Count": 3,
                                                       "Transform": []})"));
    const nlohmann::json& scattered = written.at(5);
    EXPECT_EQ(scattered.at("Transform").at(0).at("Type"), "RandomizeTransform");
    EXPECT_EQ(scattered.at("Transform").at(1).at("Data"),
              nlohmann::json::parse(R"({"Name": {"ArchetypeName": "Transform - AddToEntity - room.json - Name"}})"));
}

TEST_F(SceneTest, SceneFunctorRunsItsStepsOnEveryCall)
{
    auto steps = createSceneFunctor(m_archetypes, {LoadScene{DataTest::fixturePath("room.json"), "room.json", false},
                                                   LoadScene{DataTest::fixturePath("hall.json"), "hall.json", false},
                                                   UnloadScene{"room.json"}});
    steps(42);
    EXPECT_FALSE(m_archetypes->isSceneLoaded("room.json"));
    EXPECT_TRUE(m_archetypes->isSceneLoaded("hall.json"));
    EXPECT_NE(m_archetypes->findScene("room.json"), nullptr);
    steps(0);
    EXPECT_FALSE(m_archetypes->isSceneLoaded("room.json"));

    auto reload = createSceneFunctor(m_archetypes, {ReloadScene{"room.json", true}});
    reload(0);
    EXPECT_TRUE(m_archetypes->isSceneLoaded("room.json"));
    EXPECT_EQ(nameOf(idOf("room.json=Table (1)")), "Table");

    // A failing step raises; the steps before it stay done, the ones after it do not run.
    auto failing = createSceneFunctor(m_archetypes, {UnloadScene{"room.json"}, ReloadScene{"cellar.json", true},
                                                     UnloadScene{"hall.json"}});
    EXPECT_THROW(failing(0), std::runtime_error);
    EXPECT_FALSE(m_archetypes->isSceneLoaded("room.json"));
    EXPECT_TRUE(m_archetypes->isSceneLoaded("hall.json"));

    createSceneFunctor(m_archetypes, {})(0);
}

TEST_F(SceneTest, AnInvalidCountNamesItsNodeInAShortMessage)
{
    const std::vector<nlohmann::json> names = {
        "Crowd",
        std::string(100000, 'n'),
        nlohmann::json::parse(std::string(2000, '[') + std::string(2000, ']')),
    };
    for (const nlohmann::json& name : names) {
        const nlohmann::json nodes =
            nlohmann::json::array({nlohmann::json{{"Name", name}, {"Archetype", "Table"}, {"Count", 4294967295u}}});
        try {
            m_archetypes->addArchetype(nodes, "crowd.json", "Scene");
            ADD_FAILURE() << "count accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Scene node " + describeJson(name) + " has an invalid \"Count\" 4294967295", 0), 0u)
                << message.substr(0, 200);
            EXPECT_LT(message.size(), 300u);
        }
    }
}

// A build looks its next nodes' archetypes up ahead of the one it makes; a name that has
// no archetype must fail the load with the plain look-up error wherever the node stands,
// and leave nothing of the scene behind.
TEST_F(SceneTest, ANodeNamingAMissingArchetypeFailsTheLoadWhereverItStands)
{
    struct Case {
        const char* label;
        std::vector<std::string> archetypes;
    };
    const Case cases[] = {
        {"every node names it", std::vector<std::string>(7, "x")},
        {"the last of many", {"Table", "Table", "Table", "Table", "Table", "Table", "Table", "x"}},
        {"the first of many", {"x", "Table", "Table", "Table", "Table", "Table", "Table", "Table"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        nlohmann::json nodes = nlohmann::json::array();
        for (std::size_t index = 0; index < test.archetypes.size(); ++index) {
            nodes.push_back({{"Name", "Node" + std::to_string(index)}, {"Archetype", test.archetypes[index]}});
        }
        TestSupport::TempDirectory folder;
        const std::string path = folder.write("missing.json", nodes.dump()).string();
        try {
            m_archetypes->loadScene(m_archetypes, path, "missing.json", false);
            ADD_FAILURE() << "the scene loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Couldn't find archetype named x");
        }
        EXPECT_EQ(aliveCount(), 0u);
        EXPECT_FALSE(m_archetypes->isSceneLoaded("missing.json"));
    }
}

TEST_F(SceneTest, AStopRequestInterruptsALongLoadAndLeavesNothing)
{
    TestSupport::TempDirectory folder;
    const std::string crowd = folder.write("crowd.json", R"([{"Name": "First", "Archetype": "Table"},
        {"Name": "Crowd", "Archetype": "Table", "Count": 1000000}])").string();
    TestSupport::LogCapture log;
    int asked = 0;
    std::size_t aliveWhenStopped = 0;
    m_archetypes->setStopRequest([&] {
        if (++asked < 3) {
            return false;
        }
        aliveWhenStopped = aliveCount();
        return true;
    });
    try {
        m_archetypes->loadScene(m_archetypes, crowd, "crowd.json", false);
        FAIL() << "the load was not interrupted";
    } catch (const LoadInterrupted& interrupted) {
        EXPECT_STREQ(interrupted.what(), "Load interrupted by a stop request");
    }
    // Stopped within the crowd's count, long before its end.
    EXPECT_GT(aliveWhenStopped, 1u);
    EXPECT_LT(aliveWhenStopped, 10000u);
    EXPECT_EQ(aliveCount(), 0u);
    EXPECT_EQ(m_archetypes->findScene("crowd.json"), nullptr);
    // Asked for, so no fault: the log says so without an error line.
    EXPECT_TRUE(log.contains("Message", "Load interrupted by a stop request"));
    for (const TestSupport::LogCapture::Line& line : log.lines()) EXPECT_NE(line.level, std::string("Error")) << line.text;

    // A hook that never asks to stop is still asked between the instances of one count.
    asked = 0;
    m_archetypes->setStopRequest([&] {
        ++asked;
        return false;
    });
    const std::string pair = folder.write("pair.json", R"([{"Name": "Pair", "Archetype": "Table", "Count": 2000}])").string();
    EXPECT_EQ(m_archetypes->loadScene(m_archetypes, pair, "pair.json", false)->m_objects.size(), 2000u);
    EXPECT_GE(asked, 2);
}

} // namespace

namespace {

// A node as a line of text: every field, and each transform's type.
std::string describeNodes(const std::vector<SceneReadNode>& nodes)
{
    std::string text;
    for (const SceneReadNode& node : nodes) {
        text += node.m_name + " | " + node.m_archetype + " | " + std::to_string(node.m_count);
        for (const SceneNodeTransform& transform : node.m_transforms) {
            text += " | " + transform.m_type;
        }
        text += "\n";
    }
    return text;
}

} // namespace

// A scene file is read node by node as the file's elements come; the stored nodes are the
// ones the record type "Scene" reads from the whole file parsed at once.
TEST_F(SceneTest, AFileReadNodeByNodeGivesTheNodesOfTheWholeParse)
{
    for (const char* fixture : {"room.json", "hall.json"}) {
        SCOPED_TRACE(fixture);
        loadScene(fixture, fixture);
        const auto* stored = m_archetypes->findArchetype<std::vector<SceneReadNode>>(fixture);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(m_archetypes->m_archetypes.at(fixture).m_type, "Scene");

        m_archetypes->addArchetype(loadJsonFileOrThrow(DataTest::fixturePath(fixture)), "whole parse", "Scene");
        const auto* whole = m_archetypes->findArchetype<std::vector<SceneReadNode>>("whole parse");
        ASSERT_NE(whole, nullptr);
        EXPECT_FALSE(whole->empty());
        EXPECT_EQ(describeNodes(*stored), describeNodes(*whole));
    }
}

// A scene build reads the stored nodes in place. A make that redefines the scene's archetype
// midway leaves the build with the nodes it started with, as a copy taken at the start would.
TEST_F(SceneTest, RedefiningTheSceneDuringItsBuildLeavesTheBuildWithItsNodes)
{
    m_archetypes->registerType(
        "Rewriter", archetypeInfoBuilder<std::string, int>(
                        [](const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&) {
                            return data.get<std::string>();
                        },
                        writeNothing<std::string>,
                        [](const std::string& scene, ArchetypeManager& manager, std::monostate&, std::monostate&) {
                            manager.addArchetype(nlohmann::json::parse(R"([{"Name": "Other", "Archetype": "Table"}])"),
                                                 scene, "Scene");
                            return 0;
                        }));
    m_archetypes->addArchetype("rewritten.json", "Rewrite", "Rewriter");
    TestSupport::TempDirectory folder;
    const std::string path = folder
                                 .write("rewritten.json", R"([{"Name": "First", "Archetype": "Rewrite"},
                                                              {"Name": "Second", "Archetype": "Table", "Count": 2},
                                                              {"Name": "Third", "Archetype": "Table"}])")
                                 .string();
    std::shared_ptr<Scene> scene = m_archetypes->loadScene(m_archetypes, path, "rewritten.json", false);
    for (const char* name : {"First", "Second", "Second (1)", "Third"}) {
        EXPECT_EQ(scene->m_objects.count(name), 1u) << name;
    }
    EXPECT_EQ(scene->m_objects.count("Other"), 0u);

    // The redefinition stays for the next build.
    scene = m_archetypes->reloadScene(m_archetypes, "rewritten.json", true);
    EXPECT_EQ(scene->m_objects.size(), 1u);
    EXPECT_EQ(scene->m_objects.count("Other"), 1u);
}
