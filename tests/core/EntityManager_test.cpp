#include "engine/core/EntityManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "tests/core/TestComponents.h"

namespace {

using Core::EntityId;
using Core::EntityManager;

using CoreTestComponents::Children;
using CoreTestComponents::Position;

std::vector<EntityId> aliveIds(const EntityManager& manager)
{
    std::vector<EntityId> ids;
    for (EntityId id : EntityManager::AliveIterator(manager)) {
        ids.push_back(id);
    }
    return ids;
}

class EntityManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_manager->addTable(std::make_shared<Core::ComponentTable<Position>>());
        m_manager->addTable(std::make_shared<Core::ComponentSparseTable<Children>>());
    }

    // A parent owning its children alone, through its child list.
    EntityId makeParent(const std::vector<EntityId>& children)
    {
        EntityId parent = m_manager->createEntity();
        Children list;
        for (EntityId child : children) {
            list.m_entities.push_back(m_manager->makeHandle(child));
        }
        m_manager->getTable<Children>()->set(parent, std::move(list));
        return parent;
    }

    std::shared_ptr<EntityManager> m_manager = std::make_shared<EntityManager>();
};

TEST_F(EntityManagerTest, FreedIdsAreReusedBeforeNewOnes)
{
    EXPECT_EQ(m_manager->createEntity(), 0u);
    EXPECT_EQ(m_manager->createEntity(), 1u);
    EXPECT_EQ(m_manager->createEntity(), 2u);
    m_manager->destroyEntity(1);
    EXPECT_FALSE(m_manager->isAlive(1));
    EXPECT_EQ(m_manager->createEntity(), 1u);
    EXPECT_EQ(m_manager->nextId(), 3u);
    EXPECT_EQ(m_manager->createEntity(), 3u);
}

TEST_F(EntityManagerTest, DestroyingAnIdThatIsNotAliveChangesNothing)
{
    for (int i = 0; i < 3; ++i) {
        m_manager->createEntity();
    }
    m_manager->destroyEntity(1);
    m_manager->destroyEntity(1);
    m_manager->destroyEntity(7);
    m_manager->destroyEntity(~EntityId{0});

    EXPECT_EQ(m_manager->nextId(), 3u);
    EXPECT_EQ(m_manager->createEntity(), 1u);
    // A never-issued id must not land in the free set, and a double destroy must
    // not hand one id out twice.
    EXPECT_EQ(m_manager->createEntity(), 3u);
    EXPECT_EQ(aliveIds(*m_manager), (std::vector<EntityId>{0, 1, 2, 3}));
}

TEST_F(EntityManagerTest, DestroyRemovesComponentsFromEveryContainer)
{
    EntityId id = m_manager->createEntity();
    EntityId other = m_manager->createEntity();
    m_manager->getTable<Position>()->set(id, Position{2.0f});
    m_manager->getTable<Position>()->set(other, Position{3.0f});
    m_manager->getTable<Children>()->set(id, Children{});

    m_manager->destroyEntity(id);
    EXPECT_FALSE(m_manager->getTable<Position>()->has(id));
    EXPECT_FALSE(m_manager->getTable<Children>()->has(id));
    EXPECT_TRUE(m_manager->getTable<Position>()->has(other));
}

TEST_F(EntityManagerTest, HandleForAnIdThatIsNotAliveIsEmptyAndHarmless)
{
    for (int i = 0; i < 5; ++i) {
        m_manager->createEntity();
    }
    m_manager->destroyEntity(2);
    for (EntityId id : {EntityId{5}, EntityId{2}}) {
        auto handle = m_manager->makeHandle(id);
        EXPECT_FALSE(handle->m_id.has_value());
        EXPECT_TRUE(handle->m_owning);
        EXPECT_EQ(handle->m_manager, m_manager.get());
        EXPECT_EQ(m_manager->handleEntryCount(id), 0u);
    }
    EXPECT_EQ(aliveIds(*m_manager), (std::vector<EntityId>{0, 1, 3, 4}));
    EXPECT_EQ(m_manager->nextId(), 5u);
}

