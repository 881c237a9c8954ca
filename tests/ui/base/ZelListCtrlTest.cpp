/*
 * Drives a list control inside a real dialog with mouse events, key events and window messages,
 * then reads back its selection, scroll position, columns and drop target. The dialog records the
 * list's notifications and can answer them, and that answer decides whether a drag or a
 * tap-and-hold is taken up; the derived list records row moves and searches its names for typed
 * text. Make has to run before the list is used, because only then does it take over the
 * template's control. Points to press are worked out from rectangles the list reports, so they
 * follow its real row height and scroll position. Hold and typing times come from a fake clock set
 * up before the press or key they measure.
 */
#include "ui/base/ZelListCtrl.h"

#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/window/Application.h"
#include "platform/os/Screen.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kListId = 1001;
constexpr int kTemplateId = 9401;
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::Static, plat::IDC_STATIC, 0, L"Rows", plat::DlgRect(4, 2, 100, 8), 0},
    {plat::ControlKind::ListView, kListId, 0, nullptr, plat::DlgRect(4, 12, 152, 120), 0},
    {plat::ControlKind::Button, 1002, 0, L"Next", plat::DlgRect(4, 140, 60, 14), 0},
};
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0, L"List", 160, 170, kControls};

// A dialog holding a list, as the program's list dialogs do: it keeps what the list tells it
// and starts a reordering drag when the list asks.
class Host : public plat::Dialog {
public:
    Host() : plat::Dialog(kTemplateId, nullptr) {}
    // Destroyed while the overrides of this class still apply, so messages sent during the
    // teardown still reach OnMessage here.
    ~Host() override { Destroy(); }
    // Kept in order of arrival. LVN_ITEMCHANGED is left out, though onNotify still gets it.
    std::vector<ListNotify> notes;
    // Runs inside the list's own call, before the answer goes back, so it can still influence the
    // press or move being handled.
    std::function<void(const ListNotify&)> onNotify;
    plat::LResult holdAnswer = 0; // what the dialog answers a tap-and-hold
    // For WM_NOTIFY, lParam carries the address of the list's ListNotify. The note is copied into
    // notes, so the tests can read it after the message has returned.
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == plat::WM_NOTIFY) {
            const auto& note = *reinterpret_cast<const ListNotify*>(lParam);
            EXPECT_EQ(static_cast<int>(wParam), note.idFrom);
            if (note.code != LVN_ITEMCHANGED) {
                notes.push_back(note);
            }
            if (onNotify) {
                onNotify(note);
            }
            // Only a tap-and-hold can get an answer other than 0. With 0 the press goes on and
            // ends as a click; with 1 it ends at the hold.
            return note.code == kListTapAndHold ? holdAnswer : 0;
        }
        return plat::Dialog::OnMessage(msg, wParam, lParam);
    }
    std::vector<ListNotify> Notes(int code) const {
        std::vector<ListNotify> out;
        for (const ListNotify& n : notes) {
            if (n.code == code) {
                out.push_back(n);
            }
        }
        return out;
    }
};

