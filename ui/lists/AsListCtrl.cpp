/*
 * Lists the airspaces at a map point and lets the user mark them as switched off. Filling copies
 * the records from the global airspace store into the list's own rows, and drawing reads those
 * copies. Marks change only the copies until they are applied, which writes the user's two codes
 * back to the store by record. Fonts, row height and column positions are worked out once the
 * control is attached.
 */
#include "ui/lists/AsListCtrl.h"

#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/Clock.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <algorithm>
#include <new>

namespace {

constexpr int kMargin = 2;

// Text heights are measured on a scratch picture: the fonts are known before any paint.
int TextHeight(const plat::Font& font, std::wstring_view text) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    plat::DC dc(scratch);
    dc.SelectFont(font);
    return dc.GetTextExtent(text).cy;
}

// Separates the two marks the user can set here from other deactivation values a record may carry.
bool IsUserCode(std::int32_t value) {
    return value == CAsListCtrl::kDeactivateToday || value == CAsListCtrl::kDeactivateAlways;
}

} // namespace

CAsListCtrl::CAsListCtrl() = default;

CAsListCtrl::~CAsListCtrl() {
    Destroy();
}

// Looked up anew on each call and possibly null, so callers test the result.
CAirspaceContainer* CAsListCtrl::Container() {
    return FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
}

void CAsListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    // The fonts give the row height, so this must come before the items are remeasured.
    SetupFonts();
    SetRowCount(0);
    RemeasureItems();
}

void CAsListCtrl::SetupFonts() {
    m_font = ListItemFont();
    plat::FontDesc bold = m_font.Desc();
    bold.weight = 700;
    m_boldFont = plat::Font(bold);
    // Four text lines, the first in bold, plus the margin of 2 above and below: with heights of 14
    // and 15 for bold, 4 + 42 + 15 = 61 pixels.
    m_rowHeight = 4 + 3 * TextHeight(m_font, L"H") + TextHeight(m_boldFont, L"H");

    const int width = GetClientRect().Width();
    // The second and third columns start at one and two thirds of the width: 240 pixels give 80
    // and 160.
    m_column2 = width / 3;
    m_column3 = 2 * width / 3;
    m_scrollBarWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width leaves room for a vertical scroll bar, and the test avoids a second column if one
    // is already there.
    if (GetColumnCount() == 0) {
        InsertColumn(0, L"Name", std::max(0, width - m_scrollBarWidth));
    }
}

int CAsListCtrl::MeasureItem() {
    // The height is -1 until the fonts are set up; the base class answers until then.
    return m_rowHeight > 0 ? m_rowHeight : CZelListCtrl::MeasureItem();
}

void CAsListCtrl::Fill(const GeoPoint& point, const CPlaneData* plane) {
    m_rows.clear();
    SetRowCount(0);
    if (const CAirspaceContainer* store = Container(); store != nullptr && store->IsOpen()) {
        // Both corners are the same point, so the area searched has no extent.
        const GeoRect area{point.lat, point.lat, point.lon, point.lon};
        try {
            m_rows = store->FindNear(&area, plane);
        } catch (const std::bad_alloc&) {
            m_rows.clear(); // too many to hold: an empty list rather than a part of it
        }
    }
    SetRowCount(static_cast<int>(m_rows.size()));
    if (!m_rows.empty()) {
        // The mark is set along with the selected state because marking a deactivation goes by the
        // selection mark.
        SetSelectionMark(0);
        SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    Invalidate();
}

const AirspaceInfo* CAsListCtrl::GetRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        return nullptr;
    }
    return &m_rows[static_cast<std::size_t>(row)];
}

void CAsListCtrl::SetSelectedDeactivation(std::int32_t value) {
    const int mark = GetSelectionMark();
    if (mark < 0 || mark >= static_cast<int>(m_rows.size())) {
        return;
    }
    // Only the list's copy changes here.
    m_rows[static_cast<std::size_t>(mark)].deactivation = value;
    Invalidate();
}

void CAsListCtrl::ApplyDeactivations() {
    CAirspaceContainer* store = Container();
    if (store == nullptr) {
        return;
    }
    // Taken once, so all rows written in this pass get the same time.
    const double now = plat::NowUtcOle();
    for (const AirspaceInfo& row : m_rows) {
        // A timed deactivation made elsewhere would be restarted by writing it again.
        if (IsUserCode(row.deactivation)) {
            store->SetDeactivation(row.record, row.deactivation, now);
        }
    }
}

