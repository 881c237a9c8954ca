/*
 * The tests cover the map symbols for the scale, the drag frame, the speed-to-fly bar, the
 * simulator arrow, the replay speed, the task button and the warning bar. Pure calculations are
 * checked with tables of cases and need no fixture. The others run in a fixture that installs
 * settings, a fake for measuring and drawing, and a fake map window. There Layout measures texts
 * through the drawing fake and sets the symbol's rectangle, and Draw then hands the symbol to the
 * same fake, which counts the calls by symbol id.
 */
#include "config/settings/Settings.h"
#include "config/symbols/DragSym.h"
#include "config/symbols/FileSym.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/SimArrowSym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "config/symbols/ZoomSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"
#include "core/types/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

// Measures every character 7 pixels wide and a line as high as the font's height (12 for the
// default height 0), and counts the symbols handed over for drawing.
class FakeDrawing : public MapSymDrawing {
public:
    // Reading an id that was not drawn yet yields 0, so the counts need no setup.
    std::map<int, int> drawn; // symbol id -> calls

    void Draw(CFileSym& s, plat::DC&, const CMapProfile&) override { ++drawn[s.GetId()]; }
    void Draw(CTaskSym& s, plat::DC&, const CMapProfile&) override { ++drawn[s.GetId()]; }
    void Draw(CWarnSym& s, plat::DC&, const CMapProfile&) override { ++drawn[s.GetId()]; }
    void Draw(CZoomSym& s, plat::DC&, const CMapProfile&) override { ++drawn[s.GetId()]; }
    void Draw(CStfSym& s, plat::DC&, const CMapProfile&) override { ++drawn[s.GetId()]; }
    void Draw(CSimArrowSym& s, plat::DC&, const CMapProfile&) override { ++drawn[s.GetId()]; }
    void Draw(CDragSym& s, plat::DC&, const CMapProfile&) override { ++drawn[s.GetId()]; }
    plat::Size MeasureText(plat::DC&, const CFontDesc& font, std::wstring_view text) override {
        // Font heights may be negative; the sign does not affect the measured size, so -12 and 12
        // both give a line of 12.
        const int height = std::abs(font.GetLogFont().height);
        return plat::Size{7 * static_cast<int>(text.size()), height == 0 ? 12 : height};
    }
};

// The map window's size as the program would tell it; none while `present` is false.
class FakeLinks : public MapSymLinks {
public:
    // Tests change these fields between calls, and the next MapWindowSize call reports the new
    // values.
    bool present = true;
    int width = 240;
    int height = 268;
    std::uint32_t PendingRedrawMask() override { return 0; }
    bool MapWindowSize(int& w, int& h) override {
        if (!present) {
            return false;
        }
        w = width;
        h = height;
        return true;
    }
};

// The symbols never touch the device context themselves: they measure and draw through
// MapSymDrawing, so a test may hand them any reference.
plat::DC& NoDc() {
    return *reinterpret_cast<plat::DC*>(alignof(std::max_align_t));
}

class OtherSymsTest : public ::testing::Test {
protected:
    CMapProfile& Profile() { return m_settings.GetProfile(0); }

    // Each guard stands right after the object it installs. Members are destroyed in reverse
    // order, so a fake is withdrawn before it is destroyed; keep the pairs in this order.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    FakeDrawing m_drawing;
    ScopedInstall<MapSymDrawing> m_useDrawing{m_drawing};
    FakeLinks m_links;
    ScopedInstall<MapSymLinks> m_useLinks{m_links};
};

// ---- the scale --------------------------------------------------------------------------------

