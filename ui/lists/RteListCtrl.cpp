/*
 * Shows the stored routes without keeping copies of them: a row number is used directly as an
 * index into the route container, which is looked up afresh for each use. Attaching the list works
 * out the fonts and the row height first, then sets the row count and has the rows measured.
 * Painting reads the route again and passes it through the member task, whose class text becomes
 * the row's first line.
 */
#include "ui/lists/RteListCtrl.h"

#include "core/base/Globals.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/draw/DC.h"

#include <QImage>
#include <algorithm>
#include <string>

namespace {

// Text heights are measured on a scratch picture: the fonts are known before any paint.
int TextHeight(const plat::Font& font, std::wstring_view text) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    plat::DC dc(scratch);
    dc.SelectFont(font);
    return dc.GetTextExtent(text).cy;
}

CRteContainer* Routes() {
    return FindGlobal<CRteContainer>(L"RteContainer");
}

} // namespace

// The separator goes in front of a name once some text exists, so a skipped point leaves no stray
// one. Five points T, A, (unnamed), B, L give "A- B"; a route of two points or fewer gives an
// empty text.
std::wstring CRteListCtrl::PointsText(const CRte& route) {
    std::wstring text;
    for (int i = 1; i < route.GetCount() - 1; ++i) {
        const CWp* point = route.GetPoint(i);
        if (point == nullptr || point->name.View().empty()) {
            continue;
        }
        if (!text.empty()) {
            text += L"- ";
        }
        text += point->name.View();
    }
    return text;
}

CRteListCtrl::CRteListCtrl() : m_copyTask(L"RteCopyTask") {}

// Destroys the window while this class's overrides are still in force; in the base destructor they
// would no longer be reached.
CRteListCtrl::~CRteListCtrl() {
    Destroy();
}

void CRteListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    SetupFonts();
    Fill(false);
    RemeasureItems();
}

void CRteListCtrl::SetupFonts() {
    m_normalFont = ListItemFont();
    plat::FontDesc small = m_normalFont.Desc();
    // Heights are negative here, so "greater" means smaller type: -20 becomes -12, while -12 would
    // become -7 and is held at -9.
    small.height = small.height * 6 / 10;
    if (small.height > -9) {
        small.height = -9; // a smaller font cannot be read on the handheld
    }
    m_smallFont = plat::Font(small);
    m_smallLine = TextHeight(m_smallFont, L"Hg");
    m_normalLine = TextHeight(m_normalFont, L"Hg");
    // Room for class text and name in the normal font, two small lines of turnpoints, and the
    // 2-pixel inset DrawItem leaves above and below.
    m_rowHeight = 4 + 2 * m_smallLine + 2 * m_normalLine;
}

int CRteListCtrl::MeasureItem() {
    return m_rowHeight;
}

bool CRteListCtrl::Fill(bool repaint) {
    const CRteContainer* routes = Routes();
    SetRowCount(routes != nullptr ? routes->GetCount() : 0);
    SetSelectionMark(0);
    SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (repaint) {
        Invalidate();
    }
    return routes != nullptr;
}

CRte* CRteListCtrl::GetSelectedRoute() const {
    const CRteContainer* routes = Routes();
    const int mark = GetSelectionMark();
    // The row count dates from the last Fill, so the mark is checked against the container's
    // present count as well.
    if (routes == nullptr || mark < 0 || mark >= routes->GetCount() || mark >= GetItemCount()) {
        return nullptr;
    }
    return routes->GetAt(mark);
}

void CRteListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    DrawRowBackground(dc, row, rect, state);
    const CRteContainer* routes = Routes();
    if (routes == nullptr || row < 0 || row >= routes->GetCount()) {
        return;
    }
    const CRte* route = routes->GetAt(row);
    if (route == nullptr) {
        return;
    }
    const std::wstring points = PointsText(*route);
    m_copyTask.FromRoute(*route); // classifies the route

    ScreenRect area{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    dc.SelectFont(m_normalFont);
    ScreenRect line = area;
    dc.DrawText(m_copyTask.classText, line, plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    area.top += m_normalLine;
    if (!route->name.empty()) {
        line = area;
        dc.DrawText(route->name, line, plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        area.top += m_normalLine;
    }
    dc.SelectFont(m_smallFont);
    dc.DrawText(points, area, plat::DT_WORDBREAK | plat::DT_NOPREFIX);
}
