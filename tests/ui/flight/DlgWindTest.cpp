/*
 * Drives the wind dialog with clicks, keys, drags and typed texts, and checks its fields, its
 * layer list and the wind store it edits. The fixture fills the edit store with twelve known
 * layers, copies it to the live store and places the aircraft in layer 4. Each test passes its
 * steps to Run, which executes them inside the modal loop, and reads the stores and the recorded
 * message boxes afterwards. Applying writes to the edit store alone. The list runs from high to
 * low, so a layer's row is kUsed - 1 minus its number.
 */
#include "ui/flight/DlgWind.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/WindContainer.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "ui/base/StepButtons.h"
#include "ui/flight/WindGraph.h"
#include "ui/lists/WindListCtrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The wind dialog offscreen over real wind stores ("EditWindContainer" and "WindContainer").

namespace {

using D = CDlgWind;

constexpr double kDeg = kRadiansPerDegree;
// Layers that get a wind, numbered 0 to 11. The store has more, and the first one above them
// serves to check that nothing is written past the used ones.
constexpr int kUsed = 12;
constexpr wchar_t kDegree[] = L"\u00B0";

class DlgWindTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // The drag test depends on this: its first move of 3 pixels each way has to stay below the
        // limit, its moves of 30 and 40 pixels above it.
        m_settings.system.dragLimit = 5;
        m_edit.Reset();
        m_live.Reset();
        const double thickness = m_edit.GetLayerThickness();
        for (int i = 0; i < kUsed; ++i) {
            // Gives each layer its own wind, with directions from -180 to 150 degrees in the
            // signed form the store uses. Layer 4 gets 4 * 30 - 180 = -60 degrees, a wind from
            // 300, and a speed of 6.
            const double direction = ((i * 30) % 360 - 180) * kDeg;
            const double speed = 2.0 + i;
            m_edit.SetLayer(i, WindLayer{45000.0, i * thickness, direction, speed,
                                         speed * std::sin(direction), speed * std::cos(direction)});
        }
        // The altitude lies just above the lower edge of layer 11, the highest one filled. The
        // result is dropped, so the call matters only for its effect on the store, and it stands
        // before CopyFrom so that the live store is copied afterwards.
        m_edit.GetLayerForAltitude((kUsed - 1) * thickness + 1.0);
        m_live.CopyFrom(m_edit);
        // Differs from the 45000.0 of the layers, so a test can tell whether applying a wind has
        // renewed a time stamp.
        m_plane.time = 46000.25;
        m_plane.baroAltitude = 4.5 * thickness; // layer 4
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the dialog; `steps` run inside its modal loop once it is active, after the range it
    // posts itself.
    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps, /*settle=*/true);
    }
    static void Click(const D& dlg, int id) {
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->click();
        // Lets whatever the click has posted be handled before the next check reads the dialog.
        QCoreApplication::processEvents();
    }
    static void Focus(D& dlg, int id) {
        dlg.GotoDlgCtrl(id);
        QCoreApplication::processEvents();
    }
    static void Key(D& dlg, int id, Qt::Key key) {
        QTest::keyClick(dlg.GetDlgItem(id), key);
        QCoreApplication::processEvents();
    }
    // Returns the centre of a row packed as the position of a mouse message. It asks the list for
    // the rectangle, so it does not depend on row height or screen size.
    static plat::LParam RowPoint(const CWindListCtrl& list, int row) {
        ScreenRect r;
        EXPECT_TRUE(list.GetItemRect(row, r)) << row;
        return plat::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Copies all layers of the edit store, the unused ones included, so that comparing two copies
    // also finds a write to a layer that was not selected.
    std::vector<WindLayer> Layers() const {
        std::vector<WindLayer> layers;
        for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
            layers.push_back(m_edit.GetLayer(i));
        }
        return layers;
    }

    CSettings m_settings{L"Settings"};
    // Each ScopedGlobal, like m_useBoxes below, refers to the member declared just before it.
    // Reverse destruction removes the reference first, so the pairs must keep their order.
    ScopedGlobal m_globalSettings{m_settings};
    CWindContainer m_edit{L"EditWindContainer"};
    ScopedGlobal m_globalEdit{m_edit};
    CWindContainer m_live{L"WindContainer"};
    ScopedGlobal m_globalLive{m_live};
    CPlaneData m_plane;
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
};

