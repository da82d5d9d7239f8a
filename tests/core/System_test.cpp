/*
 * Checks how Core::System binds, at construction, the entity manager's component tables named in
 * its type list, and shares those same tables with other systems. A missing table makes
 * construction throw, and a system may outlive the manager's clear or be the last owner of
 * everything. makeSimpleSystem and SimpleSystem wrap a plain function and its bound arguments so
 * that it runs in only one phase. The free functions record what they receive in the global g_log,
 * including shared_ptr use counts, so tests can tell a copy from a reference.
 */
#include "engine/core/System.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/core/TestComponents.h"

namespace {

using Core::EntityId;
using Core::EntityManager;
using Core::SystemStatus;

using CoreTestComponents::Children;
using CoreTestComponents::Position;

struct Velocity {
    float m_dx = 0.0f;
};

// Adds each velocity to the position of the same entity, and only in the Update phase.
class MoveSystem : public Core::System<Position, Velocity> {
public:
    using System::System;

    SystemStatus run(Core::Phase phase) override
    {
        if (phase != Core::Phases::Update) {
            return SystemStatus::Continue;
        }
        auto& positions = table<Position>();
        table<Velocity>().forEach([&](EntityId id, Velocity& velocity) {
            // Entities that have a Velocity but no Position are skipped.
            if (auto position = positions.get(id)) {
                (*position)->m_x += velocity.m_dx;
            }
            return false;
        });
        return SystemStatus::Continue;
    }

