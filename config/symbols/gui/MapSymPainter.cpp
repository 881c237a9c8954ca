#include "config/symbols/gui/MapSymPainter.h"

#include "config/symbols/gui/NavBoxPainter.h"

#include "config/settings/Settings.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/DragSym.h"
#include "config/symbols/FileSym.h"
#include "config/symbols/FinalGlideSym.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/OrientationSym.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/SimArrowSym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "config/symbols/WindSym.h"
#include "config/symbols/ZoomSym.h"
#include "core/base/Installed.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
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

// A text on one line in the rectangle, at its top: centred when narrower than the rectangle,
// else from 2 pixels inside its left edge; clipped to the rectangle.
void DrawLineIn(plat::DC& dc, const std::wstring& text, const ScreenRect& rect, int top) {
    ScreenRect box{rect.left, top, rect.right, rect.bottom};
    constexpr unsigned kFormat = plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_TOP;
    if (dc.GetTextExtent(text).cx < rect.right - rect.left) {
        dc.DrawText(text, box, kFormat | plat::DT_CENTER);
    } else {
        box.left += 2;
        dc.DrawText(text, box, kFormat | plat::DT_LEFT);
    }
}

// The text with its top-left corner at origin, turned counter-clockwise by escapement tenths
// of a degree, in the font and colour, on the background colour when opaque. The device
// context has no turned fonts; its painter is turned for this one text.
void DrawTurnedText(plat::DC& dc, const plat::Font& font, Color color, bool opaque,
                    Color background, const ScreenPoint& origin, int escapement,
                    const std::wstring& text) {
    QPainter* painter = dc.Painter();
    if (painter == nullptr || !dc.IsValid() || text.empty()) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->setFont(font.QtFont());
    painter->setPen(plat::ColorToQColor(color));
    painter->setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter->setBackground(QBrush(plat::ColorToQColor(background)));
    painter->translate(origin.x, origin.y);
    painter->rotate(-escapement / 10.0);
    const QFontMetrics metrics(font.QtFont());
    painter->drawText(QPoint(0, metrics.ascent()), QString::fromStdWString(text));
    painter->restore();
}

// The colour of the live settings' font "ToolZoom", or black without settings.
Color ToolZoomColor() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->fonts.toolZoom.GetColor() : CMapSymPainter::kBlack;
}

// The colour of the settings' red drawing fill, or plain red without settings.
Color FixedRed() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->drawFills[kRedFill].GetBrushColor()
                               : CMapSymPainter::kRed;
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

void CMapSymPainter::Draw(CNavBoxSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    CNavBoxPainter::Draw(symbol, dc, profile);
}

void CMapSymPainter::Draw(CFileSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const plat::DCState state(dc);
    ScreenRect rect = symbol.GetRect();
    dc.FillRect(rect, kBlack);
    profile.fonts[CMapProfile::kFontSymbols].Select(&dc);
    dc.SetTextColor(kWhite);
    dc.SetBkColor(kBlack);
    dc.SetBkMode(symbol.IsTransparent() ? plat::BkMode::Transparent : plat::BkMode::Opaque);
    dc.DrawText(CFileSym::Text(), rect,
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

void CMapSymPainter::Draw(CTaskSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const plat::DCState state(dc);
    const ScreenRect& rect = symbol.GetRect();
    profile.fonts[CMapProfile::kFontSymbols].Select(&dc);
    if (symbol.IsTransparent()) {
        dc.SetBkMode(plat::BkMode::Transparent);
        dc.SetTextColor(kBlack);
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kBlack});
        dc.SelectBrush(plat::Brush::Null());
        dc.Rectangle(rect);
    } else {
        dc.SetBkMode(plat::BkMode::Opaque);
        dc.SetBkColor(kBlack);
        dc.SetTextColor(kWhite);
        dc.FillRect(rect, kBlack);
    }
    const int top = rect.top + 2;
    DrawLineIn(dc, symbol.GetTaskLabel(), rect, top);
    ScreenRect below{rect.left, top + dc.GetTextExtent(symbol.GetTaskLabel()).cy, rect.right,
                     rect.bottom};
    dc.DrawText(symbol.GetTaskTime(), below,
                plat::DT_CENTER | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

void CMapSymPainter::Draw(CWarnSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const plat::DCState state(dc);
    const ScreenRect& rect = symbol.GetRect();
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.FillRect(rect, symbol.GetFillColor());
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kBlack});
    dc.SelectBrush(plat::Brush::Null());
    dc.Rectangle(rect);
    dc.Rectangle(ScreenRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1});

    profile.fonts[CMapProfile::kFontNavBoxLine1].Select(&dc);
    dc.SetTextColor(kBlack);
    const int top = rect.top + 2;
    DrawLineIn(dc, symbol.GetWarnLine1(), rect, top);
    const int second = top + dc.GetTextExtent(L"X").cy;
    profile.fonts[CMapProfile::kFontNavBoxLine2].Select(&dc);
    dc.SetTextColor(kBlack);
    DrawLineIn(dc, symbol.GetWarnLine2(), rect, second);
}

