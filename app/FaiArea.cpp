/*
 * Computes and draws the regions where a third turn point completes a triangle over a given leg,
 * under two sets of side-share rules. SetFaiLeg marks both outlines as not computed, and the next
 * draw fills them through Compute and keeps them for later draws. Sides are angles in radians, a
 * from P1 and b from P2, and with the leg c they add up to the total t. Each outline is a walk
 * along the limits of the allowed totals.
 */
#include "app/FaiArea.h"

#include "config/settings/Settings.h"
#include "config/style/FillDesc.h"
#include "core/geo/MapProjection.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

// The settings' second fixed drawing fill, light grey, through which the see-through style
// keeps the map visible.
constexpr std::size_t kSilverFill = 1;
constexpr Color kSilver = 0xC0C0C0;

} // namespace

CFaiArea::CFaiArea(std::wstring name) : CZelBase(std::move(name)) {}

// ThirdPoint always adds its angle to the course from P1 to P2, so swapping the ends is what puts
// the area on the other side of the leg.
void CFaiArea::SetFaiLeg(const GeoPoint& a, const GeoPoint& b, bool side) {
    m_p1 = side ? a : b;
    m_p2 = side ? b : a;
    m_smallCount = kNotComputed;
    m_largeCount = kNotComputed;
}

void CFaiArea::Clear() {
    // Zero means computed and empty, so Compute does not bring the area back before a new leg is
    // set.
    m_smallCount = 0;
    m_largeCount = 0;
}

double CFaiArea::AngleAtP1(double a, double b, double c) {
    // Spherical law of cosines for the angle between a and c, opposite b. A zero side can give
    // 0/0, which becomes angle 0; the clamp catches sides that miss closing a triangle, where acos
    // would return NaN.
    const double argument = (std::cos(b) - std::cos(c) * std::cos(a)) / (std::sin(c) * std::sin(a));
    if (std::isnan(argument)) {
        return 0.0;
    }
    return std::acos(std::clamp(argument, -1.0, 1.0));
}

GeoPoint CFaiArea::ThirdPoint(double a, double b) const {
    return DestinationPoint(m_p1, a * EarthRadius, m_course + AngleAtP1(a, b, m_leg));
}

void CFaiArea::Compute(const FaiRules& rules) {
    if (m_smallCount != kNotComputed && m_largeCount != kNotComputed) {
        return;
    }
    double distance = 0.0;
    double course = 0.0;
    if (!DistanceBearing(distance, course, m_p1, m_p2)) {
        // A failed calculation counts as no length, which leaves both outlines empty.
        distance = 0.0;
    }
    m_leg = distance / EarthRadius;
    m_course = course;
    const bool usable = distance > kMinLeg && std::isfinite(distance);
    if (m_smallCount == kNotComputed) {
        m_smallCount = 0;
        if (usable) {
            ComputeSmall(rules);
        }
    }
    if (m_largeCount == kNotComputed) {
        m_largeCount = 0;
        if (usable) {
            ComputeLarge(rules);
        }
    }
}

// Every side needs at least the share f of the total. With c = 44 and f = 0.28 the smallest total
// is 44 / 0.44 = 100 (sides 28, 28, 44); the largest is 44 / 0.28 = 157, where the leg itself is
// down to its minimum share, unless faiDist ends it sooner.
void CFaiArea::ComputeSmall(const FaiRules& rules) {
    const double c = m_leg;
    const double f = rules.fac28;
    // Beyond these the totals below have no meaning (a division by zero or a negative total).
    if (!(f > 0.0 && f < 0.5)) {
        return;
    }
    const double tMin = c / (1.0 - 2.0 * f);
    const double tMax = std::min(c / f, rules.faiDist / EarthRadius);
    if (!(tMax >= tMin)) {
        return;
    }
    // Fills the outline from both ends, 0 to 9 and 29 down to 20. The steps stop at nine tenths of
    // the range; the arc below supplies the largest total.
    for (int i = 0; i < 10; ++i) {
        const double t = tMin + i * (tMax - tMin) * 0.1;
        m_small[static_cast<std::size_t>(i)] = ThirdPoint((1.0 - f) * t - c, f * t);
        m_small[static_cast<std::size_t>(29 - i)] = ThirdPoint(f * t, (1.0 - f) * t - c);
    }
    // The arc at the largest total joins the end of the first arc (P1's side long) to the end
    // of the mirror arc (P1's side short): it is walked from the long side to the short one,
    // so that the outline never crosses itself.
    for (int j = 0; j < 10; ++j) {
        const double t = tMax;
        const double a = f * t + j * ((1.0 - f) * t - c - f * t) / 9.0;
        m_small[static_cast<std::size_t>(19 - j)] = ThirdPoint(a, t - c - a);
    }
    m_smallCount = kSmallPoints;
}

