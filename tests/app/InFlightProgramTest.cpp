// ctest-labels: threads
#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/NavBoxSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/codec/Unicode.h"
#include "core/text/Format.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/SoaringBegin.h"
#include "live/computer/WindContainer.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/MapTaps.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "support/StoppableClock.h"
#include "ui/TimeoutDialog.h"
#include "ui/airspace/DlgAirspaceWarning.h"
#include "ui/flight/DlgFlightProperties.h"
#include "ui/flight/DlgSoaringBeginTime.h"
#include "ui/flight/DlgWind.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

// In flight, in the running program over the demo home with its flight replayed: the flight
// properties from the user menu change MacCready and the navigation boxes follow; the soaring
// begin time set from them makes the optimised route appear; a flight into an airspace opens
// the warning with the alarm looping until it is answered, and "1 hour" keeps that airspace
// quiet for the hour of flight time; a tap on the map opens the cursor information on what
// lies there; the wind dialog edits the layers and the flight computer's wind follows.
namespace {

using test::ButtonWithText;
using test::Dispatch;
using test::MenuEntry;
using test::Narrow;
using test::Outer;
using test::Press;
using test::Replay;
using test::ReplayEnded;
using test::TapButton;
using test::WhenModalOver;

constexpr int kMenuCommand = 30315;
constexpr int kSpeedToFlyBox = 51;
constexpr int kOptimisedBox = 32;
constexpr double kSecondsPerDay = 86400.0;
// The last fixes of the demo flight, some twenty-five minutes: the glide back into the TMA
// round its field, a few minutes before the landing.
constexpr int kReturnFixes = 400;
// The program's clock moved on by hand, besides real time: ten times as fast.
constexpr std::uint32_t kFastMs = 45;
constexpr int kFastEveryMs = 5;

// Types the text into a field as the pilot does: everything in it selected, then the keys.
void TypeInto(QWidget* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (edit == nullptr) {
        ADD_FAILURE() << "no edit field";
        return;
    }
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The text a navigation box of the current map page shows ("" without the box).
std::wstring BoxText(CSettings& settings, int id) {
    CMapProfile* profile = nullptr;
    settings.GetMapProfileOrFirst(profile);
    const auto* box =
        profile != nullptr ? dynamic_cast<const CNavBoxSym*>(profile->FindSymbol(id)) : nullptr;
    return box != nullptr ? box->GetValueText() : std::wstring();
}

void ShowBox(CSettings& settings, int id) {
    CMapProfile* profile = nullptr;
    settings.GetMapProfileOrFirst(profile);
    if (CMapSym* box = profile != nullptr ? profile->FindSymbol(id) : nullptr) {
        box->SetVisible(true);
    }
}

// The sound player as the program's event sounds reach it: what was asked of it, handed on to
// the program's own player behind it.
class SoundLog : public EventSoundLinks {
public:
    SoundLog() : m_player(Installed<EventSoundLinks>::Install(this)) {}
    ~SoundLog() override { Installed<EventSoundLinks>::Install(m_player); }
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;

    void PlaySoundFile(const std::wstring& path, bool loop) override {
        {
            const std::lock_guard lock(m_mx);
            m_looping = loop;
            m_loops += loop ? 1 : 0;
        }
        if (m_player != nullptr) {
            m_player->PlaySoundFile(path, loop);
        }
    }
    void StopSound() override {
        {
            const std::lock_guard lock(m_mx);
            m_looping = false;
            ++m_stops;
        }
        if (m_player != nullptr) {
            m_player->StopSound();
        }
    }
    int InstrumentAlarm(int type) override {
        return m_player != nullptr ? m_player->InstrumentAlarm(type) : 0;
    }
    bool Looping() const {
        const std::lock_guard lock(m_mx);
        return m_looping;
    }
    int Stops() const {
        const std::lock_guard lock(m_mx);
        return m_stops;
    }

private:
    EventSoundLinks* m_player;
    mutable std::mutex m_mx;
    bool m_looping = false;
    int m_loops = 0;
    int m_stops = 0;
};

class InFlightProgram : public test::ProgramHomeTest,
                        public ::testing::WithParamInterface<const char*> {
protected:
    ~InFlightProgram() override { plat::Screen::SetSize(240, 320); }

    void SetUp() override {
        const std::string size = GetParam();
        m_size = size;
        if (size == "480x640") {
            plat::Screen::SetSize(480, 640);
        } else {
            plat::Screen::SetSize(240, 320);
        }
        MakeDemoHome({{"<REPEAT>-1</REPEAT>", "<REPEAT>0</REPEAT>"}});
    }

    // Runs the program as its main does; `inFlight` runs once the replayed glider has flown for
    // `minutes` after its takeoff, with the replay paused, and ends the program itself.
    // Airspace warnings are off unless `warn`: a warning's dialog would stand in front of
    // what the test drives.
    void Fly(double minutes,
             const std::function<void(CZelmarApp&, CMainFrame&, CMapWnd&, CSettings&)>& inFlight,
             const test::ProgramRunOptions& options = {}, bool warn = false) {
        test::ProgramRunCodes codes;
        test::ProgramRunOptions run = options;
        run.deadlineMs = 240000;
        const bool started = test::RunProgramAsMain(
            [&](CZelmarApp& app, CMainFrame& frame) {
                auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
                auto* settings = FindGlobal<CSettings>(L"Settings");
                if (map == nullptr || settings == nullptr) {
                    ADD_FAILURE() << "the program lacks its parts";
                    test::ExitThroughTheQuestion(frame);
                    return;
                }
                // The settings change as the pilot's dialogs change them: with the worker
                // threads held, which read them meanwhile.
                app.PauseThreads();
                settings->SelectMapProfile(0);
                if (!warn) {
                    settings->warnings.asWarnings.fill(0);
                }
                ShowBox(*settings, kSpeedToFlyBox);
                app.ResumeThreads();
                // The replay runs on the program's clock: moved on by hand as well, the flight
                // up to the moment the test wants takes a few seconds. In flight the clock runs
                // at its own pace again (the budgets of the sliced work are measured on it).
                m_fast = new QTimer(frame.Widget());
                QObject::connect(m_fast, &QTimer::timeout, [this] { m_clock.Advance(kFastMs); });
                m_fast->start(kFastEveryMs);
                Replay(app, L"RATE=100");
                test::When(
                    [&app, map, minutes] {
                        const CPlaneData& plane = map->ViewData();
                        const double takeoff = GetTakeoffTime();
                        return ReplayEnded(app) || ((plane.flags & 1) != 0 && IsKnown(takeoff) &&
                                                    (plane.time - takeoff) * 24.0 * 60.0 > minutes);
                    },
                    [&, map, settings] {
                        Replay(app, L"PAUSE=1");
                        m_fast->stop();
                        EXPECT_FALSE(ReplayEnded(app)) << "the flight ended first";
                        inFlight(app, frame, *map, *settings);
                    });
            },
            codes, run);
        ASSERT_TRUE(started);
        EXPECT_EQ(codes.loop, 0) << Boxes();
    }

    // The message boxes the run showed, for a failure's message.
    std::string Boxes() const {
        std::string text;
        for (const auto& box : m_boxes.ShownBoxes()) {
            text += " [" + Narrow(box.caption) + ": " + Narrow(box.text) + "]";
        }
        return text.empty() ? "no message box" : "message boxes:" + text;
    }

    std::string Snap(const std::string& name) const { return name + "_" + m_size; }

    test::StoppableClock m_clock;
    QTimer* m_fast = nullptr; // the frame's
    std::string m_size;
};

// ---- flight properties, MacCready and the soaring begin time -------------------------------

TEST_P(InFlightProgram, FlightPropertiesSetMacCreadyAndTheSoaringBeginShowsTheOptimisedRoute) {
    struct Seen {
        std::wstring stfBefore;
        std::wstring stfAfter;
        double soaringBegin = 0.0;
        double optimised = 0.0;
        std::wstring optimisedBox;
        std::string modals;
    } seen;
    SetSoaringBegin(0.0);
    Fly(30.0, [&](CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings) {
        auto* optimiser = FindGlobal<CFltOpt>(L"FltOpt");
        ASSERT_NE(optimiser, nullptr);
        EXPECT_FALSE(HasSoaringBegin());
        EXPECT_EQ(optimiser->GetDistance(0), 0.0) << "no optimisation before a soaring begin";
        seen.stfBefore = BoxText(settings, kSpeedToFlyBox);
        const double mcBefore = settings.flightProps.mc;

        // The user menu's "Mc & Alt.": MacCready typed, the soaring begin at the takeoff, OK.
        WhenModalOver(nullptr, [&](QWidget* menu) {
            QAbstractButton* entry = MenuEntry(menu, QStringLiteral("Mc  Alt."));
            if (entry == nullptr) {
                ADD_FAILURE() << "no \"Mc && Alt.\" in the menu";
                menu->close();
                return;
            }
            WhenModalOver(menu, [&](QWidget* window) {
                auto* dialog = Outer<CDlgFlightProperties>();
                if (dialog == nullptr) {
                    ADD_FAILURE() << "no flight properties: "
                                  << test::TitleOf(window).toStdString();
                    window->close();
                    return;
                }
                EXPECT_TRUE(
                    test::WriteSnapshot(test::Picture(window), Snap("InFlightFlightProperties")));
                TypeInto(dialog->GetDlgItem(CDlgFlightProperties::kMcId),
                         QString::fromStdWString(FormatVario(L"%.1f", mcBefore + 1.5, false)));
                auto* soaring = qobject_cast<QAbstractButton*>(
                    dialog->GetDlgItem(CDlgFlightProperties::kSoaringTimeId));
                ASSERT_NE(soaring, nullptr);
                EXPECT_TRUE(soaring->isEnabled()) << "airborne: the soaring time may be set";
                WhenModalOver(window, [&](QWidget* begin) {
                    EXPECT_EQ(test::TitleOf(begin), QStringLiteral("Soaring begin time"));
                    EXPECT_TRUE(
                        test::WriteSnapshot(test::Picture(begin), Snap("InFlightSoaringBegin")));
                    Press(begin, QStringLiteral("OK"));
                    test::Later([&seen] {
                        seen.modals +=
                            " after the soaring OK: " +
                            test::TitleOf(QApplication::activeModalWidget()).toStdString();
                    });
                });
                QTest::mouseClick(soaring, Qt::LeftButton);
                seen.soaringBegin = GetSoaringBegin();
                Press(window, QStringLiteral("OK"));
                test::Later([&seen] {
                    seen.modals += " after the OK: " +
                                   test::TitleOf(QApplication::activeModalWidget()).toStdString();
                });
            });
            QTest::mouseClick(entry, Qt::LeftButton);
        });
        ASSERT_TRUE(TapButton(frame, kMenuCommand));
        Dispatch();

        EXPECT_NEAR(settings.flightProps.mc, mcBefore + 1.5, 0.1) << "the MacCready typed";
        EXPECT_TRUE(HasSoaringBegin());
        EXPECT_NEAR(seen.soaringBegin, GetTakeoffTime(), 1.0 / kSecondsPerDay)
            << "the soaring begin opens at the takeoff";
        // The navigation boxes follow at once: the flight computer runs again on the same fix.
        test::When([&] { return BoxText(settings, kSpeedToFlyBox) != seen.stfBefore; },
                   [&, optimiser] {
                       seen.stfAfter = BoxText(settings, kSpeedToFlyBox);
                       // The optimisation starts from the soaring begin: the route shows
                       // once the glider has flown on.
                       Replay(app, L"PAUSE=0");
                       test::When(
                           [&app, optimiser] {
                               return optimiser->GetDistance(0) > 5000.0 || ReplayEnded(app);
                           },
                           [&, optimiser] {
                               Replay(app, L"PAUSE=1");
                               seen.optimised = optimiser->GetDistance(0);
                               map.Update(1, nullptr);
                               Dispatch();
                               seen.optimisedBox = BoxText(settings, kOptimisedBox);
                               EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                               Snap("InFlightOptimisedRoute")));
                               test::ExitThroughTheQuestion(frame);
                           });
                   });
    });
    EXPECT_NE(seen.stfAfter, seen.stfBefore)
        << "the speed-to-fly box: " << Narrow(seen.stfBefore) << seen.modals;
    EXPECT_FALSE(seen.stfAfter.empty());
    EXPECT_GT(seen.optimised, 5000.0) << "the optimised route";
    EXPECT_FALSE(seen.optimisedBox.empty());
    EXPECT_EQ(seen.optimisedBox.find(L"---"), std::wstring::npos) << Narrow(seen.optimisedBox);
    SetSoaringBegin(0.0);
}

