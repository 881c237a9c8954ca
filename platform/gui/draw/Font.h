#pragma once

#include <QFont>
#include <string>

namespace plat {

// What the system asks of a font, in its own terms.
struct FontDesc {
    std::wstring face; // empty: the default face
    int height = 0;    // pixels: < 0 the character height, > 0 the cell height, 0 default (12)
    int weight = 400;  // 100..900 (400 normal, 700 bold); 0 means normal
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// A font as the drawing layer uses it: a QFont made once from a FontDesc. Sizes are pixel
// sizes, so the result does not depend on any device resolution. Text is drawn without
// antialiasing, so that pixels are exact and the same on every machine.
//
// Values are cheap to copy (QFont is shared). Fonts may be made and used on worker threads for
// drawing on surfaces (QImage): Qt renders text off the user-interface thread there.
class Font {
public:
    Font() : Font(FontDesc{}) {}
    explicit Font(const FontDesc& desc);

    const FontDesc& Desc() const { return m_desc; }
    const QFont& QtFont() const { return m_font; }
    // Height of a line of text (ascent + descent) in pixels.
    int LineHeight() const;

private:
    FontDesc m_desc;
    QFont m_font;
};

} // namespace plat
