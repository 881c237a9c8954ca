#pragma once

#include <cstdint>

class CTargetData;

// What a go-to target was chosen from.
enum TargetKind : std::int32_t {
    kTargetNone = 0,
    kTargetWaypoint = 1,  // CWp
    kTargetTaskPoint = 2, // a point of the task
    kTargetTeamCode = 3,  // CTeamPoint
};

// Anything the pilot can choose as the go-to target: a waypoint, a point of the task, a
// position given by a team code, an entry of the target history. It knows how to fill a
// target record with its name and position; the record then computes the navigation figures.
//
// Not copyable: the records that are copied (waypoints, history entries) say so with CopyFrom.
class CTargetPoint {
public:
    virtual ~CTargetPoint() = default;
    CTargetPoint(const CTargetPoint&) = delete;
    CTargetPoint& operator=(const CTargetPoint&) = delete;

    // Writes kind, source, name, texts and position into the target; the base writes nothing.
    virtual void FillTargetData(CTargetData& /*target*/) const {}

protected:
    CTargetPoint() = default;
};