// A list that draws its rows' numbers and keeps what was moved; given names, typed letters
// find the first name from the start row on that begins with them.
class RowList : public CZelListCtrl {
public:
    std::vector<std::pair<int, int>> moved;
    // One name per row, in row order. While it is empty the search falls back to the base class.
    std::vector<std::wstring> names;
    std::vector<std::pair<std::wstring, int>> searches;
    using CZelListCtrl::CheckColumnWidth;

protected:
    // Looks at each row once, from startRow to the end and then round from the top. With six names
    // and "b" from row 5 it tries 5, 0 and 1 and stops at "bravo". The early return for no names
    // also keeps the modulo from dividing by zero; startRow must not be negative, or the index
    // would be too.
    int FindItem(const std::wstring& typed, int startRow) override {
        if (names.empty()) {
            return CZelListCtrl::FindItem(typed, startRow);
        }
        searches.emplace_back(typed, startRow);
        const int count = static_cast<int>(names.size());
        for (int i = 0; i < count; ++i) {
            const int row = (startRow + i) % count;
            if (names[static_cast<std::size_t>(row)].starts_with(typed)) {
                return row;
            }
        }
        // No match: -1 tells the list to leave the selection as it is.
        return -1;
    }

    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override {
        // The background goes first because it fills the whole row; the text is then drawn over it
        // in a copy of the rectangle that starts 4 pixels further in.
        DrawRowBackground(dc, row, rect, state);
        dc.SelectFont(ListItemFont());
        ScreenRect text = rect;
        text.left += 4;
        dc.DrawText(L"Row " + std::to_wstring(row), text,
                    plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
    }
    // Only notes the move. The rows themselves are not reordered, so row numbers mean the same
    // before and after a drop.
    void OnItemMoved(int source, int target) override { moved.emplace_back(source, target); }
};

class ZelListCtrlTest : public ::testing::Test {
protected:
    // Creates the dialog only. Each test makes the list itself, as style and row count differ from
    // one to the next.
    void SetUp() override {
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kTemplate);
        ASSERT_TRUE(host.CreateModeless());
    }
    // The list goes before the dialog that holds it, and the deferred deletions are flushed last,
    // once both have let go of their widgets.
    void TearDown() override {
        list.Destroy();
        host.Destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Make(unsigned style, int rows) {
        ASSERT_TRUE(list.SubclassDlgItem(kListId, host, style));
        list.SetRowCount(rows);
    }
    // The middle of the row in the list's own coordinates, as the mouse events need it. It holds
    // only for the current scroll position, so it is asked for again after scrolling. A failed
    // lookup is an EXPECT because ASSERT cannot be used in a function that returns a value.
    QPoint At(int row, int dx = 0) const {
        ScreenRect r;
        EXPECT_TRUE(list.GetItemRect(row, r)) << row;
        return QPoint((r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2);
    }
    // Starting at -1 includes row 0, and a negative result ends the walk. The rows come out in
    // ascending order whatever order they were tapped in.
    std::vector<int> Selected() const {
        std::vector<int> rows;
        for (int row = list.GetNextSelected(-1); row >= 0; row = list.GetNextSelected(row)) {
            rows.push_back(row);
        }
        return rows;
    }
    QWidget* W() const { return list.Widget(); }

    // Declared before the list, so that it is destructed after it.
    Host host;
    RowList list;
};

TEST_F(ZelListCtrlTest, TakesTheTemplatePlaceAndItsId) {
    // Read before Make, while the id still stands for the template's own control; afterwards it
    // leads to the list.
    const ScreenRect place = host.GetItemRect(kListId);
    Make(0, 5);
    EXPECT_EQ(host.GetDlgItem(kListId), list.Widget());
    EXPECT_EQ(list.ChildId(), kListId);
    const ScreenRect r = list.GetWindowRect();
    EXPECT_EQ(host.GetItemRect(kListId).left, place.left);
    EXPECT_EQ(host.GetItemRect(kListId).Width(), place.Width());
    EXPECT_EQ(host.GetItemRect(kListId).Height(), place.Height());
    EXPECT_EQ(r.Width(), place.Width());
    // Style 0 means multiple selection without check boxes; kSingleSel and kCheckBoxes are the
    // departures from it.
    EXPECT_TRUE(list.IsMultiSelect());
    EXPECT_FALSE(list.HasCheckBoxes());
    // The place can be moved and hidden by id like any control.
    EXPECT_TRUE(host.ShowItem(kListId, false));
    EXPECT_FALSE(list.Widget()->isVisible());
}

TEST_F(ZelListCtrlTest, StylusRangeSelectionFollowsThePressedRow) {
    Make(0, 20);
    QTest::mousePress(W(), Qt::LeftButton, {}, At(3));
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    // The parent heard of the press before the stylus moved on.
    ASSERT_EQ(host.Notes(NM_CLICK).size(), 1u);
    EXPECT_EQ(host.Notes(NM_CLICK)[0].item, 3);
    EXPECT_EQ(host.Notes(NM_CLICK)[0].newState, LVIS_SELECTED);
    EXPECT_EQ(host.Notes(NM_CLICK)[0].oldState, 0u);
    EXPECT_EQ(host.Notes(NM_CLICK)[0].action.y, At(3).y());
    EXPECT_TRUE(list.IsCapturing());

    // The range is worked out anew at each move from the pressed row to the row under the stylus.
    // Going to 7 selects 3 to 7, and coming back to 5 lets 6 and 7 go again.
    QTest::mouseMove(W(), At(7));
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5, 6, 7}));
    QTest::mouseMove(W(), At(5));
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(5));
    EXPECT_FALSE(list.IsCapturing());
    // The mark stays on the row that was pressed, not on row 5 where the stylus was lifted.
    EXPECT_EQ(list.GetSelectionMark(), 3);
    EXPECT_EQ(list.GetItemState(3, LVIS_FOCUSED), LVIS_FOCUSED);

    // A new press starts again from its own row; moves after the release change nothing.
    QTest::mousePress(W(), Qt::LeftButton, {}, At(10));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(10));
    EXPECT_EQ(Selected(), (std::vector<int>{10}));
}

