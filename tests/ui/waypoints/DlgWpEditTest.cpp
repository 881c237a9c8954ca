// ctest-labels: locale
#include "ui/waypoints/DlgWpEdit.h"

#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "live/readers/ReaderThread.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "ui/waypoints/WpInfoView.h"

#include <QApplication>
#include <QWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using test::Later;

// Radians per degree. Waypoints hold latitude, longitude and runway direction in radians, while
// the dialog's fields show degrees.
constexpr double kDeg = 0.017453292519943295;

// Fixture for the point edit dialog over an empty waypoint container and an empty route container,
// both installed as globals. Tests add waypoints, run the dialog on one of them and compare the
// record afterwards.
class DlgWpEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        SetUnits(UnitConfig::Metric());
    }
    void TearDown() override {
        // Units are process-wide like the dialog settings below, so they are put back for whatever
        // test runs next.
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // Delivers pending deleteLater calls while the containers still exist, since the fixture
        // is destroyed after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the container's own record, good until it is deleted or RemoveAll is called. The
    // default position and elevation are what the refusal checks later expect to find unchanged.
    CWp* Add(const std::wstring& name, double latDeg = 47.0, double lonDeg = 8.0,
             double elev = 430.0) {
        CWp* wp = waypoints.AddNew();
        wp->name.Assign(name);
        wp->lat = latDeg * kDeg;
        wp->lon = lonDeg * kDeg;
        wp->elev = elev;
        wp->style = kWpStyleWaypoint;
        return wp;
    }

    // Runs the dialog on the waypoint; `act` runs inside it and ends it.
    int Run(CWp* wp, int page, std::function<void(CDlgWpEdit&)> act) {
        // The dialog is gone when Run returns, so its fields, page and focus must be read inside
        // act; afterwards only the result and the waypoint are left.
        CDlgWpEdit dialog(nullptr, page, wp, UnknownValue, UnknownValue, L"");
        // Queued first, because DoModal does not return before act has ended the dialog.
        Later([&] { act(dialog); });
        return dialog.DoModal();
    }

    // Sends what a pressed button would send, with the id in the low word and notification code 0.
    // Send is synchronous, so the effect can be checked on the next line.
    static void Command(CDlgWpEdit& d, int id) {
        d.Send(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(id), 0), 0);
    }
    // The field takes the focus (and so becomes the step target), then the button steps it.
    static std::wstring StepField(CDlgWpEdit& d, int field, const std::wstring& text, int button) {
        d.SetItemText(field, text);
        d.GotoDlgCtrl(field);
        // The focus change has to be delivered before the command, or the button would still step
        // the field focused earlier.
        QApplication::processEvents();
        Command(d, button);
        return d.GetItemText(field);
    }

    // Answers message boxes without showing them and records each one. As below, the installer
    // follows the object it installs and is therefore destroyed first.
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    CWpContainer waypoints{L"WpContainer"};
    ScopedGlobal useWaypoints{waypoints};
    CRteContainer routes{L"RteContainer"};
    ScopedGlobal useRoutes{routes};
};