TEST_F(DlgWindTest, OpensOnTheLayerOfTheAircraft) {
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Wind");
        EXPECT_EQ(dlg.GetTimeout(), 0);
        EXPECT_EQ(dlg.GetItemText(D::kSpeedLabelId), L"Sp. [" + Units()->speed.name + L"]");
        CWindListCtrl& list = *dlg.List();
        ASSERT_EQ(list.GetItemCount(), kUsed);
        // Layer 4 is in row 7, as row 0 shows layer 11.
        const int row = kUsed - 4 - 1;
        EXPECT_EQ(list.GetSelectionMark(), row);
        EXPECT_EQ(list.GetSelectedCount(), 1);
        EXPECT_NE(list.GetItemState(row, LVIS_SELECTED), 0u);
        const WindLayer layer = m_edit.GetLayer(4);
        EXPECT_EQ(dlg.GetItemText(D::kDirectionEditId), FormatBearing(layer.direction, true, true));
        EXPECT_EQ(dlg.GetItemText(D::kSpeedEditId), FormatSpeed(L"%.0f", layer.speed, false));
        const double t = m_edit.GetLayerThickness();
        EXPECT_EQ(dlg.GetItemText(D::kRangeId), FormatAltitude(L"%.0f", 4 * t, true) + L" - " +
                                                    FormatAltitude(L"%.0f", 5 * t, true));
        EXPECT_EQ(dlg.GetFocusedItem(), D::kListId);
    });
}

// The null aircraft state leaves no altitude to choose a layer by, so nothing is selected and the
// fields start empty.
TEST_F(DlgWindTest, WithoutAMapWindowNothingIsPreselected) {
    D dlg(nullptr, nullptr);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.List()->GetSelectedCount(), 0);
        EXPECT_EQ(dlg.GetItemText(D::kDirectionEditId), L"");
        EXPECT_EQ(dlg.GetItemText(D::kRangeId), L"");
    });
}

