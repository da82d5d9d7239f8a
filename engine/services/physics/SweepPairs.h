// The pairs among a set of boxes that may overlap, found at once for one physics step:
// each body's box is the room it may take during the step, so that its search for
// contacts walks a short list made before the step instead of a grid kept up to date
// through it. The boxes are sorted into a uniform grid of cells at least as wide as the
// common boxes, each pair looked at once from the cell of one box and its forward
// neighbours; the few boxes wider than a cell, or not finite, are tested against every
// box. A box may also be asked about afterwards (appendTouching) for a body that left
// its room. Nothing is kept between builds but the storage.
#pragma once

#include <cstddef>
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
    // The boxes that may overlap box `index`, ascending, without `index` itself.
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

    std::vector<std::optional<Box>> m_boxes;
    // The boxes of common size by cell (the cell of their low corner), with their indices.
    std::vector<Box> m_sorted;
    std::vector<std::uint32_t> m_sortedIndex;
    std::vector<std::uint32_t> m_cellStart;
    std::vector<std::uint32_t> m_cellOf;
    // The other boxes: wider than a cell, or not finite.
    std::vector<std::uint32_t> m_wide;
    glm::vec2 m_origin{0.0f, 0.0f};
    float m_cellsPerUnit = 1.0f;
    int m_columns = 0;
    int m_rows = 0;
    // The pairs found, then the lists: box i's are m_items[m_listStart[i] ..
    // m_listStart[i + 1]).
    std::vector<Pair> m_pairs;
    std::vector<std::uint32_t> m_listStart;
    std::vector<std::uint32_t> m_items;
    // Kept between builds so that a build allocates nothing once the world has settled.
    std::vector<std::uint32_t> m_fill;
    std::vector<std::uint8_t> m_isWide;
    std::vector<float> m_extents;
};
