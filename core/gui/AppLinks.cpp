#include "core/gui/AppLinks.h"

#include "core/gui/WindowHelpers.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <cmath>
#include <utility>

namespace {

AppLinks& Links() {
    static AppLinks links;
    return links;
}

} // namespace

void SetAppLinks(AppLinks links) {
    Links() = std::move(links);
}

const AppLinks& GetAppLinks() {
    return Links();
}

plat::Window* GetMainFrame() {
    return Links().mainFrame ? Links().mainFrame() : nullptr;
}

plat::Window* GetMapWnd() {
    if (GetMainFrame() == nullptr || !Links().mapWindow) {
        return nullptr;
    }
    return Links().mapWindow();
}

CSettings* GetAppSettings() {
    return Links().settings ? Links().settings() : nullptr;
}

int GetReaderKind() {
    return Links().readerKind ? Links().readerKind() : 0;
}

void SendReaderCommand(std::wstring_view command) {
    if (Links().sendReaderCommand) {
        Links().sendReaderCommand(command);
    }
}

bool NotifyMapOfTaskChange() {
    plat::Window* map = GetMapWnd();
    if (map == nullptr || !IsWindowAlive(map->Handle()) || !Links().editTaskLastElevation) {
        return false;
    }
    const std::optional<double> elevation = Links().editTaskLastElevation();
    if (!elevation || !(std::fabs(*elevation) < 1e-8)) {
        return false;
    }
    return plat::PostMessage(map->Handle(), kMapNoticeMessage, 1, 2);
}
