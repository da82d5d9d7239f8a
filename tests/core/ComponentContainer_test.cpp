/*
 * Typed gtest suite that checks three component container kinds (ComponentTable,
 * ComponentSparseTable and ComponentSlotTable) behave alike through the shared
 * ComponentContainer<Health> interface: storing, reading, replacing, removing, default
 * emplacement, std::any input, untyped access, walks, lookups and clear. Each typed test runs once
 * per kind on a fresh fixture table. The helpers visitedIds and sorted turn a walk into a
 * comparable id list. The walk tests build two tables alike, drive them with the same seeded
 * actions, and compare the walk under test with a reference walk (the std::function forEach, or a
 * plain index loop over the dense table). Tests for one kind only then pin down that kind's own
 * rules: dense length and order, the sparse structure stamp, and slot reuse.
 */
#include "engine/core/ComponentContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Core::EntityId;

// The default of 100 points is the value emplaceDefault tests expect to read back. A copy shares
// m_tracker, so its use_count tells how many Health values the container still holds.
struct Health {
    int m_points = 100;
    // Lets a test see when the container destroys a value.
    std::shared_ptr<int> m_tracker;
};

// Has no default constructor, so the containers report canDefaultConstruct as false and
// emplaceDefault has nothing to build.
struct NoDefault {
    explicit NoDefault(int value) : m_value(value) {}
    int m_value;
};

// The visitor always returns false, so the walk never stops early and the result lists every held
// id in the kind's own walk order.
std::vector<EntityId> visitedIds(Core::ComponentContainer<Health>& table)
{
    std::vector<EntityId> ids;
    table.forEach([&](EntityId id, Health&) {
        ids.push_back(id);
        return false;
    });
    return ids;
}

