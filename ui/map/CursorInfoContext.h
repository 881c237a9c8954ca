#pragma once

#include "core/types/GeoPoint.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TargetData.h"

// What the cursor-information sheet needs of the map window, filled by the map window's owner
// when a tap on the map opens the sheet. Without a map window, hasMap stays false and the
// pages work without it (no distances, no airspaces, no aircraft).
//
// The aircraft state and the target record are not copyable: CopyFrom copies the whole
// context (the sheet keeps its own copy, so the caller's may go once the sheet is made).
struct CursorInfoContext {
    bool hasMap = false;       // a live map window
    GeoPoint cursor{};         // the map window's cursor point (radians)
    CPlaneData plane;          // its aircraft state
    CTargetData currentTarget; // its current go-to target (kind 0 / unknown position: none)
    int taskPoint = -1;        // the flown task's cursor-point index (the tap test's)
    double mapRotation = 0.0;  // rotation of the map's finished surface

    void CopyFrom(const CursorInfoContext& other) {
        hasMap = other.hasMap;
        cursor = other.cursor;
        plane.CopyFrom(other.plane);
        currentTarget.CopyFrom(other.currentTarget);
        taskPoint = other.taskPoint;
        mapRotation = other.mapRotation;
    }
};
