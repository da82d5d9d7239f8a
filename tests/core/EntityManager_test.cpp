/*
 * Tests EntityManager with gtest: issuing and reusing ids, destroying an entity across every
 * registered container, shared handles that may own their entity, cascading destruction through
 * Children lists, the alive iterator while the loop creates and destroys, clear(), and looking up
 * containers by type or hash. Most tests use a fixture whose manager holds a dense Position table
 * and a sparse Children table, while the ContainerLookup and AliveIteration tests build bare
 * managers of their own. Reuse order is checked two ways: against a model std::unordered_set, and
 * against a recorded digest of a fixed script. The alive iterator is checked against a plain loop
 * over every id below nextId.
 */
#include "engine/core/EntityManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// Collects alive ids in the iterator's order, so comparing two of these vectors checks both which
// ids are alive and the order they are visited in.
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
    // Registers both containers before each test, so destroyEntity and clear have a dense and a
    // sparse container to sweep.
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
            // Each child gets a new handle, and handles come back owning (see the handle test
            // below), so this list is the child's only owner unless the test makes another handle.
            list.m_entities.push_back(m_manager->makeHandle(child));
        }
        m_manager->getTable<Children>()->set(parent, std::move(list));
        return parent;
    }

    // A shared_ptr lets tests hand the manager to AliveIterator, and lets one test reset it so the
    // manager dies while a container is still held elsewhere.
    std::shared_ptr<EntityManager> m_manager = std::make_shared<EntityManager>();
};

TEST_F(EntityManagerTest, FreedIdsAreReusedBeforeNewOnes)
{
    EXPECT_EQ(m_manager->createEntity(), 0u);
    EXPECT_EQ(m_manager->createEntity(), 1u);
    EXPECT_EQ(m_manager->createEntity(), 2u);
    m_manager->destroyEntity(1);
    EXPECT_FALSE(m_manager->isAlive(1));
    // The freed id 1 comes back before a new id is issued, so nextId stays at 3 until the free ids
    // run out.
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
    // ~EntityId{0} is the largest id value, far beyond nextId; like the second destroy of 1 and
    // the never-issued 7, it must be a no-op.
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
    // Both containers must drop the destroyed entity's components, while the other entity's
    // Position survives.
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
    // 5 was never issued and 2 was freed. Each handle comes back with no id, yet it is still
    // owning and bound to this manager, and no entry is recorded. Releasing it at the end of each
    // pass destroys nothing, as the alive list afterwards shows.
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
    // Entries count handle objects from makeHandle, not shared_ptr copies: first and firstCopy
    // share one handle, so the count is 2.
    EXPECT_EQ(m_manager->handleEntryCount(id), 2u);

    first.reset();
    EXPECT_TRUE(m_manager->isAlive(id));
    firstCopy.reset();
    // Only when the last copy of an owning handle goes is the entity destroyed, and every other
    // handle to it, here second, is emptied.
    EXPECT_FALSE(m_manager->isAlive(id));
    EXPECT_FALSE(second->m_id.has_value());
    EXPECT_EQ(m_manager->handleEntryCount(id), 0u);

    // Because second no longer holds an id, releasing it after the id is reused leaves the new
    // entity alive.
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
    // The released non-owning handle's entry still counts until destroyEntity drops every entry
    // for the id.
    EXPECT_EQ(m_manager->handleEntryCount(id), 1u);
    m_manager->destroyEntity(id);
    EXPECT_EQ(m_manager->handleEntryCount(id), 0u);
}

