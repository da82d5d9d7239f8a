#include "engine/services/gl/SparseTableFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::uint64_t reciprocalOf(std::uint64_t divisor) { return ~std::uint64_t{0} / divisor + 1; }

// The multiplication gives the remainder for every dividend and divisor below 2^32:
// the edges of both ranges, then random pairs of every size.
TEST(SparseTableFinder, RemainderByReciprocalIsTheRemainder) {
    const std::uint64_t top = 0xFFFFFFFFu;
    const std::vector<std::uint64_t> divisors = {1, 2, 3, 7, 13, 97, 1031, 65536, 65537, 1u << 31, top - 1, top};
    const std::vector<std::uint64_t> dividends = {0, 1, 2, 12, 13, 14, 65535, 65536, 1u << 31, top - 1, top};
    for (const std::uint64_t divisor : divisors) {
        for (const std::uint64_t dividend : dividends) {
            ASSERT_EQ(GL::remainderByReciprocal(dividend, divisor, reciprocalOf(divisor)), dividend % divisor)
                << dividend << " mod " << divisor;
        }
    }
    std::mt19937_64 random(5);
    for (int round = 0; round < 200000; ++round) {
        const unsigned dividendBits = 1 + static_cast<unsigned>(random() % 32);
        const unsigned divisorBits = 1 + static_cast<unsigned>(random() % 32);
        const std::uint64_t dividend = random() >> (64 - dividendBits);
        const std::uint64_t divisor = std::max<std::uint64_t>(1, random() >> (64 - divisorBits));
        ASSERT_EQ(GL::remainderByReciprocal(dividend, divisor, reciprocalOf(divisor)), dividend % divisor)
            << dividend << " mod " << divisor;
    }
}

struct Colour {
    int value = 0;
};

// A table of `count` components, the finder over it, and the same questions put to the
// table's own lookup: ids held and not, ids sharing a bucket, ids from 2^32 on.
struct Case {
    std::string name;
    int count;
    // How ids are chosen: 0 consecutive from 1, 1 spread at random below 2^32, 2 also
    // above it, 3 multiples of one number (long chains in few buckets).
    int spread;
};

Core::EntityId idFor(const Case& layout, int index, std::mt19937_64& random) {
    switch (layout.spread) {
        case 0: return static_cast<Core::EntityId>(index + 1);
        case 1: return random() % 0xFFFFFFFFu;
        case 2: return random() % 3 == 0 ? random() : random() % 0xFFFFFFFFu;
        default: return static_cast<Core::EntityId>(index) * 1031;
    }
}

TEST(SparseTableFinder, FindsWhatTheTableFinds) {
    const Case cases[] = {
        {"an empty table", 0, 0},   {"one component", 1, 0},         {"consecutive ids", 3000, 0},
        {"ids below 2^32", 3000, 1}, {"ids on both sides of 2^32", 3000, 2}, {"ids sharing buckets", 3000, 3},
    };
    for (const Case& layout : cases) {
        SCOPED_TRACE(layout.name);
        std::mt19937_64 random(11);
        Core::ComponentSparseTable<Colour> table;
        std::vector<Core::EntityId> asked;
        for (int index = 0; index < layout.count; ++index) {
            const Core::EntityId id = idFor(layout, index, random);
            table.set(id, Colour{index});
            asked.push_back(id);
        }
        for (int index = 0; index < layout.count + 100; ++index) asked.push_back(idFor(layout, index + layout.count, random));
        for (const Core::EntityId id : {Core::EntityId{0}, Core::EntityId{0xFFFFFFFFu}, Core::EntityId{0x100000000u},
                                         ~Core::EntityId{0}}) {
            asked.push_back(id);
        }
        // Every id below the first thousand: held, not held, and the neighbours of held ones.
        for (Core::EntityId id = 0; id < 1000; ++id) asked.push_back(id);

        const GL::SparseTableFinder<Colour> finder(table);
        EXPECT_TRUE(finder.current());
        for (const Core::EntityId id : asked) {
            ASSERT_EQ(finder.find(id), table.find(id)) << "entity " << id;
        }
    }
}

// A finder made before the table grew is no longer current; a new one finds the new
// components, and one bound to no table finds nothing.
TEST(SparseTableFinder, TellsWhenTheTableHasSpreadOverNewBuckets) {
    Core::ComponentSparseTable<Colour> table;
    for (Core::EntityId id = 1; id <= 10; ++id) table.set(id, Colour{static_cast<int>(id)});
    const GL::SparseTableFinder<Colour> before(table);
    for (Core::EntityId id = 11; id <= 5000; ++id) table.set(id, Colour{static_cast<int>(id)});
    EXPECT_FALSE(before.current());
    const GL::SparseTableFinder<Colour> after(table);
    EXPECT_TRUE(after.current());
    for (Core::EntityId id = 0; id <= 5001; ++id) ASSERT_EQ(after.find(id), table.find(id)) << "entity " << id;

    const GL::SparseTableFinder<Colour> unbound;
    EXPECT_TRUE(unbound.current());
    EXPECT_EQ(unbound.find(1), nullptr);
}

}  // namespace
