#pragma once

#include "core/base/SeqLock.h"
#include "core/text/ComboTable.h"
#include "core/types/Unknown.h"
#include "navdata/target/GlideFigures.h"
#include "navdata/target/TargetFix.h"
#include "navdata/target/TargetPoint.h"
#include "navdata/waypoints/WpText.h"

#include <cstdint>
#include <string>
#include <string_view>

class CFileParser;
class CStrBuffer;
class CTaskPoint;
class CZelXmlReader;
class CZelXmlWriter;
struct CWpNameRules;

// Waypoint styles (the internal numbers; the zmp file has numbers of its own). Airfields are
// the styles 3, 5 and 6; the styles 3 to 6 carry runway data in the zmp file.
enum WaypointStyle : std::int32_t {
    kWpStyleUnknown = 0,
    kWpStyleWaypoint = 1,
    kWpStyleMountainTop = 2,
    kWpStyleGrassAirfield = 3,
    kWpStyleOutlanding = 4,
    kWpStyleGliderSite = 5,
    kWpStyleSolidAirfield = 6,
    kWpStyleMountainPass = 7,
    kWpStyleSender = 8,
    kWpStyleVor = 9,
    kWpStyleNdb = 10,
    kWpStyleCoolingTower = 11,
    kWpStyleDam = 12,
    kWpStyleTunnel = 13,
    kWpStyleBridge = 14,
    kWpStylePowerPlant = 15,
    kWpStyleCastle = 16,
    kWpStyleIntersection = 17,
};
inline constexpr int kWpStyleCount = 18;

// The 18 styles with their texts (string ids 45451 + style), ended by the end row.
extern const ComboTableRow WaypointStyleTable[kWpStyleCount + 1];

// True for the styles 3, 5 and 6.
bool IsAirfieldStyle(std::int32_t style);

// The zmp file's style numbers (the SeeYou ones, 1 to 17) and the internal styles: a file's
// number 0 or beyond 17 reads as unknown, and an internal style without a file number writes 0.
std::int32_t WpStyleFromZmp(std::int32_t fileStyle);
std::int32_t WpStyleToZmp(std::int32_t style);
// Whether the zmp file carries runway data (direction, length) for the style: 3 to 6.
bool WpStyleHasRunway(std::int32_t style);
// The style's English text as the XML file keeps it (whatever the user's language); that of
// style 0 for a number outside the table.
const wchar_t* WaypointStyleText(std::int32_t style);

// The navigation values the flight computer keeps up to date for a waypoint, read and written
// as one whole.
struct WpNavValues {
    double dist = UnknownValue;      // metres from the aircraft
    double bearing = UnknownValue;   // radians, from the aircraft to the point
    double headwind = UnknownValue;  // m/s along the bearing, positive against the aircraft
    double reqAlt = UnknownValue;    // height lost gliding there at the MacCready setting
    double arrAlt = UnknownValue;    // arrival height above the point at the MacCready setting
    double arrAltMc0 = UnknownValue; // the same at MacCready 0
};

// One waypoint: a named point with a style, runway, frequency and description, and the
// navigation values of the aircraft's way to it.
//
// The five texts are CWpTexts: in the container's string block (flag SharedStrings), own heap
// copies, or the shared empty string. A new record has empty texts, style 0, every double
// unknown and the flag RouteOwned; a container's pool clears RouteOwned when it takes it.
//
// Threads: the navigation values are rewritten by the target thread (the container's sliced
// update) while the draw thread reads them; they sit in a sequence lock (core/base/SeqLock.h),
// so every reader gets the six of one update whole and nobody waits. Everything else changes
// only on the user-interface thread while the worker threads are paused.
class CWp : public CTargetPoint {
public:
    enum Flags : std::int32_t {
        kSharedStrings = 1, // the texts lie in the container's string block
        kFreeSlot = 2,      // the pool record is free for reuse
        kRouteOwned = 4,    // not a pool record: the route holding it deletes it
    };

    // Column and label kinds of GetColumnText.
    enum ColumnKind {
        kColumnNone = 0,
        kColumnName = 1,
        kColumnCode = 2,
        kColumnElevation = 3,
        kColumnArrival = 4,
        kColumnRequired = 5,
        kColumnArrivalMc = 6,
        kColumnGlideRatio = 7,
        kColumnTeamCode = 8,
        kColumnFrequency = 9,
    };

