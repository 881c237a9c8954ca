/*
 * Draws a terrain colour scheme as a vertical altitude scale and edits the colour of its marked
 * row. PreSubclassWindow sets the measures, fills the rows and has them remeasured; from then on
 * DrawItem reads colours and altitudes from the scheme each time a row is painted, so nothing is
 * cached here. Rows run opposite to entries, and RowToEntry converts at each access to the scheme.
 * The selection mark names the one row whose colour is read or set, while GetSelectedRange looks
 * at the whole selection.
 */
#include "ui/colours/ColorListCtrl.h"

#include "config/style/ColorScheme.h"
#include "core/geo/DisplayMetrics.h"
#include "core/text/Format.h"
#include "platform/gui/draw/DC.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace {

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;

Color HighlightColour() {
    // The palette belongs to the GUI application; without one a fixed colour stands in.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0x800000;
    }
    return plat::QColorToColor(
        QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

} // namespace

CColorListCtrl::~CColorListCtrl() {
    Destroy();
}

void CColorListCtrl::SetScheme(CColorScheme* scheme) {
    m_scheme = scheme;
    if (IsCreated()) {
        Invalidate();
    }
}

void CColorListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    SetupColumns();
    Fill();
    // Last, because MeasureItem returns the row height that SetupColumns has just worked out.
    RemeasureItems();
}

// The division rounds down: a client height of 320 gives rows of 6 pixels and leaves 20 unused.
// Below 200 pixels the minimum of 4 takes over and the rows no longer all fit.
void CColorListCtrl::SetupColumns() {
    // The scale needs no header: the rows span the whole width (one column as wide as the
    // list), all 50 of them in the list's height.
    m_rowHeight = std::max(kMinRowHeight, GetClientRect().Height() / kRowCount);
    m_markerWidth = ScaleX(5);
    m_swatchWidth = ScaleX(20);
}

int CColorListCtrl::MeasureItem() {
    return m_rowHeight;
}

void CColorListCtrl::Fill() {
    SetRowCount(kRowCount);
    const int lowest = EntryToRow(0);
    // Index -1 addresses all rows, so an earlier selection is cleared before the lowest entry gets
    // its own.
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetItemState(lowest, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetSelectionMark(lowest);
    if (IsCreated()) {
        Invalidate();
    }
}

double CColorListCtrl::EntryAltitude(int entry) const {
    return m_scheme != nullptr ? m_scheme->EntryAltitude(entry) : 0.0;
}

Color CColorListCtrl::GetRowColour(int row) const {
    if (m_scheme == nullptr || row < 0 || row >= kRowCount) {
        return kWhite;
    }
    return m_scheme->GetColor(RowToEntry(row));
}

Color CColorListCtrl::GetSelectedColour() const {
    // A missing mark (-1) needs no test here: GetRowColour answers white for it.
    return GetRowColour(GetSelectionMark());
}

void CColorListCtrl::SetSelectedColour(Color colour) {
    const int row = GetSelectionMark();
    if (m_scheme == nullptr || row < 0 || row >= kRowCount) {
        return;
    }
    m_scheme->SetColor(RowToEntry(row), colour);
    // One row is enough, because DrawItem also redraws the parts of neighbouring labels that cross
    // it.
    RedrawItems(row, row);
}

double CColorListCtrl::GetSelectedAltitude() const {
    if (m_scheme == nullptr) {
        return 0.0;
    }
    const int row = GetSelectionMark();
    return EntryAltitude(row >= 0 && row < kRowCount ? RowToEntry(row) : 0);
}

void CColorListCtrl::GetSelectedRange(double& lowAltitude, double& highAltitude, int& lowEntry,
                                      int& highEntry) const {
    // The search starts with the limits crossed: with a top altitude of 5000, low is 5000 and high
    // is -5000. If no selected row moves them they are still crossed after the loop, which is how
    // an empty selection is recognised.
    lowAltitude = EntryAltitude(kRowCount - 1);
    highAltitude = -lowAltitude;
    int lowRow = kRowCount - 1;
    int highRow = 0;
    for (int row = GetNextSelected(-1); row >= 0; row = GetNextSelected(row)) {
        if (row >= kRowCount) {
            break;
        }
        const double altitude = EntryAltitude(RowToEntry(row));
        if (altitude < lowAltitude) {
            lowAltitude = altitude;
            lowRow = row;
        }
        if (altitude > highAltitude) {
            highAltitude = altitude;
            highRow = row;
        }
    }
    if (lowAltitude > highAltitude) {
        lowAltitude = highAltitude;
    }
    lowEntry = RowToEntry(lowRow);
    highEntry = RowToEntry(highRow);
}

void CColorListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    const bool marked = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    const ScreenRect marker{rect.left, rect.top, rect.left + m_markerWidth, rect.bottom};
    dc.FillRect(marker, marked ? HighlightColour() : kWhite);
    const ScreenRect swatch{marker.right, rect.top, marker.right + m_swatchWidth, rect.bottom};
    dc.FillRect(swatch, GetRowColour(row));
    if ((state & LVIS_FOCUSED) != 0) {
        const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Dot, 1, kBlack});
        const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Null());
        dc.Rectangle(ScreenRect{marker.left, rect.top, swatch.right, rect.bottom});
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
    }

    // The scale right of the swatch. A label is centred on its row's top edge and so reaches
    // into the rows around it: each row paints its own strip and every label that crosses it,
    // clipped to the strip, so that a row repainted alone keeps its neighbours' labels whole.
    const ScreenRect strip{swatch.right, rect.top, rect.right, rect.bottom};
    if (strip.IsEmpty()) {
        return;
    }
    dc.SetClipRect(&strip);
    dc.FillRect(strip, kWhite);
    dc.SelectFont(ListItemFont());
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.SetTextColor(kBlack);
    const int textHeight = dc.GetTextMetrics().height;
    // Rows to look at on either side. With text 14 high and rows of 6, 14 / 12 + 1 gives 2: the
    // label two rows below starts 5 pixels under this row's top and so still crosses it.
    const int reach = textHeight / (2 * std::max(1, rect.Height())) + 1;
    for (int other = std::max(0, row - reach); other <= std::min(kRowCount - 1, row + reach);
         ++other) {
        const int entry = RowToEntry(other);
        if (entry % kLabelEvery != 0) {
            continue;
        }
        // The other row's top is worked out from this one, which relies on all rows having the
        // same height; rows above give a negative offset.
        const int top = rect.top + (other - row) * rect.Height();
        const int bottom = top + rect.Height();
        // Two pixels clear of the row's top and bottom, but at least one pixel high: in a row of 4
        // the tick covers only the third pixel line.
        const ScreenRect tick{strip.left, top + 2, strip.left + m_markerWidth,
                              std::max(top + 3, bottom - 2)};
        dc.FillRect(tick, kBlack);
        ScreenRect label{tick.right, top - textHeight / 2, rect.right, bottom + textHeight / 2};
        dc.DrawText(FormatAltitude(L"%.0f", EntryAltitude(entry), true), label,
                    plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    }
    // A clip left in place would also cut whatever is drawn next through this dc.
    dc.SetClipRect(nullptr);
}
