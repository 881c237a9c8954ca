#include "platform/gui/draw/DC.h"

#include "platform/gui/draw/Raster.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plat {

namespace {

QPainter::CompositionMode ToComposition(DrawMode mode) {
    switch (mode) {
    case DrawMode::Copy:
        return QPainter::CompositionMode_SourceOver;
    case DrawMode::Mask:
        return QPainter::RasterOp_SourceAndDestination;
    case DrawMode::Merge:
        return QPainter::RasterOp_SourceOrDestination;
    case DrawMode::Xor:
        return QPainter::RasterOp_SourceXorDestination;
    case DrawMode::Not:
        return QPainter::RasterOp_NotDestination;
    }
    return QPainter::CompositionMode_SourceOver;
}

QPainter::CompositionMode ToComposition(RasterOp op) {
    switch (op) {
    case RasterOp::Copy:
        return QPainter::CompositionMode_Source;
    case RasterOp::Mask:
        return QPainter::RasterOp_SourceAndDestination;
    case RasterOp::Merge:
        return QPainter::RasterOp_SourceOrDestination;
    case RasterOp::Xor:
        return QPainter::RasterOp_SourceXorDestination;
    }
    return QPainter::CompositionMode_Source;
}

// Whether pixel (x, y) of the 8 x 8 hatch cell carries the hatch colour.
bool HatchBit(HatchStyle hatch, int x, int y) {
    switch (hatch) {
    case HatchStyle::Horizontal:
        return y == 7;
    case HatchStyle::Vertical:
        return x == 7;
    case HatchStyle::ForwardDiagonal: // "\"
        return x == y;
    case HatchStyle::BackwardDiagonal: // "/"
        return x + y == 7;
    case HatchStyle::Cross:
        return x == 7 || y == 7;
    case HatchStyle::DiagonalCross:
        return x == y || x + y == 7;
    }
    return false;
}

// Hatches are 8 x 8 textures made here, anchored at the picture's origin: the gaps take the
// background colour when the background is opaque and stay transparent otherwise. Qt's own
// pattern brushes are not used: their cache is cleaned up by the application object and
// crashes when that object is destroyed after Qt's statics (late at process exit).
QBrush HatchBrush(HatchStyle hatch, Color color, Color background, bool opaque) {
    QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
    const QRgb ink = ColorToQColor(color).rgb();
    const QRgb gap = opaque ? ColorToQColor(background).rgb() : qRgba(0, 0, 0, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            cell.setPixel(x, y, HatchBit(hatch, x, y) ? ink : gap);
        }
    }
    return QBrush(cell);
}

QString ToQString(std::wstring_view text) {
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The old text calls break lines at CR, LF and CR LF alike.
QString ToQStringLines(std::wstring_view text) {
    QString s = ToQString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Some callers pass coordinates from arithmetic on unchecked values; QPainter's own limits are
// far beyond any screen, but integer overflow in width computations is not.
bool SaneRect(const ScreenRect& r) {
    constexpr int kLimit = 1 << 24;
    return r.left > -kLimit && r.left < kLimit && r.right > -kLimit && r.right < kLimit &&
           r.top > -kLimit && r.top < kLimit && r.bottom > -kLimit && r.bottom < kLimit;
}

} // namespace

DC::DC(Surface& surface) : DC(surface.Image()) {}

DC::DC(QImage& image) : m_image(&image) {
    if (!image.isNull() && image.format() != QImage::Format_Indexed8 &&
        image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB) {
        m_ownPainter = std::make_unique<QPainter>();
        if (m_ownPainter->begin(&image)) {
            m_painter = m_ownPainter.get();
            m_rasterTarget = Raster::Supports(image) && image.devicePixelRatio() == 1.0;
        }
    }
    Init();
}

DC::DC(QPainter& painter) : m_borrowed(true) {
    if (painter.isActive()) {
        m_painter = &painter;
        m_painter->save();
        if (painter.device() != nullptr && painter.device()->devType() == QInternal::Image) {
            m_image = static_cast<QImage*>(painter.device());
            // Pixels are written directly only where the painter would put them itself: no
            // transformation and no clipping of its owner's.
            m_rasterTarget = Raster::Supports(*m_image) && m_image->devicePixelRatio() == 1.0 &&
                             painter.worldTransform().isIdentity() && !painter.hasClipping();
        }
    }
    Init();
}

DC::~DC() {
    if (m_painter == nullptr) {
        return;
    }
    if (m_borrowed) {
        m_painter->restore();
    } else {
        m_painter->end();
    }
}

bool DC::IsValid() const {
    return m_painter != nullptr && m_painter->isActive();
}

void DC::Init() {
    if (!IsValid()) {
        return;
    }
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, false);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setBrushOrigin(0, 0);
    m_painter->setFont(m_font.QtFont());
    m_painter->setBackground(QBrush(ColorToQColor(m_bkColor)));
    m_painter->setBackgroundMode(Qt::OpaqueMode);
    ApplyDrawMode();
    ApplyPen();
    ApplyBrush();
}

