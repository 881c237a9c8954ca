/*
 * Fall-back bodies for the two links that need more than an inline default: a placeholder map
 * window, and a profile path joined from the settings' services.
 */
#include "app/MainFrameLinks.h"

#include "app/map/MapPlaceholder.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Fallbacks.h"
#include "core/base/Installed.h"
#include "platform/gui/window/Window.h"

std::unique_ptr<plat::Window> MainFrameLinks::MakeMapWindow() {
    ZEL_FALLBACK_REACHED();
    return std::make_unique<CMapPlaceholder>();
}

std::wstring MainFrameLinks::ProfilePath() {
    ZEL_FALLBACK_REACHED();
    SettingsServices& services = Installed<SettingsServices>::Get();
    const std::wstring name = services.ProfileFileName();
    if (name.empty()) {
        return {};
    }
    // Without a documents folder the result is the bare file name.
    const std::filesystem::path folder = services.DocumentsFolder();
    return folder.empty() ? name : (folder / name).wstring();
}
