#include "platform/gui/draw/Font.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace plat {

namespace {

constexpr int kDefaultPixels = 12;
constexpr int kMaxPixels = 2000;

QFont::Weight ToQtWeight(int weight) {
    if (weight <= 0) {
        return QFont::Normal;
    }
    return static_cast<QFont::Weight>(std::clamp(weight, 100, 900));
}

} // namespace

Font::Font(const FontDesc& desc) : m_desc(desc) {
    if (!desc.face.empty()) {
        m_font.setFamily(QString::fromStdWString(desc.face));
    }
    m_font.setWeight(ToQtWeight(desc.weight));
    m_font.setItalic(desc.italic);
    m_font.setUnderline(desc.underline);
    m_font.setStrikeOut(desc.strikeOut);
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_font.setHintingPreference(QFont::PreferFullHinting);

    int pixels = kDefaultPixels;
    if (desc.height < 0) {
        pixels = desc.height < -kMaxPixels ? kMaxPixels : -desc.height;
    } else if (desc.height > 0) {
        // A cell height includes the internal leading: scale to the character size whose line
        // height comes closest to it.
        const int cell = std::min(desc.height, kMaxPixels);
        m_font.setPixelSize(cell);
        const int line = QFontMetrics(m_font).height();
        pixels = line > 0 ? (cell * cell + line / 2) / line : cell;
    }
    m_font.setPixelSize(std::clamp(pixels, 1, kMaxPixels));
}

int Font::LineHeight() const {
    return QFontMetrics(m_font).height();
}

} // namespace plat