// Takes the vector by value and sorts that copy, for checks that must not depend on a kind's walk
// order.
std::vector<EntityId> sorted(std::vector<EntityId> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Typed fixture: gtest builds a new, empty Container of the TypeParam kind for each test, so no
// state carries over between tests.
template<class Container>
class ComponentContainerTest : public ::testing::Test {
protected:
    Container m_table;
};

using ContainerKinds = ::testing::Types<Core::ComponentTable<Health>, Core::ComponentSparseTable<Health>,
                                        Core::ComponentSlotTable<Health>>;
// Each TYPED_TEST below runs three times, once for each kind listed in ContainerKinds.
TYPED_TEST_SUITE(ComponentContainerTest, ContainerKinds);

// get returns an optional pointer that is empty when the id is absent. Setting a held id from a
// const lvalue replaces the value in place, and the walk still shows the id once. A write through
// getRef is then seen by the const get, tryGet and getRef.
TYPED_TEST(ComponentContainerTest, SetGetHasAndReplace)
{
    auto& table = this->m_table;
    EXPECT_FALSE(table.has(3));
    EXPECT_FALSE(table.get(3).has_value());

    table.set(3, Health{40, nullptr});
    ASSERT_TRUE(table.has(3));
    EXPECT_EQ((*table.get(3))->m_points, 40);
    EXPECT_EQ(table.getRef(3).m_points, 40);

    const Health replacement{55, nullptr};
    table.set(3, replacement);
    EXPECT_EQ(table.getRef(3).m_points, 55);
    EXPECT_EQ(visitedIds(table), std::vector<EntityId>{3});

    table.getRef(3).m_points = 7;
    const auto& readOnly = table;
    EXPECT_EQ((*readOnly.get(3))->m_points, 7);
    EXPECT_EQ((*readOnly.tryGet(3))->m_points, 7);
    EXPECT_EQ(readOnly.getRef(3).m_points, 7);
    EXPECT_FALSE(readOnly.tryGet(4).has_value());
}

TYPED_TEST(ComponentContainerTest, CopiesAComponentOfTheSameContainerToANewId)
{
    auto& table = this->m_table;
    auto tracker = std::make_shared<int>(0);
    table.set(1, Health{21, tracker});
    // Growing the storage must not invalidate the value being stored.
    table.set(5000, table.getRef(1));
    EXPECT_EQ(table.getRef(5000).m_points, 21);
    // Moves out of a reference into the same container. The moved-from Health at 5000 gives up its
    // tracker.
    table.set(9000, std::move(table.getRef(5000)));
    EXPECT_EQ(table.getRef(9000).m_points, 21);
    // Three owners remain: the local tracker, id 1 and id 9000. The copy at 5000 lost its share in
    // the move.
    EXPECT_EQ(tracker.use_count(), 3);
}

TYPED_TEST(ComponentContainerTest, GetRefOfMissingComponentThrows)
{
    auto& table = this->m_table;
    table.set(2, Health{});
    table.remove(2);
    // Three misses: 0 was never set, 2 was set and then removed, and 1000 lies past any storage
    // the table grew. Both getRef overloads must throw.
    for (EntityId id : {EntityId{0}, EntityId{2}, EntityId{1000}}) {
        try {
            table.getRef(id);
            FAIL() << "getRef of id " << id << " did not throw";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Couldn't Find Component");
        }
        const auto& readOnly = table;
        EXPECT_THROW(readOnly.getRef(id), std::runtime_error);
    }
}

TYPED_TEST(ComponentContainerTest, RemoveDestroysTheValueAndIgnoresMissingIds)
{
    auto& table = this->m_table;
    auto tracker = std::make_shared<int>(0);
    table.set(5, Health{1, tracker});
    table.set(6, Health{2, nullptr});
    // Two owners: the local tracker and the stored copy for id 5.
    ASSERT_EQ(tracker.use_count(), 2);

    table.remove(5);
    // The count drops at once, so remove destroys the value and does not just mark it absent.
    EXPECT_EQ(tracker.use_count(), 1);
    EXPECT_FALSE(table.has(5));
    EXPECT_TRUE(table.has(6));

    table.remove(5);
    table.remove(999);
    EXPECT_EQ(visitedIds(table), std::vector<EntityId>{6});
}

TYPED_TEST(ComponentContainerTest, InsertAddsAndNeverDuplicatesAnId)
{
    auto& table = this->m_table;
    table.insert(8, Health{10, nullptr});
    EXPECT_EQ(table.getRef(8).m_points, 10);

    // The test does not check which value is kept for a held id, because kinds differ on that. It
    // only checks that the id is not listed twice.
    table.insert(8, Health{11, nullptr});
    EXPECT_EQ(visitedIds(table), std::vector<EntityId>{8});
    table.remove(8);
    EXPECT_FALSE(table.has(8));
}

TYPED_TEST(ComponentContainerTest, EmplaceDefaultAddsADefaultValueAndKeepsAnExistingOne)
{
    auto& table = this->m_table;
    EXPECT_TRUE(table.canDefaultConstruct());
    table.emplaceDefault(4);
    ASSERT_TRUE(table.has(4));
    EXPECT_EQ(table.getRef(4).m_points, 100);

    auto tracker = std::make_shared<int>(0);
    table.set(6, Health{7, tracker});
    table.emplaceDefault(6);
    table.emplaceDefault(4);
    EXPECT_EQ(table.getRef(6).m_points, 7);
    // A count of 2 shows that id 6's value was neither replaced nor copied by emplaceDefault.
    EXPECT_EQ(tracker.use_count(), 2);
    // Sorted because the walk order differs between kinds.
    EXPECT_EQ(sorted(visitedIds(table)), (std::vector<EntityId>{4, 6}));
}

TYPED_TEST(ComponentContainerTest, SetFromAnyStoresOnlyItsOwnType)
{
    auto& table = this->m_table;
    std::any health = Health{33, nullptr};
    // Both a mutable and a const std::any holding exactly Health are accepted.
    table.setFromAny(1, health);
    EXPECT_EQ(table.getRef(1).m_points, 33);
    const std::any constHealth = Health{34, nullptr};
    table.setFromAny(2, constHealth);
    EXPECT_EQ(table.getRef(2).m_points, 34);

    std::any wrong = std::string("Health");
    // Any other held type, and an empty std::any, throw std::bad_any_cast and must leave nothing
    // stored.
    EXPECT_THROW(table.setFromAny(3, wrong), std::bad_any_cast);
    std::any empty;
    EXPECT_THROW(table.setFromAny(3, empty), std::bad_any_cast);
    EXPECT_FALSE(table.has(3));
}

TYPED_TEST(ComponentContainerTest, UntypedAccessMatchesTypedAccess)
{
    auto& table = this->m_table;
    table.set(9, Health{});
    // Seen through the untyped base, the type hash, name and element address must match the typed
    // view.
    Core::StaticComponentContainer& untyped = table;
    EXPECT_EQ(untyped.getTypeHash(), Core::typeHashOf<Health>());
    EXPECT_EQ(untyped.typeHash(), untyped.getTypeHash());
    EXPECT_EQ(untyped.typeName(), typeid(Health).name());
    ASSERT_TRUE(untyped.getAny(9).has_value());
    // getAny yields a void* to the very object that get points at, not a copy.
    EXPECT_EQ(*untyped.getAny(9), static_cast<void*>(*table.get(9)));
    EXPECT_FALSE(untyped.getAny(10).has_value());
}

TYPED_TEST(ComponentContainerTest, ForEachStopsAtTheFirstTrue)
{
    auto& table = this->m_table;
    for (EntityId id : {EntityId{1}, EntityId{2}, EntityId{3}}) {
        table.set(id, Health{});
    }
    int calls = 0;
    // Returning true ends the walk, so the walk stops on the second call.
    table.forEach([&](EntityId, Health&) { return ++calls == 2; });
    EXPECT_EQ(calls, 2);

    calls = 0;
    const auto& readOnly = table;
    readOnly.forEach([&](EntityId, const Health&) {
        ++calls;
        return true;
    });
    // The const walk stops after its first visitor returns true.
    EXPECT_EQ(calls, 1);
}

TYPED_TEST(ComponentContainerTest, ForEachToleratesRemovalDuringTheWalk)
{
    auto& table = this->m_table;
    for (EntityId id = 0; id < 20; ++id) {
        table.set(id, Health{static_cast<int>(id), std::make_shared<int>(0)});
    }
    // The visitor removes its own component and every odd one: what a system does
    // when it destroys entities in its walk.
    std::vector<EntityId> seen;
    table.forEach([&](EntityId id, Health& health) {
        EXPECT_EQ(health.m_points, static_cast<int>(id));
        seen.push_back(id);
        table.remove(id);
        for (EntityId odd = 1; odd < 20; odd += 2) {
            table.remove(odd);
        }
        return false;
    });
    EXPECT_TRUE(visitedIds(table).empty());
    ASSERT_FALSE(seen.empty());
    // Starts at the second visit. The first visited id may be odd, because the odd ids are only
    // removed during that first visit. Each later visit must be an even id, and each visited id
    // removes itself, so the table ends empty.
    for (std::size_t index = 1; index < seen.size(); ++index) {
        EXPECT_EQ(seen[index] % 2, 0u) << "removed id " << seen[index] << " was visited";
    }
}

TYPED_TEST(ComponentContainerTest, ForEachToleratesAdditionsDuringTheWalk)
{
    // Every visit adds a component, enough for the dense and slot kinds to move their
    // storage under the walk. Each component there before the walk is still visited
    // once with its own value, nothing is visited twice, and every addition is kept.
    auto& table = this->m_table;
    for (EntityId id = 0; id < 8; ++id) {
        table.set(id, Health{static_cast<int>(id), nullptr});
    }
    std::vector<EntityId> seen;
    EntityId next = 100;
    table.forEach([&](EntityId id, Health& health) {
        EXPECT_EQ(health.m_points, static_cast<int>(id));
        seen.push_back(id);
        // The cap of 40 additions keeps the walk finite even if a kind also visits the components
        // added under it.
        if (next < 140) {
            table.set(next, Health{static_cast<int>(next), nullptr});
            ++next;
        }
        return false;
    });

    std::vector<EntityId> expected;
    for (EntityId id = 0; id < 8; ++id) {
        expected.push_back(id);
    }
    std::vector<EntityId> seenBefore;
    // Additions start at 100, so ids below 8 are exactly the components there before the walk.
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(seenBefore), [](EntityId id) { return id < 8; });
    EXPECT_EQ(sorted(seenBefore), expected);
    const std::vector<EntityId> seenSorted = sorted(seen);
    EXPECT_EQ(std::adjacent_find(seenSorted.begin(), seenSorted.end()), seenSorted.end()) << "an id was visited twice";
    // One addition per visit until the cap. If only the 8 originals are visited, next ends at 108.
    // If the walk reached every addition too, seen has 48 entries and next stops at 140.
    EXPECT_EQ(next - 100, std::min<std::size_t>(seen.size(), 40)) << "one addition per visit";

    for (EntityId id = 100; id < next; ++id) {
        expected.push_back(id);
    }
    EXPECT_EQ(sorted(visitedIds(table)), expected);
    for (EntityId id : expected) {
        EXPECT_EQ(table.getRef(id).m_points, static_cast<int>(id));
    }
}