void CMapSymPainter::Draw(CZoomSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const int barWidth = symbol.GetScaleBarWidth();
    if (barWidth < 0) {
        return;
    }
    const plat::DCState state(dc);
    dc.SelectPen(FixedPen(kWidePenFill, kBlack, kScalePenWidth));
    profile.fonts[CMapProfile::kFontSymbols].Select(&dc);
    const bool waiting =
        profile.zoomKind == 0 &&
        (Installed<MapSymLinks>::Get().PendingRedrawMask() & CZoomSym::kZoomPending) != 0;
    dc.SetTextColor(waiting ? FixedRed() : ToolZoomColor());
    dc.SetBkColor(kWhite);
    dc.SetBkMode(symbol.IsTransparent() ? plat::BkMode::Transparent : plat::BkMode::Opaque);
    ScreenRect rect = symbol.GetRect();
    dc.DrawText(symbol.ScaleText(), rect,
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);

    const int b = rect.bottom - 1;
    const int l = (rect.left + rect.right - barWidth) / 2;
    const int r = l + barWidth;
    const int m = (rect.top + b) / 2;
    const ScreenPoint bracket[4] = {{l, m}, {l, b}, {r, b}, {r, m}};
    dc.Polyline(bracket, 4);
}

void CMapSymPainter::Draw(CStfSym& symbol, plat::DC& dc, const CMapProfile& /*profile*/) {
    const CStfSym::Bars bars = symbol.GetBars();
    dc.FillRect(bars.band, kBlack);
    dc.FillRect(bars.bar, kBlack);
}

void CMapSymPainter::Draw(CSimArrowSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const plat::DCState state(dc);
    const ScreenPoint start = symbol.GetArrowStart();
    const ScreenPoint line[2] = {start, symbol.GetArrowEnd()};
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kBlack});
    dc.Polyline(line, 2);

    const CFontDesc& desc = profile.fonts[CMapProfile::kFontSymbols];
    const std::shared_ptr<const plat::Font> font = desc.GetHandle();
    if (!font) {
        return;
    }
    const int escapement = CSimArrowSym::TextEscapement(symbol.GetScreenCourse());
    const double length = symbol.LineLength();
    const QFontMetrics metrics(font->QtFont());
    struct Text {
        std::wstring text;
        int n;
    };
    const Text texts[2] = {
        {symbol.CourseText(), symbol.GetMargin() + symbol.GetTextHeight()},
        {symbol.SpeedText(), -symbol.GetMargin()},
    };
    for (const Text& t : texts) {
        const int width = metrics.horizontalAdvance(QString::fromStdWString(t.text));
        if (length < width) {
            continue;
        }
        const ScreenPoint origin = CSimArrowSym::TextOrigin(start, length, width, t.n, escapement);
        DrawTurnedText(dc, *font, desc.GetColor(), !symbol.IsTransparent(), kWhite, origin,
                       escapement, t.text);
    }
}

void CMapSymPainter::Draw(CDragSym& symbol, plat::DC& dc, const CMapProfile& /*profile*/) {
    const plat::DCState state(dc);
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kBlack});
    dc.SelectBrush(SolidBrush(kBlack));
    dc.Rectangle(symbol.GetRect());
}
