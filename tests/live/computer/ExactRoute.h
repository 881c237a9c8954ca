#pragma once

// The exact best route of up to six legs through every given point, for checking the flight
// optimisation: a dynamic programme over all points (not a simplified track), with
// great-circle distances on the sphere of the FAI (6371 km) computed here from unit vectors,
// so nothing of the optimiser's own geometry is reused.

#include "core/types/GeoPoint.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace test {

struct ExactRoute {
    double weighted = 0.0;           // metres, the legs weighted 1, 1, 1, 1, 0.8, 0.6
    double plain = 0.0;              // metres, the same legs unweighted
    std::vector<std::size_t> points; // indexes of the legs' ends, in order
};

// The best route of legsIndex + 1 legs (a leg may be empty, so fewer legs count too) through
// points in this order.
inline ExactRoute BestExactRoute(const std::vector<GeoPoint>& points, int legsIndex) {
    constexpr double kRadius = 6371000.0;
    constexpr std::array<double, 6> kWeights{1.0, 1.0, 1.0, 1.0, 0.8, 0.6};
    const std::size_t n = points.size();
    const auto legs = static_cast<std::size_t>(legsIndex + 1);
    ExactRoute out;
    if (n == 0 || legs == 0 || legs > kWeights.size()) {
        return out;
    }
    struct Unit {
        double x, y, z;
    };
    std::vector<Unit> unit(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double c = std::cos(points[i].lat);
        unit[i] = {c * std::cos(points[i].lon), c * std::sin(points[i].lon),
                   std::sin(points[i].lat)};
    }
    const auto arc = [&unit](std::size_t a, std::size_t b) {
        const double dx = unit[a].x - unit[b].x;
        const double dy = unit[a].y - unit[b].y;
        const double dz = unit[a].z - unit[b].z;
        const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
        return 2.0 * std::asin(std::fmin(1.0, chord / 2.0));
    };

    // best[j][i]: the largest weighted length of j + 1 legs ending at point i.
    std::vector<std::vector<double>> best(legs, std::vector<double>(n, 0.0));
    std::vector<std::vector<std::size_t>> back(legs, std::vector<std::size_t>(n, 0));
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k <= i; ++k) {
            d[k] = arc(k, i) * kRadius;
        }
        for (std::size_t j = 0; j < legs; ++j) {
            double top = -1.0;
            std::size_t at = 0;
            for (std::size_t k = 0; k <= i; ++k) {
                const double v = d[k] * kWeights[j] + (j > 0 ? best[j - 1][k] : 0.0);
                if (v > top) {
                    top = v;
                    at = k;
                }
            }
            best[j][i] = top;
            back[j][i] = at;
        }
    }
    std::size_t end = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (best[legs - 1][i] > best[legs - 1][end]) {
            end = i;
        }
    }
    out.weighted = best[legs - 1][end];
    out.points.assign(legs + 1, 0);
    out.points[legs] = end;
    std::size_t p = end;
    for (std::size_t j = legs; j-- > 0;) {
        p = back[j][p];
        out.points[j] = p;
    }
    for (std::size_t j = 0; j < legs; ++j) {
        out.plain += arc(out.points[j], out.points[j + 1]) * kRadius;
    }
    return out;
}

} // namespace test