// ---- the airspace warning --------------------------------------------------------------------

TEST_P(InFlightProgram, AnAirspaceWarnsWithTheLoopedAlarmAndAnHourKeepsItQuiet) {
    struct Warning {
        std::wstring name;
        double time = 0.0; // the aircraft's, when the warning showed
        int pass = 0;
        bool alarmLooping = false;
        bool alarmMarked = false;
    };
    std::vector<Warning> warnings;
    bool silentBetween = true; // no alarm left looping while no warning is up
    std::int32_t hourWord = 0;
    std::int32_t hourExpected = -1;
    std::unique_ptr<SoundLog> sounds;
    // Answers the next warning and arms itself again (it outlives the run).
    std::function<void()> answer;
    int pass = 1;
    test::ProgramRunOptions options;
    options.acknowledgeAirspaceWarnings = false;
    options.beforeStart = [&] { sounds = std::make_unique<SoundLog>(); };
    options.afterExit = [&] { sounds.reset(); };

    // The demo flight glides back into its TMA a few minutes before the landing, its path
    // across the outline: the warning comes, and "1 hour" switches it off. The replay then goes
    // back to the start of that glide and the glider flies the same way in again, within the
    // hour: no warning this time. Any other warning is switched off for the day.
    Fly(
        0.0,
        [&](CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings) {
            (void)map;
            auto* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
            ASSERT_NE(airspace, nullptr);
            const auto toTheReturn = [&app] {
                int index = 0;
                int count = 0;
                bool paused = false;
                if (CBaseReader* source = app.GetReaderThread()->LockReader()) {
                    source->GetReplayPosition(index, count, paused);
                }
                app.GetReaderThread()->UnlockReader();
                Replay(app, (L"POSITION=" + std::to_wstring(count - kReturnFixes)).c_str());
            };
            answer = [&, airspace, toTheReturn] {
                test::When(
                    [&app] { return Outer<CDlgAirspaceWarning>() != nullptr || ReplayEnded(app); },
                    [&, airspace, toTheReturn] {
                        auto* dialog = Outer<CDlgAirspaceWarning>();
                        if (dialog == nullptr) {
                            if (pass++ == 1) {
                                toTheReturn();
                                answer();
                            } else {
                                test::ExitThroughTheQuestion(frame);
                            }
                            return;
                        }
                        QWidget* window = dialog->Widget();
                        Warning w;
                        w.name = dialog->GetItemText(CDlgAirspaceWarning::kNameId);
                        w.time = dialog->PlaneData().time;
                        w.pass = pass;
                        w.alarmLooping = sounds->Looping();
                        w.alarmMarked = settings.alarmSoundPlaying.load();
                        warnings.push_back(w);
                        if (warnings.size() == 1) {
                            EXPECT_TRUE(test::WriteSnapshot(test::Picture(window),
                                                            Snap("InFlightAirspaceWarning")));
                            const AirspaceRecord* record = dialog->GetShownRecord();
                            Press(window, QStringLiteral("1 hour"));
                            if (record != nullptr) {
                                hourWord = airspace->GetDeactivation(record);
                                hourExpected = CAirspaceContainer::AirspaceClock(w.time) +
                                               CDlgAirspaceWarning::kHourSeconds;
                            }
                        } else {
                            Press(window, QStringLiteral("Today"));
                        }
                        // Once it has gone the alarm is off.
                        test::When([] { return QApplication::activeModalWidget() == nullptr; },
                                   [&] {
                                       silentBetween = silentBetween && !sounds->Looping() &&
                                                       !settings.alarmSoundPlaying.load();
                                       answer();
                                   });
                    });
            };
            toTheReturn();
            answer();
            Replay(app, L"PAUSE=0");
        },
        options, /*warn=*/true);

    ASSERT_FALSE(warnings.empty()) << "no airspace warning on the demo flight";
    std::string seen;
    for (const Warning& w : warnings) {
        seen += " [" + Narrow(w.name) + " pass " + std::to_string(w.pass) + " +" +
                std::to_string(std::lround((w.time - warnings.front().time) * kSecondsPerDay)) +
                " s]";
        EXPECT_TRUE(w.alarmLooping)
            << "the alarm loops while the warning is up: " << Narrow(w.name);
        EXPECT_TRUE(w.alarmMarked) << Narrow(w.name);
    }
    EXPECT_EQ(warnings.front().name, L"Demo TMA") << seen;
    EXPECT_EQ(warnings.front().pass, 1) << seen;
    EXPECT_TRUE(silentBetween) << "an alarm kept on after its warning closed";
    EXPECT_EQ(hourWord, hourExpected) << "switched off until an hour after the warning";
    EXPECT_EQ(pass, 3) << "the way in was not flown twice:" << seen;
    for (std::size_t i = 1; i < warnings.size(); ++i) {
        EXPECT_NE(warnings[i].name, warnings.front().name)
            << "warned again within the hour:" << seen;
    }
    RecordProperty("warnings", seen);
}

