#pragma once

#include "platform/gui/draw/Color.h"

namespace plat {

// Pens and brushes are plain values: selecting one into a device context copies it, and the
// previous one is returned so that a caller can put it back.

enum class PenStyle {
    Solid,
    Dash, // 6 pixels on, 2 off; wider pens are drawn solid, as on the old platform
    Dot,  // 1 on, 1 off; likewise
    Null, // draws nothing
};

// Width 0 or 1 is a one-pixel pen whose lines leave out their last pixel. A wider pen has round
// ends and joins and is centred on the line.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Color color = 0;
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Null, Hatch };

// 8 x 8 hatch patterns; their gaps are filled with the background colour when the background
// mode is opaque and left alone when it is transparent.
enum class HatchStyle {
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross
};

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Color color = 0x00FFFFFF;
    HatchStyle hatch = HatchStyle::Horizontal;

    static Brush Solid(Color color) { return Brush{BrushStyle::Solid, color, {}}; }
    static Brush Null() { return Brush{BrushStyle::Null, 0, {}}; }
    static Brush Hatched(HatchStyle hatch, Color color) {
        return Brush{BrushStyle::Hatch, color, hatch};
    }
    friend bool operator==(const Brush&, const Brush&) = default;
};

enum class BkMode { Transparent, Opaque };

// How lines and fills combine with what is already there (the destination).
enum class DrawMode {
    Copy,  // the pen or brush colour replaces the pixel
    Mask,  // colour AND pixel
    Merge, // colour OR pixel
    Xor,   // colour XOR pixel
    Not,   // the pixel inverted; the colour is ignored
};

// How a blit combines the source with the destination.
enum class RasterOp {
    Copy,  // source
    Mask,  // source AND destination
    Merge, // source OR destination
    Xor,   // source XOR destination
};

} // namespace plat
