// ctest-labels: locale
#include "ui/task/DlgTaskPoint.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// The task point dialog offscreen on a point of a real "EditTask", with a real waypoint list
// and the live settings' default zones behind it.

namespace {

using D = CDlgTaskPoint;

// Coordinates and zone angles are held in radians, so degree figures are multiplied by this before
// they are stored or compared; 45 degrees is about 0.785.
constexpr double kDeg = kRadiansPerDegree;

// Each test gets a fresh three-point task, drives a dialog on its middle point from inside
// DoModal, then checks the fields or the point itself. The point changes at different moments:
// leaving the name field and clicking the default-zone button write at once, while typed radii,
// angles and elevation are looked for after OK. Tests therefore look at m_point both while the
// dialog is open and after it has ended.
class DlgTaskPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        m_waypoints.Reset();
        AddWaypoint(L"Buochs", 46.974, 8.398, 450.0);
        AddWaypoint(L"Brienz", 46.745, 8.044, 570.0);

        m_task.Clear();
        // IGC C records give degrees followed by minutes in thousandths: 4644000N is 46 degrees
        // 44.000 minutes, or 46.7333 degrees, and 00727600E is 7.46 degrees. Start and finish
        // share one position, so the task goes out to Gurnigel and back.
        for (const wchar_t* c : {L"C4658450N00823950EStart", L"C4644000N00727600EGurnigel",
                                 L"C4658450N00823950EFinish"}) {
            m_task.AddPoint(false)->ParseIgcC(c);
        }
        m_task.Recalculate();
        // The middle point is neither start nor finish, so the default zone applied to it in later
        // tests is the one for turnpoints. The task keeps ownership of the point.
        m_point = m_task.GetPoint(1);
        // A zone of the pilot's own: a fixed 45 degree sector with an inner cylinder.
        CObsZone& zone = m_point->zone;
        // The values differ from the turnpoint default, a symmetric zone of 3 km, so a test can
        // tell a restored zone from a default one. Radii are in metres.
        zone.style = CObsZone::kStyleFixed;
        zone.useDefaults = false;
        zone.r1 = 5000;
        zone.r2 = 1000;
        zone.a1 = 45.0 * kDeg;
        zone.a2 = 180.0 * kDeg;
        zone.a12 = 90.0 * kDeg;
        m_point->elev = 1200.0;
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // Objects given to deleteLater are destroyed only when their DeferredDelete event is
        // handled. Sending those events here destroys them while the fixture's members still
        // exist, since members go after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void AddWaypoint(const wchar_t* name, double latDeg, double lonDeg, double elev) {
        CWp* wp = m_waypoints.AddNew();
        // A failed ASSERT returns from this helper only; SetUp goes on with the failure recorded.
        ASSERT_NE(wp, nullptr);
        wp->name.Assign(name);
        wp->lat = latDeg * kDeg;
        wp->lon = lonDeg * kDeg;
        wp->elev = elev;
    }

    // Runs the dialog; `steps` run inside its modal loop once it is active. A dialog still
    // open after them is cancelled.
    static int Run(D& dlg, const std::function<void()>& steps) {
        // The steps are queued before DoModal because that call does not return until the dialog
        // ends. For the same reason capturing by reference works: dlg and steps both outlive the
        // modal loop.
        test::Later([&] {
            (void)QTest::qWaitForWindowActive(dlg.Widget(), 10000);
            steps();
            // Steps that end the dialog themselves skip this, so their result is kept. Steps cut
            // short by a failed ASSERT still get here, and the modal loop ends instead of hanging
            // the test.
            if (dlg.IsCreated() && dlg.Widget()->isVisible()) {
                dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
            }
        });
        return dlg.DoModal();
    }
    static void Command(D& dlg, int id, unsigned code = 0) {
        // As in Win32, the low word carries the control id and the high word the notification
        // code, with 0 for a button click. The effect is there when Send returns, so callers check
        // right after it.
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(id), code), 0);
    }
    static bool Enabled(const D& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }
    static void Click(const D& dlg, int id) {
        // The id must belong to a button, because the cast gives null for other widgets. Qt
        // ignores click() on a disabled button.
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->click();
    }
    // The selected text of a field, also of a combo box's edit.
    static QString Selected(const D& dlg, int id) {
        QWidget* w = dlg.GetDlgItem(id);
        // A combo box is no QLineEdit itself, so its inner editor has to be asked. That editor is
        // null for a combo box that cannot be edited, so only editable fields may be passed.
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            return combo->lineEdit()->selectedText();
        }
        return qobject_cast<QLineEdit*>(w)->selectedText();
    }

    // Each guard follows the object it refers to. Members are destroyed in reverse order, so a
    // guard goes before its object; keep the pairs in this order.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_globalSettings{m_settings};
    CWpContainer m_waypoints{L"WpContainer"};
    ScopedGlobal m_globalWaypoints{m_waypoints};
    CTask m_task{L"EditTask"};
    ScopedGlobal m_globalTask{m_task};
    // Borrowed from m_task and set by SetUp.
    CTaskPoint* m_point = nullptr;
};

