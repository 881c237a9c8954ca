#pragma once

// A made-up landscape written as a terrain file: round hills on a plain, with the elevation
// grids and the nested elevation areas of the same hills, lakes, rivers, roads and towns with
// their names. The ground is the highest of the hills' bell curves (and 0 m on the plain),
// so the area above any elevation is a union of discs: painting each hill's disc per band from
// the lowest band up gives exactly the banded picture of the ground.
//
// Bands are every 100 m: level 1 holds the whole-tile plain (0 m) and the multiples of 200 m,
// level 2 the odd hundreds, level 3 the small discs of the multiples of 200 m. Each polygon
// carries its area in square metres, and its points carry detail classes, every second to
// sixteenth point in the coarser ones.

#include "ZmtWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace test {

struct TerrainRecipe {
    double west = 0.18;  // radians (about 10.3 degrees east)
    double south = 0.80; // radians (about 45.8 degrees north)
    int tilesX = 4;
    int tilesY = 4;
    double tileWidth = 0.004;  // radians of longitude
    double tileHeight = 0.002; // radians of latitude
    int gridSteps = 32;        // grid steps across a tile (the rows have one more value)
    int hills = 12;
    double minRadius = 2000.0; // metres, of a hill's bell curve
    double maxRadius = 9000.0;
    double minHeight = 400.0;
    double maxHeight = 2800.0;
    unsigned seed = 1;
    bool mapElements = true;
};

class TerrainGenerator {
public:
    static constexpr double kEarthRadius = 6370775.019839136;

    explicit TerrainGenerator(const TerrainRecipe& recipe) : m_recipe(recipe), m_rng(recipe.seed) {
        m_cosLat = std::cos(recipe.south + recipe.tileHeight * recipe.tilesY / 2.0);
        const double width = recipe.tileWidth * recipe.tilesX;
        const double height = recipe.tileHeight * recipe.tilesY;
        for (int i = 0; i < recipe.hills; ++i) {
            Hill h;
            h.lon = recipe.west + Uniform() * width;
            h.lat = recipe.south + Uniform() * height;
            h.radius = recipe.minRadius + Uniform() * (recipe.maxRadius - recipe.minRadius);
            h.height = recipe.minHeight + Uniform() * (recipe.maxHeight - recipe.minHeight);
            m_hills.push_back(h);
        }
    }

    // Ground elevation in metres.
    double Height(double lon, double lat) const {
        double best = 0.0;
        for (const Hill& h : m_hills) {
            const double d2 = Dist2(h, lon, lat) / (h.radius * h.radius);
            best = std::max(best, h.height * std::exp(-d2));
        }
        return best;
    }

    ZmtFile Build() {
        const TerrainRecipe& s = m_recipe;
        ZmtFile f;
        f.west = static_cast<float>(s.west);
        f.south = static_cast<float>(s.south);
        f.east = static_cast<float>(s.west + s.tileWidth * s.tilesX);
        f.north = static_cast<float>(s.south + s.tileHeight * s.tilesY);
        f.tileWidth = s.tileWidth;
        f.tileHeight = s.tileHeight;
        f.unit = s.tileWidth / 16384.0; // a tile is 16384 units wide
        f.stepLon = s.tileWidth / s.gridSteps;
        f.stepLat = s.tileHeight / s.gridSteps;
        f.rowLength = s.gridSteps + 1;
        for (int ty = 0; ty < s.tilesY; ++ty) {
            for (int tx = 0; tx < s.tilesX; ++tx) {
                f.tiles.push_back(
                    MakeTile(f, s.west + tx * s.tileWidth, s.south + ty * s.tileHeight));
            }
        }
        return f;
    }

private:
    struct Hill {
        double lon, lat, radius, height;
    };
    struct Pt {
        double lon, lat;
    };

    double Uniform() {
        m_rng = m_rng * 1103515245u + 12345u;
        return static_cast<double>((m_rng >> 8) & 0xFFFFFF) / 16777216.0;
    }
    double Dist2(const Hill& h, double lon, double lat) const {
        const double dx = (lon - h.lon) * m_cosLat * kEarthRadius;
        const double dy = (lat - h.lat) * kEarthRadius;
        return dx * dx + dy * dy;
    }

