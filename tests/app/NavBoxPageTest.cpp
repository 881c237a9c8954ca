// ctest-labels: threads
#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/symbols/NavBoxSym.h"
#include "core/base/Globals.h"
#include "core/geo/DisplayMetrics.h"
#include "live/computer/HistBuf.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The navigation boxes in the running program: the demo flight replayed through it, boxes made
// visible as the nav-box list makes them, and the map page checked for boxes that show the
// flight's figures, at the handheld's screen and at one twice its size.
namespace {

namespace fs = std::filesystem;

// The boxes made visible besides the default ones: vario, altitude, ground speed, track,
// local time, wind and the team code (no team reference in the demo: "----").
constexpr int kShownIds[] = {20, 23, 27, 29, 31, 41, 60};
// Of them those whose figure a replayed flight always has: these must show a value.
constexpr int kKnownIds[] = {23, 27, 29, 31};
// History samples taken before the boxes are looked at: well into the flight.
constexpr int kFixesBefore = 120;
// Map updates after the boxes were shown, so that each has taken the newest state.
constexpr std::uint64_t kUpdatesAfter = 3;

// Texts that stand for a figure the box does not have.
bool IsUnknownText(const std::wstring& text) {
    return text.empty() || text == L"---" || text == L"N/A" || text == L"--:--" ||
           text == L"----" || text.find(L"---") != std::wstring::npos;
}

// Black pixels of the picture's rectangle.
int CountBlack(const QImage& image, const ScreenRect& r) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y) {
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x) {
            n += (image.pixel(x, y) & 0xFFFFFFu) == 0 ? 1 : 0;
        }
    }
    return n;
}

class NavBoxPage : public test::ProgramHomeTest {
protected:
    ~NavBoxPage() override {
        plat::Screen::Reset();
        InitScreenMetrics();
    }

    // The demo home, its flight replayed fast and once.
    static void MakeHome() {
        MakeDemoHome({{"<DATARATE>20</DATARATE>", "<DATARATE>400</DATARATE>"},
                      {"<REPEAT>-1</REPEAT>", "<REPEAT>0</REPEAT>"}});
    }

    // Runs the program on a screen of that size, shows the boxes once the flight is under way
    // and checks the map page; the snapshot goes under the name given.
    void ShowBoxesAt(int width, int height, const std::string& snapshot) {
        ASSERT_TRUE(plat::Screen::SetSize(width, height));
        MakeHome();
        bool looked = false;
        test::ProgramRunCodes codes;
        const bool started = test::RunProgramAsMain(
            [&](CZelmarApp& /*app*/, CMainFrame& frame) {
                auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
                ASSERT_NE(map, nullptr);
                test::When(
                    [] {
                        const auto* history = FindGlobal<CHistBuf>(L"HistBuf");
                        return history != nullptr && history->GetCount() >= kFixesBefore;
                    },
                    [&, map] {
                        const std::map<int, int> before = ShownWidths();
                        ShowMoreBoxes();
                        // The boxes shown from the start were on the column grid already: a
                        // new layout keeps their widths.
                        EXPECT_EQ(before.size(), 5u);
                        for (const auto& [id, width] : before) {
                            EXPECT_EQ(ShownWidths().at(id), width) << id;
                        }
                        const std::uint64_t from = map->GetUpdateCount();
                        test::When(
                            [map, from] { return map->GetUpdateCount() >= from + kUpdatesAfter; },
                            [&, map] {
                                CheckPage(*map);
                                EXPECT_TRUE(
                                    test::WriteSnapshot(test::Picture(frame.Widget()), snapshot));
                                looked = true;
                                test::ExitThroughTheQuestion(frame);
                            });
                    });
            },
            codes, test::ProgramRunOptions{.deadlineMs = 240000});
        ASSERT_TRUE(started) << codes.exit;
        EXPECT_TRUE(looked);
        EXPECT_EQ(codes.loop, 0);
        EXPECT_EQ(codes.exit, 0);
    }

