#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The Volkslogger's database image (16384 bytes, read with its command 4 and written back whole
// with command 7) and the tables it holds: waypoints, routes, pilots and the flight
// declaration. Names are kept as the logger's bytes (the system code page), positions in
// degrees as single-precision numbers, south and west negative.
//
// Image: eight 6-byte table headers (first and last record offset, record length, key
// length; big-endian; first offset 0xFFFF for a table without records), the records of the
// tables from offset 48 up to 12288, then the declaration area of tagged records
// (length = n + 2, id, n data bytes).

struct CVolkWaypoint {
    std::string name; // up to 6 characters
    float lat = 0;    // degrees
    float lon = 0;
    int type = 0; // 0-127

    friend bool operator==(const CVolkWaypoint&, const CVolkWaypoint&) = default;
};

struct CVolkRoute {
    std::string name;                  // up to 14 characters
    std::vector<CVolkWaypoint> points; // the used points, up to 10

    friend bool operator==(const CVolkRoute&, const CVolkRoute&) = default;
};

// A point of the declaration with its observation zone.
struct CVolkDeclaredPoint {
    CVolkWaypoint point;
    int direction = 360;         // degrees; 360 for every zone style but a fixed direction
    bool line = false;           // a line (else a cylinder and/or a sector)
    unsigned lineLength = 0;     // km
    unsigned cylinderRadius = 0; // units of 100 m, 0-15
    unsigned sectorRadius = 0;   // units of 1000 m, 0-15

    friend bool operator==(const CVolkDeclaredPoint&, const CVolkDeclaredPoint&) = default;
};

struct CVolkDeclaration {
    static constexpr unsigned kMaxTurnpoints = 12;

    std::string pilot; // up to 64 characters
    std::string gliderType;
    std::string gliderId;
    std::string competitionId;
    std::string competitionClass;
    CVolkDeclaredPoint takeoff;
    CVolkDeclaredPoint start;
    CVolkDeclaredPoint finish;
    std::vector<CVolkDeclaredPoint> turnpoints; // up to 12

    friend bool operator==(const CVolkDeclaration&, const CVolkDeclaration&) = default;
};

struct CVolkDatabase {
    static constexpr std::size_t kImageSize = 16384;
    static constexpr std::size_t kMaxWaypoints = 500;
    static constexpr std::size_t kMaxRoutes = 20;
    static constexpr std::size_t kRoutePoints = 10;

    std::vector<CVolkWaypoint> waypoints;
    std::vector<CVolkRoute> routes;
    std::vector<std::string> pilots; // up to 16 characters each
    CVolkDeclaration declaration;

    friend bool operator==(const CVolkDatabase&, const CVolkDatabase&) = default;
};

// Reads the tables and the declaration out of an image as the logger sent it. False, with
// the database left empty, when a table header is unusable (record length 0, last record
// before the first) or a record lies outside the bytes: the caller must then not write the
// tables back, or the logger's other tables would be overwritten with empty ones. A
// declaration record that is cut off ends the declaration there.
[[nodiscard]] bool UnpackVolkDatabase(std::span<const std::uint8_t> image, CVolkDatabase& db);

// The image of the tables (kImageSize bytes): waypoints, pilots and routes in that order,
// each record that would not end below offset 12288 left out; names upper-cased (ASCII
// letters) and cut to their fields; positions rounded to the nearest 1/60000 degree.
std::vector<std::uint8_t> PackVolkDatabase(const CVolkDatabase& db);
