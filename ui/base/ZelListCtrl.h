#pragma once

#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/Font.h"
#include "platform/gui/window/Window.h"

#include "ui/base/TapAndHold.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QScrollBar;
namespace plat {
class DC;
class Dialog;
} // namespace plat

// What a list tells its parent with WM_NOTIFY (wParam: the list's id, lParam: a pointer to this
// record, valid during the call): the list-view notification record.
struct ListNotify {
    plat::WindowHandle from = plat::kNoWindow;
    int idFrom = 0;
    int code = 0;
    int item = -1;
    int subItem = 0;
    unsigned newState = 0;
    unsigned oldState = 0;
    unsigned changed = 0; // kListItemState when the states are given
    ScreenPoint action;   // the stylus position of a click, in the list's client pixels
    plat::LParam lParam = 0;
};

// Notification codes and row states, with the system's values.
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;
inline constexpr int LVN_ITEMCHANGED = -101;
inline constexpr int LVN_BEGINDRAG = -109;
// Columns and a header row: a list with columns shows a header row (tapping a column's title
// sends LVN_COLUMNCLICK with subItem = the column; dragging a title onto another reorders the
// columns); rows scroll sideways when the columns are wider than the list.
inline constexpr int LVN_COLUMNCLICK = -108;
inline constexpr int kListTapAndHold = 1000; // WM_NOTIFY code a tap-and-hold on a row sends
inline constexpr unsigned LVIS_FOCUSED = 0x0001;
inline constexpr unsigned LVIS_SELECTED = 0x0002;
inline constexpr unsigned LVIS_DROPHILITED = 0x0008;
inline constexpr unsigned LVIS_CHECKED = 0x2000;   // the check box's state image
inline constexpr unsigned kListItemState = 0x0008; // LVIF_STATE

// The base of every list of the program (waypoints, routes, task points, actions, keys, menu,
// navigation boxes, airspaces, colours, wind layers, languages): an owner-data, owner-drawn list
// of rows with what a stylus-only handheld needs on top of a plain list view.
//
// - Rows are the owner's data: the list knows their count and each row's states (selected,
//   focused, drop-highlighted, checked); DrawItem paints a row, in the colours every list of
//   the program uses (DrawRowBackground) and the settings font "ListItem".
// - Single-selection lists (kSingleSel): a press selects the row under the stylus; dragging it
//   further than kBeginDragPixels sends LVN_BEGINDRAG, and when the owner answers with
//   SetDragSource the rows under the stylus are highlighted as drop targets; a release on
//   another row calls OnItemMoved (source, target). A click without a drag sends NM_CLICK.
// - Multi-selection lists: a press selects exactly the pressed row and dragging the stylus
//   selects the range from it (scrolling a row per sideways step of more than 5 pixels while
//   the stylus is above or below the list); in tap-toggle mode each tap flips one row instead.
//   Each press sends NM_CLICK before the press handling returns. With check boxes
//   (kCheckBoxes), a tap in the check column toggles the check box and nothing else.
//
// Subclasses override PreSubclassWindow (calling the base first, RemeasureItems last),
// MeasureItem, DrawItem and OnItemMoved. A dialog places the list at a ListView place of its
// template with SubclassDlgItem. User-interface thread only.
class CZelListCtrl : public plat::Window {
public:
    // Styles.
    static constexpr unsigned kSingleSel = 0x0004; // LVS_SINGLESEL
    static constexpr unsigned kCheckBoxes = 0x10000;
    // A press becomes a drag when the stylus moves further than this (either way).
    static constexpr int kBeginDragPixels = 4;
    // The sideways step that scrolls one row while the stylus is above or below the list.
    static constexpr int kScrollStepPixels = 5;

    CZelListCtrl() = default;
    ~CZelListCtrl() override;

    // The list as a child window of `parent`.
    bool Create(plat::Window* parent, const ScreenRect& rect, int id, unsigned style);
    // The list in the place of the dialog's ListView control `id`.
    bool SubclassDlgItem(int id, plat::Dialog& dialog, unsigned style);

    unsigned GetStyle() const { return m_style; }
    bool IsMultiSelect() const { return m_multiSelect; }
    bool HasCheckBoxes() const { return m_hasCheckBoxes; }

    // The owner-data row count. The states of rows that stay are kept; with 0 everything is
    // repainted.
    void SetRowCount(int count);
    int GetItemCount() const { return static_cast<int>(m_states.size()); }