// What OK makes of a typed field: accepted (and stored as what) or refused with the field
// focused and the dialog still open.
TEST_F(DlgWpEditTest, FieldsReadWithoutTheLocaleAndRefuseWhatTheyCannotRead) {
    // One typed text and its expected fate. check looks at the stored waypoint and stays null
    // where the text is refused.
    struct Case {
        int field;
        std::wstring text;
        bool accepted;
        std::function<void(const CWp&)> check;
    };
    // 1e-9 rad is about 6 mm on the ground, while one arc-second is about 4.8e-6 rad, so a
    // coordinate off by a second is caught.
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    // Values are stored in metres and radians: 1640ft times 0.3048 is 499.87, 0.8km is 800 and 270
    // degrees is 270 * kDeg. A decimal latitude takes a sign but no hemisphere letter, and a
    // decimal comma is refused whatever the locale.
    const Case cases[] = {
        // Coordinates at the limits are taken, beyond them refused.
        {CDlgWpEdit::kLongitudeId, L"E180\u00B000'00\"", true,
         [&](const CWp& w) { EXPECT_TRUE(near(w.lon, 180 * kDeg)); }},
        // West 180 is stored as east 180, the form the waypoint file reads back.
        {CDlgWpEdit::kLongitudeId, L"W180\u00B000'00\"", true,
         [&](const CWp& w) { EXPECT_TRUE(near(w.lon, 180 * kDeg)); }},
        {CDlgWpEdit::kLongitudeId, L"E180\u00B000'01\"", false, nullptr},
        {CDlgWpEdit::kLatitudeId, L"S90\u00B000'00\"", true,
         [&](const CWp& w) { EXPECT_TRUE(near(w.lat, -90 * kDeg)); }},
        {CDlgWpEdit::kLatitudeId, L"N90\u00B000'01\"", false, nullptr},
        {CDlgWpEdit::kLatitudeId, L"-47.5", true,
         [&](const CWp& w) { EXPECT_TRUE(near(w.lat, -47.5 * kDeg)); }},
        {CDlgWpEdit::kLatitudeId, L"N47.5", false, nullptr},
        {CDlgWpEdit::kLatitudeId, L"Zurich", false, nullptr},
        // Elevations in either unit, the point always a point.
        {CDlgWpEdit::kElevationId, L"512m", true,
         [](const CWp& w) { EXPECT_DOUBLE_EQ(w.elev, 512.0); }},
        {CDlgWpEdit::kElevationId, L"1640ft", true,
         [](const CWp& w) { EXPECT_NEAR(w.elev, 499.87, 0.01); }},
        {CDlgWpEdit::kElevationId, L"1640.5 FT", true,
         [](const CWp& w) { EXPECT_NEAR(w.elev, 500.02, 0.01); }},
        {CDlgWpEdit::kElevationId, L"---m", true,
         [](const CWp& w) { EXPECT_TRUE(IsUnknown(w.elev)); }},
        {CDlgWpEdit::kElevationId, L"1,5m", false, nullptr},
        {CDlgWpEdit::kElevationId, L"12 apples", false, nullptr},
        {CDlgWpEdit::kRunwayDirId, L"270\u00B0", true,
         [&](const CWp& w) { EXPECT_TRUE(near(w.rwdir, 270 * kDeg)); }},
        {CDlgWpEdit::kRunwayDirId, L"400", false, nullptr},
        {CDlgWpEdit::kRunwayLenId, L"0.8km", true,
         [](const CWp& w) { EXPECT_DOUBLE_EQ(w.rwlen, 800.0); }},
        {CDlgWpEdit::kRunwayLenId, L"-5m", false, nullptr},
        // Separators the waypoint file quotes stay; control characters become blanks.
        {CDlgWpEdit::kNameId, L"Ried, \"Ost\"; Nord", true,
         [](const CWp& w) { EXPECT_EQ(w.name.View(), L"Ried, \"Ost\"; Nord"); }},
        {CDlgWpEdit::kNameId, L" \tTab\tName\r\n", true,
         [](const CWp& w) { EXPECT_EQ(w.name.View(), L"Tab Name"); }},
        {CDlgWpEdit::kCodeId,
         L"A\x7F"
         L"B",
         true, [](const CWp& w) { EXPECT_EQ(w.code.View(), L"A B"); }},
    };
    for (const Case& c : cases) {
        CWp* wp = Add(L"Edited");
        // These values survive only if OK closed the dialog, because focus and page are read just
        // when it is still open.
        int focused = -2;
        int page = -1;
        const int result = Run(wp, 1, [&](CDlgWpEdit& d) {
            if (c.field == CDlgWpEdit::kNameId) {
                // The name is a combo box, so its text is set through the combo and not as a plain
                // item text.
                d.GetCombo(c.field).SetWindowText(c.text);
            } else {
                d.SetItemText(c.field, c.text);
            }
            d.SetPage(0); // an error brings its page back
            Command(d, plat::IDOK);
            // An accepted OK has already ended the loop. After a refusal the dialog still waits,
            // and without this cancel DoModal would not return here.
            if (d.IsModal()) {
                focused = d.FocusedItem();
                page = d.GetPage();
                d.EndDialog(plat::IDCANCEL);
            }
        });
        // Cuts each wide character to a char, which is good enough for a failure message but not
        // for comparing.
        const std::string label(c.text.begin(), c.text.end());
        if (c.accepted) {
            EXPECT_EQ(result, plat::IDOK) << label << " focused " << focused << " page " << page;
            if (c.check) {
                c.check(*wp);
            }
        } else {
            EXPECT_EQ(result, plat::IDCANCEL) << label;
            EXPECT_EQ(focused, c.field) << label;
            EXPECT_EQ(page, 1) << label;
            // Two fields are checked whichever one was typed into: a refused OK must not store
            // part of the point.
            EXPECT_DOUBLE_EQ(wp->lat, 47.0 * kDeg) << "unchanged: " << label;
            EXPECT_DOUBLE_EQ(wp->elev, 430.0) << "unchanged: " << label;
        }
        EXPECT_TRUE(boxes.ShownBoxes().empty()) << "a field error shows no message: " << label;
        // Every case adds a point called Edited, so the old one has to go or the next OK would
        // meet a duplicate name. wp is not used after this.
        waypoints.RemoveAll();
    }
}

