#pragma once

#include "core/types/GeoPoint.h"

#include <cstdint>
#include <span>
#include <vector>

// A uniform grid over a fixed list of rectangles (north, south, west, east in any one unit,
// e.g. radians): which of them may meet a query rectangle, without a walk over all of them.
// A query answers a superset of the rectangles whose closed sides meet the query's
// (a.east >= b.west && a.west <= b.east && a.south <= b.north && a.north >= b.south), as a set
// of indexes that the caller walks in index order (either way) and filters with its own exact
// test. So the grid never changes what a walk over all of them would select, nor its order.
//
// Rectangles that the grid cannot place are candidates of every query: those with a value that
// is not a finite number or beyond +-kLimit, inverted ones (west > east or south > north, which
// a plain comparison may still let meet a query) and those that would cover a large part of
// the grid. A query with a value that is not a number answers every rectangle.
//
// Built once for the list (Build) and then only read: any number of threads may query it at
// once, each with its own Candidates.
class CBoxGrid {
public:
    static constexpr double kLimit = 1e6;

    // The answer of a query: one bit per rectangle.
    class Candidates {
    public:
        bool Contains(int index) const;
        // The first candidate at or after index, -1 when none.
        int Next(int index) const;
        // The last candidate at or before index, -1 when none.
        int Previous(int index) const;
        int Size() const { return m_size; }
        int Count() const;

    private:
        friend class CBoxGrid;
        void Reset(int size, bool all);
        void Set(std::uint32_t index) { m_bits[index >> 6] |= std::uint64_t{1} << (index & 63); }

        std::vector<std::uint64_t> m_bits;
        int m_size = 0;
    };

    // Replaces the grid by one over boxes (their index is their place in the list).
    void Build(std::span<const GeoRect> boxes);
    void Clear();
    int Size() const { return m_size; }
    // Every rectangle that meets area, and perhaps others, into out.
    void Query(const GeoRect& area, Candidates& out) const;
    // Every rectangle into out.
    void All(Candidates& out) const { out.Reset(m_size, true); }

private:
    int ColumnOf(double x) const;
    int RowOf(double y) const;

    int m_size = 0;
    int m_columns = 0;
    int m_rows = 0;
    double m_west = 0.0;
    double m_south = 0.0;
    double m_perColumn = 0.0; // reciprocal cell width
    double m_perRow = 0.0;
    // Cell c holds m_entries[m_starts[c] .. m_starts[c + 1]), in index order; cells row by row.
    std::vector<std::uint32_t> m_starts;
    std::vector<std::uint32_t> m_entries;
    std::vector<std::uint32_t> m_everywhere; // candidates of every query
};
