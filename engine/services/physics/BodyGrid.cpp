/*
 * Builds and maintains the grid. build takes the step's entries, sizes square cells from the
 * median box extent within a limit of 1024 cells per axis, and files each entry. move refiles one
 * entry only when its cells or filing kind change. Cell lists hold up to seven listings in place
 * and spill into vectors that are reused across builds.
 */
#include "engine/services/physics/BodyGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/common.hpp>

namespace {

// A box wider than this many cells is cheaper to return always than to file.
constexpr int widestFiledBox = 8;
constexpr std::size_t mostCellsPerAxis = 1024;

} // namespace

void BodyGrid::build(std::vector<Entry>& entries)
{
    // The cells are emptied, their spilled lists kept: a steady world files into the same cells.
    std::fill(m_cells.begin(), m_cells.end(), Cell());
    for (std::size_t spill = 0; spill < m_spillsUsed; ++spill) {
        m_spills[spill].clear();
    }
    m_spillsUsed = 0;
    m_everywhere.clear();
    m_entries.swap(entries);
    m_filing.assign(m_entries.size(), Filing::None);
    m_ranges.assign(m_entries.size(), CellRange{});
    ++m_changes;

    // Cells a few typical boxes wide: the median box sets the size.
    std::vector<float>& extents = m_extents;
    extents.clear();
    glm::vec2 low(0.0f, 0.0f);
    glm::vec2 high(0.0f, 0.0f);
    for (const Entry& entry : m_entries) {
        const std::optional<Box> box = boxOf(entry.shape, entry.position);
        // Shapeless entries and non-finite boxes play no part in sizing. The first usable box
        // seeds the bounds, so the (0, 0) start never widens them.
        if (!box || !finite(*box)) {
            continue;
        }
        if (extents.empty()) {
            low = box->low;
            high = box->high;
        }
        low = glm::min(low, box->low);
        high = glm::max(high, box->high);
        extents.push_back(std::max(box->high.x - box->low.x, box->high.y - box->low.y));
    }
    m_columns = 0;
    m_rows = 0;
    if (!extents.empty()) {
        // The median is found in linear time. For example, extents 1, 2 and 10 give 2, so cells
        // are 4 wide unless the span term is larger.
        std::nth_element(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2),
                         extents.end());
        const float span = std::max(high.x - low.x, high.y - low.y);
        m_cellSize = std::max({extents[extents.size() / 2] * 2.0f, span / static_cast<float>(mostCellsPerAxis),
                               1e-6f});
        m_origin = low;
        m_cellsPerUnit = 1.0f / m_cellSize;
        // The +1 covers a box that ends on the far edge. The min catches the case where span /
        // cellSize is exactly 1024, which would otherwise give 1025.
        m_columns = std::min(mostCellsPerAxis, static_cast<std::size_t>((high.x - low.x) / m_cellSize) + 1);
        m_rows = std::min(mostCellsPerAxis, static_cast<std::size_t>((high.y - low.y) / m_cellSize) + 1);
        m_lastColumn = static_cast<float>(m_columns - 1);
        m_lastRow = static_cast<float>(m_rows - 1);
    }
    m_cells.resize(m_columns * m_rows);
    for (const Entry& entry : m_entries) {
        CellRange range;
        const Filing filing = filingOf(boxOf(entry.shape, entry.position), range);
        file(entry, filing, range);
    }
}

void BodyGrid::move(std::uint32_t index, glm::vec2 position)
{
    Entry& entry = m_entries[index];
    // Bit for bit, so that the copy is exactly what the components hold.
    if (std::memcmp(&entry.position, &position, sizeof position) == 0) {
        return;
    }
    entry.position = position;
    CellRange range;
    const Filing filing = filingOf(boxOf(entry.shape, position), range);
    // When the kind and the cells are the same, nothing is refiled and the change count stays as
    // it is, so moves within a cell cost no list work.
    if (filing == m_filing[index] && (filing != Filing::Cells || range == m_ranges[index])) {
        return;
    }
    unfile(index);
    file(entry, filing, range);
}

BodyGrid::Filing BodyGrid::filingOf(const std::optional<Box>& box, CellRange& range) const
{
    if (!box) {
        return Filing::None;
    }
    if (!finite(*box) || m_cells.empty()) {
        return Filing::Everywhere;
    }
    range = rangeOf(*box);
    if (range.x1 - range.x0 >= widestFiledBox || range.y1 - range.y0 >= widestFiledBox) {
        return Filing::Everywhere;
    }
    return Filing::Cells;
}

void BodyGrid::file(const Entry& entry, Filing filing, const CellRange& range)
{
    ++m_changes;
    m_filing[entry.index] = filing;
    m_ranges[entry.index] = range;
    if (filing == Filing::Everywhere) {
        m_everywhere.push_back(entry.index);
    } else if (filing == Filing::Cells) {
        for (int y = range.y0; y <= range.y1; ++y) {
            for (int x = range.x0; x <= range.x1; ++x) {
                // Each listing carries the range's first column and row, which forEachCandidate
                // uses to take the entry from just one cell.
                add(cell(x, y),
                    Listed{entry.index, static_cast<std::uint16_t>(range.x0), static_cast<std::uint16_t>(range.y0)});
            }
        }
    }
}

void BodyGrid::unfile(std::uint32_t index)
{
    // The lists keep no order: the last entry takes the place of the one dropped.
    if (m_filing[index] == Filing::Everywhere) {
        *std::find(m_everywhere.begin(), m_everywhere.end(), index) = m_everywhere.back();
        m_everywhere.pop_back();
    } else if (m_filing[index] == Filing::Cells) {
        // The range stored at filing time names the cells to clear, so unfile must run before file
        // overwrites it, as it does in move.
        const CellRange& range = m_ranges[index];
        for (int y = range.y0; y <= range.y1; ++y) {
            for (int x = range.x0; x <= range.x1; ++x) {
                drop(cell(x, y), index);
            }
        }
    }
    m_filing[index] = Filing::None;
}

void BodyGrid::add(Cell& cell, const Listed& listed)
{
    if (cell.spill == Cell::noSpill && cell.count < Cell::inPlace) {
        cell.listed[cell.count++] = listed;
        return;
    }
    if (cell.spill == Cell::noSpill) {
        if (m_spillsUsed == m_spills.size()) {
            m_spills.emplace_back();
        }
        // Spill lists are reused in order from earlier builds; a new one is allocated only when
        // more cells spill than ever before.
        cell.spill = static_cast<std::uint32_t>(m_spillsUsed++);
        // The in-place listings move over too, so a spilled cell's whole list lives in its vector
        // and count equals the vector's size.
        m_spills[cell.spill].assign(cell.listed, cell.listed + cell.count);
    }
    m_spills[cell.spill].push_back(listed);
    ++cell.count;
}

void BodyGrid::drop(Cell& cell, std::uint32_t index)
{
    // The lists keep no order: the last entry takes the place of the one dropped.
    Listed* first = cell.spill == Cell::noSpill ? cell.listed : m_spills[cell.spill].data();
    Listed* last = first + cell.count - 1;
    // The search stops before the last listing. If that is the one dropped, find_if returns it and
    // the self-copy changes nothing before count shrinks.
    Listed* found = std::find_if(first, last, [index](const Listed& listed) { return listed.index == index; });
    *found = *last;
    --cell.count;
    // A spilled cell stays spilled even at seven or fewer listings; only the next build restores
    // in-place storage.
    if (cell.spill != Cell::noSpill) {
        m_spills[cell.spill].pop_back();
    }
}
