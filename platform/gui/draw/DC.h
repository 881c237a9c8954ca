#pragma once

#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/DrawStyle.h"
#include "platform/gui/draw/Font.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Screen.h"

#include <QBrush>
#include <QFontMetrics>
#include <QImage>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;
class QRect;
class QString;

namespace plat {

// DrawText format flags (values as the system's code stores them).
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004; // single line only
constexpr unsigned DT_BOTTOM = 0x0008;  // single line only
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400; // measure only: adjusts the rectangle, draws nothing
constexpr unsigned DT_NOPREFIX = 0x0800; // without it "&x" underlines x and "&&" shows "&"
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

struct TextMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
};

// A device context: the drawing calls of the system over a QPainter, with the old platform's
// pixel rules, so that layouts drawn for it come out the same:
// - lines and polylines leave out their last pixel (a one-pixel pen);
// - rectangles, filled rectangles and ellipses take right and bottom as exclusive edges
//   (Rectangle(0, 0, 10, 10) covers pixels 0..9);
// - polygons are filled even-odd, and their interior, like a rectangle's, excludes its right and
//   bottom edges;
// - no antialiasing anywhere, text included: every pixel is the exact colour asked for.
// Colours are 0x00BBGGRR values. New contexts start as the old platform's did: a black
// one-pixel pen, a white brush, black text on an opaque white background, the default font.
//
// A DC on a surface (QImage) owns its QPainter and may be used on any thread; a DC over a
// widget's painter (WM_PAINT) only on the user-interface thread. Raster operations (DrawMode,
// RasterOp) need the raster engine: surfaces and widget back buffers have it.
//
// On 32-bit and 16-bit surfaces, lines of wide pens and polygon interiors of solid brushes
// drawn in the copy, mask and merge modes are written straight into the pixels (Raster) rather
// than through QPainter's general path, which is many times slower for them. They follow the
// same rules; where a shape's border passes exactly through pixel centres, or at the round ends
// of a wide line, a pixel may fall to the other side of the border than QPainter would put it.
class DC {
public:
    explicit DC(Surface& surface);
    explicit DC(QImage& image);
    // Borrows a painter that is already active (a widget's paint event); its state is restored.
    explicit DC(QPainter& painter);
    ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // False when the target cannot be painted on (a null or 8-bit indexed surface); every
    // drawing call then does nothing.
    bool IsValid() const;
    QPainter* Painter() const { return m_painter; }
    // The picture drawn on, or null for a widget.
    QImage* Image() const { return m_image; }

    Pen SelectPen(const Pen& pen);
    const Pen& GetPen() const { return m_pen; }
    Brush SelectBrush(const Brush& brush);
    const Brush& GetBrush() const { return m_brush; }
    Font SelectFont(const Font& font);
    const Font& GetFont() const { return m_font; }
    Color SetTextColor(Color color);
    Color GetTextColor() const { return m_textColor; }
    Color SetBkColor(Color color);
    Color GetBkColor() const { return m_bkColor; }
    BkMode SetBkMode(BkMode mode);
    BkMode GetBkMode() const { return m_bkMode; }
    DrawMode SetDrawMode(DrawMode mode);
    DrawMode GetDrawMode() const { return m_drawMode; }
    // Limits all drawing to the rectangle; null removes the limit.
    void SetClipRect(const ScreenRect* rect);
    // The part of the picture drawing may reach: the clip rectangle within the picture, the
    // whole picture without one; for a widget the clip rectangle, or an empty rectangle
    // without one (unknown).
    ScreenRect GetClipBox() const;
    // Whether wide lines and solid polygon interiors may be written straight into the pixels
    // (on by default). Off, everything is drawn through QPainter: for comparing the two.
    void SetDirectRaster(bool on) { m_directRaster = on; }

