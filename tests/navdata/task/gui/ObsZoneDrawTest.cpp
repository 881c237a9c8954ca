#include "navdata/task/gui/ObsZoneDraw.h"
#include "core/geo/MapProjection.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/ZoneTestSupport.h"
#include "navdata/task/gui/DrawTestSupport.h"
#include "platform/gui/draw/DC.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace drawtest;
using namespace zonetest;

ObsZoneDrawStyle Style(int fillStyle) {
    ObsZoneDrawStyle style;
    style.fillStyle = fillStyle;
    style.pen = plat::Pen{plat::PenStyle::Solid, 1, kBlue};
    style.brush = plat::Brush::Solid(kRed);
    style.maskPen = plat::Pen{plat::PenStyle::Solid, 1, kGrey};
    style.maskBrush = plat::Brush::Solid(kGrey);
    return style;
}

// 100 m per pixel, the zones' centre at (cx, cy), north up.
CMapProjection Projection(int cx, int cy) {
    CMapProjection projection;
    EXPECT_TRUE(projection.Setup(kCentre.lat, kCentre.lon, 48000.0, 480, cx, cy, 0.0));
    return projection;
}

// A 3 km cylinder (30 pixels) in each fill style: none, translucent (the grey mask darkens
// the white below, the red then merges in) and opaque.
TEST(ObsZoneDraw, FillStylesOfACylinder) {
    plat::Surface surface = WhiteSurface(240, 80);
    const struct {
        int fillStyle;
        Color inside;
    } cases[] = {
        {ObsZoneDrawStyle::kFillNone, kWhite},
        {ObsZoneDrawStyle::kFillTranslucent, kGrey | kRed},
        {2, kRed},
    };
    std::vector<ScreenPoint> points;
    {
        plat::DC dc(surface);
        for (int i = 0; i < 3; ++i) {
            CObsZone zone;
            Place(zone, 3000, 180.0, 0.0);
            zone.Draw(dc, Projection(40 + 80 * i, 40), Style(cases[i].fillStyle), points);
            EXPECT_EQ(dc.GetDrawMode(), plat::DrawMode::Copy);
        }
    }
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "ObsZoneDraw_FillStyles"));
    EXPECT_GE(points.size(), 30U);

    plat::DC dc(surface);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int cx = 40 + 80 * i;
        EXPECT_EQ(dc.GetPixel(cx, 40), cases[i].inside);
        EXPECT_EQ(dc.GetPixel(cx + 20, 45), cases[i].inside);
        // The outline starts due north at 30 pixels; beyond it the map is untouched.
        EXPECT_EQ(dc.GetPixel(cx, 10), kBlue);
        EXPECT_EQ(dc.GetPixel(cx, 5), kWhite);
        EXPECT_EQ(dc.GetPixel(cx + 35, 40), kWhite);
    }
}

// Every kind, filled opaquely: a quarter sector facing north (lying to the south), a keyhole,
// an annular sector and a line.
TEST(ObsZoneDraw, EveryKind) {
    plat::Surface surface = WhiteSurface(200, 200);
    std::vector<ScreenPoint> points;
    CObsZone sector;
    CObsZone keyhole;
    CObsZone annular;
    CObsZone line;
    Place(sector, 4000, 45.0, 0.0);
    Place(keyhole, 4000, 45.0, 0.0, 1000, 180.0);
    Place(annular, 4000, 45.0, 0.0, 2000, 0.0);
    Place(line, 3000, 180.0, 0.0);
    line.line = true;
    {
        plat::DC dc(surface);
        sector.Draw(dc, Projection(50, 50), Style(2), points);
        keyhole.Draw(dc, Projection(150, 50), Style(2), points);
        annular.Draw(dc, Projection(50, 150), Style(2), points);
        line.Draw(dc, Projection(150, 150), Style(2), points);
    }
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "ObsZoneDraw_Kinds"));
    EXPECT_GE(points.size(), static_cast<std::size_t>(keyhole.GetOutlineCount()));

    plat::DC dc(surface);
    // Sector: south of the centre filled, north of it not.
    EXPECT_EQ(dc.GetPixel(50, 75), kRed);
    EXPECT_EQ(dc.GetPixel(50, 35), kWhite);
    EXPECT_EQ(dc.GetPixel(25, 55), kWhite); // west, beside the sector
    // Keyhole: the cylinder reaches north of the centre, the sector south.
    EXPECT_EQ(dc.GetPixel(150, 45), kRed);
    EXPECT_EQ(dc.GetPixel(150, 75), kRed);
    EXPECT_EQ(dc.GetPixel(150, 35), kWhite);
    // Annular sector: the centre and the first 2 km are left out.
    EXPECT_EQ(dc.GetPixel(50, 160), kWhite);
    EXPECT_EQ(dc.GetPixel(50, 180), kRed);
    // Line: 3 km to either side, across the north axis.
    EXPECT_EQ(dc.GetPixel(150, 150), kBlue);
    EXPECT_EQ(dc.GetPixel(130, 150), kBlue);
    EXPECT_EQ(dc.GetPixel(150, 140), kWhite);
    EXPECT_EQ(dc.GetPixel(115, 150), kWhite);
}

TEST(ObsZoneDraw, NothingWithoutACentre) {
    plat::Surface surface = WhiteSurface(40, 40);
    plat::DC dc(surface);
    CObsZone zone;
    std::vector<ScreenPoint> points;
    zone.Draw(dc, Projection(20, 20), Style(2), points);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(dc.GetPixel(20, 20), kWhite);

    // A point array that is large already is not shrunk.
    points.resize(100);
    Place(zone, 500, 180.0, 0.0);
    zone.Draw(dc, Projection(20, 20), Style(2), points);
    EXPECT_EQ(points.size(), 100U);
    EXPECT_EQ(dc.GetPixel(20, 20), kRed);
}

} // namespace
