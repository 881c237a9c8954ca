// The drawing half of the waypoint container: symbols and labels on the map.

#include "config/settings/Settings.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/geo/DisplayMetrics.h"
#include "core/geo/MapProjection.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/gui/WaypointStyleImages.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The marker of a waypoint when too many are visible for their images: RGB 0000FF.
constexpr Color kMarkerColor = 0x00FF0000;
// The label boxes without live settings: the colours of their drawing fills 6 and 7.
constexpr Color kReachableColor = 0x0000FF00;    // RGB 00FF00
constexpr Color kReachableMc0Color = 0x0000C0FF; // RGB FFC000
// Drawing fills 6 and 7 of the settings.
constexpr int kReachableFill = 5;
constexpr int kReachableMc0Fill = 6;

// The two label lines of a waypoint, made by its label style. kindsUpTo limits the column
// kinds (the symbol pass writes only names, codes and elevations).
struct LabelLines {
    std::wstring first;
    std::wstring second;
};

LabelLines MakeLabelLines(const CWp& wp, const LabelStyleValue& style, int kindsUpTo) {
    const auto text = [&](int kind) {
        return kind >= CWp::kColumnName && kind <= kindsUpTo ? wp.GetColumnText(kind, style.len)
                                                             : std::wstring();
    };
    LabelLines lines{text(style.label1), text(style.label2)};
    if (style.singleLine && !lines.second.empty()) {
        lines.first += L":" + lines.second;
        lines.second.clear();
    }
    return lines;
}

// The label style of the waypoint's style; none for a style outside the table.
const LabelStyleValue* LabelStyleOf(const CMapProfile& profile, const CWp& wp) {
    if (wp.style < 0 || wp.style >= CMapProfile::kWaypointStyleCount) {
        return nullptr;
    }
    return &profile.waypointSettings[static_cast<std::size_t>(wp.style)];
}

// The label offset right of the waypoint's position.
int LabelOffset() {
    return Installed<WaypointStyleImages>::Get().IconSize() / 2 + ScaleX(2);
}

void DrawLines(plat::DC& dc, const LabelLines& lines, int x, int y, int textHeight) {
    if (!lines.first.empty()) {
        dc.TextOut(x, y - textHeight, lines.first);
    }
    if (!lines.second.empty()) {
        dc.TextOut(x, y, lines.second);
    }
}

void SelectLabelFill(plat::DC& dc, bool reachable) {
    if (const CSettings* settings = GetAppSettings()) {
        settings->drawFills[reachable ? kReachableFill : kReachableMc0Fill].Select(&dc);
        return;
    }
    const Color color = reachable ? kReachableColor : kReachableMc0Color;
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, color});
    dc.SelectBrush(plat::Brush::Solid(color));
}

// Selects the profile's waypoint font and measures a line of it.
int SelectWaypointFont(plat::DC& dc, const CMapProfile& profile) {
    profile.fonts[CMapProfile::kFontWaypoints].Select(&dc);
    return dc.GetTextExtent(L"Hg").cy;
}

// Walks the list down from index as a walk over every entry would, visiting only the entries
// of inside (ascending list indexes): a stretch of entries outside the box is passed in one
// step. Before each step goOn() is asked; when it says no, index names the entry the next
// call starts at. A finished walk leaves index at -1.
template <class GoOn, class Visit>
void WalkDown(const std::vector<int>& inside, int& index, GoOn goOn, Visit visit) {
    auto next = std::upper_bound(inside.begin(), inside.end(), index);
    while (index >= 0) {
        if (!goOn()) {
            return;
        }
        if (next != inside.begin() && *(next - 1) == index) {
            --next;
            visit(index);
            --index;
        } else {
            index = next != inside.begin() ? *(next - 1) : -1;
        }
    }
}

} // namespace