TEST_F(DlgTaskPointTest, ShowsThePointAndItsZone) {
    D dlg(nullptr, m_point);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kNameId), L"Gurnigel");
        EXPECT_EQ(dlg.GetItemText(D::kElevationId), L"1200m");
        EXPECT_EQ(dlg.GetCombo(D::kDirectionId).GetCurSel(), 0); // Fixed
        // The fields are formatted from metres and radians: r1 = 5000 becomes 5.00km, and a12 =
        // pi/2 becomes 90.0 with one decimal, while the other two angles show whole degrees.
        EXPECT_EQ(dlg.GetItemText(D::kAngle12Id), L"90.0\u00B0");
        EXPECT_EQ(dlg.GetItemText(D::kRadius1Id), L"5.00km");
        EXPECT_EQ(dlg.GetItemText(D::kRadius2Id), L"1.00km");
        EXPECT_EQ(dlg.GetItemText(D::kAngle1Id), L"45\u00B0");
        EXPECT_EQ(dlg.GetItemText(D::kAngle2Id), L"180\u00B0");
        // The four entries are suggestions, not limits: a later test types 22.5 degrees here and
        // has it accepted.
        EXPECT_EQ(dlg.GetCombo(D::kAngle1Id).GetCount(), 4);
        EXPECT_EQ(dlg.GetStepTarget(), D::kNameId);
        EXPECT_EQ(dlg.GetWindowText(), m_task.classText);
    });
}

TEST_F(DlgTaskPointTest, DirectionAndCheckBoxesEnableTheFieldsTheyGovern) {
    D dlg(nullptr, m_point);
    Run(dlg, [&] {
        plat::ComboBox directions = dlg.GetCombo(D::kDirectionId);
        EXPECT_TRUE(Enabled(dlg, D::kAngle12Id));
        directions.SetCurSel(1); // Symmetric
        // Win32 sends no CBN_SELCHANGE when code sets the selection, so the test sends it by hand
        // to make the dialog look at the new direction.
        Command(dlg, D::kDirectionId, plat::CBN_SELCHANGE);
        EXPECT_FALSE(Enabled(dlg, D::kAngle12Id));
        EXPECT_FALSE(Enabled(dlg, D::kAngle12LabelId));
        directions.SetCurSel(0); // Fixed
        Command(dlg, D::kDirectionId, plat::CBN_SELCHANGE);
        EXPECT_TRUE(Enabled(dlg, D::kAngle12Id));
        EXPECT_TRUE(Enabled(dlg, D::kAngle12LabelId));

        // Radius1 is absent from this list because it stays in use for a line.
        const int lineGoverns[] = {D::kAngle1Id,      D::kAngle1LabelId, D::kAngle2Id,
                                   D::kAngle2LabelId, D::kRadius2Id,     D::kRadius2LabelId,
                                   D::kAreaId};
        Click(dlg, D::kLineId);
        for (const int id : lineGoverns) {
            EXPECT_FALSE(Enabled(dlg, id)) << id;
        }
        EXPECT_TRUE(Enabled(dlg, D::kRadius1Id));
        Click(dlg, D::kLineId);
        for (const int id : lineGoverns) {
            EXPECT_TRUE(Enabled(dlg, id)) << id;
        }
        // Area and Line exclude each other from both sides: Line disables Area through the list
        // above, and Area disables Line here.
        Click(dlg, D::kAreaId);
        EXPECT_FALSE(Enabled(dlg, D::kLineId));
        Click(dlg, D::kAreaId);
        EXPECT_TRUE(Enabled(dlg, D::kLineId));
    });
}

