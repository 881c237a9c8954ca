/*
 * Lists the wind layers in use, turned upside down so that the highest layer is on top. LayerOfRow
 * and RowOfLayer convert between the two numberings, and drawing and the selection report rest on
 * the same count. Input goes to the base class first, which changes the selection; the resulting
 * layer range is then sent to the parent. The row count is set on attaching and by Refill, so a
 * change in the number of used layers needs a Refill to show.
 */
#include "ui/lists/WindListCtrl.h"

#include "core/base/Globals.h"
#include "core/text/Format.h"
#include "live/computer/WindContainer.h"
#include "live/computer/gui/WindDraw.h"
#include "platform/gui/draw/DC.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTextInset = 2;
constexpr int kArrowInset = 4;
constexpr double kArrowScale = 30.0;
// Speeds below this count as calm and get an arrow of length 0.
constexpr double kNoSpeed = 1e-6;
constexpr int kBoldWeight = 700;

} // namespace

CWindContainer* CWindListCtrl::EditWind() {
    return FindGlobal<CWindContainer>(L"EditWindContainer");
}

// Destroys the window while this class's message handling is still in place.
CWindListCtrl::~CWindListCtrl() {
    Destroy();
}

int CWindListCtrl::UsedCount() const {
    const CWindContainer* wind = EditWind();
    return wind != nullptr ? std::clamp(wind->GetTopLayer(), 0, CWindContainer::kLayerCount) : 0;
}

void CWindListCtrl::Refill() {
    SetRowCount(UsedCount());
    Invalidate();
}

// Rows may lag behind the container until the next Refill, so the smaller count bounds the result.
// With 5 layers, row 0 shows layer 4 and row 4 shows layer 0.
int CWindListCtrl::LayerOfRow(int row) const {
    const int count = std::min(GetItemCount(), UsedCount());
    if (row < 0 || row >= count) {
        return -1;
    }
    return count - row - 1;
}

// The same reflection as LayerOfRow, so each undoes the other while the counts stay the same.
int CWindListCtrl::RowOfLayer(int layer) const {
    const int count = std::min(GetItemCount(), UsedCount());
    if (layer < 0 || layer >= count) {
        return -1;
    }
    return count - layer - 1;
}

bool CWindListCtrl::GetSelectedLayers(int& first, int& end) const {
    first = -1;
    end = -1;
    const int count = std::min(GetItemCount(), UsedCount());
    int topRow = -1;
    int bottomRow = -1;
    // Selected rows come from top to bottom: the first found is the highest layer and the last the
    // lowest. Unselected rows in between fall inside the reported range.
    for (int row = GetNextSelected(-1); row >= 0 && row < count; row = GetNextSelected(row)) {
        if (topRow < 0) {
            topRow = row;
        }
        bottomRow = row;
    }
    if (GetSelectionMark() < 0 || topRow < 0) {
        return false;
    }
    // With 5 rows and rows 1 and 2 selected, first is 5 - 2 - 1 = 2 and end is 5 - 1 = 4, meaning
    // layers 2 and 3.
    first = count - bottomRow - 1;
    end = count - topRow;
    return true;
}

void CWindListCtrl::ReportRange() {
    int first = -1;
    int end = -1;
    // The result can be ignored: without a selection both values are -1, which is what the parent
    // is to be told.
    GetSelectedLayers(first, end);
    if (plat::Window* parent = Parent()) {
        parent->Send(kMsgLayerRange, static_cast<plat::WParam>(static_cast<std::intptr_t>(first)),
                     static_cast<plat::LParam>(end));
    }
}

std::wstring CWindListCtrl::DirectionSpeedText(const WindLayer& layer) {
    return FormatBearing(layer.direction, true, true) + FormatSpeed(L"/%02.0f", layer.speed, false);
}

void CWindListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    m_font = ListItemFont();
    plat::FontDesc bold = m_font.Desc();
    bold.weight = kBoldWeight;
    m_boldFont = plat::Font(bold);
    // Rows are set before the remeasuring, and the font before both, since MeasureItem takes the
    // height from it.
    SetRowCount(UsedCount());
    RemeasureItems();
}

int CWindListCtrl::MeasureItem() {
    // Two lines with room between them, as the bold line and the altitude need.
    return 4 + m_font.LineHeight() * 22 / 10;
}

void CWindListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    DrawRowBackground(dc, row, rect, state);
    const int layerIndex = LayerOfRow(row);
    const CWindContainer* wind = EditWind();
    if (layerIndex < 0 || wind == nullptr) {
        return;
    }
    // A copy, so the texts and the arrow of one paint come from the same figures.
    const WindLayer layer = wind->GetLayer(layerIndex);

    const plat::Font oldFont = dc.SelectFont(m_font);
    ScreenRect altitude{rect.left + kTextInset, rect.top, rect.right, rect.bottom - kTextInset};
    dc.DrawText(FormatAltitude(L"%.0f", layer.lowerEdge, true), altitude,
                plat::DT_SINGLELINE | plat::DT_BOTTOM | plat::DT_LEFT | plat::DT_NOPREFIX);
    dc.SelectFont(m_boldFont);
    ScreenRect title{rect.left + kTextInset, rect.top + kTextInset, rect.right, rect.bottom};
    dc.DrawText(DirectionSpeedText(layer), title,
                plat::DT_SINGLELINE | plat::DT_TOP | plat::DT_LEFT | plat::DT_NOPREFIX);
    dc.SelectFont(oldFont);

    // The arrow's square takes the row's height less both insets: 40 in a row of 48. A row too low
    // for it shows the texts alone.
    const int side = rect.Height() - 2 * kArrowInset;
    if (side <= 0) {
        return;
    }
    const ScreenRect square{rect.right - kArrowInset - side, rect.top + kArrowInset,
                            rect.right - kArrowInset, rect.top + kArrowInset + side};
    const double strongest = wind->GetMaxSpeed();
    // The scale of 1 avoids dividing by zero when no layer has wind. With a strongest speed of 10,
    // a layer of 5 gets 5 / 10 * 30 = 15.
    const double scale = strongest > 0.0 ? strongest : 1.0;
    double length = 0.0;
    if (!IsUnknown(layer.speed) && std::isfinite(layer.speed) &&
        std::fabs(layer.speed) >= kNoSpeed) {
        length = layer.speed / scale * kArrowScale;
    }
    DrawWindArrow(dc, square, layer.direction, length);
}

plat::LResult CWindListCtrl::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                       plat::LParam lParam) {
    // Kept from before the base class runs, since its handling may end the window; reports go out
    // after checking that it still exists.
    const plat::WindowHandle self = Handle();
    switch (msg) {
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK: {
        const plat::LResult result = CZelListCtrl::OnMessage(msg, wParam, lParam);
        if (plat::Window::IsWindow(self) && IsMultiSelect()) {
            ReportRange();
        }
        return result;
    }
    case plat::WM_MOUSEMOVE: {
        // Asked before the base class handles the move, so the report depends on the state in
        // which the move arrived.
        const bool ranging = IsCapturing();
        const plat::LResult result = CZelListCtrl::OnMessage(msg, wParam, lParam);
        if (ranging && plat::Window::IsWindow(self)) {
            ReportRange();
        }
        return result;
    }
    case plat::WM_KEYDOWN: {
        // A key that moves the selection moves the range shown with it.
        const plat::LResult result = CZelListCtrl::OnMessage(msg, wParam, lParam);
        // Sent after each key press, whether or not the key changed the selection, so the parent
        // may hear the same range again.
        if (plat::Window::IsWindow(self)) {
            ReportRange();
        }
        return result;
    }
    default:
        break;
    }
    return CZelListCtrl::OnMessage(msg, wParam, lParam);
}