TEST_F(EntityManagerTest, LastCopyOfAnOwningHandleDestroysAndEmptiesTheOthers)
{
    EntityId id = m_manager->createEntity();
    auto first = m_manager->makeHandle(id);
    auto second = m_manager->makeHandle(id);
    auto firstCopy = first;
    EXPECT_EQ(m_manager->handleEntryCount(id), 2u);

    first.reset();
    EXPECT_TRUE(m_manager->isAlive(id));
    firstCopy.reset();
    EXPECT_FALSE(m_manager->isAlive(id));
    EXPECT_FALSE(second->m_id.has_value());
    EXPECT_EQ(m_manager->handleEntryCount(id), 0u);

    EntityId reused = m_manager->createEntity();
    ASSERT_EQ(reused, id);
    second.reset();
    EXPECT_TRUE(m_manager->isAlive(reused));
}

TEST_F(EntityManagerTest, NonOwningHandleLeavesItsEntityAlive)
{
    EntityId id = m_manager->createEntity();
    m_manager->getTable<Position>()->set(id, Position{4.0f});
    auto handle = m_manager->makeHandle(id);
    handle->m_owning = false;
    handle.reset();

    EXPECT_TRUE(m_manager->isAlive(id));
    EXPECT_TRUE(m_manager->getTable<Position>()->has(id));
    EXPECT_EQ(m_manager->handleEntryCount(id), 1u);
    m_manager->destroyEntity(id);
    EXPECT_EQ(m_manager->handleEntryCount(id), 0u);
}

TEST_F(EntityManagerTest, DirectDestructionEmptiesAHeldHandleSoAReusedIdSurvives)
{
    EntityId id = m_manager->createEntity();
    auto sceneHandle = m_manager->makeHandle(id);
    m_manager->destroyEntity(id);
    EXPECT_FALSE(sceneHandle->m_id.has_value());

    EntityId reused = m_manager->createEntity();
    ASSERT_EQ(reused, id);
    m_manager->getTable<Position>()->set(reused, Position{1.0f});
    sceneHandle.reset();
    EXPECT_TRUE(m_manager->isAlive(reused));
    EXPECT_TRUE(m_manager->getTable<Position>()->has(reused));
}

TEST_F(EntityManagerTest, MakingHandlesPrunesTheEntriesOfHandlesThatAreGone)
{
    EntityId id = m_manager->createEntity();
    auto kept = m_manager->makeHandle(id);
    kept->m_owning = false;
    for (int i = 0; i < 1000; ++i) {
        auto passing = m_manager->makeHandle(id);
        passing->m_owning = false;
    }
    EXPECT_LE(m_manager->handleEntryCount(id), 2u);
    m_manager->destroyEntity(id);
    EXPECT_FALSE(kept->m_id.has_value());
}

TEST_F(EntityManagerTest, DestroyingAParentDestroysTheChildrenItAloneOwns)
{
    EntityId first = m_manager->createEntity();
    EntityId second = m_manager->createEntity();
    EntityId grandchild = m_manager->createEntity();
    EntityId kept = m_manager->createEntity();
    m_manager->getTable<Position>()->set(second, Position{});
    m_manager->getTable<Position>()->set(grandchild, Position{});
    m_manager->getTable<Children>()->set(second, Children{{m_manager->makeHandle(grandchild)}});
    auto keptByScene = m_manager->makeHandle(kept);
    EntityId parent = makeParent({first, second, kept});
    auto parentHandle = m_manager->makeHandle(parent);
    // A child the parent holds through a non-owning handle survives it.
    auto keptHandleInParent = m_manager->getTable<Children>()->getRef(parent).m_entities[2];
    keptHandleInParent->m_owning = false;
    keptHandleInParent.reset();

    parentHandle.reset();

    for (EntityId id : {parent, first, second, grandchild}) {
        EXPECT_FALSE(m_manager->isAlive(id)) << "id " << id;
        EXPECT_FALSE(m_manager->getTable<Position>()->has(id));
        EXPECT_FALSE(m_manager->getTable<Children>()->has(id));
    }
    EXPECT_TRUE(m_manager->isAlive(kept));
    EXPECT_EQ(*keptByScene->m_id, kept);

    std::vector<EntityId> reused;
    for (int i = 0; i < 4; ++i) {
        reused.push_back(m_manager->createEntity());
    }
    std::sort(reused.begin(), reused.end());
    EXPECT_EQ(reused, (std::vector<EntityId>{0, 1, 2, 4}));
    EXPECT_EQ(m_manager->nextId(), 5u);
}

