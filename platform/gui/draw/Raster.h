#pragma once

#include "core/types/Color.h"
#include "core/types/ScreenRect.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Solid drawing straight into the pixels of a picture, for the shapes the map draws in large
// numbers: outlines of wide pens and even-odd polygon interiors. QPainter draws these through
// its general path (a wide pen is turned into an outline path and filled; large fills are
// split over a thread pool), which costs tens of microseconds per airspace outline; here they
// are spans of pixels written in place. The pixels follow the device context's rules:
// - a polygon's interior is the pixels whose centres lie inside it (even-odd), so its right
//   and bottom edges are excluded, as with QPainter's aliased fill;
// - a wide pen of width w covers the pixels within w / 2 of the line through the pixel
//   centres of its points (round ends and joins), ties going to the right and downwards, as
//   QPainter's wide pens do: a 2-pixel horizontal line covers its own row and the one below.
//
// Only 32-bit (RGB32) and 16-bit (RGB16) pictures; the colour replaces the pixel, or is ANDed
// (mask) or ORed (merge) with it, each as QPainter's raster operations do. Writing a pixel
// twice gives the same result in each of these, so shapes may overlap themselves freely.
// Coordinates beyond +-kMaxCoordinate are not taken (Usable).
class Raster {
public:
    enum class Op { Copy, And, Or };
    static constexpr int kMaxCoordinate = 1 << 24;
    static constexpr int kMaxPenWidth = 16;

    // Whether pictures of this format can be drawn on.
    static bool Supports(const QImage& image);
    // Whether every point lies within +-kMaxCoordinate (the arithmetic's range).
    static bool Usable(const ScreenPoint* points, int count);

    // Draws on image (which must be Supported and stay alive and unmoved meanwhile) within
    // clip (intersected with the picture). The pixels are written where the picture's painter
    // writes them: a picture shared with a copy is not detached.
    Raster(QImage& image, const ScreenRect& clip, Color color, Op op);

    // Pixels x0 .. x1 - 1 of row y, as far as they lie in the clip.
    void Span(int y, int x0, int x1);
    // The open chain of points with a round pen width pixels wide (2..kMaxPenWidth); a single
    // point or a chain of one repeated point is a dot of the pen's width.
    void WidePolyline(const ScreenPoint* points, int count, int width);
    // The polygon's interior, even-odd; the chain is closed from the last point to the first.
    void FillPolygon(const ScreenPoint* points, int count);

private:
    // The pixels of a pen of the radius along the segment from a to b; the disc at a only
    // with startCap.
    void WideSegment(ScreenPoint a, ScreenPoint b, double radius, bool startCap);

    std::uint8_t* m_bits = nullptr;
    std::size_t m_stride = 0;
    bool m_rgb16 = false;
    ScreenRect m_clip;
    std::uint32_t m_pixel = 0; // the colour in the picture's format
    Op m_op = Op::Copy;

    // A polygon edge followed down the rows: the first pixel right of it on the current row
    // is q + 1, with the remainder rem of 0 .. den - 1 carried from row to row.
    struct Edge {
        std::int64_t q;
        std::int64_t rem;
        std::int64_t den;
        std::int64_t qStep;
        std::int64_t remStep;
        int top;    // first row whose centre line the edge crosses
        int bottom; // the row after the last
    };
    // Working lists, kept per thread between shapes so that drawing does not allocate.
    struct Scratch {
        std::vector<Edge> edges;
        std::vector<Edge*> active;
        std::vector<std::int64_t> crossings;
    };
    static Scratch& ThreadScratch();
};

} // namespace plat
