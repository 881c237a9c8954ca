#pragma once

#include "core/types/Unknown.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The waypoint, route and track records a Garmin receiver exchanges, as pure conversions
// between packet payloads and record objects (no port, no engine state). Every decoder reads
// only the payload it is given: fixed fields and strings are bounded by it, and a payload
// shorter than its type's minimum is refused. Texts are narrow (the receiver's bytes, control
// characters turned into blanks). Positions are radians, altitudes metres, times OLE dates
// (UTC); unknown values are UnknownValue.
namespace gpsr {

// ---------------------------------------------------------------------------------------------
// Data type numbers

inline constexpr std::int32_t kNoDataType = -1;

// Waypoint record types D100 to D110 and D150 to D155 (D109 and D110 included).
bool IsWaypointType(std::int32_t type);
// Route header types D200 to D202; route link type D210.
bool IsRouteHeaderType(std::int32_t type);
inline constexpr std::int32_t kRouteLinkType = 210;
// Track point types D300 to D302; track header types D310 to D312.
bool IsTrackPointType(std::int32_t type);
bool IsTrackHeaderType(std::int32_t type);

// The shortest payload a waypoint type is read from; 0 for a type that is not handled.
std::size_t WaypointMinimumSize(std::int32_t type);

// ---------------------------------------------------------------------------------------------
// Records

// What every record read from a receiver keeps: its data type and its bytes exactly as they
// came, so that the record goes back to a receiver of the same type unchanged.
class CGarminRecord {
public:
    std::int32_t dataType = kNoDataType;
    std::vector<std::uint8_t> raw; // owned copy of the packet data; empty when none

