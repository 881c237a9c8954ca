/*
 * Plays the device side of a Garmin serial link: incoming bytes are cut into DLE/ETX frames,
 * checked, acknowledged and dispatched, and answers gather as framed bytes in one output string
 * that the caller drains. Outgoing packets wait in a queue with one in flight at a time; an
 * acknowledgement releases the next. A command becomes a transfer of a record count, the records
 * and a closing packet, while uploads are collected until their closing packet arrives. The
 * setters, getters, Feed and TakeOutput take the non-recursive mutex, so the helpers they call
 * must run with it held and not lock it again.
 */
#include "support/emulators/GarminEmulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace test {

namespace {

// A real frame: id, size, at most 255 data bytes and the checksum, each possibly doubled.
constexpr std::size_t kMaxRx = 2 * 260 + 8;

// Little-endian, written in place: the record must already reach past at + 1, since nothing here
// grows it. 0x1234 at 4 puts 0x34 in r[4] and 0x12 in r[5].
void PutU16(std::vector<std::uint8_t>& r, std::size_t at, std::uint16_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& r, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void PutFloat(std::vector<std::uint8_t>& r, std::size_t at, float f) {
    std::uint32_t v = 0;
    // Copies the bit pattern instead of casting pointers, which would break the aliasing rules;
    // float must be 32 bits wide for this.
    std::memcpy(&v, &f, sizeof v);
    PutU32(r, at, v);
}

std::uint16_t GetU16(const std::vector<std::uint8_t>& r, std::size_t at) {
    return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8);
}

std::uint32_t GetU32(const std::vector<std::uint8_t>& r, std::size_t at) {
    std::uint32_t v = 0;
    // Runs from the highest byte down, so that each shift makes room for the next lower one: the
    // mirror of PutU32.
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | r[at + static_cast<std::size_t>(i)];
    }
    return v;
}

