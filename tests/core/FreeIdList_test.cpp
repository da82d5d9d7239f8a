#include "engine/core/FreeIdList.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <unordered_set>

namespace {

using Core::EntityId;

// The order the list must keep: a plain set's first element, taken each time.
class SetModel {
public:
    bool contains(EntityId id) const { return m_ids.count(id) != 0; }
    bool empty() const { return m_ids.empty(); }
    std::size_t size() const { return m_ids.size(); }
    void push(EntityId id) { m_ids.insert(id); }
    EntityId pop()
    {
        EntityId id = *m_ids.begin();
        m_ids.erase(m_ids.begin());
        return id;
    }

private:
    std::unordered_set<EntityId> m_ids;
};

struct ChurnCase {
    const char* m_name;
    // Ids 0 .. bulk-1 pushed in ascending order first, as a mass destroy does.
    EntityId m_bulk;
    // Then random pushes of ids below the spread (when not in the list) and pops.
    EntityId m_spread;
    int m_steps;
    unsigned m_pushPercent;
};

// Each case runs twice on one list, drained in between: the second round starts
// from grown buckets, as a store does after its first mass destroy.
TEST(FreeIdList, HandsIdsBackInThePlainSetsOrder)
{
    const ChurnCase cases[] = {
        {"bulk, then drained", 100'000, 0, 0, 0},
        {"churn among a few small ids", 0, 64, 20'000, 50},
        {"few free ids far apart", 0, 1'000'000, 20'000, 50},
        {"a free list growing among many ids", 0, 50'000, 40'000, 70},
        {"bulk, then scattered churn", 20'000, 200'000, 40'000, 45},
        {"bulk, then churn mostly taking", 30'000, 40'000, 60'000, 30},
    };
    for (const ChurnCase& churn : cases) {
        SCOPED_TRACE(churn.m_name);
        Core::FreeIdList list;
        SetModel model;
        std::mt19937 random(7);
        int pops = 0;
        const auto popBoth = [&] {
            ++pops;
            ASSERT_EQ(list.pop(), model.pop()) << "pop " << pops;
        };
        for (int round = 0; round < 2; ++round) {
            for (EntityId id = 0; id < churn.m_bulk; ++id) {
                list.push(id);
                model.push(id);
            }
            for (int step = 0; step < churn.m_steps; ++step) {
                if (random() % 100 < churn.m_pushPercent) {
                    EntityId id = random() % churn.m_spread;
                    if (!model.contains(id)) {
                        list.push(id);
                        model.push(id);
                    }
                } else if (!model.empty()) {
                    popBoth();
                    if (::testing::Test::HasFatalFailure()) {
                        return;
                    }
                }
                ASSERT_EQ(list.size(), model.size());
            }
            while (!model.empty()) {
                popBoth();
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
            EXPECT_TRUE(list.empty());
        }
    }
}

} // namespace