void DC::ApplyDrawMode() {
    m_painter->setCompositionMode(ToComposition(m_drawMode));
}

void DC::ApplyPen() {
    if (NullPen()) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    QPen pen(ColorToQColor(m_pen.color));
    if (Wide()) {
        // A wide pen is a geometric pen: round ends and joins, always solid.
        pen.setWidth(m_pen.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        // The cosmetic one-pixel pen with flat caps leaves out the last pixel of a line.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (m_pen.style == PenStyle::Dash) {
            pen.setDashPattern({6.0, 2.0});
        } else if (m_pen.style == PenStyle::Dot) {
            pen.setDashPattern({1.0, 1.0});
        }
    }
    m_painter->setPen(pen);
}

QBrush DC::ToQBrush(const Brush& brush) const {
    switch (brush.style) {
    case BrushStyle::Solid:
        return QBrush(ColorToQColor(brush.color), Qt::SolidPattern);
    case BrushStyle::Hatch:
        return HatchBrush(brush.hatch, brush.color, m_bkColor, m_bkMode == BkMode::Opaque);
    case BrushStyle::Null:
        break;
    }
    return QBrush(Qt::NoBrush);
}

void DC::ApplyBrush() {
    m_painter->setBrush(ToQBrush(m_brush));
}

Pen DC::SelectPen(const Pen& pen) {
    Pen old = m_pen;
    m_pen = pen;
    if (IsValid()) {
        ApplyPen();
    }
    return old;
}

Brush DC::SelectBrush(const Brush& brush) {
    Brush old = m_brush;
    m_brush = brush;
    if (IsValid()) {
        ApplyBrush();
    }
    return old;
}

Font DC::SelectFont(const Font& font) {
    Font old = m_font;
    m_font = font;
    m_metrics.reset();
    if (IsValid()) {
        m_painter->setFont(m_font.QtFont());
    }
    return old;
}

Color DC::SetTextColor(Color color) {
    const Color old = m_textColor;
    m_textColor = color;
    return old;
}

Color DC::SetBkColor(Color color) {
    const Color old = m_bkColor;
    m_bkColor = color;
    if (IsValid()) {
        m_painter->setBackground(QBrush(ColorToQColor(m_bkColor)));
        if (m_brush.style == BrushStyle::Hatch) {
            ApplyBrush();
        }
    }
    return old;
}

BkMode DC::SetBkMode(BkMode mode) {
    const BkMode old = m_bkMode;
    m_bkMode = mode;
    if (IsValid()) {
        // Applies to the gaps of hatch brushes and to the cells behind text.
        m_painter->setBackgroundMode(mode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
        if (m_brush.style == BrushStyle::Hatch) {
            ApplyBrush();
        }
    }
    return old;
}

DrawMode DC::SetDrawMode(DrawMode mode) {
    const DrawMode old = m_drawMode;
    m_drawMode = mode;
    if (IsValid()) {
        ApplyDrawMode();
    }
    return old;
}

void DC::SetClipRect(const ScreenRect* rect) {
    if (!IsValid()) {
        return;
    }
    if (rect == nullptr) {
        m_painter->setClipping(false);
        m_clip.reset();
        return;
    }
    ScreenRect r = *rect;
    if (!SaneRect(r)) {
        return;
    }
    m_painter->setClipRect(QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())));
    m_clip = r;
}