// ---- the wind dialog -------------------------------------------------------------------------

TEST_P(InFlightProgram, TheWindDialogEditsTheLayersAndTheFlightComputerFollows) {
    double windDirection = 0.0;
    double windSpeed = 0.0;
    double layerDirection = 0.0;
    Fly(20.0, [&](CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings) {
        (void)settings;
        auto* wind = FindGlobal<CWindContainer>(L"WindContainer");
        ASSERT_NE(wind, nullptr);
        // The user menu's "Wind": every layer from the west at 20 (the speed unit), OK.
        WhenModalOver(nullptr, [&](QWidget* menu) {
            QAbstractButton* entry = MenuEntry(menu, QStringLiteral("Wind"));
            if (entry == nullptr) {
                ADD_FAILURE() << "no \"Wind\" in the menu";
                menu->close();
                return;
            }
            WhenModalOver(menu, [&](QWidget* window) {
                auto* dialog = Outer<CDlgWind>();
                if (dialog == nullptr) {
                    ADD_FAILURE() << "no wind dialog: " << test::TitleOf(window).toStdString();
                    window->close();
                    return;
                }
                EXPECT_TRUE(test::WriteSnapshot(test::Picture(window), Snap("InFlightWind")));
                Press(window, QStringLiteral("Select all"));
                TypeInto(dialog->GetDlgItem(CDlgWind::kDirectionEditId), QStringLiteral("270"));
                TypeInto(dialog->GetDlgItem(CDlgWind::kSpeedEditId), QStringLiteral("20"));
                Press(window, QStringLiteral("Apply"));
                EXPECT_TRUE(
                    test::WriteSnapshot(test::Picture(window), Snap("InFlightWindApplied")));
                Press(window, QStringLiteral("OK"));
            });
            QTest::mouseClick(entry, Qt::LeftButton);
        });
        ASSERT_TRUE(TapButton(frame, kMenuCommand));
        Dispatch();
        layerDirection = wind->GetLayerForAltitude(map.ViewData().baroAltitude).direction;
        // The next fix takes the wind of its layer.
        const double before = map.ViewData().time;
        Replay(app, L"PAUSE=0");
        test::When([&map, before] { return map.ViewData().time > before; },
                   [&] {
                       Replay(app, L"PAUSE=1");
                       windDirection = map.ViewData().windDirection;
                       windSpeed = map.ViewData().windSpeed;
                       test::ExitThroughTheQuestion(frame);
                   });
    });
    // From the west, whichever turn of the circle the store keeps it in.
    const double west = 1.5 * std::numbers::pi;
    EXPECT_NEAR(std::remainder(layerDirection - west, 2.0 * std::numbers::pi), 0.0, 0.01)
        << "the live layer took the edit: " << layerDirection;
    EXPECT_NEAR(std::remainder(windDirection - west, 2.0 * std::numbers::pi), 0.0, 0.02)
        << "the aircraft's wind: " << windDirection;
    EXPECT_GT(windSpeed, 1.0);
}

