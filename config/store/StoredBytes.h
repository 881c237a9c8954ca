#pragma once

#include "config/style/StyleValues.h"
#include "core/types/ScreenRect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The stored byte forms (little-endian) of the values a configuration store keeps as byte
// blocks: fonts, brushes, pens, rectangles, doubles, colour tables and the fixed UTF-16 text
// fields of records. Every store shares them, and so do the records that are stored as one
// block (the glider polar), which need nothing else of a store.
class CStoredBytes {
public:
    // Sizes of the stored byte forms.
    static constexpr std::size_t kLogFontBytes = 92;
    static constexpr std::size_t kLogBrushBytes = 12;
    static constexpr std::size_t kLogPenBytes = 16;
    static constexpr std::size_t kRectBytes = 16;
    static constexpr std::size_t kDoubleBytes = 8;

    static std::array<std::uint8_t, kLogFontBytes> LogFontBytes(const LogFontValue& font);
    // False (font unchanged) unless bytes holds exactly kLogFontBytes.
    static bool LogFontFromBytes(std::span<const std::uint8_t> bytes, LogFontValue& font);
    static std::array<std::uint8_t, kLogBrushBytes> LogBrushBytes(const LogBrushValue& brush);
    static bool LogBrushFromBytes(std::span<const std::uint8_t> bytes, LogBrushValue& brush);
    static std::array<std::uint8_t, kLogPenBytes> LogPenBytes(const LogPenValue& pen);
    static bool LogPenFromBytes(std::span<const std::uint8_t> bytes, LogPenValue& pen);
    static std::array<std::uint8_t, kRectBytes> RectBytes(const ScreenRect& rect);
    static bool RectFromBytes(std::span<const std::uint8_t> bytes, ScreenRect& rect);
    static std::array<std::uint8_t, kDoubleBytes> DoubleBytes(double value);
    static bool DoubleFromBytes(std::span<const std::uint8_t> bytes, double& value);
    static std::array<std::uint8_t, ColorSchemeValue::kTableBytes>
    ColorTableBytes(const ColorSchemeValue& scheme);
    // Replaces the first min(size, 200) bytes of the colour table; the rest stays.
    static void ApplyColorTable(std::span<const std::uint8_t> bytes, ColorSchemeValue& scheme);

    // A text in a fixed field of `units` UTF-16LE units (2 x units bytes): at most units - 1
    // units, never a split surrogate pair, zero-filled. Characters outside Unicode become
    // U+FFFD.
    static void PutUtf16Field(std::wstring_view text, std::uint8_t* field, std::size_t units);
    // The text of such a field up to its first zero unit (or the whole field); unpaired
    // surrogates become U+FFFD.
    static std::wstring GetUtf16Field(const std::uint8_t* field, std::size_t units);
};
