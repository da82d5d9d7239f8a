// A uniform grid over one physics step's bodies, so a body's contact search looks only
// at bodies whose boxes share a cell with its own instead of at every body. Each body
// is filed under the cells its bounding box touches, the box a little enlarged so that
// rounding in the exact shape tests never loses a pair. Bodies moved during the step are
// filed again at once. A box that is not finite, or spans many cells, is kept in a list
// every search returns; a body without a box (no shape) is never returned. Every list
// is kept in ascending index, so a search within one cell needs no sorting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/services/physics/Collider.h"

class BodyGrid {
public:
    struct Box {
        glm::vec2 low;
        glm::vec2 high;
    };

    // The enlarged box of a shape at a position; empty for a shape that touches nothing.
    static std::optional<Box> boxOf(const ColliderShape& shape, glm::vec2 position);

    // Files the bodies 0..n-1 with their boxes, forgetting what was filed before.
    void build(const std::vector<std::optional<Box>>& boxes);
    // Files body `index` again under its new box.
    void move(std::size_t index, const std::optional<Box>& box);
    // Every body from index `from` on whose box may touch `box`, in ascending index,
    // into `found`.
    void candidates(const Box& box, std::vector<std::uint32_t>& found, std::uint32_t from = 0);

    // Whether a search with box `a` and one with box `b` return the same bodies while
    // the filing stays as it is (both look at the same cells).
    bool sameSearch(const Box& a, const Box& b) const;
    // Counts every change of the filing, so a caller can tell that a search it holds is
    // still what a new search would return.
    std::uint64_t changes() const { return m_changes; }

private:
    struct CellRange {
        int x0 = 0;
        int y0 = 0;
        int x1 = -1;
        int y1 = -1;
    };
    enum class Filing : std::uint8_t { None, Cells, Everywhere };

    CellRange rangeOf(const Box& box) const;
    Filing filingOf(const std::optional<Box>& box, CellRange& range) const;
    void file(std::uint32_t index, Filing filing, const CellRange& range);
    void unfile(std::uint32_t index);
    std::vector<std::uint32_t>& cell(int x, int y) { return m_cells[static_cast<std::size_t>(y) * m_columns + x]; }

    glm::vec2 m_origin{0.0f, 0.0f};
    float m_cellSize = 1.0f;
    float m_cellsPerUnit = 1.0f;
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    std::vector<std::vector<std::uint32_t>> m_cells;
    std::vector<std::uint32_t> m_everywhere;
    std::vector<Filing> m_filing;
    std::vector<CellRange> m_ranges;
    std::uint64_t m_changes = 0;
    // Kept between builds so that a build allocates nothing once the world has settled.
    std::vector<float> m_extents;
};