TEST(ZoomScale, BarIsTheLargestStepBelowAFifthOfTheWidth) {
    // The metres span the whole width. For the first case, 35 km over 240 pixels is 0.1458 km per
    // pixel, and a fifth of the width, 48 pixels, covers 7.0 km. The largest step not above that
    // is 5 km, and 5 / 0.1458 = 34.3 gives a bar of 34 pixels. The bar is rounded to the nearest
    // pixel: 200 km at 41.67 km per pixel is 4.8, so 5.
    struct Case {
        double metres;
        int width;
        double factor; // user units per metre
        int bar;       // -1: none
        double distance;
    };
    const Case cases[] = {
        {35000, 240, 0.001, 34, 5.0},          // u = 0.1458 km/px, target 7.0 km
        {25000, 240, 0.001, 48, 5.0},          // target exactly 5: the step counts as below it
        {750000, 480, 0.001, 64, 100.0},       // target 150 km
        {1.0e7, 240, 0.001, 5, 200.0},         // beyond the largest step
        {3000, 240, 0.001, 40, 0.5},           // target 0.6 km
        {35000, 240, 1.0 / 1853.181, 25, 2.0}, // nautical miles: target 3.78
        {400, 240, 0.001, -1, UnknownValue},   // target 0.08: below the smallest step
        {35000, 0, 0.001, -1, UnknownValue},
        {0.0, 240, 0.001, -1, UnknownValue},
        {std::numeric_limits<double>::quiet_NaN(), 240, 0.001, -1, UnknownValue},
        {1e300, 240, 0.001, 0, 200.0}, // an absurd scale leaves a bar of no width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metres << " m over " << c.width);
        // No case expects 99, so both outputs have to be written on failure too, as -1 and the
        // unknown value.
        int bar = 99;
        double distance = 99;
        // A bar of 0 pixels still counts as a scale; only -1 goes with a false result.
        EXPECT_EQ(CZoomSym::ComputeScale(c.metres, c.width, c.factor, bar, distance), c.bar >= 0);
        EXPECT_EQ(bar, c.bar);
        EXPECT_DOUBLE_EQ(distance, c.distance);
    }
}

TEST_F(OtherSymsTest, ScaleLaysOutAtTheTopRightAndDrawsOnlyWithABar) {
    CZoomSym zoom(L"ZoomSym");
    LogFontValue font = Profile().fonts[CMapProfile::kFontSymbols].GetLogFont();
    // A fixed height keeps the expected rectangle independent of the default font.
    font.height = -12;
    Profile().fonts[CMapProfile::kFontSymbols].SetLogFont(font);
    Profile().screenDist = 35000;
    zoom.Layout(NoDc(), Profile(), 240, 268);
    EXPECT_EQ(zoom.GetScaleBarWidth(), 34);
    // The box is a fifth of the window wide, 48, and ends 5 before the right edge. The anchor
    // distance runs from the right edge to the box's left side: 240 - 187 = 53.
    EXPECT_EQ(zoom.GetAnchorX(), 48 + 5);
    EXPECT_DOUBLE_EQ(zoom.GetScaleDistance(), 5.0);
    EXPECT_EQ(zoom.ScaleText(), L"5");
    EXPECT_EQ(zoom.GetRect(), (ScreenRect{240 - 48 - 5, 5, 240 - 5, 5 + 12 + 4}));
    EXPECT_EQ(zoom.GetAnchor(), CMapSym::kAnchorTopRight);
    zoom.Draw(NoDc(), Profile());
    EXPECT_EQ(m_drawing.drawn[CMapSym::kIdZoom], 1);

    // Extreme zoom in: no step below the target, nothing drawn.
    Profile().screenDist = 100;
    zoom.Layout(NoDc(), Profile(), 240, 268);
    EXPECT_EQ(zoom.GetScaleBarWidth(), -1);
    EXPECT_TRUE(IsUnknown(zoom.GetScaleDistance()));
    zoom.Draw(NoDc(), Profile());
    // Still 1 from the first Draw: a scale without a bar is not handed over at all.
    EXPECT_EQ(m_drawing.drawn[CMapSym::kIdZoom], 1);

    Profile().screenDist = 3000;
    zoom.Layout(NoDc(), Profile(), 240, 268);
    // The step of 0.5 km keeps its decimal, whereas 5 is written without one.
    EXPECT_EQ(zoom.ScaleText(), L"0.5");
}

