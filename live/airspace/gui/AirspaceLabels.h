#pragma once

#include <QFont>
#include <QStaticText>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plat {
class DC;
}

// The airspace names on the map. A render draws hundreds of them, most of them the same from
// render to render: each text is laid out and measured once for its font and kept, so that
// drawing one costs a glyph run, and a name that cannot reach the picture costs a comparison.
// The picture is the one plain text output (DC::TextOut) draws; where the context would draw
// differently (an opaque background, a 16-bit picture, a widget), the name goes through it.
//
// One cache per drawing thread: it is not shared.
class CAirspaceLabels {
public:
    // Draws name (8-bit characters of the system code page) with its top-left corner at (x, y)
    // in the context's font and text colour.
    void Draw(plat::DC& dc, int x, int y, std::string_view name);
    // A new render begins: when the cache is full, the texts the last renders used and this
    // one does not make room (once per render), so that a map of a larger file than the cache
    // holds keeps the texts it has instead of laying them out anew in every render.
    void NewRender() {
        ++m_render;
        m_madeRoom = false;
    }
    std::size_t CachedCount() const { return m_texts.size(); }

private:
    struct Text {
        QStaticText text;
        int width = 0;          // pixels
        std::uint64_t used = 0; // the render that drew it last
    };
    // Looked up by the name as it lies in the file, without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    // The text laid out in the font; null when the cache is full and does not hold it.
    const Text* Prepare(std::string_view name, const QFont& font);

    // The texts of one font: another font empties the cache.
    QFont m_font;
    bool m_hasFont = false;
    int m_lineHeight = 0;
    std::uint64_t m_render = 0;
    bool m_madeRoom = false;
    std::unordered_map<std::string, Text, NameHash, std::equal_to<>> m_texts;
};
