#include "gpsrlink/records/GarminRecords.h"

#include "core/codec/LittleEndian.h"
#include "core/codec/TextBasics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace gpsr {

namespace {

// Identifiers and comments of the variable-length records hold at most 50 characters (51 with
// the terminator): longer ones could not be framed and the waypoint would be lost.
constexpr std::size_t kMaxVariableText = 50;

// Floats this large (the no-value 1.0e25 included) are no altitude.
constexpr float kNoAltitudeFrom = 1.0e24F;

constexpr double kSemicircles = 2147483648.0; // 2^31
constexpr std::int32_t kMaxLatitude = 1 << 30;

// Reads fields of one payload. Every access is checked against the payload's length (a value
// outside reads as 0, a text outside as empty), so a decoder never reads past what arrived even
// where its minimum-size check would allow it.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Size() const { return m_bytes.size(); }
    bool Has(std::size_t offset, std::size_t n) const {
        return offset <= m_bytes.size() && n <= m_bytes.size() - offset;
    }
    template <codec::LePackable T> T Get(std::size_t offset) const {
        return Has(offset, sizeof(T)) ? codec::GetLe<T>(m_bytes.data() + offset) : T{};
    }
    std::uint8_t U8(std::size_t offset) const { return Get<std::uint8_t>(offset); }
    std::uint16_t U16(std::size_t offset) const { return Get<std::uint16_t>(offset); }
    std::int16_t I16(std::size_t offset) const { return Get<std::int16_t>(offset); }
    std::int32_t I32(std::size_t offset) const { return Get<std::int32_t>(offset); }
    std::uint32_t U32(std::size_t offset) const { return Get<std::uint32_t>(offset); }
    float F32(std::size_t offset) const { return Get<float>(offset); }

    // A fixed-width field: its characters up to a zero byte, blanks trimmed at both ends.
    std::string Fixed(std::size_t offset, std::size_t width) const {
        if (offset >= m_bytes.size()) {
            return {};
        }
        width = std::min(width, m_bytes.size() - offset);
        std::string text = Chars(offset, width);
        const auto trimmed = codec::Trim<char>(text, codec::Blanks::SpaceTab);
        return std::string(trimmed);
    }

    // The n-th zero-terminated string from offset (n terminators skipped); a string cut short
    // by the end of the payload ends there, an absent one is empty.
    std::string String(std::size_t offset, int n) const {
        for (; n > 0 && offset < m_bytes.size(); --n) {
            while (offset < m_bytes.size() && m_bytes[offset] != 0) {
                ++offset;
            }
            ++offset; // past the terminator (or the end)
        }
        if (offset >= m_bytes.size()) {
            return {};
        }
        return Chars(offset, m_bytes.size() - offset);
    }

    double Latitude(std::size_t offset) const { return SemicirclesToRadians(I32(offset)); }
    double Longitude(std::size_t offset) const { return SemicirclesToRadians(I32(offset + 4)); }

private:
    // Up to width characters, stopping at a zero byte; a control character becomes a blank so
    // that a receiver's text stays one field of a line in the texts made from it.
    std::string Chars(std::size_t offset, std::size_t width) const {
        std::string text;
        for (std::size_t i = offset; i < offset + width && i < m_bytes.size(); ++i) {
            const auto c = static_cast<char>(m_bytes[i]);
            if (c == 0) {
                break;
            }
            text.push_back(codec::IsControlChar(c) ? ' ' : c);
        }
        return text;
    }

    std::span<const std::uint8_t> m_bytes;
};

// Builds a record in a zero-filled buffer of its size; writes outside it are dropped (the
// sizes are computed from the same texts, so none happens).
class Writer {
public:
    Writer(std::vector<std::uint8_t>& out, std::size_t size) : m_out(out) { m_out.assign(size, 0); }

