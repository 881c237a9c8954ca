// Qt's keyword macro "slots" would hide the climb record's member of that name; these tests
// use no signals.
#undef slots

#include "app/map/MapStatisticsPage.h"
#include "app/map/MapStatusPage.h"

#include "ThreadTestSupport.h"
#include "config/glide/GliderPolar.h"
#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "live/computer/FlightStat.h"
#include "live/state/PlaneData.h"
#include "live/state/PlaneTexts.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/PixelCount.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;
constexpr double kDeg = 0.017453292519943295;

// A picture of the screen's size, white, with a DC on it.
struct Picture {
    Picture(int width, int height) {
        surface.Create(width, height, plat::Surface::Format::Rgb32);
        dc = std::make_unique<plat::DC>(surface);
        dc->FillRect(Rect(), kWhite);
    }
    ScreenRect Rect() const { return ScreenRect{0, 0, surface.Width(), surface.Height()}; }
    // Pixels of colour c within the rectangle.
    int Count(const ScreenRect& r, Color c) const { return test::CountPixels(*dc, r, c); }

    plat::Surface surface;
    std::unique_ptr<plat::DC> dc;
};

// The rows of column x in [top, bottom) that have colour c: first and last, -1 when none.
struct ColumnSpan {
    int first = -1;
    int last = -1;
    int Length() const { return first < 0 ? 0 : last - first + 1; }
};
ColumnSpan ColumnRun(const plat::DC& dc, int x, int top, int bottom, Color c) {
    ColumnSpan run;
    for (int y = top; y < bottom; ++y) {
        if (dc.GetPixel(x, y) == c) {
            if (run.first < 0) {
                run.first = y;
            }
            run.last = y;
        }
    }
    return run;
}

// A climb from entry to exit altitude with its average climb.
ThermalEntry Climb(float entry, float exit, float average, double start) {
    ThermalEntry e;
    e.entryAltitude = entry;
    e.exitAltitude = exit;
    e.startTime = start;
    e.endTime = start + 0.01;
    e.averageClimb = average;
    return e;
}

// A climb record holding the climbs in the order given (the last the newest).
ThermalRing Ring(const std::vector<ThermalEntry>& climbs) {
    ThermalRing ring;
    for (const ThermalEntry& e : climbs) {
        ring.slots[static_cast<std::size_t>(ring.head)] = e;
        ring.head = (ring.head + 1) % ThermalRing::kSize;
        ring.count = std::min(ring.count + 1, ThermalRing::kSize);
    }
    return ring;
}

class MapPagesTest : public ::testing::Test {
protected:
    MapPagesTest() {
        settings.flightProps.mc = 2.0;
        settings.system.statTime = 900;
        settings.system.statPage = 0;
    }

    // Statistics page content without stores, with the given climbs.
    CMapStatisticsPage::Content StatisticsContent(const ThermalRing& ring) {
        CMapStatisticsPage::Content content =
            CMapStatisticsPage::Gather(settings, nullptr, nullptr, nullptr);
        content.climbs = ring;
        return content;
    }

    // A state with a 3-D fix at 47 N 8 E on a summer day.
    static void SetFlying(CPlaneData& state) {
        state.fixStatus = kFix3D;
        state.satellites = 7;
        state.latitude = 47.0 * kDeg;
        state.longitude = 8.0 * kDeg;
        state.time = DateFromYmd(2024, 6, 21) + TimeFromHms(12, 30, 0, 0);
        state.baroAltitude = 1500.0;
        state.flags = 0;
    }

    apptest::DrawStores stores;
    CSettings& settings = stores.settings;
};

