/*
 * Keeps square images of one size in a vector whose positions are the indexes handed to callers.
 * Images enter through Add, which brings them to one format and size; AddStrip masks a strip, cuts
 * it up and passes the pieces to Add. Images are only appended or cleared all at once, so an index
 * stays valid until Clear.
 */
#include "config/commands/gui/IconList.h"

#include "platform/gui/draw/DC.h"

#include <QPainter>

int CIconList::Add(const QImage& image) {
    if (image.isNull()) {
        return -1;
    }
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.width() != m_size || copy.height() != m_size) {
        // Fast transformation picks existing pixels without blending, so mask edges stay hard. A
        // picture that is not square is stretched to fit.
        copy = copy.scaled(m_size, m_size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    m_images.push_back(std::move(copy));
    return Count() - 1;
}

int CIconList::AddStrip(const QImage& strip, Color transparent) {
    if (strip.isNull() || m_size <= 0 || strip.height() < m_size) {
        return 0;
    }
    // Plain ARGB32 keeps the colour values unmultiplied, so they can be compared with the key
    // directly.
    QImage masked = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qRgb(RedOf(transparent), GreenOf(transparent), BlueOf(transparent));
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            // Alpha is left out of the comparison, so only red, green and blue must match exactly.
            // A match becomes 0, which is fully transparent.
            if ((line[x] & 0x00FFFFFFu) == (key & 0x00FFFFFFu)) {
                line[x] = 0;
            }
        }
    }
    int added = 0;
    // Only whole images from the top rows are taken. A strip 100 pixels wide gives 6 images of 16,
    // and the last 4 columns are dropped.
    for (int x = 0; x + m_size <= masked.width(); x += m_size) {
        Add(masked.copy(x, 0, m_size, m_size));
        ++added;
    }
    return added;
}

QImage CIconList::Image(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    return m_images[static_cast<std::size_t>(index)];
}

void CIconList::Draw(plat::DC& dc, int index, int x, int y) const {
    if (index < 0 || index >= Count() || dc.Painter() == nullptr) {
        return;
    }
    dc.Painter()->drawImage(QPoint(x, y), m_images[static_cast<std::size_t>(index)]);
}
