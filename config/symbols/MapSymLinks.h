#pragma once

#include "core/base/Fallbacks.h"

#include <cstdint>

// What the map symbols ask of the program above the settings: the draw thread's state. The
// application installs its implementation at start-up (core/base/Installed.h); the fall-back
// answers as when there is no draw thread.
//
// Asked on the user-interface thread while the symbols are drawn.
class MapSymLinks {
public:
    virtual ~MapSymLinks() = default;

    // The settings-change mask of the map render the draw thread has been asked for and has
    // not finished yet; 0 when none is pending or there is no draw thread.
    virtual std::uint32_t PendingRedrawMask() {
        ZEL_FALLBACK_REACHED();
        return 0;
    }
};
