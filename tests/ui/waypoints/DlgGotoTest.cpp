/*
 * Opens the go-to dialog modally and plays the user from inside its event loop. The fixture
 * installs a waypoint container, a target history, settings and a scripted message box before a
 * test builds a dialog. Each test fills the history or the settings first, then hands Run a lambda
 * that is queued, reads or clicks the live dialog and finally makes it end. The modal result comes
 * back from Run, and the chosen point is read from the dialog object, which outlives its loop.
 * Reach colours follow the same path, except that the aircraft state is set by hand and a new-data
 * message is sent to the dialog.
 */
#include "ui/waypoints/DlgGoto.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"
#include "ui/base/HoverButton.h"
#include "ui/lists/WpListCtrl.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The go-to dialog offscreen over a small waypoint file and a target history of its own.

namespace {

using navtest::AddWaypoint;
using navtest::Deg;
using test::Later;

constexpr double kPlaneLat = 47.0;
constexpr double kPlaneLon = 8.0;
// With targets at elevation 0 this is also the height available for the glide, so a place is in
// reach up to 1000 m times the glide ratio.
constexpr double kGlideAltitude = 1000.0;

class DlgGotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        waypoints.AllocSlots(10);
        // Added out of alphabetical order and with one lower-case initial: sorting by character
        // code would put bern last, ignoring case puts it second.
        for (const wchar_t* name : {L"Dahn", L"bern", L"Amden", L"Zurich", L"Chur"}) {
            AddWaypoint(waypoints, name, kPlaneLat + 0.1, kPlaneLon + 0.1, 400.0,
                        kWpStyleSolidAirfield);
        }
        waypoints.SortByName();
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // Widgets released with deleteLater are destroyed here, while the fixture's containers and
        // settings still exist; gtest destroys the fixture only after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Targets chosen one after another (oldest first), each at elevation 0 `dist` metres
    // north of the aircraft.
    void Choose(const std::vector<std::pair<std::wstring, double>>& targets) {
        Choose(history, targets);
    }
    static void Choose(CTargetContainer& into,
                       const std::vector<std::pair<std::wstring, double>>& targets) {
        // The clock is local, so a second call on the same container would start again at the same
        // time and its entries would not be later than the first ones.
        test::FakeClock clock{1000000};
        for (const auto& [name, dist] : targets) {
            // One more than kRecentMs lies between two additions, so no target arrives within the
            // recent span of the one before it.
            clock.Advance(CTargetContainer::kRecentMs + 1);
            CTargetData target;
            target.kind = kTargetTaskPoint;
            target.name = name;
            // Metres along the meridian divided by the earth's radius give radians, the unit Deg
            // yields: 6371 m add 0.001.
            target.lat = Deg(kPlaneLat) + dist / 6371000.0;
            target.lon = Deg(kPlaneLon);
            target.elev = 0.0;
            into.Add(target);
        }
    }
    // One target per letter, each at a place of its own.
    void ChooseNames(const std::wstring& names) { ChooseNames(history, names); }
    static void ChooseNames(CTargetContainer& into, const std::wstring& names) {
        std::vector<std::pair<std::wstring, double>> targets;
        for (const wchar_t c : names) {
            // The character code sets the distance, so A lies 65 km and B 66 km north. Equal
            // letters would share a place, and an empty string gives no target.
            targets.emplace_back(std::wstring(1, c), 1000.0 * static_cast<double>(c));
        }
        Choose(into, targets);
    }

    // Runs the dialog; `act` runs inside it and ends it.
    int Run(CDlgGoto& dlg, std::function<void(CDlgGoto&)> act) {
        // Queued before DoModal, which blocks until the dialog ends. Holding act by reference is
        // sound because the parameter lives until DoModal has returned.
        Later([&] { act(dlg); });
        return dlg.DoModal();
    }

