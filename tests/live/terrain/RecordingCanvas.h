#pragma once

// A terrain canvas that writes down what it is asked to draw, as short texts:
// "fill 250" (altitude fill selected), "white 3100" (a band left unpainted), "zoomfill 1",
// "zoompen 3", "polygon 4", "polyline 2", "ellipse l,t,r,b", "text x,y Name".

#include "live/terrain/TerrainCanvas.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

class RecordingCanvas : public CTerrainCanvas {
public:
    // Altitudes (after the altitude offset) whose band is white.
    std::function<bool(int)> white = [](int) { return false; };
    // Called on every polygon (the slicing tests advance a clock there).
    std::function<void()> onPolygon;

    std::vector<std::string> ops;
    std::vector<std::vector<ScreenPoint>> shapes; // the points of every polygon and polyline

    bool SelectAltitudeFill(int altitude) override {
        if (white(altitude)) {
            ops.push_back("white " + std::to_string(altitude));
            return false;
        }
        ops.push_back("fill " + std::to_string(altitude));
        return true;
    }
    void SelectZoomFill(int k) override { ops.push_back("zoomfill " + std::to_string(k)); }
    void SelectZoomPen(int k) override { ops.push_back("zoompen " + std::to_string(k)); }
    void Polygon(const ScreenPoint* points, int count) override {
        ops.push_back("polygon " + std::to_string(count));
        shapes.emplace_back(points, points + count);
        if (onPolygon) {
            onPolygon();
        }
    }
    void Polyline(const ScreenPoint* points, int count) override {
        ops.push_back("polyline " + std::to_string(count));
        shapes.emplace_back(points, points + count);
    }
    void Ellipse(const ScreenRect& r) override {
        ops.push_back("ellipse " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                      std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    void Text(int x, int y, std::wstring_view text) override {
        std::string narrow;
        for (wchar_t c : text) {
            narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
        }
        ops.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + narrow);
    }
};

} // namespace test