// ---- the drag frame ---------------------------------------------------------------------------

TEST_F(OtherSymsTest, DragFrameSnapsToTheWindowEdgesWithinEightPixels) {
    CDragSym drag(L"DragSym");
    // The frame is 40 x 20 and is grabbed 10 pixels inside its left and top edges. In each case
    // the current point keeps that offset, so a snap moves the point along with the frame.
    const ScreenRect start{100, 100, 140, 120};
    // Each axis is treated by itself: in the corner case the left edge at 3 and the top at 2 both
    // go to 0. The limit is strict, so 7 pixels snap and 8 do not.
    struct Case {
        int dx, dy;       // finger movement
        ScreenRect frame; // where the frame ends
        int px, py;       // the current point
    };
    const Case cases[] = {
        {-95, 0, {0, 100, 40, 120}, 10, 110},     // left edge 5 from the window's: snaps
        {-91, 0, {9, 100, 49, 120}, 19, 110},     // 9 away: does not
        {-93, 0, {0, 100, 40, 120}, 10, 110},     // 7 away: snaps
        {-92, 0, {8, 100, 48, 120}, 18, 110},     // 8 away: does not
        {95, 0, {200, 100, 240, 120}, 210, 110},  // right edge at 235: to 240
        {0, -96, {100, 0, 140, 20}, 110, 10},     // top at 4
        {0, 143, {100, 248, 140, 268}, 110, 258}, // bottom at 263
        {-97, -98, {0, 0, 40, 20}, 10, 10},       // a corner
        {-120, 0, {-20, 100, 20, 120}, -10, 110}, // beyond the edge: no snap back
        {30, 20, {130, 120, 170, 140}, 140, 130}, // in the open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // Every case starts a new drag, so a snap of the case before cannot shift this one.
        drag.BeginDrag(start, ScreenPoint{110, 110});
        drag.DragTo(110 + c.dx, 110 + c.dy, Profile());
        EXPECT_EQ(drag.GetRect(), c.frame);
        EXPECT_EQ(drag.GetDragPoint().x, c.px);
        EXPECT_EQ(drag.GetDragPoint().y, c.py);
        ScreenRect origin;
        ScreenPoint point;
        drag.GetDragOrigin(origin, point);
        // The origin keeps the rectangle and the point given to BeginDrag, however far the frame
        // was dragged or snapped.
        EXPECT_EQ(origin, start);
        EXPECT_EQ(point.x, 110);
    }
}

TEST_F(OtherSymsTest, DragFrameWithoutMapWindowUsesTheReferenceArea) {
    m_links.present = false;
    CDragSym drag(L"DragSym");
    drag.BeginDrag(ScreenRect{100, 100, 140, 120}, ScreenPoint{110, 110});
    // Moves the right edge from 140 to 3 pixels before the edge of the reference area, near enough
    // to snap.
    drag.DragTo(110 + ScaleX(240) - 140 - 3, 110, Profile());
    EXPECT_EQ(drag.GetRect().right, ScaleX(240));
    m_links.present = true;
    m_links.width = 480;
    // There is no new BeginDrag here: the window size is looked up on every DragTo, so a window
    // that appears or changes during a drag counts at once.
    drag.DragTo(110 + 480 - 140 - 3, 110, Profile());
    EXPECT_EQ(drag.GetRect().right, 480);
}

