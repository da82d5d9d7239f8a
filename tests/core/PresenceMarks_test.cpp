#include "engine/core/PresenceMarks.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

using Core::EntityId;
using Core::PresenceMarks;

// What next() must give: the lowest present id at or above `from` and below `limit`.
EntityId nextIn(const std::set<EntityId>& ids, EntityId from, EntityId limit)
{
    const auto found = ids.lower_bound(from);
    return found == ids.end() || *found >= limit ? PresenceMarks::None : *found;
}

struct MarksCase {
    const char* m_name;
    // Ids drawn below this; ids 0 .. m_bulk-1 are present first.
    EntityId m_spread;
    EntityId m_bulk;
    int m_steps;
    unsigned m_addPercent;
};

// Ids come and go (only arrivals are marked) while searches from anywhere, with limits
// below, at and above the highest id, must find what a std::set finds. The searches
// clear the marks of the stretches they find empty, so later arrivals in those stretches
// test that a cleared mark is set again.
TEST(PresenceMarks, SearchesFindWhatASetOfThePresentIdsHolds)
{
    const MarksCase cases[] = {
        {"a few small ids", 70, 0, 4000, 50},
        {"scattered over a million ids", 1'000'000, 0, 4000, 60},
        {"a bulk emptied down to a few", 20'000, 20'000, 40'000, 10},
        {"churn around the marks' boundaries", 9000, 9000, 30'000, 45},
    };
    for (const MarksCase& marksCase : cases) {
        SCOPED_TRACE(marksCase.m_name);
        PresenceMarks marks;
        std::set<EntityId> present;
        EntityId covered = 0;
        const auto add = [&](EntityId id) {
            if (id >= covered) {
                covered = id + 1;
                marks.cover(covered);
            }
            marks.mark(id);
            present.insert(id);
        };
        const auto isPresent = [&](EntityId id) { return present.count(id) != 0; };
        std::mt19937_64 random(3);
        for (EntityId id = 0; id < marksCase.m_bulk; ++id) {
            add(id);
        }
        for (int step = 0; step < marksCase.m_steps; ++step) {
            const EntityId id = random() % marksCase.m_spread;
            if (random() % 100 < marksCase.m_addPercent) {
                add(id);
            } else {
                present.erase(id);
            }
            // A limit at the covered end, as the owners pass it, or anywhere below.
            const EntityId limit = random() % 4 == 0 ? random() % (covered + 1) : covered;
            const EntityId from = random() % (covered + 200);
            ASSERT_EQ(marks.next(from, limit, isPresent), nextIn(present, from, limit))
                << "from " << from << " below " << limit << ", step " << step;
        }
        std::vector<EntityId> walked;
        for (EntityId id = marks.next(0, covered, isPresent); id != PresenceMarks::None;
             id = marks.next(id + 1, covered, isPresent)) {
            walked.push_back(id);
        }
        EXPECT_EQ(walked, std::vector<EntityId>(present.begin(), present.end()));
    }
}

TEST(PresenceMarks, FindsIdsAcrossEveryBoundaryOfItsMarks)
{
    const std::vector<EntityId> ids = {0, 63, 64, 127, 4095, 4096, 4097, 262'143, 262'144, 1'000'003};
    PresenceMarks marks;
    marks.cover(ids.back() + 1);
    for (EntityId id : ids) {
        marks.mark(id);
    }
    const std::set<EntityId> present(ids.begin(), ids.end());
    const auto isPresent = [&](EntityId id) { return present.count(id) != 0; };
    const EntityId limit = ids.back() + 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t index = 0; index < ids.size(); ++index) {
            const EntityId id = ids[index];
            EXPECT_EQ(marks.next(id, limit, isPresent), id);
            const EntityId following = index + 1 < ids.size() ? ids[index + 1] : PresenceMarks::None;
            EXPECT_EQ(marks.next(id + 1, limit, isPresent), following) << "after " << id << ", pass " << pass;
        }
    }
    EXPECT_EQ(marks.next(0, 0, isPresent), PresenceMarks::None);
    marks.clear();
    marks.cover(6);
    marks.mark(5);
    EXPECT_EQ(marks.next(0, 6, [](EntityId id) { return id == 5; }), 5u);
}

} // namespace