TEST_F(MapPagesTest, StatPageAndStatTimeGiveTitleAndSideLabels) {
    struct Case {
        int statPage;
        int statTime;
        bool started;
        const wchar_t* title;
        const wchar_t* left;
        const wchar_t* right;
    };
    const Case cases[] = {
        {0, 900, false, L"Flight statistics", L"15 mins.", L"Task"},
        {0, 900, true, L"Flight statistics", L"15 mins.", L"Task"},
        {1, 900, false, L"Task statistics", L"Flight", L"15 mins."},
        {2, 1800, false, L"Last 30 minutes statistics", L"Task", L"Flight"},
        {2, 1800, true, L"Last 30 minutes statistics (On Task)", L"Task", L"Flight"},
        // Every other value wraps around: -1 is page 2, 3 page 0, -2 page 1.
        {-1, 900, false, L"Last 15 minutes statistics", L"Task", L"Flight"},
        {-1, 900, true, L"Last 15 minutes statistics (On Task)", L"Task", L"Flight"},
        {3, 900, false, L"Flight statistics", L"15 mins.", L"Task"},
        {-2, 900, false, L"Task statistics", L"Flight", L"15 mins."},
        {-4, 900, false, L"Last 15 minutes statistics", L"Task", L"Flight"},
        // Minutes are whole: 899 s is 14 minutes.
        {0, 899, false, L"Flight statistics", L"14 mins.", L"Task"},
        {INT_MIN, 900, false, L"Task statistics", L"Flight", L"15 mins."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statPage);
        const CMapStatisticsPage::Labels labels =
            CMapStatisticsPage::MakeLabels(c.statPage, c.statTime, c.started);
        EXPECT_EQ(labels.title, c.title);
        EXPECT_EQ(labels.left, c.left);
        EXPECT_EQ(labels.right, c.right);
    }
    // As shown on the page: «15 mins. at the left, Task» at the right.
    const CMapStatisticsPage::Labels zero = CMapStatisticsPage::MakeLabels(0, 900, false);
    EXPECT_EQ(CMapStatisticsPage::kLeftMark + zero.left, L"\u00AB15 mins.");
    EXPECT_EQ(zero.right + CMapStatisticsPage::kRightMark, L"Task\u00BB");
}

TEST_F(MapPagesTest, GatherReadsStatPageAndStatTimeOfTheSettings) {
    settings.system.statPage = -1;
    settings.system.statTime = 900;
    CMapStatisticsPage::Content content =
        CMapStatisticsPage::Gather(settings, nullptr, nullptr, &stores.task);
    // The task has no points, so it has not started.
    EXPECT_EQ(content.labels.title, L"Last 15 minutes statistics");
    EXPECT_EQ(content.labels.left, L"Task");
    EXPECT_EQ(content.labels.right, L"Flight");
    EXPECT_EQ(content.statistics, CFlightStat::FormatStatistics(FlightStatValues{}));
    EXPECT_EQ(content.mc, 2.0);

    settings.system.statPage = 0;
    content = CMapStatisticsPage::Gather(settings, nullptr, nullptr, nullptr);
    EXPECT_EQ(content.labels.left, L"15 mins.");
    EXPECT_EQ(content.labels.right, L"Task");
    EXPECT_EQ(content.climbs.count, 0);

    settings.system.statPage = 1;
    content = CMapStatisticsPage::Gather(settings, nullptr, nullptr, &stores.task);
    EXPECT_EQ(content.labels.title, L"Task statistics");
    EXPECT_EQ(content.statistics, stores.task.GetStatisticsText());
}

TEST_F(MapPagesTest, GatherCopiesTheClimbRecord) {
    CThermals thermals;
    CPlaneData fix{L"Fix"};
    SetFlying(fix);
    fix.energyAltitude = 1200.0;
    thermals.Update(fix);
    ASSERT_EQ(thermals.GetCount(), 1);
    const CMapStatisticsPage::Content content =
        CMapStatisticsPage::Gather(settings, &thermals, nullptr, nullptr);
    ASSERT_EQ(content.climbs.count, 1);
    EXPECT_EQ(content.climbs.Newest(0)->startTime, fix.time);
    EXPECT_EQ(content.climbs.Newest(0)->entryAltitude, thermals.GetClimb(0)->entryAltitude);
}