// Freed ids come back in the order of a plain unordered set of ids: the set's first
// element each time. Bulk destroys (the set grows and rehashes) and random churn.
TEST_F(EntityManagerTest, FreedIdsComeBackInThePlainSetsOrder)
{
    std::unordered_set<EntityId> modelFree;
    std::vector<bool> modelAlive;
    EntityId modelNext = 0;
    const auto create = [&] {
        EntityId expected = modelNext;
        if (!modelFree.empty()) {
            expected = *modelFree.begin();
            modelFree.erase(modelFree.begin());
        } else {
            ++modelNext;
            modelAlive.push_back(false);
        }
        modelAlive[expected] = true;
        ASSERT_EQ(m_manager->createEntity(), expected);
    };
    const auto destroy = [&](EntityId id) {
        if (id < modelAlive.size() && modelAlive[id]) {
            modelAlive[id] = false;
            modelFree.insert(id);
        }
        m_manager->destroyEntity(id);
    };

    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
        for (int index = 0; index < 3000; ++index) {
            create();
        }
        for (EntityId id = 0; id < modelNext; id += 1 + random() % 3) {
            destroy(id);
        }
        for (int index = 0; index < 4000; ++index) {
            if (random() % 2 == 0) {
                create();
            } else {
                destroy(random() % (modelNext + 10));
            }
        }
    }
    EXPECT_EQ(aliveIds(*m_manager).size(),
              static_cast<std::size_t>(std::count(modelAlive.begin(), modelAlive.end(), true)));
}

TEST_F(EntityManagerTest, AliveIterationSkipsFreeIds)
{
    EXPECT_TRUE(aliveIds(*m_manager).empty());
    for (int i = 0; i < 4; ++i) {
        m_manager->createEntity();
    }
    m_manager->destroyEntity(1);
    EXPECT_EQ(aliveIds(*m_manager), (std::vector<EntityId>{0, 2, 3}));

    EntityManager::AliveIterator walk(m_manager);
    EXPECT_EQ(walk.begin(), walk);
    EXPECT_NE(walk, walk.end());
    auto last = walk;
    ++last;
    ++last;
    EXPECT_EQ(*last, 3u);
    EXPECT_EQ(++last, walk.end());
}

TEST_F(EntityManagerTest, AliveIterationSurvivesDestructionInsideTheLoop)
{
    for (int i = 0; i < 4; ++i) {
        m_manager->createEntity();
    }
    m_manager->destroyEntity(1);
    std::vector<EntityId> seen;
    for (EntityId id : EntityManager::AliveIterator(m_manager)) {
        seen.push_back(id);
        m_manager->destroyEntity(id);
    }
    EXPECT_EQ(seen, (std::vector<EntityId>{0, 2, 3}));
    EXPECT_TRUE(aliveIds(*m_manager).empty());

    // Destroying a later entity before the walk reaches it skips that entity.
    for (int i = 0; i < 4; ++i) {
        m_manager->createEntity();
    }
    seen.clear();
    for (EntityId id : EntityManager::AliveIterator(m_manager)) {
        seen.push_back(id);
        m_manager->destroyEntity(2);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 2u), 0);
}

TEST_F(EntityManagerTest, AliveIterationVisitsEntitiesCreatedAboveTheCurrentId)
{
    for (int i = 0; i < 3; ++i) {
        m_manager->createEntity();
    }
    std::vector<EntityId> seen;
    for (EntityId id : EntityManager::AliveIterator(m_manager)) {
        seen.push_back(id);
        if (id == 0) {
            m_manager->createEntity();
        }
    }
    EXPECT_EQ(seen, (std::vector<EntityId>{0, 1, 2, 3}));

    // A freed id below the current one is reused by a creation in the loop and
    // not visited.
    m_manager->destroyEntity(0);
    seen.clear();
    for (EntityId id : EntityManager::AliveIterator(m_manager)) {
        seen.push_back(id);
        if (id == 2) {
            EXPECT_EQ(m_manager->createEntity(), 0u);
        }
    }
    EXPECT_EQ(seen, (std::vector<EntityId>{1, 2, 3}));
}

