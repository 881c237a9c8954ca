#pragma once

// Geographic positions on the sphere. Every angle is in radians: latitude north positive in
// [-pi/2, pi/2], longitude east positive (normally in (-pi, pi]). A coordinate may hold the
// unknown marker (core/types/Unknown.h); the functions that take a point say what they do then.

// One position: latitude first, then longitude, as in GeoPoint{lat, lon}.
struct GeoPoint {
    double lat = 0.0; // radians, north positive
    double lon = 0.0; // radians, east positive

    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

// A latitude/longitude box in radians, stored north, south, west, east; it does not cross the
// date line (west <= east).
struct GeoRect {
    double north = 0.0; // largest latitude
    double south = 0.0; // smallest latitude
    double west = 0.0;  // smallest longitude
    double east = 0.0;  // largest longitude
};