ScreenRect DC::GetClipBox() const {
    if (m_image == nullptr) {
        return m_clip.value_or(ScreenRect{});
    }
    const ScreenRect picture{0, 0, m_image->width(), m_image->height()};
    return m_clip ? ScreenRect::Intersect(*m_clip, picture) : picture;
}

bool DC::UseRaster(const ScreenPoint* points, int count) const {
    if (!m_directRaster || !m_rasterTarget || !IsValid()) {
        return false;
    }
    // XOR and NOT would change a pixel the shapes cover twice back again.
    if (m_drawMode != DrawMode::Copy && m_drawMode != DrawMode::Mask &&
        m_drawMode != DrawMode::Merge) {
        return false;
    }
    return Raster::Usable(points, count);
}

namespace {

Raster::Op RasterOpOf(DrawMode mode) {
    switch (mode) {
    case DrawMode::Mask:
        return Raster::Op::And;
    case DrawMode::Merge:
        return Raster::Op::Or;
    default:
        return Raster::Op::Copy;
    }
}

} // namespace

ScreenPoint DC::MoveTo(int x, int y) {
    const ScreenPoint old = m_position;
    m_position = ScreenPoint{x, y};
    return old;
}

void DC::LineTo(int x, int y) {
    const ScreenPoint from = m_position;
    m_position = ScreenPoint{x, y};
    if (!IsValid() || NullPen()) {
        return;
    }
    if (Wide()) {
        const ScreenPoint line[] = {from, m_position};
        if (m_pen.width <= Raster::kMaxPenWidth && UseRaster(line, 2)) {
            Raster(*m_image, GetClipBox(), m_pen.color, RasterOpOf(m_drawMode))
                .WidePolyline(line, 2, m_pen.width);
            return;
        }
        // Centred on the pixel centres, so a wide line is symmetric about its one-pixel twin.
        m_painter->drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(x + 0.5, y + 0.5));
    } else {
        m_painter->drawLine(QPoint(from.x, from.y), QPoint(x, y));
    }
}

void DC::Polyline(const ScreenPoint* points, int count) {
    if (!IsValid() || NullPen() || points == nullptr || count < 2) {
        return;
    }
    if (Wide()) {
        if (m_pen.width <= Raster::kMaxPenWidth && UseRaster(points, count)) {
            Raster(*m_image, GetClipBox(), m_pen.color, RasterOpOf(m_drawMode))
                .WidePolyline(points, count, m_pen.width);
            return;
        }
        std::vector<QPointF> pts(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            pts[i] = QPointF(points[i].x + 0.5, points[i].y + 0.5);
        }
        m_painter->drawPolyline(pts.data(), count);
    } else {
        std::vector<QPoint> pts(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            pts[i] = QPoint(points[i].x, points[i].y);
        }
        m_painter->drawPolyline(pts.data(), count);
    }
}

void DC::Polygon(const ScreenPoint* points, int count) {
    if (!IsValid() || points == nullptr || count < 2) {
        return;
    }
    const bool solidOrNoBrush =
        m_brush.style == BrushStyle::Solid || m_brush.style == BrushStyle::Null;
    if (solidOrNoBrush && (!Wide() || m_pen.width <= Raster::kMaxPenWidth) &&
        UseRaster(points, count)) {
        // The interior first, then the outline over it, as QPainter draws them.
        const Raster::Op op = RasterOpOf(m_drawMode);
        if (m_brush.style == BrushStyle::Solid) {
            Raster(*m_image, GetClipBox(), m_brush.color, op).FillPolygon(points, count);
        }
        if (Wide()) {
            m_closed.assign(points, points + count);
            m_closed.push_back(points[0]);
            Raster(*m_image, GetClipBox(), m_pen.color, op)
                .WidePolyline(m_closed.data(), count + 1, m_pen.width);
        } else if (!NullPen()) {
            QPolygon outline(count);
            for (int i = 0; i < count; ++i) {
                outline[i] = QPoint(points[i].x, points[i].y);
            }
            m_painter->setBrush(Qt::NoBrush);
            m_painter->drawPolygon(outline);
            ApplyBrush();
        }
        return;
    }
    QPolygon poly(count);
    for (int i = 0; i < count; ++i) {
        poly[i] = QPoint(points[i].x, points[i].y);
    }
    if (!Wide()) {
        m_painter->drawPolygon(poly, Qt::OddEvenFill);
        return;
    }
    // Fill on the pixel grid, then stroke through the pixel centres.
    m_painter->setPen(Qt::NoPen);
    m_painter->drawPolygon(poly, Qt::OddEvenFill);
    ApplyPen();
    m_painter->setBrush(Qt::NoBrush);
    QPolygonF outline(poly);
    outline.translate(0.5, 0.5);
    m_painter->drawPolygon(outline);
    ApplyBrush();
}