    std::int32_t RawLength() const { return static_cast<std::int32_t>(raw.size()); }
    // Raw bytes of exactly this data type are held.
    bool HasRaw(std::int32_t type) const { return !raw.empty() && dataType == type; }
    void SetRaw(std::int32_t type, std::span<const std::uint8_t> bytes) {
        dataType = type;
        raw.assign(bytes.begin(), bytes.end());
    }
    void ClearRaw() {
        dataType = kNoDataType;
        raw.clear();
    }
};

// Laid out like the waypoint of the texts (name, country, code, desc, style, lat, lon, elev,
// rwdir, rwlen, freq), so that converting is a field-by-field copy.
class CGarminWaypoint : public CGarminRecord {
public:
    std::string identifier;
    std::string country;
    std::string code;
    std::string comment;
    std::int32_t style = 0; // internal waypoint style 0 to 17
    double lat = UnknownValue;
    double lon = UnknownValue;
    double altitude = UnknownValue;
    double spare1 = UnknownValue; // carried, never filled from a receiver record
    double spare2 = UnknownValue;
    std::string spareText;
};

class CGarminTrackPoint : public CGarminRecord {
public:
    double lat = UnknownValue;
    double lon = UnknownValue;
    double altitude = UnknownValue;
    double time = UnknownValue; // OLE date, UTC
};

class CGarminLink : public CGarminRecord {
public:
    std::string identifier;
};

// An owning list of records: clearing it (or destroying it) deletes every record. Copies are
// deep. Indexes are checked: GetAt gives null outside the list.
template <class T> class CGarminRecordArray {
public:
    CGarminRecordArray() = default;
    CGarminRecordArray(const CGarminRecordArray& other) { CopyFrom(other); }
    CGarminRecordArray& operator=(const CGarminRecordArray& other) {
        if (this != &other) {
            m_items.clear();
            CopyFrom(other);
        }
        return *this;
    }
    CGarminRecordArray(CGarminRecordArray&&) noexcept = default;
    CGarminRecordArray& operator=(CGarminRecordArray&&) noexcept = default;
    ~CGarminRecordArray() = default;

    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    T* GetAt(std::int32_t i) const {
        return i >= 0 && i < GetSize() ? m_items[static_cast<std::size_t>(i)].get() : nullptr;
    }
    // Takes ownership; returns the record (null when none was given, nothing is added).
    T* Add(std::unique_ptr<T> item) {
        if (!item) {
            return nullptr;
        }
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    T* Add(T item) { return Add(std::make_unique<T>(std::move(item))); }
    // Removes and returns the record at i (null outside the list).
    std::unique_ptr<T> Detach(std::int32_t i) {
        if (i < 0 || i >= GetSize()) {
            return nullptr;
        }
        auto item = std::move(m_items[static_cast<std::size_t>(i)]);
        m_items.erase(m_items.begin() + i);
        return item;
    }
    void RemoveAt(std::int32_t i) { (void)Detach(i); }
    // Deletes the records from index first to the end (nothing when first is past the end).
    void RemoveFrom(std::int32_t first) {
        if (first >= 0 && first < GetSize()) {
            m_items.erase(m_items.begin() + first, m_items.end());
        }
    }
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void CopyFrom(const CGarminRecordArray& other) {
        m_items.reserve(other.m_items.size());
        for (const auto& item : other.m_items) {
            m_items.push_back(std::make_unique<T>(*item));
        }
    }

    std::vector<std::unique_ptr<T>> m_items;
};

class CGarminWaypointArray : public CGarminRecordArray<CGarminWaypoint> {};
class CGarminTrackPointArray : public CGarminRecordArray<CGarminTrackPoint> {};
class CGarminLinkArray : public CGarminRecordArray<CGarminLink> {};

class CGarminRoute : public CGarminRecord {
public:
    std::string name;
    std::string comment;
    CGarminWaypointArray points;
    CGarminLinkArray links;
};

class CGarminTrack : public CGarminRecord {
public:
    std::string name;
    CGarminTrackPointArray points;
};

class CGarminRouteArray : public CGarminRecordArray<CGarminRoute> {};
class CGarminTrackArray : public CGarminRecordArray<CGarminTrack> {};

// ---------------------------------------------------------------------------------------------
// Conversions

// Position: signed 32-bit semicircles <-> radians. Writing truncates toward zero and clamps to
// the int32 range (an unknown or not-a-number angle gives 0).
double SemicirclesToRadians(std::int32_t semicircles);
std::int32_t RadiansToSemicircles(double radians);

// Time: unsigned seconds since 1989-12-31 00:00 UTC. 0, 0x7FFFFFFF and 0xFFFFFFFF read as
// UnknownValue. Written: 0xFFFFFFFF for an unknown date, one before the base or one past the
// counter's range.
inline constexpr double kGarminTimeBase = 32873.0; // OLE date of 1989-12-31
inline constexpr std::uint32_t kGarminNoTime = 0xFFFFFFFFu;
double GarminTimeToDate(std::uint32_t seconds);
std::uint32_t DateToGarminTime(double date);

// Altitude as a float: 1.0e25 (and any value of 1.0e24 or more in size, a not-a-number or an
// infinity) reads as UnknownValue; an unknown altitude is written as 1.0e25.
inline constexpr float kGarminNoFloat = 1.0e25F;
double GarminFloatToAltitude(float value);
float AltitudeToGarminFloat(double altitude);

// Every character upper-cased (ASCII) and kept only when it is 0-9 or A-Z, or optionally a
// blank, or optionally '-'.
std::string CleanIdentifier(std::string_view text, bool keepBlanks, bool keepHyphens);

// Garmin symbols <-> internal waypoint styles.
std::int32_t GarminSymbolToStyle(std::uint32_t symbol);
std::uint16_t StyleToGarminSymbol(std::int32_t style);

// Waypoint classes of a record type <-> styles: the style a class reads as (1 for a class
// with no style of its own, 0 for a type without classes) and the class a style is written as.
std::int32_t GarminClassToStyle(std::int32_t type, std::uint32_t wptClass);
std::uint8_t StyleToGarminClass(std::int32_t type, std::int32_t style);

// ---------------------------------------------------------------------------------------------
// Waypoints

// The payload read as a waypoint of the given type, raw bytes kept; null when the type is not
// handled, the payload is shorter than the type's minimum, or a D110 latitude lies outside
// -2^30 to 2^30 semicircles.
std::unique_ptr<CGarminWaypoint> DecodeWaypoint(std::span<const std::uint8_t> payload,
                                                std::int32_t type);

// The record of the given type for the waypoint: its raw bytes when it holds raw bytes of that
// type, else built from its fields (showNames = the ShowWaypointNames setting). False (out
// empty) for a type that is not handled.
bool EncodeWaypoint(const CGarminWaypoint& waypoint, std::int32_t type, bool showNames,
                    std::vector<std::uint8_t>& out);

// ---------------------------------------------------------------------------------------------
// Routes

// A route header of type D200, D201 or D202 as a new route (name, comment, raw bytes); null
// when the type is not handled or the payload too short.
std::unique_ptr<CGarminRoute> DecodeRouteHeader(std::span<const std::uint8_t> payload,
                                                std::int32_t type);
// The header of route `number` (counted from 1); false for a type that is not handled.
bool EncodeRouteHeader(const CGarminRoute& route, std::int32_t type, std::int32_t number,
                       std::vector<std::uint8_t>& out);

// A D210 route link (more than 20 bytes); null otherwise.
std::unique_ptr<CGarminLink> DecodeRouteLink(std::span<const std::uint8_t> payload,
                                             std::int32_t type);
// A D210 link after route point `number`; link may be null (the number names it then). False
// for another type.
bool EncodeRouteLink(const CGarminLink* link, std::int32_t type, std::int32_t number,
                     std::vector<std::uint8_t>& out);

// ---------------------------------------------------------------------------------------------
// Tracks

// A track point of type D300, D301 or D302 and its new-track flag; null when the type is not
// handled or the payload too short.
std::unique_ptr<CGarminTrackPoint> DecodeTrackPoint(std::span<const std::uint8_t> payload,
                                                    std::int32_t type, bool& newTrack);

// A track header of type D310, D311 or D312 read into track (name and raw bytes); false, and
// track unchanged, when the type is not handled or the payload too short.
bool DecodeTrackHeader(std::span<const std::uint8_t> payload, std::int32_t type,
                       CGarminTrack& track);

// The receiver's forms of track records (what a receiver sends; the host never uploads tracks,
// the receiver emulator and the tests do): raw bytes of the type when held, else built from
// the fields. False for a type that is not handled.
bool EncodeTrackPoint(const CGarminTrackPoint& point, bool newTrack, std::int32_t type,
                      std::vector<std::uint8_t>& out);
bool EncodeTrackHeader(const CGarminTrack& track, std::int32_t type,
                       std::vector<std::uint8_t>& out);

} // namespace gpsr
