// The drawing half of the observation zone.

#include "navdata/task/gui/ObsZoneDraw.h"

#include "core/geo/MapProjection.h"
#include "navdata/task/ObsZone.h"
#include "platform/gui/draw/DC.h"

namespace {

void Select(plat::DC& dc, const std::optional<plat::Pen>& pen,
            const std::optional<plat::Brush>& brush) {
    if (pen) {
        dc.SelectPen(*pen);
    }
    if (brush) {
        dc.SelectBrush(*brush);
    }
}

} // namespace

void CObsZone::Draw(plat::DC& dc, const CMapProjection& projection, const ObsZoneDrawStyle& style,
                    std::vector<ScreenPoint>& points) {
    if (m_outlineCount == 0 && BuildOutline() == 0) {
        return;
    }
    const int count = m_outlineCount;
    if (points.size() < static_cast<std::size_t>(count)) {
        points.resize(static_cast<std::size_t>(count));
    }
    for (int i = 0; i < count; ++i) {
        const GeoPoint& p = m_outline[static_cast<std::size_t>(i)];
        ScreenPoint& s = points[static_cast<std::size_t>(i)];
        projection.ToScreen(p.lon, p.lat, s.x, s.y);
    }
    switch (style.fillStyle) {
    case ObsZoneDrawStyle::kFillNone:
        break;
    case ObsZoneDrawStyle::kFillTranslucent:
        // Masking with light grey darkens what lies below; merging the zone's colour into the
        // hole then tints it, and the map stays readable through the zone.
        Select(dc, style.maskPen, style.maskBrush);
        dc.SetDrawMode(plat::DrawMode::Mask);
        dc.Polygon(points.data(), count);
        dc.SetDrawMode(plat::DrawMode::Merge);
        Select(dc, style.pen, style.brush);
        dc.Polygon(points.data(), count);
        dc.SetDrawMode(plat::DrawMode::Copy);
        break;
    default:
        Select(dc, style.pen, style.brush);
        dc.Polygon(points.data(), count);
        dc.SetDrawMode(plat::DrawMode::Copy);
        break;
    }
    Select(dc, style.pen, std::nullopt);
    dc.Polyline(points.data(), count);
}
