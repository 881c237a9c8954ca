#pragma once

#include "config/style/StyleValues.h"

#include <span>
#include <string>
#include <string_view>

class CZelConfig;

// A terrain colour scheme: a name, 50 colours and the relative flag. Entry i colours the
// altitude band from i x 100 m (absolute: 0 m to 4900 m) or from i x 100 m - 2500 m
// (relative to the terrain drawing's reference altitude: -2500 m to +2400 m). A new scheme
// has no name, all colours 0 and is absolute.
class CColorScheme {
public:
    static constexpr int kColorCount = ColorSchemeValue::kColorCount;

    CColorScheme() = default;
    explicit CColorScheme(const ColorSchemeValue& value) : m_value(value) {}

    const std::wstring& GetName() const { return m_value.name; }
    void SetName(std::wstring name) { m_value.name = std::move(name); }
    bool IsRelative() const { return m_value.relative; }
    void SetRelative(bool relative) { m_value.relative = relative; }
    // Entry i; 0 for an index outside 0 .. 49.
    Color GetColor(int i) const;
    // Sets entry i; an index outside 0 .. 49 changes nothing.
    void SetColor(int i, Color color);

    const ColorSchemeValue& GetValue() const { return m_value; }
    ColorSchemeValue& GetValue() { return m_value; }

    // Name, all 50 colours and the flag.
    void CopyFrom(const CColorScheme& other) { m_value = other.m_value; }
    // Same flag and the same 50 colours; the names are not compared.
    bool Equals(const CColorScheme& other) const;
    // The name, the first colours (all 50 entries when more are given; entries beyond the
    // given ones keep their values) and the flag.
    void Set(std::wstring_view name, std::span<const Color> colors, bool relative);
    // Lower altitude of entry i in metres: i x 100, minus 2500 when relative.
    double EntryAltitude(int i) const;

    // Through the store's colour scheme value (key + "Name", key + "Relative" and the
    // 200-byte table); true when the table was found.
    bool Load(CZelConfig& store, std::wstring_view section, std::wstring_view key);
    [[nodiscard]] bool Save(CZelConfig& store, std::wstring_view section,
                            std::wstring_view key) const;

private:
    ColorSchemeValue m_value;
};
