#include "config/symbols/gui/NavBoxPainter.h"
#include "config/settings/Settings.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/gui/MapSymPainter.h"
#include "config/symbols/gui/NavBoxLineStep.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Screen.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kW = 240;
constexpr int kH = 300;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;
constexpr Color kRed = 0x0000FF;
constexpr Color kBlue = 0xFF0000;
constexpr Color kGreen = 0x00FF00;

// The map window as the tests set it.
class MapLinks : public MapSymLinks {
public:
    bool hasMap = true;
    bool editing = false;
    bool MapWindowSize(int& width, int& height) override {
        width = kW;
        height = kH;
        return hasMap;
    }
    bool IsMapTaskEditing() override { return editing; }
};

// Text measured by a table of widths (8 pixels a character otherwise) and one line height per
// font: title 10, value 14, unit 9 pixels.
class TableMeasure : public CMapSymPainter {
public:
    explicit TableMeasure(const CMapProfile& profile) : m_profile(profile) {}
    std::map<std::wstring, int> widths;

    plat::Size MeasureText(plat::DC& /*dc*/, const CFontDesc& font,
                           std::wstring_view text) override {
        const auto it = widths.find(std::wstring(text));
        const int width = it != widths.end() ? it->second : static_cast<int>(text.size()) * 8;
        int height = 9;
        if (&font == &m_profile.fonts[CMapProfile::kFontNavBoxTitle]) {
            height = 10;
        } else if (&font == &m_profile.fonts[CMapProfile::kFontNavBoxLine1]) {
            height = 14;
        }
        return plat::Size{width, height};
    }

private:
    const CMapProfile& m_profile;
};

class NavBoxSizeTest : public ::testing::Test {
protected:
    NavBoxSizeTest() : m_surface(kW, kH, plat::Surface::Format::Rgb32), m_dc(m_surface) {}
    CMapProfile& Profile() { return m_settings.GetProfile(0); }

    plat::ScopedScreen m_screen;
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    TableMeasure m_measure{m_settings.GetProfile(0)};
    ScopedInstall<MapSymDrawing> m_useMeasure{m_measure};
    MapLinks m_links;
    ScopedInstall<MapSymLinks> m_useLinks{m_links};
    plat::Surface m_surface;
    plat::DC m_dc;
};