TEST_F(DlgWindTest, StepsWrapTheDirectionAndClampTheSpeed) {
    // Knots step by 1 and 10.
    const UnitConfig before = *Units();
    UnitConfig knots = before;
    knots.speed.name = L"kts";
    knots.Update();
    SetUnits(knots);
    // Puts the units back when the test ends, also when an ASSERT below returns early. Units are
    // global, so knots would otherwise stay in force for later tests. It holds a reference, which
    // is valid because before is declared first and so outlives it.
    struct Restore {
        const UnitConfig& units;
        ~Restore() { SetUnits(units); }
    } restore{before};
    double small = 0.0;
    double large = 0.0;
    int decimals = 0;
    GetSpeedSteps(small, large, decimals);
    ASSERT_DOUBLE_EQ(small, 1.0);
    ASSERT_DOUBLE_EQ(stepbuttons::LargeStep(small, large), 10.0);
    const std::wstring deg = kDegree;
    // Directions run from 1 to 360, so 360 plus 1 gives 1, and 1 minus 1 gives 360 rather than 0.
    // An empty field counts as 0 and steps back to 359. A unit sign is kept if the text had one
    // and is not added otherwise. Speeds stop at 0. The big step is no plain addition of ten:
    // 9999999999 becomes 10000000000. 400 nines exceed the largest double, about 1.8e308, and stay
    // as typed.
    const struct {
        int edit;
        std::wstring text;
        int button;
        std::wstring result;
    } cases[] = {
        {D::kDirectionEditId, L"360" + deg, D::kSmallPlusId, L"1" + deg},
        {D::kDirectionEditId, L"1" + deg, D::kSmallMinusId, L"360" + deg},
        {D::kDirectionEditId, L"355", D::kBigPlusId, L"5"},
        {D::kDirectionEditId, L"5" + deg, D::kBigMinusId, L"355" + deg},
        {D::kDirectionEditId, L"", D::kSmallMinusId, L"359"},
        {D::kSpeedEditId, L"5", D::kBigMinusId, L"0"},
        {D::kSpeedEditId, L"5", D::kSmallPlusId, L"6"},
        {D::kSpeedEditId, L"20kts", D::kBigPlusId, L"30kts"},
        {D::kSpeedEditId, L"0", D::kSmallMinusId, L"0"},
        {D::kSpeedEditId, L"9999999999", D::kBigPlusId, L"10000000000"},
        {D::kSpeedEditId, std::wstring(400, L'9'), D::kSmallPlusId, std::wstring(400, L'9')},
    };
    D dlg(nullptr, nullptr);
    Run(dlg, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            dlg.SetItemText(c.edit, c.text);
            Focus(dlg, c.edit);
            // GetFocusedItem() names the kind of field the buttons act on, while FocusedItem()
            // below gives the control's id. After the click the edit must still have the focus, or
            // the next click would step something else.
            ASSERT_EQ(dlg.GetFocusedItem(),
                      c.edit == D::kDirectionEditId ? D::kFocusDirection : D::kFocusSpeed);
            Click(dlg, c.button);
            EXPECT_EQ(dlg.GetItemText(c.edit), c.result);
            EXPECT_EQ(dlg.FocusedItem(), c.edit);
        }
        // On the list the buttons step nothing.
        Focus(dlg, D::kListId);
        EXPECT_EQ(dlg.GetFocusedItem(), D::kListId);
        dlg.SetItemText(D::kSpeedEditId, L"5");
        Click(dlg, D::kSmallPlusId);
        EXPECT_EQ(dlg.GetItemText(D::kSpeedEditId), L"5");
    });
}

TEST_F(DlgWindTest, ADragOnTheGraphSetsWhereTheWindComesFrom) {
    // The drag draws where the wind blows to, and the field shows where it comes from, the
    // opposite bearing. A drag of 40 pixels down the screen points south, so the wind is from 360;
    // 30 right and 30 down points south-east, so it is from 315.
    const struct {
        int dx;
        int dy; // screen y, downwards
        int degrees;
    } cases[] = {{0, 40, 360}, {40, 0, 270}, {0, -40, 180}, {-40, 0, 90}, {30, 30, 315}};
    D dlg(nullptr, nullptr);
    Run(dlg, [&] {
        CWindGraph& graph = *dlg.Graph();
        const ScreenRect client = graph.GetClientRect();
        const int cx = client.Width() / 2;
        const int cy = client.Height() / 2;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.degrees);
            // Each case presses at the centre again and releases at its end, so no drag builds on
            // the one before.
            graph.Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MakeLParam(cx, cy));
            // Within the drag limit nothing happens yet.
            graph.Send(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(cx + 3, cy + 3));
            EXPECT_FALSE(graph.IsDragging());
            graph.Send(plat::WM_MOUSEMOVE, plat::MK_LBUTTON,
                       plat::MakeLParam(cx + c.dx, cy + c.dy));
            EXPECT_TRUE(graph.IsDragging());
            EXPECT_EQ(dlg.GetItemText(D::kDirectionEditId), std::to_wstring(c.degrees) + kDegree);
            // Screen y grows downwards, so dy changes its sign for a scale that counts north as
            // positive.
            const double scale = WindGraphScale(c.dx, -c.dy, client.Width());
            EXPECT_EQ(dlg.GetItemText(D::kSpeedEditId), StrPrintf(L"%.0f", scale));
            graph.Send(plat::WM_LBUTTONUP, 0, plat::MakeLParam(cx + c.dx, cy + c.dy));
            EXPECT_FALSE(graph.IsDragging());
        }
    });
}

