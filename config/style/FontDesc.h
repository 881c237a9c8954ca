#pragma once

#include "config/style/HandleCache.h"
#include "config/style/StyleValues.h"

#include <memory>
#include <string_view>

class CZelConfig;
namespace plat {
class DC;
class Font;
} // namespace plat

// A font with its text colour as the settings keep it, and the drawing font made from it on
// first use. Every change of the description drops the drawing font, so the font handed out
// always matches the description; the next use makes a new one.
//
// Handle making is safe from several threads at once. Changes of the description happen on
// the user-interface thread while the drawing threads are paused (the settings' rule); they
// are also serialised against handle making, so a change never tears a font being made.
//
// The drawing half (GetHandle, Select) lives in core/gui and is linked only by the program.
class CFontDesc {
public:
    CFontDesc() = default;
    explicit CFontDesc(const FontValue& value) : m_value(value) {}

    // The description in place. To change it use SetLogFont, which drops the handle.
    const LogFontValue& GetLogFont() const { return m_value.logFont; }
    // Copies the description out; nothing when out is null.
    void CopyLogFont(LogFontValue* out) const;
    // Drops the handle and copies the description in; with null only the handle is dropped.
    void SetLogFont(const LogFontValue* logFont);
    void SetLogFont(const LogFontValue& logFont) { SetLogFont(&logFont); }

    Color GetColor() const { return m_value.color; }
    void SetColor(Color color);

    // Description and colour together.
    const FontValue& GetValue() const { return m_value; }
    void SetValue(const FontValue& value);

    // SetLogFont(other's description), SetColor(other's colour).
    void CopyFrom(const CFontDesc& other);

    // Through the store's font value: the 92-byte description and key + "Color"; what the
    // store lacks keeps its current value.
    void Load(CZelConfig& store, std::wstring_view section, std::wstring_view key);
    [[nodiscard]] bool Save(CZelConfig& store, std::wstring_view section,
                            std::wstring_view key) const;

    // The drawing font, made from the description when there is none (core/gui).
    std::shared_ptr<const plat::Font> GetHandle() const;
    void ReleaseHandle() { m_handle.Reset(); }
    bool HasHandle() const { return m_handle.HasHandle(); }
    // Selects the font into dc and sets dc's text colour to the font's colour; nothing
    // without a dc (core/gui).
    void Select(plat::DC* dc) const;

    friend bool operator==(const CFontDesc& a, const CFontDesc& b) {
        return a.m_value == b.m_value;
    }

private:
    FontValue m_value;
    CHandleCache m_handle;
};

// Whether two font descriptions make the same font: true when either is missing; with
// compareColor, false when the text colours differ; otherwise true when every field of the
// descriptions is equal, the face names without regard to case. The map symbols tell by it
// whether their font changed.
bool SameFont(const CFontDesc* a, const CFontDesc* b, bool compareColor);
