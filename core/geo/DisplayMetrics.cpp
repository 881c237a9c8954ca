#include "core/geo/DisplayMetrics.h"

#include "core/base/ZelTime.h"
#include "platform/os/Screen.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr double kBaseShort = 240.0;
constexpr double kBaseLong = 320.0;

CDisplayMetrics g_metrics;

int ScaleBy(int n, double factor) {
    const double v = RoundHalfUp(static_cast<double>(n) * factor);
    if (!(v >= static_cast<double>(INT_MIN))) {
        return INT_MIN; // also catches not-a-number
    }
    if (v > static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(v);
}

} // namespace

void GetScreenRect(ScreenRect& rect) {
    rect = plat::Screen::GetRect();
}

void InitScreenMetrics() {
    const plat::ScreenInfo screen = plat::Screen::Get();
    CDisplayMetrics m;
    m.dpiY = screen.dpiY;
    m.bitsPerPixel = screen.bitsPerPixel;
    m.redMask = screen.redMask;
    m.greenMask = screen.greenMask;
    m.blueMask = screen.blueMask;

    ScreenRect rc;
    GetScreenRect(rc);
    const int w = std::abs(rc.right - rc.left);
    const int h = std::abs(rc.bottom - rc.top);
    m.landscape = w > h;
    const int shortSide = std::min(w, h);
    const int longSide = std::max(w, h);
    m.xFactor = shortSide / kBaseShort;
    m.yFactor = shortSide == longSide ? m.xFactor : longSide / kBaseLong;
    for (int i = 1; i <= 9; ++i) {
        m.scaledX[i] = ScaleBy(i, m.xFactor);
        m.scaledY[i] = ScaleBy(i, m.yFactor);
    }
    g_metrics = m;
}

const CDisplayMetrics& GetDisplayMetrics() {
    return g_metrics;
}

int ScaleX(int n) {
    return ScaleBy(n, g_metrics.xFactor);
}
int ScaleY(int n) {
    return ScaleBy(n, g_metrics.yFactor);
}
double ScaleXf(double v) {
    return v * g_metrics.xFactor;
}
double ScaleYf(double v) {
    return v * g_metrics.yFactor;
}