// Dark pixels inside the graph's frame: the arrow.
int ArrowPixels(CWindGraph& graph) {
    // Handles a pending repaint first, so that the picture shows the texts just set.
    QCoreApplication::processEvents();
    const QImage picture = test::Picture(graph.Widget());
    // Leaves out the border on all sides, since its dark frame pixels would be counted as part of
    // the arrow.
    const int margin = CWindGraph::kInset + 2 * CWindGraph::kCorner;
    int n = 0;
    for (int y = margin; y < picture.height() - margin; ++y) {
        for (int x = margin; x < picture.width() - margin; ++x) {
            n += qGray(picture.pixel(x, y)) < 80 ? 1 : 0;
        }
    }
    return n;
}

TEST_F(DlgWindTest, TheGraphShowsTheWindOfTheFieldsWhenTheyRead) {
    D dlg(nullptr, nullptr);
    Run(dlg, [&] {
        CWindGraph& graph = *dlg.Graph();
        dlg.SetItemText(D::kDirectionEditId, std::wstring(L"270") + kDegree);
        dlg.SetItemText(D::kSpeedEditId, L"20");
        EXPECT_GT(ArrowPixels(graph), 0);
        // One unreadable field is enough to remove the arrow, even though the direction still
        // reads.
        dlg.SetItemText(D::kSpeedEditId, L"fast");
        EXPECT_EQ(ArrowPixels(graph), 0);
    });
}

TEST_F(DlgWindTest, SelectingLayersShowsTheirRange) {
    D dlg(nullptr, nullptr);
    Run(dlg, [&] {
        CWindListCtrl& list = *dlg.List();
        // Rows 2..4 are the layers 9, 8 and 7.
        list.Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, RowPoint(list, 2));
        list.Send(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, RowPoint(list, 4));
        list.Send(plat::WM_LBUTTONUP, 0, RowPoint(list, 4));
        EXPECT_EQ(list.GetSelectedCount(), 3);
        const double t = m_edit.GetLayerThickness();
        EXPECT_EQ(dlg.GetItemText(D::kRangeId), FormatAltitude(L"%.0f", 7 * t, true) + L" - " +
                                                    FormatAltitude(L"%.0f", 10 * t, true));
        // The press showed the layer of the pressed row.
        EXPECT_EQ(dlg.GetItemText(D::kSpeedEditId),
                  FormatSpeed(L"%.0f", m_edit.GetLayer(9).speed, false));

        // The top of the highest used layer closes the range of everything.
        Click(dlg, D::kSelectAllId);
        EXPECT_EQ(list.GetSelectedCount(), kUsed);
        EXPECT_EQ(dlg.GetItemText(D::kRangeId), FormatAltitude(L"%.0f", 0.0, true) + L" - " +
                                                    FormatAltitude(L"%.0f", kUsed * t, true));
        // The message carries layer boundaries, not layer numbers: twelve layers have the
        // boundaries 0 to 12. A pair of -1 means no range, and 13 in the next message is past the
        // last boundary.
        dlg.Send(D::kMsgLayerRange, static_cast<plat::WParam>(-1), -1);
        EXPECT_EQ(dlg.GetItemText(D::kRangeId), L"");
        // Boundaries beyond the used layers show nothing.
        dlg.Send(D::kMsgLayerRange, 3, kUsed + 1);
        EXPECT_EQ(dlg.GetItemText(D::kRangeId), L"");
    });
}

