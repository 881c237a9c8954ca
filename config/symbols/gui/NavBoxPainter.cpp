#include "config/symbols/gui/NavBoxPainter.h"

#include "config/settings/Settings.h"
#include "config/symbols/NavBoxSym.h"
#include "core/geo/DisplayMetrics.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr unsigned kLineFormat =
    plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX;

// Selects the font of the profile (nothing when it cannot be made) and gives the text colour.
void SelectFont(plat::DC& dc, const CFontDesc& font, Color color) {
    font.Select(&dc);
    dc.SetTextColor(color);
}

// One line of text from x, clipped to the box's columns and to the line's own height; the
// height of the line.
int DrawLine(plat::DC& dc, std::wstring_view text, int x, int top, int right) {
    const plat::Size size = dc.GetTextExtent(text);
    ScreenRect line{x, top, right, top + size.cy};
    if (line.right > line.left && line.bottom > line.top) {
        dc.DrawText(text, line, kLineFormat);
    }
    return size.cy;
}

// x of a text of that width centred on the box, never left of its inner margin (a text
// wider than the box shows its beginning rather than its middle).
int CentredX(const ScreenRect& rect, int width, int margin) {
    const int x2 = rect.left + rect.right;
    return std::max(rect.left + margin, (x2 - width) / 2);
}

} // namespace

void CNavBoxPainter::Draw(CNavBoxSym& symbol, plat::DC& dc, const CMapProfile& profile) {
    const plat::DCState state(dc);
    const ScreenRect rect = symbol.GetRect();
    const int margin = ScaleX(2);

    // Frame in the title band's pen, filled with the box's brush (none when transparent).
    symbol.ColorTitleFill().Pen().Select(&dc);
    if (symbol.IsTransparent()) {
        dc.SelectBrush(plat::Brush::Null());
    } else {
        symbol.ColorFill().Brush().Select(&dc);
    }
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.Rectangle(rect);

    int y = rect.top + 1;
    if (symbol.GetNumLines() >= 2) {
        SelectFont(dc, profile.fonts[CMapProfile::kFontNavBoxTitle], symbol.GetColorFntTitle());
        const std::wstring title = symbol.GetName();
        const plat::Size size = dc.GetTextExtent(title);
        const ScreenRect band{rect.left + 1, rect.top, rect.right - 1, rect.top + size.cy};
        symbol.ColorTitleFill().Select(&dc);
        dc.Rectangle(band);
        ScreenRect clip{CentredX(rect, size.cx, margin), band.top, band.right, band.bottom};
        if (clip.right > clip.left && clip.bottom > clip.top) {
            dc.DrawText(title, clip, kLineFormat);
        }
        y = band.bottom;
    }

    SelectFont(dc, profile.fonts[CMapProfile::kFontNavBoxLine1], symbol.GetColorFntLine1());
    const std::wstring& value = symbol.GetValueText();
    const int valueWidth = dc.GetTextExtent(value).cx;
    int x = rect.left + margin;
    if (symbol.GetAlignment() == CNavBoxSym::kAlignCenter) {
        x = CentredX(rect, valueWidth, margin);
    } else if (symbol.GetAlignment() == CNavBoxSym::kAlignRight) {
        x = std::max(rect.left + margin, rect.right - valueWidth);
    }
    y += DrawLine(dc, value, x, y, rect.right);

    if (symbol.GetNumLines() == 3) {
        SelectFont(dc, profile.fonts[CMapProfile::kFontNavBoxLine2], symbol.GetColorFntLine2());
        const std::wstring& unit = symbol.GetUnitText();
        DrawLine(dc, unit, CentredX(rect, dc.GetTextExtent(unit).cx, margin), y, rect.right);
    }
}
