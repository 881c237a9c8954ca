/*
 * Paints the edges, dotted focus frame and drop-down arrow of controls, and turns a QFont into the
 * platform's font description. Frame3d draws a ring one pixel wide in two colours; the raised,
 * sunken and window edges are that ring with different colour pairs from GetSysColour, nested by
 * Deflated where two rings are needed. Right and bottom are exclusive throughout. Nothing is kept
 * between calls, and later drawing covers earlier, so backgrounds come first.
 */
#include "ui/base/ControlDrawing.h"

#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Font.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace ctldraw {

Color GetSysColour(SysColour which) {
    struct Entry {
        QPalette::ColorRole role;
        Color classic;
    };
    // Keeps a usable colour for a value that matches none of the cases.
    Entry entry{QPalette::Button, 0xC0C0C0};
    switch (which) {
    case SysColour::ButtonFace:
        entry = {QPalette::Button, 0xC0C0C0};
        break;
    case SysColour::ButtonText:
        entry = {QPalette::ButtonText, 0x000000};
        break;
    case SysColour::Highlight3d:
        entry = {QPalette::Light, 0xFFFFFF};
        break;
    case SysColour::Light3d:
        entry = {QPalette::Midlight, 0xDFDFDF};
        break;
    case SysColour::Shadow3d:
        entry = {QPalette::Mid, 0x808080};
        break;
    case SysColour::Dark3d:
        entry = {QPalette::Dark, 0x404040};
        break;
    }
    // The palette belongs to a running QGuiApplication; without one, as in a console program, the
    // fixed colour is used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return entry.classic;
    }
    // The Active group is named outright, so the colours do not change when the window loses the
    // focus.
    return plat::QColorToColor(QGuiApplication::palette().color(QPalette::Active, entry.role));
}

ScreenRect Deflated(const ScreenRect& r, int by) {
    return ScreenRect{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

void Frame3d(plat::DC& dc, const ScreenRect& r, Color topLeft, Color bottomRight) {
    // A ring needs two pixels each way to hold both colours; anything smaller is left unpainted.
    if (r.Width() < 2 || r.Height() < 2) {
        return;
    }
    // The top and left lines stop one pixel short, leaving the top right and bottom left corners
    // to the second colour. On a 10 by 10 square the top line covers x 0 to 8.
    dc.FillRect(ScreenRect{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    dc.FillRect(ScreenRect{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    dc.FillRect(ScreenRect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    dc.FillRect(ScreenRect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void RaisedEdge(plat::DC& dc, const ScreenRect& rect) {
    Frame3d(dc, rect, GetSysColour(SysColour::Highlight3d), GetSysColour(SysColour::Shadow3d));
}

void SunkenEdge(plat::DC& dc, const ScreenRect& rect) {
    Frame3d(dc, rect, GetSysColour(SysColour::Shadow3d), GetSysColour(SysColour::Highlight3d));
}

void RaisedWindowEdge(plat::DC& dc, const ScreenRect& rect) {
    Frame3d(dc, rect, GetSysColour(SysColour::Light3d), GetSysColour(SysColour::Dark3d));
    RaisedEdge(dc, Deflated(rect, 1));
}

void FocusRect(plat::DC& dc, const ScreenRect& r, Color colour) {
    // Every second pixel is set, so a width of 10 gets dots at 0, 2, 4, 6 and 8.
    for (int x = r.left; x < r.right; x += 2) {
        dc.SetPixel(x, r.top, colour);
        dc.SetPixel(x, r.bottom - 1, colour);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dc.SetPixel(r.left, y, colour);
        dc.SetPixel(r.right - 1, y, colour);
    }
}

void DropDownArrow(plat::DC& dc, const ScreenRect& rect, bool pushed, bool inactive) {
    if (rect.Width() < 4 || rect.Height() < 4) {
        return;
    }
    dc.FillRect(rect, GetSysColour(SysColour::ButtonFace));
    if (pushed) {
        Frame3d(dc, rect, GetSysColour(SysColour::Shadow3d), GetSysColour(SysColour::Shadow3d));
    } else {
        Frame3d(dc, rect, GetSysColour(SysColour::Light3d), GetSysColour(SysColour::Dark3d));
        RaisedEdge(dc, Deflated(rect, 1));
    }
    // A triangle pointing down, about half the square wide, one pixel lower while pushed.
    const int side = std::min(rect.Width(), rect.Height());
    // For an unpushed 16 by 16 square at the origin, half is 4, cx is 8 and top is 6, so the
    // triangle fills rows 6 to 9.
    const int half = std::max(2, side / 4);
    const int shift = pushed ? 1 : 0;
    const int cx = (rect.left + rect.right) / 2 + shift;
    const int top = (rect.top + rect.bottom) / 2 - half / 2 + shift;
    const Color colour =
        inactive ? GetSysColour(SysColour::Shadow3d) : GetSysColour(SysColour::ButtonText);
    for (int row = 0; row < half; ++row) {
        const int w = half - row;
        // Each row is 2w - 1 pixels wide, so a half of 4 gives 7, 5, 3 and 1, ending in a
        // single-pixel tip.
        dc.FillRect(ScreenRect{cx - w, top + row, cx + w - 1, top + row + 1}, colour);
    }
}

plat::FontDesc DescOfFont(const QFont& font) {
    plat::FontDesc desc;
    desc.face = font.family().toStdWString();
    int pixels = font.pixelSize();
    if (pixels <= 0 && font.pointSizeF() > 0.0) {
        // Points are converted at a fixed 96 dots per inch, whatever the screen: 9 points give 12
        // pixels, 10 give 13.
        pixels = static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    }
    // Negative as in a Windows LOGFONT, where it means character height, not cell height; 0 stands
    // for a font with no usable size.
    desc.height = pixels > 0 ? -pixels : 0;
    desc.weight = static_cast<int>(font.weight());
    desc.italic = font.italic();
    desc.underline = font.underline();
    desc.strikeOut = font.strikeOut();
    return desc;
}

} // namespace ctldraw
