#include "platform/gui/draw/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace plat {

namespace {

// The quotient rounded down, of a positive denominator.
std::int64_t FloorDiv(std::int64_t num, std::int64_t den) {
    const std::int64_t q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

// A solid colour as the picture stores it: 0xFFRRGGBB, or 5-6-5 with the low bits of each
// component dropped (as QPainter converts a solid colour for such pictures).
std::uint32_t PixelOf(Color color, bool rgb16) {
    const std::uint32_t r = RedOf(color);
    const std::uint32_t g = GreenOf(color);
    const std::uint32_t b = BlueOf(color);
    if (rgb16) {
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    }
    return 0xFF000000U | (r << 16) | (g << 8) | b;
}

template <class T> void WriteSpan(T* row, int x0, int x1, T pixel, Raster::Op op) {
    switch (op) {
    case Raster::Op::Copy:
        std::fill(row + x0, row + x1, pixel);
        break;
    case Raster::Op::And:
        for (int x = x0; x < x1; ++x) {
            row[x] &= pixel;
        }
        break;
    case Raster::Op::Or:
        for (int x = x0; x < x1; ++x) {
            row[x] |= pixel;
        }
        break;
    }
}

} // namespace

bool Raster::Supports(const QImage& image) {
    return !image.isNull() &&
           (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_RGB16);
}

bool Raster::Usable(const ScreenPoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::abs(points[i].x) > kMaxCoordinate || std::abs(points[i].y) > kMaxCoordinate) {
            return false;
        }
    }
    return true;
}

Raster::Raster(QImage& image, const ScreenRect& clip, Color color, Op op)
    : m_rgb16(image.format() == QImage::Format_RGB16),
      m_clip(ScreenRect::Intersect(clip, ScreenRect{0, 0, image.width(), image.height()})),
      m_op(op) {
    // The painter draws into the picture's present buffer without detaching it; so do we.
    m_bits = const_cast<std::uint8_t*>(image.constBits());
    m_stride = static_cast<std::size_t>(image.bytesPerLine());
    m_pixel = PixelOf(color, m_rgb16);
}

void Raster::Span(int y, int x0, int x1) {
    if (y < m_clip.top || y >= m_clip.bottom) {
        return;
    }
    x0 = std::max(x0, m_clip.left);
    x1 = std::min(x1, m_clip.right);
    if (x0 >= x1) {
        return;
    }
    std::uint8_t* row = m_bits + static_cast<std::size_t>(y) * m_stride;
    if (m_rgb16) {
        WriteSpan(reinterpret_cast<std::uint16_t*>(row), x0, x1,
                  static_cast<std::uint16_t>(m_pixel), m_op);
    } else {
        WriteSpan(reinterpret_cast<std::uint32_t*>(row), x0, x1, m_pixel, m_op);
    }
}

// ---- wide lines ----

void Raster::WideSegment(ScreenPoint a, ScreenPoint b, double radius, bool startCap) {
    // The pen covers the pixels whose centres lie within radius of the segment between the
    // centres of a and b (a capsule). In pixel-centre coordinates (pixel (i, j) at (i, j)),
    // row by row: the capsule cuts each row's centre line in one interval, the union of its
    // cuts with the band along the segment and with the two end discs. A centre exactly on
    // the border counts when it lies below or to the right of the segment: the segment is
    // moved a tiny step that way. Without startCap the disc at a is left out (the segment
    // before drew it).
    constexpr double kTie = 1.0 / 1024.0;
    const int reach = static_cast<int>(std::ceil(radius)) + 1;
    const int top = std::max(std::min(a.y, b.y) - reach, m_clip.top);
    const int bottom = std::min(std::max(a.y, b.y) + reach, m_clip.bottom - 1);
    if (top > bottom || std::max(a.x, b.x) + reach < m_clip.left ||
        std::min(a.x, b.x) - reach >= m_clip.right) {
        return;
    }
    const double px = a.x + kTie;
    const double py = a.y + kTie;
    const double qx = b.x + kTie;
    const double qy = b.y + kTie;
    const double dx = qx - px;
    const double dy = qy - py;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double r2 = radius * radius;

    // The band as two pairs of limits linear in the row's height h above a: along the
    // segment x in [h along + alongLow, h along + alongHigh], across it x in [h across -
    // acrossHalf, h across + acrossHalf]; rows outside [hLow, hHigh] miss the band.
    double along = 0.0;
    double alongLow = -HUGE_VAL;
    double alongHigh = HUGE_VAL;
    double across = 0.0;
    double acrossHalf = HUGE_VAL;
    double hLow = -HUGE_VAL;
    double hHigh = HUGE_VAL;
    const bool band = length > 0.0;
    if (band) {
        const double ux = dx / length;
        const double uy = dy / length;
        if (ux != 0.0) {
            along = -uy / ux;
            alongLow = std::min(0.0, length / ux);
            alongHigh = std::max(0.0, length / ux);
        } else {
            // Vertical: the band's rows are those along the segment.
            hLow = std::min(0.0, dy);
            hHigh = std::max(0.0, dy);
        }
        if (uy != 0.0) {
            across = ux / uy;
            acrossHalf = radius / std::fabs(uy);
        } else {
            // Horizontal: the band's rows are those within the radius.
            hLow = -radius;
            hHigh = radius;
        }
    }
    for (int j = top; j <= bottom; ++j) {
        const double h = j - py;
        double left = HUGE_VAL;
        double right = -HUGE_VAL;
        if (band && h >= hLow && h <= hHigh) {
            left = px + std::max(h * along + alongLow, h * across - acrossHalf);
            right = px + std::min(h * along + alongHigh, h * across + acrossHalf);
        }
        // The end discs.
        if (startCap && h * h <= r2) {
            const double half = std::sqrt(r2 - h * h);
            left = std::min(left, px - half);
            right = std::max(right, px + half);
        }
        const double k = j - qy;
        if (k * k <= r2) {
            const double half = std::sqrt(r2 - k * k);
            left = std::min(left, qx - half);
            right = std::max(right, qx + half);
        }
        if (left <= right) {
            // Pixels whose centres lie in [left, right], cut at the clip before conversion.
            const double from = std::max(std::ceil(left), static_cast<double>(m_clip.left));
            const double to = std::min(std::floor(right), static_cast<double>(m_clip.right - 1));
            if (from <= to) {
                Span(j, static_cast<int>(from), static_cast<int>(to) + 1);
            }
        }
    }
}

