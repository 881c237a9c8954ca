/*
 * Shows the points of the task being edited, reading them from the global task on each call
 * instead of storing them. GetRowTexts builds what a row says and DrawItem places it on two lines,
 * using fonts and right edges worked out beforehand by SetupFonts and UpdateEdges. Letters typed
 * on a row are kept with that row's number and dropped once another row is selected, which is
 * checked after handled messages and on each read. A drag rewrites the task itself and has it
 * recalculated.
 */
#include "ui/lists/TskListCtrl.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/task/Task.h"
#include "platform/gui/draw/DC.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <cmath>
#include <limits>

namespace {

constexpr Color kTypedRestColour = Rgb(255, 255, 0);

// Measures on a 1 x 1 scratch picture, so sizes are available before the first paint.
plat::Size TextSize(const plat::Font& font, std::wstring_view text) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    plat::DC dc(scratch);
    dc.SelectFont(font);
    return dc.GetTextExtent(text);
}

CTask* EditTask() {
    return FindGlobal<CTask>(L"EditTask");
}

// The time to reach a point cumDist metres from the start at the cross-country speed of the
// set MacCready value: " hh:mm", empty when that speed is not above 0 or nothing is known.
std::wstring TimeText(double cumDist) {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    if (settings == nullptr || !IsKnown(cumDist) || !std::isfinite(cumDist) || cumDist < 0.0) {
        return {};
    }
    const double mc = settings->flightProps.mc;
    double speed = 0.0;
    const double sink = settings->workingPolar.McSpeed(mc, speed);
    // McSpeed returns the sink and fills in the speed to fly. With speed 40, mc 2 and sink 2 this
    // gives 40 * 2 / 4 = 20 m/s, so 36000 m take 1800 s and read " 00:30". With mc 0 the result is
    // 0 or not a number, and the check below returns an empty text.
    const double xcSpeed = speed * mc / (mc + sink);
    if (!std::isfinite(xcSpeed) || !(xcSpeed > 0.0)) {
        return {};
    }
    const double seconds = cumDist / xcSpeed;
    // Converting a double outside the range of int is undefined, so such times are refused before
    // the cast. The negated form also refuses a value that is not a number.
    if (!(seconds < static_cast<double>(std::numeric_limits<int>::max()))) {
        return {};
    }
    const int whole = static_cast<int>(seconds);
    // Seconds are cut off and hours do not wrap at a day: 3659 s read " 01:00" and 90000 s read "
    // 25:00".
    return StrPrintf(L" %02d:%02d", whole / 3600, (whole / 60) % 60);
}

} // namespace

CTskListCtrl::CTskListCtrl() = default;

CTskListCtrl::~CTskListCtrl() {
    Destroy(); // WM_DESTROY must still reach this class: it saves the selection
}

// Fonts come first because RemeasureItems asks MeasureItem for the height that SetupFonts
// computes.
void CTskListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    SetupFonts();
    Fill(false);
    RemeasureItems();
}

void CTskListCtrl::SetupFonts() {
    m_normalFont = ListItemFont();
    plat::FontDesc bold = m_normalFont.Desc();
    bold.weight = 700;
    m_boldFont = plat::Font(bold);
    m_normalH = TextSize(m_normalFont, L"H").cy;
    m_boldH = TextSize(m_boldFont, L"H").cy;
    m_rowHeight = m_normalH + m_boldH;
    m_numberWidth = TextSize(m_normalFont, L"9999km").cx;
    // The edges depend on m_numberWidth, so they follow the measuring.
    UpdateEdges();
}

// Edges are offsets from the row's left side, and the scroll bar's width is taken off whether or
// not a bar shows. With a client width of 240, a bar of 16 and numbers 50 wide, the edges are 224,
// 164 and 104.
void CTskListCtrl::UpdateEdges() {
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_totalEdge = GetClientRect().Width() - scrollBar;
    m_legEdge = m_totalEdge - m_numberWidth - 10;
    m_bearingEdge = m_legEdge - m_numberWidth - 10;
}

int CTskListCtrl::MeasureItem() {
    return m_rowHeight;
}

bool CTskListCtrl::Fill(bool repaint) {
    const CTask* task = EditTask();
    const int count = task != nullptr ? task->GetCount() : 0;
    SetRowCount(count + 1); // the empty last row appends
    const int next = task != nullptr ? task->pendingLeg : 0;
    // Here next may equal count: that is the appending row, and with no task it is row 0, the sole
    // row.
    if (next >= 0 && next <= count) {
        SetSelectionMark(next);
        SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
        SetSelectionMark(-1);
    }
    if (repaint) {
        Invalidate();
    }
    return task != nullptr;
}

CTaskPoint* CTskListCtrl::GetSelectedPoint() const {
    CTask* task = EditTask();
    const int mark = GetSelectionMark();
    if (task == nullptr || mark < 0 || mark >= GetItemCount()) {
        return nullptr;
    }
    return task->GetPoint(mark); // null for the empty last row
}

// Remembers the row selected at this moment, so select the row before setting its letters;
// otherwise the next check takes the letters as belonging elsewhere and clears them.
void CTskListCtrl::SetTypedPrefix(std::wstring prefix) {
    m_typedPrefix = std::move(prefix);
    m_prefixRow = GetNextSelected(-1);
}

const std::wstring& CTskListCtrl::GetTypedPrefix() const {
    ForgetPrefixOnNewSelection();
    return m_typedPrefix;
}

void CTskListCtrl::ForgetPrefixOnNewSelection() const {
    // Selecting another row ends the typing: the letters belong to the row they were typed on.
    const int selected = GetNextSelected(-1);
    // With nothing selected the letters stay, so a passing loss of the selection does not end the
    // typing; it takes a different selected row to do that.
    if (selected >= 0 && selected != m_prefixRow) {
        if (!m_typedPrefix.empty()) {
            m_typedPrefix.clear();
        }
        m_prefixRow = selected;
    }
}