TEST_F(DlgWindTest, AnEntryThatIsNoWindChangesNothing) {
    const std::wstring deg = kDegree;
    // Besides text that is no number, these cover an empty and a negative speed, numbers too large
    // for a double, and 100000, which reads well but is refused as a wind speed. The last two have
    // a good speed and a bad direction.
    const struct {
        std::wstring direction;
        std::wstring speed;
    } cases[] = {
        {L"270" + deg, L"abc"},
        {L"270" + deg, L""},
        {L"270" + deg, L"-5"},
        {L"270" + deg, std::wstring(400, L'9')},
        {L"270" + deg, L"100000"},
        {L"abc", L"20"},
        {std::wstring(400, L'9') + deg, L"20"},
    };
    const std::vector<WindLayer> before = Layers();
    const WindVector lastBefore = m_edit.GetLastWind();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.direction);
        // The boxes are recorded across dialogs of the same test, so they are cleared for each
        // case to keep the count at 2.
        m_boxes.Clear();
        D dlg(nullptr, &m_plane);
        bool stillOpen = false;
        const int result = Run(dlg, [&] {
            Click(dlg, D::kSelectAllId);
            dlg.SetItemText(D::kDirectionEditId, c.direction);
            dlg.SetItemText(D::kSpeedEditId, c.speed);
            Click(dlg, D::kApplyId);
            dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
            QCoreApplication::processEvents();
            // Has to be read inside the steps, because the dialog is no longer running once Run
            // has returned.
            stillOpen = dlg.Widget()->isVisible();
        });
        EXPECT_TRUE(stillOpen); // OK keeps the dialog for the pilot to correct the entry
        EXPECT_EQ(result, plat::IDCANCEL);
        // Apply and OK each check the entry, which makes one box apiece.
        ASSERT_EQ(m_boxes.ShownBoxes().size(), 2u);
        EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Invalid wind entry!");
        EXPECT_EQ(m_boxes.ShownBoxes()[0].type & plat::MB_ICONSTOP, plat::MB_ICONSTOP);
        // One copy taken before the loop serves all cases, since none of them may change the
        // store.
        EXPECT_EQ(Layers(), before);
        EXPECT_EQ(m_edit.GetLastWind(), lastBefore);
    }
}