void DC::Rectangle(const ScreenRect& rect) {
    ScreenRect r = rect;
    r.Normalize();
    if (!IsValid() || !SaneRect(r) || r.IsEmpty()) {
        return;
    }
    const int w = r.Width();
    const int h = r.Height();
    if (NullPen()) {
        m_painter->drawRect(QRect(r.left, r.top, w, h));
        return;
    }
    if (Wide()) {
        m_painter->setPen(Qt::NoPen);
        m_painter->drawRect(QRect(r.left, r.top, w, h));
        ApplyPen();
        m_painter->setBrush(Qt::NoBrush);
        m_painter->drawRect(QRectF(r.left + 0.5, r.top + 0.5, w - 1, h - 1));
        ApplyBrush();
        return;
    }
    // The brush fills inside the frame, the one-pixel frame takes the outermost pixels; each
    // pixel is drawn once, which matters for the XOR and mask modes.
    if (w > 2 && h > 2 && m_brush.style != BrushStyle::Null) {
        m_painter->setPen(Qt::NoPen);
        m_painter->drawRect(QRect(r.left + 1, r.top + 1, w - 2, h - 2));
        ApplyPen();
    }
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(r.left, r.top, w - 1, h - 1));
    ApplyBrush();
}

void DC::Ellipse(const ScreenRect& rect) {
    ScreenRect r = rect;
    r.Normalize();
    if (!IsValid() || !SaneRect(r) || r.IsEmpty()) {
        return;
    }
    FillRounded(r, r.Width(), r.Height());
}

void DC::RoundRect(const ScreenRect& rect, int ellipseWidth, int ellipseHeight) {
    ScreenRect r = rect;
    r.Normalize();
    if (!IsValid() || !SaneRect(r) || r.IsEmpty()) {
        return;
    }
    FillRounded(r, std::clamp(ellipseWidth, 0, r.Width()),
                std::clamp(ellipseHeight, 0, r.Height()));
}

