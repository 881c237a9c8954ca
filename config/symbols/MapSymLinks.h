#pragma once

#include "core/base/Fallbacks.h"

#include <cstdint>

class CMapProfile;
class CMapSym;

// What the map symbols ask of the program above the settings: the draw thread's state and the
// map window's size. The application installs its implementation at start-up
// (core/base/Installed.h); the fall-back answers as when there is no draw thread and no map
// window.
//
// Asked on the user-interface thread while the symbols are drawn or dragged.
class MapSymLinks {
public:
    virtual ~MapSymLinks() = default;

    // The settings-change mask of the map render the draw thread has been asked for and has
    // not finished yet; 0 when none is pending or there is no draw thread.
    virtual std::uint32_t PendingRedrawMask() {
        ZEL_FALLBACK_REACHED();
        return 0;
    }

    // The size of the map window's client area; false when there is no map window (the
    // symbols then take the 240 x 268 reference area, scaled).
    virtual bool MapWindowSize(int& /*width*/, int& /*height*/) {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // Whether the pilot is editing the task on the map (the navigation boxes then keep their
    // widths off the column grid and stay where they are put); false without a map window.
    virtual bool IsMapTaskEditing() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // Lays the symbol of the profile out for the map window: its size, texts measured as the
    // map window draws them. False, nothing done, while there is no map window.
    virtual bool LayoutForMapWindow(CMapSym& /*symbol*/, const CMapProfile& /*profile*/) {
        ZEL_FALLBACK_REACHED();
        return false;
    }
};
