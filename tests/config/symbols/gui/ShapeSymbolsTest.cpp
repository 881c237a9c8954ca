/*
 * Checks the symbols built from shapes (aircraft, north arrow, wind arrow and final-glide bar) for
 * angle, placing, hit area, reset rules and drawn pixels. Data enters through Update, which turns
 * a fix, a target and the map angle into angles, labels or chevron counts; Layout gives the
 * rectangle and Draw paints. Pixel checks name points of the shape and convert them to the screen
 * with the symbol's own centre, factor and angle, so they stay valid when a symbol is turned or
 * scaled. A last test runs without the fixture to show what remains when no painter is installed.
 */
#include "config/settings/Settings.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/FinalGlideSym.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/OrientationSym.h"
#include "config/symbols/Symbols.h"
#include "config/symbols/WindSym.h"
#include "config/symbols/gui/MapSymPainter.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/text/Format.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace {

// The tables are written in degrees while the symbols work in radians, so values are multiplied by
// this on the way in and expectations on the way out.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kW = 240;
constexpr int kH = 320;
// White is the ground here, so a white pixel drawn by a symbol does not count as ink.
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;

// Searches the built-in shapes by exact name. A wrong name marks the test as failed but does not
// stop it, so the first shape is returned to keep the reference valid.
const CSymDef& Shape(const wchar_t* name) {
    for (CSymDef* def : CSymbols::BuiltInSymDefs()) {
        if (def->GetName() == name) {
            return *def;
        }
    }
    ADD_FAILURE() << "no built-in shape";
    return *CSymbols::BuiltInSymDefs()[0];
}

// The draw thread's pending redraw as the tests set it.
class PendingLinks : public MapSymLinks {
public:
    std::uint32_t mask = 0;
    std::uint32_t PendingRedrawMask() override { return mask; }
};

class ShapeSymbolsTest : public ::testing::Test {
protected:
    // The surface is declared before the device context that draws on it. The clear gives the
    // white ground that the ink counts depend on.
    ShapeSymbolsTest() : m_surface(kW, kH, plat::Surface::Format::Rgb32), m_dc(m_surface) {
        Clear();
    }

    void Clear() { m_dc.FillRect(ScreenRect{0, 0, kW, kH}, kWhite); }
    CMapProfile& Profile() { return m_settings.GetProfile(0); }
    Color Pixel(const ScreenPoint& p) const { return m_dc.GetPixel(p.x, p.y); }

    // Where the shape point (x, y) of the symbol lands on the screen.
    static ScreenPoint ScreenOf(const CPolySym& symbol, double x, double y) {
        // Shape points have y upwards to the nose, the screen has y downwards, and the angle turns
        // clockwise. With k = 1 and an angle of 90 degrees the point (0, 12) lands 12 pixels right
        // of the centre; at 0 degrees it lands 12 above. Reading the angle from the symbol means
        // this must be called after Update.
        ScreenPoint c;
        symbol.GetCenter(c);
        const double k = symbol.GetFactor() * symbol.GetDisplayScale();
        const double a = symbol.GetAngle();
        return ScreenPoint{
            static_cast<int>(std::lround(c.x + k * (x * std::cos(a) + y * std::sin(a)))),
            static_cast<int>(std::lround(c.y + k * (x * std::sin(a) - y * std::cos(a))))};
    }
    // Pixels of colour c in the rectangle.
    int Count(const ScreenRect& r, Color c) const {
        int n = 0;
        // The rectangle is cut to the surface, so a symbol reaching over the edge is counted only
        // where it can be seen. Right and bottom are exclusive.
        for (int y = std::max(0, r.top); y < std::min(kH, r.bottom); ++y) {
            for (int x = std::max(0, r.left); x < std::min(kW, r.right); ++x) {
                n += m_dc.GetPixel(x, y) == c ? 1 : 0;
            }
        }
        return n;
    }
    // Pixels that are not white in the rectangle.
    int Inked(const ScreenRect& r) const {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(kH, r.bottom); ++y) {
            for (int x = std::max(0, r.left); x < std::min(kW, r.right); ++x) {
                n += m_dc.GetPixel(x, y) != kWhite ? 1 : 0;
            }
        }
        return n;
    }

    // An object stands before the scoped member that refers to it. Destruction runs in reverse, so
    // no global reference outlives its object.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    CMapSymPainter m_painter;
    ScopedInstall<MapSymDrawing> m_usePainter{m_painter};
    PendingLinks m_links;
    ScopedInstall<MapSymLinks> m_useLinks{m_links};
    plat::Surface m_surface;
    plat::DC m_dc;
    CTargetData m_target;
};

// Builds a fix from the values a test cares about and leaves the rest unknown, which the symbols
// treat as missing and not as zero. Angles are in radians.
TargetFix Fix(double track, double windDirection = UnknownValue, double windSpeed = UnknownValue,
              double glideAltitude = UnknownValue) {
    TargetFix fix;
    fix.track = track;
    fix.windDirection = windDirection;
    fix.windSpeed = windSpeed;
    fix.glideAltitude = glideAltitude;
    return fix;
}