void CWpContainer::DrawWaypoints(plat::DC& dc, const GeoRect& box, const CMapProjection& projection,
                                 int& index) const {
    const CMapProfile* selected = m_profile.load();
    if (selected == nullptr) {
        return;
    }
    const std::uint32_t start = plat::TickCount();
    const CMapProfile& profile = *selected;
    const plat::DCState keep(dc);
    dc.SetBkMode(plat::BkMode::Transparent);
    const int textHeight = SelectWaypointFont(dc, profile);
    const int labelOffset = LabelOffset();
    const int marker = ScaleX(2);
    const bool images = m_visibleCount < profile.waypointMaxVisible;
    WaypointStyleImages& imageList = Installed<WaypointStyleImages>::Get();

    // Only the waypoints in the box are looked at.
    std::vector<int> inside;
    IndexesInBox(box, inside);
    index = std::min(index, GetCount() - 1);
    const auto goOn = [start] { return MsSince(start) <= kDrawSliceMs; };
    WalkDown(inside, index, goOn, [&](int i) {
        const CWp* wp = At(i);
        if (wp == nullptr || !Inside(*wp, box)) {
            return;
        }
        int x = 0;
        int y = 0;
        projection.ToScreen(wp->lon, wp->lat, x, y);
        if (images) {
            const double direction =
                IsUnknown(wp->rwdir) ? UnknownValue : wp->rwdir - m_mapRotation;
            imageList.Draw(dc, wp->style, direction, x, y);
        } else {
            dc.FillRect(ScreenRect{x - marker, y - marker, x + marker + 1, y + marker + 1},
                        kMarkerColor);
        }
        const LabelStyleValue* style = LabelStyleOf(profile, *wp);
        if (style == nullptr || m_labelScale > style->zoom) {
            return;
        }
        DrawLines(dc, MakeLabelLines(*wp, *style, CWp::kColumnElevation), x + labelOffset, y,
                  textHeight);
    });
}

void CWpContainer::DrawLabels(plat::DC& dc, const GeoRect& box, const CMapProjection& projection,
                              const CMapProfile& profile, int& index,
                              const std::vector<int>* order) const {
    if (m_profile == nullptr) {
        return;
    }
    const std::uint32_t start = plat::TickCount();
    const plat::DCState keep(dc);
    dc.SetBkMode(plat::BkMode::Transparent);
    const int textHeight = SelectWaypointFont(dc, profile);
    const int labelOffset = LabelOffset();
    const int count = GetCount();

    const auto drawLabel = [&](int i) {
        if (i < 0 || i >= count) {
            return;
        }
        const CWp* wp = At(i);
        if (wp == nullptr || !Inside(*wp, box)) {
            return;
        }
        const LabelStyleValue* style = LabelStyleOf(profile, *wp);
        if (style == nullptr || m_labelScale > style->zoom) {
            return;
        }
        int x = 0;
        int y = 0;
        projection.ToScreen(wp->lon, wp->lat, x, y);
        x += labelOffset;
        const LabelLines lines = MakeLabelLines(*wp, *style, CWp::kColumnFrequency);

        const WpNavValues nav = wp->GetNav();
        if (!IsUnknown(nav.arrAltMc0) && nav.arrAltMc0 >= 0.0 && (style->col1 || style->col2)) {
            SelectLabelFill(dc, !IsUnknown(nav.arrAlt) && nav.arrAlt >= 0.0);
            // Each width only where its flag asks for a box: measuring lays the text out.
            const int w1 =
                style->col1 && !lines.first.empty() ? dc.GetTextExtent(lines.first).cx : 0;
            const int w2 =
                style->col2 && !lines.second.empty() ? dc.GetTextExtent(lines.second).cx : 0;
            const auto box4 = [&](int top, int bottom, int width) {
                dc.RoundRect(ScreenRect{x - 2, top, x + width + 2, bottom}, 4, 4);
            };
            if (style->col1 && style->col2 && w1 > 0 && w2 > 0) {
                box4(y - textHeight, y + textHeight, std::max(w1, w2));
            } else {
                if (style->col1 && w1 > 0) {
                    box4(y - textHeight, y, w1);
                }
                if (style->col2 && w2 > 0) {
                    box4(y, y + textHeight, w2);
                }
            }
        }
        DrawLines(dc, lines, x, y, textHeight);
    };

    const auto goOn = [start] { return MsSince(start) <= kDrawSliceMs; };
    if (order == nullptr) {
        // The list walked down from index; only the waypoints in the box are looked at.
        std::vector<int> inside;
        IndexesInBox(box, inside);
        index = std::min(index, count - 1);
        WalkDown(inside, index, goOn, drawLabel);
        return;
    }
    const int positions = static_cast<int>(order->size());
    index = std::min({index, count - 1, positions - 1});
    for (; index >= 0; --index) {
        if (!goOn()) {
            return;
        }
        drawLabel((*order)[static_cast<std::size_t>(index)]);
    }
}
