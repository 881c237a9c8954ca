#include "navdata/waypoints/gui/WaypointStyleImages.h"

#include "core/geo/DisplayMetrics.h"
#include "core/types/Unknown.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/draw/DC.h"

#include <cmath>

namespace {

constexpr Color kBlack = 0x00000000;
constexpr Color kWhite = 0x00FFFFFF;
constexpr Color kGrass = 0x0000A000;    // RGB 00A000
constexpr Color kGlider = 0x0000D0FF;   // RGB FFD000
constexpr Color kOutland = 0x00C000C0;  // RGB C000C0
constexpr Color kMountain = 0x00004080; // RGB 804000
constexpr Color kRadio = 0x00FF0000;    // RGB 0000FF
constexpr Color kPlain = 0x00000000;

void RunwayBar(plat::DC& dc, double direction, int x, int y, int half) {
    if (IsUnknown(direction) || !std::isfinite(direction)) {
        return;
    }
    const int dx = static_cast<int>(std::lround(std::sin(direction) * half));
    const int dy = static_cast<int>(std::lround(-std::cos(direction) * half));
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 3, kBlack});
    dc.MoveTo(x - dx, y - dy);
    dc.LineTo(x + dx, y + dy);
}

} // namespace

int WaypointStyleImages::IconSize() {
    return GetDisplayMetrics().xFactor > 1.5 ? 24 : 16;
}

void WaypointStyleImages::Draw(plat::DC& dc, int style, double direction, int x, int y) {
    const int half = IconSize() / 2;
    const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kBlack});
    const plat::Brush oldBrush = dc.GetBrush();
    const ScreenRect disc{x - half + 2, y - half + 2, x + half - 1, y + half - 1};
    switch (style) {
    case kWpStyleGrassAirfield:
    case kWpStyleGliderSite:
    case kWpStyleSolidAirfield:
        dc.SelectBrush(plat::Brush::Solid(style == kWpStyleGrassAirfield ? kGrass
                                          : style == kWpStyleGliderSite  ? kGlider
                                                                         : kWhite));
        dc.Ellipse(disc);
        RunwayBar(dc, direction, x, y, half - 1);
        break;
    case kWpStyleOutlanding:
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 2, kOutland});
        dc.SelectBrush(plat::Brush::Null());
        dc.Ellipse(disc);
        RunwayBar(dc, direction, x, y, half - 2);
        break;
    case kWpStyleMountainTop:
    case kWpStyleMountainPass: {
        const int h = half - 2;
        const ScreenPoint triangle[] = {{x, y - h}, {x + h, y + h}, {x - h, y + h}};
        dc.SelectBrush(plat::Brush::Solid(kMountain));
        dc.Polygon(triangle, 3);
        break;
    }
    case kWpStyleSender:
    case kWpStyleVor:
    case kWpStyleNdb: {
        const int h = half - 2;
        const ScreenPoint diamond[] = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}};
        dc.SelectBrush(plat::Brush::Solid(kRadio));
        dc.Polygon(diamond, 4);
        break;
    }
    default: {
        const int r = std::max(2, half / 3);
        dc.SelectBrush(plat::Brush::Solid(kPlain));
        dc.Ellipse(ScreenRect{x - r, y - r, x + r + 1, y + r + 1});
        break;
    }
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}