// Makes one snapshot name per case. The factor is multiplied by 10 before the fraction is dropped,
// so 2.5 stays apart from 2: track 180, map 0 and factor 2.5 give "Airplane_180_0_x25".
std::string Name(const std::string& base, double a, double b, double f) {
    return base + "_" + std::to_string(static_cast<int>(a)) + "_" +
           std::to_string(static_cast<int>(b)) + "_x" + std::to_string(static_cast<int>(f * 10));
}

// ---- the aircraft ---------------------------------------------------------------------------

TEST_F(ShapeSymbolsTest, AircraftNosePointsAlongTheTrackOnTheMap) {
    struct Case {
        double track; // degrees
        double map;   // degrees
        double factor;
        double angle; // expected screen angle, degrees
    };
    // The expected angle is the track minus the map angle, raised by 360 when negative: 10 - 100 =
    // -90 becomes 270, and 270 - 30 stays 240.
    const Case cases[] = {
        {0, 0, 3.0, 0},      {90, 0, 3.0, 90},   {90, 90, 3.0, 0},    {45, 0, 4.0, 45},
        {10, 100, 3.0, 270}, {180, 0, 2.5, 180}, {270, 30, 4.0, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.track << " map " << c.map);
        Clear();
        CAirplaneSym plane(L"AirplaneSym", &Shape(L"Glider 1"));
        plane.SetFactor(c.factor);
        plane.Layout(m_dc, Profile(), kW, kH);
        plane.Update(Fix(c.track * kDeg), m_target, c.map * kDeg);
        // The angle is checked before the pixels because ScreenOf uses it. Without this line a
        // wrong angle would move the test points along with the drawing and go unnoticed.
        EXPECT_NEAR(plane.GetAngle(), c.angle * kDeg, 1e-9);
        plane.Draw(m_dc, Profile());
        // The fuselage towards the nose and the tail plane are black; beyond the short nose and
        // the same distance on the other side (where a turned-round aircraft has its tail) is
        // white.
        EXPECT_EQ(Pixel(ScreenOf(plane, 0, 12)), kBlack);
        EXPECT_EQ(Pixel(ScreenOf(plane, 0, -40)), kBlack);
        EXPECT_EQ(Pixel(ScreenOf(plane, 0, 40)), kWhite);
        EXPECT_EQ(Pixel(ScreenOf(plane, 0, 34)), kWhite);
        test::WriteSnapshot(m_surface.Image(), Name("Airplane", c.track, c.map, c.factor));
    }
}

TEST_F(ShapeSymbolsTest, AircraftAtNinetyDegreesHasItsNoseRightOfTheCentre) {
    CAirplaneSym plane(L"AirplaneSym", &Shape(L"Glider 1"));
    plane.Layout(m_dc, Profile(), kW, kH);
    plane.Update(Fix(90 * kDeg), m_target, 0.0);
    plane.Draw(m_dc, Profile());
    ScreenPoint c;
    plane.GetCenter(c);
    const auto& points = plane.GetScreenPoints();
    // The outline has 18 points and both its first and its last lie at the nose, so at 90 degrees
    // both must be right of the centre.
    ASSERT_EQ(points.size(), 18U);
    EXPECT_GT(points.front().x, c.x);
    EXPECT_GT(points.back().x, c.x);
}

TEST_F(ShapeSymbolsTest, AircraftWithoutBlinkOrTrackDrawsNothingNew) {
    CAirplaneSym plane(L"AirplaneSym", &Shape(L"Glider 1"));
    plane.SetFactor(3.0);
    plane.Layout(m_dc, Profile(), kW, kH);
    plane.Update(Fix(90 * kDeg), m_target, 0.0);
    plane.Update(Fix(UnknownValue), m_target, 0.0);
    EXPECT_NEAR(plane.GetAngle(), 90 * kDeg, 1e-12); // an unknown track keeps the last angle
    // With the blink phase off, Draw leaves the surface untouched although the symbol has a valid
    // angle and rectangle.
    plane.SetBlink(false);
    plane.Draw(m_dc, Profile());
    EXPECT_EQ(Inked(ScreenRect{0, 0, kW, kH}), 0);
    // Making the symbol visible also ends the dark blink phase, since the same Draw call now
    // leaves ink.
    plane.SetVisible(true);
    plane.Draw(m_dc, Profile());
    EXPECT_GT(Count(plane.GetRect(), kBlack), 0);
}

// ---- the orientation arrow ------------------------------------------------------------------

