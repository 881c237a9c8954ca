#include "config/store/StoredBytes.h"

#include "core/codec/LittleEndian.h"
#include "core/codec/Unicode.h"

#include <algorithm>
#include <cstring>

namespace {

// The stored byte forms are little-endian; signed fields keep their two's complement bits.
void Put32(std::uint8_t* p, std::uint32_t v) {
    codec::PutLe(p, v);
}

std::uint32_t Get32(const std::uint8_t* p) {
    return codec::GetLe<std::uint32_t>(p);
}

void PutS32(std::uint8_t* p, std::int32_t v) {
    codec::PutLe(p, v);
}

std::int32_t GetS32(const std::uint8_t* p) {
    return codec::GetLe<std::int32_t>(p);
}

} // namespace

std::array<std::uint8_t, CStoredBytes::kLogFontBytes>
CStoredBytes::LogFontBytes(const LogFontValue& font) {
    std::array<std::uint8_t, kLogFontBytes> b{};
    PutS32(&b[0], font.height);
    PutS32(&b[4], font.width);
    PutS32(&b[8], font.escapement);
    PutS32(&b[12], font.orientation);
    PutS32(&b[16], font.weight);
    b[20] = font.italic;
    b[21] = font.underline;
    b[22] = font.strikeOut;
    b[23] = font.charSet;
    b[24] = font.outPrecision;
    b[25] = font.clipPrecision;
    b[26] = font.quality;
    b[27] = font.pitchAndFamily;
    PutUtf16Field(font.faceName, &b[28], LogFontValue::kFaceNameUnits);
    return b;
}

bool CStoredBytes::LogFontFromBytes(std::span<const std::uint8_t> bytes, LogFontValue& font) {
    if (bytes.size() != kLogFontBytes) {
        return false;
    }
    const std::uint8_t* b = bytes.data();
    font.height = GetS32(b);
    font.width = GetS32(b + 4);
    font.escapement = GetS32(b + 8);
    font.orientation = GetS32(b + 12);
    font.weight = GetS32(b + 16);
    font.italic = b[20];
    font.underline = b[21];
    font.strikeOut = b[22];
    font.charSet = b[23];
    font.outPrecision = b[24];
    font.clipPrecision = b[25];
    font.quality = b[26];
    font.pitchAndFamily = b[27];
    font.faceName = GetUtf16Field(b + 28, LogFontValue::kFaceNameUnits);
    return true;
}

std::array<std::uint8_t, CStoredBytes::kLogBrushBytes>
CStoredBytes::LogBrushBytes(const LogBrushValue& brush) {
    std::array<std::uint8_t, kLogBrushBytes> b{};
    Put32(&b[0], brush.style);
    Put32(&b[4], brush.color);
    PutS32(&b[8], brush.hatch);
    return b;
}

bool CStoredBytes::LogBrushFromBytes(std::span<const std::uint8_t> bytes, LogBrushValue& brush) {
    if (bytes.size() != kLogBrushBytes) {
        return false;
    }
    brush.style = Get32(bytes.data());
    brush.color = Get32(bytes.data() + 4);
    brush.hatch = GetS32(bytes.data() + 8);
    return true;
}

std::array<std::uint8_t, CStoredBytes::kLogPenBytes>
CStoredBytes::LogPenBytes(const LogPenValue& pen) {
    std::array<std::uint8_t, kLogPenBytes> b{};
    Put32(&b[0], pen.style);
    PutS32(&b[4], pen.widthX);
    PutS32(&b[8], pen.widthY);
    Put32(&b[12], pen.color);
    return b;
}

bool CStoredBytes::LogPenFromBytes(std::span<const std::uint8_t> bytes, LogPenValue& pen) {
    if (bytes.size() != kLogPenBytes) {
        return false;
    }
    pen.style = Get32(bytes.data());
    pen.widthX = GetS32(bytes.data() + 4);
    pen.widthY = GetS32(bytes.data() + 8);
    pen.color = Get32(bytes.data() + 12);
    return true;
}

std::array<std::uint8_t, CStoredBytes::kRectBytes> CStoredBytes::RectBytes(const ScreenRect& rect) {
    std::array<std::uint8_t, kRectBytes> b{};
    PutS32(&b[0], rect.left);
    PutS32(&b[4], rect.top);
    PutS32(&b[8], rect.right);
    PutS32(&b[12], rect.bottom);
    return b;
}

bool CStoredBytes::RectFromBytes(std::span<const std::uint8_t> bytes, ScreenRect& rect) {
    if (bytes.size() != kRectBytes) {
        return false;
    }
    rect.left = GetS32(bytes.data());
    rect.top = GetS32(bytes.data() + 4);
    rect.right = GetS32(bytes.data() + 8);
    rect.bottom = GetS32(bytes.data() + 12);
    return true;
}

std::array<std::uint8_t, CStoredBytes::kDoubleBytes> CStoredBytes::DoubleBytes(double value) {
    return codec::LeBytes(value);
}

bool CStoredBytes::DoubleFromBytes(std::span<const std::uint8_t> bytes, double& value) {
    if (bytes.size() != kDoubleBytes) {
        return false;
    }
    value = codec::GetLe<double>(bytes.data());
    return true;
}

std::array<std::uint8_t, ColorSchemeValue::kTableBytes>
CStoredBytes::ColorTableBytes(const ColorSchemeValue& scheme) {
    std::array<std::uint8_t, ColorSchemeValue::kTableBytes> b{};
    for (int i = 0; i < ColorSchemeValue::kColorCount; ++i) {
        Put32(&b[static_cast<std::size_t>(i) * 4], scheme.colors[static_cast<std::size_t>(i)]);
    }
    return b;
}

void CStoredBytes::ApplyColorTable(std::span<const std::uint8_t> bytes, ColorSchemeValue& scheme) {
    auto table = ColorTableBytes(scheme);
    const std::size_t n = std::min(bytes.size(), table.size());
    std::copy_n(bytes.begin(), n, table.begin());
    for (std::size_t i = 0; i < scheme.colors.size(); ++i) {
        scheme.colors[i] = Get32(&table[i * 4]);
    }
}

void CStoredBytes::PutUtf16Field(std::wstring_view text, std::uint8_t* field, std::size_t units) {
    if (units == 0) {
        return;
    }
    std::memset(field, 0, units * 2);
    const std::size_t limit = units - 1; // room for the terminator
    std::size_t used = 0;
    for (wchar_t wc : text) {
        if (wc == 0) {
            break; // the field ends at its first zero unit anyway
        }
        char16_t codeUnits[2];
        const std::size_t n = codec::EncodeUtf16(codec::CodeOf(wc), codeUnits);
        if (used + n > limit) {
            break; // never half of a pair
        }
        for (std::size_t i = 0; i < n; ++i, ++used) {
            codec::PutLe(field + used * 2, static_cast<std::uint16_t>(codeUnits[i]));
        }
    }
}

std::wstring CStoredBytes::GetUtf16Field(const std::uint8_t* field, std::size_t units) {
    return codec::Utf16LeToWide(std::span(field, units * 2));
}
