#pragma once

#include "core/types/Unknown.h"
#include "navdata/target/TargetPoint.h"
#include "navdata/task/ObsZone.h"

#include <cstdint>
#include <string>
#include <string_view>

class CBinArchive;
class CFileParser;
class CWp;
class CWpContainer;

// One point of a task: a named position with its observation zone, the waypoint it was taken
// from, the leg figures that the task computes for it and the figures that the task navigation
// keeps for it in flight. A task point is also a go-to target (kind 2).
//
// Positions are radians, distances metres, times OLE dates; every double holds UnknownValue
// when it is not known. The position is the zone's centre, or for an assigned area the target
// chosen inside it.
//
// Text forms: the task point text "Name=..,Lat=..,Lon=..,Elev=.." of the settings store (the
// task's takeoff, landing and points) and the IGC C record of the declarations.
//
// Not copyable: CopyFrom says what a copy carries. No lock of its own: the task that holds the
// point serialises access ("TaskCS" for the flown task).
class CTaskPoint : public CTargetPoint {
public:
    // Point kinds; the task sets those of its points on every recalculation.
    enum Kind : std::int32_t {
        kStart = 0,
        kTurnpoint = 1,
        kFinish = 2,
        kUnclassified = 5, // after Reset; the takeoff and landing keep it
    };

    // Auto-names come from waypoints within this distance (metres).
    static constexpr double kDescribeRadius = 3000.0;
    // A waypoint this near the zone centre (metres) is the point's waypoint.
    static constexpr double kLinkRadius = 50.0;

    CTaskPoint() { Reset(); }

    // Every field to its reset value: kind 5, no name, position, elevation and figures
    // unknown (legHeadwind 0), no waypoint (index -1), the zone reset.
    void Reset();
    // kind, autoName, name, reserved, position and elevation; the zone (with its state) only
    // withZone; the task's leg figures, the waypoint and the navigation figures. legAlt and
    // legHeadwind stay this point's.
    void CopyFrom(const CTaskPoint& other, bool withZone);
    // Everything, the zone whole with its leg figures: how the task moves points within its
    // array.
    void CopyWhole(const CTaskPoint& other);

    // Reset when asked; then the waypoint's name, its position as the zone centre (and as the
    // point's position unless the zone is an assigned area), its elevation, and the link.
    void SetFromWaypoint(CWp& wp, bool reset);
    // The default zone of the point's kind from the live settings (start, turnpoint or
    // finish; nothing for other kinds or without settings), shape only; then not an assigned
    // area and taking the defaults.
    void ApplyDefaultZone();
    // True when the zone has the shape of the default zone of the point's kind (for other
    // kinds, or without settings, of a reset zone) and is not an assigned area; the centre is
    // not compared, A12 only for the fixed style.
    bool HasDefaultZone() const;

    // Kind 2 (task point) with this point as source, its name, position and elevation.
    void FillTargetData(CTargetData& target) const override;

    // Links the nearest waypoint of the container within 50 m of the zone centre, any style,
    // and then clears autoName; none without a container or such a waypoint.
    void LinkNearestWaypoint(CWpContainer* container);
    // The auto-name from the nearest waypoint of "WpContainer" within 3000 m: its name (below
    // 100 m), "Near <name>" (below 1000 m), "<distance> <compass> from <name>", or "Start",
    // "Finish" or "Point" by the kind when there is none.
    void Describe();

    // ---- task point text ----
    // "Name=%s,Lat=%s,Lon=%s,Elev=%s": the file forms DDMM.mmmN and DDDMM.mmmE ("N/A" when
    // unknown) and the elevation in the altitude unit with "%.0f" and the unit name ("---"
    // when unknown). A name the field could not carry as it is (a comma, a control character)
    // is written with the field in double quotes, a quote in it doubled; blanks at the end of
    // the name are not written, as the reader drops them.
    std::wstring FormatText() const;
    // Reset, then the fields of one point text; false for an empty text or a bad coordinate.
    bool ParseText(std::wstring_view text);
    // Every "key=value" field of the parser's record, field 0 included: keys containing LAT,
    // LON, NAME or ELEV in that order of tests (a length; a bare number is metres, a value
    // without digits keeps the elevation). A latitude or longitude that does not parse or
    // lies off the globe stays unknown and makes the result false; the other fields are still
    // taken.
    bool ParseFields(const CFileParser& parser);

    // ---- IGC C record ----
    // "C" + DDMMmmmN + DDDMMmmmE + name; an unknown coordinate is written as 0. Control
    // characters of the name (codec::IsControlChar) are written as blanks: a name never breaks
    // the record's line.
    std::wstring FormatIgcC() const;
    // Latitude from the characters 1..8 (an 'S' or 's' at 8 is south), longitude from 9..17
    // (a 'W' or 'w' at 17 is west), name from 18 on; a digit field not wholly inside the line
    // reads as 0. A coordinate off the globe stays unknown. Only lat, lon and name change.
    void ParseIgcC(std::wstring_view line);

    // ---- recovery record ----
    bool WriteBinary(CBinArchive& archive) const;
    // Reset, then the record with its zone. A value that is not finite or a position off the
    // globe (none of which the writer writes) marks the archive failed; a record that fails to
    // read leaves the point reset. The result is the archive's state.
    bool ReadBinary(CBinArchive& archive);

    std::int32_t kind = kUnclassified;
    bool autoName = false; // the name is made anew by Describe on every recalculation
    std::wstring name;
    double reserved = 0.0; // kept with the point (copied and stored), not read
    double lat = UnknownValue;
    double lon = UnknownValue;
    double elev = UnknownValue;      // metres
    double legAlt = UnknownValue;    // height needed for the leg that ends here
    double legHeadwind = 0.0;        // wind against the aircraft on that leg, m/s
    CObsZone zone;                   // the observation zone
    double reachTime = UnknownValue; // when the scored path reaches this point
    double optLon = UnknownValue;    // the scored path's position in this zone
    double optLat = UnknownValue;
    double optDist = UnknownValue;    // scored distance from the start up to here
    std::int32_t wpIndex = -1;        // the point dialog's last waypoint index
    CWp* waypoint = nullptr;          // linked waypoint of "WpContainer", not owned
    double cumDist = UnknownValue;    // along the task from the start to here
    double legDist = UnknownValue;    // of the leg ending here (start: start to finish)
    double legBearing = UnknownValue; // of that leg (start: that of the first leg)
};