TEST_F(ShapeSymbolsTest, OrientationArrowPointsNorthOnTheTurnedMap) {
    struct Case {
        double map; // degrees
        double factor;
        int dx; // expected tip direction on the screen
        int dy;
    };
    // North turns against the map: with the map at 90 degrees it lies to the left, at 45 degrees
    // up and to the left.
    const Case cases[] = {
        {0, 4.0, 0, -1}, {90, 4.0, -1, 0}, {180, 3.0, 0, 1}, {270, 4.0, 1, 0}, {45, 4.0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.map);
        Clear();
        COrientationSym arrow(L"OrientationSym", &Shape(L"Marker"));
        arrow.SetFactor(c.factor);
        arrow.Layout(m_dc, Profile(), kW, kH);
        arrow.Update(Fix(0.0), m_target, c.map * kDeg);
        arrow.Draw(m_dc, Profile());
        ScreenPoint centre;
        arrow.GetCenter(centre);
        const ScreenPoint head = ScreenOf(arrow, 0, 45);
        EXPECT_EQ(Pixel(head), kBlack);
        EXPECT_EQ(Pixel(ScreenOf(arrow, 0, -50)), kWhite); // the notch at the back
        // The head lies on the side of the expected direction.
        const int sx = head.x - centre.x;
        const int sy = head.y - centre.y;
        // The difference of the two comparisons is the sign of the offset, with 5 pixels either
        // way counting as zero. At map 45 and factor 4 the head is about 31 pixels left and 31 up,
        // giving -1 and -1; at map 0 rounding across the axis does not matter.
        EXPECT_EQ((sx > 5) - (sx < -5), c.dx);
        EXPECT_EQ((sy > 5) - (sy < -5), c.dy);
        test::WriteSnapshot(m_surface.Image(), Name("Orientation", c.map, 0, c.factor));
    }
}

TEST_F(ShapeSymbolsTest, OrientationArrowIsRedWhileATurnIsNotRendered) {
    COrientationSym arrow(L"OrientationSym", &Shape(L"Marker"));
    arrow.SetFactor(3.0);
    arrow.Layout(m_dc, Profile(), kW, kH);
    ScreenPoint centre;
    arrow.GetCenter(centre);
    // Bit 0 alone keeps the arrow black, and adding bit 1 turns it red. No Update is needed,
    // because the centre pixel belongs to the shape at whatever angle it is turned to.
    m_links.mask = 0x1;
    arrow.Draw(m_dc, Profile());
    EXPECT_EQ(m_dc.GetPixel(centre.x, centre.y), kBlack);
    m_links.mask = 0x3;
    arrow.Draw(m_dc, Profile());
    EXPECT_EQ(m_dc.GetPixel(centre.x, centre.y), m_settings.drawFills[0].GetBrushColor());
    // Guards the line before it: if the pending fill were black itself, the colour comparison
    // would hold without any change having happened.
    EXPECT_NE(m_dc.GetPixel(centre.x, centre.y), kBlack);
    test::WriteSnapshot(m_surface.Image(), "OrientationPending");
}

// ---- the wind arrow -------------------------------------------------------------------------