// What the dialog stores, the waypoint file keeps: a name with the file's separators and
// quotes, typed control characters (made blanks) and the country no field shows.
TEST_F(DlgWpEditTest, AnEditedPointReadsBackFromTheFileAsItWasStored) {
    CWp* wp = Add(L"Old");
    // Set directly on the record, since the dialog has no field for it; it must come through both
    // OK and the file.
    wp->country.Assign(L"CH");
    const int result = Run(wp, 1, [](CDlgWpEdit& d) {
        d.GetCombo(CDlgWpEdit::kNameId).SetWindowText(L"Ried, \"Ost\"; Nord\t2");
        d.SetItemText(CDlgWpEdit::kCodeId, L"'R1");
        d.SetItemText(CDlgWpEdit::kElevationId, L"1640ft");
        Command(d, plat::IDOK);
    });
    ASSERT_EQ(result, plat::IDOK);
    EXPECT_EQ(wp->country.View(), L"CH");

    test::TempDir dir;
    const std::wstring path = (dir / "points.zmp").wstring();
    int error = 0;
    ASSERT_TRUE(waypoints.SaveZmp(path, error)) << error;
    // A second container that is not installed as the global one, so what it holds can only have
    // come from the file.
    CWpContainer loaded(L"Loaded");
    ASSERT_TRUE(loaded.ReadZmp(path, error)) << error;
    ASSERT_EQ(loaded.GetCount(), 1);
    const CWp* back = loaded.At(0);
    EXPECT_EQ(back->name.View(), L"Ried, \"Ost\"; Nord 2");
    EXPECT_EQ(back->code.View(), L"'R1");
    EXPECT_EQ(back->country.View(), L"CH");
    // Leaves room for a file that keeps one decimal: 499.872 m read back as 499.9 is 0.028 off.
    EXPECT_NEAR(back->elev, wp->elev, 0.05);
}

