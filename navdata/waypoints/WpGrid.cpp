#include "navdata/waypoints/WpGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Coordinates a real position can have (radians, with room for longitudes written beyond the
// date line); anything else, the unknown marker among them, is kept out of the grid.
constexpr double kLatLimit = 2.0;
constexpr double kLonLimit = 7.0;

bool OnGrid(const GeoPoint& p) {
    return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= kLatLimit &&
           std::fabs(p.lon) <= kLonLimit;
}

// The cell of a coordinate along one side: the same arithmetic for points and for box edges.
int Cell(double value, double origin, double perRadian, int cells) {
    const double c = (value - origin) * perRadian;
    if (!(c > 0.0)) {
        return 0;
    }
    if (c >= static_cast<double>(cells)) {
        return cells - 1;
    }
    return static_cast<int>(c);
}

} // namespace

CWpGrid::CWpGrid(const std::vector<GeoPoint>& positions)
    : m_count(static_cast<int>(positions.size())) {
    m_west = std::numeric_limits<double>::infinity();
    m_south = m_west;
    m_east = -m_west;
    m_north = -m_west;
    int onGrid = 0;
    for (const GeoPoint& p : positions) {
        if (OnGrid(p)) {
            m_west = std::min(m_west, p.lon);
            m_east = std::max(m_east, p.lon);
            m_south = std::min(m_south, p.lat);
            m_north = std::max(m_north, p.lat);
            ++onGrid;
        }
    }
    if (onGrid > 0) {
        // Cells about square in radians, about kPerCell waypoints each.
        const double width = m_east - m_west;
        const double height = m_north - m_south;
        const double cells = std::max(1.0, static_cast<double>(onGrid) / kPerCell);
        double columns = 1.0;
        double rows = 1.0;
        if (width > 0.0 && height > 0.0) {
            columns = std::sqrt(cells * width / height);
            rows = cells / std::max(columns, 1.0);
        } else if (width > 0.0) {
            columns = cells;
        } else if (height > 0.0) {
            rows = cells;
        }
        const auto side = [](double n) {
            return static_cast<int>(std::clamp(std::ceil(n), 1.0, static_cast<double>(kMaxSide)));
        };
        m_columns = side(columns);
        m_rows = side(rows);
        m_perLon = width > 0.0 ? m_columns / width : 0.0;
        m_perLat = height > 0.0 ? m_rows / height : 0.0;
    }

    // A counting sort by cell: walking the list in order keeps each cell's indexes ascending.
    const std::size_t cellCount = static_cast<std::size_t>(m_columns) * m_rows;
    m_cellStart.assign(cellCount + 1, 0);
    std::vector<std::uint32_t> cellOf(positions.size(), 0);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const GeoPoint& p = positions[i];
        if (!OnGrid(p)) {
            m_others.push_back(Entry{p.lat, p.lon, static_cast<int>(i)});
            continue;
        }
        const auto cell =
            static_cast<std::uint32_t>(Row(p.lat)) * static_cast<std::uint32_t>(m_columns) +
            static_cast<std::uint32_t>(Column(p.lon));
        cellOf[i] = cell;
        ++m_cellStart[cell + 1];
    }
    for (std::size_t c = 1; c <= cellCount; ++c) {
        m_cellStart[c] += m_cellStart[c - 1];
    }
    m_entries.resize(static_cast<std::size_t>(onGrid));
    std::vector<std::uint32_t> next(m_cellStart);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const GeoPoint& p = positions[i];
        if (OnGrid(p)) {
            m_entries[next[cellOf[i]]++] = Entry{p.lat, p.lon, static_cast<int>(i)};
        }
    }
}

int CWpGrid::Column(double lon) const {
    return Cell(lon, m_west, m_perLon, m_columns);
}

int CWpGrid::Row(double lat) const {
    return Cell(lat, m_south, m_perLat, m_rows);
}

void CWpGrid::Inside(const GeoRect& box, std::vector<int>& out) const {
    // An empty, reversed or not-a-number box holds nothing (every comparison fails).
    if (!(box.south < box.north) || !(box.west < box.east)) {
        return;
    }
    if (m_columns > 0 && box.north > m_south && box.south < m_north && box.east > m_west &&
        box.west < m_east) {
        const int c0 = Column(box.west);
        const int c1 = Column(box.east);
        const int r0 = Row(box.south);
        const int r1 = Row(box.north);
        for (int r = r0; r <= r1; ++r) {
            const std::size_t rowStart = static_cast<std::size_t>(r) * m_columns;
            const std::uint32_t from = m_cellStart[rowStart + c0];
            const std::uint32_t to = m_cellStart[rowStart + c1 + 1];
            // The cells of a row lie one after the other: one run from the first to the last.
            for (std::uint32_t k = from; k < to; ++k) {
                const Entry& e = m_entries[k];
                if (InBox(e, box)) {
                    out.push_back(e.index);
                }
            }
        }
    }
    for (const Entry& e : m_others) {
        if (InBox(e, box)) {
            out.push_back(e.index);
        }
    }
}
