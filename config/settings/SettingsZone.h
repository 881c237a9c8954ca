#pragma once

#include "core/geo/Units.h" // UnknownValue

#include <cstdint>
#include <string>
#include <string_view>

// The observation-zone values the settings keep: the three default zones of task options
// (OzStart, OzPoint, OzFinish). It holds the shape and placement fields of a task point's
// zone and their one-line text form
//   "<prefix>=<index>,Style=..,R1=..,A1=..,R2=..,A2=..,A12=..,Maxa=..[,Line=1][,AAT=1,Lat=..,Lon=..]"
// so that a stored default zone reads back into any zone of a task point. The run-time state
// of a flown zone (outline, track, entry times) belongs to the task's zone class.
//
// Lengths in metres, angles in radians, the centre in radians (unknown: UnknownValue).
class CSettingsZone {
public:
    // Orientation styles: 0 fixed, 1 symmetric, 2 next leg, 3 previous leg, 4 to the start,
    // 5 unknown.
    static constexpr std::int32_t kStyleUnknown = 5;

    std::int32_t style = kStyleUnknown;
    bool line = false;
    bool useDefaults = true;
    bool aat = false;
    double lat = UnknownValue;
    double lon = UnknownValue;
    std::int32_t r1 = 10;               // main radius, for a line its half-length
    std::int32_t r2 = 0;                // second radius, 0 = none
    double a1 = 3.14159265358979323846; // half-angle of the main sector
    double a2 = 0.0;
    double a12 = 0.0;  // orientation
    double maxa = 0.0; // altitude limit, 0 = none

    // Back to the values above (a 10 m full circle of unknown style).
    void Reset() { *this = CSettingsZone(); }

    // R1 and R2 in the current distance unit with three decimals and the unit name, A1 and
    // A2 in whole degrees, A12 with one decimal, Maxa in metres; Line and the AAT part only
    // when set (an AAT zone adds its centre where known).
    std::wstring FormatText(int index, std::wstring_view prefix) const;

    // Reset, then the fields of a zone text; every "key=value" field after the first clears
    // useDefaults. Unknown keys are skipped and bad or non-finite numbers keep the current
    // value. False only for an empty text or a latitude or longitude that does not parse or
    // lies beyond 90 or 180 degrees: such a centre stays unknown, so whatever this leaves in
    // the zone formats into a text that reads again.
    bool ParseText(std::wstring_view text);

    friend bool operator==(const CSettingsZone&, const CSettingsZone&) = default;
};
