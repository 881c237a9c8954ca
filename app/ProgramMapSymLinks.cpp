/*
 * Answers the map symbols' questions from the program's live state. The window queries fetch the
 * map window afresh on each call and keep no pointer, so each has its own answer for when there is
 * none.
 */
#include "app/ProgramMapSymLinks.h"

#include "app/map/MapWnd.h"
#include "config/settings/SettingsChanges.h"
#include "config/symbols/MapSym.h"
#include "core/gui/AppLinks.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/gui/window/Window.h"

std::uint32_t ProgramMapSymLinks::PendingRedrawMask() {
    return GetRedrawRequest();
}

bool ProgramMapSymLinks::MapWindowSize(int& width, int& height) {
    const plat::Window* map = GetMapWnd();
    if (map == nullptr) {
        return false;
    }
    const ScreenRect client = map->GetClientRect();
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

bool ProgramMapSymLinks::IsMapTaskEditing() {
    // The cast gives null for no window and for a window of another class alike; either counts as
    // not editing.
    const auto* map = dynamic_cast<const CMapWnd*>(GetMapWnd());
    return map != nullptr && map->IsTaskEditing();
}

bool ProgramMapSymLinks::LayoutForMapWindow(CMapSym& symbol, const CMapProfile& profile) {
    int width = 0;
    int height = 0;
    if (!MapWindowSize(width, height)) {
        return false;
    }
    // One pixel is enough because the symbol is laid out to width and height, not to the surface.
    // The surface is declared before the DC so that it outlives it.
    plat::Surface surface(1, 1, plat::Surface::DisplayFormat());
    plat::DC dc(surface);
    symbol.Layout(dc, profile, width, height);
    return true;
}
