#include "platform/gui/draw/Surface.h"

#include <QList>

namespace plat {

QImage::Format Surface::ToQtFormat(Format format) {
    switch (format) {
    case Format::Rgb32:
        return QImage::Format_RGB32;
    case Format::Rgb16:
        return QImage::Format_RGB16;
    case Format::Rgb555:
        return QImage::Format_RGB555;
    case Format::Bgr24:
        return QImage::Format_BGR888;
    case Format::Indexed8:
        return QImage::Format_Indexed8;
    }
    return QImage::Format_Invalid;
}

Surface::Format Surface::DisplayFormat() {
    return Screen::Get().bitsPerPixel == 16 ? Format::Rgb16 : Format::Rgb32;
}

bool Surface::Create(int width, int height, Format format) {
    m_image = QImage();
    // Far beyond any screen, and a width times height that cannot overflow; larger requests
    // come from bad arithmetic and would only exhaust memory.
    constexpr int kMaxSide = 32767;
    constexpr long long kMaxBytes = 1LL << 30;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<long long>(width) * height * 4 > kMaxBytes) {
        return false;
    }
    QImage image(width, height, ToQtFormat(format));
    if (image.isNull()) {
        return false; // too large for memory or for QImage's limits
    }
    if (format == Format::Indexed8) {
        QList<QRgb> ramp(256);
        for (int i = 0; i < 256; ++i) {
            ramp[i] = qRgb(i, i, i);
        }
        image.setColorTable(ramp);
    }
    image.fill(0);
    m_image = std::move(image);
    return true;
}

void Surface::SetColorTable(const std::vector<std::uint32_t>& table) {
    if (m_image.format() != QImage::Format_Indexed8 || table.empty() || table.size() > 256) {
        return;
    }
    QList<QRgb> colours(table.begin(), table.end());
    m_image.setColorTable(colours);
}

} // namespace plat
