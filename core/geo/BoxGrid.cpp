#include "core/geo/BoxGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// A rectangle covering more cells than this is a candidate of every query: a few large
// rectangles cost a test each, while spreading them over their cells could cost memory in
// proportion to the square of their number.
constexpr std::int64_t kMostCellsPerBox = 64;
// Cells along one side at most.
constexpr double kMostPerSide = 4096.0;

bool Placeable(const GeoRect& box) {
    const double values[] = {box.north, box.south, box.west, box.east};
    for (const double v : values) {
        if (!(std::fabs(v) <= CBoxGrid::kLimit)) {
            return false; // not a number, infinite or beyond the limit
        }
    }
    return box.west <= box.east && box.south <= box.north;
}

bool HasNaN(const GeoRect& r) {
    return std::isnan(r.north) || std::isnan(r.south) || std::isnan(r.west) || std::isnan(r.east);
}

double Median(std::vector<double>& values) {
    if (values.empty()) {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Cells along one side for an extent of the centres and a wished cell size (at least one).
int CellsAlong(double extent, double cellSize) {
    return static_cast<int>(std::min(std::floor(extent / cellSize), kMostPerSide - 1.0)) + 1;
}

} // namespace

// ---- candidates ----

void CBoxGrid::Candidates::Reset(int size, bool all) {
    m_size = std::max(size, 0);
    m_bits.assign((static_cast<std::size_t>(m_size) + 63) / 64, all ? ~std::uint64_t{0} : 0);
    if (all && m_size % 64 != 0) {
        m_bits.back() = (std::uint64_t{1} << (m_size % 64)) - 1;
    }
}

bool CBoxGrid::Candidates::Contains(int index) const {
    return index >= 0 && index < m_size &&
           ((m_bits[static_cast<std::size_t>(index) >> 6] >> (index & 63)) & 1) != 0;
}

int CBoxGrid::Candidates::Next(int index) const {
    index = std::max(index, 0);
    if (index >= m_size) {
        return -1;
    }
    std::size_t word = static_cast<std::size_t>(index) >> 6;
    std::uint64_t bits = m_bits[word] & (~std::uint64_t{0} << (index & 63));
    while (bits == 0) {
        if (++word >= m_bits.size()) {
            return -1;
        }
        bits = m_bits[word];
    }
    return static_cast<int>(word * 64) + std::countr_zero(bits);
}

int CBoxGrid::Candidates::Previous(int index) const {
    index = std::min(index, m_size - 1);
    if (index < 0) {
        return -1;
    }
    std::size_t word = static_cast<std::size_t>(index) >> 6;
    const int bit = index & 63;
    std::uint64_t bits =
        m_bits[word] & (bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1);
    while (bits == 0) {
        if (word == 0) {
            return -1;
        }
        bits = m_bits[--word];
    }
    return static_cast<int>(word * 64) + 63 - std::countl_zero(bits);
}

int CBoxGrid::Candidates::Count() const {
    int count = 0;
    for (const std::uint64_t bits : m_bits) {
        count += std::popcount(bits);
    }
    return count;
}

// ---- grid ----

void CBoxGrid::Clear() {
    m_size = 0;
    m_columns = 0;
    m_rows = 0;
    m_starts.clear();
    m_entries.clear();
    m_everywhere.clear();
}

int CBoxGrid::ColumnOf(double x) const {
    const double t = (x - m_west) * m_perColumn;
    if (!(t > 0.0)) {
        return 0;
    }
    return t >= m_columns ? m_columns - 1 : static_cast<int>(t);
}

int CBoxGrid::RowOf(double y) const {
    const double t = (y - m_south) * m_perRow;
    if (!(t > 0.0)) {
        return 0;
    }
    return t >= m_rows ? m_rows - 1 : static_cast<int>(t);
}

void CBoxGrid::Build(std::span<const GeoRect> boxes) {
    Clear();
    m_size = static_cast<int>(std::min<std::size_t>(boxes.size(), 0x7FFFFFFF));
    const auto count = static_cast<std::size_t>(m_size);

    // The cells: about as large as a typical rectangle (half of them meet no more than four),
    // spread over the centres, and no more than a few per rectangle.
    double west = 0.0;
    double east = 0.0;
    double south = 0.0;
    double north = 0.0;
    std::vector<double> widths;
    std::vector<double> heights;
    for (std::size_t i = 0; i < count; ++i) {
        const GeoRect& box = boxes[i];
        if (!Placeable(box)) {
            continue;
        }
        const double cx = (box.west + box.east) / 2.0;
        const double cy = (box.south + box.north) / 2.0;
        if (widths.empty()) {
            west = east = cx;
            south = north = cy;
        }
        west = std::min(west, cx);
        east = std::max(east, cx);
        south = std::min(south, cy);
        north = std::max(north, cy);
        widths.push_back(box.east - box.west);
        heights.push_back(box.north - box.south);
    }
    const double placed = static_cast<double>(widths.size());
    const double spanX = east - west;
    const double spanY = north - south;
    const double fallback = std::max({spanX, spanY, 1.0}) / kMostPerSide;
    double cellWidth = std::max(Median(widths), spanX / kMostPerSide);
    double cellHeight = std::max(Median(heights), spanY / kMostPerSide);
    cellWidth = cellWidth > 0.0 ? cellWidth : fallback;
    cellHeight = cellHeight > 0.0 ? cellHeight : fallback;
    const double mostCells = 4.0 * placed + 16.0;
    const double cells = static_cast<double>(CellsAlong(spanX, cellWidth)) *
                         static_cast<double>(CellsAlong(spanY, cellHeight));
    if (cells > mostCells) {
        const double grow = std::sqrt(cells / mostCells);
        cellWidth *= grow;
        cellHeight *= grow;
    }
    m_columns = CellsAlong(spanX, cellWidth);
    m_rows = CellsAlong(spanY, cellHeight);
    m_west = west - cellWidth / 2.0;
    m_south = south - cellHeight / 2.0;
    m_perColumn = 1.0 / cellWidth;
    m_perRow = 1.0 / cellHeight;

    // Two passes over the rectangles: the number of entries of each cell, then the entries, so
    // that each cell lists its rectangles in index order.
    const auto cellCount = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    m_starts.assign(cellCount + 1, 0);
    const auto forEachCell = [&](const GeoRect& box, auto&& visit) {
        const int c0 = ColumnOf(box.west);
        const int c1 = ColumnOf(box.east);
        const int r0 = RowOf(box.south);
        const int r1 = RowOf(box.north);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                visit(static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                      static_cast<std::size_t>(c));
            }
        }
    };
    const auto spread = [&](const GeoRect& box) {
        if (!Placeable(box)) {
            return false;
        }
        const std::int64_t across = ColumnOf(box.east) - ColumnOf(box.west) + 1;
        const std::int64_t high = RowOf(box.north) - RowOf(box.south) + 1;
        return across * high <= kMostCellsPerBox;
    };
    std::vector<bool> spreadOut(count);
    for (std::size_t i = 0; i < count; ++i) {
        spreadOut[i] = spread(boxes[i]);
        if (!spreadOut[i]) {
            m_everywhere.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        forEachCell(boxes[i], [&](std::size_t cell) { ++m_starts[cell + 1]; });
    }
    for (std::size_t c = 0; c < cellCount; ++c) {
        m_starts[c + 1] += m_starts[c];
    }
    m_entries.resize(m_starts[cellCount]);
    std::vector<std::uint32_t> fill(m_starts.begin(), m_starts.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (spreadOut[i]) {
            forEachCell(boxes[i], [&](std::size_t cell) {
                m_entries[fill[cell]++] = static_cast<std::uint32_t>(i);
            });
        }
    }
}