void Raster::WidePolyline(const ScreenPoint* points, int count, int width) {
    if (points == nullptr || count < 1 || width < 1) {
        return;
    }
    const double radius = std::min(width, kMaxPenWidth) / 2.0;
    if (count == 1) {
        WideSegment(points[0], points[0], radius, true);
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        WideSegment(points[i], points[i + 1], radius, i == 0);
    }
}

// ---- polygons ----

Raster::Scratch& Raster::ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

void Raster::FillPolygon(const ScreenPoint* points, int count) {
    if (points == nullptr || count < 3 || m_clip.IsEmpty()) {
        return;
    }
    Scratch& scratch = ThreadScratch();
    std::vector<Edge>& edges = scratch.edges;
    std::vector<Edge*>& active = scratch.active;
    std::vector<std::int64_t>& crossings = scratch.crossings;
    // The edges that cross a row's centre line (y + 0.5): horizontal edges never do, and as
    // every point lies on whole pixels, no centre line ever passes through a point. Where an
    // edge crosses the centre line of row y, at x = x0 + (y + 0.5 - y0) dx / dy, the first
    // pixel right of it is floor(x - 0.5) + 1 (a centre exactly on the edge stays left of it);
    // that is floor(num / den) + 1 with num = 2 x0 dy + (2 y + 1 - 2 y0) dx - dy and den =
    // 2 dy, followed from row to row in whole numbers (num grows by 2 dx per row).
    edges.clear();
    int top = m_clip.bottom;
    int bottom = m_clip.top;
    for (int i = 0; i < count; ++i) {
        ScreenPoint a = points[i];
        ScreenPoint b = points[(i + 1) % count];
        if (a.y == b.y) {
            continue;
        }
        if (a.y > b.y) {
            std::swap(a, b);
        }
        // Rows a.y .. b.y - 1 have their centre lines between the two ends.
        const int first = std::max(a.y, m_clip.top);
        const int last = std::min(b.y, m_clip.bottom); // exclusive
        if (first >= last) {
            continue;
        }
        Edge e{};
        const std::int64_t dx = std::int64_t{b.x} - a.x;
        const std::int64_t dy = std::int64_t{b.y} - a.y;
        e.den = 2 * dy;
        const std::int64_t num = 2 * std::int64_t{a.x} * dy +
                                 (2 * std::int64_t{first} + 1 - 2 * std::int64_t{a.y}) * dx - dy;
        e.q = FloorDiv(num, e.den);
        e.rem = num - e.q * e.den;
        e.qStep = FloorDiv(2 * dx, e.den);
        e.remStep = 2 * dx - e.qStep * e.den;
        e.top = first;
        e.bottom = last;
        edges.push_back(e);
        top = std::min(top, first);
        bottom = std::max(bottom, last);
    }
    if (edges.empty()) {
        return;
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.top < r.top; });
    active.clear();
    std::size_t next = 0;
    for (int y = top; y < bottom; ++y) {
        while (next < edges.size() && edges[next].top <= y) {
            active.push_back(&edges[next]);
            ++next;
        }
        crossings.clear();
        std::size_t kept = 0;
        for (Edge* e : active) {
            if (e->bottom <= y) {
                continue; // ended above this row
            }
            active[kept++] = e;
            // Insertion into the few crossings of the row, in order.
            const std::int64_t x = e->q + 1;
            crossings.push_back(x);
            for (std::size_t k = crossings.size() - 1; k > 0 && crossings[k - 1] > x; --k) {
                std::swap(crossings[k - 1], crossings[k]);
            }
            // On to the next row.
            e->q += e->qStep;
            e->rem += e->remStep;
            if (e->rem >= e->den) {
                e->rem -= e->den;
                ++e->q;
            }
        }
        active.resize(kept);
        // Even-odd: between the first and the second crossing, the third and the fourth, ...
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const std::int64_t x0 = std::max<std::int64_t>(crossings[k], m_clip.left);
            const std::int64_t x1 = std::min<std::int64_t>(crossings[k + 1], m_clip.right);
            if (x0 < x1) {
                Span(y, static_cast<int>(x0), static_cast<int>(x1));
            }
        }
    }
}

} // namespace plat