TEST_F(EntityManagerTest, DirectDestructionEmptiesAHeldHandleSoAReusedIdSurvives)
{
    EntityId id = m_manager->createEntity();
    auto sceneHandle = m_manager->makeHandle(id);
    // Destroying the entity directly empties the scene's handle, so the later reset cannot reach
    // whatever entity reuses the id.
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
    // Each passing handle dies at the end of its pass. Later makeHandle calls prune those dead
    // entries, so the count stays at most 2 (kept, plus perhaps the last passing one) rather than
    // growing to 1001.
    for (int i = 0; i < 1000; ++i) {
        auto passing = m_manager->makeHandle(id);
        passing->m_owning = false;
    }
    EXPECT_LE(m_manager->handleEntryCount(id), 2u);
    m_manager->destroyEntity(id);
    // The pruning must not drop kept's live entry, or destruction would leave it holding the id.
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
    // Tree: parent (id 4) owns first (0), second (1) and kept (3), and second owns grandchild (2)
    // through its own Children list.
    m_manager->getTable<Children>()->set(second, Children{{m_manager->makeHandle(grandchild)}});
    auto keptByScene = m_manager->makeHandle(kept);
    EntityId parent = makeParent({first, second, kept});
    auto parentHandle = m_manager->makeHandle(parent);
    // A child the parent holds through a non-owning handle survives it.
    auto keptHandleInParent = m_manager->getTable<Children>()->getRef(parent).m_entities[2];
    keptHandleInParent->m_owning = false;
    keptHandleInParent.reset();

    // The last owner of parent goes. Destroying parent clears its Children list, whose owning
    // handles destroy first and second, and second's list in turn destroys grandchild. kept
    // survives because its handle in the list is not owning and keptByScene is.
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
    // Sorted because freed ids come back in free-set order, not id order. 3 is missing because
    // kept is still alive, and 4 is the parent.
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
    // Mirrors createEntity: take the model set's first element and erase it, or else issue
    // modelNext. The model matches the manager only if both use the same std::unordered_set
    // behaviour and see the same inserts and erases.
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
        // Only alive ids go into the model's free set, matching the manager's rule that destroying
        // a dead or never-issued id changes nothing.
        if (id < modelAlive.size() && modelAlive[id]) {
            modelAlive[id] = false;
            modelFree.insert(id);
        }
        m_manager->destroyEntity(id);
    };

    // A fixed seed makes the script the same on every run.
    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
        for (int index = 0; index < 3000; ++index) {
            create();
        }
        // Destroys every first, second or third id in one sweep, so the free set grows by about
        // half the ids and rehashes along the way.
        for (EntityId id = 0; id < modelNext; id += 1 + random() % 3) {
            destroy(id);
        }
        for (int index = 0; index < 4000; ++index) {
            if (random() % 2 == 0) {
                create();
            } else {
                // The range reaches up to 9 past the current nextId, so some destroys hit ids that
                // were never issued.
                destroy(random() % (modelNext + 10));
            }
        }
    }
    EXPECT_EQ(aliveIds(*m_manager).size(),
              static_cast<std::size_t>(std::count(modelAlive.begin(), modelAlive.end(), true)));
}

// The reuse order recorded from the store while it kept its free ids in a plain
// unordered set: a digest of every id handed out over a fixed script of bulk creates,
// mass and scattered destroys (far above and far below the free set's size), a full
// drain and random churn, with a few ids kept in the clear for a readable failure.
TEST_F(EntityManagerTest, ReuseOrderMatchesTheRecordedOrder)
{
    std::mt19937 random(20261214);
    // The digest's starting value. Each created id is folded in byte by byte, low byte first, by
    // xor and then a multiply by a fixed constant, so any change in the order of reuse changes the
    // result.
    std::uint64_t digest = 14695981039346656037ull;
    std::vector<EntityId> handedOut;
    const auto create = [&] {
        EntityId id = m_manager->createEntity();
        handedOut.push_back(id);
        for (int shift = 0; shift < 64; shift += 8) {
            digest = (digest ^ ((id >> shift) & 0xffu)) * 1099511628211ull;
        }
    };
    // Each step flips a coin: create an entity, or destroy a random id below spread, which may be
    // dead or never issued.
    const auto churn = [&](int steps, EntityId spread) {
        for (int step = 0; step < steps; ++step) {
            if (random() % 2 == 0) {
                create();
            } else {
                m_manager->destroyEntity(random() % spread);
            }
        }
    };

    for (int index = 0; index < 5000; ++index) {
        create();
    }
    // A few scattered high ids: far more ids than free entries.
    for (EntityId id = 4999; id > 100; id -= 97) {
        m_manager->destroyEntity(id);
    }
    churn(500, 5000);
    // Every other id: the free set grows and rehashes many times.
    for (EntityId id = 0; id < m_manager->nextId(); id += 2) {
        m_manager->destroyEntity(id);
    }
    churn(3000, m_manager->nextId() + 20);
    // Drain the free set completely, then grow past it again.
    for (int index = 0; index < 6000; ++index) {
        create();
    }
    // id-- > 0 tests before it decrements, so the body sees nextId − 1 down to 0 without the
    // unsigned id wrapping.
    for (EntityId id = m_manager->nextId(); id-- > 0;) {
        if (random() % 3 == 0) {
            m_manager->destroyEntity(id);
        }
    }
    churn(8000, m_manager->nextId() + 50);

    // The total depends on the coin flips in churn, so it is pinned along with the fixed seed.
    ASSERT_EQ(handedOut.size(), 16718u);
    // The first twelve ids handed out after the initial 5000 creations. They are kept in the clear
    // so a failure shows where the reuse order first went a different way.
    EXPECT_EQ((std::vector<EntityId>(handedOut.begin() + 5000, handedOut.begin() + 5012)),
              (std::vector<EntityId>{149, 246, 343, 440, 612, 2694, 537, 634, 731, 828, 925, 1717}));
    EXPECT_EQ(handedOut.back(), 4920u);
    EXPECT_EQ(digest, 2014308551935724146ull);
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
    // An AliveIterator serves as both the range and its own start: begin() compares equal to the
    // iterator itself.
    EXPECT_EQ(walk.begin(), walk);
    EXPECT_NE(walk, walk.end());
    // A copy advances on its own: 0 → 2 → 3, and one more step reaches end(), skipping the freed
    // id 1.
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
        // Destroying the id being visited must not stop the walk or skip the next alive id.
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
        // In ascending order the walk reaches 2 after 0 and 1, and the visit of 0 has already
        // destroyed it; later destroys of 2 are no-ops. So three ids are seen and 2 is never among
        // them.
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
            // Id 3 is issued above the walk's position, so the walk reaches it later.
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
            // The only free id is 0, which lies below the walk's position, so reusing it does not
            // make the walk go back for it.
            EXPECT_EQ(m_manager->createEntity(), 0u);
        }
    }
    EXPECT_EQ(seen, (std::vector<EntityId>{1, 2, 3}));
}

