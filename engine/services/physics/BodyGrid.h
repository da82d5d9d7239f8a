// A uniform grid over one physics step's obstacles, so a body's contact search looks only
// at entries whose boxes share a cell with its own instead of at every entry. Each entry
// is filed under the cells its bounding box touches, the box a little enlarged so that
// rounding never loses a pair. The grid keeps each entry's shape and position, so a
// search can run the exact test on a small array before reaching into the components;
// these are only as fresh as the last move, and an entry moved during the step is moved
// here at once. A box that is not finite, or spans many cells, is kept in a list every
// search returns; an entry without a shape is never returned. The lists keep no order
// (filing is a push and a swap), nor does a search, which takes an entry over several of
// its cells from the first of them only.
#pragma once

#include <algorithm>
#include <cmath>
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
    struct Entry {
        std::uint32_t index;
        glm::vec2 position;
        ColliderShape shape;
    };

    // The enlarged box of a shape at a position; empty for a shape that touches nothing.
    // Inline: every move and every search takes one.
    static std::optional<Box> boxOf(const ColliderShape& shape, glm::vec2 position)
    {
        glm::vec2 half(0.0f, 0.0f);
        switch (shape.form) {
        case ColliderShape::Form::None:
            return std::nullopt;
        case ColliderShape::Form::Circle:
            half = glm::vec2(std::fabs(shape.radius), std::fabs(shape.radius));
            break;
        case ColliderShape::Form::Rectangle:
            half = glm::vec2(std::fabs(shape.size.x), std::fabs(shape.size.y)) / 2.0f;
            break;
        }
        // The exact tests round at a few parts in ten million; this margin is far above it.
        const float margin =
            (half.x + half.y) * 1e-3f + (std::fabs(position.x) + std::fabs(position.y)) * 1e-5f + 1e-6f;
        return Box{position - half - glm::vec2(margin), position + half + glm::vec2(margin)};
    }

    // Whether shapes inside these enlarged boxes may overlap: false only when they
    // surely do not. A box that is not finite may touch anything.
    static bool mayTouch(const Box& a, const Box& b)
    {
        // Written so that any NaN makes every comparison false, and the answer true.
        return !(a.low.x > b.high.x || b.low.x > a.high.x || a.low.y > b.high.y || b.low.y > a.high.y);
    }

    // Files the entries 0..n-1 (entries[i].index is i), forgetting what was filed before.
    // Takes the entries, handing back the storage of the ones it held for the next build.
    void build(std::vector<Entry>& entries);
    // Entry `index` now stands at `position`.
    void move(std::uint32_t index, glm::vec2 position);
    const Entry& entry(std::uint32_t index) const { return m_entries[index]; }

    // The cells a search for `box` looks at; two boxes with equal Cells find the same
    // entries while the filing stays as it is.
    struct Cells {
        int x0 = 0;
        int y0 = 0;
        int x1 = -1;
        int y1 = -1;
        // Every filed entry (a box that is not finite, or a grid without cells).
        bool all = false;

        bool operator==(const Cells& other) const
        {
            return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1 && all == other.all;
        }
        bool operator!=(const Cells& other) const { return !(*this == other); }
    };
    // Inline, as is what it calls: every search and every move takes one.
    Cells cellsOf(const Box& box) const
    {
        Cells cells;
        if (!finite(box) || m_cells.empty()) {
            cells.all = true;
            return cells;
        }
        const CellRange range = rangeOf(box);
        cells.x0 = range.x0;
        cells.y0 = range.y0;
        cells.x1 = range.x1;
        cells.y1 = range.y1;
        return cells;
    }
    // Calls visit(index) for every entry whose box may touch a box of these cells, each
    // once, in no particular order. Inline: it runs for every body of every step.
    template<class Visit>
    void forEachCandidate(const Cells& cells, Visit&& visit) const
    {
        if (cells.all) {
            // A box that is not finite may touch anything the exact tests say it touches.
            for (std::size_t index = 0; index < m_filing.size(); ++index) {
                if (m_filing[index] != Filing::None) {
                    visit(static_cast<std::uint32_t>(index));
                }
            }
            return;
        }
        // An entry over several of the cells looked at is taken from the first of them: in
        // the first column looked at wherever it begins, in a later column only where it
        // begins; the same for rows.
        for (int y = cells.y0; y <= cells.y1; ++y) {
            for (int x = cells.x0; x <= cells.x1; ++x) {
                const Cell& listing = cell(x, y);
                const Listed* first = begin(listing);
                const Listed* last = first + listing.count;
                if (x == cells.x0 && y == cells.y0) {
                    for (const Listed* listed = first; listed != last; ++listed) {
                        visit(listed->index);
                    }
                    continue;
                }
                for (const Listed* listed = first; listed != last; ++listed) {
                    if ((x == cells.x0 || listed->column == x) && (y == cells.y0 || listed->row == y)) {
                        visit(listed->index);
                    }
                }
            }
        }
        for (const std::uint32_t index : m_everywhere) {
            visit(index);
        }
    }
    // Counts every change of the filing, so a caller can tell that a search it holds is
    // still what a new search would return.
    std::uint64_t changes() const { return m_changes; }