    const char* name() const override { return "Move System"; }
};

class PositionReader : public Core::System<Position> {
public:
    using System::System;
    SystemStatus run(Core::Phase) override { return SystemStatus::Continue; }
    const char* name() const override { return "Position Reader"; }
};

class ChildHolder : public Core::System<Children> {
public:
    using System::System;
    SystemStatus run(Core::Phase) override { return SystemStatus::Continue; }
    const char* name() const override { return "Child Holder"; }
};

class Bare : public Core::System<> {
public:
    using System::System;
    SystemStatus run(Core::Phase) override { return SystemStatus::AlreadyInitialized; }
    const char* name() const override { return "Bare"; }
};

// Position uses a dense table; Velocity and Children use sparse ones.
std::shared_ptr<EntityManager> managerWithTables()
{
    auto manager = std::make_shared<EntityManager>();
    manager->addTable(std::make_shared<Core::ComponentTable<Position>>());
    manager->addTable(std::make_shared<Core::ComponentSparseTable<Velocity>>());
    manager->addTable(std::make_shared<Core::ComponentSparseTable<Children>>());
    return manager;
}

TEST(System, BindsTheManagersContainersOnceAndSharesThem)
{
    auto manager = managerWithTables();
    MoveSystem move(manager);
    PositionReader reader(manager);
    EXPECT_EQ(move.tablePtr<Position>(), manager->getTable<Position>());
    // Both systems hold the manager's own table object, so a write through one is seen by the
    // other.
    EXPECT_EQ(&reader.table<Position>(), &move.table<Position>());
    EXPECT_EQ(move.entityManager(), manager);

    EntityId id = manager->createEntity();
    reader.table<Position>().set(id, Position{1.0f});
    move.table<Velocity>().set(id, Velocity{2.5f});
    EXPECT_EQ(move.run(Core::Phases::Update), SystemStatus::Continue);
    // 1.0 plus 2.5 gives 3.5.
    EXPECT_FLOAT_EQ(manager->getTable<Position>()->getRef(id).m_x, 3.5f);
    EXPECT_STREQ(move.name(), "Move System");
}

// Only Position is present, so MoveSystem's Velocity lookup throws before construction completes.
TEST(System, MissingContainerFailsConstructionWithTheLookupError)
{
    auto manager = std::make_shared<EntityManager>();
    manager->addTable(std::make_shared<Core::ComponentTable<Position>>());
    try {
        MoveSystem move(manager);
        FAIL() << "a system was built over a missing container";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Table could not be found! Use an auto table type");
    }
}

// An empty type list binds no tables and adds none to the manager.
TEST(System, EmptyListHoldsOnlyTheManager)
{
    auto manager = std::make_shared<EntityManager>();
    Bare bare(manager);
    EXPECT_EQ(bare.entityManager(), manager);
    EXPECT_TRUE(manager->tables().empty());
    EXPECT_EQ(bare.run(0), SystemStatus::AlreadyInitialized);
}

TEST(System, OutlivesTheManagersClearAndCanBeLastOwnerOfEverything)
{
    auto manager = managerWithTables();
    auto holder = std::make_shared<ChildHolder>(manager);
    EntityId child = manager->createEntity();
    EntityId parent = manager->createEntity();
    holder->table<Children>().set(parent, Children{{manager->makeHandle(child)}});

    // The clear removes the entity and the component the system's table held.
    manager->clear();
    EXPECT_FALSE(manager->isAlive(child));
    EXPECT_FALSE(holder->table<Children>().has(parent));

    // Again without the clear: the system is the last owner of the manager and of
    // a container whose component owns an entity.
    manager = managerWithTables();
    holder = std::make_shared<ChildHolder>(manager);
    child = manager->createEntity();
    parent = manager->createEntity();
    holder->table<Children>().set(parent, Children{{manager->makeHandle(child)}});
    // The manager is released first, so the system becomes its last owner. Releasing the system
    // then tears down a Children component that holds an entity handle. The test passes if that
    // teardown completes.
    manager.reset();
    holder.reset();
}

struct CallLog {
    int m_calls = 0;
    long m_useCountSeen = 0;
    std::shared_ptr<EntityManager>* m_referenceSeen = nullptr;
};

CallLog g_log;

// Bound by value, so the call sees three owners: the test, the system's bound copy and the
// parameter.
SystemStatus byValue(std::shared_ptr<EntityManager> manager, int* counter)
{
    ++g_log.m_calls;
    ++*counter;
    g_log.m_useCountSeen = manager.use_count();
    return SystemStatus::Stop;
}

SystemStatus byReference(std::shared_ptr<EntityManager>& manager)
{
    ++g_log.m_calls;
    g_log.m_referenceSeen = &manager;
    g_log.m_useCountSeen = manager.use_count();
    return SystemStatus::Continue;
}

TEST(SimpleSystem, RunsItsFunctionInItsOwnPhaseOnly)
{
    g_log = {};
    auto manager = std::make_shared<EntityManager>();
    int counter = 0;
    std::shared_ptr<Core::StaticSystem> system = Core::makeSimpleSystem(byValue, 3, manager, &counter);
    // Two owners: the test and the copy bound inside the system.
    EXPECT_EQ(manager.use_count(), 2);
    EXPECT_STREQ(system->name(), "SimpleSystem");

    // Every phase other than 3 answers Continue without calling the function.
    for (Core::Phase phase : {0, 1, 2, 4, 5, 6}) {
        EXPECT_EQ(system->run(phase), SystemStatus::Continue) << "phase " << phase;
    }
    EXPECT_EQ(g_log.m_calls, 0);

    EXPECT_EQ(system->run(3), SystemStatus::Stop);
    EXPECT_EQ(g_log.m_calls, 1);
    EXPECT_EQ(counter, 1);
    // A by-value parameter gets a copy for the duration of the call.
    EXPECT_EQ(g_log.m_useCountSeen, 3);

    // Releasing the system drops its bound copy.
    system.reset();
    EXPECT_EQ(manager.use_count(), 1);
}

TEST(SimpleSystem, ReferenceParameterGetsTheBoundObjectItself)
{
    g_log = {};
    auto manager = std::make_shared<EntityManager>();
    auto system = std::make_shared<Core::SimpleSystem<SystemStatus (*)(std::shared_ptr<EntityManager>&),
                                                      std::shared_ptr<EntityManager>>>(byReference, 3, manager);
    EXPECT_EQ(system->run(3), SystemStatus::Continue);
    // No extra copy is made, and the same address on each call shows that the function gets the
    // object stored in the system.
    EXPECT_EQ(g_log.m_useCountSeen, 2);
    ASSERT_NE(g_log.m_referenceSeen, nullptr);
    EXPECT_EQ(*g_log.m_referenceSeen, manager);
    std::shared_ptr<EntityManager>* first = g_log.m_referenceSeen;
    system->run(3);
    EXPECT_EQ(g_log.m_referenceSeen, first);
}

} // namespace
