#include "engine/services/physics/SweepPairs.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

namespace {

// Boxes up to this many times the median width are common; the cells are as wide as the
// widest of them, so each common box meets only the boxes of its cell and the next.
constexpr float widestCommonSweep = 1.25f;
constexpr float mostSweepCellsPerAxis = 1024.0f;
// Cells are this much wider than the widest common box, so that rounding never puts two
// overlapping boxes two cells apart.
constexpr float sweepCellSlack = 1.001f;
// The most cells a level has for each of its common boxes.
constexpr float cellsPerSweep = 4.0f;
// So few boxes meet each other without a grid.
constexpr std::size_t fewSweeps = 16;
// The most pairs listed: boxes heaped on one spot could make lists that fill the memory.
constexpr std::size_t mostPairsPerBox = 64;
constexpr std::size_t mostPairsAtLeast = 4096;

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
    // An empty list may be two null pointers (no list of the build has an item yet), and
    // nothing may be added to a null pointer.
    if (last - first < 2) {
        return;
    }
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
    m_pairs.clear();
    m_complete = true;
    m_mostPairs = mostPairsPerBox * count + mostPairsAtLeast;
    m_unbounded.clear();
    m_finite.clear();
    m_levelsUsed = 0;
    // The width of each finite box; a box that is not finite is marked by a negative one.
    m_extents.assign(count, 0.0f);
    for (std::uint32_t index = 0; index < count; ++index) {
        if (!boxes[index]) {
            continue;
        }
        if (sweepFinite(*boxes[index])) {
            m_finite.push_back(index);
            m_extents[index] = sweepExtentOf(*boxes[index]);
        } else {
            m_unbounded.push_back(index);
            m_extents[index] = -1.0f;
        }
    }
    if (!m_finite.empty()) {
        sortLevel(0, m_finite);
    }
    // A box that is not finite against every box; two of them from the first only.
    for (std::size_t at = 0; at < m_unbounded.size() && m_complete; ++at) {
        const std::uint32_t unbounded = m_unbounded[at];
        const Box& box = *boxes[unbounded];
        for (std::uint32_t other = 0; other < count && m_complete; ++other) {
            if (other == unbounded || !boxes[other] || (m_extents[other] < 0.0f && other < unbounded)) {
                continue;
            }
            if (BodyGrid::mayTouch(box, *boxes[other])) {
                addPair(unbounded, other);
            }
        }
    }