// ---- the cursor information ------------------------------------------------------------------

TEST_P(InFlightProgram, ATapOnTheMapOpensTheCursorInformationOnWhatLiesThere) {
    std::wstring tapped;
    std::vector<std::wstring> pages;
    std::wstring shownPage;
    std::wstring target;
    Fly(10.0, [&](CZelmarApp& app, CMainFrame& frame, CMapWnd& map, CSettings& settings) {
        (void)app;
        CMapProfile* profile = nullptr;
        settings.GetMapProfileOrFirst(profile);
        ASSERT_NE(profile, nullptr);
        map.Update(1, nullptr);
        Dispatch();
        // A waypoint on the screen that no symbol covers.
        const auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
        ASSERT_NE(waypoints, nullptr);
        const ScreenRect client = map.GetClientRect();
        ScreenPoint at{-1, -1};
        for (int i = 0; i < waypoints->GetCount() && at.x < 0; ++i) {
            const CWp* wp = waypoints->GetAt(i);
            int x = 0;
            int y = 0;
            map.Projection().ToScreen(wp->lon, wp->lat, x, y);
            if (x > 20 && y > 20 && x < client.Width() - 20 && y < client.Height() - 40 &&
                !test::Covered(*profile, ScreenPoint{x, y})) {
                at = ScreenPoint{x, y};
                tapped = wp->name.View();
            }
        }
        ASSERT_GE(at.x, 0) << "no waypoint free on the screen";
        test::Later([&] {
            QWidget* window = QApplication::activeModalWidget();
            if (window == nullptr) {
                ADD_FAILURE() << "no cursor information";
                return;
            }
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(window), Snap("InFlightCursorInfo")));
            if (auto* tabs = window->findChild<QTabWidget*>()) {
                for (int i = 0; i < tabs->count(); ++i) {
                    pages.push_back(tabs->tabText(i).trimmed().toStdWString());
                }
                shownPage = tabs->tabText(tabs->currentIndex()).trimmed().toStdWString();
            }
            // "Goto": the waypoint selected, the nearest to the tap, becomes the target.
            Press(window, QStringLiteral("Goto"));
        });
        test::Tap(m_clock, map, at);
        Dispatch();
        target = map.ViewTarget().name;
        test::ExitThroughTheQuestion(frame);
    });
    ASSERT_FALSE(pages.empty()) << "no pages";
    EXPECT_EQ(pages.front(), L"Waypoints") << "a waypoint lies there";
    EXPECT_EQ(shownPage, L"Waypoints");
    EXPECT_EQ(target, tapped) << "\"Goto\" makes the nearest waypoint the target";
}

INSTANTIATE_TEST_SUITE_P(Sizes, InFlightProgram, ::testing::Values("240x320", "480x640"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
