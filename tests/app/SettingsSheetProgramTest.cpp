// ctest-labels: threads
#include "app/DrawObj.h"
#include "app/MainFrame.h"
#include "app/ZelDrawThread.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/PolySym.h"
#include "core/base/Globals.h"
#include "core/types/Color.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "support/StoppableClock.h"
#include "tests/app/SheetDriving.h"
#include "ui/colours/ColourGridWnd.h"
#include "ui/colours/ColourPicker.h"
#include "ui/settings/DlgSettings.h"
#include "ui/settings/PageAirspace.h"
#include "ui/settings/PageFlight.h"
#include "ui/settings/PageMap.h"
#include "ui/settings/PageNavboxes.h"
#include "ui/settings/PagePolar.h"
#include "ui/settings/PageSymbols.h"
#include "ui/settings/PageTask.h"
#include "ui/settings/PageWarnings.h"
#include "ui/settings/PageWaypoints.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The settings sheet in the pilot's hands, in the running program over the demo home: opened
// from the user menu, every page visited and one value changed on each through its control,
// then OK: the map is drawn again with the new airspace colour, the navigation boxes go, the
// new polar is the one the flight computer glides with and the warnings take their new values.
// Opened again with the same kind of changes and Cancel, everything is as it was. "Yes" to the
// question about a silent receiver opens the sheet too. After the exit the program starts again
// on the same home with the values changed under OK.
namespace {

using test::Dispatch;
using test::Narrow;
using test::Press;
using test::ShowPage;
using test::TypeInto;
using test::WhenModalOver;

// The colour the pilot picks for control zones: "Violet" of the colour grid, a colour neither
// the terrain scheme nor the other layers of the demo map use.
constexpr int kVioletCell = 22;
constexpr Color kViolet = Rgb(128, 0, 128);
// The second opening's colour, where the zone is violet already.
constexpr int kYellowCell = 26;
constexpr Color kYellow = Rgb(255, 255, 0);
// The airspace type of the demo's control zone, as the airspace page's type combo lists it.
constexpr int kControlZone = 6;
constexpr int kSolidFill = 2;

// The open settings sheet: a window of the frame (the sheet's parent) or of one of its windows.
CDlgSettings* FindSheet(plat::Window& window) {
    return test::FindWindow<CDlgSettings>(window, nullptr);
}

template <class Page> Page* PageOf(CDlgSettings& sheet, int tableIndex) {
    return dynamic_cast<Page*>(sheet.PageAt(tableIndex));
}

// A tap on a widget at a point of it (its middle by default).
void Tap(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.value_or(widget->rect().center()));
}

