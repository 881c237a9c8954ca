#pragma once

#include "core/types/Color.h"

#include <array>
#include <cstdint>
#include <string>

// The stored parts of the drawing styles: what a configuration store keeps of a font, a
// brush, a pen and a terrain colour scheme. They are plain values that can be copied,
// compared and stored freely; the style descriptors that create drawing objects build on
// them and add only their cached drawing object.

// A font description: 92 bytes in a store (five signed 32-bit values, eight bytes, a face
// name of 32 UTF-16 units with its terminator).
struct LogFontValue {
    static constexpr int kFaceNameUnits = 32; // UTF-16 units stored, terminator included

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::wstring faceName; // at most 31 UTF-16 units are stored

    friend bool operator==(const LogFontValue&, const LogFontValue&) = default;
};

// A font with its text colour.
struct FontValue {
    LogFontValue logFont;
    Color color = 0;

    friend bool operator==(const FontValue&, const FontValue&) = default;
};

// Brush styles with a meaning of their own to the program; others pass through unchanged.
inline constexpr std::uint32_t kBrushSolid = 0;
inline constexpr std::uint32_t kBrushNone = 1;
inline constexpr std::uint32_t kBrushPattern = 6;

// A brush description: 12 bytes in a store. For a pattern brush, hatch tells which pattern.
struct LogBrushValue {
    std::uint32_t style = kBrushSolid;
    Color color = 0;
    std::int32_t hatch = 0;

    friend bool operator==(const LogBrushValue&, const LogBrushValue&) = default;
};

// A pen description: 16 bytes in a store. A new pen is solid, 1 x 1, black.
struct LogPenValue {
    std::uint32_t style = 0;
    std::int32_t widthX = 1;
    std::int32_t widthY = 1;
    Color color = 0;

    friend bool operator==(const LogPenValue&, const LogPenValue&) = default;
};

// An outline pen and a filling brush.
struct FillValue {
    LogPenValue pen;
    LogBrushValue brush;

    friend bool operator==(const FillValue&, const FillValue&) = default;
};

// How waypoint labels are drawn: the map scale (metres) above which they are left out, the
// label length and contents, and their layout flags.
struct LabelStyleValue {
    double zoom = 0.0;
    std::int32_t len = 0;
    std::int32_t label1 = 0;
    std::int32_t label2 = 0;
    bool col1 = false;
    bool col2 = false;
    bool singleLine = false;

    friend bool operator==(const LabelStyleValue&, const LabelStyleValue&) = default;
};

// A terrain colour scheme: entry i colours the altitude band from i x 100 m (absolute) or
// from i x 100 m - 2500 m (relative to the reference altitude). Stored as a 200-byte table.
struct ColorSchemeValue {
    static constexpr int kColorCount = 50;
    static constexpr int kTableBytes = kColorCount * 4;

    std::wstring name;
    std::array<Color, kColorCount> colors{};
    bool relative = false;

    friend bool operator==(const ColorSchemeValue&, const ColorSchemeValue&) = default;
};