// Three climbs against MacCready 2: weak (blue), near it (orange), above it (red). The bars
// stand oldest first on one altitude scale from the lowest bottom to the highest top.
TEST_F(MapPagesTest, ThermalBarsTakeTheClimbColoursOnACommonScale) {
    const ThermalRing ring = Ring({
        Climb(1000.0F, 1300.0F, 0.5F, 45000.0),
        Climb(1200.0F, 1800.0F, 1.8F, 45000.1),
        Climb(1500.0F, 2100.0F, 3.0F, 45000.2),
    });
    Picture pic(240, 320);
    CMapStatisticsPage::Draw(*pic.dc, pic.Rect(), settings, StatisticsContent(ring));
    test::WriteSnapshot(pic.surface.Image(), "MapPages_ThermalBars");

    const ScreenRect box{8, 0, 232, 320 / 3};
    const Color colours[] = {WorkingPolar::ClimbColor(0.5, 2.0), WorkingPolar::ClimbColor(1.8, 2.0),
                             WorkingPolar::ClimbColor(3.0, 2.0)};
    ASSERT_NE(colours[0], colours[1]);
    ASSERT_NE(colours[1], colours[2]);
    ColumnSpan runs[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int left = CMapStatisticsPage::BarLeft(box, i);
        const int width = CMapStatisticsPage::BarWidth(box);
        EXPECT_EQ(left, 8 + i * 224 / 6);
        EXPECT_EQ(width, 224 / 8 + 5);
        runs[i] = ColumnRun(*pic.dc, left + width / 2, box.top, box.bottom, colours[i]);
        EXPECT_GT(runs[i].Length(), 5);
        // The bar's outline is black, its inside the climb colour from edge to edge.
        EXPECT_EQ(pic.dc->GetPixel(left, runs[i].first), kBlack);
        EXPECT_EQ(pic.dc->GetPixel(left + 1, runs[i].first), colours[i]);
        EXPECT_EQ(pic.dc->GetPixel(left + width - 2, runs[i].first), colours[i]);
        EXPECT_EQ(pic.dc->GetPixel(left + width - 1, runs[i].first), kBlack);
        // Nothing of the colour outside the bar's columns.
        EXPECT_EQ(pic.Count(ScreenRect{box.left, box.top, left, box.bottom}, colours[i]), 0);
    }
    // The scale: the oldest bar (1000 m to 1300 m) ends lowest, the newest (1500 m to 2100 m)
    // reaches highest; the heights go as the height gains 300 : 600 : 600.
    EXPECT_GT(runs[0].last, runs[1].last);
    EXPECT_GT(runs[1].last, runs[2].last);
    EXPECT_GT(runs[0].first, runs[1].first);
    EXPECT_GT(runs[1].first, runs[2].first);
    EXPECT_NEAR(runs[1].Length(), 2 * runs[0].Length(), 3);
    EXPECT_NEAR(runs[1].Length(), runs[2].Length(), 1);
    // The span of the scale is the span of the bars: from the oldest's bottom to the newest's
    // top, 1100 m for (bottom - top) pixels, so the newest's top lies 600 / 1100 of the way up.
    const double scale = (runs[0].last - runs[2].first + 2) / 1100.0;
    EXPECT_NEAR(runs[2].Length(), 600.0 * scale, 3.0);
    // The fourth place stays empty.
    const int fourth = CMapStatisticsPage::BarLeft(box, 3);
    EXPECT_LT(pic.Count(ScreenRect{fourth, box.top, fourth + CMapStatisticsPage::BarWidth(box),
                                   box.bottom},
                        kBlack),
              40);
}

// With five climbs only the newest four are shown: the oldest (sinking, grey) is left out.
TEST_F(MapPagesTest, OnlyTheNewestFourClimbsAreShown) {
    const Color grey = WorkingPolar::ClimbColor(-1.0, 2.0);
    const Color red = WorkingPolar::ClimbColor(3.0, 2.0);
    const ThermalRing sinking = Ring({Climb(900.0F, 800.0F, -1.0F, 45000.0)});
    std::vector<ThermalEntry> climbs;
    for (int i = 0; i < 4; ++i) {
        climbs.push_back(
            Climb(1000.0F + 100.0F * static_cast<float>(i), 1500.0F, 3.0F, 45000.1 + 0.1 * i));
    }
    const ThermalRing five =
        Ring({Climb(900.0F, 800.0F, -1.0F, 45000.0), climbs[0], climbs[1], climbs[2], climbs[3]});
    ASSERT_EQ(five.count, 5);
    const ScreenRect box{8, 0, 232, 320 / 3};
    {
        Picture pic(240, 320);
        CMapStatisticsPage::Draw(*pic.dc, pic.Rect(), settings, StatisticsContent(five));
        EXPECT_EQ(pic.Count(box, grey), 0);
        for (int i = 0; i < 4; ++i) {
            const int x =
                CMapStatisticsPage::BarLeft(box, i) + CMapStatisticsPage::BarWidth(box) / 2;
            EXPECT_GT(ColumnRun(*pic.dc, x, box.top, box.bottom, red).Length(), 3) << i;
        }
    }
    {
        // The sinking climb alone: a grey bar.
        Picture pic(240, 320);
        CMapStatisticsPage::Draw(*pic.dc, pic.Rect(), settings, StatisticsContent(sinking));
        EXPECT_GT(pic.Count(box, grey), 20);
    }
}

// A climb whose altitudes are not known yet has no bar, and unknown figures do no harm.
TEST_F(MapPagesTest, ClimbWithoutAltitudesHasNoBar) {
    const ThermalRing ring = Ring({Climb(UnknownFloat, UnknownFloat, 3.0F, 45000.0)});
    Picture pic(240, 320);
    CMapStatisticsPage::Draw(*pic.dc, pic.Rect(), settings, StatisticsContent(ring));
    EXPECT_EQ(pic.Count(ScreenRect{8, 0, 232, 106}, WorkingPolar::ClimbColor(3.0, 2.0)), 0);
}

