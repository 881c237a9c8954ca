/*
 * Turns task events into a sound played from the live settings and a message posted to the map
 * window. Posting returns without waiting for the window to handle the message.
 */
#include "app/ProgramTaskEvents.h"

#include "app/ProgramMessages.h"
#include "app/ZelmarApp.h"
#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"
#include "platform/gui/window/MessageQueue.h"

namespace {

// WM_USER+112's code for "this task point is the target now".
constexpr plat::WParam kNoticeLegTarget = 3;

} // namespace

void ProgramTaskEvents::PlaySound(int type) {
    if (CSettings* settings = GetAppSettings()) {
        (void)PlayEventSound(*settings, type, /*alarm=*/false);
    }
}

void ProgramTaskEvents::LegChanged(int index) {
    const CZelmarApp* app = GetApp();
    // A missing application and a missing map window both become kNoWindow, so one test covers
    // them.
    const plat::WindowHandle map = app != nullptr ? app->GetMapWindowHandle() : plat::kNoWindow;
    if (map != plat::kNoWindow) {
        (void)plat::PostMessage(map, msg::kNotice, kNoticeLegTarget, index);
    }
}