    // The dialog shows the soft-key bar whose OK key has that caption (shown without the
    // blanks that padded it on the handheld).
    static void ExpectOkKey(CDlgGoto& dlg, int barId, const std::wstring& caption) {
        // A failed ASSERT here leaves only this helper; the calling lambda carries on and still
        // ends its dialog.
        ASSERT_NE(dlg.MenuBar(), nullptr);
        EXPECT_EQ(dlg.MenuBar()->BarId(), barId);
        const std::optional<plat::SoftKeyBarDef> bar = plat::FindSoftKeyBar(barId);
        ASSERT_TRUE(bar.has_value());
        ASSERT_FALSE(bar->keys.empty());
        EXPECT_EQ(bar->keys[0].command, plat::IDOK);
        // The definition keeps its padding and is compared with it, while the button is compared
        // trimmed: "  Goto  " in the bar, "Goto" on the key.
        EXPECT_EQ(std::wstring(bar->keys[0].text), caption);
        EXPECT_EQ(dlg.SoftKeyFor(plat::IDOK)->text(), plat::ToQString(caption).trimmed());
    }
    // A row without a waypoint gives a text that no waypoint of these tests bears, so a wrong row
    // fails a comparison instead of dereferencing null.
    static std::wstring RowName(CDlgGoto& dlg, int row) {
        const CWp* wp = dlg.List().GetRowWaypoint(row);
        return wp != nullptr ? std::wstring(wp->name.View()) : L"<none>";
    }
    // Clicks the centre of the row's rectangle, taken in the list widget's own coordinates. The
    // row must have a rectangle, otherwise nothing is clicked and the test fails here.
    static void ClickRow(CDlgGoto& dlg, int row) {
        ScreenRect rect;
        ASSERT_TRUE(dlg.List().GetItemRect(row, rect));
        QTest::mouseClick(dlg.List().Widget(), Qt::LeftButton, Qt::NoModifier,
                          QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }

    // Members are destroyed in reverse order, so each scoped installer below goes before the
    // object it installs, and the sandbox goes last. Keep every ScopedGlobal after its container.
    test::RegSandbox sandbox;
    navtest::ScriptedUser user;
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    navtest::ScopedSettings settings;
    CWpContainer waypoints{L"WpContainer"};
    ScopedGlobal waypointsGlobal{waypoints};
    CTargetContainer history{L"TargetContainer"};
    ScopedGlobal historyGlobal{history};
};

// The newest entry is the current target; the buttons offer the next three, newest first, and
// a button without an entry is disabled.
TEST_F(DlgGotoTest, HistoryButtonsOfferTheEntriesBeforeTheCurrentTarget) {
    // In "ABCDE" E is the current target and gets no button, D, C and B fill the slots, and A is
    // too old to be offered. With a single entry no button has anything to show.
    const struct {
        std::wstring chosen;
        std::vector<std::wstring> texts; // of 1083, 1085, 1086; empty: disabled
    } cases[] = {
        {L"", {L"", L"", L""}},
        {L"A", {L"", L"", L""}},
        {L"ABC", {L"B", L"A", L""}},
        {L"ABCDE", {L"D", L"C", L"B"}},
    };
    for (const auto& c : cases) {
        // A container per case keeps the entries from adding up. It has to be installed and filled
        // before the dialog below is built.
        CTargetContainer own(L"TargetContainer");
        ScopedGlobal ownGlobal(own);
        ChooseNames(own, c.chosen);
        CDlgGoto dlg(nullptr, CDlgGoto::kNavigate);
        Run(dlg, [&](CDlgGoto& d) {
            for (int slot = 0; slot < 3; ++slot) {
                const std::wstring& text = c.texts[static_cast<std::size_t>(slot)];
                CHoverButton* button = d.HistoryButton(slot);
                ASSERT_NE(button, nullptr);
                // One expected text decides both checks: an empty one means disabled and blank.
                EXPECT_EQ(button->isEnabled(), !text.empty()) << c.chosen << slot;
                EXPECT_EQ(button->text().toStdWString(), text) << c.chosen << slot;
            }
            d.EndDialog(plat::IDCANCEL);
        });
    }
}

TEST_F(DlgGotoTest, AHistoryPressChoosesThatEntry) {
    ChooseNames(L"ABCD");
    // D is the current target, so the slots hold C, B and A. The press itself ends the dialog with
    // OK, which is why the lambda has no EndDialog. The same names hold in each round because
    // choosing a point leaves the history as it was.
    for (const auto& [slot, name] : {std::pair{0, L"C"}, {1, L"B"}, {2, L"A"}}) {
        CDlgGoto dlg(nullptr, CDlgGoto::kNavigate);
        const int result = Run(
            dlg, [&](CDlgGoto& d) { QTest::mouseClick(d.HistoryButton(slot), Qt::LeftButton); });
        EXPECT_EQ(result, plat::IDOK);
        // The selected point may come from the list or from the history; the cast shows that it is
        // a history entry. It is read while dlg still exists.
        const auto* chosen = dynamic_cast<const CTargetHistPoint*>(dlg.GetSelectedPoint());
        ASSERT_NE(chosen, nullptr) << slot;
        EXPECT_EQ(chosen->name, name);
        // It fills a target as the entry itself would.
        CTargetData target;
        target.SetFrom(*chosen, false);
        EXPECT_EQ(target.name, name);
        // Entries are indexed oldest first: A is 0, B is 1, C is 2. Slot 0 therefore belongs to
        // index 2 and slot 2 to index 0. Each letter has its own latitude, so a mixed-up entry
        // shows.
        EXPECT_EQ(target.lat, history.GetEntry(2 - slot)->lat);
    }
}

TEST_F(DlgGotoTest, GotoReturnsTheWaypointOfTheSelectedRow) {
    CDlgGoto dlg(nullptr, CDlgGoto::kNavigate);
    const int result = Run(dlg, [&](CDlgGoto& d) {
        EXPECT_EQ(d.GetWindowText(), L"Go to");
        ExpectOkKey(d, 180, L"  Goto  ");
        EXPECT_TRUE(d.List().GetColourByReachability());
        // Sorted by name without regard to case.
        EXPECT_EQ(RowName(d, 0), L"Amden");
        EXPECT_EQ(RowName(d, 1), L"bern");
        // The full order is Amden, bern, Chur, Dahn, Zurich, so row 3 is Dahn. The click only
        // selects; the OK key ends the dialog.
        ClickRow(d, 3);
        EXPECT_EQ(RowName(d, 3), L"Dahn");
        d.SoftKeyFor(plat::IDOK)->click();
    });
    EXPECT_EQ(result, plat::IDOK);
    // Pointers are compared: the result is the container's own record, not a copy of it.
    EXPECT_EQ(dlg.GetSelectedPoint(), waypoints.FindByName(L"Dahn"));
}

// The starting name selects its row in any letter case; the saved sort is used only when
// asked for.
TEST_F(DlgGotoTest, StartsOnTheGivenNameInTheSortAskedFor) {
    settings->dlgGoto.sort = -1; // by name, descending
    for (const bool saved : {false, true}) {
        CDlgGoto dlg(nullptr, CDlgGoto::kPick);
        // Set before the dialog runs. The name has to be found under either order: bern is row 1
        // ascending and row 3 descending, and OK without a click returns it both times.
        dlg.List().SetInitialName(L"BERN");
        dlg.List().SetUseSavedSort(saved);
        const int result = Run(dlg, [&](CDlgGoto& d) {
            EXPECT_EQ(RowName(d, 0), saved ? L"Zurich" : L"Amden");
            // Only the navigating form colours its rows by reachability; the picker does not.
            EXPECT_FALSE(d.List().GetColourByReachability());
            d.SoftKeyFor(plat::IDOK)->click();
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(dlg.GetSelectedPoint(), waypoints.FindByName(L"bern"));
    }
}

// The pick form differs from the navigating one in its title, which also reaches the shell, and in
// its bar, whose first key selects. Details stays available, and Cancel ends it without a choice.
TEST_F(DlgGotoTest, ThePickerIsTitledSelectPoint) {
    CDlgGoto dlg(nullptr, CDlgGoto::kPick);
    const int result = Run(dlg, [&](CDlgGoto& d) {
        EXPECT_EQ(d.GetWindowText(), L"Select Point");
        EXPECT_EQ(plat::GetShellTitle(), L"Select Point");
        ExpectOkKey(d, 183, L" Select ");
        EXPECT_NE(d.SoftKeyFor(CDlgGoto::kDetailsCommand), nullptr);
        d.SoftKeyFor(plat::IDCANCEL)->click();
    });
    EXPECT_EQ(result, plat::IDCANCEL);
}

// OK with nothing to choose keeps the dialog open: no caller gets a success without a point.
TEST_F(DlgGotoTest, AnEmptyListChoosesNothing) {
    waypoints.RemoveAll();
    CDlgGoto dlg(nullptr, CDlgGoto::kNavigate);
    bool stayed = false;
    const int result = Run(dlg, [&](CDlgGoto& d) {
        d.SoftKeyFor(plat::IDOK)->click();
        // The look is taken in a later turn of the loop, after the OK click has been fully
        // handled. If that click had ended the dialog, this step would not run in it and stayed
        // would keep its false.
        Later([&] {
            stayed = d.Widget() != nullptr && d.Widget()->isVisible();
            d.SoftKeyFor(plat::IDCANCEL)->click();
        });
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(dlg.GetSelectedPoint(), nullptr);
}

// Details opens the point edit dialog on the row's waypoint; deleting it there leaves a list
// without it, and nothing of the dialog points at the freed record.
TEST_F(DlgGotoTest, DetailsThenDeleteLeavesAListWithoutTheWaypoint) {
    // Both ways into the details are tried: the soft key, and a tap-and-hold notification from the
    // list.
    for (const bool tapAndHold : {false, true}) {
        CDlgGoto dlg(nullptr, CDlgGoto::kNavigate);
        dlg.List().SetInitialName(L"Chur");
        QString editTitle;
        const int result = Run(dlg, [&](CDlgGoto& d) {
            ASSERT_EQ(d.List().GetItemCount(), waypoints.GetCount());
            const int before = d.List().GetItemCount();
            // Remembered so that the edit dialog can be told apart: it is open once some other
            // widget is the active modal one.
            QWidget* outer = QApplication::activeModalWidget();
            // Has to be armed before the details are opened, because the edit dialog runs its own
            // modal loop and the code that opened it does not go on until that loop ends.
            test::When(
                [outer] {
                    QWidget* now = QApplication::activeModalWidget();
                    return now != nullptr && now != outer;
                },
                [&] {
                    QWidget* edit = QApplication::activeModalWidget();
                    // Serves as proof that the edit dialog opened, and in the tap-and-hold round
                    // also as the sign that it has been dealt with.
                    editTitle = test::TitleOf(edit);
                    for (QPushButton* button : edit->findChildren<QPushButton*>()) {
                        if (button->text() == QStringLiteral("Del")) {
                            button->click();
                            // Leaves at once: the click has ended the edit dialog, so its
                            // remaining buttons are not touched.
                            return;
                        }
                    }
                    ADD_FAILURE() << "no Del button";
                    // Ends the nested loop on failure too, so that the outer dialog can still be
                    // cancelled.
                    edit->close();
                });
            // before is captured by value because in the tap-and-hold round this runs after the
            // enclosing lambda has returned. d refers to dlg, which lives on.
            auto afterDetails = [&d, before] {
                EXPECT_EQ(d.List().GetItemCount(), before - 1);
                for (int row = 0; row < d.List().GetItemCount(); ++row) {
                    EXPECT_NE(RowName(d, row), L"Chur");
                }
                // The selected row was the deleted one, so the selection has to move to a waypoint
                // that still exists.
                EXPECT_NE(d.List().GetSelected(), nullptr);
                d.SoftKeyFor(plat::IDCANCEL)->click();
            };
            if (tapAndHold) {
                ListNotify notify;
                notify.idFrom = CDlgGoto::kListId;
                notify.code = kListTapAndHold;
                notify.item = d.List().GetSelectionMark();
                // The hold is taken (its release is no click) and the details open once the
                // list's press handling is over.
                EXPECT_EQ(d.Send(plat::WM_NOTIFY, CDlgGoto::kListId,
                                 reinterpret_cast<plat::LParam>(&notify)),
                          1);
                // The title alone is not enough, since it is set while the edit dialog is still
                // up; the outer dialog must be the active one again as well.
                test::When(
                    [&editTitle, outer] {
                        return !editTitle.isEmpty() && QApplication::activeModalWidget() == outer;
                    },
                    afterDetails);
            } else {
                // The click returns only after the edit dialog has closed, so the list can be
                // checked directly.
                d.SoftKeyFor(CDlgGoto::kDetailsCommand)->click();
                afterDetails();
            }
        });
        EXPECT_EQ(result, plat::IDCANCEL);
        EXPECT_FALSE(editTitle.isEmpty());
        EXPECT_EQ(waypoints.FindByName(L"Chur"), nullptr);
        // Back to the file of the fixture for the second round.
        AddWaypoint(waypoints, L"Chur", kPlaneLat + 0.1, kPlaneLon + 0.1);
    }
}

// On a fix the history buttons show which places are within reach: green at the set
// MacCready value, yellow only at MacCready 0, otherwise their own colour.
TEST_F(DlgGotoTest, NewFixesColourTheHistoryButtonsByReach) {
    settings->flightProps.mc = 2.0;
    // The polar is recomputed from the new MacCready value before Live reads it.
    settings->UpdatePolar();
    const GlidePolar polar = GlidePolar::Live();
    // Speed over sink is the glide ratio: metres forward per metre of height, once at the set
    // MacCready value and once at 0.
    const double ratioMc = polar.speedMc / polar.sinkMc;
    const double ratio0 = polar.speed0 / polar.sink0;
    // The middle target needs a real gap between the two ratios, otherwise it would not lie
    // clearly beyond one reach and within the other.
    ASSERT_LT(ratioMc, ratio0 * 0.9);
    // Oldest first, so Near gets slot 0, Best glide slot 1 and Far slot 2. With ratios of 30 and
    // 40, for example, they lie 15, 35 and 80 km away, against a reach of 30 km at the set value
    // and 40 km at MacCready 0.
    Choose({{L"Far", 2.0 * kGlideAltitude * ratio0},
            {L"Best glide", kGlideAltitude * (ratioMc + ratio0) / 2.0},
            {L"Near", 0.5 * kGlideAltitude * ratioMc},
            {L"Current", 1000.0}});

    CPlaneData plane;
    plane.latitude = Deg(kPlaneLat);
    plane.longitude = Deg(kPlaneLon);
    plane.glideAltitude = kGlideAltitude;

    CDlgGoto dlg(nullptr, CDlgGoto::kNavigate);
    Run(dlg, [&](CDlgGoto& d) {
        Color normal = 0;
        ASSERT_EQ(d.HistoryButton(0)->GetColor(CHoverButton::kBackgroundNormal, normal),
                  CHoverButton::kOk);
        // Reads three colour entries of a button; the reach colouring gives them all the same
        // value.
        auto colours = [&d](int slot) {
            std::vector<Color> c;
            for (const int index : {0, 2, 4}) {
                Color one = 0;
                d.HistoryButton(slot)->GetColor(index, one);
                c.push_back(one);
            }
            return c;
        };
        const std::vector<Color> plain = colours(0);

        // No aircraft state yet: nothing to colour by.
        d.Send(CDlgGoto::kMsgNewData, 3 * 256, 0);
        EXPECT_EQ(colours(0), plain);

        d.List().SetPlaneData(plane);
        d.Send(CDlgGoto::kMsgNewData, 3 * 256, 0);
        const Color green = CDlgGoto::kReachColor;
        const Color yellow = CDlgGoto::kReachMc0Color;
        EXPECT_EQ(colours(0), std::vector<Color>(3, green));
        EXPECT_EQ(colours(1), std::vector<Color>(3, yellow));
        EXPECT_EQ(colours(2), std::vector<Color>(3, normal));
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(d.HistoryButton(0)->parentWidget()),
                                        "DlgGotoReachColours"));

        // Climbing: the far place comes within reach, the colours follow.
        plane.glideAltitude = 10.0 * kGlideAltitude;
        // At ten times the height the example's reach is 300 km at the set value, so both the 35
        // km and the 80 km target turn green.
        d.List().SetPlaneData(plane);
        d.Send(CDlgGoto::kMsgNewData, 3 * 256, 0);
        EXPECT_EQ(colours(1), std::vector<Color>(3, green));
        EXPECT_EQ(colours(2), std::vector<Color>(3, green));
        d.EndDialog(plat::IDCANCEL);
    });
}

TEST_F(DlgGotoTest, SnapshotsOfBothForms) {
    ChooseNames(L"ABCD");
    for (const auto& [width, height] : {std::pair{240, 320}, {480, 640}}) {
        plat::ScopedScreen screen;
        // Set before the dialog is built, which takes its width from the screen.
        plat::Screen::SetSize(width, height);
        for (const int bar : {CDlgGoto::kNavigate, CDlgGoto::kPick}) {
            CDlgGoto dlg(nullptr, bar);
            Run(dlg, [&](CDlgGoto& d) {
                // Form and size go into the name, as in DlgGotoPick240x320, so the four pictures
                // do not overwrite each other.
                const std::string name =
                    std::string(bar == CDlgGoto::kPick ? "DlgGotoPick" : "DlgGotoNavigate") +
                    std::to_string(width) + "x" + std::to_string(height);
                EXPECT_EQ(d.Widget()->width(), width);
                EXPECT_TRUE(test::WriteSnapshot(test::Picture(d.Widget()), name));
                d.EndDialog(plat::IDCANCEL);
            });
        }
    }
}

} // namespace
