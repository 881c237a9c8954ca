#include "live/airspace/gui/AirspaceLabels.h"

#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/CodePage.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace {

// Names kept at most (a few megabytes); a file has about as many names as records, and a map
// shows a few hundred of them. Names beyond go through plain text output.
constexpr std::size_t kMostTexts = 16384;

QString ToQString(std::string_view name) {
    const std::wstring wide = plat::AnsiToWide(name);
    return QString::fromWCharArray(wide.data(), static_cast<qsizetype>(wide.size()));
}

} // namespace

const CAirspaceLabels::Text* CAirspaceLabels::Prepare(std::string_view name, const QFont& font) {
    if (!m_hasFont || !(m_font == font)) {
        m_texts.clear();
        m_font = font;
        m_hasFont = true;
        m_lineHeight = QFontMetrics(font).height();
    }
    if (const auto found = m_texts.find(name); found != m_texts.end()) {
        found->second.used = m_render;
        return &found->second;
    }
    if (m_texts.size() >= kMostTexts && !m_madeRoom) {
        m_madeRoom = true;
        std::erase_if(m_texts, [this](const auto& entry) { return entry.second.used != m_render; });
    }
    if (m_texts.size() >= kMostTexts) {
        return nullptr;
    }
    Text& text = m_texts[std::string(name)];
    const QString s = ToQString(name);
    text.text.setText(s);
    text.text.setTextFormat(Qt::PlainText);
    text.text.prepare(QTransform(), font);
    text.width = QFontMetrics(font).horizontalAdvance(s);
    text.used = m_render;
    return &text;
}

void CAirspaceLabels::Draw(plat::DC& dc, int x, int y, std::string_view name) {
    if (name.empty() || !dc.IsValid()) {
        return;
    }
    QPainter* painter = dc.Painter();
    const QImage* image = dc.Image();
    if (dc.GetBkMode() != plat::BkMode::Transparent || image == nullptr ||
        image->format() == QImage::Format_RGB16 || !painter->transform().isIdentity()) {
        dc.TextOut(x, y, plat::AnsiToWide(name));
        return;
    }
    const QFont& font = dc.GetFont().QtFont();
    const Text* text = Prepare(name, font);
    if (text == nullptr) {
        dc.TextOut(x, y, plat::AnsiToWide(name));
        return;
    }
    // A name that cannot reach the picture is passed over: its glyphs stay within a line's
    // height of its cell.
    const int lineHeight = m_lineHeight;
    const ScreenRect clip = dc.GetClipBox();
    if (y - lineHeight >= clip.bottom || y + 2 * lineHeight <= clip.top ||
        x - lineHeight >= clip.right || x + text->width + lineHeight <= clip.left) {
        return;
    }
    const QPen pen = painter->pen();
    painter->setPen(plat::ColorToQColor(dc.GetTextColor()));
    painter->drawStaticText(QPoint(x, y), text->text);
    painter->setPen(pen);
}
