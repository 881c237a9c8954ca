#pragma once

class CMapProfile;
class CNavBoxSym;
namespace plat {
class DC;
}

// The drawing of a navigation box: frame and fill, title band, value line and unit line in the
// map profile's navigation-box fonts.
class CNavBoxPainter {
public:
    static void Draw(CNavBoxSym& symbol, plat::DC& dc, const CMapProfile& profile);
};
