#include "config/symbols/gui/NavBoxLineStep.h"

#include "config/settings/Settings.h"
#include "config/symbols/NavBoxGrid.h"
#include "core/geo/DisplayMetrics.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"

int NavBoxLineStep(const CMapProfile& profile, plat::DC& dc, int needed) {
    // The caller's font and text colour stay as they were.
    const plat::DCState state(dc);
    profile.fonts[CMapProfile::kFontNavBoxLine1].Select(&dc);
    const int lineWidth = dc.GetTextExtent(L"LINE1").cx;
    ScreenRect screen;
    GetScreenRect(screen);
    return NavBoxLineStep(lineWidth, screen.Width(), needed);
}