TEST_F(DlgTaskPointTest, StepsStayWithinTheirBounds) {
    // Each case starts from text, clicks one step button twice and names the text expected after
    // each click. The second click shows whether the bound holds: -495 m less the large step of 10
    // m would be -505 m, is cut to -500 m, and stays there.
    const struct {
        int field;
        const wchar_t* text;
        int button;
        const wchar_t* once;
        const wchar_t* twice;
    } cases[] = {
        {D::kAngle12Id, L"359.5\u00B0", D::kSmallUpId, L"360.0\u00B0", L"360.0\u00B0"},
        {D::kAngle12Id, L"0.5\u00B0", D::kLargeDownId, L"0.0\u00B0", L"0.0\u00B0"},
        {D::kElevationId, L"0m", D::kLargeDownId, L"-10m", L"-20m"},
        {D::kElevationId, L"-495m", D::kLargeDownId, L"-500m", L"-500m"},
        {D::kElevationId, L"9999m", D::kSmallUpId, L"10000m", L"10000m"},
        {D::kAngle1Id, L"175\u00B0", D::kLargeUpId, L"180\u00B0", L"180\u00B0"},
        // Radius2 (1.00km shown beside it) never above Radius1 (5.00km) ...
        {D::kRadius2Id, L"4.95km", D::kSmallUpId, L"5.00km", L"5.00km"},
        // ... nor Radius1 below Radius2.
        {D::kRadius1Id, L"1.50km", D::kLargeDownId, L"1.00km", L"1.00km"},
    };
    D dlg(nullptr, m_point);
    Run(dlg, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.field);
            // Both radii are set before the case's own text, since each is the bound of the other.
            // In the opposite order this would overwrite the text of a radius case.
            dlg.SetItemText(D::kRadius1Id, L"5.00km");
            dlg.SetItemText(D::kRadius2Id, L"1.00km");
            dlg.SetItemText(c.field, c.text);
            dlg.GotoDlgCtrl(c.field);
            QCoreApplication::processEvents();
            // The step buttons act on the step target, so with another target the clicks would
            // change a different field and the checks below would mean nothing.
            ASSERT_EQ(dlg.GetStepTarget(), c.field);
            Click(dlg, c.button);
            EXPECT_EQ(dlg.GetItemText(c.field), c.once);
            Click(dlg, c.button);
            EXPECT_EQ(dlg.GetItemText(c.field), c.twice);
            EXPECT_EQ(dlg.FocusedItem(), c.field);
        }
    });
}

TEST_F(DlgTaskPointTest, UpAndDownKeysStepTheFieldButNotTheName) {
    D dlg(nullptr, m_point);
    Run(dlg, [&] {
        dlg.GotoDlgCtrl(D::kAngle1Id);
        QCoreApplication::processEvents();
        // The key goes to whichever widget has the focus, which may be an inner editor of the
        // field, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kAngle1Id), L"46\u00B0");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kAngle1Id), L"44\u00B0");
        // Left and Right walk the controls.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_NE(dlg.FocusedItem(), D::kAngle1Id);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        EXPECT_EQ(dlg.FocusedItem(), D::kAngle1Id);

        dlg.GotoDlgCtrl(D::kNameId);
        QCoreApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kNameId), L"Gurnigel");
        // Up on the name also leaves alone the field that was stepped before it.
        EXPECT_EQ(dlg.GetItemText(D::kAngle1Id), L"44\u00B0");
    });
}