    CWp();
    ~CWp() override;

    // Without SharedStrings every text goes back to the shared empty string; with it nothing
    // happens (the block owns the texts).
    void FreeStrings();
    // Own heap copies of texts that lie in the string block; SharedStrings cleared.
    void MakeOwnStrings();
    // Own copies of the other's texts, its style, position, elevation and runway; the flags
    // FreeSlot and RouteOwned and the navigation values stay this record's.
    void CopyFrom(const CWp& other);

    // A waypoint made from a point of a task (a route's point that names no waypoint): an
    // own copy of the point's name, style Waypoint, no country, code, description or
    // frequency, the centre of the point's zone as position and the point's elevation. The
    // flags FreeSlot and RouteOwned, the runway and the navigation values stay. Defined in
    // WpFromTaskPoint.cpp.
    void SetFromTaskPoint(const CTaskPoint& point);

    // Target kind 1 (waypoint) with this record as source, name, code, desc and position.
    void FillTargetData(CTargetData& target) const override;

    // The code when rules are given, they ask for the code and it is not empty, else the name;
    // with rules cut to maxNameLen and upper-cased when they say so; trimmed of white space.
    std::wstring GetDisplayName(const CWpNameRules* rules) const;
    // The text of one list column or map label line (ColumnKind); maxChars > 0 cuts the name
    // and code kinds. Altitudes and vertical speeds in the user's units.
    std::wstring GetColumnText(int kind, int maxChars) const;
    // The runway pair "09/27"; "--/--" when the direction is unknown.
    std::wstring GetRunwayText() const;

    // Recomputes the navigation values from one fix with the fix's wind and glide altitude.
    void UpdateNavValues(const TargetFix& fix, const GlidePolar& polar);
    WpNavValues GetNav() const { return m_nav.Load(); }
    void SetNav(const WpNavValues& nav) { m_nav.Store(nav); }

    // A route-owned point of the zmp file's related-tasks section: "Point=n,Lat=..,Lon=..
    // [,Elev=..m]"; empty when the position is unknown.
    std::wstring FormatPointLine(int n) const;
    // Reads the fields after the first of a parsed point line: NAME, LAT, LON and ELEV by
    // containment in the upper-cased part before "=". False when a coordinate or the
    // elevation did not parse; such a field keeps its value, the others take theirs.
    bool ParsePointLine(const CFileParser& parser);
    // One text parsed as a single record of at most 100 fields, then ParsePointLine.
    bool ParsePointText(std::wstring_view text);

    // ---- the XML file (WpXmlFile.cpp) ----
    // Fills the record from the reader's current "Waypoint" element: with a string block the
    // five texts go into it (SharedStrings set), without one they become own copies. The name
    // and position come from the "Point" child (degrees), the style from the "type" text;
    // what is absent keeps its value (the texts become empty). nr gets the "nr" attribute - 1
    // (-1 without one). False without an element, and for a latitude beyond 90 degrees or a
    // longitude beyond 180 (the loader drops such a waypoint, as the zmp reader does).
    bool ReadXml(const CZelXmlReader& reader, CStrBuffer* strings, int& nr);
    // The attribute "nr" (index + 1) and the children of the open "Waypoint" element: the
    // display name for the rules, the position in degrees, and each other value that is known
    // or not empty. False when the writer refused anything.
    bool WriteXml(CZelXmlWriter& writer, int index, const CWpNameRules* rules) const;
    // The characters that the texts of the reader's current "Waypoint" element take in a
    // string block, terminators included.
    static int XmlStringSize(const CZelXmlReader& reader);

    // ---- the record ----
    CWpText name;
    CWpText country;
    CWpText code;
    CWpText desc;
    std::int32_t style = kWpStyleUnknown;
    double lat = UnknownValue;   // radians, north positive
    double lon = UnknownValue;   // radians, east positive
    double elev = UnknownValue;  // metres
    double rwdir = UnknownValue; // runway direction, radians
    double rwlen = UnknownValue; // runway length, metres
    CWpText freq;
    std::int32_t flags = kRouteOwned;
    // Angular distance from a reference point, for the waypoint list views' distance sort;
    // theirs alone to write and read.
    double refDist = UnknownValue;

private:
    SeqLock<WpNavValues> m_nav;
};
