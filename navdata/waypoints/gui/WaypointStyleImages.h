#pragma once

namespace plat {
class DC;
}

// The map images of the waypoint styles, which the program keeps with its other icons. An
// upward interface (core/base/Installed.h): the program installs its image lists; the
// fall-back draws a plain symbol per kind of style (airfields as a disc with the runway,
// outlandings as a ring with the runway, mountains as a triangle, radio aids as a diamond,
// everything else as a small circle).
class WaypointStyleImages {
public:
    virtual ~WaypointStyleImages() = default;

    // The side of an image in pixels: 16, or 24 on a display scaled by more than 1.5.
    virtual int IconSize();
    // Draws the image of the style centred on (x, y); direction is the runway's relative to
    // the map's up (radians; unknown when the runway is).
    virtual void Draw(plat::DC& dc, int style, double direction, int x, int y);
};