    // Returns the previous current position.
    ScreenPoint MoveTo(int x, int y);
    ScreenPoint GetCurrentPosition() const { return m_position; }
    // From the current position to (x, y), which becomes the current position.
    void LineTo(int x, int y);
    void Polyline(const ScreenPoint* points, int count);
    // Closed, outlined with the pen and filled even-odd with the brush.
    void Polygon(const ScreenPoint* points, int count);
    void Rectangle(const ScreenRect& rect);
    void Ellipse(const ScreenRect& rect);
    // Corners rounded by ellipses of the given width and height.
    void RoundRect(const ScreenRect& rect, int ellipseWidth, int ellipseHeight);
    // Brush only; an empty or inverted rectangle fills nothing. Ignores the draw mode.
    void FillRect(const ScreenRect& rect, const Brush& brush);
    void FillRect(const ScreenRect& rect, Color color) { FillRect(rect, Brush::Solid(color)); }
    void SetPixel(int x, int y, Color color);
    // kInvalidColor outside the picture or for a widget.
    Color GetPixel(int x, int y) const;

    // Draws text in the rectangle with the DT_* format; returns the height of the text drawn.
    // With DT_CALCRECT nothing is drawn: a single line sets the rectangle's right and bottom to
    // the text's extent; wrapped text keeps the width and sets the bottom.
    int DrawText(std::wstring_view text, ScreenRect& rect, unsigned format);
    // Text with its top-left corner at (x, y).
    void TextOut(int x, int y, std::wstring_view text);
    // Width of the text and height of a line in the selected font.
    Size GetTextExtent(std::wstring_view text) const;
    TextMetrics GetTextMetrics() const;

    // Copies w x h pixels from (sx, sy) of the source to (x, y) here, combined by `op`. The part
    // of the source rectangle outside the source picture is left out. Drawing a picture onto
    // itself is allowed (scrolling). False when nothing could be drawn.
    bool BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy,
                RasterOp op = RasterOp::Copy);
    bool BitBlt(int x, int y, int w, int h, const Surface& source, int sx, int sy,
                RasterOp op = RasterOp::Copy) {
        return BitBlt(x, y, w, h, source.Image(), sx, sy, op);
    }
    // The source DC must draw on a picture (not a widget).
    bool BitBlt(int x, int y, int w, int h, const DC& source, int sx, int sy,
                RasterOp op = RasterOp::Copy);
    // Scales sw x sh source pixels to w x h (nearest pixel, no smoothing).
    bool StretchBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy, int sw,
                    int sh, RasterOp op = RasterOp::Copy);
    bool StretchBlt(int x, int y, int w, int h, const Surface& source, int sx, int sy, int sw,
                    int sh, RasterOp op = RasterOp::Copy) {
        return StretchBlt(x, y, w, h, source.Image(), sx, sy, sw, sh, op);
    }

private:
    void Init();
    void ApplyDrawMode();
    // The pen as QPainter needs it (NoPen for a null pen).
    void ApplyPen();
    void ApplyBrush();
    QBrush ToQBrush(const Brush& brush) const;
    // Draws text in the text colour; returns the height drawn.
    int PaintText(const QRect& box, int flags, const QString& text);
    // Ellipses and rounded rectangles: corners of ew x eh pixels.
    void FillRounded(const ScreenRect& r, int ew, int eh);
    bool Wide() const { return m_pen.style != PenStyle::Null && m_pen.width > 1; }
    bool NullPen() const { return m_pen.style == PenStyle::Null; }
    // Whether these points may be drawn straight into the pixels in the current draw mode.
    bool UseRaster(const ScreenPoint* points, int count) const;
    // The selected font's metrics, made once per font.
    const QFontMetrics& Metrics() const;

    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    QImage* m_image = nullptr;
    bool m_borrowed = false;

    Pen m_pen;
    Brush m_brush;
    Font m_font;
    Color m_textColor = 0;
    Color m_bkColor = 0x00FFFFFF;
    BkMode m_bkMode = BkMode::Opaque;
    DrawMode m_drawMode = DrawMode::Copy;
    ScreenPoint m_position;
    std::optional<ScreenRect> m_clip;
    // The picture and the painter's state allow writing pixels directly (set once).
    bool m_rasterTarget = false;
    bool m_directRaster = true;
    std::vector<ScreenPoint> m_closed; // a polygon's outline with its first point repeated
    mutable std::optional<QFontMetrics> m_metrics;
};

} // namespace plat