TEST_F(NavBoxSizeTest, HeightFollowsTheLinesShown) {
    ASSERT_TRUE(plat::Screen::SetSize(kW, 320));
    struct Case {
        int lines;
        int height;
    };
    // 1 line: 2 + value; 2: title + 1 + value; 3: also the unit line.
    const Case cases[] = {{1, 2 + 14}, {2, 10 + 1 + 14}, {3, 10 + 1 + 14 + 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        CNavBoxSym box(L"Alt", 23, L"", 0, true);
        box.SetNumLines(c.lines);
        box.SetUnitText(L"m");
        box.Layout(m_dc, Profile(), kW, kH);
        EXPECT_EQ(box.GetHeight(), c.height);
        // Unplaced: the bottom-left corner.
        EXPECT_EQ(box.GetRect().left, 0);
        EXPECT_EQ(box.GetRect().bottom, kH);
        EXPECT_EQ(box.GetAnchor(), CMapSym::kAnchorBottomLeft);
    }
}

TEST_F(NavBoxSizeTest, WidthsSnapToTheColumnGridOfTheScreen) {
    ASSERT_TRUE(plat::Screen::SetSize(kW, 320));
    m_measure.widths[L"LINE1"] = 40;
    struct Case {
        const char* name;
        int needed;
        int width;
        int left;
    };
    // 240 / (240 / 40) = 40; doubled while smaller than the need and than the screen. A box
    // wider than the window keeps its right edge on the window's.
    const Case cases[] = {
        {"one column", 30, 40, 0},
        {"45 takes two", 45, 80, 0},
        {"300 takes eight", 300, 320, kW - 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavBoxSym box(L"Dis", 34, L"", 0, true);
        box.SetNumLines(1);
        m_measure.widths[L"value"] = c.needed;
        box.SetValueText(L"value");
        box.Layout(m_dc, Profile(), kW, kH);
        EXPECT_EQ(box.GetWidth(), c.width);
        EXPECT_EQ(box.GetRect().left, c.left);
        EXPECT_EQ(box.GetRect().right, c.left + c.width);
    }
}

TEST_F(NavBoxSizeTest, AFirstLineWiderThanTheScreenGivesOneColumn) {
    ASSERT_TRUE(plat::Screen::SetSize(kW, 320));
    for (const int lineWidth : {241, 1000, 0}) {
        SCOPED_TRACE(lineWidth);
        m_measure.widths[L"LINE1"] = lineWidth;
        CNavBoxSym box(L"Dis", 34, L"", 0, true);
        box.SetNumLines(1);
        m_measure.widths[L"v"] = 30;
        box.SetValueText(L"v");
        box.Layout(m_dc, Profile(), kW, kH);
        // No column fits: the whole screen is the column. A zero width counts as a pixel:
        // columns of 1 doubled to 32.
        EXPECT_EQ(box.GetWidth(), lineWidth == 0 ? 32 : kW);
    }
}

TEST_F(NavBoxSizeTest, NoGridWhileTheTaskIsEditedOrWithoutMapWindow) {
    ASSERT_TRUE(plat::Screen::SetSize(kW, 320));
    m_measure.widths[L"LINE1"] = 40;
    m_measure.widths[L"value"] = 45;
    for (const bool editing : {true, false}) {
        m_links.editing = editing;
        m_links.hasMap = editing;
        CNavBoxSym box(L"Dis", 34, L"", 0, true);
        box.SetNumLines(1);
        box.SetValueText(L"value");
        box.Layout(m_dc, Profile(), kW, kH);
        EXPECT_EQ(box.GetWidth(), 45);
    }
}

TEST_F(NavBoxSizeTest, TheSizeTextIsTakenAtTheFirstLayout) {
    ASSERT_TRUE(plat::Screen::SetSize(kW, 320));
    m_links.hasMap = false; // widths as measured
    CNavBoxSym box(L"Wind", 41, L"", 0, true);
    box.SetNumLines(1);
    box.Layout(m_dc, Profile(), kW, kH);
    EXPECT_EQ(box.GetSizeText(), L"LINE1");
    EXPECT_EQ(box.GetWidth(), 40);

    CNavBoxSym wind(L"Wind", 41, L"", 0, true);
    wind.SetNumLines(1);
    wind.SetValueText(L"000\u00B0/000");
    wind.Layout(m_dc, Profile(), kW, kH);
    wind.SetValueText(L"1");
    wind.Layout(m_dc, Profile(), kW, kH);
    EXPECT_EQ(wind.GetSizeText(), L"000\u00B0/000");
    EXPECT_EQ(wind.GetWidth(), 8 * 8);
}

// ---- drawing --------------------------------------------------------------------------------

class NavBoxDrawTest : public ::testing::Test {
protected:
    NavBoxDrawTest() : m_surface(kW, kH, plat::Surface::Format::Rgb32), m_dc(m_surface) {
        m_dc.FillRect(ScreenRect{0, 0, kW, kH}, kGreen);
        m_links.hasMap = false;
    }
    CMapProfile& Profile() { return m_settings.GetProfile(0); }
    int Count(const ScreenRect& r, Color c) const {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(kH, r.bottom); ++y) {
            for (int x = std::max(0, r.left); x < std::min(kW, r.right); ++x) {
                n += m_dc.GetPixel(x, y) == c ? 1 : 0;
            }
        }
        return n;
    }
    // The leftmost column of the rectangle with a pixel of colour c; -1 when none.
    int FirstColumn(const ScreenRect& r, Color c) const {
        for (int x = r.left; x < r.right; ++x) {
            if (Count(ScreenRect{x, r.top, x + 1, r.bottom}, c) > 0) {
                return x;
            }
        }
        return -1;
    }
    // A laid-out box in the given colours at (x, bottom of the map).
    static std::unique_ptr<CNavBoxSym> MakeBox(int lines, const wchar_t* value,
                                               const wchar_t* unit) {
        auto box = std::make_unique<CNavBoxSym>(L"Vario", 20, L"", 0, true);
        box->SetNumLines(lines);
        box->SetValueText(value);
        box->SetUnitText(unit);
        box->SetColorFntLine1(kBlue);
        box->SetColorFntLine2(kRed);
        return box;
    }

    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    CMapSymPainter m_painter;
    ScopedInstall<MapSymDrawing> m_usePainter{m_painter};
    MapLinks m_links;
    ScopedInstall<MapSymLinks> m_useLinks{m_links};
    plat::Surface m_surface;
    plat::DC m_dc;
};

TEST_F(NavBoxDrawTest, FrameTitleValueAndUnitEachInTheirColours) {
    const auto made = MakeBox(3, L"+2.5", L"m/s");
    CNavBoxSym& box = *made;
    box.SetRect(ScreenRect{20, 20, 120, 20});
    box.Layout(m_dc, Profile(), kW, kH);
    box.Draw(m_dc, Profile());
    const ScreenRect r = box.GetRect();
    ASSERT_GT(r.Width(), 10);
    // Frame in the title pen, the inside white, the band black with white title letters.
    EXPECT_EQ(m_dc.GetPixel(r.left, r.bottom - 2), kBlack);
    EXPECT_EQ(m_dc.GetPixel(r.right - 1, r.bottom - 2), kBlack);
    EXPECT_EQ(m_dc.GetPixel(r.left + 1, r.bottom - 2), kWhite);
    EXPECT_EQ(Count(ScreenRect{r.left, r.top - 3, r.right, r.top}, kGreen), 3 * r.Width());
    EXPECT_GT(Count(ScreenRect{r.left, r.top, r.right, r.top + 6}, kBlack), r.Width());
    EXPECT_GT(Count(r, kBlue), 5);
    EXPECT_GT(Count(r, kRed), 5);
    // Nothing leaves the box.
    EXPECT_EQ(Count(ScreenRect{0, 0, kW, kH}, kBlue), Count(r, kBlue));
    EXPECT_EQ(Count(ScreenRect{0, 0, kW, kH}, kRed), Count(r, kRed));
    test::WriteSnapshot(m_surface.Image(), "NavBoxDraw_ThreeLines");
}

TEST_F(NavBoxDrawTest, TwoLinesNeverDrawTheUnitLine) {
    const auto made = MakeBox(2, L"+2.5", L"m/s");
    CNavBoxSym& box = *made;
    box.Layout(m_dc, Profile(), kW, kH);
    // Even a box drawn taller than it needs leaves the unit out.
    ScreenRect r = box.GetRect();
    r.top -= 40;
    box.SetRect(r);
    box.Draw(m_dc, Profile());
    EXPECT_GT(Count(r, kBlue), 5);
    EXPECT_EQ(Count(ScreenRect{0, 0, kW, kH}, kRed), 0);
}

TEST_F(NavBoxDrawTest, OneLineShowsTheValueAlone) {
    const auto made = MakeBox(1, L"+2.5", L"m/s");
    CNavBoxSym& box = *made;
    box.SetColorFntTitle(kRed);
    box.Layout(m_dc, Profile(), kW, kH);
    box.Draw(m_dc, Profile());
    EXPECT_GT(Count(box.GetRect(), kBlue), 5);
    EXPECT_EQ(Count(ScreenRect{0, 0, kW, kH}, kRed), 0);
}

TEST_F(NavBoxDrawTest, TheValueLineFollowsTheAlignment) {
    int columns[3] = {};
    for (int alignment = 0; alignment < 3; ++alignment) {
        m_dc.FillRect(ScreenRect{0, 0, kW, kH}, kGreen);
        const auto made = MakeBox(1, L"12", L"");
        CNavBoxSym& box = *made;
        box.SetAlignment(alignment);
        box.SetRect(ScreenRect{40, 100, 200, 130});
        box.Draw(m_dc, Profile());
        columns[alignment] = FirstColumn(box.GetRect(), kBlue);
        ASSERT_GE(columns[alignment], 40);
    }
    EXPECT_LE(columns[0], 40 + 2 + 2);
    EXPECT_GT(columns[1], 100);
    EXPECT_LT(columns[1], 120);
    EXPECT_GT(columns[2], 170);
}

TEST_F(NavBoxDrawTest, ATransparentBoxLeavesTheMapVisible) {
    const auto made = MakeBox(3, L"1", L"");
    CNavBoxSym& box = *made;
    box.SetTransparent(true);
    box.SetRect(ScreenRect{40, 100, 200, 160});
    box.Draw(m_dc, Profile());
    // Frame and title band only; the map shows through the rest.
    EXPECT_EQ(m_dc.GetPixel(50, 150), kGreen);
    EXPECT_EQ(m_dc.GetPixel(40, 150), kBlack);
}

TEST_F(NavBoxDrawTest, AValueWiderThanItsBoxIsCutAtTheFrame) {
    const auto made = MakeBox(1, L"WWWWWWWWWWWWWWWWWWWWWWWWWW", L"");
    CNavBoxSym& box = *made;
    box.SetRect(ScreenRect{40, 100, 80, 130});
    box.Draw(m_dc, Profile());
    EXPECT_GT(Count(box.GetRect(), kBlue), 5);
    EXPECT_EQ(Count(ScreenRect{0, 0, kW, kH}, kBlue), Count(box.GetRect(), kBlue));
    // It shows its beginning: the first letter starts at the inner margin.
    EXPECT_LE(FirstColumn(box.GetRect(), kBlue), 40 + 2 + 2);
}

TEST_F(NavBoxDrawTest, LayoutAndTheDialogsGridAgreeInTheProfilesFonts) {
    plat::ScopedScreen screen;
    m_links.hasMap = true;
    for (const wchar_t* value : {L"1", L"12345", L"1234567890123", L"000\u00B0/000"}) {
        const auto made = MakeBox(1, value, L"");
        CNavBoxSym& box = *made;
        box.Layout(m_dc, Profile(), kW, kH);
        const int needed =
            m_painter.MeasureText(m_dc, Profile().fonts[CMapProfile::kFontNavBoxLine1], value).cx;
        EXPECT_EQ(box.GetWidth(), NavBoxLineStep(Profile(), m_dc, needed));
        EXPECT_GE(box.GetWidth(), needed);
    }
}

} // namespace