TEST_F(ZelListCtrlTest, ScrollsAboveTheListOnlyForSidewaysSteps) {
    Make(0, 40);
    list.Scroll(10);
    ASSERT_EQ(list.GetTopIndex(), 10);
    // Kept as a fixed point on the screen. Once the list scrolls, At(12) would give another place
    // and the sideways distances below would no longer add up.
    const QPoint press = At(12);
    QTest::mousePress(W(), Qt::LeftButton, {}, press);
    // Held still above the list, or moved straight up: no scrolling.
    QTest::mouseMove(W(), QPoint(press.x(), -4));
    EXPECT_EQ(list.GetTopIndex(), 10);
    QTest::mouseMove(W(), QPoint(press.x(), -30));
    EXPECT_EQ(list.GetTopIndex(), 10);
    // Exactly 5 pixels sideways is not enough; 6 scroll one row.
    QTest::mouseMove(W(), QPoint(press.x() + 5, -4));
    EXPECT_EQ(list.GetTopIndex(), 10);
    // The distance is measured from the last step that scrolled, here still the press: the move to
    // +5 did not shift it, or this one would count as a single pixel.
    QTest::mouseMove(W(), QPoint(press.x() + 6, -4));
    EXPECT_EQ(list.GetTopIndex(), 9);
    // The next step counts from there.
    QTest::mouseMove(W(), QPoint(press.x() + 9, -4));
    EXPECT_EQ(list.GetTopIndex(), 9);
    // The last scroll was at +6, so +9 was only 3 pixels away, while going back to 0 is 6 and
    // scrolls again. Either sideways direction scrolls up, since the stylus is above the list.
    QTest::mouseMove(W(), QPoint(press.x(), -4));
    EXPECT_EQ(list.GetTopIndex(), 8);
    // The range reaches the row now under the stylus, the top one.
    EXPECT_EQ(Selected(), (std::vector<int>{8, 9, 10, 11, 12}));

    // Below the list the same, downwards: the row under the stylus comes into view.
    const int below = list.GetClientRect().Height() + 4;
    QTest::mouseMove(W(), QPoint(press.x() + 20, below));
    const int top = list.GetTopIndex();
    EXPECT_GT(top, 8);
    // Row 12 is still the fixed end. The range has swung from above it to below it, and rows 8 to
    // 11 are no longer selected.
    EXPECT_EQ(Selected().front(), 12);
    EXPECT_GE(Selected().back(), top + list.GetCountPerPage() - 1);
    // Further down but at the same x: the distance to the edge does not count, so the top row
    // stays.
    QTest::mouseMove(W(), QPoint(press.x() + 20, below + 30));
    EXPECT_EQ(list.GetTopIndex(), top);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(press.x() + 20, below + 30));
}

