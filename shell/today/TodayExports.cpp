// The library's two named entry points. One item exists per loaded library; its objects live
// until the library is unloaded, so a handle the host still holds never dangles while the
// library is mapped.

#include "shell/today/TodayItemAbi.h"
#include "shell/today/TodayItemWnd.h"
#include "shell/today/TodayOptionsDlg.h"
#include "shell/today/TodayScale.h"

#include <memory>

namespace {

struct TodayLibrary {
    TodayScale scale;
    CTodayItemWnd item;
    CTodayOptionsDlg options;
};

TodayLibrary& Library() {
    static TodayLibrary library;
    return library;
}

intptr_t TodayItemWndProc(void* item, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // Only the handle InitTodayItem gave out is a window of this library.
    if (item != &Library().item) {
        return 0;
    }
    return Library().item.OnMessage(msg, wParam, lParam);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* InitTodayItem(ZelTodayItemDesc* desc,
                                                                      const ZelTodayHost* host) {
    if (desc == nullptr || host == nullptr || desc->structSize < sizeof(ZelTodayItemDesc) ||
        host->structSize < sizeof(ZelTodayHost)) {
        return nullptr;
    }
    TodayLibrary& library = Library();
    library.scale.Init(host->screenWidth, host->screenHeight, host->pixelsPerInch);
    library.item.LoadIcon(library.scale);
    library.options.SetScale(library.scale);
    if (!library.item.Create(*host, library.scale)) {
        return nullptr;
    }
    desc->wndProc = &TodayItemWndProc;
    return &library.item;
}

extern "C" __attribute__((visibility("default"))) intptr_t
TodayOptionsDlgProc(void* dialog, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return Library().options.OnMessage(dialog, msg, wParam, lParam);
}