float GetFloat(const std::vector<std::uint8_t>& r, std::size_t at) {
    const std::uint32_t v = GetU32(r, at);
    float f = 0;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// Maps 180 degrees to 2^31, so 90 becomes 1073741824. The clamp matters at +180: that gives
// 2147483648, one more than an int32 holds, and the cast would be undefined without it.
std::int32_t Semicircles(double degrees) {
    const double s = std::round(degrees * 2147483648.0 / 180.0);
    return static_cast<std::int32_t>(std::clamp(s, -2147483648.0, 2147483647.0));
}

double Degrees(std::uint32_t semicircles) {
    // The signed cast brings back southern and western values: 0xC0000000 turns into -1073741824
    // and so into -90 degrees.
    return static_cast<std::int32_t>(semicircles) * 180.0 / 2147483648.0;
}

// Takes eight bytes from `at`, latitude first; GetU32 at `at` and at + 4 reads them back in
// ParseWaypointRecord.
void PutPosition(std::vector<std::uint8_t>& r, std::size_t at, double lat, double lon) {
    PutU32(r, at, static_cast<std::uint32_t>(Semicircles(lat)));
    PutU32(r, at + 4, static_cast<std::uint32_t>(Semicircles(lon)));
}

// A fixed-width character field, blank-padded.
void PutChars(std::vector<std::uint8_t>& r, std::size_t at, std::size_t width,
              const std::string& s) {
    // A text longer than the field is cut without notice, and the field gets no terminator.
    for (std::size_t i = 0; i < width; ++i) {
        r[at + i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : ' ';
    }
}

std::string GetChars(const std::vector<std::uint8_t>& r, std::size_t at, std::size_t width) {
    std::string s(r.begin() + static_cast<std::ptrdiff_t>(at),
                  r.begin() + static_cast<std::ptrdiff_t>(at + width));
    // The length 2 is given explicitly because the set holds a zero character, which would
    // otherwise end it after the blank. Trailing blanks and zeros both count as padding.
    const auto end = s.find_last_not_of(" \0", std::string::npos, 2);
    s.erase(end == std::string::npos ? 0 : end + 1);
    // Leading blanks go too, but not leading zeros. A field of nothing but padding is already
    // empty here and gives an empty string.
    const auto begin = s.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : s.substr(begin);
}

// A zero-terminated string, at most 50 characters (a record must fit a frame).
void AppendString(std::vector<std::uint8_t>& r, const std::string& s) {
    r.insert(r.end(), s.begin(),
             s.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(s.size(), 50)));
    r.push_back(0);
}

// The n-th zero-terminated string from `at`; empty when the record ends first.
std::string GetString(const std::vector<std::uint8_t>& r, std::size_t at, int n) {
    std::size_t pos = at;
    // Steps over n strings with their zeros: in "AB", 0, "CD", 0 with n = 1, pos ends at 3 and
    // "CD" is read. If the record ends inside a skipped string, pos lands one past the size, which
    // the bounds test below turns into an empty result.
    for (int k = 0; k < n && pos < r.size(); ++k) {
        while (pos < r.size() && r[pos] != 0) {
            ++pos;
        }
        ++pos;
    }
    std::string s;
    while (pos < r.size() && r[pos] != 0) {
        s.push_back(static_cast<char>(r[pos++]));
    }
    return s;
}

std::vector<std::uint8_t> U16Data(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

bool IsWaypointType(int t) {
    return (t >= 100 && t <= 110) || (t >= 150 && t <= 155);
}

// Record sizes of the fixed-layout waypoint types; 0 for the types with strings.
std::size_t FixedWaypointSize(int type) {
    // Callers read 0 as "no fixed size", so an unknown type gets 0 as well and is sorted out later
    // by their own switch.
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
    case 107:
        return 65;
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

} // namespace

GarminEmulator::GarminEmulator() {
    // The order carries meaning: D entries belong to the A entry before them. This only fills the
    // list that is sent to the host; link, command protocol and record types are derived from a
    // list in SetProtocols, not here.
    m_protocols = {{'P', 0},   {'L', 1},   {'A', 10},  {'A', 100}, {'D', 108},
                   {'A', 201}, {'D', 202}, {'D', 108}, {'D', 210}, {'A', 301},
                   {'D', 310}, {'D', 301}, {'A', 500}, {'D', 501}};
}

// ---------------------------------------------------------------------------------------------
// Framing

std::uint8_t GarminEmulator::Checksum(std::uint8_t id, const std::vector<std::uint8_t>& data) {
    // Two's complement of the sum, so that id, size, data and checksum add up to 0 modulo 256,
    // which is what BodyGood tests. Id 10 with data 7, 0 sums to 10 + 2 + 7 = 19, so the checksum
    // is 237. A sum that is already 0 gives 0x100, which the cast turns into 0.
    unsigned sum = id + static_cast<unsigned>(data.size());
    for (std::uint8_t b : data) {
        sum += b;
    }
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

// Builds the bytes on the wire for one packet. The checksum is computed over the plain data before
// any DLE is doubled, as the receiver undoes the doubling before it checks.
std::string GarminEmulator::Frame(const Packet& packet, bool badChecksum) {
    std::vector<std::uint8_t> data = packet.data;
    if (data.size() > 255) {
        // The size has a single byte. Cutting before the checksum is taken keeps size, data and
        // checksum in agreement for an oversized packet.
        data.resize(255);
    }
    std::uint8_t check = Checksum(packet.id, data);
    if (badChecksum) {
        // XOR with a nonzero value changes every possible byte, so the checksum is certainly wrong
        // while the frame still has proper delimiters.
        check = static_cast<std::uint8_t>(check ^ 0x5A);
    }
    std::string out;
    out.push_back(static_cast<char>(kDle));
    // The id goes out undoubled. ScanOne takes a DLE followed by DLE or ETX for no frame start, so
    // those two values cannot serve as packet ids.
    out.push_back(static_cast<char>(packet.id));
    // Doubles each DLE in size, data and checksum so that the receiver can tell it from the
    // closing DLE ETX. The size byte counts data before doubling: one data byte equal to DLE still
    // has size 1.
    auto stuffed = [&out](std::uint8_t b) {
        if (b == kDle) {
            out.push_back(static_cast<char>(kDle));
        }
        out.push_back(static_cast<char>(b));
    };
    stuffed(static_cast<std::uint8_t>(data.size()));
    for (std::uint8_t b : data) {
        stuffed(b);
    }
    stuffed(check);
    out.push_back(static_cast<char>(kDle));
    out.push_back(static_cast<char>(kEtx));
    return out;
}

namespace {

// Incomplete asks for more bytes. Frame means that the delimiters fit, not that size or checksum
// are right; BodyGood decides that. Broken means a lone DLE turned up inside the body.
enum class Scan { Incomplete, Frame, Broken };

// Use start with Incomplete, to drop what lies before it, and end with the other two. There end is
// at least 2, so a caller that erases up to it makes progress on every round.
struct ScanResult {
    Scan kind = Scan::Incomplete;
    std::size_t start = 0; // the opening DLE
    std::size_t end = 0;   // one past the closing ETX (Frame) or the bytes to drop (Broken)
    std::uint8_t id = 0;
    std::vector<std::uint8_t> body; // size, data, checksum, unstuffed
};

// The first frame in `rx`: DLE, an id that is neither DLE nor ETX, then size, data and
// checksum with DLE doubled, then DLE ETX. A lone DLE inside the body breaks the frame.
ScanResult ScanOne(const std::string& rx) {
    ScanResult r;
    std::size_t i = 0;
    for (;; ++i) {
        // A start needs two bytes to be recognised. The last byte is kept because it may be a DLE
        // whose id has not arrived yet.
        if (i + 1 >= rx.size()) {
            r.start = i; // nothing before here can start a frame
            return r;
        }
        const auto a = static_cast<std::uint8_t>(rx[i]);
        const auto b = static_cast<std::uint8_t>(rx[i + 1]);
        // Excluding ETX keeps the tail of an earlier frame from passing for a start, and excluding
        // DLE does the same for a doubled data byte. After DLE DLE id the search moves on one byte
        // and starts at the second DLE.
        if (a == GarminEmulator::kDle && b != GarminEmulator::kDle && b != GarminEmulator::kEtx) {
            break;
        }
    }
    r.start = i;
    r.id = static_cast<std::uint8_t>(rx[i + 1]);
    std::size_t pos = i + 2;
    while (pos < rx.size()) {
        const auto c = static_cast<std::uint8_t>(rx[pos]);
        if (c != GarminEmulator::kDle) {
            r.body.push_back(c);
            ++pos;
            continue;
        }
        // A DLE at the very end may be half of a doubled byte or of the closing pair. The result
        // stays Incomplete, and the next call scans the frame again from its start, since no scan
        // state is kept between calls.
        if (pos + 1 >= rx.size()) {
            return r;
        }
        const auto next = static_cast<std::uint8_t>(rx[pos + 1]);
        if (next == GarminEmulator::kDle) {
            r.body.push_back(c);
            pos += 2;
        } else if (next == GarminEmulator::kEtx) {
            r.kind = Scan::Frame;
            r.end = pos + 2;
            return r;
        } else {
            r.kind = Scan::Broken;
            r.end = pos; // a new frame may start at this DLE
            return r;
        }
    }
    return r;
}

// The size byte must equal the body length less size and checksum, and all bytes with the id must
// sum to 0 modulo 256. For id 10 and body 2, 7, 0, 237 the sum is 256. The length test comes
// first, so the subtraction cannot wrap, and callers may cut off the first and last byte after a
// true result.
bool BodyGood(std::uint8_t id, const std::vector<std::uint8_t>& body) {
    if (body.size() < 2 || body[0] != body.size() - 2) {
        return false;
    }
    unsigned sum = id;
    for (std::uint8_t b : body) {
        sum += b;
    }
    return (sum & 0xFF) == 0;
}

} // namespace

// Splits a recorded byte stream with the same scanner as the live link. Frames that are broken or
// fail the check are skipped without a trace, acknowledgements are returned like other packets,
// and an unfinished frame at the end is left out.
std::vector<GarminEmulator::Packet> GarminEmulator::ParseFrames(const std::string& bytes) {
    std::vector<Packet> packets;
    std::string rx = bytes;
    for (;;) {
        const ScanResult r = ScanOne(rx);
        if (r.kind == Scan::Incomplete) {
            return packets;
        }
        if (r.kind == Scan::Frame && BodyGood(r.id, r.body)) {
            packets.push_back(
                {r.id, std::vector<std::uint8_t>(r.body.begin() + 1, r.body.end() - 1)});
        }
        rx.erase(0, r.end);
    }
}

// ---------------------------------------------------------------------------------------------
// Records

std::vector<std::uint8_t> GarminEmulator::WaypointRecord(const Waypoint& w, int type) {
    const std::size_t fixed = FixedWaypointSize(type);
    std::vector<std::uint8_t> r;
    // Common head of types 100 to 104 and 107 and of 151 to 155: ident at 0 to 5, position at 6 to
    // 13, comment at 18 to 57. Bytes 14 to 17 stay zero. It writes in place, so the record must
    // have its full size first.
    auto basic = [&] {
        PutChars(r, 0, 6, w.ident);
        PutPosition(r, 6, w.lat, w.lon);
        PutChars(r, 18, 40, w.comment);
    };
    // Zero-filling to the full size means that a field not written below is sent as 0. Types with
    // strings start empty here and size their own fixed head.
    if (fixed != 0) {
        r.assign(fixed, 0);
    }
    switch (type) {
    case 100:
        basic();
        break;
    case 101:
        basic();
        PutFloat(r, 58, 0);
        // Types 101, 103 and 107 have one byte for the symbol, so symbol numbers above 255 lose
        // their high byte.
        r[62] = static_cast<std::uint8_t>(w.symbol);
        break;
    case 102:
        basic();
        PutU16(r, 62, w.symbol);
        break;
    case 103:
        basic();
        r[58] = static_cast<std::uint8_t>(w.symbol);
        break;
    case 104:
        basic();
        PutU16(r, 62, w.symbol);
        r[64] = 3;
        break;
    case 107:
        basic();
        r[58] = static_cast<std::uint8_t>(w.symbol);
        break;
    case 105:
        r.assign(10, 0);
        PutPosition(r, 0, w.lat, w.lon);
        PutU16(r, 8, w.symbol);
        AppendString(r, w.ident);
        break;
    case 106:
        r.assign(24, 0);
        r[0] = w.wptClass;
        PutPosition(r, 14, w.lat, w.lon);
        PutU16(r, 22, w.symbol);
        AppendString(r, w.ident);
        AppendString(r, "");
        break;
    case 108:
    case 109:
    case 110: {
        // Length of the fixed head, which is also where the strings begin. ParseWaypointRecord
        // holds the same three numbers, so both places must change together.
        const std::size_t strings = type == 108 ? 48 : type == 109 ? 52 : 62;
        r.assign(strings, 0);
        std::size_t c = 0;
        if (type == 108) {
            r[0] = w.wptClass;
            r[1] = 0xFF;
            r[3] = 0x60;
        } else {
            // Types 109 and 110 have one more byte in front, so the class sits at 1 instead of 0
            // as in type 108.
            r[0] = 1;
            r[1] = w.wptClass;
            r[2] = type == 109 ? 0x1F : 0x00;
            r[3] = type == 109 ? 0x70 : 0x80;
            PutU32(r, 48, kUnknownTime);
        }
        PutU16(r, 4, w.symbol);
        for (c = 0; c < 18; ++c) {
            r[6 + c] = c < 6 ? 0x00 : 0xFF;
        }
        PutPosition(r, 24, w.lat, w.lon);
        PutFloat(r, 32, w.alt);
        PutFloat(r, 36, kUnknownAltitude);
        PutFloat(r, 40, kUnknownAltitude);
        PutChars(r, 44, 2, "");
        PutChars(r, 46, 2, w.country);
        if (type == 110) {
            PutFloat(r, 52, kUnknownAltitude);
            PutU32(r, 56, kUnknownTime);
        }
        AppendString(r, w.ident);
        AppendString(r, w.comment);
        // Four empty strings follow ident and comment, making six terminated strings. The parser
        // finds ident as string 0 and comment as string 1, so the order matters. With the
        // 50-character limit the longest record is 62 + 51 + 51 + 4 = 168 bytes, well within a
        // frame.
        for (int k = 0; k < 4; ++k) {
            AppendString(r, "");
        }
        break;
    }
    case 150:
        PutChars(r, 0, 6, w.ident);
        PutChars(r, 6, 2, w.country);
        r[8] = w.wptClass;
        PutPosition(r, 9, w.lat, w.lon);
        // An unknown altitude is sent as 0 and so reads back as 0, not as unknown. Others are
        // rounded to whole units; -5 becomes 65531, which the parser's cast to int16 turns into -5
        // again.
        PutU16(r, 17,
               static_cast<std::uint16_t>(w.alt == kUnknownAltitude ? 0 : std::lround(w.alt)));
        PutChars(r, 19, 24, "");
        PutChars(r, 43, 2, "");
        PutChars(r, 45, 30, "");
        PutChars(r, 75, 40, w.comment);
        break;
    case 151:
    case 152:
    case 154:
    case 155:
        basic();
        PutChars(r, 62, 30, "");
        PutChars(r, 92, 24, "");
        PutChars(r, 116, 2, "");
        PutU16(r, 118,
               static_cast<std::uint16_t>(w.alt == kUnknownAltitude ? 0 : std::lround(w.alt)));
        PutChars(r, 120, 2, w.country);
        r[123] = w.wptClass;
        // Types 151 and 152 are 124 bytes long and end at index 123, so writing a symbol at 124
        // would run past them.
        if (type >= 154) {
            PutU16(r, 124, w.symbol);
        }
        if (type == 155) {
            r[126] = 3;
        }
        break;
    default:
        // An unknown type yields an empty record, not an error; BuildTransfer would still send it
        // as a packet without data.
        r.clear();
        break;
    }
    return r;
}

std::optional<GarminEmulator::Waypoint>
GarminEmulator::ParseWaypointRecord(const std::vector<std::uint8_t>& r, int type) {
    // Reverse of WaypointRecord. It gives nothing for an unknown type or a record that is too
    // short, while extra bytes at the end are ignored. Fields that a type does not carry keep the
    // defaults of Waypoint.
    Waypoint w;
    const std::size_t fixed = FixedWaypointSize(type);
    if (fixed != 0 && r.size() < fixed) {
        return std::nullopt;
    }
    auto position = [&](std::size_t at) {
        w.lat = Degrees(GetU32(r, at));
        w.lon = Degrees(GetU32(r, at + 4));
    };
    auto basic = [&] {
        w.ident = GetChars(r, 0, 6);
        position(6);
        w.comment = GetChars(r, 18, 40);
        // Types 100, 151 and 152 carry no symbol, so they end with 0; the other users of this
        // helper overwrite it afterwards.
        w.symbol = 0;
    };
    switch (type) {
    case 100:
        basic();
        break;
    case 101:
        basic();
        w.symbol = r[62];
        break;
    case 102:
    case 104:
        basic();
        w.symbol = GetU16(r, 62);
        break;
    case 103:
    case 107:
        basic();
        w.symbol = r[58];
        break;
    case 105:
        // Ten fixed bytes plus at least one byte of the ident string, if only its zero. The checks
        // for types 106 and 108 to 110 follow the same rule.
        if (r.size() < 11) {
            return std::nullopt;
        }
        position(0);
        w.symbol = GetU16(r, 8);
        w.ident = GetString(r, 10, 0);
        break;
    case 106:
        if (r.size() < 25) {
            return std::nullopt;
        }
        w.wptClass = r[0];
        position(14);
        w.symbol = GetU16(r, 22);
        w.ident = GetString(r, 24, 0);
        break;
    case 108:
    case 109:
    case 110: {
        const std::size_t strings = type == 108 ? 48 : type == 109 ? 52 : 62;
        if (r.size() <= strings) {
            return std::nullopt;
        }
        w.wptClass = type == 108 ? r[0] : r[1];
        w.symbol = GetU16(r, 4);
        position(24);
        w.alt = GetFloat(r, 32);
        w.country = GetChars(r, 46, 2);
        w.ident = GetString(r, strings, 0);
        w.comment = GetString(r, strings, 1);
        break;
    }
    case 150:
        w.ident = GetChars(r, 0, 6);
        w.country = GetChars(r, 6, 2);
        w.wptClass = r[8];
        position(9);
        // The field is read as signed, so altitudes below zero survive the trip through the
        // unsigned 16-bit value.
        w.alt = static_cast<std::int16_t>(GetU16(r, 17));
        w.comment = GetChars(r, 75, 40);
        w.symbol = 0;
        break;
    case 151:
    case 152:
    case 154:
    case 155:
        basic();
        w.alt = static_cast<std::int16_t>(GetU16(r, 118));
        w.country = GetChars(r, 120, 2);
        w.wptClass = r[123];
        if (type >= 154) {
            w.symbol = GetU16(r, 124);
        }
        break;
    default:
        return std::nullopt;
    }
    return w;
}

std::vector<std::uint8_t> GarminEmulator::TrackPointRecord(const TrackPoint& p, int type) {
    std::vector<std::uint8_t> r;
    // Position 8, time 4 and the flag 1 make 13 bytes; type 301 adds two floats (21) and type 302
    // a third (25). 0 marks a type that has no record here.
    const std::size_t size = type == 300 ? 13 : type == 301 ? 21 : type == 302 ? 25 : 0;
    if (size == 0) {
        return r;
    }
    r.assign(size, 0);
    PutPosition(r, 0, p.lat, p.lon);
    PutU32(r, 8, p.time);
    if (type != 300) {
        PutFloat(r, 12, p.alt);
        PutFloat(r, 16, kUnknownAltitude);
    }
    if (type == 302) {
        PutFloat(r, 20, kUnknownAltitude);
    }
    // The new-track flag is the last byte in all three layouts: index 12, 20 or 24.
    r[size - 1] = p.newTrack ? 1 : 0;
    return r;
}

std::vector<std::uint8_t> GarminEmulator::TrackHeaderRecord(const std::string& name, int type) {
    std::vector<std::uint8_t> r;
    if (type == 310 || type == 312) {
        r = {1, 0xFF};
        AppendString(r, name);
    } else if (type == 311) {
        // Type 311 carries a number instead of a name: "12" becomes 12, 0, and a name that does
        // not start with a number becomes 0.
        r = U16Data(static_cast<std::uint16_t>(std::atoi(name.c_str())));
    }
    return r;
}

// Each type keeps a different part of the route: 200 only the number, 201 number and comment, 202
// only the name. The number is cut to one byte, so 300 is sent as 44. Other types give an empty
// record.
std::vector<std::uint8_t> GarminEmulator::RouteHeaderRecord(const Route& route, int type) {
    std::vector<std::uint8_t> r;
    if (type == 200) {
        r = {static_cast<std::uint8_t>(route.number)};
    } else if (type == 201) {
        r.assign(21, 0);
        r[0] = static_cast<std::uint8_t>(route.number);
        PutChars(r, 1, 20, route.comment);
    } else if (type == 202) {
        AppendString(r, route.name);
    }
    return r;
}

std::vector<std::uint8_t> GarminEmulator::RouteLinkRecord(const std::string& ident, int type) {
    std::vector<std::uint8_t> r;
    if (type != 210) {
        return r;
    }
    r.assign(20, 0);
    // The fixed part is 2 + 18 = 20 bytes, with the ident following as a terminated string. The 18
    // bytes hold the same pattern as in waypoint types 108 to 110.
    PutU16(r, 0, 3);
    for (std::size_t c = 0; c < 18; ++c) {
        r[2 + c] = c < 6 ? 0x00 : 0xFF;
    }
    AppendString(r, ident);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Settings and results

GarminEmulator::LinkIds GarminEmulator::LinkPacketIds(int link) {
    LinkIds ids;
    // The braces fill the struct by position, so the order must match its fields. Link 2 assigns
    // no ids for route links, track points and track headers; users of those test for 0 before
    // they send or compare.
    if (link == 1) {
        ids = {kCommandData, kTransferComplete, kRecords,   kRouteHeader, kRouteWaypoint,
               kTrackPoint,  kWaypoint,         kRouteLink, kTrackHeader};
    } else if (link == 2) {
        ids.commandData = 11;
        ids.transferComplete = 12;
        ids.records = 35;
        ids.routeHeader = 37;
        ids.routeWaypoint = 39;
        ids.waypoint = 43;
    }
    return ids;
}

// The -1 for tracks under protocol 11 can match no request, as commands arrive as unsigned 16-bit
// values and are widened to int before the comparison. The lists are filled by position.
GarminEmulator::CommandIds GarminEmulator::DeviceCommandIds(int commandProtocol) {
    CommandIds ids;
    if (commandProtocol == 10) {
        ids = {kCmdAbort, kCmdRoutes, kCmdTracks, kCmdWaypoints, kCmdUnitId};
    } else if (commandProtocol == 11) {
        ids = {0, 8, -1, 21, 14};
    }
    return ids;
}

// A later SetProtocols overrides these values when its list has an L entry or an A entry 10 or 11,
// so call this after it to force a mismatch.
void GarminEmulator::SetLink(int link, int commandProtocol) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_link = link;
    m_commandProtocol = commandProtocol;
}

void GarminEmulator::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_faults = faults;
}

void GarminEmulator::SetProduct(std::uint16_t id, std::int16_t version, std::string description) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_productId = id;
    m_version = version;
    m_description = std::move(description);
}

void GarminEmulator::SetExtendedProductData(std::vector<std::string> strings) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_extended = std::move(strings);
}

