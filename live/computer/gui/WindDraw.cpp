#include "live/computer/gui/WindDraw.h"

#include "core/base/ZelTime.h"
#include "core/types/Unknown.h"
#include "live/computer/WindContainer.h"
#include "platform/gui/draw/DC.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr int kHeadLength = 10;
constexpr int kDotRadius = 6;

int Pixel(double v) {
    return static_cast<int>(RoundHalfUp(v));
}

} // namespace

void DrawArrow(plat::DC& dc, ScreenPoint from, ScreenPoint to, bool withDot) {
    const plat::Pen white{plat::PenStyle::Solid, 5, 0x00FFFFFF};
    const plat::Pen black{plat::PenStyle::Solid, 3, 0x00000000};
    const plat::Pen oldPen = dc.GetPen();
    if (from != to) {
        const double h =
            std::atan2(static_cast<double>(to.x - from.x), static_cast<double>(from.y - to.y));
        ScreenPoint heads[2];
        int k = 0;
        for (double side : {30.0 * kDegree, -30.0 * kDegree}) {
            heads[k++] = ScreenPoint{Pixel(to.x - kHeadLength * std::sin(h + side)),
                                     Pixel(to.y + kHeadLength * std::cos(h + side))};
        }
        for (const plat::Pen& pen : {white, black}) {
            dc.SelectPen(pen);
            dc.MoveTo(from.x, from.y);
            dc.LineTo(to.x, to.y);
            for (const ScreenPoint& head : heads) {
                dc.MoveTo(to.x, to.y);
                dc.LineTo(head.x, head.y);
            }
        }
    } else if (withDot) {
        const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Null());
        const ScreenRect circle{to.x - kDotRadius, to.y - kDotRadius, to.x + kDotRadius,
                                to.y + kDotRadius};
        for (const plat::Pen& pen : {white, black}) {
            dc.SelectPen(pen);
            dc.Ellipse(circle);
        }
        dc.SelectBrush(oldBrush);
    }
    dc.SelectPen(oldPen);
}

void DrawWindArrow(plat::DC& dc, const ScreenRect& rect, double direction, double speed) {
    if (IsUnknown(direction) || IsUnknown(speed) || !std::isfinite(direction) ||
        !std::isfinite(speed)) {
        return;
    }
    ScreenRect r = rect;
    r.Normalize();
    const double degrees = 450.0 - direction / kDegree;
    if (!(std::fabs(degrees) < 1e9)) {
        return;
    }
    const double t = (static_cast<long long>(degrees) % 360) * kDegree;
    const double half = WindArrowLength(speed, r.Width()) / 2.0;
    // The rectangle's centre pixel, as the old platform's CenterPoint gave it.
    const double cx = (r.left + r.right) / 2;
    const double cy = (r.top + r.bottom) / 2;
    const ScreenPoint from{Pixel(cx + std::cos(t) * half), Pixel(cy - std::sin(t) * half)};
    const ScreenPoint to{Pixel(cx - std::cos(t) * half), Pixel(cy + std::sin(t) * half)};
    DrawArrow(dc, from, to, true);
}
