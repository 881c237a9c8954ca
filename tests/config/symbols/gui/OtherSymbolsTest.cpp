/*
 * Draws map symbols into an off-screen surface of 240 by 320 pixels and checks the result by
 * single pixels and by colour counts. The fixture makes the settings, the painter and the
 * pending-redraw links globally reachable, so the symbols find them without being handed them.
 * Most tests set values, call Layout to get the rectangle, call Draw, and then measure inside that
 * rectangle; the arrow and the drag frame get their points directly. The ground colour is neither
 * black nor white, so untouched pixels can be told from drawn ones.
 */
#include "config/settings/Settings.h"
#include "config/symbols/DragSym.h"
#include "config/symbols/FileSym.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/SimArrowSym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "config/symbols/ZoomSym.h"
#include "config/symbols/gui/MapSymPainter.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/PixelCount.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kW = 240;
constexpr int kH = 320;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;
// A map-like background that none of the symbols draws in.
constexpr Color kGround = 0xB0D8C0;

// Lets a test choose which redraws count as waiting. The mask is read anew on each call, so a test
// can change it between two draws of the same symbol.
class PendingLinks : public MapSymLinks {
public:
    std::uint32_t mask = 0;
    std::uint32_t PendingRedrawMask() override { return mask; }
    // Reports the size of the test surface, so a symbol that asks for the window gets the same
    // numbers the tests pass to Layout.
    bool MapWindowSize(int& w, int& h) override {
        w = kW;
        h = kH;
        return true;
    }
};

class OtherSymbolsTest : public ::testing::Test {
protected:
    // The device context draws on the surface, so the surface must be declared, and so
    // constructed, first. Clearing here gives every test a known ground, because Inked counts
    // whatever is not that colour.
    OtherSymbolsTest() : m_surface(kW, kH, plat::Surface::Format::Rgb32), m_dc(m_surface) {
        Clear();
    }

    void Clear() { m_dc.FillRect(ScreenRect{0, 0, kW, kH}, kGround); }
    CMapProfile& Profile() { return m_settings.GetProfile(0); }
    int Count(const ScreenRect& r, Color c) const { return test::CountPixels(m_dc, r, c); }
    // Pixels of the rectangle that are not the background.
    int Inked(const ScreenRect& r) const {
        // Right and bottom are exclusive, so the product is the exact pixel count. A symbol pixel
        // that happened to have the ground colour would not be counted.
        return (r.right - r.left) * (r.bottom - r.top) - Count(r, kGround);
    }

    // Each scoped member follows the object it refers to. Members are destroyed in reverse order,
    // so the global reference goes before its target does.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    CMapSymPainter m_painter;
    ScopedInstall<MapSymDrawing> m_usePainter{m_painter};
    PendingLinks m_links;
    ScopedInstall<MapSymLinks> m_useLinks{m_links};
    plat::Surface m_surface;
    plat::DC m_dc;
};

// ---- the scale --------------------------------------------------------------------------------

TEST_F(OtherSymbolsTest, ScaleDrawsItsBracketAndDistance) {
    CZoomSym zoom(L"ZoomSym");
    // The distance is the width of the map in metres. A fifth of it is 7 km, the next lower step
    // is 5 km, and 5000 / 35000 x 240 pixels gives 34.3, hence the bar of 34.
    Profile().screenDist = 35000;
    zoom.Layout(m_dc, Profile(), kW, kH);
    ASSERT_EQ(zoom.GetScaleBarWidth(), 34);
    zoom.Draw(m_dc, Profile());
    const ScreenRect& r = zoom.GetRect();
    // The bottom edge is exclusive, so the last row that can hold ink is one above it. The bar is
    // centred across the rectangle, and m parts the text above from the bracket's legs below.
    const int b = r.bottom - 1;
    const int l = (r.left + r.right - 34) / 2;
    const int m = (r.top + b) / 2;
    // The bracket's corners and its bottom line between them.
    EXPECT_EQ(m_dc.GetPixel(l, b), kBlack);
    EXPECT_EQ(m_dc.GetPixel(l + 34, b), kBlack);
    EXPECT_EQ(m_dc.GetPixel(l, m + 1), kBlack);
    EXPECT_EQ(m_dc.GetPixel(l + 17, b), kBlack);
    EXPECT_EQ(m_dc.GetPixel(l - 3, b), kGround); // nothing beyond the bar
    // The distance in the "ToolZoom" colour.
    const Color tool = m_settings.fonts.toolZoom.GetColor();
    EXPECT_GT(Count(ScreenRect{r.left, r.top, r.right, m}, tool), 0);
    test::WriteSnapshot(m_surface.Image(), "ZoomSym_5km");
}

