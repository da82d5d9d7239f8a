#include "engine/services/gl/SparseTableIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

struct Tint {
    int value = 0;
};

using Table = Core::ComponentSparseTable<Tint>;

// Every id up to a little past the highest the table may hold gives, through the
// index, the table's own component, by address.
void expectTheTablesComponents(const GL::SparseTableIndex<Tint>& index, Table& table, Core::EntityId idLimit) {
    const GL::SparseTableIndex<Tint>::View view = index.view();
    for (Core::EntityId id = 0; id < idLimit + 3; ++id) {
        ASSERT_EQ(view.find(id), table.find(id)) << "entity " << id;
    }
}

// How a table changes from frame to frame: components added and removed (by the
// various calls), values set in place, and how far the ids are spread.
struct TableChanges {
    std::string name;
    Core::EntityId idLimit;
    // Out of 8 frames, how many add or remove components.
    int changingFrames;
    // Ids held are multiples of this (wider than the index allows from 8 on).
    Core::EntityId idStep;
};

// Frame after frame the index is used exactly when the table held still since the
// previous frame, and then finds every component the table holds and nothing else.
TEST(SparseTableIndex, FindsTheTablesComponentsWheneverTheTableHeldStill) {
    const TableChanges cases[] = {
        {"a table that mostly holds still", 300, 2, 1},
        {"a table that changes every frame", 300, 8, 1},
        {"a table that never changes", 300, 0, 1},
        {"ids three apart", 300, 3, 3},
        {"ids spread too wide", 300, 3, 9},
    };
    for (const TableChanges& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::mt19937 random(17);
        Table table;
        for (Core::EntityId id = 0; id < entry.idLimit; id += entry.idStep) {
            if (random() % 2 == 0) table.set(id, Tint{static_cast<int>(id)});
        }
        GL::SparseTableIndex<Tint> index;
        bool refreshedBefore = false;
        int framesIndexed = 0;
        for (int frame = 0; frame < 60; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            bool structureChanged = false;
            if (static_cast<int>(random() % 8) < entry.changingFrames) {
                for (int change = 0; change < 5; ++change) {
                    const Core::EntityId id = (random() % (entry.idLimit / entry.idStep)) * entry.idStep;
                    const bool held = table.find(id) != nullptr;
                    switch (random() % 4) {
                        case 0: table.set(id, Tint{frame}); break;
                        case 1: table.insert(id, Tint{frame}); break;
                        case 2: table.emplaceDefault(id); break;
                        default: table.remove(id); break;
                    }
                    structureChanged = structureChanged || held != (table.find(id) != nullptr);
                }
            }
            // Values set in place are no change to the index.
            for (int change = 0; change < 5; ++change) {
                const Core::EntityId id = (random() % (entry.idLimit / entry.idStep)) * entry.idStep;
                if (Tint* colour = table.find(id)) colour->value = -frame;
            }

            const bool used = index.refresh(table);
            // An empty table is indexed however wide its ids once were.
            EXPECT_EQ(used, refreshedBefore && !structureChanged && (entry.idStep < 8 || table.size() == 0));
            EXPECT_EQ(index.current(table), used);
            if (used) {
                ++framesIndexed;
                expectTheTablesComponents(index, table, entry.idLimit);
            }
            refreshedBefore = true;
        }
        if (entry.changingFrames == 0) {
            EXPECT_EQ(framesIndexed, 59);
        }
        if (entry.idStep >= 8) {
            EXPECT_EQ(framesIndexed, 0);
        }
    }
}

// An index stays with the table it was built for: a change to that table, or another
// table refreshed through it, is seen, and ids far past the highest find nothing.
TEST(SparseTableIndex, KnowsWhichTableAndWhichStateItDescribes) {
    Table first;
    Table second;
    for (Core::EntityId id = 0; id < 40; ++id) {
        first.set(id, Tint{1});
        second.set(id + 1, Tint{2});
    }
    GL::SparseTableIndex<Tint> index;
    EXPECT_FALSE(index.refresh(first)) << "built only once the table has held still for a frame";
    ASSERT_TRUE(index.refresh(first));
    expectTheTablesComponents(index, first, 40);
    EXPECT_EQ(index.view().find(Core::EntityId{1} << 40), nullptr);

    EXPECT_FALSE(index.refresh(second));
    EXPECT_FALSE(index.current(second));
    ASSERT_TRUE(index.refresh(second));
    expectTheTablesComponents(index, second, 41);

    second.remove(7);
    EXPECT_FALSE(index.current(second)) << "a removed component leaves the index behind at once";
    EXPECT_FALSE(index.refresh(second));
    ASSERT_TRUE(index.refresh(second));
    expectTheTablesComponents(index, second, 41);

    // A table made where another one was is another table.
    second.~Table();
    new (&second) Table();
    second.set(3, Tint{3});
    EXPECT_FALSE(index.current(second));
    EXPECT_FALSE(index.refresh(second));
    ASSERT_TRUE(index.refresh(second));
    expectTheTablesComponents(index, second, 41);
}

// Ids from 2^32 on, or a few ids far apart, make no index: the caller asks the table.
TEST(SparseTableIndex, IdsSpreadWideMakeNoIndex) {
    const std::vector<std::vector<Core::EntityId>> idSets = {
        {Core::EntityId{1} << 32},
        {0, 1, 2, 3, Core::EntityId{1} << 40},
        {8},
        {1000, 2000, 3000},
    };
    for (const std::vector<Core::EntityId>& ids : idSets) {
        Table table;
        for (const Core::EntityId id : ids) table.set(id, Tint{});
        GL::SparseTableIndex<Tint> index;
        EXPECT_FALSE(index.refresh(table));
        EXPECT_FALSE(index.refresh(table)) << "first id " << ids.front();
        EXPECT_FALSE(index.current(table));
    }
}

}  // namespace
