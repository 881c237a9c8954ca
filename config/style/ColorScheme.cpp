#include "config/style/ColorScheme.h"

#include "config/store/ZelConfig.h"

#include <algorithm>
#include <cstddef>

Color CColorScheme::GetColor(int i) const {
    if (i < 0 || i >= kColorCount) {
        return 0;
    }
    return m_value.colors[static_cast<std::size_t>(i)];
}

void CColorScheme::SetColor(int i, Color color) {
    if (i >= 0 && i < kColorCount) {
        m_value.colors[static_cast<std::size_t>(i)] = color;
    }
}

bool CColorScheme::Equals(const CColorScheme& other) const {
    return m_value.relative == other.m_value.relative && m_value.colors == other.m_value.colors;
}

void CColorScheme::Set(std::wstring_view name, std::span<const Color> colors, bool relative) {
    m_value.name = std::wstring(name);
    const std::size_t n = std::min(colors.size(), m_value.colors.size());
    std::copy_n(colors.begin(), n, m_value.colors.begin());
    m_value.relative = relative;
}

double CColorScheme::EntryAltitude(int i) const {
    const double base = static_cast<double>(i) * 100.0;
    return m_value.relative ? base - 2500.0 : base;
}

bool CColorScheme::Load(CZelConfig& store, std::wstring_view section, std::wstring_view key) {
    return store.GetColorScheme(section, key, m_value);
}

bool CColorScheme::Save(CZelConfig& store, std::wstring_view section, std::wstring_view key) const {
    return store.WriteColorScheme(section, key, m_value);
}