TEST_F(DlgTaskPointTest, TypingAWaypointsNameAndLeavingMovesThePoint) {
    const CWp* buochs = m_waypoints.FindByName(L"Buochs");
    D dlg(nullptr, m_point);
    Run(dlg, [&] {
        // The name is looked up when its field loses the focus, so the field must have it first.
        // The processEvents calls let each focus change arrive before the next step.
        dlg.GotoDlgCtrl(D::kNameId);
        QCoreApplication::processEvents();
        dlg.SetItemText(D::kNameId, L"buochs");
        dlg.GotoDlgCtrl(D::kElevationId);
        QCoreApplication::processEvents();
        // The lower-case text finds Buochs and takes its stored spelling. This holds before OK:
        // name, position, waypoint link and the waypoint's 450 m are all taken on leaving the
        // field.
        EXPECT_EQ(m_point->name, L"Buochs");
        EXPECT_DOUBLE_EQ(m_point->lat, buochs->lat);
        EXPECT_DOUBLE_EQ(m_point->lon, buochs->lon);
        EXPECT_EQ(m_point->waypoint, buochs);
        EXPECT_EQ(dlg.GetItemText(D::kNameId), L"Buochs");
        EXPECT_EQ(dlg.GetItemText(D::kElevationId), L"450m");
        Command(dlg, plat::IDOK);
    });
    EXPECT_EQ(m_point->name, L"Buochs");
    EXPECT_DOUBLE_EQ(m_point->elev, 450.0);
}

TEST_F(DlgTaskPointTest, PickingAWaypointMovesThePoint) {
    const CWp* brienz = m_waypoints.FindByName(L"Brienz");
    D dlg(nullptr, m_point);
    EXPECT_EQ(Run(dlg,
                  [&] {
                      dlg.SetItemText(D::kNameId, L"Brienz");
                      // The picker starts at the typed name; Enter takes it.
                      test::When(
                          [&] {
                              // The wait is set up before the click because the click returns only
                              // after the picker has closed. The comparison with dlg.Widget() is
                              // needed since the task point dialog is modal itself.
                              QWidget* modal = QApplication::activeModalWidget();
                              return modal != nullptr && modal != dlg.Widget();
                          },
                          [] {
                              QWidget* picker = QApplication::activeModalWidget();
                              QTest::keyClick(
                                  picker->focusWidget() != nullptr ? picker->focusWidget() : picker,
                                  Qt::Key_Return);
                          });
                      Click(dlg, D::kPickId);
                      EXPECT_EQ(m_point->name, L"Brienz");
                      EXPECT_EQ(m_point->waypoint, brienz);
                      EXPECT_EQ(dlg.GetItemText(D::kElevationId), L"570m");
                      Command(dlg, plat::IDOK);
                  }),
              plat::IDOK);
    EXPECT_DOUBLE_EQ(m_point->lat, brienz->lat);
    EXPECT_DOUBLE_EQ(m_point->elev, 570.0);
}

TEST_F(DlgTaskPointTest, ANameOfNoWaypointIsKeptAndCancelPutsThePointBack) {
    const double lat = m_point->lat;
    const double lon = m_point->lon;
    // A point named by the task after the nearest waypoint.
    m_point->autoName = true;
    m_task.Recalculate();
    // With autoName set the recalculation names the point, so the name to compare with is copied
    // after it.
    const std::wstring described = m_point->name;
    D dlg(nullptr, m_point);
    EXPECT_EQ(Run(dlg,
                  [&] {
                      dlg.GotoDlgCtrl(D::kNameId);
                      QCoreApplication::processEvents();
                      // The tab turns into a space. No waypoint is called "My turn", so the text
                      // is kept as the point's name.
                      dlg.SetItemText(D::kNameId, L"My\tturn");
                      dlg.GotoDlgCtrl(D::kElevationId);
                      QCoreApplication::processEvents();
                      // A typed name survives the recalculation; the tab is no part of it.
                      EXPECT_EQ(m_point->name, L"My turn");
                      EXPECT_EQ(dlg.GetItemText(D::kNameId), L"My turn");
                      dlg.GotoDlgCtrl(D::kNameId);
                      QCoreApplication::processEvents();
                      // This second edit does match a waypoint and moves the point, so Cancel has
                      // a position to undo as well as a name.
                      dlg.SetItemText(D::kNameId, L"Brienz");
                      dlg.GotoDlgCtrl(D::kRadius1Id);
                      QCoreApplication::processEvents();
                      EXPECT_EQ(m_point->name, L"Brienz");
                      Command(dlg, plat::IDCANCEL);
                  }),
              plat::IDCANCEL);
    // Cancel goes back to the state at opening, not to the edit before the last, which would give
    // "My turn".
    EXPECT_EQ(m_point->name, described);
    EXPECT_TRUE(m_point->autoName);
    EXPECT_DOUBLE_EQ(m_point->lat, lat);
    EXPECT_DOUBLE_EQ(m_point->lon, lon);
}

