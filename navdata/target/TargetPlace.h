#pragma once

#include "core/types/Unknown.h"
#include "navdata/target/TargetPoint.h"

#include <cstdint>
#include <string>

// What a go-to target is and where: the part that a target record and an entry of the target
// history share, and that moves between them whole.
struct TargetPlace {
    std::int32_t kind = kTargetNone;
    const CTargetPoint* source = nullptr; // not owned; none for a team code
    std::wstring name;
    std::wstring code;         // waypoints only
    std::wstring desc;         // waypoints only
    double lat = UnknownValue; // radians
    double lon = UnknownValue;
    double elev = UnknownValue; // metres

    TargetPlace& Place() { return *this; }
    const TargetPlace& Place() const { return *this; }
};
