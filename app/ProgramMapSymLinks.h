#pragma once

#include "config/symbols/MapSymLinks.h"

// The draw thread's state as the map symbols see it in the program: the pending forced render's
// settings-change mask (GetRedrawRequest, the application's draw thread through its map
// window), so that the zoom button waits in its colour and the orientation arrow shows red
// until the render asked for is done. Installed once at start-up with
// Installed<MapSymLinks>::Install. User-interface thread.
class ProgramMapSymLinks : public MapSymLinks {
public:
    std::uint32_t PendingRedrawMask() override;
};
