#include "engine/core/IdBitSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

using Core::EntityId;
using Core::IdBitSet;

// What next() must give: the lowest id of the plain set at or above `from`.
EntityId nextIn(const std::set<EntityId>& ids, EntityId from)
{
    const auto found = ids.lower_bound(from);
    return found == ids.end() ? IdBitSet::None : *found;
}

struct IdBitSetCase {
    const char* m_name;
    // Ids drawn below this; the bulk ids 0 .. m_bulk-1 go in first.
    EntityId m_spread;
    EntityId m_bulk;
    int m_steps;
    unsigned m_insertPercent;
};

// Random inserts, erases and searches against a std::set: dense and scattered ids, runs
// that empty whole words and summary words, and searches from anywhere (past the end too).
TEST(IdBitSet, AnswersAsASetOfIds)
{
    const IdBitSetCase cases[] = {
        {"a few small ids", 70, 0, 4000, 50},
        {"scattered over a million ids", 1'000'000, 0, 4000, 60},
        {"a bulk emptied down to a few", 20'000, 20'000, 40'000, 10},
        {"churn around summary boundaries", 9000, 9000, 30'000, 45},
    };
    for (const IdBitSetCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_name);
        IdBitSet bits;
        std::set<EntityId> model;
        std::mt19937_64 random(3);
        for (EntityId id = 0; id < testCase.m_bulk; ++id) {
            bits.insert(id);
            model.insert(id);
        }
        for (int step = 0; step < testCase.m_steps; ++step) {
            const EntityId id = random() % testCase.m_spread;
            if (random() % 100 < testCase.m_insertPercent) {
                bits.insert(id);
                model.insert(id);
            } else {
                ASSERT_EQ(bits.erase(id), model.erase(id) == 1) << "erase " << id;
            }
            ASSERT_EQ(bits.contains(id), model.count(id) == 1) << "contains " << id;
            const EntityId from = random() % (testCase.m_spread + 200);
            ASSERT_EQ(bits.next(from), nextIn(model, from)) << "next from " << from;
        }
        // A whole walk, and searches from the far end of the id range.
        std::vector<EntityId> walked;
        for (EntityId id = bits.next(0); id != IdBitSet::None; id = bits.next(id + 1)) {
            walked.push_back(id);
        }
        EXPECT_EQ(walked, std::vector<EntityId>(model.begin(), model.end()));
        EXPECT_EQ(bits.next(IdBitSet::None), IdBitSet::None);
        EXPECT_FALSE(bits.contains(IdBitSet::None));
        EXPECT_FALSE(bits.erase(IdBitSet::None));
    }
}

TEST(IdBitSet, FindsIdsAcrossEveryBoundaryOfItsWordsAndSummary)
{
    const std::vector<EntityId> ids = {0, 63, 64, 127, 4095, 4096, 4097, 262'143, 262'144, 1'000'003};
    IdBitSet bits;
    for (EntityId id : ids) {
        bits.insert(id);
    }
    for (std::size_t index = 0; index < ids.size(); ++index) {
        const EntityId id = ids[index];
        EXPECT_EQ(bits.next(id), id);
        const EntityId following = index + 1 < ids.size() ? ids[index + 1] : IdBitSet::None;
        EXPECT_EQ(bits.next(id + 1), following) << "after " << id;
    }
    bits.clear();
    EXPECT_EQ(bits.next(0), IdBitSet::None);
    EXPECT_FALSE(bits.contains(63));
    bits.insert(5);
    EXPECT_EQ(bits.next(0), 5u);
}

} // namespace