// Here g is the least share of a side and h the greatest. With c = 30, g = 0.25 and h = 0.45, tMid
// is 30 / 0.3 = 100, where the sides are exactly 25, 45 and 30. Below tMid the shortest side sets
// the limit, above it the longest, up to tHigh = 120.
void CFaiArea::ComputeLarge(const FaiRules& rules) {
    const double c = m_leg;
    const double g = rules.fac25;
    const double h = rules.fac45;
    if (!(g > 0.0 && h > 0.0 && g + h < 1.0)) {
        return;
    }
    const double l = rules.faiDist / EarthRadius;
    const double tLow = std::max(l, c / h);
    const double tMid = c / (1.0 - g - h);
    const double tHigh = c / g;
    int count = 0;
    auto append = [&](double a, double b) {
        if (count < kLargePoints) {
            m_large[static_cast<std::size_t>(count++)] = ThirdPoint(a, b);
        }
    };
    if (tMid >= tLow) {
        for (int i = 0; i < 10; ++i) {
            const double t = tLow + i * (tMid - tLow) * 0.1;
            append((1.0 - g) * t - c, g * t);
        }
    }
    const double t2 = std::max(l, tMid);
    if (tHigh >= t2) {
        // Gathered on the way up and appended backwards after the arc at tHigh, so the outline
        // returns towards tMid without a jump.
        std::array<GeoPoint, 10> mirror{};
        for (int i = 0; i < 10; ++i) {
            const double t = t2 + i * (tHigh - t2) * 0.1;
            append(h * t, (1.0 - h) * t - c);
            mirror[static_cast<std::size_t>(i)] = ThirdPoint((1.0 - h) * t - c, h * t);
        }
        const double s0 = (1.0 - h) * tHigh - c;
        for (int i = 0; i < 10; ++i) {
            const double b = s0 + i * (h * tHigh - s0) * 0.1;
            append(tHigh - c - b, b);
        }
        for (int i = 9; i >= 0; --i) {
            if (count < kLargePoints) {
                m_large[static_cast<std::size_t>(count++)] = mirror[static_cast<std::size_t>(i)];
            }
        }
    }
    if (tMid >= tLow) {
        for (int i = 0; i < 10; ++i) {
            const double t = tMid - i * (tMid - tLow) * 0.1;
            append(g * t, (1.0 - g) * t - c);
        }
    }
    if (count > 0) {
        // Closes the outline at the smallest total, from b long to b short. The ends depend on
        // which limit holds there: g below tMid, otherwise h.
        const double s0 = tLow < tMid ? (1.0 - g) * tLow - c : h * tLow;
        const double s1 = tLow < tMid ? g * tLow : (1.0 - h) * tLow - c;
        for (int i = 0; i < 10; ++i) {
            const double b = s0 + i * (s1 - s0) * 0.1;
            append(tLow - c - b, b);
        }
    }
    m_largeCount = count;
}

void CFaiArea::DrawFaiArea(plat::DC& dc, const CMapProjection& projection,
                           const CMapProfile& profile) {
    if (!HasArea()) {
        return;
    }
    Compute(LiveFaiRules());
    DrawPolygon(dc, projection, profile, m_small.data(), m_smallCount);
    DrawPolygon(dc, projection, profile, m_large.data(), m_largeCount);
}

void CFaiArea::DrawPolygon(plat::DC& dc, const CMapProjection& projection,
                           const CMapProfile& profile, const GeoPoint* points, int count) {
    if (count <= 0) {
        return;
    }
    count = std::min(count, kLargePoints);
    // Both outlines share m_screen, so each is converted and drawn before the next one overwrites
    // it.
    for (int i = 0; i < count; ++i) {
        ScreenPoint& s = m_screen[static_cast<std::size_t>(i)];
        projection.ToScreen(points[i].lon, points[i].lat, s.x, s.y);
    }
    const plat::DCState keep(dc);
    // Style 1 paints the polygon twice: the mask fill reduces the map's colours, then the
    // profile's fill is merged into what is left. The mode returns to Copy for the outline, which
    // is drawn for every style, 0 included.
    if (profile.faiFillStyle == 1) {
        const CSettings* settings = GetAppSettings();
        const CFillDesc fallback(kSilver, 1);
        const CFillDesc& mask = settings != nullptr ? settings->drawFills[kSilverFill] : fallback;
        mask.Select(&dc);
        dc.SetDrawMode(plat::DrawMode::Mask);
        dc.Polygon(m_screen.data(), count);
        profile.faiFill.Select(&dc);
        dc.SetDrawMode(plat::DrawMode::Merge);
        dc.Polygon(m_screen.data(), count);
        dc.SetDrawMode(plat::DrawMode::Copy);
    } else if (profile.faiFillStyle != 0) {
        profile.faiFill.Select(&dc);
        dc.Polygon(m_screen.data(), count);
    }
    profile.faiFill.Pen().Select(&dc);
    dc.Polyline(m_screen.data(), count);
}

namespace {

std::atomic<bool> g_clearRequested{false};

} // namespace

void RequestFaiAreaClear() {
    g_clearRequested.store(true, std::memory_order_release);
}

// Carries out a requested clear on the thread that next asks for the area, so the requester
// touches only the flag. The exchange reads and resets it in one step; several requests before
// that end in a single clear.
CFaiArea& FaiArea() {
    static CFaiArea area;
    if (g_clearRequested.exchange(false, std::memory_order_acq_rel)) {
        area.Clear();
    }
    return area;
}
