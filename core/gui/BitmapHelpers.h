#pragma once

#include "platform/gui/draw/Color.h"
#include "platform/os/Screen.h"

#include <QImage>
#include <optional>

class QIcon;
class QLabel;

// Pictures fitted to the controls that show them. Pictures made here have the display's pixel
// format, as the screen would draw them.

// A copy of the picture stretched (nearest pixel, no smoothing) to the rectangle's size, or none
// when no new picture is needed or one cannot be made: none when the picture is empty, or when
// both scale factors (rectangle width / picture width, height / height) lie in [0.75, 1.5), a
// band in which the picture is shown as it is.
std::optional<QImage> ScaleBitmapToRect(const QImage& bitmap, const ScreenRect& rect);

// Replaces the label's picture by one scaled to its client area when ScaleBitmapToRect makes
// one. True when it was replaced.
bool FitBitmapToControl(QLabel* control);

// The icon drawn at iconWidth x iconHeight on the background colour, scaled to the target size
// with ScaleBitmapToRect. When `second` is given it receives a black picture of the target size
// (the mask the caller draws with). The result is none when no scaling was needed or something
// failed (callers then draw the icon itself); `second` is then reset to none as well.
std::optional<QImage> IconToBitmap(const QIcon& icon, int iconWidth, int iconHeight,
                                   int targetWidth, int targetHeight, Color background,
                                   std::optional<QImage>* second);