// The alive walk as it was before it passed over dead runs through presence marks: a
// loop over every id below nextId, both read afresh at every step.
template<class Visit>
void walkEveryId(const EntityManager& manager, Visit& visit)
{
    // Ascending order with live bounds: an id created above the current one is visited, and a
    // reused id below it is not. The alive iterator must match this.
    for (EntityId id = 0; id < manager.nextId(); ++id) {
        if (manager.isAlive(id)) {
            visit(id);
        }
    }
}

// Two stores driven alike (bulk creations, an unload-sized mass destroy, churn) walked
// the new way and the old way, with loop bodies that destroy the current or other
// entities and create new ones: the same ids in the same order, the same stores after.
TEST(AliveIteration, VisitsWhatTheLoopOverEveryIdVisited)
{
    // Each seed runs a different script, and SCOPED_TRACE tags any failure with its seed.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // Both managers have no containers: only ids and alive state are compared.
        EntityManager walked;
        EntityManager reference;
        std::vector<bool> modelAlive;
        std::mt19937 script(seed);
        const auto create = [&] {
            const EntityId id = walked.createEntity();
            // The two stores must issue the same id at every step, so their free sets stay in
            // lockstep for the whole script.
            ASSERT_EQ(reference.createEntity(), id);
            if (id >= modelAlive.size()) {
                modelAlive.resize(id + 1, false);
            }
            modelAlive[id] = true;
        };
        const auto destroy = [&](EntityId id) {
            walked.destroyEntity(id);
            reference.destroyEntity(id);
            if (id < modelAlive.size()) {
                modelAlive[id] = false;
            }
        };
        // The bulk size is between 2000 and 10998 entities.
        const int bulk = 2000 + static_cast<int>(script() % 9000);
        for (int index = 0; index < bulk; ++index) {
            create();
        }
        // Unloaded but for a few survivors, which lie anywhere.
        for (EntityId id = 0; id < walked.nextId(); ++id) {
            // About one id in 500 survives the mass destroy, so the alive ids are sparse with long
            // dead runs between them.
            if (script() % 500 != 0) {
                destroy(id);
            }
        }
        for (int round = 0; round < 6; ++round) {
            for (int step = 0; step < 300; ++step) {
                if (script() % 3 == 0) {
                    create();
                } else {
                    destroy(script() % (walked.nextId() + 5));
                }
            }
            // Before each walk, the alive state must match the model for every id the model
            // tracks.
            for (EntityId id = 0; id < modelAlive.size(); ++id) {
                ASSERT_EQ(walked.isAlive(id), modelAlive[id]) << "id " << id;
            }

            // Builds a visitor that records each id and then rolls 0–9: 0–1 destroys the current
            // id, 2–3 destroys a random id up to nextId + 2, 4 creates one, and 5–9 does nothing.
            const auto record = [](EntityManager& manager, std::vector<EntityId>& seen, std::mt19937& random) {
                return [&manager, &seen, &random](EntityId id) {
                    seen.push_back(id);
                    const unsigned roll = random() % 10;
                    if (roll < 2) {
                        manager.destroyEntity(id);
                    } else if (roll < 4) {
                        manager.destroyEntity(random() % (manager.nextId() + 3));
                    } else if (roll < 5) {
                        manager.createEntity();
                    }
                };
            };
            std::vector<EntityId> seen;
            std::vector<EntityId> expected;
            // Both visitors get the same seed, so they make the same choices exactly when they are
            // shown the same ids in the same order.
            std::mt19937 walkRandom(seed * 31 + round);
            std::mt19937 referenceRandom(seed * 31 + round);
            auto visit = record(walked, seen, walkRandom);
            auto referenceVisit = record(reference, expected, referenceRandom);
            for (EntityId id : EntityManager::AliveIterator(walked)) {
                visit(id);
            }
            walkEveryId(reference, referenceVisit);
            ASSERT_EQ(seen, expected);
            ASSERT_EQ(walked.nextId(), reference.nextId());
            ASSERT_EQ(aliveIds(walked), aliveIds(reference));
            // The visitors changed the stores, so the model is rebuilt from the walked store
            // before the next round.
            modelAlive.assign(walked.nextId(), false);
            for (EntityId id : aliveIds(walked)) {
                modelAlive[id] = true;
            }
        }
    }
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

    // clear() unregisters every container. The shared_ptrs held here keep the containers alive,
    // but their contents are emptied.
    m_manager->clear();

    EXPECT_TRUE(m_manager->tables().empty());
    EXPECT_THROW(m_manager->getTable<Position>(), std::runtime_error);
    EXPECT_FALSE(positions->has(parent));
    EXPECT_FALSE(children->has(parent));
    // The child list went with the cleared container and its owning handle freed
    // the child on the cleared manager.
    EXPECT_FALSE(m_manager->isAlive(child));
    // parent stays alive because sceneHandle still owns it; clearing the containers does not
    // destroy entities.
    EXPECT_TRUE(m_manager->isAlive(parent));

    // A scene releasing its handle after the clear frees the id and touches no container.
    positions->set(parent, Position{});
    sceneHandle.reset();
    EXPECT_FALSE(m_manager->isAlive(parent));
    // The Position set after the clear stays put, because the manager no longer reaches any
    // container when it destroys parent.
    EXPECT_TRUE(positions->has(parent));
    // Both freed ids come back. They are sorted because reuse follows the free set's order.
    std::vector<EntityId> reused{m_manager->createEntity(), m_manager->createEntity()};
    std::sort(reused.begin(), reused.end());
    EXPECT_EQ(reused, (std::vector<EntityId>{child, parent}));
}

