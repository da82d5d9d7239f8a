#include "tests/data/DataModelFixture.h"

#include "engine/core/JsonHelpers.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/EntityRecord.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

namespace {

using DataTest::DataModelTest;
using DataTest::HandlePointer;

using ArchetypeManagerTest = DataModelTest;

TEST_F(ArchetypeManagerTest, FirstRegistrationOfANameIsKept)
{
    auto readAs = [](int value) {
        return archetypeInfoBuilder<int, int>(
            [value](const nlohmann::json&, ArchetypeManager&, const std::string&, std::monostate&) { return value; },
            writeNothing<int>, makeCopy<int>);
    };
    m_archetypes->registerType("Number", readAs(1));
    m_archetypes->registerType("Number", readAs(2));
    m_archetypes->addArchetype(nullptr, "One", "Number");
    EXPECT_EQ(m_archetypes->getArchetypeAs<int>("One"), 1);

    // A second name for the same types adds the name but no second accessor.
    const std::size_t accessors = m_archetypes->m_accessors.size();
    m_archetypes->registerType("AlsoNumber", readAs(3));
    EXPECT_TRUE(m_archetypes->hasRecordType("AlsoNumber"));
    EXPECT_EQ(m_archetypes->m_accessors.size(), accessors);

    m_archetypes->registerTransform("AddToEntity", ArchetypeTransformData{});
    EXPECT_TRUE(static_cast<bool>(m_archetypes->m_transforms.at("AddToEntity").m_apply));
}

TEST_F(ArchetypeManagerTest, ArrayFileDefinesArchetypesAndMakesFreshInstances)
{
    loadArchetypes("archetypes.json");
    EXPECT_EQ(m_archetypes->m_loadedFiles.count(DataTest::fixturePath("archetypes.json")), 1u);
    EXPECT_EQ(m_archetypes->m_archetypes.at("Table").m_type, "Entity");
    EXPECT_EQ(m_archetypes->m_archetypes.at("Table - Transform").m_type, "C: Transform");

    HandlePointer first = m_archetypes->getArchetypeAs<HandlePointer>("Table");
    HandlePointer second = m_archetypes->getArchetypeAs<HandlePointer>("Table");
    ASSERT_TRUE(first->m_id && second->m_id);
    EXPECT_NE(*first->m_id, *second->m_id);
    (*componentOf<Transform>(*first->m_id))->m_pos.x = 50.0f;
    EXPECT_EQ((*componentOf<Transform>(*second->m_id))->m_pos, glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(m_archetypes->findArchetype<Transform>("Table - Transform")->m_pos, glm::vec2(1.0f, 2.0f));
}

TEST_F(ArchetypeManagerTest, ObjectFileReadsInKeyOrderAndTheLastDefinitionWins)
{
    loadArchetypes("archetypes_object.json");
    EXPECT_EQ(m_archetypes->findArchetype<NameComponent>("Label")->name, "second");
    HandlePointer labelled = m_archetypes->getArchetypeAs<HandlePointer>("Labelled");
    EXPECT_EQ(nameOf(*labelled->m_id), "second");
}

TEST_F(ArchetypeManagerTest, NullAndEmptyFilesReadNothingAndAreRecorded)
{
    TestSupport::TempDirectory folder;
    for (const char* contents : {"null", "[]", "{}"}) {
        const std::string path = folder.write("empty.json", contents).string();
        const std::size_t before = m_archetypes->m_archetypes.size();
        m_archetypes->loadArchetypeFile(path);
        EXPECT_EQ(m_archetypes->m_archetypes.size(), before) << contents;
        EXPECT_EQ(m_archetypes->m_loadedFiles.count(path), 1u) << contents;
    }
}

TEST_F(ArchetypeManagerTest, LookUpErrorsNameWhatIsMissing)
{
    loadArchetypes("archetypes.json");
    try {
        m_archetypes->getArchetypeAs<HandlePointer>("Sofa");
        FAIL() << "made an unknown archetype";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Couldn't find archetype named Sofa");
    }
    EXPECT_THROW(m_archetypes->addArchetype(nullptr, "Sofa", "Furniture"), std::out_of_range);

    // The wrong type: the entity made by the look-up is destroyed again.
    const std::size_t alive = aliveCount();
    EXPECT_THROW(m_archetypes->getArchetypeAs<Transform>("Table"), std::bad_any_cast);
    EXPECT_EQ(aliveCount(), alive);

    EXPECT_EQ(m_archetypes->findArchetype<Transform>("Sofa"), nullptr);
    EXPECT_EQ(m_archetypes->findArchetype<NameComponent>("Origin"), nullptr);
    EXPECT_THROW(m_archetypes->requireArchetype<Transform>("Sofa"), std::runtime_error);
    EXPECT_THROW(m_archetypes->requireArchetype<NameComponent>("Origin"), std::runtime_error);
    EXPECT_EQ(m_archetypes->requireArchetype<Transform>("Origin").m_scale, glm::vec2(1.0f, 1.0f));
}

TEST_F(ArchetypeManagerTest, CopiesShareScenesAndShutdownReleasesEverything)
{
    loadArchetypes("archetypes.json");
    loadScene("room.json", "room.json");
    ArchetypeManager copy = *m_archetypes;
    copy.unloadScene("room.json");
    EXPECT_FALSE(m_archetypes->isSceneLoaded("room.json"));
    EXPECT_EQ(aliveCount(), 0u);

    std::weak_ptr<ArchetypeManager> weakManager = m_archetypes;
    copy.shutdown();
    m_archetypes->shutdown();
    EXPECT_TRUE(m_archetypes->m_types.empty());
    EXPECT_TRUE(m_archetypes->m_scenes.empty());
    m_archetypes.reset();
    EXPECT_TRUE(weakManager.expired());
    // No registration context holds the entity manager any more.
    EXPECT_EQ(m_entities.use_count(), 1);
    m_archetypes = std::make_shared<ArchetypeManager>();
}

TEST_F(ArchetypeManagerTest, ACycleIsRefusedAndForgottenWhenItsMakeFails)
{
    m_archetypes->addArchetype(nlohmann::json::parse(R"({"Name": "loop", "Child": [{"Name": "c", "Archetype": "Loop"}]})"),
                               "Loop", "Entity");
    try {
        m_archetypes->getArchetypeAs<HandlePointer>("Loop");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Archetype cycle: Loop -> Loop - Child -> Loop");
    }
    EXPECT_EQ(aliveCount(), 0u);

    // The failed make left nothing marked as being made: the name is free again.
    m_archetypes->addArchetype(nlohmann::json::parse(R"({"Name": "fine"})"), "Loop", "Entity");
    HandlePointer made = m_archetypes->getArchetypeAs<HandlePointer>("Loop");
    EXPECT_EQ(nameOf(made->m_id.value()), "fine");
}

// Archetypes that make one another by name, each level one deeper: "Level0" has a child (or
// derives from) "Level1", and so on down to a plain entity.
void defineChain(ArchetypeManager& archetypes, bool children, std::size_t levels)
{
    for (std::size_t level = 0; level < levels; ++level) {
        const std::string next = "Level" + std::to_string(level + 1);
        if (children) {
            const nlohmann::json child = {{"Name", "c"}, {"Archetype", next}};
            archetypes.addArchetype({{"Child", nlohmann::json::array({child})}}, "Level" + std::to_string(level),
                                    "Entity");
        } else {
            archetypes.addArchetype(nlohmann::json::array({next}), "Level" + std::to_string(level), "C: EntityDerive");
        }
    }
    if (children) {
        archetypes.addArchetype({{"Name", "leaf"}}, "Level" + std::to_string(levels), "Entity");
    } else {
        archetypes.addArchetype("leaf", "Level" + std::to_string(levels), "C: Name");
    }
    archetypes.addArchetype({{"EntityDerive", nlohmann::json::array({"Level0"})}}, "Derived", "Entity");
}

TEST_F(ArchetypeManagerTest, ArchetypesNestedBeyondTheBoundAreRefused)
{
    for (const bool children : {true, false}) {
        SCOPED_TRACE(children ? "children" : "derived components");
        const std::string top = children ? "Level0" : "Derived";
        defineChain(*m_archetypes, children, 2000);
        try {
            m_archetypes->getArchetypeAs<HandlePointer>(top);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("is made inside more than 256 other archetypes (starting from " +
                                                     top + ")"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(aliveCount(), 0u);

        // As deep as the bound allows still builds: an entity and its child take a name each
        // per level, and the leaf entity's one component takes the last.
        const std::size_t allowedLevels = children ? (maxInstantiationDepth - 2) / 2 : maxInstantiationDepth - 3;
        defineChain(*m_archetypes, children, allowedLevels);
        HandlePointer made = m_archetypes->getArchetypeAs<HandlePointer>(top);
        EXPECT_EQ(aliveCount(), children ? allowedLevels + 1 : 1u);
    }
}

} // namespace

namespace {

using json = nlohmann::json;

// A data model of its own: an entity store, a manager with the data model's records, and the
// record "Redefine", whose make defines the colour archetype "Shared" anew, as a make may.
struct World {
    std::shared_ptr<Core::EntityManager> m_entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> m_archetypes = std::make_shared<ArchetypeManager>();

    World()
    {
        addDataModelContainers(*m_entities);
        registerDataModelRecords(*m_archetypes, m_entities);
        m_archetypes->registerType(
            "Redefine", archetypeInfoBuilder<float, int>(
                            [](const json& data, ArchetypeManager&, const std::string&, std::monostate&) {
                                return data.get<float>();
                            },
                            writeNothing<float>,
                            [](const float& red, ArchetypeManager& manager, std::monostate&, std::monostate&) {
                                manager.addArchetype(json::array({red, 0.0f, 0.0f, 1.0f}), "Shared", "C: Color");
                                return 7;
                            }));
    }
    ~World() { m_archetypes->shutdown(); }

    std::size_t alive() const
    {
        std::size_t count = 0;
        for ([[maybe_unused]] Core::EntityId id : Core::EntityManager::AliveIterator(*m_entities)) {
            ++count;
        }
        return count;
    }

    // Every object by name: an entity's id and components, or another object's value.
    std::string describe(const Scene& scene) const
    {
        std::map<std::string, std::string> lines;
        for (const auto& [name, object] : scene.m_objects) {
            std::ostringstream line;
            if (const auto* handle = std::any_cast<HandlePointer>(&object)) {
                const Core::EntityId id = (*handle)->m_id.value();
                line << "entity " << id;
                if (auto transform = m_entities->getTable<Transform>()->get(id)) {
                    line << " at " << (*transform)->m_pos.x << "," << (*transform)->m_pos.y << " turned "
                         << (*transform)->m_rotation;
                }
                if (auto named = m_entities->getTable<NameComponent>()->get(id)) {
                    line << " named " << (*named)->name;
                }
                if (auto color = m_entities->getTable<ColorComponent>()->get(id)) {
                    line << " red " << (*color)->r;
                }
            } else if (const auto* number = std::any_cast<int>(&object)) {
                line << "number " << *number;
            } else if (const auto* transform = std::any_cast<Transform>(&object)) {
                line << "transform at " << transform->m_pos.x;
            } else {
                line << "a " << object.type().name();
            }
            lines[name] = line.str();
        }
        std::string text;
        for (const auto& [name, line] : lines) {
            text += name + ": " + line + "\n";
        }
        return text;
    }
};

// Archetypes of every kind a scene node may name: entity data with a random choice of
// components (inline, or the shared colour that "Redefine" changes), makes that redefine
// archetypes, and a plain component record.
std::string randomArchetypes(std::mt19937& random, int entities)
{
    json file = json::array();
    for (int index = 0; index < entities; ++index) {
        json data = json::object();
        if (random() % 4 != 0) {
            data["Transform"] = {{"Position", {index, static_cast<int>(random() % 100)}},
                                 {"Scale", {1, 1}},
                                 {"Rotation", static_cast<int>(random() % 7)}};
        }
        if (random() % 3 != 0) {
            data["Name"] = "N" + std::to_string(random() % 50);
        }
        switch (random() % 3) {
        case 0:
            data["Color"] = {{"ArchetypeName", "Shared"}, {"Data", {0.5, 0.5, 0.5, 1}}};
            break;
        case 1:
            data["Color"] = {static_cast<double>(random() % 10) / 10.0, 0, 0, 1};
            break;
        default:
            break;
        }
        file.push_back({{"Type", "Entity"}, {"Name", "E" + std::to_string(index)}, {"Data", data}});
    }
    for (int index = 0; index < 4; ++index) {
        file.push_back({{"Type", "Redefine"}, {"Name", "R" + std::to_string(index)}, {"Data", 0.125 * index}});
    }
    file.push_back({{"Type", "C: Transform"},
                    {"Name", "Origin"},
                    {"Data", {{"Position", {3, 4}}, {"Scale", {1, 1}}, {"Rotation", 0}}}});
    return file.dump();
}

// Nodes that mostly make entities, with repeated names, counts from 0 to 3, now and then a
// redefining make or a plain record, and, when failing is set, an unknown archetype late on.
json randomNodes(std::mt19937& random, int entities, int nodes, bool failing)
{
    json scene = json::array();
    for (int index = 0; index < nodes; ++index) {
        std::string archetype = "E" + std::to_string(random() % static_cast<unsigned>(entities));
        const unsigned kind = random() % 40;
        if (kind == 0) {
            archetype = "R" + std::to_string(random() % 4);
        } else if (kind == 1) {
            archetype = "Origin";
        }
        if (failing && index == nodes * 3 / 4) {
            archetype = "Missing";
        }
        const std::string name = random() % 5 == 0 ? "Same" + std::to_string(random() % 3) : "O" + std::to_string(index);
        json node = {{"Name", name}, {"Archetype", archetype}};
        if (random() % 3 == 0) {
            node["Count"] = random() % 4;
        }
        scene.push_back(node);
    }
    return scene;
}

} // namespace

// A scene build finds the archetypes of the nodes ahead (on helper threads for large scenes,
// window by window). It makes what building the stored nodes one by one through
// instantiateSceneNode makes: the same objects under the same names, the same entity ids and
// components, and the same error, also when makes redefine archetypes during the build.
TEST(SceneBuildTest, APlannedBuildMakesWhatBuildingNodeByNodeMakes)
{
    std::mt19937 random(20261215);
    TestSupport::TempDirectory folder;
    struct Case {
        int entities;
        int nodes;
    };
    std::vector<Case> cases = {{1, 1}, {3, 40}, {50, 6000}, {200, 40000}};
    for (int index = 0; index < 24; ++index) {
        cases.push_back({1 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 80)});
    }
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& sized = cases[index];
        const bool failing = index % 5 == 4;
        SCOPED_TRACE(std::to_string(sized.nodes) + " nodes" + (failing ? ", failing" : ""));
        const std::string archetypes = folder.write("archetypes.json", randomArchetypes(random, sized.entities)).string();
        const json nodes = randomNodes(random, sized.entities, sized.nodes, failing);
        const std::string scenePath = folder.write("scene.json", nodes.dump()).string();

        World planned;
        planned.m_archetypes->loadArchetypeFile(archetypes);
        std::string plannedError;
        std::shared_ptr<Scene> plannedScene;
        try {
            plannedScene = planned.m_archetypes->loadScene(planned.m_archetypes, scenePath, "scene.json", false);
        } catch (const std::exception& error) {
            plannedError = error.what();
        }

        World byNodes;
        byNodes.m_archetypes->loadArchetypeFile(archetypes);
        byNodes.m_archetypes->addArchetype(nodes, "nodes", "Scene");
        auto scene = std::make_shared<Scene>("scene.json", byNodes.m_archetypes);
        byNodes.m_archetypes->m_scenes.try_emplace("scene.json", scene);
        std::string byNodesError;
        try {
            for (const SceneReadNode& node : byNodes.m_archetypes->requireArchetype<std::vector<SceneReadNode>>("nodes")) {
                byNodes.m_archetypes->instantiateSceneNode(scene, node);
            }
        } catch (const std::exception& error) {
            byNodesError = error.what();
            scene->clearObjects();
        }

        EXPECT_EQ(plannedError, byNodesError);
        EXPECT_EQ(failing, !plannedError.empty());
        if (plannedScene) {
            EXPECT_EQ(planned.describe(*plannedScene), byNodes.describe(*scene));
        }
        EXPECT_EQ(planned.alive(), byNodes.alive());
    }
}

namespace {

// The archetype map in its own order: each name, its record type and what its value holds.
std::string describeArchetypes(const ArchetypeManager& manager)
{
    std::ostringstream text;
    for (const auto& [name, entry] : manager.m_archetypes) {
        text << name << " [" << entry.m_type << "] ";
        const std::any& value = entry.m_value;
        if (const auto* entity = std::any_cast<ReadEntityObj>(&value)) {
            for (const std::string& component : entity->m_components) {
                text << component << "; ";
            }
        } else if (const auto* transform = std::any_cast<Transform>(&value)) {
            text << transform->m_pos.x << "," << transform->m_pos.y << " turned " << transform->m_rotation;
        } else if (const auto* named = std::any_cast<NameComponent>(&value)) {
            text << named->name;
        } else if (const auto* color = std::any_cast<ColorComponent>(&value)) {
            text << color->r;
        } else if (const auto* number = std::any_cast<float>(&value)) {
            text << *number;
        } else {
            text << value.type().name();
        }
        text << "\n";
    }
    return text.str();
}

// What loading the file leaves: the error, the log lines and the archetype map.
std::string loadOutcome(const std::string& path)
{
    World world;
    DataTest::LogCapture log;
    std::string error;
    try {
        world.m_archetypes->loadArchetypeFile(path);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    return "error: " + error + "\n" + log.text() + describeArchetypes(*world.m_archetypes);
}

} // namespace

// An archetype file large enough to be read on worker threads, whose workers also list the
// names each element is stored under, leaves what the same elements read as a small file
// leave: the same archetypes in the same order of the map, the same warnings, and the same
// error with what was stored before it. The elements repeat names, name a component no
// record type reads, share a colour archetype and, in the failing files, spoil a transform.
TEST(ArchetypeFileTest, AFileReadOnWorkersStoresWhatASmallFileStores)
{
    std::mt19937 random(20261216);
    TestSupport::TempDirectory folder;
    for (int round = 0; round < 6; ++round) {
        const bool failing = round % 3 == 2;
        SCOPED_TRACE("round " + std::to_string(round) + (failing ? ", failing" : ""));
        json elements = json::parse(randomArchetypes(random, 300 + round * 40));
        for (json& element : elements) {
            if (random() % 8 == 0) {
                element["Name"] = "E" + std::to_string(random() % 20);
            }
            if (random() % 16 == 0 && element["Data"].is_object()) {
                element["Data"]["Sparkle"] = {{"Bright", true}};
            }
        }
        if (failing) {
            elements[elements.size() * 2 / 3]["Data"]["Transform"] = {
                {"Position", {1, 2}}, {"Scale", {1, 1}}, {"Rotation", "upright"}};
        }
        std::string small = "[";
        std::string large = "[";
        // White space between the elements takes the file past the size read on workers and
        // spreads the elements over many batches.
        const std::string padding((jsonFileReadInParallelFrom / elements.size()) + 1, ' ');
        for (std::size_t index = 0; index < elements.size(); ++index) {
            const std::string separator = index + 1 < elements.size() ? "," : "";
            small += elements[index].dump() + separator;
            large += padding + elements[index].dump() + separator;
        }
        // One path for both, which the error names.
        const std::string path = folder.write("archetypes.json", small + "]").string();
        const std::string expected = loadOutcome(path);
        folder.write("archetypes.json", large + "]");
        ASSERT_GE(std::filesystem::file_size(path), jsonFileReadInParallelFrom);
        EXPECT_EQ(loadOutcome(path), expected);
        EXPECT_EQ(failing, expected.rfind("error: \n", 0) != 0);
        EXPECT_NE(expected.find("Could not find component 'Sparkle'"), std::string::npos);
    }
}
