#pragma once

// Random airspace files for comparing the store's answers with a walk over the whole table.

#include "AirspaceSamples.h"
#include "live/airspace/AirspaceContainer.h"

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace test::zmb {

// The fix time the scenes' deactivations are made for (an OLE date).
inline constexpr double kSceneNow = 45123.6;

// A random airspace file: polygons of 5 to 40 points, 0.3 to 30 km across, spread over a
// region (2 x 2 degrees around the samples' origin), some open, some with a box far larger than
// their outline, some timed, deactivated or marked already.
inline std::vector<Airspace> RandomScene(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Airspace> list;
    for (int i = 0; i < count; ++i) {
        const int cx = static_cast<int>((unit(random) - 0.5) * 2.0 * 20000.0);
        const int cy = static_cast<int>((unit(random) - 0.5) * 2.0 * 20000.0);
        const double radius = 50.0 + unit(random) * 2500.0; // units of about 6 m
        const int points = 5 + static_cast<int>(random() % 36);
        std::vector<std::pair<int, int>> outline;
        for (int k = 0; k < points; ++k) {
            const double a = 2.0 * std::numbers::pi * k / points;
            const double r = radius * (0.6 + 0.4 * unit(random));
            outline.emplace_back(static_cast<int>(radius + r * std::sin(a) * 1.48),
                                 static_cast<int>(radius + r * std::cos(a)));
        }
        Airspace a =
            MakeAirspace(cx, cy, Outline(outline, random() % 5 != 0), "AS " + std::to_string(i));
        if (random() % 20 == 0) { // a box that says more than the outline
            a.east = static_cast<float>(Lon(cx + 30000));
            a.north = static_cast<float>(Lat(cy + 20000));
        }
        a.type = static_cast<std::uint8_t>(random() % 13);
        a.cls = static_cast<std::uint8_t>(random() % 8);
        a.lowerKind = static_cast<std::uint8_t>(random() % 6);
        a.lower = static_cast<std::int16_t>(random() % 2500);
        a.upperKind = static_cast<std::uint8_t>(random() % 6);
        a.upper = static_cast<std::int16_t>(a.lower + static_cast<int>(random() % 4000));
        const std::int32_t now = CAirspaceContainer::AirspaceClock(kSceneNow);
        switch (random() % 16) {
        case 0:
            a.deactivation = now - 100; // ran out
            break;
        case 1:
            a.deactivation = now + 100;
            break;
        case 2:
            a.deactivation = kDeactivatedToday;
            break;
        case 3:
            a.deactivation = -(now - 50); // a mark from an earlier run
            break;
        default:
            break;
        }
        list.push_back(std::move(a));
    }
    return list;
}

} // namespace test::zmb