TEST_F(ZelListCtrlTest, ACheckColumnTapTogglesOnlyTheCheckBox) {
    Make(CZelListCtrl::kCheckBoxes, 10);
    ASSERT_TRUE(list.HasCheckBoxes());
    // Row 1 is selected first, so that a tap on a check box can be seen to leave an existing
    // selection alone.
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(1));
    ASSERT_EQ(Selected(), (std::vector<int>{1}));
    const int checkX = list.CheckColumnWidth() / 2;
    const QPoint box(checkX, At(4).y());
    QTest::mousePress(W(), Qt::LeftButton, {}, box);
    // A press on the check box takes no capture. The move to row 8 therefore selects nothing, and
    // the box of row 4 is the one that changes although the stylus is lifted elsewhere.
    EXPECT_FALSE(list.IsCapturing());
    QTest::mouseMove(W(), At(8));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(8));
    EXPECT_TRUE(list.GetCheck(4));
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    QTest::mouseClick(W(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(list.GetCheck(4));
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    // Right of the column a tap selects as usual.
    QTest::mouseClick(W(), Qt::LeftButton, {}, QPoint(list.CheckColumnWidth() + 2, At(4).y()));
    // Two pixels right of the column already count as the row: the selection moves to 4 and its
    // check box stays off.
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    EXPECT_FALSE(list.GetCheck(4));
}

TEST_F(ZelListCtrlTest, TapToggleFlipsOneRowPerTapAndIgnoresMoves) {
    Make(0, 12);
    list.SetTapToggle(true);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(2));
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(5));
    EXPECT_EQ(Selected(), (std::vector<int>{2, 5}));
    host.notes.clear();
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(2));
    EXPECT_EQ(Selected(), (std::vector<int>{5}));
    ASSERT_EQ(host.Notes(NM_CLICK).size(), 1u);
    EXPECT_EQ(host.Notes(NM_CLICK)[0].item, 2);
    // The note carries the state after the tap and the one before it, so a parent can tell a row
    // switched off from one switched on.
    EXPECT_EQ(host.Notes(NM_CLICK)[0].newState, 0u);
    EXPECT_EQ(host.Notes(NM_CLICK)[0].oldState, LVIS_SELECTED);
    // A stroke flips its first row only.
    QTest::mousePress(W(), Qt::LeftButton, {}, At(6));
    // Without capture there is no range to extend, which is why the move to row 9 leaves rows 7 to
    // 9 alone.
    EXPECT_FALSE(list.IsCapturing());
    QTest::mouseMove(W(), At(9));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(9));
    EXPECT_EQ(Selected(), (std::vector<int>{5, 6}));
}

TEST_F(ZelListCtrlTest, DraggingARowOntoAnotherMovesIt) {
    Make(CZelListCtrl::kSingleSel, 10);
    ASSERT_FALSE(list.IsMultiSelect());
    // The list only asks; the drag becomes real when the owner names the source row during this
    // notification.
    host.onNotify = [this](const ListNotify& note) {
        if (note.code == LVN_BEGINDRAG) {
            list.SetDragSource(note.item);
        }
    };
    QTest::mousePress(W(), Qt::LeftButton, {}, At(2));
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    QTest::mouseMove(W(), At(3));
    ASSERT_EQ(host.Notes(LVN_BEGINDRAG).size(), 1u);
    EXPECT_EQ(host.Notes(LVN_BEGINDRAG)[0].item, 2);
    // The move that starts the drag already sets the first target, with no second move needed.
    EXPECT_EQ(list.GetDropTarget(), 3);
    QTest::mouseMove(W(), At(5));
    EXPECT_EQ(list.GetDropTarget(), 5);
    EXPECT_EQ(list.GetItemState(5, LVIS_DROPHILITED), LVIS_DROPHILITED);
    // The highlight follows the target, so the row left behind has to lose it.
    EXPECT_EQ(list.GetItemState(3, LVIS_DROPHILITED), 0u);
    // Off the rows the target stays.
    QTest::mouseMove(W(), QPoint(At(5).x(), -20));
    EXPECT_EQ(list.GetDropTarget(), 5);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(5));
    EXPECT_EQ(list.moved, (std::vector<std::pair<int, int>>{{2, 5}}));
    EXPECT_EQ(list.GetDropTarget(), -1);
    EXPECT_EQ(list.GetItemState(5, LVIS_DROPHILITED), 0u);
    EXPECT_TRUE(host.Notes(NM_CLICK).empty()); // a drag is no click

    // Dropped back on itself: nothing moves.
    list.moved.clear();
    QTest::mousePress(W(), Qt::LeftButton, {}, At(2));
    QTest::mouseMove(W(), At(4));
    // Row 4 was the target for a while, but what counts is where the stylus is lifted: source and
    // target are both 2.
    QTest::mouseMove(W(), At(2));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(2));
    EXPECT_TRUE(list.moved.empty());

    // An owner that does not take up the drag: nothing moves either.
    host.onNotify = nullptr;
    QTest::mousePress(W(), Qt::LeftButton, {}, At(1));
    QTest::mouseMove(W(), At(6));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(6));
    // Nobody answered LVN_BEGINDRAG with SetDragSource, so there is no source row and the release
    // has nothing to move.
    EXPECT_TRUE(list.moved.empty());
    EXPECT_EQ(list.GetDropTarget(), -1);

    // A plain tap selects and is a click.
    host.notes.clear();
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(7));
    EXPECT_EQ(Selected(), (std::vector<int>{7}));
    ASSERT_EQ(host.Notes(NM_CLICK).size(), 1u);
    EXPECT_EQ(host.Notes(NM_CLICK)[0].item, 7);
}

