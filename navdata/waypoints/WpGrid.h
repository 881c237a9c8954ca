#pragma once

#include "core/types/GeoPoint.h"

#include <cstdint>
#include <vector>

// Where the waypoints of a list lie, so that the map reaches only those near its view: a
// uniform grid of latitude/longitude cells over the box the positions span, each cell holding
// the list indexes (and positions) of the waypoints in it. Positions that are unknown, not
// finite or beyond any real latitude and longitude stay outside the grid in a short list that
// every query walks, so that a query answers exactly what a walk over the whole list would.
//
// A grid is made from the positions of one moment and never changes: the container makes a
// new one after an edit (CWpContainer). Any number of threads may read one at once.
class CWpGrid {
public:
    // Roughly this many waypoints share a cell: small enough that a view's border cells add
    // little, large enough that a view over a whole country walks few empty cells.
    static constexpr int kPerCell = 2;
    // Cells along one side at most.
    static constexpr int kMaxSide = 2048;

    // No waypoints.
    CWpGrid() = default;
    // The positions by list index (entry i is the waypoint at list index i).
    explicit CWpGrid(const std::vector<GeoPoint>& positions);

    // Appends the list indexes of the waypoints strictly inside the box (south < lat < north,
    // west < lon < east), in no particular order.
    void Inside(const GeoRect& box, std::vector<int>& out) const;

    // The number of positions it was made from.
    int GetCount() const { return m_count; }
    // Cells across (longitude) and down (latitude); 0 without a position in the grid.
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }

private:
    struct Entry {
        double lat = 0.0;
        double lon = 0.0;
        int index = 0;
    };

    static bool InBox(const Entry& e, const GeoRect& box) {
        return e.lat > box.south && e.lat < box.north && e.lon > box.west && e.lon < box.east;
    }
    // The column and row of a coordinate, clamped to the grid: never decreasing with the
    // coordinate, so that a box's corner cells enclose every cell of a point inside it.
    int Column(double lon) const;
    int Row(double lat) const;

    int m_count = 0;
    int m_columns = 0;
    int m_rows = 0;
    double m_west = 0.0;
    double m_south = 0.0;
    double m_east = 0.0;
    double m_north = 0.0;
    double m_perLon = 0.0; // columns per radian
    double m_perLat = 0.0; // rows per radian
    // Cell c holds m_entries[m_cellStart[c] .. m_cellStart[c + 1]), by ascending list index.
    std::vector<std::uint32_t> m_cellStart;
    std::vector<Entry> m_entries;
    // Positions outside the grid (unknown and the like).
    std::vector<Entry> m_others;
};