// The walk the walk tests compare: seven components, a visitor that stops, removes or
// adds as the action says, then a read-only visitor. `walkBoth` hands both visitors to
// the walk under test; the ids each one saw come back.
enum class WalkAction { StopAtThird, RemoveOwnAndOdd, AddWhileWalking };
// The walk tests loop over all three actions.
constexpr WalkAction walkActions[] = {WalkAction::StopAtThird, WalkAction::RemoveOwnAndOdd, WalkAction::AddWhileWalking};
using Visitor = Core::ComponentContainer<Health>::Visitor;
using ConstVisitor = Core::ComponentContainer<Health>::ConstVisitor;

// Each call builds its own Table with seven ids set out of order, each holding its own id as
// points. Two calls with the same action differ only in the walk passed in. RemoveOwnAndOdd
// removes odd ids 1 to 11 (3, 5, 7 and 9 are held). AddWhileWalking adds at most 20 ids, 100 to
// 119. StopAtThird returns true on the third visit.
template<class Table, class WalkBoth>
std::pair<std::vector<EntityId>, std::vector<EntityId>> recordWalk(WalkAction action, WalkBoth walkBoth)
{
    Table table;
    for (EntityId id : {5, 2, 9, 0, 7, 12, 3}) {
        table.set(id, Health{static_cast<int>(id), nullptr});
    }
    std::vector<EntityId> seen;
    EntityId next = 100;
    const auto visit = [&](EntityId id, Health& health) {
        EXPECT_EQ(health.m_points, static_cast<int>(id));
        seen.push_back(id);
        if (action == WalkAction::RemoveOwnAndOdd) {
            table.remove(id);
            for (EntityId odd = 1; odd < 13; odd += 2) {
                table.remove(odd);
            }
        }
        if (action == WalkAction::AddWhileWalking && next < 120) {
            table.set(next, Health{static_cast<int>(next), nullptr});
            ++next;
        }
        return action == WalkAction::StopAtThird && seen.size() == 3;
    };
    std::vector<EntityId> constSeen;
    const auto constVisit = [&](EntityId id, const Health&) {
        constSeen.push_back(id);
        return false;
    };
    // Binding as the base type makes every walk go through the ComponentContainer<Health>
    // interface rather than the kind's own members.
    Core::ComponentContainer<Health>& container = table;
    walkBoth(container, visit, constVisit);
    return {seen, constSeen};
}