// The side labels stand in grey at the two edges of the lower part, half way down it.
TEST_F(MapPagesTest, SideLabelsAreGreyAtBothEdges) {
    Picture pic(240, 320);
    CMapStatisticsPage::Draw(*pic.dc, pic.Rect(), settings, StatisticsContent(ThermalRing{}));
    const Color grey = CMapStatisticsPage::kLabelColor;
    const int third = 320 / 3;
    EXPECT_GT(pic.Count(ScreenRect{8, third, 60, 320}, grey), 10);
    EXPECT_GT(pic.Count(ScreenRect{180, third, 232, 320}, grey), 10);
    // Nothing grey in the margins or the thermal box.
    EXPECT_EQ(pic.Count(ScreenRect{0, 0, 8, 320}, grey), 0);
    EXPECT_EQ(pic.Count(ScreenRect{232, 0, 240, 320}, grey), 0);
    EXPECT_EQ(pic.Count(ScreenRect{0, 0, 240, third}, grey), 0);
    // Vertically centred: the grey lies about the middle of the lower part.
    const int middle = (third + 320) / 2;
    EXPECT_EQ(pic.Count(ScreenRect{8, third, 232, middle - 20}, grey), 0);
    EXPECT_EQ(pic.Count(ScreenRect{8, middle + 20, 232, 320}, grey), 0);
}

TEST_F(MapPagesTest, StatusSectionsTakeTheAircraftTexts) {
    CPlaneData state{L"State"};
    SetFlying(state);
    const double offset = 2.0 / 24.0;
    const std::vector<CMapStatusPage::Section> sections =
        CMapStatusPage::MakeSections(state, kSourceSerial, offset);
    ASSERT_EQ(sections.size(), 4U);
    EXPECT_EQ(sections[0].caption, L"Status");
    std::wstring status = FormatGpsStatus(state, kSourceSerial);
    EXPECT_EQ(status, L"GPS: 3D");
    EXPECT_EQ(sections[0].text, status + L", " + FormatDataFlags(state));
    EXPECT_EQ(sections[0].right, L"Sat=7");
    EXPECT_EQ(sections[1].caption, L"Position");
    EXPECT_EQ(sections[1].text, FormatPositionText(state));
    EXPECT_EQ(sections[2].caption, L"Altitude");
    EXPECT_EQ(sections[2].text, FormatAltitudeLines(state));
    EXPECT_EQ(sections[3].caption, L"Sunrise & Sunset");

    // Without any value from the data there are no letters and no ", ".
    state.flags =
        static_cast<std::uint16_t>(kPlaneNoGroundSpeed | kPlaneNoTrack | kPlaneNoAirspeed |
                                   kPlaneNoHeading | kPlaneNoBaroAltitude | kPlaneNoVario);
    state.satellites = UnknownInt;
    const auto bare = CMapStatusPage::MakeSections(state, kSourceFile, offset);
    EXPECT_EQ(bare[0].text, L"FILE: 3D");
    EXPECT_EQ(bare[0].right, L"");
}

TEST_F(MapPagesTest, SunTimesAreShiftedByTheUtcOffset) {
    CPlaneData state{L"State"};
    SetFlying(state);
    double sunrise = UnknownValue;
    double sunset = UnknownValue;
    GetSunTimes(GeoPoint{state.latitude, state.longitude}, state.time, sunrise, sunset);
    ASSERT_FALSE(IsUnknown(sunrise));
    const double offset = 2.0 / 24.0;
    EXPECT_EQ(CMapStatusPage::FormatSunTimes(state, offset),
              FormatTime(sunrise + offset) + L" - " + FormatTime(sunset + offset));
    // Summer at 47 N 8 E in Central European Summer Time: about 05:30 and 21:25.
    const std::wstring text = CMapStatusPage::FormatSunTimes(state, offset);
    EXPECT_EQ(text.substr(0, 3), L"05:") << text;
    EXPECT_EQ(text.substr(11, 3), L"21:") << text;

    // Times past midnight wrap to the time of day.
    EXPECT_EQ(CMapStatusPage::FormatSunTimes(state, offset + 1.0), text);

    state.latitude = UnknownValue;
    EXPECT_EQ(CMapStatusPage::FormatSunTimes(state, offset), L"--- - ---");
    SetFlying(state);
    state.time = UnknownValue;
    EXPECT_EQ(CMapStatusPage::FormatSunTimes(state, offset), L"--- - ---");
}