    template <codec::LePackable T> void Put(std::size_t offset, T value) {
        if (offset <= m_out.size() && sizeof(T) <= m_out.size() - offset) {
            codec::PutLe<T>(m_out.data() + offset, value);
        }
    }
    void U8(std::size_t offset, std::uint8_t value) { Put<std::uint8_t>(offset, value); }
    void U16(std::size_t offset, std::uint16_t value) { Put<std::uint16_t>(offset, value); }
    void U32(std::size_t offset, std::uint32_t value) { Put<std::uint32_t>(offset, value); }
    void F32(std::size_t offset, float value) { Put<float>(offset, value); }

    // The text cut to width, padded with blanks.
    void Fixed(std::size_t offset, std::size_t width, std::string_view text) {
        for (std::size_t i = 0; i < width; ++i) {
            U8(offset + i, static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
        }
    }
    // The text and its terminator; returns the offset behind them.
    std::size_t String(std::size_t offset, std::string_view text) {
        for (char c : text) {
            U8(offset++, static_cast<std::uint8_t>(c));
        }
        U8(offset++, 0);
        return offset;
    }
    void Position(std::size_t offset, double lat, double lon) {
        Put<std::int32_t>(offset, RadiansToSemicircles(lat));
        Put<std::int32_t>(offset + 4, RadiansToSemicircles(lon));
    }
    // Six zero bytes, then twelve 0xFF: the subclass of a user waypoint or a direct link.
    void Subclass(std::size_t offset) {
        for (std::size_t i = 6; i < 18; ++i) {
            U8(offset + i, 0xFF);
        }
    }

private:
    std::vector<std::uint8_t>& m_out;
};

std::string Cut(std::string text, std::size_t n) {
    if (text.size() > n) {
        text.resize(n);
    }
    return text;
}

// The signed 16-bit altitude of an airport in the D150 to D155 records: whole metres, 0 when
// unknown, clamped to the field.
std::int16_t Altitude16(double altitude) {
    if (!IsKnown(altitude)) {
        return 0;
    }
    const double rounded = std::round(std::clamp(altitude, -32768.0, 32767.0));
    return static_cast<std::int16_t>(rounded);
}

// The class of the D150 to D155 records that marks a user waypoint, and the one that marks an
// airport (the only class whose altitude is kept).
std::uint32_t UserClass(std::int32_t type) {
    return type == 151 ? 2u : 4u;
}
constexpr std::uint32_t kAirportClass = 0;

// The style of a class, falling back on the symbol when the class gives a plain waypoint.
std::int32_t StyleOf(std::int32_t type, std::uint32_t wptClass, std::uint32_t symbol) {
    const std::int32_t style = GarminClassToStyle(type, wptClass);
    return style == 1 ? GarminSymbolToStyle(symbol) : style;
}

void ReadBasic(const Reader& r, CGarminWaypoint& wp) {
    wp.identifier = r.Fixed(0, 6);
    wp.lat = r.Latitude(6);
    wp.lon = r.Longitude(6);
    wp.comment = r.Fixed(18, 40);
}

// D108 to D110: the fields they share; class at classAt, strings from stringsAt.
void ReadExtended(const Reader& r, std::int32_t type, std::size_t classAt, std::size_t stringsAt,
                  CGarminWaypoint& wp) {
    wp.style = StyleOf(type, r.U8(classAt), r.U16(4));
    wp.lat = r.Latitude(24);
    wp.lon = r.Longitude(24);
    wp.altitude = GarminFloatToAltitude(r.F32(32));
    wp.country = r.Fixed(46, 2);
    wp.identifier = r.String(stringsAt, 0);
    wp.comment = r.String(stringsAt, 1);
}

// D151 to D155: class at 123, the basic fields, country at 120 (not for a user waypoint, nor
// for noCountryClass when given), airport altitude at 118, symbol at 124 when the type has one.
void ReadAviation(const Reader& r, std::int32_t type, bool hasSymbol, std::int32_t noCountryClass,
                  CGarminWaypoint& wp) {
    const std::uint32_t wptClass = r.U8(123);
    ReadBasic(r, wp);
    if (wptClass != UserClass(type) && static_cast<std::int32_t>(wptClass) != noCountryClass) {
        wp.country = r.Fixed(120, 2);
    }
    if (wptClass == kAirportClass) {
        wp.altitude = r.I16(118);
    }
    wp.style = hasSymbol ? StyleOf(type, wptClass, r.U16(124)) : GarminClassToStyle(type, wptClass);
}

struct WaypointTexts {
    std::string ident6;   // the cleaned identifier, for fixed fields
    std::string ident;    // the same, cut for the variable strings
    std::string comment;  // cleaned with blanks and hyphens, cut for the variable strings
    std::string country;  // cleaned with blanks
    std::uint16_t symbol; // of the style
};

WaypointTexts TextsOf(const CGarminWaypoint& wp) {
    WaypointTexts t;
    t.ident6 = CleanIdentifier(wp.identifier, false, false);
    t.ident = Cut(t.ident6, kMaxVariableText);
    t.comment = Cut(CleanIdentifier(wp.comment, true, true), kMaxVariableText);
    t.country = CleanIdentifier(wp.country, true, false);
    t.symbol = StyleToGarminSymbol(wp.style);
    return t;
}

// The identifier at 0, the position at 6, the comment at 18: the fields of D100 that the
// other fixed-size records repeat.
void WriteBasic(Writer& w, const CGarminWaypoint& wp, const WaypointTexts& t) {
    w.Fixed(0, 6, t.ident6);
    w.Position(6, wp.lat, wp.lon);
    w.Fixed(18, 40, CleanIdentifier(wp.comment, true, true));
}

void WriteAviation(Writer& w, std::int32_t type, const CGarminWaypoint& wp,
                   const WaypointTexts& t) {
    const std::uint8_t wptClass = StyleToGarminClass(type, wp.style);
    WriteBasic(w, wp, t);
    w.Fixed(62, 30, "");
    w.Fixed(92, 24, "");
    w.Fixed(116, 2, "");
    w.Fixed(120, 2, wptClass == UserClass(type) ? std::string() : t.country);
    w.U8(123, wptClass);
    if (wptClass == kAirportClass) {
        w.Put<std::int16_t>(118, Altitude16(wp.altitude));
    }
}

std::size_t StringsSize(const WaypointTexts& t) {
    // identifier and comment with their terminators, then four empty strings
    return t.ident.size() + 1 + t.comment.size() + 1 + 4;
}

void WriteStrings(Writer& w, std::size_t offset, const WaypointTexts& t) {
    offset = w.String(offset, t.ident);
    offset = w.String(offset, t.comment);
    for (int i = 0; i < 4; ++i) {
        offset = w.String(offset, "");
    }
}

// The shared fields of D108 to D110 from the symbol on (class, colour, display and attribute
// bytes are the caller's).
void WriteExtended(Writer& w, const CGarminWaypoint& wp, const WaypointTexts& t) {
    w.U16(4, t.symbol);
    w.Subclass(6);
    w.Position(24, wp.lat, wp.lon);
    w.F32(32, AltitudeToGarminFloat(wp.altitude));
    w.F32(36, kGarminNoFloat);
    w.F32(40, kGarminNoFloat);
    w.Fixed(44, 2, "");
    w.Fixed(46, 2, t.country);
}

bool BuildWaypoint(const CGarminWaypoint& wp, std::int32_t type, bool show,
                   std::vector<std::uint8_t>& out) {
    const WaypointTexts t = TextsOf(wp);
    const auto symbolByte = static_cast<std::uint8_t>(t.symbol & 0xFF);
    switch (type) {
    case 100: {
        Writer w(out, 58);
        WriteBasic(w, wp, t);
        return true;
    }
    case 101: {
        Writer w(out, 63);
        WriteBasic(w, wp, t);
        w.U8(62, symbolByte);
        return true;
    }
    case 102: {
        Writer w(out, 64);
        WriteBasic(w, wp, t);
        w.U16(62, t.symbol);
        return true;
    }
    case 103: {
        Writer w(out, 60);
        WriteBasic(w, wp, t);
        w.U8(58, 0);
        w.U8(59, show ? 0 : 1);
        return true;
    }
    case 104: {
        Writer w(out, 65);
        WriteBasic(w, wp, t);
        w.U16(62, t.symbol);
        w.U8(64, show ? 3 : 0);
        return true;
    }
    case 105: {
        Writer w(out, t.ident.size() + 11);
        w.Position(0, wp.lat, wp.lon);
        w.U16(8, t.symbol);
        w.String(10, t.ident);
        return true;
    }
    case 106: {
        // The link identifier behind the identifier is an empty string: its terminator belongs
        // to the record, or the receiver reads past it.
        Writer w(out, t.ident.size() + 26);
        w.U8(0, 0);
        w.Position(14, wp.lat, wp.lon);
        w.U16(22, t.symbol);
        w.String(w.String(24, t.ident), "");
        return true;
    }
    case 107: {
        Writer w(out, 65);
        WriteBasic(w, wp, t);
        w.U8(58, 0);
        w.U8(59, show ? 0 : 1);
        w.U8(64, 0);
        return true;
    }
    case 108: {
        Writer w(out, 48 + StringsSize(t));
        w.U8(0, StyleToGarminClass(type, wp.style));
        w.U8(1, 0xFF);
        w.U8(2, show ? 0 : 1);
        w.U8(3, 0x60);
        WriteExtended(w, wp, t);
        WriteStrings(w, 48, t);
        return true;
    }
    case 109: {
        Writer w(out, 52 + StringsSize(t));
        w.U8(0, 1);
        w.U8(1, StyleToGarminClass(type, wp.style));
        w.U8(2, show ? 0x1F : 0x3F);
        w.U8(3, 0x70);
        WriteExtended(w, wp, t);
        w.U32(48, kGarminNoTime);
        WriteStrings(w, 52, t);
        return true;
    }
    case 110: {
        Writer w(out, 62 + StringsSize(t));
        w.U8(0, 1);
        w.U8(1, StyleToGarminClass(type, wp.style));
        w.U8(2, show ? 0x00 : 0x20);
        w.U8(3, 0x80);
        WriteExtended(w, wp, t);
        w.U32(48, kGarminNoTime);
        w.F32(52, kGarminNoFloat);
        w.U32(56, kGarminNoTime);
        w.U16(60, 0);
        WriteStrings(w, 62, t);
        return true;
    }
    case 150: {
        Writer w(out, 115);
        const std::uint8_t wptClass = StyleToGarminClass(type, wp.style);
        w.Fixed(0, 6, t.ident6);
        w.Fixed(6, 2, wptClass == UserClass(type) ? std::string() : t.country);
        w.U8(8, wptClass);
        w.Position(9, wp.lat, wp.lon);
        if (wptClass == kAirportClass) {
            w.Put<std::int16_t>(17, Altitude16(wp.altitude));
        }
        w.Fixed(19, 24, "");
        w.Fixed(43, 2, "");
        w.Fixed(45, 30, "");
        w.Fixed(75, 40, CleanIdentifier(wp.comment, true, true));
        return true;
    }
    case 151:
    case 152: {
        Writer w(out, 124);
        WriteAviation(w, type, wp, t);
        return true;
    }
    case 154: {
        Writer w(out, 126);
        WriteAviation(w, type, wp, t);
        w.U16(124, t.symbol);
        return true;
    }
    case 155: {
        Writer w(out, 127);
        WriteAviation(w, type, wp, t);
        w.U16(124, t.symbol);
        w.U8(126, show ? 3 : 1);
        return true;
    }
    default:
        out.clear();
        return false;
    }
}

// A route name read as a decimal number the way atoi reads it (leading blanks, a sign, the
// digits up to the first other character; 0 when none), bounded so that it cannot overflow.
std::int64_t LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && codec::IsBlank(text[i], codec::Blanks::CSpace)) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    }
    return negative ? -value : value;
}