TEST_F(ZelListCtrlTest, RowCountsSelectAllAndEmptyLists) {
    Make(0, 0);
    // Nothing to measure: a press selects nothing, the parent still hears of it.
    QTest::mouseClick(W(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(list.GetSelectedCount(), 0);
    ASSERT_EQ(host.Notes(NM_CLICK).size(), 1u);
    // Item -1 says that the tap hit no row; a parent must check for it before using the index.
    EXPECT_EQ(host.Notes(NM_CLICK)[0].item, -1);

    list.SetRowCount(6);
    EXPECT_EQ(list.SelectAll(true), 6);
    EXPECT_EQ(list.GetSelectedCount(), 6);
    EXPECT_EQ(list.GetSelectionMark(), 0);
    list.SetCheck(1, true);
    // Rows that stay keep their states.
    list.SetRowCount(3);
    // Of the six selected rows the first three remain. Growing to eight adds rows that are not
    // selected, so the count is still 3 afterwards.
    EXPECT_EQ(list.GetSelectedCount(), 3);
    EXPECT_TRUE(list.GetCheck(1));
    list.SetRowCount(8);
    EXPECT_EQ(list.GetSelectedCount(), 3);
    // Returns the number of rows in the list, not of rows changed: 8 here, although only three
    // were selected.
    EXPECT_EQ(list.SelectAll(false), 8);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    // A tap below the last row clears the selection.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // Two pixels above the bottom edge is below the last row only while eight rows do not fill the
    // list.
    QTest::mouseClick(W(), Qt::LeftButton, {}, QPoint(20, list.GetClientRect().Height() - 2));
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST_F(ZelListCtrlTest, ScrollMessagesAndKeysMoveThroughTheRows) {
    Make(CZelListCtrl::kSingleSel, 50);
    const int page = list.GetCountPerPage();
    list.Send(plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.Send(plat::WM_VSCROLL, plat::SB_PAGEDOWN, 0);
    // This needs more than two pages of rows, or the scroll would stop short at the last page.
    // Fifty rows leave room for it.
    EXPECT_EQ(list.GetTopIndex(), 1 + page);
    list.Send(plat::WM_VSCROLL, plat::SB_PAGEUP, 0);
    list.Send(plat::WM_VSCROLL, plat::SB_LINEUP, 0);
    // One line up brought the list from 1 to 0; this second one finds it at the top already and
    // must not go negative.
    list.Send(plat::WM_VSCROLL, plat::SB_LINEUP, 0);
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetFocus();
    QTest::keyClick(W(), Qt::Key_End);
    EXPECT_EQ(Selected(), (std::vector<int>{49}));
    // End scrolls just far enough to show the last page. With a page of 10 rows the top row would
    // be 40.
    EXPECT_EQ(list.GetTopIndex(), 50 - page);
    QTest::keyClick(W(), Qt::Key_Up);
    EXPECT_EQ(Selected(), (std::vector<int>{48}));
}

TEST_F(ZelListCtrlTest, PaintsRowsInTheListColours) {
    Make(CZelListCtrl::kCheckBoxes, 30);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_FOCUSED, LVIS_FOCUSED);
    list.SetCheck(1, true);
    list.SetCheck(2, true);
    const QImage shot = host.Widget()->grab().toImage();
    ASSERT_TRUE(test::WriteSnapshot(shot, "ui_base_list_rows"));
    // The list is grabbed on its own because row rectangles count from its corner, not from the
    // dialog's.
    const QImage rows = list.Widget()->grab().toImage();
    const auto colourAt = [&](int row) {
        ScreenRect r;
        EXPECT_TRUE(list.GetItemRect(row, r));
        // Sampled near the right edge and just below the row's top, away from the text on the
        // left. The mask drops the alpha byte, so plain RGB values can be compared.
        return rows.pixelColor(r.right - 3, r.top + 2).rgb() & 0xFFFFFF;
    };
    // Unselected rows alternate, grey for the even ones and white for the odd ones. Selection
    // overrides this on row 2, while a check mark alone leaves row 1 white.
    EXPECT_EQ(colourAt(0), 0xC0C0C0u);
    EXPECT_EQ(colourAt(1), 0xFFFFFFu);
    EXPECT_EQ(colourAt(2), QApplication::palette().color(QPalette::Highlight).rgb() & 0xFFFFFF);
    EXPECT_EQ(colourAt(4), 0xC0C0C0u);
    // A scroll bar came with more rows than fit.
    EXPECT_LT(list.RowArea().right, list.GetClientRect().right);
}

// ---- columns, typed letters and tap-and-hold ---------------------------------------------------

TEST_F(ZelListCtrlTest, AListWithoutColumnsHasNoHeaderAndNoSidewaysScroll) {
    Make(CZelListCtrl::kSingleSel, 40);
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetHeaderHeight(), 0);
    EXPECT_EQ(list.RowArea().top, 0);
    EXPECT_EQ(list.RowArea().bottom, list.GetClientRect().bottom);
    // Whole rows only: the division drops a row that is cut off at the bottom.
    EXPECT_EQ(list.GetCountPerPage(), list.GetClientRect().Height() / list.GetItemHeight());
    ScreenRect r;
    ASSERT_TRUE(list.GetItemRect(0, r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, list.RowArea().right);
    list.SetFocus();
    QTest::keyClick(W(), Qt::Key_Right);
    EXPECT_EQ(list.GetScrollX(), 0);
    // Typed letters find nothing in a list that does not look: the selection stays.
    list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // No names were given, so the search goes to the base class, which finds nothing.
    QTest::keyClicks(W(), "ab");
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
}

TEST_F(ZelListCtrlTest, HeaderTapsReportTheColumnAndDragsReorderTheTitles) {
    Make(CZelListCtrl::kSingleSel, 30);
    EXPECT_EQ(list.InsertColumn(0, L"One", 40), 0);
    EXPECT_EQ(list.InsertColumn(1, L"Two", 40), 1);
    EXPECT_EQ(list.InsertColumn(2, L"Three", 40), 2);
    ASSERT_GT(list.GetHeaderHeight(), 0);
    EXPECT_EQ(list.RowArea().top, list.GetHeaderHeight());
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{0, 1, 2}));
    // Takes a column's number, not its position, and measures on each call, so it finds the title
    // wherever the last drag has put it.
    const auto title = [&](int column) {
        ScreenRect r;
        EXPECT_TRUE(list.GetHeaderItemRect(column, r));
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    QTest::mouseClick(W(), Qt::LeftButton, {}, title(1));
    ASSERT_EQ(host.Notes(LVN_COLUMNCLICK).size(), 1u);
    EXPECT_EQ(host.Notes(LVN_COLUMNCLICK)[0].subItem, 1);
    // A header tap is no row tap.
    EXPECT_TRUE(host.Notes(NM_CLICK).empty());
    EXPECT_EQ(list.GetSelectedCount(), 0);

    // Dragging "One" onto "Three" puts it there; the tap that became a drag is no click.
    QTest::mousePress(W(), Qt::LeftButton, {}, title(0));
    QTest::mouseMove(W(), title(2));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, title(2));
    // The dragged column takes the target's position and the others close up. Column 0 onto 2
    // turns 0, 1, 2 into 1, 2, 0; dragging it onto 1, which is then first, restores the old order.
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(host.Notes(LVN_COLUMNCLICK).size(), 1u);
    QTest::mousePress(W(), Qt::LeftButton, {}, title(0));
    QTest::mouseMove(W(), title(1));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, title(1));
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{0, 1, 2}));
    // Dropped on itself or off the titles: no change.
    QTest::mousePress(W(), Qt::LeftButton, {}, title(2));
    // Forty pixels below the title is among the rows, so the release finds no title to drop on.
    QTest::mouseMove(W(), title(2) + QPoint(0, 40));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, title(2) + QPoint(0, 40));
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(host.Notes(LVN_COLUMNCLICK).size(), 1u);

    // Orders that are no permutation of the columns are refused.
    EXPECT_FALSE(list.SetColumnOrder({0, 1}));
    // The three refusals are a missing column, a repeated one and a number out of range. The valid
    // order after them is taken as usual.
    EXPECT_FALSE(list.SetColumnOrder({0, 0, 1}));
    EXPECT_FALSE(list.SetColumnOrder({0, 1, 3}));
    EXPECT_TRUE(list.SetColumnOrder({2, 0, 1}));
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{2, 0, 1}));
    list.SetColumnArrow(2, 1);
    list.SetColumnArrow(0, -7);
    list.SetColumnArrow(9, 1); // no such column
    EXPECT_EQ(list.GetColumnArrow(2), 1);
    // Only the sign of the arrow is kept, so -7 reads back as -1.
    EXPECT_EQ(list.GetColumnArrow(0), -1);
    EXPECT_EQ(list.GetColumnArrow(1), 0);
}

