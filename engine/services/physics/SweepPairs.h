// The pairs among a set of boxes that may overlap, found at once for one physics step:
// each body's box is the room it may take during the step, so that its search for
// contacts walks a short list made before the step instead of a grid kept up to date
// through it. The boxes are sorted into a uniform grid of cells as wide as the common
// boxes, each pair of them looked at once from the cell of one box and its forward
// neighbours; the wider boxes look up the common ones they may overlap in that grid, and
// among themselves are sorted the same way into a grid of their own, with wider cells.
// Boxes that are not finite are tested against every box. A box may also be asked about
// afterwards (appendTouching), for a body that left its room. Boxes heaped so densely that
// their pairs would overrun a budget of a few dozen a box get no lists, only the answers
// of appendTouching. Nothing is kept between builds but the storage.
#pragma once

#include <cstddef>
#include <deque>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/services/physics/BodyGrid.h"

class SweepPairs {
public:
    using Box = BodyGrid::Box;

    // The boxes whose indices a list holds, ascending.
    struct List {
        const std::uint32_t* first;
        const std::uint32_t* last;
        const std::uint32_t* begin() const { return first; }
        const std::uint32_t* end() const { return last; }
    };

    // Finds the pairs among boxes 0..n-1 that may overlap (BodyGrid::mayTouch); an empty
    // box takes no part.
    void build(const std::vector<std::optional<Box>>& boxes);
    // Whether the lists were made: false when the pairs overran the budget.
    bool complete() const { return m_complete; }
    // The boxes that may overlap box `index`, ascending, without `index` itself; only
    // when complete().
    List touching(std::uint32_t index) const
    {
        return List{m_items.data() + m_listStart[index], m_items.data() + m_listStart[index + 1]};
    }
    // Appends the boxes that may overlap `box` (BodyGrid::mayTouch), in no order.
    void appendTouching(const Box& box, std::vector<std::uint32_t>& out) const;

private:
    struct Pair {
        std::uint32_t first;
        std::uint32_t second;
    };
    // The boxes of one width class sorted by the cell of their low corner, a cell being as
    // wide as the widest of them, with their indices; a class of a few boxes has no cells.
    struct Level {
        std::vector<Box> sorted;
        std::vector<std::uint32_t> sortedIndex;
        std::vector<std::uint32_t> cellStart;
        glm::vec2 origin{0.0f, 0.0f};
        float cell = 1.0f;
        float cellsPerUnit = 1.0f;
        int columns = 0;
        int rows = 0;
        // The boxes wider than this class, for the next level to sort.
        std::vector<std::uint32_t> wider;
    };

    // Sorts the finite boxes `indices` into level `depth` (the common ones) and the levels
    // after it (the wider ones), listing their pairs.
    void sortLevel(std::size_t depth, const std::vector<std::uint32_t>& indices);
    // Lists the pair unless the budget is spent; false then.
    bool addPair(std::uint32_t a, std::uint32_t b);
    // Calls found(index) for each box of the level that may overlap `box`.
    template<class Found>
    void forEachTouching(const Level& level, const Box& box, Found&& found) const;

    std::vector<std::optional<Box>> m_boxes;
    std::vector<float> m_extents;
    std::deque<Level> m_levels;
    std::size_t m_levelsUsed = 0;
    // The boxes that are not finite.
    std::vector<std::uint32_t> m_unbounded;
    // The pairs found, then the lists: box i's are m_items[m_listStart[i] ..
    // m_listStart[i + 1]).
    std::vector<Pair> m_pairs;
    std::size_t m_mostPairs = 0;
    bool m_complete = true;
    std::vector<std::uint32_t> m_listStart;
    std::vector<std::uint32_t> m_items;
    // Kept between builds so that a build allocates nothing once the world has settled.
    std::vector<std::uint32_t> m_finite;
    std::vector<std::uint32_t> m_fill;
    std::vector<std::uint32_t> m_cellOf;
    std::vector<float> m_median;
};