void GarminEmulator::SetProtocols(std::vector<Protocol> protocols) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_protocols = std::move(protocols);
    // The data types follow the D entries of each transfer protocol's run; a route protocol
    // without a link type and a track protocol without a header type send none.
    int current = -1;
    // `current` is the transfer protocol whose run is being read, or -1 after an entry other than
    // A and D, where D entries then count for nothing. The run A201, D202, D108, D210 sets route
    // header 202, route waypoint 108 and route link 210. Types that no entry names keep their
    // earlier value, so SetTypes has to come afterwards to override the result.
    for (const Protocol& p : m_protocols) {
        if (p.tag == 'L') {
            m_link = p.number;
        } else if (p.tag == 'A' && (p.number == 10 || p.number == 11)) {
            m_commandProtocol = p.number;
        }
        if (p.tag != 'D') {
            current = p.tag == 'A' ? p.number : -1;
            if (current == 200 || current == 201) {
                // Switched off when the run opens, so that only a D210 inside this run turns route
                // links on again. The track header below works the same way.
                m_types.routeLink = -1;
            } else if (current >= 300 && current <= 302) {
                m_types.trackHeader = -1;
            }
            continue;
        }
        const int d = p.number;
        if (current == 100 && IsWaypointType(d)) {
            m_types.waypoint = d;
        } else if (current == 200 || current == 201) {
            if (d >= 200 && d <= 202) {
                m_types.routeHeader = d;
            } else if (IsWaypointType(d)) {
                m_types.routeWaypoint = d;
            } else if (d == 210 && current == 201) {
                m_types.routeLink = d;
            }
        } else if (current >= 300 && current <= 302) {
            if (d >= 310 && d <= 312) {
                m_types.trackHeader = d;
            } else if (d >= 300 && d <= 302) {
                m_types.trackPoint = d;
            }
        }
    }
}