void CTskListCtrl::OnItemMoved(int source, int target) {
    CTask* task = EditTask();
    if (task == nullptr) {
        return;
    }
    const int count = task->GetCount();
    // The appending row has index count and is refused both as source and as target.
    if (source < 0 || source >= count || target < 0 || target >= count || source == target) {
        return;
    }
    // The point is copied out first because removing it ends its place in the task. The target
    // counts after the removal: moving B from 1 to 3 in A B C D leaves A C D, and inserting at 3
    // gives A C D B.
    CTaskPoint moved;
    moved.CopyFrom(*task->GetPoint(source), true);
    task->RemovePoint(source);
    if (CTaskPoint* point = task->InsertPoint(target)) {
        point->CopyFrom(moved, true);
    }
    // Leg and cumulative distances depend on the order, so they are recalculated once the point is
    // back in place.
    task->Recalculate();
    Invalidate();
}

plat::LResult CTskListCtrl::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_DESTROY:
        // Read before the base class handles the message, while the mark still exists;
        // GetLastSelection can then answer after the window has gone.
        m_lastSelection = GetSelectionMark();
        break;
    case plat::WM_SIZE:
        UpdateEdges(); // the dialog places the list after making it
        break;
    case plat::WM_ERASEBKGND:
        if (m_noErase) {
            // A non-zero answer tells the sender that the background is done, so nothing is
            // erased.
            return 1;
        }
        break;
    default:
        break;
    }
    // Handling a message may destroy the window, so the handle is kept beforehand and tested
    // before the selection is asked for again.
    const plat::WindowHandle self = Handle();
    const plat::LResult result = CZelListCtrl::OnMessage(msg, wParam, lParam);
    if (msg != plat::WM_DESTROY && plat::Window::IsWindow(self)) {
        ForgetPrefixOnNewSelection();
    }
    return result;
}

CTskListCtrl::RowTexts CTskListCtrl::GetRowTexts(int row, bool focused) const {
    RowTexts texts;
    const CTask* task = EditTask();
    const int count = task != nullptr ? task->GetCount() : 0;
    if (row < 0 || row >= count) {
        return texts;
    }
    const CTaskPoint& point = *task->GetPoint(row);
    // Row 0 is tested before the last row, so a task of one point reads as its start. With five
    // points the labels are start, 1, 2, 3 and finish.
    if (row == 0) {
        texts.label = LoadStr(45116, L"Start: ");
    } else if (row == count - 1) {
        texts.label = LoadStr(45117, L"Finish: ");
    } else {
        texts.label = StrPrintf(L"%d. ", row);
    }
    if (point.zone.aat) {
        texts.label += L"AAT-";
    }
    const std::wstring& prefix = GetTypedPrefix();
    // The rest of the name is cut by length, without comparing letters: typing "AA" on "Aalen" in
    // row 1 gives the label "1. AA" and the rest "len".
    if (focused && !prefix.empty()) {
        texts.label += prefix;
        if (point.name.size() > prefix.size()) {
            texts.typedRest = point.name.substr(prefix.size());
        }
    } else {
        texts.label += point.name;
    }
    // The start has no leg leading to it, so its figures stay empty and are not drawn.
    if (row > 0) {
        texts.bearing = FormatBearing(point.legBearing, true, false);
        texts.leg = FormatDistance(point.legDist, true);
        texts.total = FormatDistance(point.cumDist, true);
        texts.time = TimeText(point.cumDist);
    }
    return texts;
}

void CTskListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    DrawRowBackground(dc, row, rect, state);
    const RowTexts texts = GetRowTexts(row, (state & LVIS_FOCUSED) != 0);
    if (texts.label.empty()) {
        return; // the empty last row
    }
    // Taken after the background is drawn, so that the row's own text colour returns once the
    // yellow part is written.
    const Color textColour = dc.GetTextColor();
    const int left = rect.left;
    // Widths are measured in the font selected at the time of the call, so the matching font must
    // be selected first.
    const auto rightAligned = [&dc, left](std::wstring_view text, int edge, int y) {
        if (!text.empty()) {
            dc.TextOut(left + edge - dc.GetTextExtent(text).cx, y, text);
        }
    };

    // Lower line: the label in bold, the time to reach the point.
    const int lowerY = (3 * rect.bottom + rect.top - 2 * m_boldH) / 4;
    // lowerY centres the line at three quarters of the row: for a row from 0 to 40 and a bold
    // height of 20 it is (120 - 40) / 4 = 20.
    dc.SelectFont(m_boldFont);
    dc.TextOut(left + 2, lowerY, texts.label);
    if (!texts.typedRest.empty()) {
        const int x = left + 2 + dc.GetTextExtent(texts.label).cx;
        dc.SetTextColor(kTypedRestColour);
        dc.TextOut(x, lowerY, texts.typedRest);
        dc.SetTextColor(textColour);
    }
    dc.SelectFont(m_normalFont);
    rightAligned(texts.time, m_totalEdge, lowerY);

    // Upper line: the leg's bearing and length and the distance from the start.
    const int upperY = (3 * rect.top + rect.bottom - 2 * m_normalH) / 4;
    // upperY is the mirror image, centred at one quarter: the same row with a normal height of 20
    // gives (40 - 40) / 4 = 0.
    rightAligned(texts.bearing, m_bearingEdge, upperY);
    rightAligned(texts.leg, m_legEdge, upperY);
    rightAligned(texts.total, m_totalEdge, upperY);
}
