/*
 * Exercises how entity archetypes are built from JSON. Inline components become archetypes of
 * their own, and components are made in key order. EntityDerive and Child components shape an
 * entity and its children, and handles decide who owns an entity. Each test loads archetypes into
 * the fixture's ArchetypeManager and makes entities through make or emitEntity. It inspects them
 * through the fixture's componentOf, nameOf and aliveCount helpers. Ownership is checked by
 * resetting handles and then asking the entity manager whether ids are still alive.
 */
#include "tests/data/DataModelFixture.h"

#include "engine/data/ColorComponent.h"
#include "engine/data/EntityDerive.h"
#include "engine/data/EntityRecord.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using DataTest::DataModelTest;
using DataTest::HandlePointer;
using DataTest::LogCapture;

class EntityRecordTest : public DataModelTest {
protected:
    // Builds the named archetype and returns it as an entity handle.
    HandlePointer make(const std::string& archetype) { return m_archetypes->getArchetypeAs<HandlePointer>(archetype); }

    // Returns copies of the handles in the parent's ChildComponent, or an empty list when it has
    // none; the copies share ownership until they go out of scope.
    std::vector<HandlePointer> childrenOf(Core::EntityId parent)
    {
        auto children = componentOf<ChildComponent>(parent);
        return children ? (*children)->m_entities : std::vector<HandlePointer>{};
    }

    // Requires the child to have a ParentComponent.
    Core::EntityId parentOf(Core::EntityId child) { return (*componentOf<ParentComponent>(child))->m_entity; }
};

TEST_F(EntityRecordTest, ComponentsAreReadAsArchetypesAndMadeInKeyOrder)
{
    // The capture starts before loading so the load's warnings are counted: an unknown component
    // such as 'Sparkle' is skipped with a warning rather than failing the archetype.
    LogCapture log;
    loadArchetypes("archetypes.json");
    EXPECT_EQ(log.count("<Warn>"), 2u);
    EXPECT_EQ(log.count("Could not find component 'Sparkle'"), 1u);

    // Inline components become "<entity> - <key>" archetypes of record type "C: <key>".
    EXPECT_EQ(m_archetypes->m_archetypes.at("Table - Name").m_type, "C: Name");
    // The skipped component leaves no archetype behind.
    EXPECT_FALSE(m_archetypes->hasArchetype("Chair - Sparkle"));

    HandlePointer chair = make("Chair");
    const Core::EntityId id = *chair->m_id;
    // A named component that already exists is reused; its "Data" is ignored.
    EXPECT_EQ((*componentOf<Transform>(id))->m_scale, glm::vec2(1.0f, 1.0f));
    // "Red" was defined by the chair; the lamp's own "Data" for it is ignored.
    HandlePointer lamp = make("RedLamp");
    EXPECT_EQ(glm::vec4(**componentOf<ColorComponent>(*lamp->m_id)), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));

    // "Name" < "Probe" < "Transform": each component is stored before the next is made.
    HandlePointer probed = make("Probed");
    // Probe records, at its own creation, whether Name and Transform were already stored on the
    // entity.
    const DataTest::Probe& probe = **componentOf<DataTest::Probe>(*probed->m_id);
    EXPECT_TRUE(probe.m_hadName);
    EXPECT_FALSE(probe.m_hadTransform);
    EXPECT_TRUE(componentOf<Transform>(*probed->m_id).has_value());

    // Null and [] make entities without components.
    for (const char* empty : {"Empty", "AlsoEmpty"}) {
        HandlePointer handle = make(empty);
        ASSERT_TRUE(handle->m_id.has_value()) << empty;
        EXPECT_FALSE(componentOf<Transform>(*handle->m_id).has_value()) << empty;
    }

    // The handle owns its entity.
    const Core::EntityId probedId = *probed->m_id;
    probed.reset();
    EXPECT_FALSE(m_entities->isAlive(probedId));
}