void GarminEmulator::SetTypes(const Types& types) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_types = types;
}

GarminEmulator::Types GarminEmulator::GetTypes() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_types;
}

void GarminEmulator::SetUnitId(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_unitId = id;
}

void GarminEmulator::SetWaypoints(std::vector<Waypoint> waypoints) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_waypoints = std::move(waypoints);
    // BuildTransfer prefers raw records when they are set; dropping them here lets the latest of
    // the two setters win.
    m_waypointRecords.reset();
}

void GarminEmulator::SetWaypointRecords(std::vector<std::vector<std::uint8_t>> records) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_waypointRecords = std::move(records);
}

void GarminEmulator::SetRoutes(std::vector<Route> routes) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_routes = std::move(routes);
}

void GarminEmulator::SetTracks(std::vector<Track> tracks) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_tracks = std::move(tracks);
}

// Give just the records: BuildTransfer adds the count in front and the transfer complete packet
// behind. An entry takes precedence over the normal answer and also makes an otherwise unknown
// command answerable.
void GarminEmulator::SetRawTransfer(std::uint16_t command, std::vector<Packet> packets) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_raw[command] = std::move(packets);
}

// Holds accepted packets only: acknowledgements, damaged frames, packets refused by nakTimes and
// records ignored by the upload stop are not in it. Like the other getters it returns a copy made
// under the lock, so the link can go on changing its own list.
std::vector<GarminEmulator::Packet> GarminEmulator::Received() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_received;
}

