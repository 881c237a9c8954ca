#pragma once

#include "core/base/Fallbacks.h"
#include "platform/os/Screen.h"

#include <string_view>

class CAirplaneSym;
class CFinalGlideSym;
class CFontDesc;
class CMapProfile;
class COrientationSym;
class CPolySym;
class CWindSym;
namespace plat {
class DC;
}

// The drawing half of the shape symbols. The symbol classes are settings data and are built
// into every Qt-free program (the plug-in build check links them whole), so their Draw and the
// text measuring of their Layout cannot name the drawing layer: they call this interface (see
// core/base/Installed.h). Its implementation, CMapSymPainter (gui/MapSymPainter.h), is
// installed by the program at start-up and by the tests that draw; the fall-backs here draw
// nothing and measure every text as 0 x 0.
//
// Called on the thread that draws the map window's symbols (the user-interface thread).
class MapSymDrawing {
public:
    virtual ~MapSymDrawing() = default;

    // The shape's polygon in the brush the caller selected: outlined with the white pen when
    // the symbol is transparent, else with the black pen.
    virtual void DrawPolygon(CPolySym& /*symbol*/, plat::DC& /*dc*/) { ZEL_FALLBACK_REACHED(); }
    virtual void Draw(COrientationSym& /*symbol*/, plat::DC& /*dc*/,
                      const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CAirplaneSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CWindSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CFinalGlideSym& /*symbol*/, plat::DC& /*dc*/,
                      const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }

    // Width of the text and height of a line in the font.
    virtual plat::Size MeasureText(plat::DC& /*dc*/, const CFontDesc& /*font*/,
                                   std::wstring_view /*text*/) {
        ZEL_FALLBACK_REACHED();
        return {};
    }
};