TEST_F(DlgTaskPointTest, CancelAfterDefRestoresTheZone) {
    D dlg(nullptr, m_point);
    EXPECT_EQ(Run(dlg,
                  [&] {
                      Click(dlg, D::kDefaultZoneId);
                      // The settings' turnpoint zone: symmetric, 3 km, 45 degrees.
                      EXPECT_EQ(dlg.GetItemText(D::kRadius1Id), L"3.00km");
                      EXPECT_EQ(dlg.GetItemText(D::kRadius2Id), L"0.00km");
                      EXPECT_EQ(dlg.GetCombo(D::kDirectionId).GetCurSel(), 1);
                      EXPECT_FALSE(Enabled(dlg, D::kAngle12Id));
                      // The button has already written to the point, so Cancel must put the
                      // earlier zone back; dropping the field texts would not be enough.
                      EXPECT_TRUE(m_point->zone.useDefaults);
                      Command(dlg, plat::IDCANCEL);
                  }),
              plat::IDCANCEL);
    const CObsZone& zone = m_point->zone;
    EXPECT_EQ(zone.style, CObsZone::kStyleFixed);
    EXPECT_FALSE(zone.useDefaults);
    EXPECT_EQ(zone.r1, 5000);
    EXPECT_EQ(zone.r2, 1000);
    EXPECT_DOUBLE_EQ(zone.a1, 45.0 * kDeg);
    EXPECT_DOUBLE_EQ(zone.a12, 90.0 * kDeg);
}

TEST_F(DlgTaskPointTest, DefThenOkTakesTheDefaultZone) {
    D dlg(nullptr, m_point);
    EXPECT_EQ(Run(dlg,
                  [&] {
                      Click(dlg, D::kDefaultZoneId);
                      Command(dlg, plat::IDOK);
                  }),
              plat::IDOK);
    EXPECT_EQ(m_point->zone.r1, 3000);
    EXPECT_EQ(m_point->zone.style, CObsZone::kStyleSymmetric);
    EXPECT_TRUE(m_point->zone.useDefaults);
}