// Four sections, each with a caption over a black line across the page between the margins,
// the next starting below the previous one.
TEST_F(MapPagesTest, StatusPageDrawsFourSectionsWithCaptionLines) {
    CPlaneData state{L"State"};
    SetFlying(state);
    Picture pic(240, 320);
    const std::vector<CMapStatusPage::Section> sections =
        CMapStatusPage::MakeSections(state, kSourceSerial, 0.0);
    const int end = CMapStatusPage::Draw(*pic.dc, pic.Rect(), &settings, sections);
    std::vector<int> lines;
    for (int y = 0; y < 320; ++y) {
        if (pic.Count(ScreenRect{8, y, 232, y + 1}, kBlack) == 224) {
            lines.push_back(y);
        }
    }
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_LT(lines.back(), end);
    EXPECT_LE(end, 320);
    // The line spans exactly the narrowed width.
    EXPECT_NE(pic.dc->GetPixel(7, lines[0]), kBlack);
    EXPECT_NE(pic.dc->GetPixel(232, lines[0]), kBlack);
    // Three lines of text lie between the position's and the altitude's captions.
    const int line = pic.dc->GetTextExtent(L"Hg").cy;
    EXPECT_GE(lines[2] - lines[1], 3 * line);
    // Text under every caption, nothing in the margins.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int below = i + 1 < lines.size() ? lines[i + 1] - line : end;
        EXPECT_GT(pic.Count(ScreenRect{8, lines[i] + 1, 232, below}, kBlack), 20) << i;
    }
    EXPECT_EQ(pic.Count(ScreenRect{0, 0, 8, 320}, kBlack), 0);
    EXPECT_EQ(pic.Count(ScreenRect{232, 0, 240, 320}, kBlack), 0);
    // "Sat=7" at the right end of the status line.
    EXPECT_GT(pic.Count(ScreenRect{190, lines[0], 232, lines[1]}, kBlack), 10);
}

TEST_F(MapPagesTest, BothPagesAtTwoScreenSizes) {
    const ThermalRing ring = Ring({
        Climb(800.0F, 1400.0F, 1.2F, 45000.0),
        Climb(1000.0F, 1300.0F, 0.5F, 45000.1),
        Climb(1200.0F, 1800.0F, 1.8F, 45000.2),
        Climb(1500.0F, 2100.0F, 3.0F, 45000.3),
    });
    CPlaneData state{L"State"};
    SetFlying(state);
    struct Case {
        int width;
        int height;
        const char* statistics;
        const char* status;
    };
    const Case cases[] = {
        {240, 320, "MapPages_Statistics_240x320", "MapPages_Info_240x320"},
        {480, 640, "MapPages_Statistics_480x640", "MapPages_Info_480x640"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statistics);
        Picture statistics(c.width, c.height);
        CMapStatisticsPage::Content content = StatisticsContent(ring);
        CMapStatisticsPage::Draw(*statistics.dc, statistics.Rect(), settings, content);
        EXPECT_TRUE(test::WriteSnapshot(statistics.surface.Image(), c.statistics));
        EXPECT_GT(statistics.Count(statistics.Rect(), CMapStatisticsPage::kLabelColor), 10);
        EXPECT_GT(statistics.Count(statistics.Rect(), WorkingPolar::ClimbColor(3.0, 2.0)), 20);

        Picture info(c.width, c.height);
        CMapStatusPage::Fill(*info.dc, info.Rect(), &settings, state, kSourceSerial, 2.0 / 24.0);
        EXPECT_TRUE(test::WriteSnapshot(info.surface.Image(), c.status));
        EXPECT_GT(info.Count(info.Rect(), kBlack), 200);
    }
}

// The program's entry points read the stores registered by name.
TEST_F(MapPagesTest, FillWithTheProgramStores) {
    CThermals thermals;
    ScopedGlobal thermalsGlobal{thermals};
    settings.system.statPage = 2;
    Picture pic(240, 320);
    CMapStatisticsPage::Fill(*pic.dc, pic.Rect());
    EXPECT_GT(pic.Count(pic.Rect(), CMapStatisticsPage::kLabelColor), 10);

    CPlaneData state{L"State"};
    SetFlying(state);
    Picture info(240, 320);
    CMapStatusPage::Fill(*info.dc, info.Rect(), state);
    EXPECT_GT(info.Count(info.Rect(), kBlack), 200);
}

} // namespace