    // The lists, each pair in both, each list ascending (counted, then placed, then sorted).
    m_listStart.assign(count + 1, 0);
    if (!m_complete) {
        m_items.clear();
        return;
    }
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

void SweepPairs::sortLevel(std::size_t depth, const std::vector<std::uint32_t>& indices)
{
    // Levels live in a deque: sorting the next level adds one without moving this one.
    if (m_levels.size() <= depth) {
        m_levels.emplace_back();
    }
    Level& level = m_levels[depth];
    m_levelsUsed = depth + 1;
    level.sorted.clear();
    level.sortedIndex.clear();
    level.wider.clear();
    level.columns = 0;
    level.rows = 0;

    if (indices.size() <= fewSweeps) {
        // Every box of the level against every other after it.
        for (const std::uint32_t index : indices) {
            level.sorted.push_back(*m_boxes[index]);
            level.sortedIndex.push_back(index);
        }
        for (std::size_t a = 0; a < level.sorted.size() && m_complete; ++a) {
            for (std::size_t b = a + 1; b < level.sorted.size(); ++b) {
                if (BodyGrid::mayTouch(level.sorted[a], level.sorted[b])) {
                    addPair(level.sortedIndex[a], level.sortedIndex[b]);
                }
            }
        }
        return;
    }

    // The common boxes: up to a little above the median width.
    m_median.clear();
    for (const std::uint32_t index : indices) {
        m_median.push_back(m_extents[index]);
    }
    const auto middle = m_median.begin() + static_cast<std::ptrdiff_t>(m_median.size() / 2);
    std::nth_element(m_median.begin(), middle, m_median.end());
    const float widest = *middle * widestCommonSweep;
    float cell = 0.0f;
    glm::vec2 low(0.0f, 0.0f);
    glm::vec2 high(0.0f, 0.0f);
    bool any = false;
    for (const std::uint32_t index : indices) {
        if (m_extents[index] > widest) {
            level.wider.push_back(index);
            continue;
        }
        const Box& box = *m_boxes[index];
        cell = std::max(cell, m_extents[index]);
        low = any ? glm::min(low, box.low) : box.low;
        high = any ? glm::max(high, box.low) : box.low;
        any = true;
    }

    // Cells as wide as the widest common box, over the span of their low corners, but no
    // more cells than a few a box: a few small boxes far apart would otherwise cost a walk
    // over a wide empty grid.
    const glm::vec2 span = high - low;
    const float cellsWanted = cellsPerSweep * static_cast<float>(indices.size() - level.wider.size());
    level.cell = std::max({cell * sweepCellSlack, span.x / mostSweepCellsPerAxis, span.y / mostSweepCellsPerAxis,
                           std::sqrt(span.x * span.y / cellsWanted), std::max(span.x, span.y) / cellsWanted, 1e-6f});
    level.origin = low;
    level.cellsPerUnit = 1.0f / level.cell;
    level.columns = static_cast<int>(std::min(span.x * level.cellsPerUnit, mostSweepCellsPerAxis)) + 1;
    level.rows = static_cast<int>(std::min(span.y * level.cellsPerUnit, mostSweepCellsPerAxis)) + 1;
    const auto cellOf = [&level](glm::vec2 point) {
        const glm::vec2 at = (point - level.origin) * level.cellsPerUnit;
        const int column = static_cast<int>(std::min(std::max(at.x, 0.0f), static_cast<float>(level.columns - 1)));
        const int row = static_cast<int>(std::min(std::max(at.y, 0.0f), static_cast<float>(level.rows - 1)));
        return static_cast<std::uint32_t>(row * level.columns + column);
    };

    // Sorted by the cell of their low corner (counted, then placed).
    const std::size_t cells = static_cast<std::size_t>(level.columns) * static_cast<std::size_t>(level.rows);
    level.cellStart.assign(cells + 1, 0);
    m_cellOf.clear();
    for (const std::uint32_t index : indices) {
        if (m_extents[index] <= widest) {
            m_cellOf.push_back(cellOf(m_boxes[index]->low));
            ++level.cellStart[m_cellOf.back() + 1];
        }
    }
    for (std::size_t at = 0; at < cells; ++at) {
        level.cellStart[at + 1] += level.cellStart[at];
    }
    level.sorted.resize(level.cellStart[cells]);
    level.sortedIndex.resize(level.cellStart[cells]);
    m_fill.assign(level.cellStart.begin(), level.cellStart.end() - 1);
    std::size_t common = 0;
    for (const std::uint32_t index : indices) {
        if (m_extents[index] <= widest) {
            const std::uint32_t at = m_fill[m_cellOf[common++]]++;
            level.sorted[at] = *m_boxes[index];
            level.sortedIndex[at] = index;
        }
    }

    // Two overlapping common boxes have their low corners at most a cell apart on each
    // axis: each pair is met once, from its cell and the four neighbours ahead of it, the
    // cell to the right and the three below. The cells of a row lie one after another, so
    // the boxes after this one in its cell and the next are one run, those of the three
    // cells below another.
    const auto meet = [this, &level](std::uint32_t a, std::uint32_t first, std::uint32_t last) {
        const Box& box = level.sorted[a];
        for (std::uint32_t b = first; b < last; ++b) {
            if (BodyGrid::mayTouch(box, level.sorted[b])) {
                addPair(level.sortedIndex[a], level.sortedIndex[b]);
            }
        }
    };
    for (int row = 0; row < level.rows && m_complete; ++row) {
        const std::size_t rowStart = static_cast<std::size_t>(row) * static_cast<std::size_t>(level.columns);
        for (int column = 0; column < level.columns; ++column) {
            const std::size_t here = rowStart + static_cast<std::size_t>(column);
            const std::uint32_t sameRowEnd = level.cellStart[column + 1 < level.columns ? here + 2 : here + 1];
            std::uint32_t belowFirst = 0;
            std::uint32_t belowLast = 0;
            if (row + 1 < level.rows) {
                const std::size_t below = here + static_cast<std::size_t>(level.columns);
                belowFirst = level.cellStart[column > 0 ? below - 1 : below];
                belowLast = level.cellStart[column + 1 < level.columns ? below + 2 : below + 1];
            }
            for (std::uint32_t a = level.cellStart[here]; a < level.cellStart[here + 1]; ++a) {
                meet(a, a + 1, sameRowEnd);
                meet(a, belowFirst, belowLast);
            }
        }
    }

    // The wider boxes meet the common ones through the cells, and each other on the next
    // level, which is sorted even when the budget is spent: appendTouching asks every level.
    for (std::size_t at = 0; at < level.wider.size() && m_complete; ++at) {
        const std::uint32_t index = level.wider[at];
        forEachTouching(level, *m_boxes[index], [&](std::uint32_t other) { addPair(index, other); });
    }
    if (!level.wider.empty()) {
        sortLevel(depth + 1, level.wider);
    }
}

bool SweepPairs::addPair(std::uint32_t a, std::uint32_t b)
{
    if (m_pairs.size() >= m_mostPairs) {
        m_complete = false;
        return false;
    }
    m_pairs.push_back({a, b});
    return true;
}

template<class Found>
void SweepPairs::forEachTouching(const Level& level, const Box& box, Found&& found) const
{
    if (level.columns == 0) {
        for (std::size_t at = 0; at < level.sorted.size(); ++at) {
            if (BodyGrid::mayTouch(box, level.sorted[at])) {
                found(level.sortedIndex[at]);
            }
        }
        return;
    }
    // A common box that overlaps this one has its low corner at most a cell to the left of
    // or below this one's, and no further than this one's high corner.
    const glm::vec2 low = (box.low - level.origin) * level.cellsPerUnit - glm::vec2(1.0f, 1.0f);
    const glm::vec2 high = (box.high - level.origin) * level.cellsPerUnit;
    const auto clampTo = [](float at, int cells) {
        return static_cast<int>(std::min(std::max(at, 0.0f), static_cast<float>(cells - 1)));
    };
    const int x0 = clampTo(low.x, level.columns);
    const int x1 = clampTo(high.x, level.columns);
    const int y0 = clampTo(low.y, level.rows);
    const int y1 = clampTo(high.y, level.rows);
    for (int y = y0; y <= y1; ++y) {
        const std::size_t first = static_cast<std::size_t>(y * level.columns + x0);
        const std::size_t last = static_cast<std::size_t>(y * level.columns + x1);
        for (std::uint32_t at = level.cellStart[first]; at < level.cellStart[last + 1]; ++at) {
            if (BodyGrid::mayTouch(box, level.sorted[at])) {
                found(level.sortedIndex[at]);
            }
        }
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
    for (std::size_t depth = 0; depth < m_levelsUsed; ++depth) {
        forEachTouching(m_levels[depth], box, [&out](std::uint32_t index) { out.push_back(index); });
    }
    for (const std::uint32_t unbounded : m_unbounded) {
        if (BodyGrid::mayTouch(box, *m_boxes[unbounded])) {
            out.push_back(unbounded);
        }
    }
}