TEST_F(EntityManagerTest, ManagerGoingFirstLeavesHeldContainersEmpty)
{
    auto children = m_manager->getTable<Children>();
    EntityId child = m_manager->createEntity();
    makeParent({child});
    // The fixture held the only reference, so the manager is destroyed here while the Children
    // container is still held by this test.
    m_manager.reset();
    // The child list's owning handle ran against the whole manager, not a dead one.
    EXPECT_TRUE(children->getAny(0) == std::nullopt);
    EXPECT_TRUE(children->getAny(1) == std::nullopt);
}

// A component the fixture does not register, so these tests start from a bare manager.
struct Score {
    int m_points = 0;
};

TEST(ContainerLookup, FirstRegistrationWinsAndKindMattersOnlyForCreation)
{
    EntityManager manager;
    auto dense = std::make_shared<Core::ComponentTable<Score>>();
    manager.addTable(dense);
    // Containers are keyed by component type: later registrations for Score are ignored whatever
    // their kind, so the dense container stays.
    manager.addTable(std::make_shared<Core::ComponentSparseTable<Score>>());
    manager.addTable<Score>(std::make_shared<Core::ComponentSlotTable<Score>>());
    EXPECT_EQ(manager.getTable<Score>().get(), dense.get());
    // getOrCreateTable returns the existing Score container even though a slot kind was asked for;
    // the kind matters only when nothing is registered.
    EXPECT_EQ(manager.getOrCreateTable<Core::ComponentSlotTable<Score>>().get(), dense.get());
    EXPECT_EQ(manager.tables().size(), 1u);

    // Nothing is registered for Position here, so the requested slot kind is created and
    // registered.
    auto created = manager.getOrCreateTable<Core::ComponentSlotTable<Position>>();
    ASSERT_NE(created, nullptr);
    EXPECT_NE(dynamic_cast<Core::ComponentSlotTable<Position>*>(created.get()), nullptr);
    EXPECT_EQ(manager.getTable<Position>(), created);
    EXPECT_EQ(manager.getOrCreateTable<Core::ComponentTable<Position>>(), created);
    // findTable and getTable by hash reach the same containers as the typed lookups.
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
        // The exact message is pinned, since the per-call lookups below must give the same one.
        EXPECT_STREQ(error.what(), "Table could not be found! Use an auto table type");
    }
    EXPECT_THROW(manager.getTable(Core::typeHashOf<Score>()), std::runtime_error);
    // findTable reports a missing container with nullptr instead of throwing, and failed lookups
    // register nothing.
    EXPECT_EQ(manager.findTable(Core::typeHashOf<Score>()), nullptr);
    EXPECT_TRUE(manager.tables().empty());
}

