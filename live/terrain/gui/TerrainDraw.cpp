// The drawing half of the terrain store: the canvas over a device context and the map
// profile's pens, brushes and fonts.

#include "config/settings/Settings.h"
#include "live/terrain/TerrainCanvas.h"
#include "live/terrain/TerrainContainer.h"
#include "platform/gui/draw/DC.h"

namespace {

// Draws on a device context with the profile's fills. Selections are remembered, so that the
// hundreds of polygons of one band do not each select the band's pen and brush again.
class CTerrainDcCanvas final : public CTerrainCanvas {
public:
    CTerrainDcCanvas(plat::DC* dc, const CMapProfile* profile) : m_dc(dc), m_profile(profile) {}

    bool SelectAltitudeFill(int altitude) override {
        if (m_profile == nullptr) {
            return false;
        }
        const int band = m_profile->AltitudeFillIndex(altitude);
        if (band < 0) {
            return false;
        }
        if (m_pen == band && m_brush == band) {
            return true;
        }
        if (!m_profile->SelectAltitudeFill(m_dc, altitude)) {
            return false;
        }
        m_pen = band;
        m_brush = band;
        return true;
    }
    void SelectZoomFill(int k) override {
        const int tag = kZoomTag + k;
        if (m_profile == nullptr || (m_pen == tag && m_brush == tag)) {
            return;
        }
        ZoomFill(k).Select(m_dc);
        m_pen = tag;
        m_brush = tag;
    }
    void SelectZoomPen(int k) override {
        const int tag = kZoomTag + k;
        if (m_profile == nullptr || m_pen == tag) {
            return;
        }
        ZoomFill(k).Pen().Select(m_dc);
        m_pen = tag;
    }
    void Polygon(const ScreenPoint* points, int count) override {
        if (m_dc != nullptr) {
            m_dc->Polygon(points, count);
        }
    }
    void Polyline(const ScreenPoint* points, int count) override {
        if (m_dc != nullptr) {
            m_dc->Polyline(points, count);
        }
    }
    void Ellipse(const ScreenRect& rect) override {
        if (m_dc != nullptr) {
            m_dc->Ellipse(rect);
        }
    }
    void Text(int x, int y, std::wstring_view text) override {
        if (m_dc != nullptr) {
            m_dc->TextOut(x, y, text);
        }
    }

private:
    // Tags of the selected pen and brush: an altitude band (0 .. 99) or kZoomTag + k.
    static constexpr int kZoomTag = 1000;

    const CFillDesc& ZoomFill(int k) const {
        return m_profile->zoomColors[static_cast<std::size_t>(k - 1)].fill;
    }

    plat::DC* m_dc;
    const CMapProfile* m_profile;
    int m_pen = -1;
    int m_brush = -1;
};

} // namespace

void CTerrainContainer::BeginDraw(plat::DC* dc, const CMapProjection& projection,
                                  const CMapProfile* profile, double mapScale,
                                  double referenceAltitude) {
    BeginDraw(m_drawPass, dc, projection, profile, mapScale, referenceAltitude);
}

void CTerrainContainer::DrawTiles(plat::DC* dc, double north, double south, double west,
                                  double east, const CMapProjection& projection, int& cursor) {
    DrawTiles(m_drawPass, dc, north, south, west, east, projection, cursor);
}

void CTerrainContainer::DrawLabels(plat::DC* dc, double north, double south, double west,
                                   double east, const CMapProjection& projection, int& cursor) {
    DrawLabels(m_drawPass, dc, north, south, west, east, projection, cursor);
}

void CTerrainContainer::BeginDraw(CTerrainDrawPass& pass, plat::DC* dc,
                                  const CMapProjection& projection, const CMapProfile* profile,
                                  double mapScale, double referenceAltitude) const {
    std::shared_ptr<const CTerrainFile> file = Snapshot();
    if (!file) {
        pass.Reset(); // nothing to draw: the cursors become -1
        return;
    }
    if (dc != nullptr) {
        dc->SelectBrush(plat::Brush::Solid(0));
        if (profile != nullptr) {
            profile->fonts[CMapProfile::kFontMap].Select(dc);
        }
    }
    pass.Prepare(std::move(file), projection.GetMetresPerPixel(), profile, mapScale,
                 referenceAltitude);
}

void CTerrainContainer::DrawTiles(CTerrainDrawPass& pass, plat::DC* dc, double north, double south,
                                  double west, double east, const CMapProjection& projection,
                                  int& cursor) {
    CTerrainDcCanvas canvas(dc, pass.Profile());
    pass.DrawTiles(canvas, north, south, west, east, projection, cursor);
}

void CTerrainContainer::DrawLabels(CTerrainDrawPass& pass, plat::DC* dc, double north, double south,
                                   double west, double east, const CMapProjection& projection,
                                   int& cursor) {
    if (dc != nullptr && pass.Profile() != nullptr) {
        dc->SetTextColor(pass.Profile()->fonts[CMapProfile::kFontMap].GetColor());
    }
    CTerrainDcCanvas canvas(dc, pass.Profile());
    pass.DrawLabels(canvas, north, south, west, east, projection, cursor);
}