TEST_F(OtherSymbolsTest, ScaleIsRedOnlyWhileAZoomOfAFixedScaleWaits) {
    CZoomSym zoom(L"ZoomSym");
    Profile().screenDist = 35000;
    zoom.Layout(m_dc, Profile(), kW, kH);
    const Color red = m_settings.drawFills[0].GetBrushColor();
    // The distance gets a colour of its own, unlike the pending fill, so each of the two counts in
    // the loop can only come from one state.
    m_settings.fonts.toolZoom.SetColor(0xFF0000);
    struct Case {
        std::uint32_t pending;
        int zoomKind;
        bool red;
    };
    // Only bit 0 together with zoom kind 0 gives the red form. The other rows change one condition
    // each: another bit, no bit, another kind.
    const Case cases[] = {{0x1, 0, true}, {0x2, 0, false}, {0x0, 0, false}, {0x1, 1, false}};
    for (const Case& c : cases) {
        Clear();
        m_links.mask = c.pending;
        Profile().zoomKind = c.zoomKind;
        zoom.Draw(m_dc, Profile());
        EXPECT_EQ(Count(zoom.GetRect(), red) > 0, c.red) << c.pending << " " << c.zoomKind;
        // The normal text colour must vanish when the red appears, which shows that the colour is
        // replaced and not drawn on top.
        EXPECT_EQ(Count(zoom.GetRect(), 0xFF0000) > 0, !c.red) << c.pending << " " << c.zoomKind;
    }
}

TEST_F(OtherSymbolsTest, ScaleBelowTheSmallestStepDrawsNothing) {
    CZoomSym zoom(L"ZoomSym");
    Profile().screenDist = 35000;
    // The first layout leaves a valid bar of 34 pixels. The second one has to discard it,
    // otherwise Draw would show a stale scale.
    zoom.Layout(m_dc, Profile(), kW, kH);
    Profile().screenDist = 400; // a fifth of the width is 0.08 km
    zoom.Layout(m_dc, Profile(), kW, kH);
    zoom.Draw(m_dc, Profile());
    EXPECT_EQ(Inked(ScreenRect{0, 0, kW, kH}), 0);
}

// ---- the speed-to-fly bar ---------------------------------------------------------------------

