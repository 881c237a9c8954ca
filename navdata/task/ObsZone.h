#pragma once

#include "core/text/ComboTable.h"
#include "core/types/GeoPoint.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBinArchive;
class CFileParser;
class CMapProjection;
class CXmlAttributeReader;
class CXmlAttributeWriter;
struct ObsZoneDrawStyle; // navdata/task/gui/ObsZoneDraw.h
namespace plat {
class DC;
}

// One fix kept inside a zone, laid out as the task recovery file stores it (32 bytes,
// little-endian, the last four bytes unused).
struct CZoneTrackPoint {
    double time = 0.0;     // OLE date of the fix
    double prevTime = 0.0; // best predecessor in the previous zone (set by the task scoring)
    float lon = 0.0F;      // radians
    float lat = 0.0F;      // radians
    // UnknownFloat: not yet scored; else the best accumulated angular distance of a path
    // ending here. Negated for a moment while the track is thinned.
    float score = UnknownFloat;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(CZoneTrackPoint) == 32, "the recovery file stores the entry as it is");

// A fix as the passage tests need it: its time (OLE date) and position (radians). The aircraft
// state of the live data, a layer above, is handed over as these two values.
struct ZoneFix {
    double time = UnknownValue;
    GeoPoint position{UnknownValue, UnknownValue};
};

// Results of CheckPassage.
enum ZonePassage : int {
    ZoneNothing = 0,
    ZoneEntered = 1,     // inside, and not entered before or left since
    ZoneLeft = 2,        // outside after being inside
    LineCrossed = 4,     // a line crossed from its zone side to its course side
    ZoneInside = 8,      // still inside
    LineCrossedBack = 16 // a line crossed the other way
};

// Orientation styles: the number is the zone text's, the row text the XML form's.
extern const ComboTableRow ZoneStyleTable[];

// The observation zone of one task point: a sector (up to a full cylinder) with an optional
// second sector of another radius, or a line, placed at a centre and turned by an orientation
// angle. It answers whether a position lies in it, tells from two successive fixes that the
// glider entered, left or crossed it, keeps the fixes flown inside an assigned area, and
// draws itself. It also owns the zone's one text form (the "ObsZone=" lines of the waypoint
// file, the default zones and task points of the settings, the zone lines of the IGC
// declaration), its XML attributes and its record in the task recovery file.
//
// Lengths are metres, angles radians, the centre radians (unknown: UnknownValue). A12 is the
// direction from the centre towards the course; the zone lies around A12 + pi and a line runs
// across it.
//
// Whatever the zone needs from above the navigation data comes in as a parameter: the units
// of its text through the core's unit configuration (Units()), the settings' drawing values
// as an ObsZoneDrawStyle (config/settings/gui/ObsZoneStyle.h makes one from a map profile),
// and the XML elements of the document layer through the two attribute interfaces of
// navdata/task/XmlAttributes.h.
//
// A zone is not copied by assignment: CopyFrom says which part a copy carries (never the leg
// figures). A zone has no lock: the task's owner serialises access ("TaskCS").
class CObsZone {
public:
    static constexpr int kMaxTrack = 100;
    static constexpr int kThinnedTrack = 66; // thinning goes on until no more are left
    static constexpr int kMaxOutline = 63;   // 1 + 30 + 1 + 15 + 1 + 15
    static constexpr std::int32_t kTrackMarker = 32;
    // Thinning passes double their tolerances from 100 m and 200 m; after this many passes
    // they exceed any distance on the globe and a further pass cannot drop more.
    static constexpr int kMaxThinPasses = 20;

    static constexpr std::int32_t kStyleFixed = 0;
    static constexpr std::int32_t kStyleSymmetric = 1;
    static constexpr std::int32_t kStyleNext = 2;
    static constexpr std::int32_t kStylePrevious = 3;
    static constexpr std::int32_t kStyleStart = 4;
    static constexpr std::int32_t kStyleUnknown = 5;

    CObsZone() { Reset(); }
    CObsZone(const CObsZone&) = delete;
    CObsZone& operator=(const CObsZone&) = delete;

    // A 10 m full circle of unknown style that takes the defaults of its point; no centre, no
    // track, not entered; leg figures unknown; no outline.
    void Reset();
    // The outline is rebuilt on next use. Whoever changes the centre, the radii, the angles or
    // the line flag calls it.
    void ClearOutline() { m_outlineCount = 0; }
    // Shape (style, line, radii, angles) always; with full also the defaults and area flags,
    // the centre, the altitude limit, the times and the track. Leg figures are never copied.
    void CopyFrom(const CObsZone& other, bool full);
    // Both taking their defaults, or the same shape and placement (A12 only for the fixed
    // style; two unknown centres are equal).
    bool IsEqual(const CObsZone& other) const;

    // ---- text form ----
    // "<prefix>=<index>,Style=..,R1=..,A1=..,R2=..,A2=..,A12=..,Maxa=..[,Line=1][,AAT=1
    // [,Lat=..][,Lon=..]]": radii in the distance unit with three decimals and its name, A1 and
    // A2 in whole degrees, A12 with one decimal, Maxa in whole metres; the centre only for an
    // area zone and only where known.
    std::wstring FormatText(int index, std::wstring_view prefix) const;
    // Reset, then the fields of one zone text. False for an empty text or a bad centre.
    bool ParseText(std::wstring_view text);
    // The fields after the first of the parser's current record. Every "key=value" field
    // clears useDefaults; unknown keys are skipped and bad or non-finite numbers keep the
    // current value. A latitude or longitude that does not parse or lies beyond 90 or 180
    // degrees leaves that coordinate unknown and makes the result false (the other fields are
    // still taken), so whatever this leaves in the zone formats into a text that reads again.
    bool ParseFields(const CFileParser& parser);

