#pragma once

#include "core/base/ZelBase.h"
#include "core/types/Unknown.h"
#include "navdata/target/GlideFigures.h"
#include "navdata/target/TargetFix.h"
#include "navdata/target/TargetPlace.h"
#include "navdata/target/TargetPoint.h"

#include <cstdint>
#include <string>

// The navigation figures of a target record. Every double holds the unknown marker when it is
// not known.
struct TargetFigures {
    double dist = UnknownValue;       // metres from the aircraft
    double bearing = UnknownValue;    // radians, from the aircraft to the target
    double headwind = 0.0;            // m/s along the bearing, positive against the aircraft
    double reqAlt = UnknownValue;     // height lost gliding there at the MacCready speed, metres
    double arrAlt = UnknownValue;     // arrival height above the target at the MacCready speed
    double arrAltMc0 = UnknownValue;  // the same at best glide (MacCready 0)
    double rangeMc = UnknownValue;    // distance the glide altitude reaches at the MacCready speed
    double rangeMc0 = UnknownValue;   // the same at best glide
    double relBearing = UnknownValue; // bearing minus the aircraft's track, -pi..pi (right +)
    std::wstring ldText = L"N/A";     // the required glide ratio; "N/A" when unknown
    double ete = UnknownValue;        // time en route, days

    // The terrain below the glide.
    double obstacleLon = UnknownValue;   // where the glide lies deepest below the terrain;
    double obstacleLat = UnknownValue;   // unknown when it clears or was not checked
    double obstacleDepth = UnknownValue; // glide altitude minus terrain there (0 or negative)
    double obstacleElev = UnknownValue;  // terrain elevation there

    TargetFigures& Figures() { return *this; }
    const TargetFigures& Figures() const { return *this; }
};

// The go-to target with its navigation figures: what it is (kind, the object it was filled
// from, name, code and description), where it is, and how far, in which direction and at
// which height above it the aircraft would arrive. The target thread recomputes the figures
// for every fix (Compute, then ComputeEte for the ETE and ETA boxes); the map window, the
// navigation boxes, the instrument link and the target dialogs read them. Every waypoint
// container embeds one, named "TargetData".
//
// No lock of its own: the target thread owns the record it computes and hands copies
// (CopyFrom) to the map window under its own lock.
//
// Every double holds the unknown marker when it is not known. Heights, ranges and the time en
// route are unknown where the goal cannot be reached: when the headwind is at least as fast as
// the glider, no height is enough.
class CTargetData : public CZelBase, public TargetPlace, public TargetFigures {
public:
    // The object name "td".
    CTargetData();
    explicit CTargetData(std::wstring name);

    // kind 0, no source, empty texts, every double unknown except headwind 0.0, ldText "N/A".
    void Reset();
    // Everything but the object name.
    void CopyFrom(const CTargetData& other);

    // Reset, then point.FillTargetData. An unknown elevation becomes the terrain's at the
    // target (TargetEnvironment::GetElevation). With addToHistory the target is added to the
    // global target history "TargetContainer" (when there is one).
    void SetFrom(const CTargetPoint& point, bool addToHistory);

    // Recomputes dist, bearing, relBearing, headwind, reqAlt, arrAlt, arrAltMc0, ldText and,
    // with full, rangeMc, rangeMc0 and the terrain check of the glide. The wind is the mean
    // wind between the aircraft's altitude and the target's elevation with windByAltitude,
    // else the fix's own. The polar is the working polar of the live settings, or the one
    // given.
    void Compute(const TargetFix& fix, bool windByAltitude, bool full);
    void Compute(const TargetFix& fix, const GlidePolar& polar, bool windByAltitude, bool full);

    // The time en route (days, an OLE time span), stored in ete and returned: gliding at the
    // speed the live settings' EteKind chooses (or, with EteUseAlt and the target reachable,
    // at the speed that flies the required glide ratio), plus with EteUseAlt the time to climb
    // the height missing at the MacCready value's average climb. Unknown when the speed over
    // ground is not above 0, the distance is unknown or there are no live settings. Call
    // after Compute.
    double ComputeEte(const TargetFix& fix);
};
