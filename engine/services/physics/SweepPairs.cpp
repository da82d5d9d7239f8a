#include "engine/services/physics/SweepPairs.h"

#include <algorithm>

#include <glm/common.hpp>

namespace {

// A box wider than this many times the median box is tested against every box rather
// than widen every cell.
constexpr float widestCommonSweep = 4.0f;
constexpr float mostSweepCellsPerAxis = 1024.0f;
// Cells are this much wider than the widest common box, so that rounding never puts two
// overlapping boxes two cells apart.
constexpr float sweepCellSlack = 1.001f;

bool sweepFinite(const BodyGrid::Box& box)
{
    return (box.low.x - box.low.x) + (box.low.y - box.low.y) + (box.high.x - box.high.x) + (box.high.y - box.high.y) ==
           0.0f;
}

float sweepExtentOf(const BodyGrid::Box& box)
{
    return std::max(box.high.x - box.low.x, box.high.y - box.low.y);
}

// A list holds a few indices: sorting them in place beats the call of a general sort.
void sortListAscending(std::uint32_t* first, std::uint32_t* last)
{
    constexpr std::ptrdiff_t shortList = 16;
    if (last - first > shortList) {
        std::sort(first, last);
        return;
    }
    for (std::uint32_t* at = first + 1; at < last; ++at) {
        const std::uint32_t value = *at;
        std::uint32_t* to = at;
        for (; to > first && *(to - 1) > value; --to) {
            *to = *(to - 1);
        }
        *to = value;
    }
}

} // namespace

void SweepPairs::build(const std::vector<std::optional<Box>>& boxes)
{
    m_boxes = boxes;
    const std::size_t count = boxes.size();
    m_wide.clear();
    m_sorted.clear();
    m_sortedIndex.clear();
    m_pairs.clear();
    m_columns = 0;
    m_rows = 0;

    // Cells as wide as the widest common box: the median sets what is common.
    m_extents.clear();
    for (const std::optional<Box>& box : boxes) {
        if (box && sweepFinite(*box)) {
            m_extents.push_back(sweepExtentOf(*box));
        }
    }
    float widest = 0.0f;
    if (!m_extents.empty()) {
        const auto middle = m_extents.begin() + static_cast<std::ptrdiff_t>(m_extents.size() / 2);
        std::nth_element(m_extents.begin(), middle, m_extents.end());
        widest = *middle * widestCommonSweep;
    }
    const auto common = [widest](const Box& box) { return sweepFinite(box) && sweepExtentOf(box) <= widest; };
    // The cells span the low corners of the common boxes.
    float cell = 0.0f;
    glm::vec2 low(0.0f, 0.0f);
    glm::vec2 high(0.0f, 0.0f);
    bool any = false;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (!boxes[index]) {
            continue;
        }
        const Box& box = *boxes[index];
        if (!common(box)) {
            m_wide.push_back(index);
            continue;
        }
        cell = std::max(cell, sweepExtentOf(box));
        low = any ? glm::min(low, box.low) : box.low;
        high = any ? glm::max(high, box.low) : box.low;
        any = true;
    }

    if (any) {
        const glm::vec2 span = high - low;
        cell = std::max({cell * sweepCellSlack, span.x / mostSweepCellsPerAxis, span.y / mostSweepCellsPerAxis, 1e-6f});
        m_origin = low;
        m_cellsPerUnit = 1.0f / cell;
        m_columns = static_cast<int>(std::min(span.x * m_cellsPerUnit, mostSweepCellsPerAxis)) + 1;
        m_rows = static_cast<int>(std::min(span.y * m_cellsPerUnit, mostSweepCellsPerAxis)) + 1;
    }
    const auto cellOf = [this](glm::vec2 point) {
        const glm::vec2 at = (point - m_origin) * m_cellsPerUnit;
        const int column = static_cast<int>(std::min(std::max(at.x, 0.0f), static_cast<float>(m_columns - 1)));
        const int row = static_cast<int>(std::min(std::max(at.y, 0.0f), static_cast<float>(m_rows - 1)));
        return static_cast<std::uint32_t>(row * m_columns + column);
    };

    // The common boxes sorted by the cell of their low corner (counted, then placed).
    const std::size_t cells = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    m_cellStart.assign(cells + 1, 0);
    m_cellOf.assign(count, 0);
    for (std::uint32_t index = 0; index < count; ++index) {
        if (boxes[index] && common(*boxes[index])) {
            m_cellOf[index] = cellOf(boxes[index]->low);
            ++m_cellStart[m_cellOf[index] + 1];
        }
    }
    for (std::size_t at = 0; at < cells; ++at) {
        m_cellStart[at + 1] += m_cellStart[at];
    }
    m_sorted.resize(m_cellStart[cells]);
    m_sortedIndex.resize(m_cellStart[cells]);
    m_fill.assign(m_cellStart.begin(), m_cellStart.end() - 1);
    for (std::uint32_t index = 0; index < count; ++index) {
        if (boxes[index] && common(*boxes[index])) {
            const std::uint32_t at = m_fill[m_cellOf[index]]++;
            m_sorted[at] = *boxes[index];
            m_sortedIndex[at] = index;
        }
    }

    // Two overlapping common boxes have their low corners at most a cell apart on each
    // axis: each pair is met once, from its cell and the four neighbours ahead of it, the
    // cell to the right and the three below. The cells of a row lie one after another, so
    // the boxes after this one in its cell and the next are one run, those of the three
    // cells below another.
    const auto meet = [this](std::uint32_t a, std::uint32_t first, std::uint32_t last) {
        const Box& box = m_sorted[a];
        for (std::uint32_t b = first; b < last; ++b) {
            if (BodyGrid::mayTouch(box, m_sorted[b])) {
                m_pairs.push_back({m_sortedIndex[a], m_sortedIndex[b]});
            }
        }
    };
    for (int row = 0; row < m_rows; ++row) {
        const std::size_t rowStart = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns);
        for (int column = 0; column < m_columns; ++column) {
            const std::size_t here = rowStart + static_cast<std::size_t>(column);
            const std::uint32_t sameRowEnd = m_cellStart[column + 1 < m_columns ? here + 2 : here + 1];
            std::uint32_t belowFirst = 0;
            std::uint32_t belowLast = 0;
            if (row + 1 < m_rows) {
                const std::size_t below = here + static_cast<std::size_t>(m_columns);
                belowFirst = m_cellStart[column > 0 ? below - 1 : below];
                belowLast = m_cellStart[column + 1 < m_columns ? below + 2 : below + 1];
            }
            for (std::uint32_t a = m_cellStart[here]; a < m_cellStart[here + 1]; ++a) {
                meet(a, a + 1, sameRowEnd);
                meet(a, belowFirst, belowLast);
            }
        }
    }
    // The wide boxes against every box; two wide ones from the first of them only.
    m_isWide.assign(count, 0);
    for (const std::uint32_t index : m_wide) {
        m_isWide[index] = 1;
    }
    for (const std::uint32_t wide : m_wide) {
        const Box& box = *boxes[wide];
        for (std::uint32_t other = 0; other < count; ++other) {
            if (other == wide || !boxes[other] || (m_isWide[other] != 0 && other < wide)) {
                continue;
            }
            if (BodyGrid::mayTouch(box, *boxes[other])) {
                m_pairs.push_back({wide, other});
            }
        }
    }

    // The lists, each pair in both, each list ascending (counted, then placed, then sorted).
    m_listStart.assign(count + 1, 0);
    for (const Pair& pair : m_pairs) {
        ++m_listStart[pair.first + 1];
        ++m_listStart[pair.second + 1];
    }
    for (std::size_t at = 0; at < count; ++at) {
        m_listStart[at + 1] += m_listStart[at];
    }
    m_items.resize(m_listStart[count]);
    m_fill.assign(m_listStart.begin(), m_listStart.end() - 1);
    for (const Pair& pair : m_pairs) {
        m_items[m_fill[pair.first]++] = pair.second;
        m_items[m_fill[pair.second]++] = pair.first;
    }
    for (std::size_t index = 0; index < count; ++index) {
        sortListAscending(m_items.data() + m_listStart[index], m_items.data() + m_listStart[index + 1]);
    }
}