TEST_F(OtherSymbolsTest, SpeedToFlyBarIsCutAtHalfItsHeight) {
    struct Case {
        double value;
        int below; // bar pixels under the middle line's band
        int above;
    };
    // Height 56: half 28; the band is 2 pixels each side of the middle.
    const Case cases[] = {{100.0, 28 - 2, 0}, {-100.0, 0, 28 - 2}, {12.0, 12 - 2, 0}, {0.0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Clear();
        CStfSym stf(L"StfSym");
        stf.SetVisible(true);
        stf.Layout(m_dc, Profile(), kW, kH);
        ASSERT_EQ(stf.GetHeight(), 56);
        stf.SetStfValue(c.value);
        stf.Draw(m_dc, Profile());
        const ScreenRect& r = stf.GetRect();
        const int y0 = r.top + 28;
        const int x = r.left + r.Width() / 2;
        int below = 0;
        // The band covers the rows y0 - 2 to y0 + 1, so counting starts at y0 + 2. It runs 5 rows
        // past the rectangle so that a bar that is not cut raises the count and fails.
        for (int y = y0 + 2; y < r.bottom + 5; ++y) {
            below += m_dc.GetPixel(x, y) == kBlack ? 1 : 0;
        }
        int above = 0;
        for (int y = r.top - 5; y < y0 - 2; ++y) {
            above += m_dc.GetPixel(x, y) == kBlack ? 1 : 0;
        }
        EXPECT_EQ(below, c.below);
        EXPECT_EQ(above, c.above);
        // The band spans the whole width; the bar leaves the sides free.
        EXPECT_EQ(Count(ScreenRect{r.left, y0 - 2, r.right, y0 + 2}, kBlack), 12 * 4);
        EXPECT_EQ(m_dc.GetPixel(r.left, y0 + 5), kGround); // the inset beside the bar
    }
    // The surface still holds the last case here, the value 0 with the band alone.
    test::WriteSnapshot(m_surface.Image(), "StfSym_zero");
}

// ---- the simulator arrow ----------------------------------------------------------------------

TEST_F(OtherSymbolsTest, SimArrowShowsCourseAboveAndSpeedBelowALineToTheRight) {
    CSimArrowSym arrow(L"SimArrowSym");
    arrow.Layout(m_dc, Profile(), kW, kH);
    arrow.SetArrowStart(40, 160);
    arrow.SetArrowEnd(200, 160);
    // The second value is the course in radians, clockwise from up: a quarter turn fits the line
    // drawn to the right.
    arrow.SetArrowValues(0.0, kPi / 2, 30.0);
    arrow.Draw(m_dc, Profile());
    EXPECT_EQ(m_dc.GetPixel(120, 160), kBlack);
    EXPECT_EQ(m_dc.GetPixel(40, 160), kBlack);
    const int th = arrow.GetTextHeight();
    ASSERT_GT(th, 4);
    // The course text above the line, the speed text below it, both near the middle.
    const int above = Inked(ScreenRect{80, 160 - 2 - th - 4, 160, 158});
    const int below = Inked(ScreenRect{80, 162, 160, 162 + th + 4});
    EXPECT_GT(above, 10);
    EXPECT_GT(below, 10);
    // Nothing near the ends of the line.
    EXPECT_EQ(Inked(ScreenRect{40, 140, 60, 159}), 0);
    test::WriteSnapshot(m_surface.Image(), "SimArrowSym_east");
}

TEST_F(OtherSymbolsTest, SimArrowTextsTurnWithTheLine) {
    CSimArrowSym arrow(L"SimArrowSym");
    arrow.Layout(m_dc, Profile(), kW, kH);
    // Straight up: the course to the left of the line, the speed to its right.
    arrow.SetArrowStart(120, 260);
    arrow.SetArrowEnd(120, 60);
    arrow.SetArrowValues(0.0, 0.0, 30.0);
    arrow.Draw(m_dc, Profile());
    const int th = arrow.GetTextHeight();
    // The strips of the horizontal case turned by a quarter: what stood above a line to the right
    // stands left of a line going up.
    EXPECT_GT(Inked(ScreenRect{120 - 2 - th - 4, 100, 118, 220}), 10);
    EXPECT_GT(Inked(ScreenRect{122, 100, 122 + th + 4, 220}), 10);
    test::WriteSnapshot(m_surface.Image(), "SimArrowSym_north");
}

TEST_F(OtherSymbolsTest, SimArrowLeavesOutTextsLongerThanTheLine) {
    CSimArrowSym arrow(L"SimArrowSym");
    arrow.Layout(m_dc, Profile(), kW, kH);
    arrow.SetArrowStart(100, 160);
    arrow.SetArrowEnd(108, 160);
    arrow.SetArrowValues(0.0, kPi / 2, 30.0);
    arrow.Draw(m_dc, Profile());
    // Eight pixels are the line alone, columns 100 to 107, with the end point left out. Any text
    // would raise the count.
    EXPECT_EQ(Inked(ScreenRect{0, 0, kW, kH}), 8);
}

// ---- the boxes --------------------------------------------------------------------------------

TEST_F(OtherSymbolsTest, ReplaySpeedIsWhiteOnBlack) {
    m_settings.fileReader.dataRate = 4;
    CFileSym file(L"FileSym");
    file.Layout(m_dc, Profile(), kW, kH);
    file.Draw(m_dc, Profile());
    const ScreenRect& r = file.GetRect();
    const int area = r.Width() * r.Height();
    EXPECT_GT(Count(r, kWhite), 5);
    // White and black must fill the box completely, so neither the ground nor blended edge colours
    // of the letters may remain.
    EXPECT_EQ(Count(r, kWhite) + Count(r, kBlack), area);
}

TEST_F(OtherSymbolsTest, TaskButtonOpaqueOrFramed) {
    CTaskSym task(L"TaskSym");
    task.SetTaskLabel(L"Start");
    task.SetTaskTime(L"12:34:56");
    task.Layout(m_dc, Profile(), kW, kH);
    task.Draw(m_dc, Profile());
    // The rectangle is copied, and it still holds for the second drawing because no new layout
    // comes between.
    const ScreenRect r = task.GetRect();
    EXPECT_EQ(Count(r, kWhite) + Count(r, kBlack), r.Width() * r.Height());
    const int half = r.top + r.Height() / 2;
    EXPECT_GT(Count(ScreenRect{r.left, r.top, r.right, half}, kWhite), 5);    // label
    EXPECT_GT(Count(ScreenRect{r.left, half, r.right, r.bottom}, kWhite), 5); // time

    Clear();
    task.SetTransparent(true);
    task.Draw(m_dc, Profile());
    EXPECT_EQ(m_dc.GetPixel(r.left, r.top), kBlack);
    EXPECT_EQ(m_dc.GetPixel(r.right - 1, r.bottom - 1), kBlack);
    // One pixel in from the corner is already ground, so the frame is one pixel wide.
    EXPECT_EQ(m_dc.GetPixel(r.left + 1, r.bottom - 2), kGround); // the map shows through
    EXPECT_EQ(Count(r, kWhite), 0);
}

TEST_F(OtherSymbolsTest, WarningBarHasATwoPixelFrameAndBlackLines) {
    CWarnSym warn(L"WarnSym");
    warn.SetWarnLine1(L"CTR Bremen");
    warn.SetWarnLine2(L"1500 m");
    warn.SetFillColor(0x7FC0FF);
    warn.Layout(m_dc, Profile(), kW, kH);
    warn.Draw(m_dc, Profile());
    const ScreenRect r = warn.GetRect();
    EXPECT_EQ(r.Width(), kW);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_dc.GetPixel(r.left + i, r.top + r.Height() / 2), kBlack);
        EXPECT_EQ(m_dc.GetPixel(r.right - 1 - i, r.top + r.Height() / 2), kBlack);
        EXPECT_EQ(m_dc.GetPixel(r.left + 5, r.top + i), kBlack);
        EXPECT_EQ(m_dc.GetPixel(r.left + 5, r.bottom - 1 - i), kBlack);
    }
    // The first pixel inside both frame sides has the fill colour, which bounds the frame at two
    // pixels.
    EXPECT_EQ(m_dc.GetPixel(r.left + 2, r.top + 2), 0x7FC0FFu);
    const ScreenRect inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    const int area = inside.Width() * inside.Height();
    EXPECT_GT(Count(inside, kBlack), 10);
    EXPECT_EQ(Count(inside, kBlack) + Count(inside, 0x7FC0FF), area);
}