std::vector<std::wstring> CAsListCtrl::GetRowLines(int row) const {
    const AirspaceInfo* info = GetRow(row);
    const CAirspaceContainer* store = Container();
    if (info == nullptr) {
        return {};
    }
    std::wstring typeText;
    std::wstring classText;
    CAirspaceContainer::FormatType(typeText, classText, info->typeByte);
    std::wstring upper;
    std::wstring upperAlt;
    std::wstring lower;
    std::wstring lowerAlt;
    // Without a store the limits stay empty, but the four lines are still returned.
    if (store != nullptr) {
        store->FormatLimit(upper, upperAlt, info->upperKind, info->upper);
        store->FormatLimit(lower, lowerAlt, info->lowerKind, info->lower);
    }
    std::wstring name = info->Name();
    // Any positive value shows as off, so timed deactivations do too, not just the user's two
    // codes.
    if (info->deactivation > 0) {
        name += L" " + LoadStr(kOffId, L"OFF");
    }
    return {name, typeText + L" " + upper + L" " + upperAlt,
            classText + L" " + lower + L" " + lowerAlt,
            LoadStr(kDistId, L"Dist: ") +
                CAirspaceContainer::FormatHorizontalDistance(info->horizontalDistance) + L", " +
                LoadStr(kVertDistId, L"Vert.dist: ") +
                CAirspaceContainer::FormatVerticalDistance(info->verticalDistance, true)};
}

void CAsListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    // Drawn before the checks, so a row without data still gets its background.
    DrawRowBackground(dc, row, rect, state);
    const AirspaceInfo* info = GetRow(row);
    const CAirspaceContainer* store = Container();
    if (info == nullptr || store == nullptr) {
        return;
    }
    // Without the no-prefix flag an ampersand in an airspace name would be taken as an underline
    // mark.
    constexpr unsigned kLine = plat::DT_SINGLELINE | plat::DT_NOPREFIX;
    dc.SelectFont(m_boldFont);
    // The first line is as high as the bold font and the others as the normal one, so the steps
    // down the row differ.
    const int h1 = dc.GetTextExtent(L"H").cy;
    dc.SelectFont(m_font);
    const int h2 = dc.GetTextExtent(L"H").cy;
    const int x0 = rect.left + kMargin;
    const int y0 = rect.top + kMargin;
    // The name column ends where the scroll bar begins when the list is full.
    const int right =
        GetColumnCount() > 0 ? rect.left + GetColumnWidth(0) : rect.right - m_scrollBarWidth;
    const auto text = [&](std::wstring_view s, int x, int y, int r, unsigned format) {
        // The right edge never falls left of the start, even in a very narrow list, and the height
        // suits the taller font.
        ScreenRect cell{x, y, std::max(x, r), y + std::max(h1, h2)};
        dc.DrawText(s, cell, kLine | format);
    };

    dc.SelectFont(m_boldFont);
    text(info->Name(), x0, y0, right, 0);
    if (info->deactivation > 0) {
        // Shares the name's line, set against its right edge.
        text(LoadStr(kOffId, L"OFF"), x0, y0, right, plat::DT_RIGHT);
    }

    std::wstring typeText;
    std::wstring classText;
    CAirspaceContainer::FormatType(typeText, classText, info->typeByte);
    std::wstring limit;
    std::wstring altitude;
    dc.SelectFont(m_font);
    const int c2 = rect.left + m_column2;
    const int c3 = rect.left + m_column3;
    int y = y0 + h1;
    text(typeText, x0, y, c2, 0);
    store->FormatLimit(limit, altitude, info->upperKind, info->upper);
    text(limit, c2, y, c3, 0);
    text(altitude, c3, y, right, 0);

    y += h2;
    text(classText, x0, y, c2, 0);
    store->FormatLimit(limit, altitude, info->lowerKind, info->lower);
    text(limit, c2, y, c3, 0);
    text(altitude, c3, y, right, 0);

    y += h2;
    // One running text rather than three cells, so it may use the full width of the row.
    text(LoadStr(kDistId, L"Dist: ") +
             CAirspaceContainer::FormatHorizontalDistance(info->horizontalDistance) + L", " +
             LoadStr(kVertDistId, L"Vert.dist: ") +
             CAirspaceContainer::FormatVerticalDistance(info->verticalDistance, true),
         x0, y, rect.right, 0);
}