TEST_F(OtherSymsTest, DragFrameSnapsAgainstTheEdgesOfVisibleSymbolsNearIt) {
    m_links.width = 400; // no window edge near
    CMapProfile& profile = Profile();
    profile.ClearSymbols();
    auto box = std::make_unique<CTaskSym>(L"TaskSym");
    box->SetRect(ScreenRect{150, 100, 190, 140});
    box->SetVisible(true);
    // The raw pointer is taken before ownership goes to the profile; it serves to hide the symbol
    // later in the test.
    CMapSym* other = box.get();
    profile.AddSymbol(std::move(box));
    auto navBox = std::make_unique<CNavBoxSym>(L"Box", CMapSym::kIdNavBoxFirst, L"Box", 0, true);
    navBox->SetRect(ScreenRect{40, 200, 80, 230});
    CMapSym* nav = navBox.get();
    profile.AddSymbol(std::move(navBox));
    auto frame = std::make_unique<CDragSym>(L"DragSym");
    CDragSym& drag = *frame;
    // The frame joins the profile as a visible symbol too, so the searches below run with the
    // frame itself in the list.
    profile.AddSymbol(std::move(frame));
    drag.SetVisible(true);

    // The frame's right edge 4 pixels before the symbol's left edge: onto it.
    drag.BeginDrag(ScreenRect{100, 105, 140, 125}, ScreenPoint{120, 115});
    // Six pixels to the right put the right edge at 146, 4 before the symbol's 150. The snap adds
    // those 4 to the finger's 126 as well, which gives the point 130.
    drag.DragTo(126, 115, profile);
    EXPECT_EQ(drag.GetRect(), (ScreenRect{110, 105, 150, 125}));
    EXPECT_EQ(drag.GetDragPoint().x, 130);
    // Its left edge 5 pixels beyond the symbol's right edge: back onto it.
    drag.DragTo(215, 115, profile);
    EXPECT_EQ(drag.GetRect().left, 190);
    // Its top just below the symbol's bottom, overlapping it horizontally.
    drag.BeginDrag(ScreenRect{160, 150, 200, 170}, ScreenPoint{170, 160});
    // Seven pixels up bring the top from 150 to 143, 3 below the symbol's bottom at 140.
    drag.DragTo(170, 153, profile);
    EXPECT_EQ(drag.GetRect().top, 140);
    // Far from it (beyond the grown overlap), nothing.
    drag.DragTo(170, 180, profile);
    EXPECT_EQ(drag.GetRect().top, 170);

    // A hidden symbol is no edge.
    other->SetVisible(false);
    drag.BeginDrag(ScreenRect{100, 105, 140, 125}, ScreenPoint{120, 115});
    drag.DragTo(126, 115, profile);
    // The same drag as the first one, now without the snap: 140 + 6 stays 146.
    EXPECT_EQ(drag.GetRect().right, 146);

    // A navigation box only while the boxes are shown.
    drag.BeginDrag(ScreenRect{100, 200, 140, 230}, ScreenPoint{120, 215});
    profile.showNavBoxes = false;
    // Fifteen pixels to the left put the frame's left edge at 85, 5 from the box's right edge at
    // 80. The box itself stays visible throughout; the profile's switch alone decides whether the
    // frame snaps.
    drag.DragTo(105, 215, profile);
    EXPECT_EQ(drag.GetRect().left, 85);
    profile.showNavBoxes = true;
    drag.DragTo(105, 215, profile);
    EXPECT_EQ(drag.GetRect().left, nav->GetRect().right);
}

// ---- the speed-to-fly bar ---------------------------------------------------------------------

TEST_F(OtherSymsTest, SpeedToFlyBarIsSizedOnItsFirstLayout) {
    // The first layout gives 12 x 56 with the top at 67, a quarter of the height 268.
    CStfSym stf(L"StfSym");
    stf.Layout(NoDc(), Profile(), 240, 268);
    EXPECT_EQ(stf.GetRect(), (ScreenRect{5, 67, 5 + 12, 67 + 56}));
    EXPECT_EQ(stf.GetAnchor(), CMapSym::kAnchorTopLeft);
    // Setting the factor and laying out again resizes the bar to 24 x 112 while its top left
    // corner stays at (5, 67).
    stf.SetFactor(2.0);
    stf.Layout(NoDc(), Profile(), 240, 268);
    EXPECT_EQ(stf.GetRect(), (ScreenRect{5, 67, 5 + 24, 67 + 112}));
    stf.Draw(NoDc(), Profile());
    EXPECT_EQ(m_drawing.drawn[CMapSym::kIdStf], 1);
}

