#include "config/style/FontDesc.h"

#include "config/store/ZelConfig.h"
#include "core/codec/TextBasics.h"

void CFontDesc::CopyLogFont(LogFontValue* out) const {
    if (out != nullptr) {
        *out = m_value.logFont;
    }
}

void CFontDesc::SetLogFont(const LogFontValue* logFont) {
    m_handle.Change([&] {
        if (logFont != nullptr) {
            m_value.logFont = *logFont;
        }
    });
}

void CFontDesc::SetColor(Color color) {
    m_handle.Change([&] { m_value.color = color; });
}

void CFontDesc::SetValue(const FontValue& value) {
    m_handle.Change([&] { m_value = value; });
}

void CFontDesc::CopyFrom(const CFontDesc& other) {
    if (&other == this) {
        ReleaseHandle();
        return;
    }
    SetLogFont(&other.m_value.logFont);
    SetColor(other.m_value.color);
}

void CFontDesc::Load(CZelConfig& store, std::wstring_view section, std::wstring_view key) {
    FontValue value = m_value;
    store.GetFont(section, key, value);
    SetValue(value);
}

bool CFontDesc::Save(CZelConfig& store, std::wstring_view section, std::wstring_view key) const {
    return store.WriteFont(section, key, m_value);
}

bool SameFont(const CFontDesc* a, const CFontDesc* b, bool compareColor) {
    if (a == nullptr || b == nullptr) {
        return true;
    }
    if (compareColor && a->GetColor() != b->GetColor()) {
        return false;
    }
    const LogFontValue& x = a->GetLogFont();
    const LogFontValue& y = b->GetLogFont();
    return x.height == y.height && x.width == y.width && x.escapement == y.escapement &&
           x.orientation == y.orientation && x.weight == y.weight && x.italic == y.italic &&
           x.underline == y.underline && x.strikeOut == y.strikeOut && x.charSet == y.charSet &&
           x.outPrecision == y.outPrecision && x.clipPrecision == y.clipPrecision &&
           x.quality == y.quality && x.pitchAndFamily == y.pitchAndFamily &&
           codec::EqualsNoCaseUnicode(x.faceName, y.faceName);
}
