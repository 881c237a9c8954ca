#pragma once

#include <cstdint>
#include <limits>
#include <string>

// The limits of the device that waypoints are meant for (the driver host fills them from a
// driver's capabilities). The defaults set no limit.
struct CWpNameRules {
    std::int32_t maxWaypoints = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxRoutes = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxRoutePoints = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxNameLen = std::numeric_limits<std::int32_t>::max();
    bool upperCase = false;    // the device wants upper-case names
    bool useCode = false;      // the device shows the code instead of the name
    std::wstring allowedChars; // the characters the device takes; empty: any
};