TEST_F(DlgWpEditTest, NameSuggestionsTakeTheFirstFreeNumbers) {
    Add(L"Point1");
    Add(L"point2"); // letter case does not matter
    // Takes no argument: the names in use come from the installed global container. Point1 and
    // point2 are taken, so Point3 is the first free one, while Therm and Field start at 1.
    const auto names = CDlgWpEdit::MakeNameSuggestions();
    // Only the prefix of the first two is checked, as the rest is not fixed by the waypoints added
    // here.
    EXPECT_TRUE(names[0].starts_with(L"TH_"));
    EXPECT_TRUE(names[1].starts_with(L"FL_"));
    EXPECT_EQ(names[2], L"Point3");
    EXPECT_EQ(names[3], L"Therm1");
    EXPECT_EQ(names[4], L"Field1");
    EXPECT_EQ(CDlgWpEdit::MakeAutoPointName().size(), 8u);
    EXPECT_TRUE(CDlgWpEdit::MakeAutoPointName().starts_with(L"AP_"));

    CWp* wp = Add(L"Mine");
    Run(wp, 1, [](CDlgWpEdit& d) {
        plat::ComboBox combo = d.GetCombo(CDlgWpEdit::kNameId);
        // The suggestions fill the drop-down list in the same order, while the edit part keeps the
        // waypoint's present name.
        ASSERT_EQ(combo.GetCount(), 5);
        EXPECT_EQ(combo.GetLBText(2), L"Point3");
        EXPECT_EQ(combo.GetWindowText(), L"Mine");
        d.EndDialog(plat::IDCANCEL);
    });
}

TEST_F(DlgWpEditTest, StepButtonsWrapTheDirectionAndClampTheFrequency) {
    CWp* wp = Add(L"Field", 47.0, 8.0, 430.0);
    wp->style = kWpStyleGrassAirfield;
    Run(wp, 1, [](CDlgWpEdit& d) {
        using D = CDlgWpEdit;
        // The direction runs from 1 to 360 and wraps: 360 + 1 gives 1, 5 - 10 gives 355, and 1 - 1
        // gives 360, not 0.
        EXPECT_EQ(StepField(d, D::kRunwayDirId, L"360", D::kSmallUpId), L"1");
        EXPECT_EQ(d.GetStepTarget(), D::kRunwayDirId);
        EXPECT_EQ(StepField(d, D::kRunwayDirId, L"5", D::kLargeDownId), L"355");
        EXPECT_EQ(StepField(d, D::kRunwayDirId, L"1", D::kSmallDownId), L"360");
        // The small step is 0.025. The frequency does not wrap: a step down from 118.000 stays
        // there, and the result is written with three decimals.
        EXPECT_EQ(StepField(d, D::kFrequencyId, L"135.975", D::kLargeUpId), L"136.000");
        EXPECT_EQ(StepField(d, D::kFrequencyId, L"118.000", D::kSmallDownId), L"118.000");
        EXPECT_EQ(StepField(d, D::kFrequencyId, L"122.5", D::kSmallUpId), L"122.525");
        // Steps are 1 m and 10 m, and the unit stays in the text. A step down from 5m by 10 stops
        // at 0m.
        EXPECT_EQ(StepField(d, D::kElevationId, L"430m", D::kSmallUpId), L"431m");
        EXPECT_EQ(StepField(d, D::kElevationId, L"430m", D::kLargeUpId), L"440m");
        EXPECT_EQ(StepField(d, D::kElevationId, L"5m", D::kLargeDownId), L"0m");
        // 10 arc-seconds, then a text that is no coordinate stays.
        EXPECT_EQ(StepField(d, D::kLatitudeId, L"N47\u00B000'00\"", D::kSmallUpId),
                  L"N47\u00B000'10\"");
        // The sum is held at the pole, as OK would refuse anything beyond 90 degrees.
        EXPECT_EQ(StepField(d, D::kLatitudeId, L"N89\u00B059'55\"", D::kLargeUpId),
                  L"N90\u00B000'00\"");
        EXPECT_EQ(StepField(d, D::kLatitudeId, L"nowhere", D::kSmallUpId), L"nowhere");
        // Up and Down give the small step of the field last focused.
        d.SetItemText(D::kFrequencyId, L"120.000");
        d.GotoDlgCtrl(D::kFrequencyId);
        QApplication::processEvents();
        // The key is handed straight to the dialog's message filter, as the message loop would do
        // before dispatching it.
        d.PreTranslateMessage(plat::Message{d.Handle(), plat::WM_KEYDOWN, plat::VK_UP, 0});
        QApplication::processEvents();
        EXPECT_EQ(d.GetItemText(D::kFrequencyId), L"120.025");
        // Name, code, style and description do not step.
        d.GotoDlgCtrl(D::kCodeId);
        QApplication::processEvents();
        // -1 means that no field is the step target, so focusing a text field also drops the
        // frequency chosen before.
        EXPECT_EQ(d.GetStepTarget(), -1);
        d.EndDialog(plat::IDCANCEL);
    });
}