std::string Trimmed(const std::string& text) {
    return std::string(codec::Trim<char>(text, codec::Blanks::SpaceTab));
}

std::string RouteFallbackName(std::int32_t number) {
    return "ROUTE" + std::to_string(number);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Types

std::size_t WaypointMinimumSize(std::int32_t type) {
    switch (type) {
    case 100:
        return 58;
    case 101:
        return 63;
    case 102:
        return 64;
    case 103:
        return 60;
    case 104:
        return 65;
    case 105:
        return 11;
    case 106:
        return 25;
    case 107:
        return 65;
    case 108:
        return 49;
    case 109:
        return 53;
    case 110:
        return 63;
    case 150:
        return 115;
    case 151:
    case 152:
        return 124;
    case 154:
        return 126;
    case 155:
        return 127;
    default:
        return 0;
    }
}

bool IsWaypointType(std::int32_t type) {
    return WaypointMinimumSize(type) != 0;
}

bool IsRouteHeaderType(std::int32_t type) {
    return type >= 200 && type <= 202;
}

bool IsTrackPointType(std::int32_t type) {
    return type >= 300 && type <= 302;
}

bool IsTrackHeaderType(std::int32_t type) {
    return type >= 310 && type <= 312;
}

// ---------------------------------------------------------------------------------------------
// Conversions

double SemicirclesToRadians(std::int32_t semicircles) {
    return static_cast<double>(semicircles) * std::numbers::pi / kSemicircles;
}

std::int32_t RadiansToSemicircles(double radians) {
    if (!IsKnown(radians)) {
        return 0;
    }
    // Truncated toward zero; the nudge away from zero keeps a value read from a receiver
    // (semicircles -> radians -> semicircles) from losing one semicircle to rounding.
    const double exact = radians * kSemicircles / std::numbers::pi;
    const double value = std::trunc(exact + std::copysign(1.0e-6, exact));
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

double GarminTimeToDate(std::uint32_t seconds) {
    if (seconds == 0 || seconds == 0x7FFFFFFFu || seconds == kGarminNoTime) {
        return UnknownValue;
    }
    const std::uint32_t days = seconds / 86400u;
    const std::uint32_t rest = seconds % 86400u;
    return kGarminTimeBase + static_cast<double>(days) + static_cast<double>(rest) / 86400.0;
}

std::uint32_t DateToGarminTime(double date) {
    if (!IsKnown(date) || date < kGarminTimeBase) {
        return kGarminNoTime;
    }
    // Truncated to the second; the millisecond added first absorbs the rounding of a date
    // made from whole seconds, which would otherwise come back one second early.
    const double seconds = std::floor((date - kGarminTimeBase) * 86400.0 + 0.001);
    if (seconds >= static_cast<double>(kGarminNoTime)) {
        return kGarminNoTime;
    }
    return static_cast<std::uint32_t>(seconds);
}

double GarminFloatToAltitude(float value) {
    // 1.0e25 is the receiver's no-value; anything as large is no altitude either.
    if (!std::isfinite(value) || std::fabs(value) >= kNoAltitudeFrom) {
        return UnknownValue;
    }
    return static_cast<double>(value);
}

float AltitudeToGarminFloat(double altitude) {
    if (!IsKnown(altitude) || std::fabs(altitude) >= kNoAltitudeFrom) {
        return kGarminNoFloat;
    }
    return static_cast<float>(altitude);
}

std::string CleanIdentifier(std::string_view text, bool keepBlanks, bool keepHyphens) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const char c = codec::AsciiUpper(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (keepBlanks && c == ' ') ||
            (keepHyphens && c == '-')) {
            out.push_back(c);
        }
    }
    return out;
}

