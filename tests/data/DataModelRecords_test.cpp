/*
 * Checks that the data model's registration, run by the DataModelTest fixture, gives the archetype
 * manager each record type and transform the data model names. It also checks that the two
 * randomizing transforms carry the entity manager's own Transform and AnimationComponent tables as
 * their context. A second test, without the fixture, reads the global type registry for the
 * recorded members of ChildComponent, ChildComponentRead and NameComponent.
 */
#include "tests/data/DataModelFixture.h"

#include "engine/core/TypeRegistry.h"
#include "engine/data/AnimationComponent.h"
#include "engine/data/RandomizeTransforms.h"

#include <gtest/gtest.h>

namespace {

using DataTest::DataModelTest;

using DataModelRecordsTest = DataModelTest;

TEST_F(DataModelRecordsTest, RegistersTheDataModelsRecordsAndTransforms)
{
    for (const char* type : {"Scene", "Entity", "C: SubTexture", "C: Transform", "C: Child", "C: Name",
                             "C: TaskComponent", "TASK: ChangeSceneTask", "C: DeriveComponent", "C: Color",
                             "C: EntityDerive"}) {
        EXPECT_TRUE(m_archetypes->hasRecordType(type)) << type;
    }
    for (const char* transform : {"AddToEntity", "RandomizeTransform", "RandomizeAnimation"}) {
        EXPECT_TRUE(m_archetypes->hasTransform(transform)) << transform;
    }
    // The randomizers act on the containers the entity manager holds.
    EXPECT_EQ(*std::any_cast<TransformContainerPointer>(&m_archetypes->m_transforms.at("RandomizeTransform").m_context),
              m_entities->getTable<Transform>());
    EXPECT_EQ(*std::any_cast<AnimationContainerPointer>(&m_archetypes->m_transforms.at("RandomizeAnimation").m_context),
              m_entities->getTable<AnimationComponent>());
}

TEST(DataModelTypeRegistry, RecordsTheMembersOfTheDataModelsTypes)
{
    const TypeRegistry& registry = typeRegistry();
    // Here a type is found by name through m_names, whose value keys m_types, while NameComponent
    // below is found by its type hash.
    const TypeMetaData& children = registry.m_types.at(registry.m_names.at("ChildComponent"));
    // The size check comes first so that index 0 is known to be the only member.
    ASSERT_EQ(children.m_members.size(), 1u);
    EXPECT_EQ(children.m_members[0].m_name, "m_entities");
    EXPECT_EQ(registry.m_types.at(registry.m_names.at("ChildComponentRead")).m_members.at(0).m_name,
              "m_entityArchetypeNames");
    const TypeMetaData& name = registry.m_types.at(Core::typeHashOf<NameComponent>());
    EXPECT_EQ(name.m_members.at(0).m_name, "name");
    EXPECT_EQ(name.m_members.at(0).m_type, std::type_index(typeid(std::string)));
}

} // namespace