std::vector<std::uint16_t> GarminEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_commands;
}

// Counts both frames broken by a lone DLE and complete frames with a wrong size or checksum.
// Refusals caused by the nakTimes fault are not included.
int GarminEmulator::BadFrames() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_badFrames;
}

int GarminEmulator::NaksReceived() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_naksReceived;
}

std::vector<std::vector<std::uint8_t>> GarminEmulator::UploadedWaypoints() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_uploadedWaypoints;
}

std::vector<GarminEmulator::UploadedRoute> GarminEmulator::UploadedRoutes() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_uploadedRoutes;
}

// The count as the host announced it in its last records packet, 0 if that packet was too short.
// It is not compared with the number of records that came.
int GarminEmulator::AnnouncedRecords() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_announced;
}

std::vector<int> GarminEmulator::UploadCommands() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_uploadCommands;
}

int GarminEmulator::UploadsCompleted() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_uploadsCompleted;
}

// Stays false under the ignoreAcks fault, where sent packets are not kept as in flight.
bool GarminEmulator::AwaitingAck() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_inFlight.has_value();
}

// ---------------------------------------------------------------------------------------------
// The link

void GarminEmulator::Feed(std::uint8_t byte) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Bytes are dropped before they reach the buffer, so they do not turn up as part of a frame
    // once the fault is lifted.
    if (m_faults.silent) {
        return;
    }
    m_rx.push_back(static_cast<char>(byte));
    ScanFrames();
    // Noise that never closes a frame does not pile up.
    if (m_rx.size() > kMaxRx) {
        // The last byte is kept because it may be the DLE that opens the next frame.
        m_rx.erase(0, m_rx.size() - 1);
    }
}