TEST_F(ZelListCtrlTest, ColumnsWiderThanTheListScrollSideways) {
    Make(CZelListCtrl::kSingleSel, 40);
    const int width = list.GetClientRect().Width();
    list.InsertColumn(0, L"Wide", width);
    list.InsertColumn(1, L"Wider", width / 2);
    // Read after both columns are in, because their total of one and a half list widths is what
    // brings the sideways bar and shortens the row area.
    const ScreenRect area = list.RowArea();
    // Both bars: the rows end above the sideways one.
    EXPECT_LT(area.bottom, list.GetClientRect().bottom);
    EXPECT_LT(area.right, list.GetClientRect().right);
    EXPECT_EQ(list.GetCountPerPage(), area.Height() / list.GetItemHeight());
    ScreenRect row;
    ASSERT_TRUE(list.GetItemRect(0, row));
    EXPECT_EQ(row.Width(), width + width / 2);

    list.SetFocus();
    QTest::keyClick(W(), Qt::Key_Right);
    EXPECT_GT(list.GetScrollX(), 0);
    ASSERT_TRUE(list.GetItemRect(0, row));
    // Rows and titles shift left by the same amount, so cells stay under their headings.
    EXPECT_EQ(row.left, -list.GetScrollX());
    ScreenRect title;
    ASSERT_TRUE(list.GetHeaderItemRect(1, title));
    EXPECT_EQ(title.left, width - list.GetScrollX());
    // Never past either end.
    list.SetScrollX(100000);
    // The limit is the width of all columns less that of the row area, which the vertical bar has
    // narrowed. With a list of 200 pixels and a bar of 15, the columns take 300 and the furthest
    // scroll is 300 - 185 = 115.
    EXPECT_EQ(list.GetScrollX(), width + width / 2 - area.Width());
    list.SetScrollX(-5);
    EXPECT_EQ(list.GetScrollX(), 0);
    const QImage shot = host.Widget()->grab().toImage();
    EXPECT_TRUE(test::WriteSnapshot(shot, "ui_base_list_columns"));
}