TEST_F(ShapeSymbolsTest, WindArrowPointsDownwind) {
    struct Case {
        double from; // wind direction, degrees
        double map;  // degrees
        double factor;
        int dx; // expected direction of the arrow's head on the screen
        int dy;
    };
    // The head points to the wind direction plus 180 degrees minus the map angle. Wind from 225
    // gives 45, up and to the right; wind from 90 on a map turned by 90 gives 180, straight down.
    const Case cases[] = {
        {0, 0, 2.0, 0, 1},    {90, 0, 2.0, -1, 0}, {270, 0, 3.0, 1, 0},
        {180, 0, 2.0, 0, -1}, {90, 90, 2.0, 0, 1}, {225, 0, 3.0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wind from " << c.from << " map " << c.map);
        Clear();
        CWindSym wind(L"WindSym", &Shape(L"Arrow"));
        wind.SetFactor(c.factor);
        wind.SetTransparent(false);
        wind.Layout(m_dc, Profile(), kW, kH);
        // The move comes after Layout, which would otherwise decide the place. It leaves room
        // around the arrow for the points checked below.
        wind.MoveTo(80, 100, kW, kH);
        wind.Update(Fix(0.0, c.from * kDeg, 10.0), m_target, c.map * kDeg);
        wind.Draw(m_dc, Profile());
        ScreenPoint centre;
        wind.GetCenter(centre);
        const ScreenPoint head = ScreenOf(wind, 15, 25);
        EXPECT_EQ(Pixel(head), kBlack);
        EXPECT_EQ(Pixel(ScreenOf(wind, 15, -50)), kWhite); // beside the shaft at the back
        const int sx = head.x - centre.x;
        const int sy = head.y - centre.y;
        // The head's offset (15, 25) is turned off the axis a little; its side is what counts.
        const double ax = std::sin(wind.GetAngle());
        const double ay = -std::cos(wind.GetAngle());
        // The limit of 0.3 lies between the values that occur: about 0.7 on a diagonal, and a tiny
        // rounding rest instead of an exact zero when the arrow lies along an axis.
        EXPECT_EQ((ax > 0.3) - (ax < -0.3), c.dx);
        EXPECT_EQ((ay > 0.3) - (ay < -0.3), c.dy);
        // This is the head's offset measured along the axis. The sideways 15 cancels out and 25
        // times the scale remains, so a positive result proves that the head is in front.
        EXPECT_GT(sx * ax + sy * ay, 5.0);
        // The label is drawn below the arrow, inside the rectangle.
        const ScreenRect& r = wind.GetRect();
        EXPECT_GT(Count(ScreenRect{r.left, r.top + 2 * wind.GetArrowRadius(), r.right, r.bottom},
                        m_settings.GetProfile(0).fonts[CMapProfile::kFontSymbols].GetColor()),
                  0);
        test::WriteSnapshot(m_surface.Image(), Name("Wind", c.from, c.map, c.factor));
    }
}

TEST_F(ShapeSymbolsTest, UnknownWindDrawsOnlyTheLabel) {
    CWindSym wind(L"WindSym", &Shape(L"Arrow"));
    wind.SetFactor(2.0);
    wind.Layout(m_dc, Profile(), kW, kH);
    wind.Update(Fix(0.0), m_target, 0.0);
    // The arrow depends on the direction alone. The checks further down cover each half of the
    // wind being missing by itself.
    EXPECT_FALSE(wind.HasArrow());
    EXPECT_EQ(wind.GetLabel(), L"---\u00B0/---");
    wind.Draw(m_dc, Profile());
    const ScreenRect& r = wind.GetRect();
    // The strip stops 4 rows short of the arrow's square because the label begins slightly inside
    // it. The second check proves that the label was drawn and the strip is not empty merely
    // because nothing was.
    EXPECT_EQ(Inked(ScreenRect{r.left, r.top, r.right, r.top + 2 * wind.GetArrowRadius() - 4}), 0);
    EXPECT_GT(Inked(r), 0);
    test::WriteSnapshot(m_surface.Image(), "WindUnknown");

    // A known direction without a speed still turns the arrow.
    wind.Update(Fix(0.0, 0.0, UnknownValue), m_target, 0.0);
    EXPECT_TRUE(wind.HasArrow());
    // A direction of zero is printed as 360, while a missing value gives dashes, so the two cannot
    // be confused.
    EXPECT_EQ(wind.GetLabel(), L"360\u00B0/---");
    // A speed without a direction gives no arrow.
    wind.Update(Fix(0.0, UnknownValue, 5.0), m_target, 0.0);
    EXPECT_FALSE(wind.HasArrow());
    EXPECT_EQ(wind.GetLabel(), L"---\u00B0/" + FormatSpeed(L"%02.0f", 5.0, false));
}

// ---- the final-glide bar --------------------------------------------------------------------

TEST_F(ShapeSymbolsTest, ChevronCountFollowsTheGlideMargin) {
    struct Case {
        double arrival;
        double elevation;
        double glide;
        int chevrons;
    };
    // The counts follow 20 x arrival / (glide - elevation - arrival). For 450, 200 and 1150 the
    // divisor is 500, and 20 / 500 x 450 is 18. A divisor of zero or any unknown input gives none,
    // and the huge quotient of the last row is held at -1000.
    const Case cases[] = {
        {100, 0, 1100, 2},    // 100 m above a glide that costs 1000 m
        {-100, 0, 900, -2},   // 100 m short
        {450, 200, 1150, 18}, // 20 / 500 x 450
        {100, 100, 200, 0},   // D = 0: none
        {UnknownValue, 0, 1000, 0},  {100, UnknownValue, 1000, 0}, {100, 0, UnknownValue, 0},
        {1e6, 0, 1e6 - 1e-9, -1000}, // a vanishing cost is limited, not overflowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arrival << " " << c.elevation << " " << c.glide);
        CFinalGlideSym bar(L"FinalGlideSym", &Shape(L"FinalGlide"));
        // The target belongs to the fixture, so both fields are set for each case, including the
        // unknown ones.
        m_target.arrAlt = c.arrival;
        m_target.elev = c.elevation;
        bar.Update(Fix(0.0, UnknownValue, UnknownValue, c.glide), m_target, 0.0);
        EXPECT_EQ(bar.GetChevrons(), c.chevrons);
    }
}

TEST_F(ShapeSymbolsTest, ChevronsStandAboveOrBelowTheBar) {
    struct Case {
        int chevrons;
        double factor;
        bool right; // placed in the right half: texts on the left
    };
    // Nine and minus six lie beyond the flat line's limit and five just under it. The factors
    // check that the distances grow with the bar, and the last two cases mirror the layout.
    const Case cases[] = {
        {9, 1.0, false}, {5, 1.0, false}, {-2, 1.0, false}, {0, 1.0, false},
        {3, 2.0, false}, {-6, 1.5, true}, {2, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chevrons " << c.chevrons << " factor " << c.factor);
        Clear();
        CFinalGlideSym bar(L"FinalGlideSym", &Shape(L"FinalGlide"));
        bar.SetFactor(c.factor);
        bar.SetLines(L"-120", L"1.5", L"+80");
        bar.Layout(m_dc, Profile(), kW, kH);
        if (c.right) {
            // The move into the right half is what brings the texts to the left. It follows Layout
            // because the width is needed to compute the place.
            bar.MoveTo(kW - bar.GetWidth() - 10, 60, kW, kH);
        }
        // Every column computed below depends on the side, so the case ends here if it is wrong.
        ASSERT_EQ(bar.IsTextOnLeft(), c.right);
        bar.SetChevrons(c.chevrons);
        bar.Draw(m_dc, Profile());
        const ScreenRect& r = bar.GetRect();
        const int bw = bar.GetBarWidth();
        // The bar stands one pixel in from the rectangle's edge, on the side away from the texts.
        const int x = c.right ? r.right - bw - 1 : r.left + 1;
        const int middle = r.top + (r.bottom - r.top) / 2;
        // The rows left out around the middle grow with the factor: 3 at factor 1, 4 at 1.5 and 5
        // at 2. Otherwise the bar's own ink would be taken for chevrons.
        const int half = static_cast<int>(std::lround(2 * c.factor)) + 1; // the bar's own rows
        const int above = Inked(ScreenRect{x, r.top, x + bw + 1, middle - half});
        const int below = Inked(ScreenRect{x, middle + half + 1, x + bw + 1, r.bottom});
        if (c.chevrons > 0) {
            EXPECT_GT(above, 0);
            EXPECT_EQ(below, 0);
        } else if (c.chevrons < 0) {
            EXPECT_EQ(above, 0);
            EXPECT_GT(below, 0);
        } else {
            EXPECT_EQ(above + below, 0);
        }
        // The bar itself is black at its centre.
        ScreenPoint centre;
        bar.GetCenter(centre);
        EXPECT_EQ(m_dc.GetPixel(centre.x, centre.y), kBlack);
        // Six and more add the flat line beyond the fifth chevron, across the bar.
        const int d = bw / 5;
        const int s = c.chevrons > 0 ? 1 : -1;
        const int flatY = middle - s * (6 * d + d / 2 + 1);
        const bool flat = std::abs(c.chevrons) >= 6;
        // The comparison works both ways: the line must be there from six on and must be missing
        // at five or fewer.
        EXPECT_EQ(m_dc.GetPixel(x + 2, flatY) == kBlack, flat) << "flat line at " << flatY;
        // The texts are on their side of the bar; the first line is red.
        const ScreenRect textSide = c.right ? ScreenRect{r.left, r.top, x - 1, r.bottom}
                                            : ScreenRect{x + bw + 2, r.top, r.right, r.bottom};
        const ScreenRect barSide = c.right ? ScreenRect{x + bw + 2, r.top, kW, r.bottom}
                                           : ScreenRect{0, r.top, x - 1, r.bottom};
        // The colour keeps red in its lowest byte.
        EXPECT_GT(Count(textSide, 0x0000FF), 0);
        // The area from the bar's outer side to the window edge must stay empty, so texts printed
        // on both sides would fail here.
        EXPECT_EQ(Inked(barSide), 0);
        // Adding 10 keeps the number in the file name positive: -6 becomes 4.
        test::WriteSnapshot(m_surface.Image(),
                            Name("FinalGlide", c.chevrons + 10, c.right, c.factor));
    }
}

TEST_F(ShapeSymbolsTest, FinalGlideLinesFromTheTarget) {
    m_settings.flightProps.mc = 1.5;
    CTask task(L"Task");
    // Update takes the glide margin from the task made current here. The margin is set afterwards
    // on the same object, so it still takes effect.
    ScopedGlobal useTask(task);
    task.glideMargin = 250.0;
    CFinalGlideSym bar(L"FinalGlideSym", &Shape(L"FinalGlide"));

    m_target.kind = kTargetTaskPoint;
    m_target.arrAlt = 80.0;
    bar.Update(Fix(0.0), m_target, 0.0);
    EXPECT_EQ(bar.GetLine1(), L"");
    EXPECT_EQ(bar.GetLine2(), FormatVario(L"T %.1f", 1.5, false));
    // For a task point the third line shows the margin of the task, 250, and not the target's own
    // 80. The "T" in the second line marks this case.
    EXPECT_EQ(bar.GetLine3(), FormatAltitude(L"%+.0f", 250.0, false));

    m_target.kind = kTargetWaypoint;
    m_target.obstacleDepth = -35.0;
    bar.Update(Fix(0.0), m_target, 0.0);
    // For a waypoint the obstacle depth fills the first line and the target's arrival the third.
    // Expected texts go through the same formatters as the symbol's, so the checks do not depend
    // on the chosen units.
    EXPECT_EQ(bar.GetLine1(), FormatAltitude(L"%+.0f", -35.0, false));
    EXPECT_EQ(bar.GetLine2(), FormatVario(L"%.1f", 1.5, false));
    EXPECT_EQ(bar.GetLine3(), FormatAltitude(L"%+.0f", 80.0, false));

    m_target.obstacleDepth = UnknownValue; // the glide clears the terrain
    bar.Update(Fix(0.0), m_target, 0.0);
    EXPECT_EQ(bar.GetLine1(), L"");
}

// ---- layout and anchoring -------------------------------------------------------------------

TEST_F(ShapeSymbolsTest, FirstLayoutPlacesEachSymbolAndLaterOnesFollowTheCorner) {
    // Text sizes are measured with the same painter and font the symbols use, so the expected
    // rectangles hold whatever font the machine provides.
    const int letterH =
        m_painter.MeasureText(m_dc, Profile().fonts[CMapProfile::kFontSymbols], L"H").cy;
    const int widthText =
        m_painter
            .MeasureText(m_dc, Profile().fonts[CMapProfile::kFontSymbols], CWindSym::kWidthText)
            .cx;
    const plat::Size line1 =
        m_painter.MeasureText(m_dc, Profile().fonts[CMapProfile::kFontSymbols], L"LINE1");

    CAirplaneSym plane(L"AirplaneSym", &Shape(L"Glider 1"));     // radius round(60 x 0.33) = 20
    COrientationSym arrow(L"OrientationSym", &Shape(L"Marker")); // round(70 x 0.24) = 17
    CWindSym wind(L"WindSym", &Shape(L"Arrow"));                 // 17
    CFinalGlideSym bar(L"FinalGlideSym", &Shape(L"FinalGlide")); // 12, bar width 22
    struct Case {
        CMapSym* symbol;
        ScreenRect rect;
    };
    const int barE = 22 / 14 + 2 * line1.cy + 4;
    // The aircraft is centred on (120, 160) and the north arrow across the top, 5 pixels down. The
    // wind symbol is as wide as the larger of arrow and text. The bar starts at the left edge.
    const Case cases[] = {
        {&plane, {100, 140, 140, 180}},
        {&arrow, {103, 5, 137, 39}},
        {&wind, {5, 5, 5 + std::max(34, widthText), 5 + 34 + letterH - 2}},
        {&bar, {0, 160 - barE, line1.cx + 24 + 5, 160 + barE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.symbol->GetId());
        c.symbol->Layout(m_dc, Profile(), kW, kH);
        EXPECT_EQ(c.symbol->GetRect(), c.rect);
        EXPECT_EQ(c.symbol->GetAnchor(), CMapSym::kAnchorTopLeft);
    }
    // Before any line is set the bar is sized for this sample text, so its width does not start at
    // nothing.
    EXPECT_EQ(bar.GetSizeText(), L"LINE1");
    EXPECT_EQ(bar.GetBarWidth(), 22);
    EXPECT_FALSE(bar.IsTextOnLeft());

    // Track up puts the aircraft at two thirds of the height; once placed it keeps its height
    // but stays centred across.
    CAirplaneSym lower(L"AirplaneSym", &Shape(L"Glider 1"));
    Profile().mapOrientation = CAirplaneSym::kOrientationTrackUp;
    lower.Layout(m_dc, Profile(), kW, kH);
    // Two thirds of 320 is 213, and 20 pixels each way give 193 to 233.
    EXPECT_EQ(lower.GetRect(), (ScreenRect{100, 193, 140, 233}));
    lower.Layout(m_dc, Profile(), 320, 240);
    // Only the columns follow the new width, 160 - 20 to 160 + 20. Two thirds of the new height
    // would have been 160, giving rows 140 to 180.
    EXPECT_EQ(lower.GetRect(), (ScreenRect{140, 193, 180, 233}));

    // Dropped in the lower right quarter the wind arrow takes anchor 3 and keeps its distances
    // to the right and bottom edges in other window sizes.
    wind.SetAnchorFromPosition(150, 250, kW, kH);
    wind.MoveTo(150, 250, kW, kH);
    EXPECT_EQ(wind.GetAnchor(), CMapSym::kAnchorBottomRight);
    const int w = wind.GetWidth();
    const int h = wind.GetHeight();
    for (const auto& [sw, sh] : {std::pair{320, 240}, std::pair{240, 268}, std::pair{480, 640}}) {
        wind.Layout(m_dc, Profile(), sw, sh);
        // The distances run from the window's far edges to the symbol's upper left corner. A
        // window of 320 by 240 puts that corner at (230, 170), and the size stays unchanged.
        EXPECT_EQ(wind.GetRect(), (ScreenRect{sw - 90, sh - 70, sw - 90 + w, sh - 70 + h}));
    }

    // The final-glide bar moved to the right half prints its lines to the left.
    bar.MoveTo(200, 100, kW, kH);
    EXPECT_TRUE(bar.IsTextOnLeft());
    // A later layout must not put the texts back on the right, so the side is checked again.
    bar.Layout(m_dc, Profile(), kW, kH);
    EXPECT_TRUE(bar.IsTextOnLeft());
}

TEST_F(ShapeSymbolsTest, BaseLayoutKeepsTheDistancesOfAnchorThree) {
    CMapSym symbol(L"Box", 20);
    symbol.SetAnchor(CMapSym::kAnchorBottomRight);
    symbol.SetRect(ScreenRect{190, 228, 220, 248});
    // Stores 240 - 190 = 50 and 268 - 228 = 40 as the distances. The rectangle's size of 30 by 20
    // is not part of them.
    symbol.UpdateAnchorOffsets(190, 228, 240, 268);
    ASSERT_EQ(symbol.GetAnchorX(), 50);
    ASSERT_EQ(symbol.GetAnchorY(), 40);
    for (const auto& [w, h] : {std::pair{240, 268}, std::pair{320, 188}}) {
        symbol.Layout(m_dc, Profile(), w, h);
        // In the window of 320 by 188 the corner moves to (270, 148), and the far edges follow
        // from the old size.
        EXPECT_EQ(symbol.GetRect(), (ScreenRect{w - 50, h - 40, w - 20, h - 20}));
    }
}

// ---- hit tests ------------------------------------------------------------------------------

TEST_F(ShapeSymbolsTest, HitTests) {
    CMapSym box(L"Box", 20);
    box.SetRect(ScreenRect{10, 10, 30, 30});
    CFinalGlideSym bar(L"FinalGlideSym", &Shape(L"FinalGlide"));
    bar.Layout(m_dc, Profile(), kW, kH);
    ScreenPoint c;
    bar.GetCenter(c); // the bar covers c.x - 12 .. c.x + 12, c.y - 2 .. c.y + 2
    CFinalGlideSym thin(L"FinalGlideSym", &Shape(L"FinalGlide"));
    thin.SetFactor(0.5); // 12 x 2: lower than 4 pixels, the rectangle grown by 4 counts
    thin.Layout(m_dc, Profile(), kW, kH);
    const ScreenRect& tr = thin.GetRect();
    // Without a shape there is nothing to hit, even though the point lies well inside the
    // rectangle and the growth is on.
    CFinalGlideSym shapeless(L"FinalGlideSym", nullptr);
    shapeless.SetRect(ScreenRect{0, 0, 50, 50});

    struct Case {
        CMapSym* symbol;
        ScreenPoint point;
        bool grow;
        bool hit;
    };
    // Plain boxes use their rectangle, with right and bottom excluded. The bar is tested against
    // its shape: half its width is 12, and a growth of 8 makes 20, so 19 hits and 21 misses. The
    // thin bar already has 4 pixels around its rectangle and reaches 12 with the growth, so 11
    // hits.
    const Case cases[] = {
        {&box, {10, 10}, false, true},
        {&box, {29, 29}, false, true},
        {&box, {30, 20}, false, false}, // right edge excluded
        {&box, {20, 30}, false, false}, // bottom edge excluded
        {&box, {8, 20}, false, false},  // 2 outside
        {&box, {8, 20}, true, true},
        {&box, {31, 31}, true, true},
        {&box, {33, 20}, true, false},
        {&bar, {c.x, c.y}, false, true},
        {&bar, {c.x - 12, c.y - 2}, false, true},
        {&bar, {c.x, c.y + 5}, false, false},
        {&bar, {c.x, c.y + 5}, true, true},
        {&bar, {c.x + 19, c.y}, true, true},
        {&bar, {c.x + 21, c.y}, true, false},
        {&thin, {tr.left - 3, tr.top - 3}, false, true},
        {&thin, {tr.left - 5, tr.top}, false, false},
        {&thin, {tr.left - 11, tr.top}, true, true},
        {&shapeless, {10, 10}, true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        EXPECT_EQ(k.symbol->HitTest(k.point, k.grow), k.hit) << "case " << i;
    }
    // The casts give both list entries one type, which the braced list needs.
    for (CMapSym* symbol : {static_cast<CMapSym*>(&box), static_cast<CMapSym*>(&bar)}) {
        ScreenPoint inside;
        symbol->GetCenter(inside);
        symbol->SetVisible(false);
        EXPECT_FALSE(symbol->HitTest(inside, true));
        symbol->SetVisible(true);
        symbol->SetClickable(false);
        EXPECT_FALSE(symbol->HitTest(inside, true));
        symbol->SetClickable(true);
        // Hitting the same point once both flags are restored proves that the misses above came
        // from the flags and not from the point.
        EXPECT_TRUE(symbol->HitTest(inside, false));
    }
}

// ---- update and reset -----------------------------------------------------------------------

TEST_F(ShapeSymbolsTest, NeedsResetOnOrientationAndSymbolsFontChanges) {
    // Holds the settings as they were before a change. NeedsReset compares the symbols font with
    // the one in here to tell whether it differs.
    CSettings snapshot(L"DlgSettings");
    CAirplaneSym plane(L"AirplaneSym", &Shape(L"Glider 1"));
    CWindSym wind(L"WindSym", &Shape(L"Arrow"));
    CFinalGlideSym bar(L"FinalGlideSym", &Shape(L"FinalGlide"));
    COrientationSym arrow(L"OrientationSym", &Shape(L"Marker"));

    // Without a snapshot any fonts change counts.
    EXPECT_TRUE(wind.NeedsReset(0x40, Profile(), 0));
    // Installed only after the check above, which needs the state without a snapshot. It stays in
    // force to the end of the test.
    ScopedGlobal useSnapshot(snapshot);
    LogFontValue bigger = Profile().fonts[CMapProfile::kFontSymbols].GetLogFont();
    // Gives a height that differs from the old one, for instance -25 from -12.
    bigger.height = bigger.height * 2 - 1;

    struct Case {
        CMapSym* symbol;
        std::uint32_t mask;
        bool changedFont;
        bool changedColour;
        bool reset;
    };
    // The aircraft reacts to bit 0x2 alone, as its row with every other bit set shows. The north
    // arrow ignores all bits. Wind arrow and bar need bit 0x40 and a real change of the symbols
    // font, in form or in colour; other bits do not make them look at the font.
    const Case cases[] = {
        {&plane, 0x2, false, false, true},       {&plane, 0x40, true, false, false},
        {&plane, 0xFFFFFFFD, true, true, false}, {&arrow, 0xFFFFFFFF, true, true, false},
        {&wind, 0x40, false, false, false},      {&wind, 0x40, true, false, true},
        {&wind, 0x40, false, true, true},        {&wind, 0x3F, true, true, false},
        {&bar, 0x40, false, false, false},       {&bar, 0x40, true, false, true},
        {&bar, 0x40, false, true, true},         {&bar, 0xFFBF, true, true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CFontDesc& font = Profile().fonts[CMapProfile::kFontSymbols];
        // Each case starts from the snapshot's font, otherwise a size or colour set by an earlier
        // case would count as a change in this one.
        font.CopyFrom(snapshot.GetProfile(0).fonts[CMapProfile::kFontSymbols]);
        if (c.changedFont) {
            font.SetLogFont(bigger);
        }
        if (c.changedColour) {
            font.SetColor(0x00FF00);
        }
        EXPECT_EQ(c.symbol->NeedsReset(c.mask, Profile(), 0), c.reset) << "case " << i;
    }
    // The second profile is compared with the snapshot's second profile.
    Profile().fonts[CMapProfile::kFontSymbols].CopyFrom(
        snapshot.GetProfile(0).fonts[CMapProfile::kFontSymbols]);
    // Only the second profile differs now. The last argument picks the snapshot's profile, so
    // index 1 reports a change and index 0 does not.
    m_settings.GetProfile(1).fonts[CMapProfile::kFontSymbols].SetColor(0x123456);
    EXPECT_TRUE(wind.NeedsReset(0x40, m_settings.GetProfile(1), 1));
    EXPECT_FALSE(wind.NeedsReset(0x40, m_settings.GetProfile(0), 0));
}

TEST_F(ShapeSymbolsTest, UpdateTurnsEachSymbol) {
    struct Case {
        double track;
        double wind;
        double map;
        double plane; // expected angles, degrees
        double orientation;
        double arrow;
    };
    // The aircraft has track - map, the north arrow 360 - map and the wind arrow wind + 180 - map.
    // Only a negative result gets 360 added: 10 + 180 - 350 = -160 becomes 200, while 360 and 450
    // stay as they are.
    const Case cases[] = {
        {0, 0, 0, 0, 360, 180},     {90, 270, 0, 90, 360, 450}, // only negative angles wrap
        {10, 0, 30, 340, 330, 150}, {200, 200, 200, 0, 160, 180}, {359, 10, 350, 9, 10, 200},
    };
    // The symbols are shared by all cases on purpose: each Update must compute the angle afresh
    // and not add to the previous one.
    CAirplaneSym plane(L"AirplaneSym", &Shape(L"Glider 1"));
    COrientationSym arrow(L"OrientationSym", &Shape(L"Marker"));
    CWindSym wind(L"WindSym", &Shape(L"Arrow"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.track << " " << c.wind << " " << c.map);
        const TargetFix fix = Fix(c.track * kDeg, c.wind * kDeg, 3.0);
        plane.Update(fix, m_target, c.map * kDeg);
        arrow.Update(fix, m_target, c.map * kDeg);
        wind.Update(fix, m_target, c.map * kDeg);
        EXPECT_NEAR(plane.GetAngle(), c.plane * kDeg, 1e-9);
        EXPECT_NEAR(arrow.GetAngle(), c.orientation * kDeg, 1e-9);
        EXPECT_NEAR(wind.GetAngle(), c.arrow * kDeg, 1e-9);
        // The label shows the wind direction as given, without the map angle that turns the arrow.
        EXPECT_EQ(wind.GetLabel(), FormatBearing(c.wind * kDeg, true, true) + L"/" +
                                       FormatSpeed(L"%02.0f", 3.0, false));
    }
}

// Without the drawing half installed nothing is drawn and texts measure nothing; the symbols
// still lay out from their shapes.
TEST(ShapeSymbolsFallback, DrawsNothingWithoutThePainter) {
    // This is a plain test without the fixture, so no painter is installed while it runs, and the
    // surface and settings are created locally.
    plat::Surface surface(kW, kH, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, kW, kH}, kWhite);
    CSettings settings(L"Settings");
    CWindSym wind(L"WindSym", &Shape(L"Arrow"));
    wind.Layout(dc, settings.GetProfile(0), kW, kH);
    // With texts measuring zero the width is the arrow's 34, from 5 to 39. The height is 34 + 0 -
    // 2 = 32, from 5 to 37.
    EXPECT_EQ(wind.GetRect(), (ScreenRect{5, 5, 39, 37}));
    // The wind is fully known, so there would be an arrow and a label to draw. The empty surface
    // is therefore due to the absent painter and not to absent data.
    wind.Update(Fix(0.0, 1.0, 5.0), CTargetData(), 0.0);
    wind.Draw(dc, settings.GetProfile(0));
    int inked = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            inked += dc.GetPixel(x, y) != kWhite ? 1 : 0;
        }
    }
    EXPECT_EQ(inked, 0);
}

} // namespace
