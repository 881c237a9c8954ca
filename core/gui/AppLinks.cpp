#include "core/gui/AppLinks.h"

#include "core/base/Installed.h"
#include "core/gui/WindowHelpers.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <cmath>

plat::Window* GetMainFrame() {
    return Installed<AppLinks>::Get().MainFrame();
}

plat::Window* GetMapWnd() {
    if (GetMainFrame() == nullptr) {
        return nullptr;
    }
    return Installed<AppLinks>::Get().MapWindow();
}

int GetReaderKind() {
    return Installed<AppLinks>::Get().ReaderKind();
}

void SendReaderCommand(std::wstring_view command) {
    Installed<AppLinks>::Get().SendReaderCommand(command);
}

bool NotifyMapOfTaskChange() {
    plat::Window* map = GetMapWnd();
    if (map == nullptr || !IsWindowAlive(map->Handle())) {
        return false;
    }
    const std::optional<double> elevation = Installed<AppLinks>::Get().EditTaskLastElevation();
    if (!elevation || !(std::fabs(*elevation) < 1e-8)) {
        return false;
    }
    return plat::PostMessage(map->Handle(), kMapNoticeMessage, 1, 2);
}