TEST_F(OtherSymbolsTest, DragFrameIsSolidBlack) {
    CDragSym drag(L"DragSym");
    // The rectangle is gripped 10 right of and 10 below its corner. Dragging to (70, 90) therefore
    // puts the corner at (60, 80), and the size of 40 by 20 is kept.
    drag.BeginDrag(ScreenRect{50, 60, 90, 80}, ScreenPoint{60, 70});
    drag.DragTo(70, 90, Profile());
    drag.Draw(m_dc, Profile());
    EXPECT_EQ(Count(ScreenRect{60, 80, 100, 100}, kBlack), 40 * 20);
    EXPECT_EQ(Inked(ScreenRect{0, 0, kW, kH}), 40 * 20);
}

// ---- all of them ------------------------------------------------------------------------------

TEST_F(OtherSymbolsTest, SnapshotOfTheSevenSymbols) {
    m_settings.fileReader.dataRate = 4;
    Profile().screenDist = 35000;
    CFileSym file(L"FileSym");
    CTaskSym task(L"TaskSym");
    CWarnSym warn(L"WarnSym");
    CZoomSym zoom(L"ZoomSym");
    CStfSym stf(L"StfSym");
    CSimArrowSym arrow(L"SimArrowSym");
    CDragSym drag(L"DragSym");
    task.SetTaskLabel(L"Start");
    task.SetTaskTime(L"12:34:56");
    warn.SetWarnLine1(L"CTR Bremen");
    warn.SetWarnLine2(L"1500 m - FL 65");
    stf.SetStfValue(17.0);
    // The array order is also the drawing order, so a later symbol covers an earlier one where
    // they overlap.
    CMapSym* all[] = {&file, &task, &warn, &zoom, &stf, &arrow, &drag};
    for (CMapSym* symbol : all) {
        symbol->Layout(m_dc, Profile(), kW, kH);
    }
    arrow.SetArrowStart(60, 260);
    arrow.SetArrowEnd(170, 190);
    // The line runs 110 to the right and 70 up, which is about 0.57 radians above the horizontal.
    // Taken from a quarter turn, this gives the course that fits the drawn line.
    arrow.SetArrowValues(0.3, 0.5 * kPi - 0.57, 33.0);
    drag.BeginDrag(ScreenRect{20, 200, 60, 230}, ScreenPoint{30, 210});
    drag.DragTo(25, 215, Profile());
    for (CMapSym* symbol : all) {
        symbol->Draw(m_dc, Profile());
    }
    for (CMapSym* symbol : all) {
        EXPECT_GT(Inked(symbol->GetRect()), 0) << symbol->GetId();
    }
    // Here a snapshot that cannot be written fails the test; elsewhere in these tests the result
    // is ignored.
    EXPECT_TRUE(test::WriteSnapshot(m_surface.Image(), "OtherMapSymbols"));
}

} // namespace