// The virtual walk of a std::function, the reference the inline walks must equal.
const auto walkThroughStdFunctions = [](Core::ComponentContainer<Health>& container, const auto& visit,
                                        const auto& constVisit) {
    const Core::ComponentContainer<Health>& readOnly = container;
    container.forEach(Visitor(visit));
    // The const walk runs after the mutating one, so it sees whatever the first walk left in the
    // table.
    readOnly.forEach(ConstVisitor(constVisit));
};

// The inline walk must be the same walk: same ids in the same order, same stop, and the
// same tolerance of removals and additions made by the visitor.
TYPED_TEST(ComponentContainerTest, EachWalksExactlyLikeForEach)
{
    for (const WalkAction action : walkActions) {
        // Labels any failure with the action's number.
        SCOPED_TRACE(static_cast<int>(action));
        const auto inlineWalk = [](Core::ComponentContainer<Health>& container, const auto& visit, const auto& constVisit) {
            const Core::ComponentContainer<Health>& readOnly = container;
            container.each(visit);
            readOnly.each(constVisit);
        };
        // Comparing the pairs compares both id lists element by element, so order and the stopping
        // point must match as well as the set of ids.
        EXPECT_EQ(recordWalk<TypeParam>(action, inlineWalk), recordWalk<TypeParam>(action, walkThroughStdFunctions));
    }
}

// A lambda given to forEach takes the inline walk; a std::function takes the virtual
// one. Both must be the same walk, and both work on a copy of the visitor.
TYPED_TEST(ComponentContainerTest, ForEachWithALambdaWalksLikeForEachWithAStdFunction)
{
    for (const WalkAction action : walkActions) {
        SCOPED_TRACE(static_cast<int>(action));
        const auto lambdaWalk = [](Core::ComponentContainer<Health>& container, const auto& visit, const auto& constVisit) {
            const Core::ComponentContainer<Health>& readOnly = container;
            container.forEach(visit);
            readOnly.forEach(constVisit);
        };
        EXPECT_EQ(recordWalk<TypeParam>(action, lambdaWalk), recordWalk<TypeParam>(action, walkThroughStdFunctions));
    }

    // A visitor with state of its own: the walk counts on a copy, as a std::function
    // would, and the caller's visitor is left as it was.
    auto& table = this->m_table;
    table.set(1, Health{});
    table.set(4, Health{});
    int calls = 0;
    // If forEach ran on the caller's lambda itself, the second walk would carry count on to 3 and
    // 4, and calls would end at 4. With a copy per walk, each walk starts from 0 and calls ends at
    // 2.
    auto counting = [count = 0, &calls](EntityId, Health&) mutable {
        calls = ++count;
        return false;
    };
    table.forEach(counting);
    table.forEach(counting);
    EXPECT_EQ(calls, 2);
}

TYPED_TEST(ComponentContainerTest, LookupFindsWhatGetFinds)
{
    auto& table = this->m_table;
    for (EntityId id : {3, 0, 8}) {
        table.set(id, Health{static_cast<int>(id), nullptr});
    }
    table.remove(8);
    // The lookup holds a pointer to the table. find gives the Health* or nullptr for ids 0 to 11,
    // covering removed id 8 and ids never set.
    const Core::ComponentLookup<Health> lookup(&table);
    for (EntityId id = 0; id < 12; ++id) {
        const std::optional<Health*> component = table.get(id);
        EXPECT_EQ(lookup.find(id), component ? *component : nullptr) << id;
    }
    // A default-built lookup is bound to no table and finds nothing.
    EXPECT_EQ(Core::ComponentLookup<Health>().find(0), nullptr) << "bound to no container";
}