// The per-call lookups answer exactly as the shared one does, in every container kind:
// the same container, the same component, the same errors.
template<class Container>
class PerCallLookup : public ::testing::Test {};
using LookupKinds = ::testing::Types<Core::ComponentTable<Score>, Core::ComponentSparseTable<Score>,
                                     Core::ComponentSlotTable<Score>>;
TYPED_TEST_SUITE(PerCallLookup, LookupKinds);

TYPED_TEST(PerCallLookup, AnswersAsGetTableDoes)
{
    EntityManager manager;
    // Runs lookup and passes only if it throws std::runtime_error with exactly this message; no
    // exception at all is a failure.
    const auto expectMessage = [](const auto& lookup, const char* message) {
        try {
            lookup();
            ADD_FAILURE() << "no error; expected " << message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    };
    const char* const missingTable = "Table could not be found! Use an auto table type";
    expectMessage([&] { manager.table<Score>(); }, missingTable);
    expectMessage([&] { manager.get<Score>(0); }, missingTable);

    // Registers the container kind under test for Score, so every lookup below goes through that
    // kind.
    auto table = manager.getOrCreateTable<TypeParam>();
    const EntityId first = manager.createEntity();
    const EntityId second = manager.createEntity();
    table->set(first, Score{3});
    EXPECT_EQ(&manager.table<Score>(), table.get());
    // get returns a reference to the stored component itself, the same address as getRef, so
    // writing through it changes the container.
    EXPECT_EQ(&manager.get<Score>(first), &table->getRef(first));
    manager.get<Score>(first).m_points = 8;
    EXPECT_EQ(table->getRef(first).m_points, 8);
    // Ids without the component, below and far above the container's reach.
    for (EntityId id : {second, EntityId{5000}}) {
        expectMessage([&] { manager.get<Score>(id); }, "Couldn't Find Component");
    }

    // A container the manager let go of is not reached, even while someone fills it.
    manager.clear();
    table->set(first, Score{4});
    expectMessage([&] { manager.table<Score>(); }, missingTable);
    expectMessage([&] { manager.get<Score>(first); }, missingTable);
}

TEST(ContainerLookup, EntityBuilderStoresTypeErasedValuesByHash)
{
    EntityManager manager;
    manager.addTable(std::make_shared<Core::ComponentTable<Score>>());
    EntityId id = manager.createEntity();
    std::any value = Score{12};
    // The container is found by the hash code of the std::any's type, so the test expects it to be
    // the same key that addTable used for Score.
    manager.getTable(value.type().hash_code())->setFromAny(id, value);
    EXPECT_EQ(manager.getTable<Score>()->getRef(id).m_points, 12);
}

} // namespace