void GarminEmulator::ScanFrames() {
    for (;;) {
        const ScanResult r = ScanOne(m_rx);
        if (r.kind == Scan::Incomplete) {
            // Drops bytes that cannot start a frame but keeps a frame that has begun, to be
            // completed by later calls.
            m_rx.erase(0, r.start);
            return;
        }
        // The scan result owns copies of id and body, so the buffer can be cut before the frame is
        // handled.
        m_rx.erase(0, r.end);
        if (r.kind == Scan::Frame) {
            TakeFrame(r.id, r.body);
        } else {
            ++m_badFrames;
        }
    }
}

// The order of steps decides the protocol: check first, then acknowledgements, then the faults,
// and only what passes all of these is acknowledged, recorded and handled.
void GarminEmulator::TakeFrame(std::uint8_t id, const std::vector<std::uint8_t>& body) {
    if (!BodyGood(id, body)) {
        ++m_badFrames;
        // A damaged acknowledgement gets no answer; replying to one could set both sides answering
        // each other.
        if (id != kAck && id != kNak) {
            Reply(kNak, id);
        }
        return;
    }
    Packet p{id, std::vector<std::uint8_t>(body.begin() + 1, body.end() - 1)};
    if (id == kAck) {
        // An acknowledgement without data is taken for the packet in flight. One that names
        // another id is ignored, and the packet stays in flight.
        if (m_inFlight && (p.data.empty() || p.data[0] == m_inFlight->id)) {
            m_inFlight.reset();
            m_badSends = 0;
            SendNext();
        }
        return;
    }
    if (id == kNak) {
        ++m_naksReceived;
        if (m_inFlight) {
            // The same packet goes out again and stays in flight. No timer exists here, so a
            // repeat happens only when the host sends a NAK.
            Emit(*m_inFlight);
        }
        return;
    }
    // Counted for each packet id. With nakTimes = 2 the first two arrivals are refused and the
    // third is accepted; the counter then returns to 0, so the next packet with this id is refused
    // twice again.
    int& naks = m_naksSent[id];
    if (naks < m_faults.nakTimes) {
        ++naks;
        Reply(kNak, id);
        return;
    }
    naks = 0;
    // The first entry of m_upload is normally the records packet, hence the minus 1. With a limit
    // of 2, two records are taken and the third gets neither ACK nor NAK. A negative limit turns
    // the fault off.
    if (m_faults.stopUploadAfterRecords >= 0 && IsUploadRecord(id) && !m_upload.empty() &&
        static_cast<long>(m_upload.size()) - 1 >= m_faults.stopUploadAfterRecords) {
        return; // gone quiet in the middle of the upload
    }
    // Acknowledging before handling puts the ACK ahead of any answer in the output, so the host
    // sees its request confirmed before data arrives.
    Reply(kAck, id);
    m_received.push_back(p);
    HandlePacket(p);
}

void GarminEmulator::Reply(std::uint8_t id, std::uint8_t about) {
    // Acknowledgements go out at once; they are never acknowledged themselves.
    const Packet reply{id, {about, 0}};
    // The noise fault goes through Emit to get random bytes in front of the frame. Emit exempts
    // ACK and NAK from the checksum fault, so the reply itself stays intact.
    if (m_faults.garbage) {
        Emit(reply);
    } else {
        m_out += Frame(reply);
    }
}