// A lookup held while the container changes reads the container as it stands at each
// read, in every kind: the same answers as get, and a read repeated after a change
// (with no other read in between) sees the change.
TYPED_TEST(ComponentContainerTest, LookupFollowsChangesMadeBetweenReads)
{
    auto& table = this->m_table;
    const Core::ComponentLookup<Health> lookup(&table);
    // Fixed seed, so the 3000 steps repeat on each run. Ids are drawn from 0 to 39 so that sets,
    // removals and in-place writes keep hitting the same ids.
    std::mt19937 random(17);
    for (int step = 0; step < 3000; ++step) {
        const EntityId id = random() % 40;
        Health* before = lookup.find(id);
        switch (random() % 3) {
        case 0:
            table.set(id, Health{step, nullptr});
            ASSERT_NE(lookup.find(id), nullptr) << "step " << step;
            ASSERT_EQ(lookup.find(id)->m_points, step);
            break;
        case 1:
            table.remove(id);
            ASSERT_EQ(lookup.find(id), nullptr) << "step " << step;
            break;
        default:
            if (before != nullptr) {
                // before came from a find made before this step, and nothing changed the table
                // since, so writing through it must show in the next find.
                before->m_points = -step;
                ASSERT_EQ(lookup.find(id)->m_points, -step);
            }
            break;
        }
        // A second random id is checked against get each step, covering ids the step did not
        // touch.
        const EntityId other = random() % 40;
        const std::optional<Health*> component = table.get(other);
        ASSERT_EQ(lookup.find(other), component ? *component : nullptr) << "step " << step;
    }
}

TYPED_TEST(ComponentContainerTest, ClearDestroysEveryComponentBeforeDestructorsReachBack)
{
    auto& table = this->m_table;
    auto tracker = std::make_shared<int>(0);
    table.set(1, Health{1, tracker});
    table.set(2, Health{2, tracker});

    struct ReachBack {
        explicit ReachBack(Core::ComponentContainer<Health>* table) : m_table(table) {}
        ~ReachBack() { EXPECT_FALSE(m_table->has(2)); }
        Core::ComponentContainer<Health>* m_table;
    };
    auto guard = std::make_shared<ReachBack>(&table);
    // Aliasing constructor: it shares ownership of guard while pointing at nothing. It replaces id
    // 1's tracker, so once guard is reset, the ReachBack lives only as long as component 1.
    table.getRef(1).m_tracker = std::shared_ptr<int>(guard, nullptr);
    guard.reset();

    // Destroying component 1 runs ~ReachBack, which asks the table about id 2. Clear must already
    // report id 2 gone at that point.
    table.clear();
    // Before clear, only the local tracker and id 2 held it, since id 1's tracker was replaced.
    EXPECT_EQ(tracker.use_count(), 1);
    EXPECT_TRUE(visitedIds(table).empty());
}

// The entity store skips a container in its destroy sweep when it says it holds
// nothing: the claim must follow every way of adding and removing, replacing too.
TYPED_TEST(ComponentContainerTest, MayHoldComponentsIsFalseExactlyWhenEmpty)
{
    auto& table = this->m_table;
    EXPECT_FALSE(table.mayHoldComponents());
    std::set<EntityId> held;
    std::mt19937 random(11);
    for (int step = 0; step < 3000; ++step) {
        const EntityId id = random() % 6;
        // Five of the eight choices add, in four different ways. Three remove, so the table keeps
        // emptying and refilling. Clear runs on about 1 step in 160.
        switch (random() % 8) {
        case 0:
            table.set(id, Health{});
            held.insert(id);
            break;
        case 1: {
            const Health value{};
            table.set(id, value);
            held.insert(id);
            break;
        }
        case 2:
            // On an id that has one: kept or replaced by kind, held either way.
            table.insert(id, Health{});
            held.insert(id);
            break;
        case 3:
            table.emplaceDefault(id);
            held.insert(id);
            break;
        case 4:
            if (random() % 20 == 0) {
                table.clear();
                held.clear();
            }
            break;
        default:
            table.remove(id);
            held.erase(id);
            break;
        }
        ASSERT_EQ(table.mayHoldComponents(), !held.empty()) << "step " << step;
    }
}

template<class Container>
class NoDefaultContainerTest : public ::testing::Test {};
using NoDefaultKinds = ::testing::Types<Core::ComponentTable<NoDefault>, Core::ComponentSparseTable<NoDefault>,
                                        Core::ComponentSlotTable<NoDefault>>;
TYPED_TEST_SUITE(NoDefaultContainerTest, NoDefaultKinds);

TYPED_TEST(NoDefaultContainerTest, EmplaceDefaultDoesNothing)
{
    TypeParam table;
    EXPECT_FALSE(table.canDefaultConstruct());
    // With no default constructor, emplaceDefault adds nothing to an absent id and leaves a held
    // one as it was.
    table.emplaceDefault(2);
    EXPECT_FALSE(table.has(2));
    table.set(2, NoDefault(5));
    table.emplaceDefault(2);
    EXPECT_EQ(table.getRef(2).m_value, 5);
}

