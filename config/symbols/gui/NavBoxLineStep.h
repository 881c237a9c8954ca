#pragma once

class CMapProfile;
namespace plat {
class DC;
}

// The width of a navigation box that needs `needed` pixels, on the grid of NavBoxGrid.h: the
// profile's NavBoxLine1 font is selected into dc and "LINE1" measured in it; the screen width
// is that of the virtual screen. The dc keeps its font and text colour.
int NavBoxLineStep(const CMapProfile& profile, plat::DC& dc, int needed);