// Each step reads the shown text back, so the text must not lose the step. Small is 10 m and large
// 100 m: 910 + 100 is 1010 and shows as 1.01km, whose two decimals just hold 10 m. 1000 m is still
// written as 1.00km, and 990 goes back to metres.
TEST_F(DlgWpEditTest, ARunwayLengthStepsInMetresUntilItIsAKilometre) {
    CWp* wp = Add(L"Strip");
    wp->style = kWpStyleGrassAirfield;
    wp->rwlen = 900.0;
    Run(wp, 1, [](CDlgWpEdit& d) {
        using D = CDlgWpEdit;
        EXPECT_EQ(d.GetItemText(D::kRunwayLenId), L"900m");
        EXPECT_EQ(StepField(d, D::kRunwayLenId, L"900m", D::kSmallUpId), L"910m");
        EXPECT_EQ(StepField(d, D::kRunwayLenId, L"910m", D::kLargeUpId), L"1.01km");
        EXPECT_EQ(StepField(d, D::kRunwayLenId, L"1.01km", D::kSmallDownId), L"1.00km");
        EXPECT_EQ(StepField(d, D::kRunwayLenId, L"1.00km", D::kSmallDownId), L"990m");
        d.EndDialog(plat::IDCANCEL);
    });
}

TEST_F(DlgWpEditTest, ANameAnotherWaypointHasIsRefusedInAnyLetterCase) {
    Add(L"Alpha");
    CWp* bravo = Add(L"Bravo");
    int page = -1;
    int focused = -1;
    const int result = Run(bravo, 0, [&](CDlgWpEdit& d) {
        // Surrounding blanks and letter case must not hide the clash with Alpha.
        d.GetCombo(CDlgWpEdit::kNameId).SetWindowText(L"  aLPHA ");
        Command(d, plat::IDOK);
        // Read between the two OKs: the dialog opened on page 0, so page 1 shows that the refusal
        // switched to the edit page. The second OK closes the dialog.
        page = d.GetPage();
        focused = d.FocusedItem();
        // Its own name in another case is no duplicate.
        d.GetCombo(CDlgWpEdit::kNameId).SetWindowText(L"BRAVO");
        Command(d, plat::IDOK);
        if (d.IsModal()) {
            d.EndDialog(plat::IDCANCEL);
        }
    });
    EXPECT_EQ(result, plat::IDOK);
    // Exactly one box over both OKs: the first reported the duplicate, the second accepted BRAVO
    // without a message.
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Duplicate waypoint name!");
    EXPECT_NE(boxes.ShownBoxes()[0].type & plat::MB_ICONSTOP, 0u);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(focused, CDlgWpEdit::kNameId);
    EXPECT_EQ(bravo->name.View(), L"BRAVO");
    EXPECT_TRUE(waypoints.IsModified());
}

TEST_F(DlgWpEditTest, DelOnANewPointOnlyCloses) {
    Add(L"Alpha");
    // Cleared after Add so that a set flag at the end could only come from the dialog.
    waypoints.SetModified(false);
    // A local object that is not in the container. Del must neither remove another record nor
    // change this one; it ends like Cancel.
    CWp fresh;
    fresh.name.Assign(L"AP_12:00");
    const int result = Run(&fresh, 1, [](CDlgWpEdit& d) { Command(d, CDlgWpEdit::kDeleteId); });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(waypoints.GetCount(), 1);
    EXPECT_FALSE(waypoints.IsModified());
    EXPECT_EQ(fresh.name.View(), L"AP_12:00");
}