    // Geometry, in client pixels.
    int GetItemHeight() const { return m_itemHeight; }
    int GetTopIndex() const { return m_top; }
    // Whole rows that fit (at least 1).
    int GetCountPerPage() const;
    // The row's rectangle (it may lie outside the visible part); false for no such row.
    bool GetItemRect(int row, ScreenRect& rect) const;
    // The row at a point, -1 for none.
    int HitTest(int x, int y) const;
    // Scrolls as little as needed for the row to be wholly visible.
    bool EnsureVisible(int row);
    // Scrolls by rows (negative: up).
    void Scroll(int rows);
    // The area rows are drawn in (the client area without the scroll bar).
    ScreenRect RowArea() const;

    // Row states (LVIS_*): row -1 means every row. Changes are repainted and reported to the
    // parent with LVN_ITEMCHANGED.
    unsigned GetItemState(int row, unsigned mask) const;
    bool SetItemState(int row, unsigned state, unsigned mask);
    bool GetCheck(int row) const { return GetItemState(row, LVIS_CHECKED) != 0; }
    bool SetCheck(int row, bool check) {
        return SetItemState(row, check ? LVIS_CHECKED : 0, LVIS_CHECKED);
    }
    int GetSelectionMark() const { return m_selectionMark; }
    int SetSelectionMark(int row);
    int GetSelectedCount() const;
    // The first selected row after `after` (-1: from the start); -1 when none.
    int GetNextSelected(int after) const;
    void RedrawItems(int first, int last);

    // Selection mark to row 0, then every row selected or cleared; returns the row count.
    int SelectAll(bool select);
    // Asks MeasureItem for the row height again and lays the rows out anew.
    void RemeasureItems();

    void SetTapToggle(bool on) { m_tapToggle = on; }
    bool GetTapToggle() const { return m_tapToggle; }
    // Single-selection lists: the row being dragged (from the owner's LVN_BEGINDRAG handling);
    // a negative row also clears the drop target.
    void SetDragSource(int row);
    int GetDragSource() const { return m_dragSource; }
    int GetDropTarget() const { return m_dropTarget; }
    bool IsCapturing() const { return m_capturing; }

    // Columns (none by default: a list without columns has no header row and draws its rows
    // across the whole width). Widths are in pixels.
    int InsertColumn(int column, std::wstring title, int width); // returns its index
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    std::wstring GetColumnTitle(int column) const;
    // The columns in display order (the header's order array); SetColumnOrder refuses anything
    // but a permutation of every column.
    std::vector<int> GetColumnOrder() const;
    bool SetColumnOrder(const std::vector<int>& order);
    void SetColumnArrow(int column, int arrow); // 1 up, -1 down, 0 none
    int GetColumnArrow(int column) const;
    int GetHeaderHeight() const;                 // 0 without columns
    int GetScrollX() const { return m_scrollX; } // sideways scroll in pixels
    void SetScrollX(int x);
    // The sum of the column widths.
    int GetTotalColumnWidth() const;
    // A column's title rectangle in the header (client pixels, with the sideways scroll);
    // false for no such column.
    bool GetHeaderItemRect(int column, ScreenRect& rect) const;

    // The letters typed so far (cleared after kTypeResetMs without a letter).
    const std::wstring& GetTypedText() const { return m_typed; }
    static constexpr std::uint32_t kTypeResetMs = 1000;
    // The timer that watches a press for a tap-and-hold while the stylus is down.
    static constexpr std::uintptr_t kHoldTimerId = 0x7A48;

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