    // A closed ring around (lon, lat) of `radius` metres.
    std::vector<Pt> Circle(double lon, double lat, double radius) const {
        const int n = std::clamp(static_cast<int>(2 * std::numbers::pi * radius / 400.0), 16, 96);
        std::vector<Pt> ring;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            ring.push_back({lon + radius * std::cos(a) / (m_cosLat * kEarthRadius),
                            lat + radius * std::sin(a) / kEarthRadius});
        }
        return ring;
    }

    // Sutherland-Hodgman against one edge of the tile.
    template <class Inside, class Cross>
    static std::vector<Pt> ClipEdge(const std::vector<Pt>& in, Inside inside, Cross cross) {
        std::vector<Pt> out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Pt& a = in[i];
            const Pt& b = in[(i + 1) % in.size()];
            const bool ia = inside(a);
            const bool ib = inside(b);
            if (ia) {
                out.push_back(a);
            }
            if (ia != ib) {
                out.push_back(cross(a, b));
            }
        }
        return out;
    }
    static std::vector<Pt> Clip(std::vector<Pt> ring, double x0, double y0, double x1, double y1) {
        auto atX = [](double x) {
            return [x](const Pt& a, const Pt& b) {
                const double t = (x - a.lon) / (b.lon - a.lon);
                return Pt{x, a.lat + t * (b.lat - a.lat)};
            };
        };
        auto atY = [](double y) {
            return [y](const Pt& a, const Pt& b) {
                const double t = (y - a.lat) / (b.lat - a.lat);
                return Pt{a.lon + t * (b.lon - a.lon), y};
            };
        };
        ring = ClipEdge(
            ring, [&](const Pt& p) { return p.lon >= x0; }, atX(x0));
        ring = ClipEdge(
            ring, [&](const Pt& p) { return p.lon <= x1; }, atX(x1));
        ring = ClipEdge(
            ring, [&](const Pt& p) { return p.lat >= y0; }, atY(y0));
        ring = ClipEdge(
            ring, [&](const Pt& p) { return p.lat <= y1; }, atY(y1));
        return ring;
    }

    static std::uint8_t ClassBits(std::size_t i) {
        if (i % 16 == 0) {
            return 0x1F;
        }
        if (i % 8 == 0) {
            return 0x0F;
        }
        if (i % 4 == 0) {
            return 0x07;
        }
        if (i % 2 == 0) {
            return 0x03;
        }
        return 0x01;
    }

    // Tile-local points; those on the tile's edge are kept at every scale, so that the
    // pieces of a disc cut by the tile edges meet their neighbours.
    std::vector<ZmtRun::Vertex> ToLocal(const std::vector<Pt>& ring, const ZmtFile& f, double x0,
                                        double y0) const {
        const double w = std::round(f.tileWidth / f.unit);
        const double h = std::round(f.tileHeight / f.unit);
        std::vector<ZmtRun::Vertex> out;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const double u = std::clamp(std::round((ring[i].lon - x0) / f.unit), 0.0, w);
            const double v = std::clamp(std::round((ring[i].lat - y0) / f.unit), 0.0, h);
            const bool edge = u == 0.0 || u == w || v == 0.0 || v == h;
            out.push_back({static_cast<std::uint16_t>(u), static_cast<std::uint16_t>(v),
                           edge ? std::uint8_t{0x1F} : ClassBits(i)});
        }
        return out;
    }

    ZmtTile MakeTile(const ZmtFile& f, double x0, double y0) {
        const TerrainRecipe& s = m_recipe;
        ZmtTile t;
        t.x0 = x0;
        t.y0 = y0;
        const double x1 = x0 + s.tileWidth;
        const double y1 = y0 + s.tileHeight;

        // Elevation grid.
        for (int r = 0; r <= s.gridSteps; ++r) {
            for (int c = 0; c <= s.gridSteps; ++c) {
                const double h = Height(x0 + c * f.stepLon, y0 + r * f.stepLat);
                t.grid.push_back(static_cast<std::int16_t>(std::lround(h)));
            }
        }

        // Areas: the plain, then every hill's disc per band, lowest band first.
        t.areas[0].Polygon(0, {}, true);
        double top = 0.0;
        for (const Hill& h : m_hills) {
            top = std::max(top, h.height);
        }
        const double metresPerUnit2 = (f.unit * kEarthRadius) * (f.unit * kEarthRadius) * m_cosLat;
        for (int band = 100; band < top; band += 100) {
            for (const Hill& h : m_hills) {
                if (h.height <= band) {
                    continue;
                }
                const double radius = h.radius * std::sqrt(std::log(h.height / band));
                std::vector<Pt> ring = Clip(Circle(h.lon, h.lat, radius), x0, y0, x1, y1);
                if (ring.size() < 3) {
                    continue;
                }
                std::vector<ZmtRun::Vertex> local = ToLocal(ring, f, x0, y0);
                const std::uint32_t area = static_cast<std::uint32_t>(
                    std::min(4.0e9, PolygonArea(local) * metresPerUnit2));
                int level = band % 200 == 0 ? 0 : 1;
                if (level == 0 && radius < 1500.0) {
                    level = 2; // small discs are the finest detail
                }
                t.areas[static_cast<std::size_t>(level)].Polygon(static_cast<std::int16_t>(band),
                                                                 local, false, std::max(area, 1u));
            }
        }
        for (ZmtRun& run : t.areas) {
            run.EndOfLevel();
        }

        if (!s.mapElements) {
            return t;
        }
        const auto w = static_cast<std::uint16_t>(16384);
        const auto hgt = static_cast<std::uint16_t>(16384.0 * s.tileHeight / s.tileWidth);
        auto rnd = [&](int n) { return static_cast<std::uint16_t>(Uniform() * n); };
        // A lake (list 1): a small ring in the tile.
        {
            const std::uint16_t cx = static_cast<std::uint16_t>(2000 + rnd(w - 4000));
            const std::uint16_t cy = static_cast<std::uint16_t>(1000 + rnd(hgt - 2000));
            std::vector<ZmtRun::Vertex> lake;
            for (int i = 0; i < 10; ++i) {
                const double a = 2 * std::numbers::pi * i / 10;
                lake.push_back({static_cast<std::uint16_t>(cx + 700 * std::cos(a)),
                                static_cast<std::uint16_t>(cy + 400 * std::sin(a)), ClassBits(i)});
            }
            t.mapElements[0].Shape(lake, zmt::kAreaEnd);
        }
        // A river (list 3) across the tile from west to east.
        {
            std::vector<ZmtRun::Vertex> river;
            std::uint16_t y = rnd(hgt);
            for (int i = 0; i <= 16; ++i) {
                y = static_cast<std::uint16_t>(std::clamp<int>(y + rnd(1200) - 600, 0, hgt));
                river.push_back({static_cast<std::uint16_t>(i * (w / 16)), y, ClassBits(i)});
            }
            t.mapElements[2].Shape(river, zmt::kLineEnd);
        }
        // A road of each class (lists 2 and 4) from south to north.
        for (std::uint8_t end : {zmt::kLineEnd, zmt::kAreaEnd}) {
            std::vector<ZmtRun::Vertex> road;
            std::uint16_t x = rnd(w);
            for (int i = 0; i <= 8; ++i) {
                x = static_cast<std::uint16_t>(std::clamp<int>(x + rnd(1600) - 800, 0, w));
                road.push_back({x, static_cast<std::uint16_t>(i * (hgt / 8)), ClassBits(i)});
            }
            t.mapElements[1].Shape(road, end);
        }
        // Two towns (list 5, dots) with their names.
        for (int i = 0; i < 2; ++i) {
            const std::uint16_t x = rnd(w);
            const std::uint16_t y = rnd(hgt);
            t.mapElements[3].Shape({{x, y, zmt::kAllClasses}}, zmt::kLineEnd);
            t.Label(x, y, "Town " + std::to_string(++m_towns));
        }
        return t;
    }

    static double PolygonArea(const std::vector<ZmtRun::Vertex>& p) {
        double twice = 0.0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % p.size()];
            twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        return std::fabs(twice) / 2.0;
    }

    TerrainRecipe m_recipe;
    unsigned m_rng;
    double m_cosLat = 1.0;
    std::vector<Hill> m_hills;
    int m_towns = 0;
};

} // namespace test