TEST_F(EntityManagerTest, ClearEmptiesContainersThatSystemsStillHold)
{
    auto positions = m_manager->getTable<Position>();
    auto children = m_manager->getTable<Children>();
    EntityId child = m_manager->createEntity();
    EntityId parent = makeParent({child});
    positions->set(parent, Position{});
    positions->set(child, Position{});
    auto sceneHandle = m_manager->makeHandle(parent);

    m_manager->clear();

    EXPECT_TRUE(m_manager->tables().empty());
    EXPECT_THROW(m_manager->getTable<Position>(), std::runtime_error);
    EXPECT_FALSE(positions->has(parent));
    EXPECT_FALSE(children->has(parent));
    // The child list went with the cleared container and its owning handle freed
    // the child on the cleared manager.
    EXPECT_FALSE(m_manager->isAlive(child));
    EXPECT_TRUE(m_manager->isAlive(parent));

    // A scene releasing its handle after the clear frees the id and touches no container.
    positions->set(parent, Position{});
    sceneHandle.reset();
    EXPECT_FALSE(m_manager->isAlive(parent));
    EXPECT_TRUE(positions->has(parent));
    std::vector<EntityId> reused{m_manager->createEntity(), m_manager->createEntity()};
    std::sort(reused.begin(), reused.end());
    EXPECT_EQ(reused, (std::vector<EntityId>{child, parent}));
}

TEST_F(EntityManagerTest, ManagerGoingFirstLeavesHeldContainersEmpty)
{
    auto children = m_manager->getTable<Children>();
    EntityId child = m_manager->createEntity();
    makeParent({child});
    m_manager.reset();
    // The child list's owning handle ran against the whole manager, not a dead one.
    EXPECT_TRUE(children->getAny(0) == std::nullopt);
    EXPECT_TRUE(children->getAny(1) == std::nullopt);
}

struct Score {
    int m_points = 0;
};

TEST(ContainerLookup, FirstRegistrationWinsAndKindMattersOnlyForCreation)
{
    EntityManager manager;
    auto dense = std::make_shared<Core::ComponentTable<Score>>();
    manager.addTable(dense);
    manager.addTable(std::make_shared<Core::ComponentSparseTable<Score>>());
    manager.addTable<Score>(std::make_shared<Core::ComponentSlotTable<Score>>());
    EXPECT_EQ(manager.getTable<Score>().get(), dense.get());
    EXPECT_EQ(manager.getOrCreateTable<Core::ComponentSlotTable<Score>>().get(), dense.get());
    EXPECT_EQ(manager.tables().size(), 1u);

    auto created = manager.getOrCreateTable<Core::ComponentSlotTable<Position>>();
    ASSERT_NE(created, nullptr);
    EXPECT_NE(dynamic_cast<Core::ComponentSlotTable<Position>*>(created.get()), nullptr);
    EXPECT_EQ(manager.getTable<Position>(), created);
    EXPECT_EQ(manager.getOrCreateTable<Core::ComponentTable<Position>>(), created);
    EXPECT_EQ(manager.findTable(Core::typeHashOf<Position>()), created);
    EXPECT_EQ(manager.getTable(Core::typeHashOf<Score>()).get(), dense.get());
}

TEST(ContainerLookup, MissingContainerThrowsTheLookupError)
{
    EntityManager manager;
    try {
        manager.getTable<Score>();
        FAIL() << "getTable of an unregistered type did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Table could not be found! Use an auto table type");
    }
    EXPECT_THROW(manager.getTable(Core::typeHashOf<Score>()), std::runtime_error);
    EXPECT_EQ(manager.findTable(Core::typeHashOf<Score>()), nullptr);
    EXPECT_TRUE(manager.tables().empty());
}

TEST(ContainerLookup, EntityBuilderStoresTypeErasedValuesByHash)
{
    EntityManager manager;
    manager.addTable(std::make_shared<Core::ComponentTable<Score>>());
    EntityId id = manager.createEntity();
    std::any value = Score{12};
    manager.getTable(value.type().hash_code())->setFromAny(id, value);
    EXPECT_EQ(manager.getTable<Score>()->getRef(id).m_points, 12);
}

} // namespace
