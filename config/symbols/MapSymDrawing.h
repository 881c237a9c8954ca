#pragma once

#include "core/base/Fallbacks.h"
#include "platform/os/Screen.h"

#include <string_view>

class CAirplaneSym;
class CDragSym;
class CFileSym;
class CFinalGlideSym;
class CFontDesc;
class CMapProfile;
class CNavBoxSym;
class COrientationSym;
class CPolySym;
class CSimArrowSym;
class CStfSym;
class CTaskSym;
class CWarnSym;
class CWindSym;
class CZoomSym;
namespace plat {
class DC;
}

// The drawing half of the map symbols. The symbol classes are settings data and are built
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

    virtual void Draw(CNavBoxSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }

    // The other symbols over the map: the replay-speed box, the task button, the warning bar,
    // the scale, the speed-to-fly bar, the simulator's steering arrow and the drag frame.
    virtual void Draw(CFileSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CTaskSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CWarnSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CZoomSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CStfSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CSimArrowSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }
    virtual void Draw(CDragSym& /*symbol*/, plat::DC& /*dc*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
    }

    // Width of the text and height of a line in the font.
    virtual plat::Size MeasureText(plat::DC& /*dc*/, const CFontDesc& /*font*/,
                                   std::wstring_view /*text*/) {
        ZEL_FALLBACK_REACHED();
        return {};
    }
};