// Rounded shapes are rasterised here rather than by QPainter, whose aliased ellipses miss or
// overshoot the bounding box by a pixel depending on the size: an ellipse must touch all four
// edges of its box and stay inside it, as the layouts expect. Each row of the shape is one run
// of pixels whose centres lie inside the shape (corners of ew x eh; an ellipse is a rounded
// rectangle whose corners take the whole box). A one-pixel pen takes the pixels of the shape
// that have a neighbour outside it, the brush the rest, so no pixel is drawn twice.
void DC::FillRounded(const ScreenRect& r, int ew, int eh) {
    const int w = r.Width();
    const int h = r.Height();
    const double rx = ew / 2.0;
    const double ry = eh / 2.0;
    // First and last pixel of row i of the shape.
    const auto row = [&](int i) -> std::pair<int, int> {
        const double py = r.top + i + 0.5;
        double dy = 0.0;
        if (ew > 1 && eh > 1) {
            if (py < r.top + ry) {
                dy = (r.top + ry) - py;
            } else if (py > r.bottom - ry) {
                dy = py - (r.bottom - ry);
            }
        }
        if (dy <= 0.0) {
            return {r.left, r.right - 1};
        }
        const double q = 1.0 - (dy / ry) * (dy / ry);
        const double half = q > 0.0 ? rx * std::sqrt(q) : 0.0;
        const int first = static_cast<int>(std::ceil((r.left + rx) - half - 0.5));
        const int last = static_cast<int>(std::floor((r.right - rx) + half - 0.5));
        if (first > last) {
            // Too thin to hold a pixel centre: keep the middle pixel(s), so the shape reaches
            // its top and bottom edges.
            return {r.left + (w - 1) / 2, r.left + w / 2};
        }
        return {first, last};
    };
    // Only the rows on the picture are worked out (a huge ellipse costs no more than the
    // screen).
    const QPaintDevice* device = m_painter->device();
    const int deviceHeight = device != nullptr ? device->height() : h;
    const int from = std::max(0, -r.top);
    const int to = std::min(h, deviceHeight - r.top);

    const bool onePixelPen = !NullPen() && !Wide() && m_pen.style == PenStyle::Solid;
    const QBrush brush = ToQBrush(m_brush);
    const bool fill = m_brush.style != BrushStyle::Null;
    if (!onePixelPen) {
        if (fill) {
            for (int i = from; i < to; ++i) {
                const auto [first, last] = row(i);
                m_painter->fillRect(QRect(first, r.top + i, last - first + 1, 1), brush);
            }
        }
        if (!NullPen()) {
            // Wide or patterned outlines: QPainter's stroke, centred on the pixel centres.
            m_painter->setBrush(Qt::NoBrush);
            const QRectF box(r.left + 0.5, r.top + 0.5, w - 1, h - 1);
            if (ew >= w && eh >= h) {
                m_painter->drawEllipse(box);
            } else {
                m_painter->drawRoundedRect(box, rx, ry);
            }
            ApplyBrush();
        }
        return;
    }

    const QBrush penBrush(ColorToQColor(m_pen.color));
    for (int i = from; i < to; ++i) {
        const auto [first, last] = row(i);
        const int y = r.top + i;
        // The inside run: pixels whose four neighbours all belong to the shape. The top and
        // bottom rows are all outline.
        int innerFirst = 1;
        int innerLast = 0;
        if (i > 0 && i < h - 1) {
            const auto [aFirst, aLast] = row(i - 1);
            const auto [bFirst, bLast] = row(i + 1);
            innerFirst = std::max({first + 1, aFirst, bFirst});
            innerLast = std::min({last - 1, aLast, bLast});
        }
        if (innerFirst > innerLast) {
            m_painter->fillRect(QRect(first, y, last - first + 1, 1), penBrush);
            continue;
        }
        m_painter->fillRect(QRect(first, y, innerFirst - first, 1), penBrush);
        m_painter->fillRect(QRect(innerLast + 1, y, last - innerLast, 1), penBrush);
        if (fill) {
            m_painter->fillRect(QRect(innerFirst, y, innerLast - innerFirst + 1, 1), brush);
        }
    }
}

void DC::FillRect(const ScreenRect& rect, const Brush& brush) {
    if (!IsValid() || !SaneRect(rect) || rect.IsEmpty() || brush.style == BrushStyle::Null) {
        return;
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQBrush(brush));
    ApplyDrawMode();
}

void DC::SetPixel(int x, int y, Color color) {
    if (!IsValid()) {
        return;
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(x, y, 1, 1), ColorToQColor(color));
    ApplyDrawMode();
}

Color DC::GetPixel(int x, int y) const {
    if (m_image == nullptr || x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height()) {
        return kInvalidColor;
    }
    return QRgbToColor(m_image->pixel(x, y));
}

