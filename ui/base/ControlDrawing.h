#pragma once

#include "core/types/Color.h"
#include "core/types/ScreenRect.h"

class QFont;
namespace plat {
class DC;
struct FontDesc;
} // namespace plat

// The system colours, 3-D edges and focus marks that the owner-drawn controls (the hover
// button, the colour picker and its grid) draw with.
namespace ctldraw {

enum class SysColour { ButtonFace, ButtonText, Highlight3d, Light3d, Shadow3d, Dark3d };

// From the application's palette; the classic handheld colours before a GUI application exists.
Color GetSysColour(SysColour which);

// The rectangle shrunk by `by` pixels on every side (grown for a negative value).
ScreenRect Deflated(const ScreenRect& rect, int by);
// A one-pixel frame: top and left edges in one colour, bottom and right in the other.
void Frame3d(plat::DC& dc, const ScreenRect& rect, Color topLeft, Color bottomRight);
// One-pixel edges: raised (light top left) and sunken (shadow top left).
void RaisedEdge(plat::DC& dc, const ScreenRect& rect);
void SunkenEdge(plat::DC& dc, const ScreenRect& rect);
// The two-pixel raised edge of a popup window.
void RaisedWindowEdge(plat::DC& dc, const ScreenRect& rect);
// The dotted rectangle of the focused control.
void FocusRect(plat::DC& dc, const ScreenRect& rect, Color colour);
// The drop-down arrow button: a raised square (sunken while pushed) with a downward
// triangle, grey when inactive.
void DropDownArrow(plat::DC& dc, const ScreenRect& rect, bool pushed, bool inactive);

// A Qt font (a widget's) in the drawing layer's terms.
plat::FontDesc DescOfFont(const QFont& font);

} // namespace ctldraw
