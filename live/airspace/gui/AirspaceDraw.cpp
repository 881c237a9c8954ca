// The drawing half of the airspace store.

#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "core/geo/MapProjection.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/gui/AirspaceLabels.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/Clock.h"

#include <cstddef>

namespace {

// The settings' defaults, for drawing without a registered "Settings": the light grey mask of
// fill style 1 (drawing fill 2) and the pen of marked airspaces.
const CFillDesc& FallbackMaskFill() {
    static const CFillDesc fill(Rgb(0xC0, 0xC0, 0xC0), 1);
    return fill;
}

const CFillDesc& FallbackWarnFill() {
    static const CFillDesc fill(Rgb(0xFF, 0x48, 0x00), 4);
    return fill;
}

// The names laid out for this thread's renders.
CAirspaceLabels& ThreadLabels() {
    thread_local CAirspaceLabels labels;
    return labels;
}

} // namespace

void CAirspaceContainer::BeginDraw(plat::DC* dc, const CMapProfile* profile, double mapScale) {
    if (dc != nullptr) {
        dc->SelectBrush(plat::Brush::Solid(0));
        ThreadLabels().NewRender();
    }
    BeginPass(profile, mapScale);
}

void CAirspaceContainer::DrawRecord(const AirspaceRecord* record, plat::DC* dc,
                                    const CMapProjection& projection,
                                    std::vector<ScreenPoint>& points, bool highlight,
                                    const DrawPass* pass, const CSettings* settings) const {
    if (points.capacity() < m_header.largestPoints) {
        points.reserve(m_header.largestPoints);
    }
    points.clear();
    // Screen positions in single precision, as the outline's own arithmetic is.
    const auto scale = static_cast<float>(m_scale);
    float ox = record->West();
    float oy = record->South();
    CAirspacePointWalk walk(m_stream, record->PointOffset());
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool collapsed = false;
    for (CAirspacePointWalk::Step step = walk.Next(dx, dy); step != CAirspacePointWalk::Step::End;
         step = walk.Next(dx, dy)) {
        const float lon = ox + static_cast<float>(dx) * scale;
        const float lat = oy + static_cast<float>(dy) * scale;
        if (step == CAirspacePointWalk::Step::Move) {
            ox = lon;
            oy = lat;
            continue;
        }
        ScreenPoint p;
        projection.ToScreen(lon, lat, p.x, p.y);
        // A point on the pixel of the one before adds nothing to the line or the fill; at small
        // scales most of an outline's points fall together. The first and the last point keep
        // their values, so a closed outline stays closed.
        if (points.empty() || !(points.back() == p)) {
            points.push_back(p);
        } else if (points.size() == 1) {
            collapsed = true;
        }
    }
    // An outline that fell onto one pixel is still drawn as the dot its pen makes there.
    if (collapsed && points.size() == 1) {
        points.push_back(points.front());
    }
    const int count = static_cast<int>(points.size());

    if (highlight) {
        const CFillDesc& warn =
            settings != nullptr ? settings->warnings.airspaceWarnFill : FallbackWarnFill();
        warn.Pen().Select(dc);
        dc->Polyline(points.data(), count);
        return;
    }

    const CMapProfile& profile = *pass->profile;
    const ZoomFillStyleSetting& style =
        profile.airspaceSettings[static_cast<std::size_t>(DrawStyleIndex(record->TypeByte()))];
    // Only an outline that the file closes (its last point repeats its first) is filled.
    if (count > 0 && points.front() == points.back() && style.fillStyle != 0) {
        if (style.fillStyle == 1) {
            // The light grey mask keeps the map beneath visible through the fill.
            const CFillDesc& mask =
                settings != nullptr ? settings->drawFills[1] : FallbackMaskFill();
            mask.Select(dc);
            dc->SetDrawMode(plat::DrawMode::Mask);
            dc->Polygon(points.data(), count);
            dc->SetDrawMode(plat::DrawMode::Merge);
        }
        style.fill.Select(dc);
        dc->Polygon(points.data(), count);
        dc->SetDrawMode(plat::DrawMode::Copy);
    }
    style.fill.Pen().Select(dc);
    dc->Polyline(points.data(), count);

    const std::string_view name = walk.Name();
    if (!name.empty() && profile.airspaceLabelZoom >= pass->mapScale) {
        int x = 0;
        int y = 0;
        projection.ToScreen((static_cast<double>(record->West()) + record->East()) / 2.0,
                            (static_cast<double>(record->North()) + record->South()) / 2.0, x, y);
        ThreadLabels().Draw(*dc, x, y, name);
    }
}

void CAirspaceContainer::DrawTimed(plat::DC* dc, const GeoRect& area,
                                   const CMapProjection& projection, int& cursor,
                                   std::vector<ScreenPoint>& points) {
    const DrawPass* pass = CurrentPass();
    if (dc == nullptr || pass == nullptr || pass->profile == nullptr || GetCount() == 0) {
        cursor = -1;
        return;
    }
    if (cursor >= GetCount()) {
        cursor = GetCount() - 1;
    }
    const CSettings* settings = GetSettings();
    pass->profile->fonts[CMapProfile::kFontAirspace].Select(dc);
    // Most records of a large file lie outside the map: only those the index finds near it
    // are tested, and the clock is read before each record that is drawn.
    thread_local CBoxGrid::Candidates near;
    FindBoxCandidates(area, near);
    const std::uint32_t start = plat::TickCount();
    for (cursor = near.Previous(cursor); cursor >= 0; cursor = near.Previous(cursor - 1)) {
        const AirspaceRecord* record = GetRecord(cursor);
        if (!GeoRectsOverlap(record->Box(), area) || !IsVisible(record, pass)) {
            continue;
        }
        if (MsSince(start) > kDrawBudgetMs) {
            return; // this record is the first of the next call
        }
        DrawRecord(record, dc, projection, points, false, pass, settings);
    }
}

const AirspaceRecord* CAirspaceContainer::DrawMarked(plat::DC* dc, const GeoRect& area,
                                                     const CMapProjection& projection,
                                                     std::vector<ScreenPoint>& points) {
    if (dc == nullptr) {
        return nullptr;
    }
    const CSettings* settings = GetSettings();
    const AirspaceRecord* last = nullptr;
    thread_local CBoxGrid::Candidates near;
    FindBoxCandidates(area, near);
    for (int i = near.Previous(GetCount() - 1); i >= 0; i = near.Previous(i - 1)) {
        const AirspaceRecord* record = GetRecord(i);
        if (GeoRectsOverlap(record->Box(), area) && GetDeactivation(record) < 0) {
            DrawRecord(record, dc, projection, points, true, nullptr, settings);
            last = record;
        }
    }
    return last;
}