    // The widths of the current profile's visible boxes, by id.
    static std::map<int, int> ShownWidths() {
        std::map<int, int> widths;
        CSettings* settings = FindGlobal<CSettings>(L"Settings");
        CMapProfile* profile = nullptr;
        if (settings != nullptr && settings->GetMapProfile(profile)) {
            for (int i = 0; i < profile->GetSymbolCount(); ++i) {
                const auto* box = dynamic_cast<const CNavBoxSym*>(profile->GetSymbol(i));
                if (box != nullptr && box->IsVisible()) {
                    widths[box->GetId()] = box->GetWidth();
                }
            }
        }
        return widths;
    }

    // The boxes shown as the nav-box list shows them: made visible, then the nav-box change
    // applied, which lays the boxes out again.
    static void ShowMoreBoxes() {
        CSettings* settings = FindGlobal<CSettings>(L"Settings");
        ASSERT_NE(settings, nullptr);
        CMapProfile* profile = nullptr;
        ASSERT_TRUE(settings->GetMapProfile(profile));
        ASSERT_TRUE(profile->showNavBoxes);
        for (const int id : kShownIds) {
            auto* box = dynamic_cast<CNavBoxSym*>(profile->FindSymbol(id));
            ASSERT_NE(box, nullptr) << id;
            box->SetVisible(true);
        }
        ApplySettings(SettingsChange::kNavBoxes);
    }

    static void CheckPage(CMapWnd& map) {
        CSettings* settings = FindGlobal<CSettings>(L"Settings");
        ASSERT_NE(settings, nullptr);
        CMapProfile* profile = nullptr;
        ASSERT_TRUE(settings->GetMapProfile(profile));
        const ScreenRect client = map.GetClientRect();
        std::vector<const CNavBoxSym*> shown;
        for (int i = 0; i < profile->GetSymbolCount(); ++i) {
            const auto* box = dynamic_cast<const CNavBoxSym*>(profile->GetSymbol(i));
            if (box != nullptr && box->IsVisible()) {
                shown.push_back(box);
            }
        }
        // The default visible boxes and the ones shown here.
        ASSERT_GE(shown.size(), std::size(kShownIds) + 4);
        for (const CNavBoxSym* box : shown) {
            SCOPED_TRACE(box->GetId());
            const ScreenRect& r = box->GetRect();
            // Laid out inside the map window, on the column grid (whole multiples of a
            // column are at least as wide as "LINE1").
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, client.Width());
            EXPECT_LE(r.bottom, client.Height());
            EXPECT_GT(r.Width(), 10);
            EXPECT_GT(r.Height(), 10);
            // Every box shows something; the title band and the value are drawn.
            EXPECT_FALSE(box->GetValueText().empty());
            const int ink = CountBlack(map.BackBuffer().Image(), r);
            EXPECT_GT(ink, r.Width()) << "title band and value";
            // No two boxes on top of each other.
            for (const CNavBoxSym* other : shown) {
                if (other != box) {
                    EXPECT_TRUE(ScreenRect::Intersect(r, other->GetRect()).IsEmpty())
                        << other->GetId();
                }
            }
        }
        for (const int id : kKnownIds) {
            const auto* box = dynamic_cast<const CNavBoxSym*>(profile->FindSymbol(id));
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(IsUnknownText(box->GetValueText()))
                << id << ": "
                << std::string(box->GetValueText().begin(), box->GetValueText().end());
        }
        // The clock box shows the replayed fix's time of day, minutes and seconds in two lines.
        const auto* clock = dynamic_cast<const CNavBoxSym*>(profile->FindSymbol(31));
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->GetValueText().size(), 5u);
        EXPECT_EQ(clock->GetValueText()[2], L':');
        EXPECT_EQ(clock->GetUnitText().size(), 2u);
    }
};

TEST_F(NavBoxPage, BoxesShowTheFlightOnTheHandheldScreen) {
    ShowBoxesAt(240, 320, "NavBoxPage_240x320");
}

TEST_F(NavBoxPage, BoxesShowTheFlightOnAScreenTwiceAsLarge) {
    ShowBoxesAt(480, 640, "NavBoxPage_480x640");
}

} // namespace