void GarminEmulator::HandlePacket(const Packet& p) {
    switch (p.id) {
    case kProductRequest: {
        // A host starting over: whatever was being sent is dropped.
        m_queue.clear();
        m_inFlight.reset();
        // With no download pending, SendNext does not count the packets queued below as records of
        // a transfer.
        m_downloadLeft = 0;
        m_quiet = false;
        Packet product{kProductData, {}};
        product.data = U16Data(m_productId);
        const auto v = U16Data(static_cast<std::uint16_t>(m_version));
        product.data.insert(product.data.end(), v.begin(), v.end());
        AppendString(product.data, m_description);
        // This packet leaves at once; the following two wait in the queue until the one before
        // them is acknowledged.
        Queue(std::move(product));
        if (!m_extended.empty()) {
            Packet ext{kExtendedProductData, {}};
            for (const std::string& s : m_extended) {
                AppendString(ext.data, s);
            }
            Queue(std::move(ext));
        }
        if (!m_protocols.empty()) {
            Packet array{kProtocolArray, {}};
            for (const Protocol& e : m_protocols) {
                // Three bytes for each entry, the tag and then the number in little-endian order:
                // A100 becomes 'A', 100, 0.
                array.data.push_back(static_cast<std::uint8_t>(e.tag));
                const auto n = U16Data(e.number);
                array.data.insert(array.data.end(), n.begin(), n.end());
            }
            Queue(std::move(array));
        }
        break;
    }
    default:
        HandleLinkPacket(p);
        break;
    }
}

bool GarminEmulator::IsUploadRecord(std::uint8_t id) const {
    const LinkIds ids = LinkPacketIds(m_link);
    // Ids that the link does not have are compared as 0, so the test for 0 keeps such a packet
    // from matching them.
    return id != 0 && (id == ids.waypoint || id == ids.routeHeader || id == ids.routeWaypoint ||
                       id == ids.routeLink);
}

void GarminEmulator::HandleLinkPacket(const Packet& p) {
    const LinkIds ids = LinkPacketIds(m_link);
    const CommandIds cmds = DeviceCommandIds(m_commandProtocol);
    if (p.id == 0) {
        return;
    }
    if (p.id == ids.commandData) {
        if (p.data.size() >= 2) {
            HandleCommand(GetU16(p.data, 0));
        }
    } else if (p.id == ids.records) {
        // A new records packet discards an upload that was not finished. The packet itself becomes
        // the first entry, so even an upload announced with no records counts as open when its
        // transfer complete arrives.
        m_upload.clear();
        m_announced = p.data.size() >= 2 ? GetU16(p.data, 0) : 0;
        m_upload.push_back(p);
    } else if (IsUploadRecord(p.id)) {
        m_upload.push_back(p);
    } else if (p.id == ids.transferComplete && !m_upload.empty()) {
        // What was uploaded shows in its records: some hosts name the waypoint command in the
        // transfer complete packet of a route upload too.
        const int command = p.data.size() >= 2 ? GetU16(p.data, 0) : -1;
        // The record ids decide the kind of upload; the command is consulted further down only
        // when neither kind was found, so that an empty upload can still empty the right list. An
        // upload with both kinds fills both lists.
        const bool routes = std::any_of(m_upload.begin(), m_upload.end(), [&](const Packet& u) {
            return u.id == ids.routeHeader || u.id == ids.routeWaypoint ||
                   (ids.routeLink != 0 && u.id == ids.routeLink);
        });
        const bool waypoints = std::any_of(m_upload.begin(), m_upload.end(),
                                           [&](const Packet& u) { return u.id == ids.waypoint; });
        m_uploadCommands.push_back(command);
        if (waypoints || (!routes && command == cmds.waypoints)) {
            // Each completed upload replaces the result of the one before instead of adding to it.
            m_uploadedWaypoints.clear();
            for (const Packet& u : m_upload) {
                if (u.id == ids.waypoint) {
                    m_uploadedWaypoints.push_back(u.data);
                }
            }
        }
        if (routes || (!waypoints && command == cmds.routes)) {
            m_uploadedRoutes.clear();
            for (const Packet& u : m_upload) {
                if (u.id == ids.routeHeader) {
                    // A header opens a new route, and the points and links after it belong to that
                    // route.
                    m_uploadedRoutes.push_back({u.data, {}, {}});
                    continue;
                }
                if (u.id != ids.routeWaypoint && (ids.routeLink == 0 || u.id != ids.routeLink)) {
                    continue;
                }
                if (m_uploadedRoutes.empty()) {
                    // Points that come before any header are collected in a route with an empty
                    // header instead of being lost.
                    m_uploadedRoutes.push_back({});
                }
                auto& route = m_uploadedRoutes.back();
                (u.id == ids.routeWaypoint ? route.points : route.links).push_back(u.data);
            }
        }
        ++m_uploadsCompleted;
        // An empty list marks that no upload is open, so a second transfer complete is
        // acknowledged but changes nothing.
        m_upload.clear();
    }
}

void GarminEmulator::HandleCommand(std::uint16_t command) {
    m_commands.push_back(command);
    // A host that sends a command has moved on: a packet it never acknowledged and whatever
    // was queued behind it are dropped (a real receiver gives up on them after its retries).
    m_queue.clear();
    m_inFlight.reset();
    m_badSends = 0;
    m_downloadLeft = 0;
    const CommandIds cmds = DeviceCommandIds(m_commandProtocol);
    const int c = command;
    // Raw transfers are looked up first, so a test can replace a normal answer. Other commands
    // fall through and get no answer beyond their ACK.
    if (m_raw.count(command) != 0 || c == cmds.waypoints || c == cmds.routes || c == cmds.tracks) {
        StartDownload(command);
    } else if (c == cmds.abort) {
        // The queue was already emptied above, so all that is left for an abort is to end a
        // silence started by stopAfterRecords. A new download or a product request ends it too; a
        // unit id request does not.
        m_quiet = false;
    } else if (c == cmds.unitId && m_unitId != 0) {
        Packet id{kUnitId, std::vector<std::uint8_t>(4)};
        PutU32(id.data, 0, m_unitId);
        Queue(std::move(id));
    }
}