    // The font rows are drawn in: the settings' "ListItem" font, the default font without
    // settings.
    static plat::Font ListItemFont();

protected:
    // The list is made: the base reads the styles and measures the rows.
    virtual void PreSubclassWindow();
    // The height of a row in pixels; the base: a line of the list font and 4 pixels.
    virtual int MeasureItem();
    // Paints one row (rect: the row without the check column); `state` holds its LVIS_ states.
    // The base paints the background (DrawRowBackground) and nothing else.
    virtual void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state);
    // A dragged row was dropped on another row. The base does nothing.
    virtual void OnItemMoved(int source, int target);
    // Typed letters: the list gathers them (reset after kTypeResetMs without a letter,
    // plat::TickCount) and selects, focuses and shows the row FindItem returns (-1: nothing
    // happens). startRow: for a first letter the row after the focused one (so that the same
    // letter again moves on), for further letters the focused row itself. The base finds
    // nothing.
    virtual int FindItem(const std::wstring& typed, int startRow);
    // The search most lists make: the first row from startRow on (wrapping round) whose text,
    // compared without regard to case, begins with the typed text; -1 for none.
    int FindRowWithPrefix(const std::wstring& typed, int startRow,
                          const std::function<std::wstring(int row)>& textOf) const;
    // A tap on a column's title. The base tells the parent (LVN_COLUMNCLICK); a list that
    // handles the tap itself returns true and the parent hears nothing.
    virtual bool OnColumnClick(int column);

    // The colours of the program's lists: a selected, drop-highlighted or drop-target row in the
    // system highlight colours, other rows white (odd rows) or light grey 0xC0C0C0 (even rows);
    // a focused row gets a dotted frame. The DC's text colour is set to match and its
    // background made transparent.
    void DrawRowBackground(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) const;
    // The same with the colour of an unmarked row given by the list (a marked row still takes
    // the highlight colours), text black.
    void DrawRowBackground(plat::DC& dc, int row, const ScreenRect& rect, unsigned state,
                           Color fill) const;

    // Range selection by stylus (see the class comment); returns the row under the stylus, -1
    // when no row can be measured.
    int SelectRangeTo(int x, int y, bool press);
    // The width of the check column (taps left of it hit the check box), 0 without check boxes.
    int CheckColumnWidth() const;

private:
    void OnPress(int x, int y);
    void OnMove(int x, int y);
    void OnRelease(int x, int y);
    void OnKey(unsigned key);
    // The list view's own handling of a press, a move and a release.
    void PlainPress(int x, int y);
    void PlainMove(int x, int y);
    void PlainRelease(int x, int y);
    void Paint(plat::DC& dc, const ScreenRect& area);
    void SetTop(int top);
    void UpdateScrollBar();
    plat::LResult Notify(ListNotify& record);
    void FocusFrame(plat::DC& dc, const ScreenRect& rect, Color text) const;
    // Header row.
    bool OnHeaderPress(int x, int y);
    void OnHeaderMove(int x, int y);
    void OnHeaderRelease(int x, int y);
    int HeaderHitTest(int x) const;
    void PaintHeader(plat::DC& dc);
    void DrawArrow(plat::DC& dc, const ScreenRect& cell, int arrow) const;
    void NormaliseScrollX();
    // Typed letters and the tap-and-hold watch.
    void OnChar(char32_t c);
    int FocusedRow() const;
    void StartHold(int x, int y);
    void CheckHold();
    void EndHold();
    void NotifyClick(int code, int row, unsigned newState, unsigned oldState, int x, int y);
    void ChangeState(int row, unsigned state, unsigned mask, bool notify);
    void SelectOnly(int row);
    void ClearDropTarget();

    unsigned m_style = 0;
    bool m_capturing = false;
    bool m_multiSelect = false;
    bool m_hasCheckBoxes = false;
    bool m_tapInCheckColumn = false;
    int m_anchor = -1;
    int m_rangeFirst = -1;
    int m_rangeLast = -1;
    ScreenRect m_client;
    ScreenPoint m_lastScroll;
    bool m_tapToggle = false;
    int m_dragSource = -1;
    int m_dropTarget = -1;

    std::vector<unsigned> m_states;
    int m_itemHeight = 16;
    int m_top = 0;
    int m_selectionMark = -1;
    // The single-selection list's own press: where it began and whether it became a drag.
    bool m_pressed = false;
    bool m_dragging = false;
    ScreenPoint m_pressPoint;
    int m_pressRow = -1;
    QPointer<QScrollBar> m_scrollBar;
    QPointer<QScrollBar> m_hScrollBar;

    struct Column {
        std::wstring title;
        int width = 0;
        int arrow = 0;
    };
    std::vector<Column> m_columns;
    std::vector<int> m_columnOrder;
    int m_scrollX = 0;
    // A press on the header: the column pressed, where, and whether it became a drag.
    bool m_headerActive = false;
    int m_headerPress = -1;
    ScreenPoint m_headerPressPoint;
    bool m_headerDragging = false;
    std::wstring m_typed;
    std::uint32_t m_lastTypeTick = 0;
    CTapAndHold m_hold;
    int m_holdRow = -1;
    bool m_holdTimer = false;
    bool m_holdReported = false;
    // The parent answered the hold: the press is over, its release is no click.
    bool m_holdTaken = false;
    bool m_settingScroll = false;
    bool m_rowEndedSelected = true; // SelectRangeTo's row ended selected
};