// A positive value grows down from the middle and a negative one up. At factor 1 a unit is a
// pixel, rounded: 10.4 ends at 28 + 10 = 38, and -10.6 starts at 28 - 11 = 17. A value of 0 leaves
// an empty bar at the middle. The limit has to apply while the value is still a double, since
// converting infinity to an int is undefined.
TEST_F(OtherSymsTest, SpeedToFlyBarLengthIsLimitedToHalfTheHeight) {
    struct Case {
        double factor;
        double value;
        ScreenRect band;
        ScreenRect bar;
    };
    // Factor 1: 12 x 56 at (0, 0), middle 28, band 2 each side, bar inset 2.
    // Factor 2: 24 x 112, middle 56, band 4, inset 4.
    const Case cases[] = {
        {1.0, 100.0, {0, 26, 12, 30}, {2, 28, 10, 56}},
        {1.0, -100.0, {0, 26, 12, 30}, {2, 0, 10, 28}},
        {1.0, 10.4, {0, 26, 12, 30}, {2, 28, 10, 38}},
        {1.0, -10.6, {0, 26, 12, 30}, {2, 17, 10, 28}},
        {1.0, 0.0, {0, 26, 12, 30}, {2, 28, 10, 28}},
        {2.0, 100.0, {0, 52, 24, 60}, {4, 56, 20, 112}},
        {1.0, std::numeric_limits<double>::infinity(), {0, 26, 12, 30}, {2, 28, 10, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " " << c.value);
        CStfSym stf(L"StfSym");
        stf.SetFactor(c.factor);
        // No Layout runs in this test, so the factor has to be turned into a size explicitly
        // before GetBars can use it.
        stf.ApplyFactor();
        stf.SetStfValue(c.value);
        const CStfSym::Bars bars = stf.GetBars();
        EXPECT_EQ(bars.band, c.band);
        EXPECT_EQ(bars.bar, c.bar);
    }
}

TEST(StfSym, ValueFromTheFlightAndThePolar) {
    // The polar is a quadratic with A and B as its square and linear coefficients. Its slope 2 A v
    // + B is 0.06 - 0.1 at a speed of 30 and reaches 0 at 50.
    const double A = 0.001;
    const double B = -0.1;
    struct Case {
        double airspeed, vario;
        int fix;
        double mc;
        double value;
    };
    const Case cases[] = {
        {30.0, -1.0, 3, 1.0, 16.0}, // -5 ((0.06 - 0.1) 30 - 1 - 1)
        {50.0, 0.0, 5, 0.0, -0.0},  // at the polar's minimum: (0.1 - 0.1) 50
        {30.0, -1.0, 0, 1.0, 0.0},  // no fix
        {UnknownValue, -1.0, 3, 1.0, 0.0}, {30.0, UnknownValue, 3, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        CStfSym stf;
        // A leftover that no case expects: without a fix or with an unknown input the value has to
        // be set to 0, not kept from before.
        stf.SetStfValue(123);
        stf.UpdateFlight(c.airspeed, c.vario, c.fix, A, B, c.mc);
        EXPECT_NEAR(stf.GetStfValue(), c.value, 1e-9);
    }
}

// ---- the simulator arrow ----------------------------------------------------------------------

TEST(SimArrowSym, TextEscapementIsNeverNegative) {
    // Courses are radians clockwise from up, escapements tenths of a degree counterclockwise from
    // the right. The result is 4500 - course * 1800 / pi, taken modulo 3600. The remainder in C++
    // keeps the sign, so negative ones need another 3600: a course of 4 pi gives 4500 - 7200 =
    // -2700, then 900.
    struct Case {
        double course;
        int escapement;
    };
    const Case cases[] = {
        {0.0, 900},
        {kPi / 2, 0},
        {kPi, 2700},
        {3 * kPi / 2, 1800},
        {-kPi / 2, 1800},
        {8.0, 3516}, // 4500 - 4584 = -84 before the modulo
        {4 * kPi, 900},
        {-20.0, 1559}, // 4500 + 11459 = 15959
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSimArrowSym::TextEscapement(c.course), c.escapement) << c.course;
    }
    // The sweep runs over about eight turns in both directions, so values before the modulo are
    // both negative and far above 3600.
    for (double course = -50.0; course < 50.0; course += 0.37) {
        const int e = CSimArrowSym::TextEscapement(course);
        EXPECT_GE(e, 0) << course;
        EXPECT_LT(e, 3600) << course;
    }
    // The product is far beyond the range of an int, so only the result's range is checked, not
    // its direction.
    const int huge = CSimArrowSym::TextEscapement(1e300);
    EXPECT_GE(huge, 0);
    EXPECT_LT(huge, 3600);
}

// The text is centred by going (round(length) - width) / 2 from the start along the line, then n
// pixels to its left. For 50 and 20 that is 15, so x is 115. Screen y grows downwards, which is
// why a positive n lowers y on a line to the right. The halving cuts towards zero, and a negative
// result places the text before the start.
TEST(SimArrowSym, TextOriginLiesAlongAndBesideTheLine) {
    const ScreenPoint start{100, 100};
    struct Case {
        double length;
        int width, n, escapement;
        int x, y;
    };
    const Case cases[] = {
        {50.0, 20, 0, 0, 115, 100},  // centred on a line to the right
        {50.0, 20, 10, 0, 115, 90},  // 10 to its left: above it
        {50.0, 20, -2, 0, 115, 102}, // to its right: below it
        {50.0, 20, 0, 900, 100, 85}, // a line upward
        {50.0, 20, 10, 900, 90, 85}, // left of it
        {49.6, 19, 0, 0, 115, 100},  // round(49.6) - 19 = 31: 15 towards zero
        {10.0, 20, 0, 0, 95, 100},   // a text longer than the line starts before it
    };
    for (const Case& c : cases) {
        const ScreenPoint p = CSimArrowSym::TextOrigin(start, c.length, c.width, c.n, c.escapement);
        EXPECT_EQ(p.x, c.x) << c.length << " " << c.escapement;
        EXPECT_EQ(p.y, c.y) << c.length << " " << c.escapement;
    }
}

// The course is the sum of the map angle and the screen course, less a full turn as long as it is
// above 2 pi: 4 pi + 0.1 loses two turns. Exactly 2 pi stays, and so does a negative sum such as
// -0.5; callers must not expect a range from 0 to 2 pi.
TEST(SimArrowSym, CourseResultIsReducedByWholeTurns) {
    struct Case {
        double mapAngle, screenCourse, course;
    };
    const Case cases[] = {
        {0.0, 7.0, 7.0 - 2 * kPi}, {0.0, -0.5, -0.5},       {2.0, 5.0, 7.0 - 2 * kPi},
        {0.0, 4 * kPi + 0.1, 0.1}, {0.0, 2 * kPi, 2 * kPi}, // not above a turn
    };
    for (const Case& c : cases) {
        CSimArrowSym arrow;
        arrow.SetArrowValues(c.mapAngle, c.screenCourse, 25.0);
        double course = 0;
        double speed = 0;
        arrow.GetArrowResult(course, speed);
        // Subtracting turns leaves small rounding errors, so the course is compared with a
        // tolerance while the speed passes through unchanged.
        EXPECT_NEAR(course, c.course, 1e-12) << c.screenCourse;
        EXPECT_DOUBLE_EQ(speed, 25.0);
    }
}

TEST_F(OtherSymsTest, SimArrowLayoutTakesTheTextHeightAndKeepsSpanningItsPoints) {
    CSimArrowSym arrow(L"SimArrowSym");
    LogFontValue font = Profile().fonts[CMapProfile::kFontSymbols].GetLogFont();
    font.height = -12;
    Profile().fonts[CMapProfile::kFontSymbols].SetLogFont(font);
    arrow.SetArrowStart(120, 200);
    // The end lies above the start, so the rectangle has to order the two points itself: top 150
    // and bottom 200, each grown by 15.
    arrow.SetArrowEnd(180, 150);
    arrow.Layout(NoDc(), Profile(), 240, 268);
    EXPECT_EQ(arrow.GetTextHeight(), 12);
    EXPECT_EQ(arrow.GetMargin(), 2);
    EXPECT_EQ(arrow.GetRect(), (ScreenRect{120 - 15, 150 - 15, 180 + 15, 200 + 15}));
    EXPECT_DOUBLE_EQ(arrow.LineLength(), std::hypot(60.0, 50.0));
    arrow.SetArrowValues(0.5, 1.0, 30.0);
    // The course is the sum 0.5 + 1.0, which is 85.9 degrees. The text shows 85: the fraction is
    // cut, not rounded.
    EXPECT_EQ(arrow.CourseText(), L"85\u00B0"); // 1.5 rad
    // The speed is kept in metres per second and shown times 3.6: 30 * 3.6 = 108.
    EXPECT_EQ(arrow.SpeedText(), L"108");       // km/h
    arrow.Draw(NoDc(), Profile());
    EXPECT_EQ(m_drawing.drawn[CMapSym::kIdSimArrow], 1);
}

// ---- the replay-speed box, the task button and the warning bar --------------------------------

TEST_F(OtherSymsTest, TextBoxesTakeTheirDefaultPlacesFromTheirTexts) {
    CFileSym file(L"FileSym");
    CTaskSym task(L"TaskSym");
    CWarnSym warn(L"WarnSym");
    // Changes the height alone and leaves the font's other properties as they are.
    const auto setHeight = [&](int font, int height) {
        LogFontValue value = Profile().fonts[font].GetLogFont();
        value.height = height;
        Profile().fonts[font].SetLogFont(value);
    };
    // Three different settings show which font each symbol measures with: a wrong one would alter
    // its height.
    setHeight(CMapProfile::kFontSymbols, -12);
    setHeight(CMapProfile::kFontNavBoxLine1, 12);
    setHeight(CMapProfile::kFontNavBoxLine2, -20);

    file.Layout(NoDc(), Profile(), 240, 268);
    // " 10x " is 35 x 12.
    EXPECT_EQ(file.GetRect(), (ScreenRect{240 - 35 - 15, 268 / 3 - 6 - 2, 240 - 5, 81 + 16}));
    EXPECT_EQ(file.GetAnchor(), CMapSym::kAnchorTopRight);
    task.Layout(NoDc(), Profile(), 240, 268);
    // "99:99:99" is 56 x 12.
    EXPECT_EQ(task.GetRect(), (ScreenRect{240 - 56 - 15, 134 - 12 - 2, 240 - 5, 120 + 28}));
    EXPECT_EQ(task.GetAnchor(), CMapSym::kAnchorTopRight);
    warn.Layout(NoDc(), Profile(), 240, 268);
    // The bar adds the heights of the two box line fonts, 12 and 20, plus 4.
    EXPECT_EQ(warn.GetRect(), (ScreenRect{0, 0, 240, 12 + 20 + 4}));
    EXPECT_EQ(warn.GetAnchor(), CMapSym::kAnchorTopLeft);

    // Turned to landscape: the right-hand boxes keep their distance from the right edge, the
    // warning bar spans the new width.
    file.Layout(NoDc(), Profile(), 320, 188);
    EXPECT_EQ(file.GetRect().right, 320 - 5);
    // Computed anew from the height of 188, the top would be 62 - 8 = 54. It stays at 81 because
    // the default place is taken only once; later layouts keep the symbol where it is anchored.
    EXPECT_EQ(file.GetRect().top, 81);
    task.Layout(NoDc(), Profile(), 320, 188);
    EXPECT_EQ(task.GetRect().right, 320 - 5);
    warn.Layout(NoDc(), Profile(), 320, 188);
    // Unlike the boxes, the bar takes its width from the window on every layout.
    EXPECT_EQ(warn.GetRect(), (ScreenRect{0, 0, 320, 36}));

    file.Draw(NoDc(), Profile());
    task.Draw(NoDc(), Profile());
    warn.Draw(NoDc(), Profile());
    EXPECT_EQ(m_drawing.drawn[CMapSym::kIdFile], 1);
    EXPECT_EQ(m_drawing.drawn[CMapSym::kIdTask], 1);
    EXPECT_EQ(m_drawing.drawn[CMapSym::kIdWarn], 1);
}

// Text is static and reads the rate from the installed settings, so the test needs no symbol. The
// spaces at both ends are part of the text and of its measured width.
TEST_F(OtherSymsTest, ReplaySpeedTextFollowsTheDataRate) {
    m_settings.fileReader.dataRate = 4;
    EXPECT_EQ(CFileSym::Text(), L" 4x ");
    m_settings.fileReader.dataRate = 10;
    EXPECT_EQ(CFileSym::Text(), L" 10x ");
}

TEST_F(OtherSymsTest, TextSymbolsNeedResetWhenTheirFontsChange) {
    CFileSym file;
    CTaskSym task;
    CZoomSym zoom;
    CWarnSym warn;
    // Without a snapshot any fonts change counts.
    EXPECT_TRUE(file.NeedsReset(0x40, Profile(), 0));
    EXPECT_TRUE(warn.NeedsReset(0x40, Profile(), 0));
    // 0x3F holds the bits below 0x40, the fonts bit, so other changes do not reset the task button
    // even without a snapshot.
    EXPECT_FALSE(task.NeedsReset(0x3F, Profile(), 0));

    CSettings snapshot(L"DlgSettings");
    // From here on the fonts are compared with those of the snapshot, and the fonts bit alone is
    // no longer enough.
    ScopedGlobal useSnapshot(snapshot);
    struct Case {
        CMapSym* symbol;
        std::uint32_t mask;
        int font; // changed font, -1 none
        bool colourOnly;
        bool reset;
    };
    constexpr int kSym = CMapProfile::kFontSymbols;
    constexpr int kLine1 = CMapProfile::kFontNavBoxLine1;
    constexpr int kLine2 = CMapProfile::kFontNavBoxLine2;
    const Case cases[] = {
        {&file, 0x40, -1, false, false},     {&file, 0x40, kSym, false, true},
        {&file, 0x40, kSym, true, true},     {&file, 0xFFBF, kSym, false, false},
        {&file, 0x40, kLine1, false, false}, {&task, 0x40, kSym, true, true},
        {&task, 0x1, kSym, false, false},    {&zoom, 0x40, kSym, false, true},
        {&zoom, 0x40, -1, false, false},     {&warn, 0x40, kLine1, false, true},
        {&warn, 0x40, kLine1, true, false}, // compared without colour
        {&warn, 0x40, kSym, false, false},   {&warn, 0x0, kLine1, false, false},
        {&warn, 0x40, kLine2, false, true},  {&warn, 0x0, kLine2, false, true},
        {&warn, 0x40, kLine2, true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (int f = 0; f < CMapProfile::kFontCount; ++f) {
            // Each case starts with all fonts equal to the snapshot's, so only the one changed
            // below can cause a reset.
            Profile().fonts[f].CopyFrom(snapshot.GetProfile(0).fonts[f]);
        }
        if (c.font >= 0) {
            CFontDesc& font = Profile().fonts[c.font];
            if (c.colourOnly) {
                font.SetColor(font.GetColor() ^ 0x00FF00);
            } else {
                LogFontValue bigger = font.GetLogFont();
                // Doubling alone would leave a height of 0 as it is; with the 1 taken off, 0
                // becomes -1 and -12 becomes -25.
                bigger.height = bigger.height * 2 - 1;
                font.SetLogFont(bigger);
            }
        }
        EXPECT_EQ(c.symbol->NeedsReset(c.mask, Profile(), 0), c.reset) << "case " << i;
    }
}

} // namespace