// Composes a whole transfer without changing any state, which is why it can be const. A known
// command with nothing to send still gives two packets, a count of 0 and the transfer complete.
std::vector<GarminEmulator::Packet> GarminEmulator::BuildTransfer(std::uint16_t command) const {
    const LinkIds ids = LinkPacketIds(m_link);
    const CommandIds cmds = DeviceCommandIds(m_commandProtocol);
    const int c = command;
    std::vector<Packet> packets;
    if (const auto raw = m_raw.find(command); raw != m_raw.end()) {
        packets = raw->second;
    } else if (c == cmds.waypoints) {
        if (m_waypointRecords) {
            for (const auto& rec : *m_waypointRecords) {
                packets.push_back({ids.waypoint, rec});
            }
        } else {
            for (const Waypoint& w : m_waypoints) {
                packets.push_back({ids.waypoint, WaypointRecord(w, m_types.waypoint)});
            }
        }
    } else if (c == cmds.routes) {
        for (const Route& route : m_routes) {
            if (m_types.routeHeader >= 0) {
                packets.push_back({ids.routeHeader, RouteHeaderRecord(route, m_types.routeHeader)});
            }
            for (std::size_t k = 0; k < route.points.size(); ++k) {
                packets.push_back(
                    {ids.routeWaypoint, WaypointRecord(route.points[k], m_types.routeWaypoint)});
                // Links stand between points: three points give point, link, point, link, point. A
                // route with fewer link names than gaps sends empty names for the rest.
                if (m_types.routeLink >= 0 && ids.routeLink != 0 && k + 1 < route.points.size()) {
                    const std::string ident = k < route.links.size() ? route.links[k] : "";
                    packets.push_back({ids.routeLink, RouteLinkRecord(ident, m_types.routeLink)});
                }
            }
        }
    } else if (c == cmds.tracks && ids.trackPoint != 0) {
        for (const Track& track : m_tracks) {
            if (m_types.trackHeader >= 0 && ids.trackHeader != 0) {
                packets.push_back(
                    {ids.trackHeader, TrackHeaderRecord(track.name, m_types.trackHeader)});
            }
            for (std::size_t k = 0; k < track.points.size(); ++k) {
                TrackPoint p = track.points[k];
                // The first point of each track opens a new track even when its flag is not set.
                // The change is made on a copy, so the stored track stays as the test gave it.
                p.newTrack = p.newTrack || k == 0;
                packets.push_back({ids.trackPoint, TrackPointRecord(p, m_types.trackPoint)});
            }
        }
    }
    std::vector<Packet> transfer;
    // The count covers the records alone: five waypoints announce 5 but make seven packets.
    transfer.push_back({ids.records, U16Data(static_cast<std::uint16_t>(packets.size()))});
    transfer.insert(transfer.end(), packets.begin(), packets.end());
    transfer.push_back({ids.transferComplete, U16Data(command)});
    return transfer;
}

void GarminEmulator::StartDownload(std::uint16_t command) {
    m_queue.clear();
    m_inFlight.reset();
    m_badSends = 0;
    m_quiet = false;
    m_dataSent = 0;
    std::vector<Packet> transfer = BuildTransfer(command);
    // Both counters must be set before SendNext runs, because it tells the count and the closing
    // packet from the data by comparing them.
    m_downloadSize = transfer.size();
    m_downloadLeft = transfer.size();
    for (Packet& p : transfer) {
        m_queue.push_back(std::move(p));
    }
    SendNext();
}

void GarminEmulator::Queue(Packet p) {
    m_queue.push_back(std::move(p));
    SendNext();
}

void GarminEmulator::SendNext() {
    // An unacknowledged packet ends the loop, so it normally sends one packet per call. Under
    // ignoreAcks nothing is kept in flight and the whole queue goes out at once.
    while (!m_inFlight && !m_queue.empty() && !m_quiet) {
        Packet p = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        if (m_downloadLeft > 0) {
            // The download's packets are the front of the queue: records first, transfer
            // complete last, the data records between.
            const bool data = m_downloadLeft != m_downloadSize && m_downloadLeft != 1;
            // In a transfer of seven, m_downloadLeft is 7 for the count, 6 to 2 for the data and 1
            // for the closing packet. With stopAfterRecords = 2 two records leave, and the third
            // is dropped along with the rest of the queue.
            if (data && m_faults.stopAfterRecords >= 0 && m_dataSent >= m_faults.stopAfterRecords) {
                // The receiver stops talking in the middle of the transfer.
                m_quiet = true;
                m_queue.clear();
                m_downloadLeft = 0;
                return;
            }
            m_dataSent += data ? 1 : 0;
            --m_downloadLeft;
        }
        // Each new packet gets its own run of bad checksums, so the reset has to come before Emit
        // and must not happen on a repeat.
        m_badSends = 0;
        Emit(p);
        if (!m_faults.ignoreAcks) {
            // Kept whole for a repeat after a NAK. Emit has to come first, since the move empties
            // p.
            m_inFlight = std::move(p);
        }
    }
}

void GarminEmulator::Emit(const Packet& p) {
    if (m_faults.garbage) {
        // Noise that can never be taken for the start of a frame.
        for (int k = 0; k < 7; ++k) {
            // A simple arithmetic generator rather than a random source, so the same starting seed
            // and the same traffic give the same noise.
            m_seed = m_seed * 1103515245u + 12345u;
            auto b = static_cast<std::uint8_t>(m_seed >> 16);
            if (b == kDle) {
                b = 0x55;
            }
            m_out.push_back(static_cast<char>(b));
        }
    }
    // With badChecksumTimes = 2 the first send and the first repeat are spoiled and the second
    // repeat is good. ACK and NAK are left alone.
    const bool bad = p.id != kAck && p.id != kNak && m_badSends < m_faults.badChecksumTimes;
    if (bad) {
        ++m_badSends;
    }
    m_out += Frame(p, bad);
}

std::string GarminEmulator::TakeOutput(std::size_t max) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Whatever exceeds max stays for the next call, so a frame may be handed out in pieces. Output
    // built before the silent fault was set is still delivered.
    const std::size_t n = std::min(max, m_out.size());
    std::string out = m_out.substr(0, n);
    m_out.erase(0, n);
    return out;
}

} // namespace test
