#include "core/gui/BitmapHelpers.h"

#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

bool InNoScaleBand(double factor) {
    return factor >= 0.75 && factor < 1.5;
}

// A new picture of the display's format filled with one colour; none when it cannot be made.
std::optional<QImage> MakePicture(int width, int height, Color color) {
    plat::Surface surface;
    if (!surface.Create(width, height, plat::Surface::DisplayFormat())) {
        return std::nullopt;
    }
    {
        plat::DC dc(surface);
        if (!dc.IsValid()) {
            return std::nullopt;
        }
        dc.FillRect(ScreenRect{0, 0, width, height}, color);
    }
    return surface.Image();
}

} // namespace

std::optional<QImage> ScaleBitmapToRect(const QImage& bitmap, const ScreenRect& rect) {
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) {
        return std::nullopt;
    }
    const double sx = static_cast<double>(rect.Width()) / bitmap.width();
    const double sy = static_cast<double>(rect.Height()) / bitmap.height();
    if (InNoScaleBand(sx) && InNoScaleBand(sy)) {
        return std::nullopt;
    }
    std::optional<QImage> scaled = MakePicture(rect.Width(), rect.Height(), 0);
    if (!scaled) {
        return std::nullopt;
    }
    {
        plat::DC dc(*scaled);
        // The whole source fills the whole new picture, whatever the rectangle's position.
        if (!dc.StretchBlt(0, 0, rect.Width(), rect.Height(), bitmap, 0, 0, bitmap.width(),
                           bitmap.height())) {
            return std::nullopt;
        }
    }
    return scaled;
}

bool FitBitmapToControl(QLabel* control) {
    if (control == nullptr) {
        return false;
    }
    const QPixmap current = control->pixmap();
    if (current.isNull()) {
        return false;
    }
    const std::optional<QImage> scaled =
        ScaleBitmapToRect(current.toImage(), ScreenRect{0, 0, control->width(), control->height()});
    if (!scaled) {
        return false;
    }
    control->setPixmap(QPixmap::fromImage(*scaled));
    return true;
}

std::optional<QImage> IconToBitmap(const QIcon& icon, int iconWidth, int iconHeight,
                                   int targetWidth, int targetHeight, Color background,
                                   std::optional<QImage>* second) {
    const auto fail = [second]() -> std::optional<QImage> {
        if (second != nullptr) {
            second->reset();
        }
        return std::nullopt;
    };
    std::optional<QImage> full = MakePicture(iconWidth, iconHeight, background);
    if (!full) {
        return fail();
    }
    {
        QPainter painter(&*full);
        icon.paint(&painter, QRect(0, 0, iconWidth, iconHeight));
    }
    if (second != nullptr) {
        *second = MakePicture(targetWidth, targetHeight, 0);
        if (!*second) {
            return fail();
        }
    }
    std::optional<QImage> scaled =
        ScaleBitmapToRect(*full, ScreenRect{0, 0, targetWidth, targetHeight});
    if (!scaled) {
        return fail();
    }
    return scaled;
}