private:
    struct CellRange {
        int x0 = 0;
        int y0 = 0;
        int x1 = -1;
        int y1 = -1;

        bool operator==(const CellRange& other) const
        {
            return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
        }
    };
    enum class Filing : std::uint8_t { None, Cells, Everywhere };

    static bool finite(const Box& box)
    {
        // x - x is 0 for every finite x and NaN for an infinity or a NaN: one test for all four.
        return (box.low.x - box.low.x) + (box.low.y - box.low.y) + (box.high.x - box.high.x) +
                   (box.high.y - box.high.y) ==
               0.0f;
    }
    CellRange rangeOf(const Box& box) const
    {
        // Clamped into the grid: a box beyond an edge shares the edge cells with every box
        // beyond that edge, so no overlap is lost. Any mapping that never decreases along an
        // axis keeps every overlap, since filing and search use the same one.
        // Truncation is the floor here: the value is clamped to be at least 0.
        // Boxes reach here finite, so min and max clamp as std::clamp would, without branches.
        const glm::vec2 low = (box.low - m_origin) * m_cellsPerUnit;
        const glm::vec2 high = (box.high - m_origin) * m_cellsPerUnit;
        const auto cellOf = [](float at, float highest) {
            return static_cast<int>(std::min(std::max(at, 0.0f), highest));
        };
        return CellRange{cellOf(low.x, m_lastColumn), cellOf(low.y, m_lastRow), cellOf(high.x, m_lastColumn),
                         cellOf(high.y, m_lastRow)};
    }
    Filing filingOf(const std::optional<Box>& box, CellRange& range) const;
    void file(const Entry& entry, Filing filing, const CellRange& range);
    void unfile(std::uint32_t index);
    // An entry as a cell lists it, with the first cell it is filed under.
    struct Listed {
        std::uint32_t index;
        std::uint16_t column;
        std::uint16_t row;
    };
    // A cell's list, held in the cell itself up to a cache line's worth and in a list
    // of its own beyond that, so that a search reads one line per cell.
    struct Cell {
        static constexpr std::uint32_t inPlace = 7;
        static constexpr std::uint32_t noSpill = ~std::uint32_t{0};
        std::uint32_t count = 0;
        std::uint32_t spill = noSpill;
        Listed listed[inPlace];
    };

    Cell& cell(int x, int y) { return m_cells[static_cast<std::size_t>(y) * m_columns + x]; }
    const Cell& cell(int x, int y) const { return m_cells[static_cast<std::size_t>(y) * m_columns + x]; }
    const Listed* begin(const Cell& cell) const
    {
        return cell.spill == Cell::noSpill ? cell.listed : m_spills[cell.spill].data();
    }
    void add(Cell& cell, const Listed& listed);
    void drop(Cell& cell, std::uint32_t index);

    glm::vec2 m_origin{0.0f, 0.0f};
    float m_cellSize = 1.0f;
    float m_cellsPerUnit = 1.0f;
    // The highest column and row, as floats for the clamp.
    float m_lastColumn = 0.0f;
    float m_lastRow = 0.0f;
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    // Every entry by index, as last filed or moved.
    std::vector<Entry> m_entries;
    std::vector<Cell> m_cells;
    // The lists of the cells that outgrew their place; kept, emptied, between builds.
    std::vector<std::vector<Listed>> m_spills;
    std::size_t m_spillsUsed = 0;
    std::vector<std::uint32_t> m_everywhere;
    std::vector<Filing> m_filing;
    std::vector<CellRange> m_ranges;
    std::uint64_t m_changes = 0;
    // Kept between builds so that a build allocates nothing once the world has settled.
    std::vector<float> m_extents;
};