std::int32_t GarminSymbolToStyle(std::uint32_t symbol) {
    switch (symbol) {
    case 37:
        return 8;
    case 164:
        return 12;
    case 8228:
        return 2;
    case 8233:
        return 14;
    case 8238:
        return 17;
    case 8239:
    case 16391:
    case 16392:
        return 16;
    case 8243:
        return 13;
    case 16384:
        return 6;
    case 16386:
        return 10;
    case 16387:
    case 16396:
    case 16397:
        return 9;
    case 16389:
    case 16390:
        return 3;
    case 16393:
    case 16394:
        return 5;
    default:
        return 1;
    }
}

std::uint16_t StyleToGarminSymbol(std::int32_t style) {
    switch (style) {
    case 2:
        return 8228;
    case 3:
        return 16390;
    case 5:
        return 16393;
    case 6:
        return 16384;
    case 8:
        return 37;
    case 9:
        return 16387;
    case 10:
        return 16386;
    case 12:
        return 164;
    case 13:
        return 8243;
    case 14:
        return 8233;
    case 16:
        return 8239;
    case 17:
        return 8238;
    default:
        return 18;
    }
}

std::int32_t GarminClassToStyle(std::int32_t type, std::uint32_t wptClass) {
    switch (type) {
    case 108:
    case 109:
    case 110:
        switch (wptClass) {
        case 64:
        case 68:
            return 6;
        case 66:
        case 70:
            return 10;
        case 67:
            return 9;
        case 130:
            return 17;
        default:
            return 1;
        }
    case 150:
        switch (wptClass) {
        case 0:
        case 5:
            return 6;
        case 2:
            return 10;
        case 3:
            return 9;
        default:
            return 1;
        }
    case 154:
        switch (wptClass) {
        case 0:
        case 5:
            return 6;
        case 2:
        case 7:
            return 10;
        case 3:
            return 9;
        default:
            return 1;
        }
    case 151:
        switch (wptClass) {
        case 0:
            return 6;
        case 1:
            return 9;
        default:
            return 1;
        }
    case 152:
    case 155:
        switch (wptClass) {
        case 0:
            return 6;
        case 2:
            return 10;
        case 3:
            return 9;
        default:
            return 1;
        }
    default:
        return 0;
    }
}