TEST_F(DlgTaskPointTest, AFieldThatDoesNotReadKeepsTheDialogOpenWithTheFieldSelected) {
    // Some texts give no number (far, left, high), the others one out of range: a radius of -2 km,
    // a Radius2 of 6 km above the 5 km of Radius1, 400 above 360 degrees, 190 above 180, and 20000
    // m above 10000 m.
    const struct {
        int field;
        const wchar_t* text;
    } cases[] = {
        {D::kRadius1Id, L"far"},      {D::kRadius1Id, L"-2km"},     {D::kRadius2Id, L"6km"},
        {D::kAngle12Id, L"400"},      {D::kAngle1Id, L"190\u00B0"}, {D::kAngle2Id, L"left"},
        {D::kElevationId, L"20000m"}, {D::kElevationId, L"high"},
    };
    D dlg(nullptr, m_point);
    EXPECT_EQ(Run(dlg,
                  [&] {
                      for (const auto& c : cases) {
                          SCOPED_TRACE(c.text);
                          dlg.SetItemText(c.field, c.text);
                          // The focus is moved away first, so finding it on the field afterwards
                          // shows that OK put it there.
                          dlg.GotoDlgCtrl(D::kNameId);
                          Command(dlg, plat::IDOK);
                          QCoreApplication::processEvents();
                          EXPECT_TRUE(dlg.Widget()->isVisible());
                          EXPECT_EQ(dlg.FocusedItem(), c.field);
                          EXPECT_EQ(Selected(dlg, c.field), QString::fromStdWString(c.text));
                          // Nothing was written meanwhile.
                          EXPECT_EQ(m_point->zone.r1, 5000);
                          EXPECT_DOUBLE_EQ(m_point->elev, 1200.0);
                          // All fields go back to readable text, so that the next OK can fail only
                          // on the field of its own case.
                          dlg.SetItemText(D::kRadius1Id, L"5.00km");
                          dlg.SetItemText(D::kRadius2Id, L"1.00km");
                          dlg.SetItemText(D::kAngle12Id, L"90.0\u00B0");
                          dlg.SetItemText(D::kAngle1Id, L"45\u00B0");
                          dlg.SetItemText(D::kAngle2Id, L"180\u00B0");
                          dlg.SetItemText(D::kElevationId, L"1200m");
                      }
                      // Numbers read with '.' whatever the locale; a typed unit counts.
                      dlg.SetItemText(D::kElevationId, L"3000ft");
                      // A number without a unit is read in the unit the field shows, so 2.5 is
                      // 2500 m, while the typed units give 500 m for Radius2 and 3000 * 0.3048 =
                      // 914.4 m for the elevation.
                      dlg.SetItemText(D::kRadius1Id, L"2.5");
                      dlg.SetItemText(D::kRadius2Id, L"500m");
                      dlg.SetItemText(D::kAngle1Id, L"22.5\u00B0");
                      Click(dlg, D::kAreaId);
                      Command(dlg, plat::IDOK);
                  }),
              plat::IDOK);
    const CObsZone& zone = m_point->zone;
    EXPECT_NEAR(m_point->elev, 914.4, 1e-6);
    EXPECT_EQ(zone.r1, 2500);
    EXPECT_EQ(zone.r2, 500);
    EXPECT_DOUBLE_EQ(zone.a1, 22.5 * kDeg);
    EXPECT_TRUE(zone.aat);
    EXPECT_FALSE(zone.line);
    EXPECT_FALSE(zone.useDefaults);
}

TEST_F(DlgTaskPointTest, AnUnknownElevationStaysUnknown) {
    m_point->elev = UnknownValue;
    D dlg(nullptr, m_point);
    EXPECT_EQ(Run(dlg,
                  [&] {
                      // OK has to read the dashes back as an unknown elevation, neither refusing
                      // them like other text without a number nor storing a figure.
                      EXPECT_EQ(dlg.GetItemText(D::kElevationId), L"---m");
                      Command(dlg, plat::IDOK);
                  }),
              plat::IDOK);
    EXPECT_FALSE(IsKnown(m_point->elev));
}

TEST_F(DlgTaskPointTest, WithoutAPointTheFieldsStayEmptyAndOkChangesNothing) {
    D dlg(nullptr, nullptr);
    EXPECT_EQ(Run(dlg,
                  [&] {
                      EXPECT_EQ(dlg.GetItemText(D::kNameId), L"");
                      EXPECT_EQ(dlg.GetItemText(D::kRadius1Id), L"");
                      // With a null point neither button has anything to work on; the dialog must
                      // survive both clicks and still end with IDOK.
                      Click(dlg, D::kDefaultZoneId);
                      Click(dlg, D::kSmallUpId);
                      Command(dlg, plat::IDOK);
                  }),
              plat::IDOK);
}

TEST_F(DlgTaskPointTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size is set before the dialog is constructed, so that it is built for this screen.
        ASSERT_TRUE(plat::Screen::SetSize(w, h));
        D dlg(nullptr, m_point);
        Run(dlg, [&] {
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgTaskPoint_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
    plat::Screen::Reset();
}

} // namespace