void CBoxGrid::Query(const GeoRect& area, Candidates& out) const {
    if (m_size == 0) {
        out.Reset(0, false);
        return;
    }
    if (HasNaN(area)) {
        out.Reset(m_size, true);
        return;
    }
    // An inverted area may still meet a rectangle that spans it: the cells between its sides
    // hold every such one.
    int c0 = ColumnOf(area.west);
    int c1 = ColumnOf(area.east);
    int r0 = RowOf(area.south);
    int r1 = RowOf(area.north);
    if (c0 > c1) {
        std::swap(c0, c1);
    }
    if (r0 > r1) {
        std::swap(r0, r1);
    }
    // An area over most of the grid holds most rectangles: all of them are as good an answer
    // and cheaper to give.
    const std::int64_t cells = std::int64_t{c1 - c0 + 1} * (r1 - r0 + 1);
    if (cells * 2 > std::int64_t{m_columns} * m_rows && cells > 4) {
        out.Reset(m_size, true);
        return;
    }
    out.Reset(m_size, false);
    for (int r = r0; r <= r1; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns);
        const std::uint32_t end = m_starts[row + static_cast<std::size_t>(c1) + 1];
        // The cells of a row are consecutive: one run of entries.
        for (std::uint32_t e = m_starts[row + static_cast<std::size_t>(c0)]; e < end; ++e) {
            out.Set(m_entries[e]);
        }
    }
    for (const std::uint32_t index : m_everywhere) {
        out.Set(index);
    }
}
