#pragma once

#include "navdata/waypoints/gui/WaypointStyleImages.h"

// The waypoint drawing's images taken from the program's waypoint-style lists
// (CCommandIcons::CreateWaypointStyleImages): the program installs this with
// Installed<WaypointStyleImages>::Install once the lists exist. A style whose list is empty is
// drawn by the plain fall-back.
class CStyleImageLists : public WaypointStyleImages {
public:
    int IconSize() override;
    void Draw(plat::DC& dc, int style, double direction, int x, int y) override;
};