int DC::DrawText(std::wstring_view text, ScreenRect& rect, unsigned format) {
    if (!SaneRect(rect)) {
        return 0;
    }
    const bool single = (format & DT_SINGLELINE) != 0;
    QString s = single ? ToQString(text) : ToQStringLines(text);
    if (single) {
        // One line: line breaks show as spaces rather than breaking.
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }

    int flags = 0;
    if ((format & DT_CENTER) != 0) {
        flags |= Qt::AlignHCenter;
    } else if ((format & DT_RIGHT) != 0) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if (single && (format & DT_VCENTER) != 0) {
        flags |= Qt::AlignVCenter;
    } else if (single && (format & DT_BOTTOM) != 0) {
        flags |= Qt::AlignBottom;
    } else {
        flags |= Qt::AlignTop;
    }
    if (single) {
        flags |= Qt::TextSingleLine;
    } else if ((format & DT_WORDBREAK) != 0) {
        flags |= Qt::TextWordWrap;
    }
    if ((format & DT_EXPANDTABS) != 0) {
        flags |= Qt::TextExpandTabs;
    }
    if ((format & DT_NOCLIP) != 0) {
        flags |= Qt::TextDontClip;
    }
    if ((format & DT_NOPREFIX) == 0) {
        flags |= Qt::TextShowMnemonic;
    }

    const QFontMetrics& fm = Metrics();
    if ((format & DT_END_ELLIPSIS) != 0 && rect.Width() > 0) {
        s = fm.elidedText(s, Qt::ElideRight, rect.Width(),
                          flags & (Qt::TextShowMnemonic | Qt::TextExpandTabs));
    }

    const int width = std::max(0, rect.Width());
    const int height = std::max(0, rect.Height());
    if ((format & DT_CALCRECT) != 0) {
        const bool wraps = (flags & Qt::TextWordWrap) != 0;
        // Measured from the top-left corner: only the size counts here.
        const int measureFlags = (flags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) |
                                 Qt::AlignLeft | Qt::AlignTop;
        const QRect box =
            fm.boundingRect(QRect(0, 0, wraps ? width : (1 << 20), 1 << 20), measureFlags, s);
        const int textWidth = s.isEmpty() ? 0 : box.width();
        const int textHeight = s.isEmpty() ? 0 : box.height();
        if (!wraps || textWidth > width) {
            rect.right = rect.left + textWidth;
        }
        rect.bottom = rect.top + textHeight;
        return textHeight;
    }
    if (!IsValid() || s.isEmpty()) {
        return 0;
    }
    return PaintText(QRect(rect.left, rect.top, width, height), flags, s);
}

const QFontMetrics& DC::Metrics() const {
    if (!m_metrics) {
        m_metrics.emplace(m_font.QtFont());
    }
    return *m_metrics;
}

void DC::TextOut(int x, int y, std::wstring_view text) {
    if (!IsValid() || text.empty()) {
        return;
    }
    const QFontMetrics& fm = Metrics();
    // Text that cannot reach the picture is not laid out at all: its glyphs stay within a
    // line's height of its cell, which is at most the widest character per character wide.
    const int lineHeight = fm.height();
    if (m_image != nullptr) {
        const ScreenRect clip = GetClipBox();
        const std::int64_t widest =
            static_cast<std::int64_t>(text.size()) * std::max(fm.maxWidth(), lineHeight);
        if (y - lineHeight >= clip.bottom || y + 2 * lineHeight <= clip.top ||
            x - lineHeight >= clip.right || x + widest + lineHeight <= clip.left) {
            return;
        }
    }
    const QString s = ToQString(text);
    if (m_bkMode == BkMode::Transparent &&
        (m_image == nullptr || m_image->format() != QImage::Format_RGB16)) {
        // On the baseline: the same glyphs in the same places as in the cell below, laid out
        // once instead of twice (an opaque background would differ in size).
        m_painter->setPen(ColorToQColor(m_textColor));
        m_painter->drawText(QPoint(x, y + fm.ascent()), s);
        ApplyPen();
        return;
    }
    PaintText(QRect(x, y, fm.horizontalAdvance(s), lineHeight),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, s);
}