TEST_F(EntityRecordTest, EntityDeriveStoresItsArchetypesAtItsPlaceInKeyOrder)
{
    loadArchetypes("archetypes.json");
    HandlePointer derived = make("Derived");
    const Core::EntityId id = *derived->m_id;
    // The scale and, below, the green color arrive through the EntityDerive component's
    // archetypes.
    EXPECT_EQ((*componentOf<Transform>(id))->m_scale, glm::vec2(1.0f, 1.0f));
    // "EntityDerive" < "Name": the entity's own name overrides the derived one.
    EXPECT_EQ(nameOf(id), "Overridden");
    // The EntityDerive component itself stays on the entity.
    EXPECT_TRUE(componentOf<EntityDeriveComponent>(id).has_value());
    EXPECT_EQ(glm::vec4(**componentOf<ColorComponent>(id)), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(EntityRecordTest, ChildrenAreOwnedByTheirParentDownTheTree)
{
    loadArchetypes("archetypes.json");
    HandlePointer grandparent = make("Grandparent");
    {
        const std::vector<HandlePointer> parents = childrenOf(*grandparent->m_id);
        ASSERT_EQ(parents.size(), 1u);
        const Core::EntityId parent = *parents[0]->m_id;
        EXPECT_EQ(parentOf(parent), *grandparent->m_id);

        // Three legs, the top, the shelf and one stool (count 0 makes one).
        const std::vector<HandlePointer> children = childrenOf(parent);
        ASSERT_EQ(children.size(), 6u);
        std::vector<std::string> names;
        for (const HandlePointer& child : children) {
            // Every child handle held by a ChildComponent owns its entity.
            EXPECT_TRUE(child->m_owning);
            EXPECT_EQ(parentOf(*child->m_id), parent);
            names.push_back(nameOf(*child->m_id));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Table", "Table", "Table", "Top", "Shelf", "<no name>"}));
        // Eight: the grandparent, the parent and its six children.
        EXPECT_EQ(aliveCount(), 8u);
    }
    // The lists above held copies of the handles; now only the tree owns them.
    grandparent.reset();
    EXPECT_EQ(aliveCount(), 0u);
}

TEST_F(EntityRecordTest, ComponentsThatNeedTheirEntityFailOutsideEntityData)
{
    // Registered straight as component records, not inside an entity, so making them through the
    // manager's context gives them no entity to attach to.
    m_archetypes->addArchetype(nlohmann::json::array({"Origin"}), "LooseDerive", "C: EntityDerive");
    m_archetypes->addArchetype(nlohmann::json::array(), "LooseChildren", "C: Child");
    for (const char* archetype : {"LooseDerive", "LooseChildren"}) {
        try {
            // Making either one must raise a runtime_error that mentions the missing owning
            // entity.
            m_archetypes->getArchetype(archetype, m_archetypes->m_context);
            ADD_FAILURE() << archetype << " was made without an entity";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("needs its owning entity"), std::string::npos) << archetype;
        }
    }
}

TEST_F(EntityRecordTest, AddToEntityNamesItsInlineComponentsAfterTheScene)
{
    loadArchetypes("archetypes.json");
    // Marker gets a record type and nothing else, so storing it on an entity is expected to fail
    // below.
    m_archetypes->registerType("C: Marker", archetypeInfoBuilder<int, int>(readDefault<int>, writeNothing<int>,
                                                                           makeCopy<int>));
    TestSupport::TempDirectory folder;
    // The node's AddToEntity transform carries an inline Name, which is stored as an archetype
    // named after the transform key, the transform type, the scene and the component.
    const std::string path = folder.write("s.json", R"([{"Name": "T", "Archetype": "Empty",
        "Transform": [{"Type": "AddToEntity", "Data": {"Name": "Added"}}]}])").string();
    LogCapture log;
    m_archetypes->loadScene(m_archetypes, path, "S", false);
    EXPECT_TRUE(m_archetypes->hasArchetype("Transform - AddToEntity - S - Name"));
    EXPECT_EQ(nameOf(idOf("S=T")), "Added");

    // A component without a container fails the node, with one Error line naming it.
    m_archetypes->addArchetype(nlohmann::json{{"Marker", 1}}, "Marked", "Entity");
    try {
        make("Marked");
        FAIL() << "stored a component without a container";
    } catch (const std::runtime_error& error) {
        const std::string expected = "The component container doesn't exist for - Marked - Marker - ";
        // rfind at position 0 checks that the message starts with the expected text.
        EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
        EXPECT_EQ(log.count(expected), 1u);
    }
    // Only the scene's node T remains.
    EXPECT_EQ(aliveCount(), 1u) << "the failed entity is destroyed";
}

