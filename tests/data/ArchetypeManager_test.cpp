#include "tests/data/DataModelFixture.h"

#include "engine/data/ColorComponent.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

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