TEST(ComponentTable, LengthGrowsToTheHighestIdAndNeverShrinks)
{
    // length is one past the highest id ever set: setting 7 gives 8. Removing 7 or setting a lower
    // id leaves it at 8.
    Core::ComponentTable<Health> table;
    EXPECT_EQ(table.length(), 0u);
    table.set(7, Health{});
    EXPECT_EQ(table.length(), 8u);
    // Id 3 lies inside the length but was never set; id 100 lies beyond it. Both are absent.
    EXPECT_FALSE(table.has(3));
    EXPECT_FALSE(table.has(100));
    table.remove(7);
    EXPECT_EQ(table.length(), 8u);
    EXPECT_FALSE(table.get(7).has_value());
    table.set(2, Health{});
    EXPECT_EQ(table.length(), 8u);
}

TEST(ComponentTable, ForEachVisitsIdsInAscendingOrder)
{
    Core::ComponentTable<Health> table;
    for (EntityId id : {EntityId{9}, EntityId{0}, EntityId{4}, EntityId{6}}) {
        table.set(id, Health{});
    }
    // The dense walk follows id order, not the order of setting.
    EXPECT_EQ(visitedIds(table), (std::vector<EntityId>{0, 4, 6, 9}));
}

// The dense walk as it was before it passed over empty runs through presence marks: an
// index loop up to the length, read afresh at every step.
template<class Visit>
void walkEveryIndex(Core::ComponentTable<Health>& table, Visit& visit)
{
    // The loop goes up to the current length, so ids the visitor sets past it are still reached.
    // Ids added below the current id are not. The first true ends the loop.
    for (EntityId id = 0; id < table.length(); ++id) {
        const std::optional<Health*> component = table.get(id);
        if (component && visit(id, **component)) {
            return;
        }
    }
}

struct DenseWalkCase {
    const char* m_name;
    // Ids 0 .. m_bulk-1 are set, then all but every m_keepEvery-th removed, as a large
    // scene's unload leaves a table; then m_scattered ids below m_spread are set.
    EntityId m_bulk;
    // A value of 1 keeps every id, since id % 1 is always 0.
    EntityId m_keepEvery;
    int m_scattered;
    // Cases with no scattered ids use 1 here. The visitor still draws other ids below m_spread +
    // m_bulk + 50, so some sets land past the table's length. For example, the 12000 case keeps 0,
    // 997, and so on up to 11964: 13 ids, then 5 more below 16000.
    EntityId m_spread;
};