    // ---- XML attributes ----
    // Every attribute: style (text), lineOnly, assignedArea, lat and lon (degrees, only when
    // known), r1, r2 (whole metres), a1, a2, a12 (degrees), maxalt (metres). False when the
    // writer refused one.
    bool WriteXml(CXmlAttributeWriter& element) const;
    // False without an element. Reset, then the attributes, each with its reset value as the
    // default; a style text not in the table keeps the unknown style; useDefaults stays set
    // (the file's reader decides). A centre off the globe stays unknown and makes the result
    // false, the other attributes still taken.
    bool ReadXml(const CXmlAttributeReader* element);

    // ---- recovery record ----
    bool WriteBinary(CBinArchive& archive) const;
    // Reset, then the record. A wrong marker, a track count outside 0..100, a track block too
    // short for that count, a value that is not finite or a centre off the globe (none of
    // which the writer writes) marks the archive failed; a record that fails to read leaves
    // the zone reset. The result is the archive's state.
    bool ReadBinary(CBinArchive& archive);

    // ---- geometry ----
    // Fills the outline (at most kMaxOutline points) and returns its count; 0 without a centre.
    int BuildOutline();
    int GetOutlineCount() const { return m_outlineCount; }
    std::span<const GeoPoint> GetOutline() const {
        return {m_outline.data(), static_cast<std::size_t>(m_outlineCount)};
    }
    // Inside the main sector (within A1 of the axis, from R2 to R1 inclusive) or the second
    // sector (within less than A2, up to R2). A position within 10 m of the centre counts as
    // lying on the axis. False without a centre.
    bool HitTest(double lon, double lat) const;
    // The outline's box (north, south, west, east); untouched when there is no outline.
    void GetBounds(GeoRect& box);

    // ---- passage and track ----
    // A ZonePassage code from a fix and the one before it; may change the times and the
    // track. Nothing (0) when either time is unknown or the fixes are out of order.
    int CheckPassage(const ZoneFix& fix, const ZoneFix& previousFix);
    // An area zone appends the fix (thinning a full track first); any other zone keeps only
    // the time of the latest fix inside, at its centre.
    void AddTrackPoint(const ZoneFix& fix);
    // One simplification step over the entries first..last: marks (negates the score of) the
    // entries the outline of the track needs. Indexes are limited to the track in use.
    void ThinTrack(int first, int last, double toleranceA, double toleranceB);
    int GetTrackCount() const { return m_trackCount; }
    std::span<CZoneTrackPoint> GetTrack() {
        return {m_track.data(), static_cast<std::size_t>(m_trackCount)};
    }
    std::span<const CZoneTrackPoint> GetTrack() const {
        return {m_track.data(), static_cast<std::size_t>(m_trackCount)};
    }
    // Forgets the kept fixes (a restarted task).
    void ClearTrack() { m_trackCount = 0; }

    // ---- drawing (gui/ObsZoneDraw.cpp) ----
    // Projects the outline (building it when needed; nothing without one) into points, which
    // grows to hold it, fills it as the style says and draws it with the style's pen.
    void Draw(plat::DC& dc, const CMapProjection& projection, const ObsZoneDrawStyle& style,
              std::vector<ScreenPoint>& points);

    std::int32_t style = kStyleUnknown;
    bool line = false;         // a line, not a sector
    bool useDefaults = true;   // takes the default zone of its point's kind
    bool aat = false;          // assigned area: the fixes flown inside are kept and scored
    double lat = UnknownValue; // centre
    double lon = UnknownValue;
    double legDist = UnknownValue;    // metres from the previous point's zone centre
    double legBearing = UnknownValue; // of that leg
    std::int32_t r1 = 10;             // main radius; for a line its half-length
    std::int32_t r2 = 0;              // second radius, 0 = none
    double a1 = 0.0;                  // half-angle of the main sector (pi: a full circle)
    double a2 = 0.0;                  // half-angle of the second sector
    double a12 = 0.0;                 // orientation
    double maxa = 0.0;                // altitude limit, metres, 0 = none (kept, not tested)
    double enterTime = UnknownValue;  // last entry (a line: the fix before the crossing)
    double exitTime = UnknownValue;   // leaving (a line: the fix after the crossing)

    // Every value finite and the centre on the globe or unknown: what the readers of the
    // text, the XML attributes and the recovery record leave in a zone.
    bool IsSound() const;

private:
    // Distance (m) and the bearing's offset from the axis, of the way from a position to the
    // centre, with the 10 m rule; false without a centre.
    bool AxisOffset(const GeoPoint& where, double& distance, double& offset) const;
    // The passes of AddTrackPoint that bring a full track below kThinnedTrack entries.
    void ThinFullTrack();

    std::array<GeoPoint, kMaxOutline> m_outline{};
    int m_outlineCount = 0;
    std::int32_t m_trackCount = 0;
    std::array<CZoneTrackPoint, kMaxTrack> m_track{};
};