TEST_F(EntityRecordTest, EmittedEntitiesAreFreeStandingUntilAParentTakesThem)
{
    loadArchetypes("archetypes.json");
    LogCapture log;
    // An unknown name and a non-entity archetype both return nullptr, and each logs one error.
    EXPECT_EQ(emitEntity(*m_entities, *m_archetypes, "Sofa", glm::vec2(1.0f)), nullptr);
    EXPECT_EQ(emitEntity(*m_entities, *m_archetypes, "Origin", glm::vec2(1.0f)), nullptr);
    EXPECT_EQ(log.count("<Error>"), 2u);
    EXPECT_EQ(log.count("Failed to find archetype in emitEntity"), 1u);
    EXPECT_EQ(log.count("Archetype provided was not an entity in emitEntity"), 1u);

    HandlePointer placed = emitEntity(*m_entities, *m_archetypes, "Table", glm::vec2(7.0f, 8.0f));
    ASSERT_NE(placed, nullptr);
    // Emitted handles do not own their entity; the given position ends up in the Transform while
    // the archetype's scale (1, 1) is kept.
    EXPECT_FALSE(placed->m_owning);
    const Core::EntityId table = *placed->m_id;
    const Transform& transform = **componentOf<Transform>(table);
    EXPECT_EQ(transform.m_pos, glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(transform.m_scale, glm::vec2(1.0f, 1.0f));

    // Given an entity id instead of a position, the new entity takes that entity's Transform
    // position, (7, 8) here.
    HandlePointer copied = emitEntity(*m_entities, *m_archetypes, "Chair", table);
    EXPECT_EQ((*componentOf<Transform>(*copied->m_id))->m_pos, glm::vec2(7.0f, 8.0f));
    // An archetype without a Transform gets none from the source entity.
    HandlePointer bare = emitEntity(*m_entities, *m_archetypes, "Empty", table);
    EXPECT_FALSE(componentOf<Transform>(*bare->m_id).has_value());

    // Dropping an emitted handle leaves the entity alive.
    placed.reset();
    EXPECT_TRUE(m_entities->isAlive(table));

    // addChildHandle makes the parent the owner.
    HandlePointer parent = make("Empty");
    const Core::EntityId chair = *copied->m_id;
    // The handle becomes owning and the parent's child, so dropping the caller's copy below leaves
    // the chair alive.
    addChildHandle(*m_entities, *parent->m_id, copied);
    EXPECT_TRUE(copied->m_owning);
    EXPECT_EQ(parentOf(chair), *parent->m_id);
    copied.reset();
    EXPECT_TRUE(m_entities->isAlive(chair));

    // addChildEntity gives the parent a second owning handle of its own.
    addChildEntity(*m_entities, *parent->m_id, table);
    ASSERT_EQ(childrenOf(*parent->m_id).size(), 2u);
    EXPECT_EQ(parentOf(table), *parent->m_id);
    EXPECT_THROW(addChildEntity(*m_entities, table, table), std::runtime_error);

    // Id 999 is not among the entities made here; such a handle is not added as a child.
    HandlePointer nothing = m_entities->makeHandle(999);
    addChildHandle(*m_entities, *parent->m_id, nothing);
    EXPECT_EQ(childrenOf(*parent->m_id).size(), 2u);

    // Resetting the parent destroys the children it owns. The bare entity was emitted without an
    // owner, so it must be destroyed by hand.
    parent.reset();
    EXPECT_FALSE(m_entities->isAlive(chair));
    EXPECT_FALSE(m_entities->isAlive(table));
    m_entities->destroyEntity(*bare->m_id);
    EXPECT_EQ(aliveCount(), 0u);
}

TEST_F(EntityRecordTest, EntityRecordsWriteBackAsNamedComponents)
{
    loadArchetypes("archetypes.json");
    nlohmann::json written;
    const ArchetypeEntry& chair = m_archetypes->m_archetypes.at("Chair");
    ArchetypeInfo& entity = m_archetypes->m_types.at("Entity");
    // Each component that names an archetype is written as an {"ArchetypeName": ...} reference
    // rather than as its data.
    entity.m_write(written, chair.m_value, *m_archetypes, "Chair", entity.m_context);
    EXPECT_EQ(written, nlohmann::json::parse(R"({"Color": {"ArchetypeName": "Red"},
                                                 "Transform": {"ArchetypeName": "Origin"}})"));
    // Written data reads back to the same components.
    m_archetypes->addArchetype(written, "ChairAgain", "Entity");
    // Reading the written JSON back yields component lists equal to the original's.
    EXPECT_EQ(m_archetypes->findArchetype<ReadEntityObj>("ChairAgain")->m_components,
              m_archetypes->findArchetype<ReadEntityObj>("Chair")->m_components);
}

} // namespace
