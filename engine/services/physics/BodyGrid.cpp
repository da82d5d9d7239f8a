#include "engine/services/physics/BodyGrid.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

namespace {

// A box wider than this many cells is cheaper to return always than to file.
constexpr int widestFiledBox = 8;
constexpr std::size_t mostCellsPerAxis = 1024;

bool finite(const BodyGrid::Box& box)
{
    return std::isfinite(box.low.x) && std::isfinite(box.low.y) && std::isfinite(box.high.x) &&
           std::isfinite(box.high.y);
}

} // namespace

std::optional<BodyGrid::Box> BodyGrid::boxOf(const ColliderShape& shape, glm::vec2 position)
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
    const float margin = (half.x + half.y) * 1e-3f + (std::fabs(position.x) + std::fabs(position.y)) * 1e-5f + 1e-6f;
    return Box{position - half - glm::vec2(margin), position + half + glm::vec2(margin)};
}

void BodyGrid::build(const std::vector<std::optional<Box>>& boxes)
{
    // The cell lists are emptied, not freed: a steady world files into the same cells.
    for (std::vector<std::uint32_t>& list : m_cells) {
        list.clear();
    }
    m_everywhere.clear();
    m_filing.assign(boxes.size(), Filing::None);
    m_ranges.assign(boxes.size(), CellRange{});
    ++m_changes;

    // Cells a few typical boxes wide: the median box sets the size.
    std::vector<float>& extents = m_extents;
    extents.clear();
    glm::vec2 low(0.0f, 0.0f);
    glm::vec2 high(0.0f, 0.0f);
    for (const std::optional<Box>& box : boxes) {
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
        std::nth_element(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2),
                         extents.end());
        const float span = std::max(high.x - low.x, high.y - low.y);
        m_cellSize = std::max({extents[extents.size() / 2] * 2.0f, span / static_cast<float>(mostCellsPerAxis),
                               1e-6f});
        m_origin = low;
        m_cellsPerUnit = 1.0f / m_cellSize;
        m_columns = std::min(mostCellsPerAxis, static_cast<std::size_t>((high.x - low.x) / m_cellSize) + 1);
        m_rows = std::min(mostCellsPerAxis, static_cast<std::size_t>((high.y - low.y) / m_cellSize) + 1);
    }
    m_cells.resize(m_columns * m_rows);
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        CellRange range;
        const Filing filing = filingOf(boxes[index], range);
        file(static_cast<std::uint32_t>(index), filing, range);
    }
}

void BodyGrid::move(std::size_t index, const std::optional<Box>& box)
{
    CellRange range;
    const Filing filing = filingOf(box, range);
    const CellRange& old = m_ranges[index];
    if (filing == m_filing[index] && (filing != Filing::Cells || (range.x0 == old.x0 && range.y0 == old.y0 &&
                                                                  range.x1 == old.x1 && range.y1 == old.y1))) {
        return;
    }
    unfile(static_cast<std::uint32_t>(index));
    file(static_cast<std::uint32_t>(index), filing, range);
}

bool BodyGrid::sameSearch(const Box& a, const Box& b) const
{
    const bool finiteA = finite(a);
    if (finiteA != finite(b)) {
        return false;
    }
    if (!finiteA || m_cells.empty()) {
        return true;
    }
    const CellRange rangeA = rangeOf(a);
    const CellRange rangeB = rangeOf(b);
    return rangeA.x0 == rangeB.x0 && rangeA.y0 == rangeB.y0 && rangeA.x1 == rangeB.x1 && rangeA.y1 == rangeB.y1;
}

void BodyGrid::candidates(const Box& box, std::vector<std::uint32_t>& found, std::uint32_t from)
{
    found.clear();
    if (!finite(box) || m_cells.empty()) {
        // A box that is not finite may touch anything the exact tests say it touches.
        for (std::size_t index = from; index < m_filing.size(); ++index) {
            if (m_filing[index] != Filing::None) {
                found.push_back(static_cast<std::uint32_t>(index));
            }
        }
        return;
    }
    // Each list is in ascending index: a box within one cell needs nothing more, one
    // over several cells is sorted and a body filed in several of them kept once.
    std::size_t lists = 0;
    const auto take = [&](const std::vector<std::uint32_t>& list) {
        const std::uint32_t* end = list.data() + list.size();
        const std::uint32_t* first = from == 0 ? list.data() : std::lower_bound(list.data(), end, from);
        if (first != end) {
            found.insert(found.end(), first, end);
            ++lists;
        }
    };
    const CellRange range = rangeOf(box);
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            take(cell(x, y));
        }
    }
    take(m_everywhere);
    if (lists > 1) {
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
}

BodyGrid::CellRange BodyGrid::rangeOf(const Box& box) const
{
    // Clamped into the grid: a box beyond an edge shares the edge cells with every box
    // beyond that edge, so no overlap is lost. Any mapping that never decreases along an
    // axis keeps every overlap, since filing and search use the same one.
    const auto cellOf = [](float at, std::size_t count) {
        const float highest = static_cast<float>(count - 1);
        // Truncation is the floor here: the value is clamped to be at least 0.
        return static_cast<int>(std::clamp(at, 0.0f, highest));
    };
    const auto column = [&](float x) { return cellOf((x - m_origin.x) * m_cellsPerUnit, m_columns); };
    const auto row = [&](float y) { return cellOf((y - m_origin.y) * m_cellsPerUnit, m_rows); };
    return CellRange{column(box.low.x), row(box.low.y), column(box.high.x), row(box.high.y)};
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

void BodyGrid::file(std::uint32_t index, Filing filing, const CellRange& range)
{
    ++m_changes;
    m_filing[index] = filing;
    m_ranges[index] = range;
    const auto add = [index](std::vector<std::uint32_t>& list) {
        if (list.empty() || list.back() < index) {
            list.push_back(index);
        } else {
            list.insert(std::lower_bound(list.begin(), list.end(), index), index);
        }
    };
    if (filing == Filing::Everywhere) {
        add(m_everywhere);
    } else if (filing == Filing::Cells) {
        for (int y = range.y0; y <= range.y1; ++y) {
            for (int x = range.x0; x <= range.x1; ++x) {
                add(cell(x, y));
            }
        }
    }
}

void BodyGrid::unfile(std::uint32_t index)
{
    const auto drop = [index](std::vector<std::uint32_t>& list) {
        list.erase(std::lower_bound(list.begin(), list.end(), index));
    };
    if (m_filing[index] == Filing::Everywhere) {
        drop(m_everywhere);
    } else if (m_filing[index] == Filing::Cells) {
        const CellRange& range = m_ranges[index];
        for (int y = range.y0; y <= range.y1; ++y) {
            for (int x = range.x0; x <= range.x1; ++x) {
                drop(cell(x, y));
            }
        }
    }
    m_filing[index] = Filing::None;
}