void SweepPairs::appendTouching(const Box& box, std::vector<std::uint32_t>& out) const
{
    if (!sweepFinite(box)) {
        // Such a box has no cells: every box is tested.
        for (std::uint32_t index = 0; index < m_boxes.size(); ++index) {
            if (m_boxes[index] && BodyGrid::mayTouch(box, *m_boxes[index])) {
                out.push_back(index);
            }
        }
        return;
    }
    if (m_columns > 0) {
        // A common box that overlaps this one has its low corner at most a cell to the left
        // of or below this one's, and no further than this one's high corner.
        const glm::vec2 low = (box.low - m_origin) * m_cellsPerUnit - glm::vec2(1.0f, 1.0f);
        const glm::vec2 high = (box.high - m_origin) * m_cellsPerUnit;
        const auto clampTo = [](float at, int cells) {
            return static_cast<int>(std::min(std::max(at, 0.0f), static_cast<float>(cells - 1)));
        };
        const int x0 = clampTo(low.x, m_columns);
        const int x1 = clampTo(high.x, m_columns);
        const int y0 = clampTo(low.y, m_rows);
        const int y1 = clampTo(high.y, m_rows);
        for (int y = y0; y <= y1; ++y) {
            const std::size_t first = static_cast<std::size_t>(y * m_columns + x0);
            const std::size_t last = static_cast<std::size_t>(y * m_columns + x1);
            for (std::uint32_t at = m_cellStart[first]; at < m_cellStart[last + 1]; ++at) {
                if (BodyGrid::mayTouch(box, m_sorted[at])) {
                    out.push_back(m_sortedIndex[at]);
                }
            }
        }
    }
    for (const std::uint32_t wide : m_wide) {
        if (BodyGrid::mayTouch(box, *m_boxes[wide])) {
            out.push_back(wide);
        }
    }
}