TEST_F(ZelListCtrlTest, TypedLettersGatherAndStartAgainAfterASecond) {
    test::FakeClock clock(5000);
    Make(CZelListCtrl::kSingleSel, 6);
    // Six names for the six rows; the search returns an index into this list as the row.
    list.names = {L"alpha", L"bravo", L"bristol", L"charlie", L"brig", L"delta"};
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetSelectionMark(0);
    list.SetFocus();
    QTest::keyClick(W(), Qt::Key_B);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_EQ(list.GetItemState(1, LVIS_FOCUSED), LVIS_FOCUSED);
    // Exactly the reset time still counts as the same word; it takes one millisecond more to start
    // afresh, as below.
    clock.Advance(CZelListCtrl::kTypeResetMs);
    QTest::keyClick(W(), Qt::Key_R);
    QTest::keyClick(W(), Qt::Key_I);
    // "bri" from the focused row on: the focused "bravo" no longer fits, "bristol" does.
    EXPECT_EQ(list.GetTypedText(), L"bri");
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    // "brig" is looked for from the focused row 2, which no longer fits, and is found at row 4.
    QTest::keyClick(W(), Qt::Key_G);
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    // A second later the letters start again; the same first letter moves on to the next.
    clock.Advance(CZelListCtrl::kTypeResetMs + 1);
    QTest::keyClick(W(), Qt::Key_B);
    EXPECT_EQ(list.GetTypedText(), L"b");
    // A first letter searches from the row after the focused one, here 4 + 1. Otherwise repeating
    // a letter would stay on the same row. Row 5 does not fit and the search wraps round to
    // "bravo".
    EXPECT_EQ(list.searches.back(), (std::pair<std::wstring, int>{L"b", 5}));
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    // Nothing found: nothing happens.
    QTest::keyClick(W(), Qt::Key_X);
    // The clock has not moved, so the letter joined the "b" before it, and no name begins with
    // "bx".
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
}

