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
    // The client area of the frame's map window (GetMapWnd).
    bool MapWindowSize(int& width, int& height) override;
    // The map window's task-edit flag (CMapWnd::IsTaskEditing).
    bool IsMapTaskEditing() override;
    // Layout in the map window's client size, texts measured in a surface of the display's
    // format (the fonts measure the same on every surface).
    bool LayoutForMapWindow(CMapSym& symbol, const CMapProfile& profile) override;
};