TEST_F(DlgWindTest, ApplyWritesTheWindIntoEverySelectedLayer) {
    D dlg(nullptr, &m_plane);
    const std::vector<WindLayer> before = Layers();
    Run(dlg, [&] {
        CWindListCtrl& list = *dlg.List();
        // Rows 6 and 7: the layers 5 and 4.
        list.Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, RowPoint(list, 6));
        list.Send(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, RowPoint(list, 7));
        list.Send(plat::WM_LBUTTONUP, 0, RowPoint(list, 7));
        dlg.SetItemText(D::kDirectionEditId, std::wstring(L"90") + kDegree);
        dlg.SetItemText(D::kSpeedEditId, L"36");
        // The steps end without an OK, so the checks below show that Apply alone already writes to
        // the edit store.
        Click(dlg, D::kApplyId);
    });
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
    const double direction = 90.0 * kDeg;
    // The field holds the speed in the display unit and the store in its own, so the entry is
    // divided by the factor. With a factor of 3.6, for example, 36 would be stored as 10.
    const double speed = 36.0 / Units()->speed.factor;
    for (const int i : {4, 5}) {
        SCOPED_TRACE(i);
        const WindLayer layer = m_edit.GetLayer(i);
        // With an aircraft state the layers are stamped 100.0 past its time, here 46100.25. Their
        // lower edges must not change.
        EXPECT_DOUBLE_EQ(layer.time, m_plane.time + 100.0);
        EXPECT_DOUBLE_EQ(layer.lowerEdge, before[static_cast<std::size_t>(i)].lowerEdge);
        EXPECT_NEAR(layer.direction, direction, 1e-12);
        EXPECT_NEAR(layer.speed, speed, 1e-12);
        // For a wind from 90 degrees the sine is 1 and the cosine 0, so the whole speed is in the
        // east part.
        EXPECT_NEAR(layer.east, speed, 1e-9);
        EXPECT_NEAR(layer.north, 0.0, 1e-9);
    }
    // The neighbours on both sides of the selection show that the range is not one layer too wide.
    for (const int i : {3, 6}) {
        EXPECT_EQ(m_edit.GetLayer(i), before[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_NEAR(m_edit.GetLastWind().direction, direction, 1e-12);
    EXPECT_NEAR(m_edit.GetLastWind().speed, speed, 1e-12);
    // The live store is the frame's to replace.
    EXPECT_EQ(m_live.GetLayer(4), before[4]);
}

TEST_F(DlgWindTest, WithoutAMapWindowApplyKeepsTheTimeStamps) {
    D dlg(nullptr, nullptr);
    const std::vector<WindLayer> before = Layers();
    const int result = Run(dlg, [&] {
        Click(dlg, D::kSelectAllId);
        dlg.SetItemText(D::kDirectionEditId, L"200");
        dlg.SetItemText(D::kSpeedEditId, L"10");
        // OK is sent without Apply before it, so OK itself has to write the entry to the selected
        // layers.
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
    });
    EXPECT_EQ(result, plat::IDOK);
    for (int i = 0; i < kUsed; ++i) {
        EXPECT_DOUBLE_EQ(m_edit.GetLayer(i).time, before[static_cast<std::size_t>(i)].time);
        // The typed bearing is stored in signed form, 200 - 360 = -160 degrees.
        EXPECT_NEAR(m_edit.GetLayer(i).direction, -160.0 * kDeg, 1e-12); // 200 degrees
    }
    // Layers above the used ones stay as they were.
    EXPECT_EQ(m_edit.GetLayer(kUsed), before[kUsed]);
}

// Empty fields are no valid wind, but with no layer selected there is nothing to write. OK must
// then close without a box and leave the last wind unknown.
TEST_F(DlgWindTest, OkWithNothingSelectedAndEmptyFieldsCloses) {
    D dlg(nullptr, nullptr);
    const int result =
        Run(dlg, [&] { dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
    EXPECT_FALSE(m_edit.GetLastWind().IsKnown());
}

TEST_F(DlgWindTest, UpAndDownMoveInTheListAndStepInAnEdit) {
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        CWindListCtrl& list = *dlg.List();
        const int row = list.GetSelectionMark();
        Focus(dlg, D::kListId);
        // Down goes to the next row, a lower layer: from row 7 to 8. The two Up keys then lead to
        // row 6, which the mark must keep while the edit is stepped below.
        Key(dlg, D::kListId, Qt::Key_Down);
        EXPECT_EQ(list.GetSelectionMark(), row + 1);
        Key(dlg, D::kListId, Qt::Key_Up);
        Key(dlg, D::kListId, Qt::Key_Up);
        EXPECT_EQ(list.GetSelectionMark(), row - 1);

        // Set only after the list keys, since moving through the list may fill the field with
        // another layer's direction.
        dlg.SetItemText(D::kDirectionEditId, std::wstring(L"100") + kDegree);
        Focus(dlg, D::kDirectionEditId);
        // In an edit, Up adds a small step and Down takes one away: 100 to 101, then back through
        // 100 to 99.
        Key(dlg, D::kDirectionEditId, Qt::Key_Up);
        EXPECT_EQ(dlg.GetItemText(D::kDirectionEditId), std::wstring(L"101") + kDegree);
        Key(dlg, D::kDirectionEditId, Qt::Key_Down);
        Key(dlg, D::kDirectionEditId, Qt::Key_Down);
        EXPECT_EQ(dlg.GetItemText(D::kDirectionEditId), std::wstring(L"99") + kDegree);
        EXPECT_EQ(list.GetSelectionMark(), row - 1);

        // Right moves the focus on, left back.
        Key(dlg, D::kDirectionEditId, Qt::Key_Right);
        // The next control is asked from the dialog, so the test does not fix the order of the
        // controls, only that Left undoes Right.
        const int next = dlg.FocusedItem();
        EXPECT_NE(next, D::kDirectionEditId);
        Key(dlg, next, Qt::Key_Left);
        EXPECT_EQ(dlg.FocusedItem(), D::kDirectionEditId);
    });
}

TEST_F(DlgWindTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // Set before the dialog is built, so that it is created for this screen size; TearDown
        // resets the screen.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr, &m_plane);
        Run(dlg, [&] {
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgWind_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
}

} // namespace