std::uint8_t StyleToGarminClass(std::int32_t type, std::int32_t style) {
    switch (type) {
    case 108:
    case 109:
    case 110:
        switch (style) {
        case 6:
            return 64;
        case 9:
            return 67;
        case 10:
            return 66;
        case 17:
            return 130;
        default:
            return 0;
        }
    case 151:
        switch (style) {
        case 6:
            return 0;
        case 9:
            return 1;
        default:
            return 2;
        }
    case 150:
    case 152:
    case 154:
    case 155:
        switch (style) {
        case 6:
            return 0;
        case 9:
            return 3;
        case 10:
            return 2;
        default:
            return 4;
        }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Waypoints

std::unique_ptr<CGarminWaypoint> DecodeWaypoint(std::span<const std::uint8_t> payload,
                                                std::int32_t type) {
    const std::size_t minimum = WaypointMinimumSize(type);
    if (minimum == 0 || payload.size() < minimum) {
        return nullptr;
    }
    const Reader r(payload);
    auto wp = std::make_unique<CGarminWaypoint>();
    switch (type) {
    case 100:
        ReadBasic(r, *wp);
        break;
    case 101:
        ReadBasic(r, *wp);
        wp->style = GarminSymbolToStyle(r.U8(62));
        break;
    case 102:
    case 104:
        ReadBasic(r, *wp);
        wp->style = GarminSymbolToStyle(r.U16(62));
        break;
    case 103:
    case 107:
        ReadBasic(r, *wp);
        wp->style = 1;
        break;
    case 105:
        wp->lat = r.Latitude(0);
        wp->lon = r.Longitude(0);
        wp->style = GarminSymbolToStyle(r.U16(8));
        wp->identifier = r.String(10, 0);
        break;
    case 106:
        wp->lat = r.Latitude(14);
        wp->lon = r.Longitude(14);
        wp->style = GarminSymbolToStyle(r.U16(22));
        wp->identifier = r.String(24, 0);
        break;
    case 108:
        ReadExtended(r, type, 0, 48, *wp);
        break;
    case 109:
        ReadExtended(r, type, 1, 52, *wp);
        break;
    case 110: {
        const std::int32_t lat = r.I32(24);
        if (lat < -kMaxLatitude || lat > kMaxLatitude) {
            return nullptr;
        }
        ReadExtended(r, type, 1, 62, *wp);
        break;
    }
    case 150: {
        const std::uint32_t wptClass = r.U8(8);
        wp->identifier = r.Fixed(0, 6);
        if (wptClass != UserClass(type)) {
            wp->country = r.Fixed(6, 2);
        }
        wp->lat = r.Latitude(9);
        wp->lon = r.Longitude(9);
        if (wptClass == kAirportClass) {
            wp->altitude = r.I16(17);
        }
        wp->comment = r.Fixed(75, 40);
        wp->style = GarminClassToStyle(type, wptClass);
        break;
    }
    case 151:
    case 152:
        ReadAviation(r, type, false, -1, *wp);
        break;
    case 154:
        ReadAviation(r, type, true, 8, *wp);
        break;
    case 155:
        ReadAviation(r, type, true, -1, *wp);
        break;
    default:
        return nullptr;
    }
    wp->SetRaw(type, payload);
    return wp;
}

bool EncodeWaypoint(const CGarminWaypoint& waypoint, std::int32_t type, bool showNames,
                    std::vector<std::uint8_t>& out) {
    if (!IsWaypointType(type)) {
        out.clear();
        return false;
    }
    if (waypoint.HasRaw(type)) {
        out = waypoint.raw;
        return true;
    }
    return BuildWaypoint(waypoint, type, showNames, out);
}

// ---------------------------------------------------------------------------------------------
// Routes

std::unique_ptr<CGarminRoute> DecodeRouteHeader(std::span<const std::uint8_t> payload,
                                                std::int32_t type) {
    const Reader r(payload);
    auto route = std::make_unique<CGarminRoute>();
    switch (type) {
    case 200:
        if (payload.empty()) {
            return nullptr;
        }
        route->name = std::to_string(r.U8(0));
        break;
    case 201:
        if (payload.size() <= 20) {
            return nullptr;
        }
        route->name = std::to_string(r.U8(0));
        route->comment = r.Fixed(1, 20);
        break;
    case 202:
        if (payload.empty()) {
            return nullptr;
        }
        route->name = r.String(0, 0);
        break;
    default:
        return nullptr;
    }
    route->SetRaw(type, payload);
    return route;
}

bool EncodeRouteHeader(const CGarminRoute& route, std::int32_t type, std::int32_t number,
                       std::vector<std::uint8_t>& out) {
    if (!IsRouteHeaderType(type)) {
        out.clear();
        return false;
    }
    if (route.HasRaw(type)) {
        out = route.raw;
        return true;
    }
    const auto named = static_cast<std::uint8_t>(LeadingNumber(route.name) & 0xFF);
    const auto numberByte = named != 0 ? named : static_cast<std::uint8_t>(number & 0xFF);
    switch (type) {
    case 200: {
        Writer w(out, 1);
        w.U8(0, numberByte);
        return true;
    }
    case 201: {
        // A comment of blanks only counts as none.
        std::string comment = Trimmed(CleanIdentifier(route.comment, true, true));
        if (comment.empty()) {
            comment = RouteFallbackName(number);
        }
        Writer w(out, 21);
        w.U8(0, numberByte);
        w.Fixed(1, 20, comment);
        return true;
    }
    default: {
        std::string name =
            Trimmed(Cut(Trimmed(CleanIdentifier(route.name, true, true)), kMaxVariableText));
        if (name.empty()) {
            name = RouteFallbackName(number);
        }
        Writer w(out, name.size() + 1);
        w.String(0, name);
        return true;
    }
    }
}

std::unique_ptr<CGarminLink> DecodeRouteLink(std::span<const std::uint8_t> payload,
                                             std::int32_t type) {
    if (type != kRouteLinkType || payload.size() <= 20) {
        return nullptr;
    }
    auto link = std::make_unique<CGarminLink>();
    link->identifier = Reader(payload).String(20, 0);
    link->SetRaw(type, payload);
    return link;
}

bool EncodeRouteLink(const CGarminLink* link, std::int32_t type, std::int32_t number,
                     std::vector<std::uint8_t>& out) {
    if (type != kRouteLinkType) {
        out.clear();
        return false;
    }
    if (link && link->HasRaw(type)) {
        out = link->raw;
        return true;
    }
    const std::string ident =
        Cut(CleanIdentifier(link ? link->identifier : std::to_string(number), false, false),
            kMaxVariableText);
    Writer w(out, ident.size() + 21);
    w.U16(0, 3); // direct
    w.Subclass(2);
    w.String(20, ident);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tracks

std::unique_ptr<CGarminTrackPoint> DecodeTrackPoint(std::span<const std::uint8_t> payload,
                                                    std::int32_t type, bool& newTrack) {
    std::size_t flagAt = 0;
    switch (type) {
    case 300:
        flagAt = 12;
        break;
    case 301:
        flagAt = 20;
        break;
    case 302:
        flagAt = 24;
        break;
    default:
        return nullptr;
    }
    if (payload.size() <= flagAt) {
        return nullptr;
    }
    const Reader r(payload);
    auto point = std::make_unique<CGarminTrackPoint>();
    point->lat = r.Latitude(0);
    point->lon = r.Longitude(0);
    point->time = GarminTimeToDate(r.U32(8));
    if (type != 300) {
        point->altitude = GarminFloatToAltitude(r.F32(12));
    }
    newTrack = r.U8(flagAt) != 0;
    point->SetRaw(type, payload);
    return point;
}

bool DecodeTrackHeader(std::span<const std::uint8_t> payload, std::int32_t type,
                       CGarminTrack& track) {
    const Reader r(payload);
    std::string name;
    switch (type) {
    case 310:
    case 312:
        if (payload.size() < 3) {
            return false;
        }
        name = r.String(2, 0);
        break;
    case 311:
        if (payload.size() < 2) {
            return false;
        }
        name = std::to_string(r.U16(0));
        break;
    default:
        return false;
    }
    track.name = std::move(name);
    track.SetRaw(type, payload);
    return true;
}

bool EncodeTrackPoint(const CGarminTrackPoint& point, bool newTrack, std::int32_t type,
                      std::vector<std::uint8_t>& out) {
    if (!IsTrackPointType(type)) {
        out.clear();
        return false;
    }
    if (point.HasRaw(type)) {
        out = point.raw;
        return true;
    }
    const std::size_t size = type == 300 ? 13 : (type == 301 ? 21 : 25);
    Writer w(out, size);
    w.Position(0, point.lat, point.lon);
    w.U32(8, DateToGarminTime(point.time));
    if (type != 300) {
        w.F32(12, AltitudeToGarminFloat(point.altitude));
        w.F32(16, kGarminNoFloat); // depth
    }
    if (type == 302) {
        w.F32(20, kGarminNoFloat); // temperature
    }
    w.U8(size - 1, newTrack ? 1 : 0);
    return true;
}

bool EncodeTrackHeader(const CGarminTrack& track, std::int32_t type,
                       std::vector<std::uint8_t>& out) {
    if (!IsTrackHeaderType(type)) {
        out.clear();
        return false;
    }
    if (track.HasRaw(type)) {
        out = track.raw;
        return true;
    }
    if (type == 311) {
        Writer w(out, 2);
        w.U16(0, static_cast<std::uint16_t>(LeadingNumber(track.name) & 0xFFFF));
        return true;
    }
    // The name as it is (a receiver's track names are free text), without control characters.
    std::string name;
    for (char c : track.name.substr(0, kMaxVariableText)) {
        name.push_back(c == 0 || codec::IsControlChar(c) ? ' ' : c);
    }
    Writer w(out, name.size() + 3);
    w.U8(0, 1);    // shown
    w.U8(1, 0xFF); // default colour
    w.String(2, name);
    return true;
}

} // namespace gpsr