// Every form of the dense walk visits what the index loop visited, in the same order,
// with visitors that remove their own and other components, add components below and
// above the current id, empty the table or stop: the same random actions on two tables
// built alike, one walked each way.
TEST(ComponentTable, WalksVisitWhatTheLoopOverEveryIndexVisited)
{
    const DenseWalkCase cases[] = {
        {"a few components", 0, 1, 12, 40},
        {"what an unload of 12000 leaves", 12'000, 997, 5, 16'000},
        {"scattered far apart", 0, 1, 40, 20'000},
        {"one in twenty left, gaps shorter than a stretch", 5000, 20, 0, 1},
        {"one in 150 left, gaps across stretches", 30'000, 150, 0, 1},
        {"full", 3000, 1, 0, 1},
    };
    enum class Form { Each, ConstEach, ForEachLambda, ForEachFunction, ConstForEachFunction };
    const Form forms[] = {Form::Each, Form::ConstEach, Form::ForEachLambda, Form::ForEachFunction,
                          Form::ConstForEachFunction};
    for (const DenseWalkCase& walkCase : cases) {
        for (const Form form : forms) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(::testing::Message() << walkCase.m_name << ", form " << static_cast<int>(form)
                                                  << ", seed " << seed);
                // Seeded from the loop's seed alone, so reference and walked start out identical.
                const auto build = [&](Core::ComponentTable<Health>& table) {
                    std::mt19937 random(seed);
                    for (EntityId id = 0; id < walkCase.m_bulk; ++id) {
                        table.set(id, Health{static_cast<int>(id), nullptr});
                    }
                    for (EntityId id = 0; id < walkCase.m_bulk; ++id) {
                        if (id % walkCase.m_keepEvery != 0) {
                            table.remove(id);
                        }
                    }
                    for (int index = 0; index < walkCase.m_scattered; ++index) {
                        const EntityId id = random() % walkCase.m_spread;
                        table.set(id, Health{static_cast<int>(id), nullptr});
                    }
                };
                // Records the visit, then acts as the seeded source says; read-only
                // walks only record and stop.
                const auto record = [&](Core::ComponentTable<Health>& table, std::vector<EntityId>& seen,
                                        std::mt19937& random, bool readOnly) {
                    // Takes const Health& so one recorder serves mutable and const walks. Out of
                    // 100: rolls 0 to 2 stop; 3 to 29 remove another id; 30 to 44 remove the
                    // visited id; 45 to 69 set another id; 70 clears; the rest do nothing. Both
                    // engines share a seed and draw the same numbers per visit, so the two walks
                    // take the same actions for as long as they visit the same ids.
                    return [&table, &seen, &random, readOnly, &walkCase](EntityId id, const Health& health) {
                        seen.push_back(id);
                        EXPECT_EQ(health.m_points, static_cast<int>(id));
                        const unsigned roll = random() % 100;
                        if (roll < 3) {
                            return true;
                        }
                        if (readOnly) {
                            return false;
                        }
                        const EntityId other = random() % (walkCase.m_spread + walkCase.m_bulk + 50);
                        if (roll < 30) {
                            table.remove(other);
                        } else if (roll < 45) {
                            table.remove(id);
                        } else if (roll < 70) {
                            table.set(other, Health{static_cast<int>(other), nullptr});
                        } else if (roll == 70) {
                            table.clear();
                        }
                        return false;
                    };
                };

                Core::ComponentTable<Health> reference;
                Core::ComponentTable<Health> walked;
                build(reference);
                build(walked);
                // For the const forms, the reference visitor also only records, so both sides
                // leave their tables untouched.
                const bool readOnly = form == Form::ConstEach || form == Form::ConstForEachFunction;
                std::vector<EntityId> expected;
                std::vector<EntityId> seen;
                std::mt19937 referenceRandom(seed * 7);
                std::mt19937 walkRandom(seed * 7);
                auto referenceVisit = record(reference, expected, referenceRandom, readOnly);
                // The index loop gives the expected visit order for the same actions.
                walkEveryIndex(reference, referenceVisit);

                auto visit = record(walked, seen, walkRandom, readOnly);
                const Core::ComponentContainer<Health>& readOnlyTable = walked;
                Core::ComponentContainer<Health>& container = walked;
                switch (form) {
                case Form::Each:
                    // Each form wraps visit, so the copy any walk makes still shares seen and
                    // walkRandom through references.
                    container.each([&](EntityId id, Health& health) { return visit(id, health); });
                    break;
                case Form::ConstEach:
                    readOnlyTable.each([&](EntityId id, const Health& health) { return visit(id, health); });
                    break;
                case Form::ForEachLambda:
                    container.forEach([&](EntityId id, Health& health) { return visit(id, health); });
                    break;
                case Form::ForEachFunction:
                    container.forEach(Visitor([&](EntityId id, Health& health) { return visit(id, health); }));
                    break;
                case Form::ConstForEachFunction:
                    readOnlyTable.forEach(
                        ConstVisitor([&](EntityId id, const Health& health) { return visit(id, health); }));
                    break;
                }
                // After the visit order, the tables must also match in content and in length, so
                // the walk itself changed nothing the visitor did not.
                ASSERT_EQ(seen, expected);
                ASSERT_EQ(visitedIds(walked), visitedIds(reference)) << "the tables differ after the walk";
                ASSERT_EQ(walked.length(), reference.length());
            }
        }
    }
}

TEST(ComponentSparseTable, ForEachSkipsComponentsRemovedBeforeTheyAreReached)
{
    Core::ComponentSparseTable<Health> table;
    for (EntityId id = 0; id < 50; ++id) {
        table.set(id, Health{});
    }
    std::vector<EntityId> seen;
    table.forEach([&](EntityId id, Health&) {
        seen.push_back(id);
        // Removes every component the walk has not reached yet.
        for (EntityId other = 0; other < 50; ++other) {
            if (other != id) {
                table.remove(other);
            }
        }
        return false;
    });
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(visitedIds(table), seen);
}

TEST(ComponentSparseTable, InsertAndEmplaceDefaultKeepAnExistingComponent)
{
    Core::ComponentSparseTable<Health> table;
    table.insert(3, Health{1, nullptr});
    table.insert(3, Health{2, nullptr});
    table.emplaceDefault(3);
    // Neither the second insert nor emplaceDefault replaces the sparse table's first value.
    EXPECT_EQ(table.getRef(3).m_points, 1);
    EXPECT_EQ(table.size(), 1u);
}

