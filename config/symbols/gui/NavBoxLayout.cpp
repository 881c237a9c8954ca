#include "config/symbols/gui/NavBoxLayout.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/NavBoxSym.h"
#include "core/gui/AppLinks.h"
#include "platform/gui/window/Window.h"

#include <algorithm>

namespace {

NavBoxLayoutCursor g_cursor;

} // namespace

bool NavBoxLayoutBegin() {
    return NavBoxLayoutBeginIn(GetMapWnd());
}

bool NavBoxLayoutBeginIn(const plat::Window* window) {
    if (window == nullptr) {
        return false;
    }
    const ScreenRect client = window->GetClientRect();
    g_cursor = NavBoxLayoutCursor{client.Width(), client.Height(), 0, 0, 0};
    return true;
}

void NavBoxLayoutPlace(CMapSym& box) {
    int w = 0;
    int h = 0;
    box.GetSize(w, h);
    if (g_cursor.x > 0 && g_cursor.x + w > g_cursor.areaWidth) {
        // Boxes may differ in height: the next row goes above the tallest of this one, so
        // that rows never overlap.
        g_cursor.x = 0;
        g_cursor.y += g_cursor.rowHeight;
        g_cursor.rowHeight = 0;
    }
    const int left = g_cursor.x;
    const int top = g_cursor.areaHeight - g_cursor.y - h;
    box.SetAnchorFromPosition(left, top, g_cursor.areaWidth, g_cursor.areaHeight);
    box.MoveTo(left, top, g_cursor.areaWidth, g_cursor.areaHeight);
    g_cursor.x += w;
    g_cursor.rowHeight = std::max(g_cursor.rowHeight, h);
}

int NavBoxLayoutEnd(int value) {
    return value;
}

const NavBoxLayoutCursor& GetNavBoxLayoutCursor() {
    return g_cursor;
}

void LayoutNavBoxRow(int profileIndex) {
    if (profileIndex != 0 && profileIndex != 1) {
        return;
    }
    if (const CSettings* settings = GetAppSettings()) {
        LayoutNavBoxRowIn(*settings, profileIndex, GetMapWnd());
    }
}

void LayoutNavBoxRowIn(const CSettings& settings, int profileIndex, const plat::Window* window) {
    if (profileIndex != 0 && profileIndex != 1) {
        return;
    }
    if (!NavBoxLayoutBeginIn(window)) {
        return;
    }
    const CMapProfile& profile = settings.GetProfile(profileIndex);
    const int count = profile.GetSymbolCount();
    for (int i = 0; i < count; ++i) {
        CMapSym* symbol = profile.GetSymbol(i);
        if (symbol != nullptr && symbol->IsVisible() && CNavBoxSym::IsNavBoxId(symbol->GetId())) {
            NavBoxLayoutPlace(*symbol);
        }
    }
    NavBoxLayoutEnd(0);
}
