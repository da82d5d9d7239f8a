#include "engine/data/ChildComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

using Core::EntityId;

// Linking with a parent or a child that has died. Its id goes back into the free set, so
// the next entity made takes it: whatever was stored on the dead id would become that
// entity's, and a child handle naming it would destroy it with someone else's parent.
struct DeadLinkCase {
    std::string name;
    bool parentDies;
    bool byHandle;
};

void PrintTo(const DeadLinkCase& link, std::ostream* out)
{
    *out << link.name;
}

class DeadLinkTest : public ::testing::TestWithParam<DeadLinkCase> {};

TEST_P(DeadLinkTest, LinksNothingAndTheReusedIdInheritsNothing)
{
    const DeadLinkCase& link = GetParam();
    Core::EntityManager entities;
    auto parents = entities.getOrCreateTable<Core::ComponentTable<ParentComponent>>();
    auto children = entities.getOrCreateTable<Core::ComponentTable<ChildComponent>>();
    const EntityId parent = entities.createEntity();
    const EntityId child = entities.createEntity();
    const EntityId dead = link.parentDies ? parent : child;
    const EntityId survivor = link.parentDies ? child : parent;

    // A handle held without owning, as emitEntity gives one; for a dead child it still
    // names the id, as a handle made outside the registry would.
    auto handle = std::make_shared<Core::EntityHandle>(child, &entities);
    handle->m_owning = false;
    entities.destroyEntity(dead);

    if (link.byHandle) {
        addChildHandle(entities, parent, handle);
        EXPECT_FALSE(handle->m_owning);
    } else {
        addChildEntity(entities, parent, child);
    }

    EXPECT_FALSE(parents->has(survivor));
    EXPECT_FALSE(children->has(survivor));
    const EntityId reused = entities.createEntity();
    ASSERT_EQ(reused, dead);
    EXPECT_FALSE(parents->has(reused));
    EXPECT_FALSE(children->has(reused));

    // The entity in the parent's place does not take the other one with it.
    entities.destroyEntity(link.parentDies ? reused : survivor);
    EXPECT_TRUE(entities.isAlive(link.parentDies ? survivor : reused));
}

INSTANTIATE_TEST_SUITE_P(ChildLinks, DeadLinkTest,
                         ::testing::Values(DeadLinkCase{"DeadParentById", true, false},
                                           DeadLinkCase{"DeadChildById", false, false},
                                           DeadLinkCase{"DeadParentByHandle", true, true},
                                           DeadLinkCase{"DeadChildByHandle", false, true}),
                         [](const ::testing::TestParamInfo<DeadLinkCase>& info) { return info.param.name; });

TEST(ChildLinks, LiveParentAndChildAreLinked)
{
    Core::EntityManager entities;
    const EntityId parent = entities.createEntity();
    const EntityId byId = entities.createEntity();
    const EntityId byHandle = entities.createEntity();
    auto handle = entities.makeHandle(byHandle);
    handle->m_owning = false;

    addChildEntity(entities, parent, byId);
    addChildHandle(entities, parent, handle);
    EXPECT_TRUE(handle->m_owning);
    EXPECT_EQ(entities.getTable<ParentComponent>()->getRef(byId).m_entity, parent);
    EXPECT_EQ(entities.getTable<ParentComponent>()->getRef(byHandle).m_entity, parent);
    EXPECT_EQ(entities.getTable<ChildComponent>()->getRef(parent).m_entities.size(), 2u);

    handle.reset();
    entities.destroyEntity(parent);
    EXPECT_FALSE(entities.isAlive(byId));
    EXPECT_FALSE(entities.isAlive(byHandle));
}

} // namespace