int DC::PaintText(const QRect& box, int flags, const QString& text) {
    QRect drawn;
    if (m_image == nullptr || m_image->format() != QImage::Format_RGB16) {
        m_painter->setPen(ColorToQColor(m_textColor));
        m_painter->drawText(box, flags, text, &drawn);
        ApplyPen();
        return drawn.height();
    }
    // Qt's raster engine misplaces the pixels of non-antialiased glyphs on 5-6-5 pictures:
    // the text is drawn on a transparent 32-bit scratch picture and laid over the surface.
    const QFontMetrics& fm = Metrics();
    const QRect extent = fm.boundingRect(box, flags, text);
    const int margin = fm.height(); // room for overhanging glyphs
    const QRect area = extent.united(box).adjusted(-margin, -margin, margin, margin);
    QImage scratch(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) {
        return 0;
    }
    scratch.fill(Qt::transparent);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(m_font.QtFont());
        p.setPen(ColorToQColor(m_textColor));
        p.setBackground(m_painter->background());
        p.setBackgroundMode(m_painter->backgroundMode());
        p.translate(-area.topLeft());
        p.drawText(box, flags, text, &drawn);
    }
    m_painter->save();
    if ((flags & Qt::TextDontClip) == 0) {
        m_painter->setClipRect(box, Qt::IntersectClip);
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(area.topLeft(), scratch);
    m_painter->restore();
    return drawn.height();
}

Size DC::GetTextExtent(std::wstring_view text) const {
    const QFontMetrics& fm = Metrics();
    return Size{fm.horizontalAdvance(ToQString(text)), fm.height()};
}

TextMetrics DC::GetTextMetrics() const {
    const QFontMetrics& fm = Metrics();
    TextMetrics tm;
    tm.height = fm.height();
    tm.ascent = fm.ascent();
    tm.descent = fm.descent();
    tm.externalLeading = fm.leading();
    tm.averageCharWidth = fm.averageCharWidth();
    tm.maxCharWidth = fm.maxWidth();
    return tm;
}

bool DC::BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy, RasterOp op) {
    if (!IsValid() || source.isNull() || w <= 0 || h <= 0) {
        return false;
    }
    // Leave out the part of the source rectangle outside the source picture, moving the
    // destination along with it.
    const ScreenRect want{sx, sy, sx + w, sy + h};
    if (!SaneRect(want) || !SaneRect(ScreenRect{x, y, x + w, y + h})) {
        return false;
    }
    const ScreenRect have =
        ScreenRect::Intersect(want, ScreenRect{0, 0, source.width(), source.height()});
    if (have.IsEmpty()) {
        return false;
    }
    const int dx = x + (have.left - sx);
    const int dy = y + (have.top - sy);
    const QRect from(have.left, have.top, have.Width(), have.Height());

    m_painter->setCompositionMode(ToComposition(op));
    if (&source == m_image) {
        // QPainter cannot read the picture it is drawing on: copy the source part first.
        const QImage part = source.copy(from);
        m_painter->drawImage(QPoint(dx, dy), part);
    } else {
        m_painter->drawImage(QPoint(dx, dy), source, from);
    }
    ApplyDrawMode();
    return true;
}

bool DC::BitBlt(int x, int y, int w, int h, const DC& source, int sx, int sy, RasterOp op) {
    if (source.m_image == nullptr) {
        return false;
    }
    return BitBlt(x, y, w, h, *source.m_image, sx, sy, op);
}

bool DC::StretchBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy, int sw,
                    int sh, RasterOp op) {
    if (!IsValid() || source.isNull() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) {
        return false;
    }
    if (!SaneRect(ScreenRect{x, y, x + w, y + h}) ||
        !SaneRect(ScreenRect{sx, sy, sx + sw, sy + sh})) {
        return false;
    }
    if (sw == w && sh == h) {
        return BitBlt(x, y, w, h, source, sx, sy, op);
    }
    // The source rectangle must lie inside the picture: a scaled part outside it has no
    // defined pixels.
    if (sx < 0 || sy < 0 || sx + sw > source.width() || sy + sh > source.height()) {
        return false;
    }
    m_painter->setCompositionMode(ToComposition(op));
    const QRect to(x, y, w, h);
    const QRect from(sx, sy, sw, sh);
    if (&source == m_image) {
        const QImage part = source.copy(from);
        m_painter->drawImage(to, part);
    } else {
        m_painter->drawImage(to, source, from);
    }
    ApplyDrawMode();
    return true;
}

} // namespace plat
