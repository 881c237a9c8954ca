#include "config/symbols/gui/MapSymPainter.h"

#include "config/settings/Settings.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/FinalGlideSym.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/OrientationSym.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/WindSym.h"
#include "core/base/Installed.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Indexes of the settings' fixed drawing fills.
constexpr std::size_t kRedFill = 0;
constexpr std::size_t kWidePenFill = 2;

plat::Brush SolidBrush(Color color) {
    return plat::Brush::Solid(color);
}

// The brush of a fixed drawing fill of the live settings, or a solid one of that colour.
plat::Brush FixedBrush(std::size_t index, Color fallback) {
    if (const CSettings* settings = GetAppSettings()) {
        if (const std::shared_ptr<const plat::Brush> brush =
                settings->drawFills[index].Brush().GetHandle()) {
            return *brush;
        }
    }
    return SolidBrush(fallback);
}

// The pen of a fixed drawing fill of the live settings, or a solid one of that colour and
// width.
plat::Pen FixedPen(std::size_t index, Color fallback, int width) {
    if (const CSettings* settings = GetAppSettings()) {
        if (const std::shared_ptr<const plat::Pen> pen =
                settings->drawFills[index].Pen().GetHandle()) {
            return *pen;
        }
    }
    return plat::Pen{plat::PenStyle::Solid, width, fallback};
}

// Selects the profile's "Symbols" font with its colour and the background the symbol asks
// for: none when transparent, else white.
void SelectSymbolsText(plat::DC& dc, const CMapProfile& profile, bool transparent) {
    profile.fonts[CMapProfile::kFontSymbols].Select(&dc);
    dc.SetBkColor(CMapSymPainter::kWhite);
    dc.SetBkMode(transparent ? plat::BkMode::Transparent : plat::BkMode::Opaque);
}

// The chevrons of the final-glide bar in the selected pen: up to five, each a flat "^" (above
// the bar, for a positive count) or "v" (below it) one fifth of the bar width high, and at six
// and more a flat line beyond them.
void DrawChevrons(plat::DC& dc, const CFinalGlideSym& symbol) {
    const int barWidth = symbol.GetBarWidth();
    const int count = std::min(CFinalGlideSym::kMaxChevronsDrawn, std::abs(symbol.GetChevrons()));
    if (barWidth <= 0 || count == 0) {
        return;
    }
    const ScreenRect& rect = symbol.GetRect();
    const int x = symbol.IsTextOnLeft() ? rect.right - barWidth - 1 : rect.left + 1;
    const int s = symbol.GetChevrons() > 0 ? 1 : -1;
    const int d = barWidth / 5;
    int y = rect.top + (rect.bottom - rect.top) / 2;
    for (int i = 1; i <= count; ++i) {
        y -= s * d;
        if (i < CFinalGlideSym::kMaxChevronsDrawn) {
            const ScreenPoint chevron[3] = {
                {x, y}, {x + barWidth / 2, y - s * d}, {x + barWidth, y}};
            dc.Polyline(chevron, 3);
        } else {
            y -= s * (d / 2 + 1);
            const ScreenPoint line[2] = {{x, y}, {x + barWidth, y}};
            dc.Polyline(line, 2);
        }
    }
}

} // namespace

void CMapSymPainter::DrawPolygon(CPolySym& symbol, plat::DC& dc) {
    symbol.TransformPoints();
    const std::vector<ScreenPoint>& points = symbol.GetScreenPoints();
    if (points.empty()) {
        return;
    }
    const plat::Pen old =
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, symbol.IsTransparent() ? kWhite : kBlack});
    dc.Polygon(points.data(), static_cast<int>(points.size()));
    dc.SelectPen(old);
}

void CMapSymPainter::Draw(COrientationSym& symbol, plat::DC& dc, const CMapProfile& /*profile*/) {
    const bool pending =
        (Installed<MapSymLinks>::Get().PendingRedrawMask() & kOrientationPending) != 0;
    const plat::Brush old =
        dc.SelectBrush(pending ? FixedBrush(kRedFill, kRed) : SolidBrush(kBlack));
    DrawPolygon(symbol, dc);
    dc.SelectBrush(old);
}

void CMapSymPainter::Draw(CAirplaneSym& symbol, plat::DC& dc, const CMapProfile& /*profile*/) {
    const plat::Brush old = dc.SelectBrush(SolidBrush(kBlack));
    DrawPolygon(symbol, dc);
    dc.SelectBrush(old);
}

void CMapSymPainter::Draw(CWindSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const plat::DCState state(dc);
    if (symbol.HasArrow()) {
        dc.SelectBrush(SolidBrush(kBlack));
        DrawPolygon(symbol, dc);
    }
    SelectSymbolsText(dc, profile, symbol.IsTransparent());
    ScreenRect box = symbol.GetRect();
    dc.DrawText(symbol.GetLabel(), box,
                plat::DT_CENTER | plat::DT_BOTTOM | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

void CMapSymPainter::Draw(CFinalGlideSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const plat::DCState state(dc);
    dc.SelectBrush(SolidBrush(kBlack));
    DrawPolygon(symbol, dc);

    dc.SelectPen(FixedPen(kWidePenFill, kBlack, kChevronPenWidth));
    DrawChevrons(dc, symbol);

    SelectSymbolsText(dc, profile, symbol.IsTransparent());
    const ScreenRect& rect = symbol.GetRect();
    const int barWidth = symbol.GetBarWidth();
    const int step = dc.GetTextExtent(symbol.GetLine1()).cy - 2;
    const int top = rect.top + (rect.bottom - rect.top) / 2 - 3 * step / 2;
    const bool left = symbol.IsTextOnLeft();
    const int x = left ? rect.right - barWidth - 3 : rect.left + barWidth + 3;
    const std::wstring* lines[3] = {&symbol.GetLine1(), &symbol.GetLine2(), &symbol.GetLine3()};
    for (int i = 0; i < 3; ++i) {
        const std::wstring& line = *lines[i];
        dc.SetTextColor(i == 0 ? kRed : kBlack);
        const int lineX = left ? x - dc.GetTextExtent(line).cx : x;
        dc.TextOut(lineX, top + i * step, line);
    }
}

plat::Size CMapSymPainter::MeasureText(plat::DC& dc, const CFontDesc& font,
                                       std::wstring_view text) {
    const std::shared_ptr<const plat::Font> handle = font.GetHandle();
    if (!handle) {
        return {};
    }
    const plat::Font old = dc.SelectFont(*handle);
    const plat::Size size = dc.GetTextExtent(text);
    dc.SelectFont(old);
    return size;
}