TEST_F(DlgWpEditTest, ThePagesCycle) {
    CWp* wp = Add(L"Alpha");
    // Page 0 holds the information view, 1 the edit fields and 2 the description. Next from 2
    // leads to 0 and Previous from 0 to 2.
    Run(wp, 2, [](CDlgWpEdit& d) {
        EXPECT_EQ(d.GetPage(), 2);
        EXPECT_TRUE(d.GetDlgItem(CDlgWpEdit::kDescriptionId)->isVisible());
        EXPECT_FALSE(d.GetDlgItem(CDlgWpEdit::kLongitudeId)->isVisible());
        Command(d, CDlgWpEdit::kNextPage);
        EXPECT_EQ(d.GetPage(), 0);
        EXPECT_TRUE(d.GetDlgItem(CDlgWpEdit::kInfoViewId)->isVisible());
        // Controls of all pages can be fetched by id at any time; a page change only shows and
        // hides them.
        EXPECT_FALSE(d.GetDlgItem(CDlgWpEdit::kNameId)->isVisible());
        Command(d, CDlgWpEdit::kPrevPage);
        EXPECT_EQ(d.GetPage(), 2);
        Command(d, CDlgWpEdit::kPrevPage);
        EXPECT_EQ(d.GetPage(), 1);
        EXPECT_TRUE(d.GetDlgItem(CDlgWpEdit::kLongitudeId)->isVisible());
        EXPECT_TRUE(d.GetDlgItem(CDlgWpEdit::kDeleteId)->isVisible());
        EXPECT_FALSE(d.GetDlgItem(CDlgWpEdit::kDescriptionId)->isVisible());
        d.EndDialog(plat::IDCANCEL);
    });
}

