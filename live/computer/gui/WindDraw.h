#pragma once

#include "core/types/ScreenRect.h"

namespace plat {
class DC;
}

// The wind arrows of the wind dialog and the wind list (drawing half of the wind store).

// The wind arrow of a direction (radians, where the wind comes from) and a speed, centred in
// the rectangle and pointing the way the wind blows, its length WindArrowLength(speed,
// width); a speed of 0 draws the dot. Nothing for a direction or speed that is unknown or not
// a number.
void DrawWindArrow(plat::DC& dc, const ScreenRect& rect, double direction, double speed);
// An arrow from `from` to `to`, white 5 pixels wide under black 3 pixels wide, with two head
// strokes of 10 pixels at 30 degrees; when both points are the same and withDot is set, a
// circle of radius 6 around it with each pen instead. The DC's pen and brush are restored.
void DrawArrow(plat::DC& dc, ScreenPoint from, ScreenPoint to, bool withDot);