TEST_F(ZelListCtrlTest, AHeldRowTellsTheParentOnceTheHoldTimeHasPassed) {
    test::FakeClock clock(1000);
    Make(CZelListCtrl::kSingleSel, 10);
    const auto holds = [&] { return host.Notes(kListTapAndHold); };
    // Plays the hold timer by hand. The message only makes the list look at the clock, so the time
    // has to be advanced first.
    const auto tick = [&] { list.Send(plat::WM_TIMER, CZelListCtrl::kHoldTimerId, 0); };

    // Ignored by the parent: the release is the usual click.
    QTest::mousePress(W(), Qt::LeftButton, {}, At(4));
    clock.Advance(CTapAndHold::kHoldMs - 1);
    tick();
    EXPECT_TRUE(holds().empty());
    clock.Advance(1);
    tick();
    ASSERT_EQ(holds().size(), 1u);
    EXPECT_EQ(holds()[0].item, 4);
    EXPECT_EQ(holds()[0].action.y, At(4).y());
    // Another tick after the hold must not report it twice; the count is checked again after the
    // release.
    tick();
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(4));
    EXPECT_EQ(holds().size(), 1u);
    EXPECT_EQ(host.Notes(NM_CLICK).size(), 1u);

    // Taken up by the parent: the press ends there, no click and no drag follow.
    host.notes.clear();
    host.holdAnswer = 1;
    // The owner would take up a drag here, so the missing drag below comes from the hold having
    // ended the press, not from an owner that ignores it.
    host.onNotify = [this](const ListNotify& note) {
        if (note.code == LVN_BEGINDRAG) {
            list.SetDragSource(note.item);
        }
    };
    QTest::mousePress(W(), Qt::LeftButton, {}, At(2));
    clock.Advance(CTapAndHold::kHoldMs);
    tick();
    ASSERT_EQ(holds().size(), 1u);
    QTest::mouseMove(W(), At(6));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(6));
    EXPECT_TRUE(host.Notes(NM_CLICK).empty());
    EXPECT_TRUE(host.Notes(LVN_BEGINDRAG).empty());
    EXPECT_TRUE(list.moved.empty());
    // The press had selected row 2 before the hold was reached, and that selection stays.
    EXPECT_EQ(Selected(), (std::vector<int>{2}));

    // A quick tap, a stroke, or a press below the rows: no hold.
    host.notes.clear();
    QTest::mousePress(W(), Qt::LeftButton, {}, At(3));
    clock.Advance(100);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(3));
    QTest::mousePress(W(), Qt::LeftButton, {}, At(3));
    // One pixel beyond the slop makes it a stroke, and waiting the full hold time afterwards does
    // not turn it back into a hold.
    QTest::mouseMove(W(), At(3) + QPoint(0, CTapAndHold::Slop() + 1));
    clock.Advance(CTapAndHold::kHoldMs);
    tick();
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(3));
    // With a single row left, the point near the bottom edge lies below the rows.
    list.SetRowCount(1);
    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(20, list.GetClientRect().Height() - 2));
    clock.Advance(CTapAndHold::kHoldMs);
    tick();
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(20, list.GetClientRect().Height() - 2));
    EXPECT_TRUE(holds().empty());

    // A hold the timer missed is still told at the release.
    QTest::mousePress(W(), Qt::LeftButton, {}, At(0));
    // No tick is sent this time, so the release itself has to notice that the hold time has
    // passed.
    clock.Advance(CTapAndHold::kHoldMs + 200);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(0));
    EXPECT_EQ(holds().size(), 1u);
}

} // namespace