// The check box of a page tapped on its box.
void TapCheck(plat::Dialog& page, int id) {
    auto* box = qobject_cast<QCheckBox*>(page.GetDlgItem(id));
    if (box == nullptr) {
        ADD_FAILURE() << "no check box " << id;
        return;
    }
    QStyleOptionButton option;
    option.initFrom(box);
    Tap(box, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
}

// The combo's entry with the text chosen with the arrow keys; false when the keys never reach
// it.
bool ChooseByKeys(plat::Dialog& page, int id, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(id));
    if (combo == nullptr) {
        ADD_FAILURE() << "no combo " << id;
        return false;
    }
    combo->setFocus();
    const int target = combo->findText(text);
    if (target < 0) {
        ADD_FAILURE() << "no \"" << text.toStdString() << "\" in combo " << id;
        return false;
    }
    for (int step = 0; step < combo->count() && combo->currentIndex() != target; ++step) {
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    return combo->currentIndex() == target;
}

// The next entry of a combo chosen with one arrow key (the one before at its end).
void NextByKey(plat::Dialog& page, int id) {
    auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(id));
    if (combo == nullptr) {
        ADD_FAILURE() << "no combo " << id;
        return;
    }
    combo->setFocus();
    QTest::keyClick(combo, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
}

// A colour picked in a colour button's grid: the button tapped, then the grid's cell.
void PickColour(CColourPicker* picker, int cell) {
    if (picker == nullptr || picker->Widget() == nullptr) {
        ADD_FAILURE() << "no colour button";
        return;
    }
    Tap(picker->Widget());
    CColourGridWnd* grid = picker->GetPopup();
    if (grid == nullptr || grid->Widget() == nullptr) {
        ADD_FAILURE() << "the colour grid did not open";
        return;
    }
    const ScreenRect r = grid->GetCellRect(cell);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QTest::mousePress(grid->Widget(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->Widget(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// What the test changes, as the live settings hold it.
struct Values {
    bool showMap = false;
    Color ctrColour = 0;
    int ctrFill = 0;
    int maxVisible = 0;
    int trackSeconds = 0;
    bool showTask = false;
    bool showNavBoxes = false;
    double airplaneFactor = 0.0;
    int asWarnTime = 0;
    std::wstring polar;
    double polarA = 0.0;

    // The polar's coefficient goes through the profile's decimal text: equal to the last
    // digits of a double.
    friend bool operator==(const Values& x, const Values& y) {
        return x.showMap == y.showMap && x.ctrColour == y.ctrColour && x.ctrFill == y.ctrFill &&
               x.maxVisible == y.maxVisible && x.trackSeconds == y.trackSeconds &&
               x.showTask == y.showTask && x.showNavBoxes == y.showNavBoxes &&
               x.airplaneFactor == y.airplaneFactor && x.asWarnTime == y.asWarnTime &&
               x.polar == y.polar && std::abs(x.polarA - y.polarA) <= 1e-12 * std::abs(y.polarA);
    }
};

std::string Describe(const Values& v) {
    return "showMap " + std::to_string(v.showMap) + ", ctr colour " + std::to_string(v.ctrColour) +
           " fill " + std::to_string(v.ctrFill) + ", max visible " + std::to_string(v.maxVisible) +
           ", track " + std::to_string(v.trackSeconds) + " s, showTask " +
           std::to_string(v.showTask) + ", showNavBoxes " + std::to_string(v.showNavBoxes) +
           ", airplane factor " + std::to_string(v.airplaneFactor) + ", warn time " +
           std::to_string(v.asWarnTime) + ", polar \"" + Narrow(v.polar) + "\" a " +
           std::to_string(v.polarA);
}

double AirplaneFactor(const CMapProfile& profile) {
    const auto* plane = dynamic_cast<const CPolySym*>(profile.FindSymbol(CMapSym::kIdAirplane));
    return plane != nullptr ? plane->GetFactor() : -1.0;
}

Values Read(const CSettings& settings, const CMapProfile& profile) {
    Values v;
    v.showMap = profile.showMap;
    const ZoomFillStyleSetting& ctr = profile.airspaceSettings[kControlZone];
    v.ctrColour = ctr.fill.GetBrushColor();
    v.ctrFill = ctr.fillStyle;
    v.maxVisible = profile.waypointMaxVisible;
    v.trackSeconds = profile.fltLen;
    v.showTask = profile.showTask;
    v.showNavBoxes = profile.showNavBoxes;
    v.airplaneFactor = AirplaneFactor(profile);
    v.asWarnTime = settings.warnings.asWarnMeTime;
    v.polar = settings.system.polar.name;
    v.polarA = settings.system.polar.a;
    return v;
}

// Every map symbol as the map window lays it out: id, visibility and place.
std::vector<std::string> Symbols(const CMapProfile& profile) {
    std::vector<std::string> out;
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        const CMapSym* s = profile.GetSymbol(i);
        if (s == nullptr) {
            continue;
        }
        const ScreenRect r = s->GetRect();
        out.push_back(std::to_string(s->GetId()) + (s->IsVisible() ? " shown " : " hidden ") +
                      std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                      std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    return out;
}

// How many pixels of the finished map surface have exactly the colour.
int SurfacePixels(CZelDrawThread& draw, Color colour) {
    CDrawObj* surface = nullptr;
    draw.LockSurface(surface);
    int n = 0;
    if (surface != nullptr && surface->HasSurface()) {
        const QImage& image = surface->Surface().Image();
        const QRgb want = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF) ? 1 : 0;
            }
        }
    }
    draw.UnlockSurface();
    return n;
}

// The rectangle of the first navigation box the map window shows.
QRect FirstNavBox(const CMapProfile& profile) {
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        const auto* box = dynamic_cast<const CNavBoxSym*>(profile.GetSymbol(i));
        if (box != nullptr && box->IsVisible()) {
            const ScreenRect r = box->GetRect();
            return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        }
    }
    return {};
}

// Which pages the sheet of a map page has, with the names of their snapshots.
struct PageName {
    int index;
    const char* name;
};
constexpr PageName kPages[] = {
    {CDlgSettings::kPageMap, "map"},         {CDlgSettings::kPageAirspace, "airspace"},
    {CDlgSettings::kPageWaypoints, "wpts"},  {CDlgSettings::kPageFlight, "flight"},
    {CDlgSettings::kPageTask, "task"},       {CDlgSettings::kPageNavboxes, "navboxes"},
    {CDlgSettings::kPageSymbols, "symbols"}, {CDlgSettings::kPageWarnings, "warnings"},
    {CDlgSettings::kPagePolar, "polar"},
};

// The targets of the changes: each a value the field does not hold yet.
struct Targets {
    int maxVisible = 0;
    int trackMinutes = 0;
    int warnTime = 0;
    QString ctrFill;
    int ctrCell = 0;
    Color ctrColour = 0;
};

Targets TargetsFor(const Values& now) {
    Targets t;
    // Violet and solid, or, where the zone has them already, yellow and transparent.
    const bool violet = now.ctrColour != kViolet;
    t.ctrFill = violet ? QStringLiteral("Solid") : QStringLiteral("Transparent");
    t.ctrCell = violet ? kVioletCell : kYellowCell;
    t.ctrColour = violet ? kViolet : kYellow;
    t.maxVisible = now.maxVisible != 37 ? 37 : 38;
    t.trackMinutes = now.trackSeconds / 60 != 45 ? 45 : 50;
    t.warnTime = now.asWarnTime != 120 ? 120 : 150;
    return t;
}

class SettingsSheetProgram : public test::ProgramHomeTest {
protected:
    ~SettingsSheetProgram() override { plat::Screen::SetSize(240, 320); }

    // Every page shown in table order, each with its snapshot and, with `change`, one value
    // changed through its control. Runs inside the sheet's modal loop.
    void VisitPages(CDlgSettings& sheet, const std::string& size, bool change,
                    const Targets& targets) {
        const test::StoppableClock::Stopped still(m_clock);
        for (const PageName& page : kPages) {
            SCOPED_TRACE(page.name);
            if (!ShowPage(sheet, page.index)) {
                ADD_FAILURE() << "the page " << page.name << " is not shown";
                continue;
            }
            plat::PropertyPage* shown = sheet.PageAt(page.index);
            ASSERT_NE(shown, nullptr);
            if (!size.empty()) {
                EXPECT_TRUE(test::WriteSnapshot(test::Picture(sheet.Widget()),
                                                std::string("settings_") + page.name + "_" + size));
            }
            if (change) {
                ChangeOne(sheet, page.index, *shown, targets);
            }
        }
    }

    static void ChangeOne(CDlgSettings& sheet, int index, plat::PropertyPage& page,
                          const Targets& targets) {
        switch (index) {
        case CDlgSettings::kPageMap:
            TapCheck(page, CPageMap::kShowMapId);
            break;
        case CDlgSettings::kPageAirspace:
            EXPECT_TRUE(ChooseByKeys(page, CPageAirspace::kTypeId, QStringLiteral("Control zone")));
            EXPECT_TRUE(ChooseByKeys(page, CPageAirspace::kFillId, targets.ctrFill));
            if (auto* airspace = PageOf<CPageAirspace>(sheet, index)) {
                EXPECT_EQ(airspace->ShownType(), kControlZone);
                PickColour(airspace->ColourButton(), targets.ctrCell);
                if (CColourPicker* picker = airspace->ColourButton()) {
                    EXPECT_EQ(picker->GetColour(), targets.ctrColour);
                }
            }
            break;
        case CDlgSettings::kPageWaypoints:
            TypeInto(page, CPageWaypoints::kMaxVisibleId, QString::number(targets.maxVisible));
            break;
        case CDlgSettings::kPageFlight:
            TypeInto(page, CPageFlight::kLengthId, QString::number(targets.trackMinutes));
            break;
        case CDlgSettings::kPageTask:
            TapCheck(page, CPageTask::kShowTaskId);
            break;
        case CDlgSettings::kPageNavboxes:
            TapCheck(page, CPageNavboxes::kShowNavboxesId);
            break;
        case CDlgSettings::kPageSymbols: {
            // The aircraft, the row the page opens on, half a size larger (or smaller at the
            // top of the range).
            auto* size = qobject_cast<QSlider*>(page.GetDlgItem(CPageSymbols::kSizeId));
            if (size == nullptr) {
                ADD_FAILURE() << "no size track bar";
                break;
            }
            size->setFocus();
            const Qt::Key key = size->value() + 5 <= size->maximum() ? Qt::Key_Right : Qt::Key_Left;
            for (int i = 0; i < 5; ++i) {
                QTest::keyClick(size, key);
            }
            break;
        }
        case CDlgSettings::kPageWarnings:
            TypeInto(page, CPageWarnings::kAsTimeId, QString::number(targets.warnTime));
            break;
        case CDlgSettings::kPagePolar:
            NextByKey(page, CPagePolar::kPolarListId);
            break;
        default:
            break;
        }
    }

    // The sheet from the user menu's "Settings" entry; `inSheet` runs inside it and ends it.
    void OpenFromMenu(CMainFrame& frame, const std::function<void(CDlgSettings&)>& inSheet) {
        bool opened = false;
        WhenModalOver(nullptr, [&](QWidget* menu) {
            QAbstractButton* entry = test::MenuEntry(menu, QStringLiteral("Settings"));
            if (entry == nullptr) {
                ADD_FAILURE() << "no \"Settings\" in the menu";
                menu->close();
                return;
            }
            WhenModalOver(menu, [&](QWidget* window) {
                CDlgSettings* sheet = FindSheet(frame);
                if (sheet == nullptr || sheet->Widget() != window) {
                    ADD_FAILURE() << "no settings sheet: " << test::TitleOf(window).toStdString();
                    window->close();
                    return;
                }
                opened = true;
                inSheet(*sheet);
            });
            const test::StoppableClock::Stopped still(m_clock);
            Tap(entry);
        });
        ASSERT_TRUE(test::TapButton(frame, 30315));
        Dispatch();
        EXPECT_TRUE(opened);
    }

    test::StoppableClock m_clock;
};

// What the first run saw, for the checks after the program has ended.
struct FirstRun {
    bool done = false;
    Values before;
    Values afterOk;
    Values afterCancel;
    std::vector<std::string> symbolsBeforeCancel;
    std::vector<std::string> symbolsAfterCancel;
    std::array<ZoomFillStyleSetting, CMapProfile::kAirspaceStyleCount> airspaceBeforeCancel{};
    std::array<ZoomFillStyleSetting, CMapProfile::kAirspaceStyleCount> airspaceAfterCancel{};
    WorkingPolar polarBefore;
    WorkingPolar polarAfter;
    int violetBefore = -1;
    int violetAfter = -1;
    QImage boxBefore;
    QImage boxAfter;
    double factorInSheet = -1.0;
    int questionPage = -1;
    bool askedNoData = false;
    bool sheetFromQuestion = false;
    bool saveOffered = false;
};

TEST_F(SettingsSheetProgram, ChangesUnderOkTakeEffectCancelKeepsAllAndARestartFindsThem) {
    plat::Screen::SetSize(240, 320);
    MakeDemoHome();
    FirstRun seen;
    Targets targets;
    test::ProgramRunCodes codes;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& app, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            auto* settings = FindGlobal<CSettings>(L"Settings");
            CZelDrawThread* draw = app.GetDrawThread();
            if (map == nullptr || settings == nullptr || draw == nullptr) {
                ADD_FAILURE() << "the program lacks its parts";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            settings->SelectMapProfile(0);
            Dispatch();
            CMapProfile* profile = nullptr;
            if (!settings->GetMapProfile(profile)) {
                ADD_FAILURE() << "no map page";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            // Once the aircraft is on the map: the replay held, so that only the settings
            // change what is drawn.
            test::When(
                [map, draw] {
                    return map->GetUpdateCount() > 3 && IsKnown(map->ViewData().latitude) &&
                           draw->GetRenderCount() > 0;
                },
                [&, map, settings, draw, profile] {
                    test::Replay(app, L"PAUSE=1");
                    seen.before = Read(*settings, *profile);
                    seen.polarBefore = settings->workingPolar;
                    targets = TargetsFor(seen.before);
                    seen.violetBefore = SurfacePixels(*draw, kViolet);
                    const QRect box = FirstNavBox(*profile);
                    EXPECT_FALSE(box.isEmpty()) << "no navigation box shown";
                    map->Update(1, nullptr);
                    seen.boxBefore = test::Picture(map->Widget()).copy(box);

                    // ---- every page, one change each, OK ----
                    OpenFromMenu(frame, [&](CDlgSettings& sheet) {
                        EXPECT_EQ(sheet.GetPageCount(), 18);
                        VisitPages(sheet, "240x320", true, targets);
                        Press(sheet.Widget(), QStringLiteral("OK"));
                    });
                    seen.afterOk = Read(*settings, *profile);
                    seen.polarAfter = settings->workingPolar;
                    // The draw thread's render for the change, then the map window's face.
                    test::When(
                        [draw] { return draw->IsRedrawPending() == 0; },
                        [&, map, settings, draw, profile, box] {
                            seen.violetAfter = SurfacePixels(*draw, kViolet);
                            map->Update(1, nullptr);
                            EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()),
                                                            "settings_program_after_ok"));
                            seen.boxAfter = test::Picture(map->Widget()).copy(box);

                            // ---- the same kind of changes, Cancel ----
                            seen.symbolsBeforeCancel = Symbols(*profile);
                            seen.airspaceBeforeCancel = profile->airspaceSettings;
                            const Targets again = TargetsFor(Read(*settings, *profile));
                            OpenFromMenu(frame, [&](CDlgSettings& sheet) {
                                VisitPages(sheet, "", true, again);
                                // The size acts on the aircraft at once, for the preview.
                                seen.factorInSheet = AirplaneFactor(*profile);
                                Press(sheet.Widget(), QStringLiteral("Cancel"));
                            });
                            seen.afterCancel = Read(*settings, *profile);
                            seen.symbolsAfterCancel = Symbols(*profile);
                            seen.airspaceAfterCancel = profile->airspaceSettings;

                            // ---- "No data from GPS device ..." answered Yes ----
                            m_boxes.QueueAnswer(plat::IDYES);
                            WhenModalOver(nullptr, [&](QWidget* window) {
                                CDlgSettings* sheet = FindSheet(frame);
                                seen.sheetFromQuestion =
                                    sheet != nullptr && sheet->Widget() == window;
                                if (sheet != nullptr) {
                                    seen.questionPage =
                                        sheet->TableIndexOfTab(sheet->GetActiveIndex());
                                }
                                Press(window, QStringLiteral("Cancel"));
                            });
                            map->Send(plat::WM_COMMAND, CMapWnd::kCmdNoData, 0);
                            Dispatch();
                            for (const auto& shown : m_boxes.ShownBoxes()) {
                                seen.askedNoData |=
                                    shown.text ==
                                    L"No data from GPS device. Do you want to select new input?";
                            }
                            seen.done = true;
                            test::ExitThroughTheQuestion(frame, [&](QWidget* question) {
                                for (auto* check : question != nullptr
                                                       ? question->findChildren<QCheckBox*>()
                                                       : QList<QCheckBox*>{}) {
                                    if (check->text() == QStringLiteral("Save profile")) {
                                        seen.saveOffered = check->isChecked();
                                    }
                                }
                            });
                        },
                        frame.Widget(), 5);
                },
                frame.Widget(), 5);
        },
        codes, test::ProgramRunOptions{.deadlineMs = 300000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_EQ(codes.loop, 0);
    EXPECT_EQ(codes.exit, 0);
    ASSERT_TRUE(seen.done);

    // OK: each page's change is in the live settings.
    SCOPED_TRACE("before: " + Describe(seen.before) + "\nafter OK: " + Describe(seen.afterOk));
    Values expected = seen.before;
    expected.showMap = !seen.before.showMap;
    expected.ctrColour = kViolet;
    expected.ctrFill = kSolidFill;
    expected.maxVisible = targets.maxVisible;
    expected.trackSeconds = targets.trackMinutes * 60;
    expected.showTask = !seen.before.showTask;
    expected.showNavBoxes = !seen.before.showNavBoxes;
    expected.asWarnTime = targets.warnTime;
    expected.polar = seen.afterOk.polar;
    expected.polarA = seen.afterOk.polarA;
    expected.airplaneFactor = seen.afterOk.airplaneFactor;
    EXPECT_EQ(seen.afterOk, expected);
    EXPECT_NEAR(std::abs(seen.afterOk.airplaneFactor - seen.before.airplaneFactor), 0.5, 1e-9);
    EXPECT_NE(seen.afterOk.polar, seen.before.polar);
    // The flight computer glides with the new polar.
    EXPECT_NE(seen.polarAfter.A, seen.polarBefore.A);
    EXPECT_NE(seen.polarAfter.sinkAtZero, seen.polarBefore.sinkAtZero);
    // The map was drawn again with the control zone filled in the new colour, and the map
    // shows where the first navigation box was.
    EXPECT_EQ(seen.violetBefore, 0);
    EXPECT_GT(seen.violetAfter, 1000);
    EXPECT_FALSE(seen.boxBefore.isNull());
    EXPECT_NE(seen.boxBefore, seen.boxAfter);

    // Cancel: every value and every symbol as before the sheet opened.
    EXPECT_NE(seen.factorInSheet, seen.afterOk.airplaneFactor);
    EXPECT_EQ(seen.afterCancel, seen.afterOk) << Describe(seen.afterCancel);
    EXPECT_EQ(seen.symbolsAfterCancel, seen.symbolsBeforeCancel);
    EXPECT_TRUE(seen.airspaceAfterCancel == seen.airspaceBeforeCancel);

    // The question about the silent receiver leads to the sheet.
    EXPECT_TRUE(seen.askedNoData);
    EXPECT_TRUE(seen.sheetFromQuestion);
    // It opens on the input page.
    EXPECT_EQ(seen.questionPage, CDlgSettings::kPageInput);
    EXPECT_TRUE(seen.saveOffered);

    // ---- the program started again on the same home ----
    Values restarted;
    bool read = false;
    test::ProgramRunCodes again;
    const bool restartedOk = test::RunProgramAsMain(
        [&](CZelmarApp&, CMainFrame& frame) {
            auto* settings = FindGlobal<CSettings>(L"Settings");
            if (settings != nullptr) {
                CMapProfile& profile = settings->GetProfile(0);
                restarted = Read(*settings, profile);
                read = true;
            }
            test::ExitThroughTheQuestion(frame);
        },
        again, test::ProgramRunOptions{.deadlineMs = 120000});
    ASSERT_TRUE(restartedOk) << again.exit;
    EXPECT_EQ(again.loop, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(restarted, seen.afterOk) << "after the restart: " << Describe(restarted);
}

TEST_F(SettingsSheetProgram, EveryPageOnALargeScreen) {
    plat::Screen::SetSize(480, 640);
    MakeDemoHome();
    bool visited = false;
    test::ProgramRunCodes codes;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp&, CMainFrame& frame) {
            if (auto* settings = FindGlobal<CSettings>(L"Settings")) {
                settings->SelectMapProfile(0);
                Dispatch();
            }
            OpenFromMenu(frame, [&](CDlgSettings& sheet) {
                VisitPages(sheet, "480x640", false, Targets{});
                visited = true;
                Press(sheet.Widget(), QStringLiteral("Cancel"));
            });
            test::ExitThroughTheQuestion(frame);
        },
        codes, test::ProgramRunOptions{.deadlineMs = 120000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_EQ(codes.loop, 0);
    EXPECT_TRUE(visited);
}

} // namespace
