#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/DisplayMetrics.h"
#include "core/geo/MapProjection.h"
#include "live/computer/HistBuf.h"
#include "platform/gui/draw/DC.h"

namespace {

// The samples from the newest back to the first one older than the from time, that one
// included: the trail reaches back to the from time. (Stopping before it would leave out the
// whole stretch up to the first sample kept inside the time, all of a straight glide.)
template <class F> void ForEachDrawn(const HistTrackBuffer& buffer, double fromTime, F&& f) {
    for (auto i = static_cast<std::ptrdiff_t>(buffer.samples.size()) - 1; i >= 0; --i) {
        const HistSample& s = buffer.samples[static_cast<std::size_t>(i)];
        f(s);
        if (!IsUnknown(fromTime) && s.time < fromTime) {
            break;
        }
    }
}

} // namespace

void CHistBuf::DrawTrack(plat::DC& dc, const CMapProjection& projection, const CMapProfile& profile,
                         std::uint16_t mark, HistTrackBuffer& buffer, double fromTime,
                         double toTime, bool selectFill) const {
    if (mark == 0 || !CopyTimeRange(fromTime, toTime, buffer) || buffer.samples.size() < 2) {
        return;
    }
    // Only the samples a line 7 pixels wide needs are drawn.
    if (SimplifySamples(buffer.samples, 0.0, 7.0 * projection.GetMetresPerPixel(), mark) <= 1) {
        return;
    }
    const auto toScreen = [&projection](const HistSample& s) {
        ScreenPoint p;
        projection.ToScreen(s.longitude, s.latitude, p.x, p.y);
        return p;
    };

    profile.fltColor.Pen().Select(&dc);
    buffer.points.clear();
    ForEachDrawn(buffer, fromTime, [&](const HistSample& s) {
        if ((s.flags & mark) != 0) {
            buffer.points.push_back(toScreen(s));
        }
    });
    if (buffer.points.size() >= 2) {
        dc.Polyline(buffer.points.data(), static_cast<int>(buffer.points.size()));
    }

    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    if (selectFill && settings) {
        settings->drawFills[0].Select(&dc);
    }
    if (profile.fltVario) {
        // Climbs: a small square in the colour of the climb against the MacCready value.
        const double mc = settings ? settings->flightProps.mc : 0.0;
        const int hx = ScaleX(2);
        const int hy = ScaleY(2);
        const plat::Brush oldBrush = dc.GetBrush();
        ForEachDrawn(buffer, fromTime, [&](const HistSample& s) {
            if ((s.flags & mark) == 0 || !(s.vario > 0.0F)) {
                return;
            }
            const ScreenPoint p = toScreen(s);
            dc.SelectBrush(plat::Brush::Solid(WorkingPolar::ClimbColor(s.vario, mc)));
            dc.Rectangle(ScreenRect{p.x - hx, p.y - hy, p.x + hx + 1, p.y + hy + 1});
        });
        dc.SelectBrush(oldBrush);
    }
}