// Typed text stays in the dialog until OK, so Cancel has nothing to undo. Neither the record nor
// the container's modified flag may change.
TEST_F(DlgWpEditTest, CancelLeavesTheWaypointAsItWas) {
    CWp* wp = Add(L"Alpha");
    waypoints.SetModified(false);
    const int result = Run(wp, 1, [](CDlgWpEdit& d) {
        d.SetItemText(CDlgWpEdit::kElevationId, L"999m");
        d.GetCombo(CDlgWpEdit::kNameId).SetWindowText(L"Changed");
        Command(d, plat::IDCANCEL);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(wp->name.View(), L"Alpha");
    EXPECT_DOUBLE_EQ(wp->elev, 430.0);
    EXPECT_FALSE(waypoints.IsModified());
}

TEST_F(DlgWpEditTest, DelOfAWaypointATaskUsesLeavesTheTaskItsOwnCopy) {
    CTask task{L"Task"};
    // Installed as the global task so that the deletion can find the point that refers to Alpha.
    ScopedGlobal useTask{task};
    CWp* alpha = Add(L"Alpha", 47.0, 8.0, 430.0);
    Add(L"Bravo", 46.0, 7.0);
    task.AddPoint(false)->SetFromWaypoint(*alpha, true);
    CRte* route = routes.AddNew();
    route->SetCount(2);
    // The route refers to the same record from index 1, which gives the deletion a second kind of
    // user to detach.
    route->SetWaypoint(1, alpha);

    const int result = Run(alpha, 0, [](CDlgWpEdit& d) { Command(d, CDlgWpEdit::kDeleteId); });
    // A deletion also ends with IDCANCEL, so a caller cannot tell it from Cancel by the result;
    // the container shows it.
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(waypoints.GetCount(), 1);
    EXPECT_EQ(waypoints.FindByName(L"Alpha"), nullptr);

    // Zulu gets quite different values in the reused slot. A task or route that still pointed
    // there would now show Zulu at 10, 20 instead of Alpha at 47, 8. From here on alpha serves
    // only as an address to compare.
    CWp* zulu = Add(L"Zulu", 10.0, 20.0, 5.0);
    EXPECT_EQ(zulu, alpha) << "the freed slot is taken again";
    const CTaskPoint* point = task.GetPoint(0);
    // The link is cut, and name and position live on in the task point itself.
    EXPECT_EQ(point->waypoint, nullptr);
    EXPECT_EQ(point->name, L"Alpha");
    EXPECT_DOUBLE_EQ(point->lat, 47.0 * kDeg);
    EXPECT_DOUBLE_EQ(point->lon, 8.0 * kDeg);
    // The route now owns its copy of the point, so it can still be read through the route.
    EXPECT_TRUE(route->IsOwnPoint(1));
    EXPECT_EQ(route->GetPoint(1)->name.View(), L"Alpha");
    EXPECT_DOUBLE_EQ(route->GetPoint(1)->lat, 47.0 * kDeg);
}

TEST_F(DlgWpEditTest, NewFixesRecomputeTheFiguresOnlyOnTheInformationPage) {
    // A reader that never started publishes the empty state: no position, so no distance.
    CReaderThread reader(L"ReaderThread", 0, 3);
    ScopedGlobal useReader{reader};
    CWp* wp = Add(L"Alpha");
    WpNavValues nav;
    // A recognisable figure, set before the dialog runs because the dialog works on a copy of the
    // waypoint.
    nav.dist = 1234.0;
    wp->SetNav(nav);
    Run(wp, 1, [](CDlgWpEdit& d) {
        d.Send(CReaderThread::kMsgNewData, 0x300, 0);
        EXPECT_DOUBLE_EQ(d.WorkingCopy().GetNav().dist, 1234.0) << "not on the edit page";
        d.SetPage(0);
        d.Send(CReaderThread::kMsgNewData, 0x300, 0);
        // Recomputing without a position turns the planted 1234 into unknown, which shows that the
        // message was acted on this time.
        EXPECT_TRUE(IsUnknown(d.WorkingCopy().GetNav().dist));
        d.EndDialog(plat::IDCANCEL);
    });
    EXPECT_DOUBLE_EQ(wp->GetNav().dist, 1234.0) << "the waypoint's own figures stay";
}

TEST_F(DlgWpEditTest, LooksRightOnEveryPageAndScreen) {
    CWp* wp = Add(L"Buochs", 46.97, 8.40, 450.0);
    wp->style = kWpStyleSolidAirfield;
    wp->code.Assign(L"LSZC");
    wp->rwdir = 60 * kDeg;
    wp->rwlen = 2000.0;
    wp->freq.Assign(L"119.625");
    wp->desc.Assign(L"Airfield at the lake, long asphalt runway; watch the Pilatus traffic.");
    // No reader is installed in this test, so the figures of the information page are filled in by
    // hand: metres, and a bearing of 1.2 rad, about 69 degrees.
    WpNavValues nav;
    nav.dist = 12500.0;
    nav.bearing = 1.2;
    nav.arrAlt = 340.0;
    nav.arrAltMc0 = 510.0;
    wp->SetNav(nav);

    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // Declared before the size is changed and living for one round, so the screen change stays
        // within it.
        plat::ScopedScreen screen;
        ASSERT_TRUE(plat::Screen::SetSize(w, h));
        // The init-captures copy the two values into ordinary variables, because before C++20 a
        // lambda could not capture a structured binding.
        Run(wp, 0, [&, w = w, h = h](CDlgWpEdit& d) {
            for (int page = 0; page < 3; ++page) {
                d.SetPage(page);
                // Lets the page change be laid out and painted before the picture is taken.
                QApplication::processEvents();
                const QImage picture = test::Picture(d.Widget());
                EXPECT_EQ(picture.width(), w);
                EXPECT_TRUE(test::WriteSnapshot(picture, "DlgWpEdit_page" + std::to_string(page) +
                                                             "_" + std::to_string(w) + "x" +
                                                             std::to_string(h)));
                if (page == 0) {
                    ASSERT_NE(d.InfoView(), nullptr);
                    EXPECT_FALSE(d.InfoView()->Bitmap().IsNull()) << "painted through its picture";
                }
            }
            d.EndDialog(plat::IDCANCEL);
        });
    }
}

} // namespace