// The stamp moves exactly when a component is added or removed, through every way
// in; replacing or keeping a value leaves it, and no stamp comes back, in this table
// or in another one.
TEST(ComponentSparseTable, StructureStampMovesWhenComponentsComeOrGoAndOnlyThen)
{
    using Change = void (*)(Core::ComponentSparseTable<Health>&);
    // Each change is a captureless generic lambda that converts to Change. moves tells whether the
    // stamp must change.
    struct Case {
        const char* name;
        Change change;
        bool moves;
    };
    const Case cases[] = {
        {"set a new id", [](auto& table) { table.set(9, Health{}); }, true},
        {"set a new id from a copy", [](auto& table) { const Health value{}; table.set(9, value); }, true},
        {"insert a new id", [](auto& table) { table.insert(9, Health{}); }, true},
        {"give a new id a default", [](auto& table) { table.emplaceDefault(9); }, true},
        {"add through the untyped interface", [](auto& table) { table.setFromAny(9, std::any(Health{})); }, true},
        {"remove a held id", [](auto& table) { table.remove(3); }, true},
        {"clear", [](auto& table) { table.clear(); }, true},
        {"set a held id", [](auto& table) { table.set(3, Health{7, nullptr}); }, false},
        {"set a held id from a copy", [](auto& table) { const Health value{7, nullptr}; table.set(3, value); }, false},
        {"insert a held id", [](auto& table) { table.insert(3, Health{7, nullptr}); }, false},
        {"give a held id a default", [](auto& table) { table.emplaceDefault(3); }, false},
        {"change a value in place", [](auto& table) { table.getRef(3).m_points = 1; }, false},
        {"remove an id not held", [](auto& table) { table.remove(9); }, false},
    };
    // Collects every stamp from every table, so a repeated stamp is caught even across fresh
    // tables.
    std::set<std::uint64_t> stamps;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        Core::ComponentSparseTable<Health> table;
        EXPECT_TRUE(stamps.insert(table.structureStamp()).second) << "a new table has a stamp of its own";
        table.set(3, Health{});
        table.set(4, Health{});
        const std::uint64_t before = table.structureStamp();
        EXPECT_TRUE(stamps.insert(before).second);
        // The address of id 4 is taken so that, when the stamp stands, the test can check no
        // component moved.
        const Health* held = &table.getRef(4);
        entry.change(table);
        if (entry.moves) {
            EXPECT_TRUE(stamps.insert(table.structureStamp()).second) << "the stamp moved to one never seen";
        } else {
            EXPECT_EQ(table.structureStamp(), before);
            EXPECT_EQ(&table.getRef(4), held) << "while the stamp stands, the components stay where they are";
        }
    }
    Core::ComponentSparseTable<Health> empty;
    const std::uint64_t emptyStamp = empty.structureStamp();
    // Clearing or removing from an empty table must keep its stamp.
    empty.clear();
    empty.remove(1);
    EXPECT_EQ(empty.structureStamp(), emptyStamp) << "clearing an empty table changes nothing";
}

TEST(ComponentSlotTable, InsertTakesTheFirstFreedSlotAndSetReturnsToItsOwnSlot)
{
    Core::ComponentSlotTable<Health> table;
    table.set(4, Health{});
    table.set(9, Health{});
    table.set(2, Health{});
    table.remove(9);
    // Removal keeps the slot, with its id but no value: 4, 9 and 2 take slots 0, 1 and 2.
    ASSERT_EQ(table.slots().size(), 3u);
    EXPECT_EQ(table.slots()[1].m_id, 9u);
    EXPECT_FALSE(table.slots()[1].m_value.has_value());

    // Id 5 has no slot of its own, so insert takes freed slot 1, and the walk follows slot order.
    table.insert(5, Health{});
    EXPECT_EQ(visitedIds(table), (std::vector<EntityId>{4, 5, 2}));

    table.remove(4);
    // Id 4 goes back to slot 0, so no slot is added.
    table.set(4, Health{});
    EXPECT_EQ(table.slots().size(), 3u);
    EXPECT_EQ(visitedIds(table), (std::vector<EntityId>{4, 5, 2}));

    // set never takes a free slot that carries another id.
    table.remove(5);
    // Slot 1 is free but still carries id 5, so set appends a fourth slot for 6, giving 4, 2, 6.
    table.set(6, Health{});
    EXPECT_EQ(visitedIds(table), (std::vector<EntityId>{4, 2, 6}));
}

TEST(ComponentSlotTable, InsertAndEmplaceDefaultReuseTheIdsOwnSlot)
{
    Core::ComponentSlotTable<Health> table;
    table.set(1, Health{});
    table.set(2, Health{});
    table.set(3, Health{});
    table.remove(1);
    table.remove(3);

    // Id 3 goes back to its own slot although slot 0 is free and first.
    table.insert(3, Health{});
    EXPECT_EQ(table.slots()[2].m_id, 3u);
    EXPECT_TRUE(table.slots()[2].m_value.has_value());
    EXPECT_FALSE(table.slots()[0].m_value.has_value());

    // On the slot kind, insert on a held id replaces the value.
    table.insert(3, Health{5, nullptr});
    EXPECT_EQ(table.getRef(3).m_points, 5);
    EXPECT_EQ(table.slots().size(), 3u);

    // Id 7 has no slot of its own, so emplaceDefault takes free slot 0 with the default 100
    // points.
    table.emplaceDefault(7);
    EXPECT_EQ(table.slots()[0].m_id, 7u);
    EXPECT_EQ(table.getRef(7).m_points, 100);

    table.emplaceDefault(8);
    // The second emplaceDefault finds 8 held and adds nothing, so the table has four slots.
    table.emplaceDefault(8);
    EXPECT_EQ(table.slots().size(), 4u);
    EXPECT_EQ(sorted(visitedIds(table)), (std::vector<EntityId>{2, 3, 7, 8}));
}

} // namespace
