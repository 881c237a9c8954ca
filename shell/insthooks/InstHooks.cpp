#include "shell/insthooks/InstHooks.h"

#include "core/codec/Unicode.h"
#include "shell/common/TodayRegistration.h"

#include <string>

#define ZEL_EXPORT __attribute__((visibility("default")))

namespace {

// The installer's folder as wide text; empty when there is none or it is no valid UTF-8
// (the registration then refuses it).
std::wstring FolderOf(const char* installDir) {
    std::wstring folder;
    if (installDir == nullptr || !codec::Utf8ToWide(installDir, folder)) {
        return {};
    }
    return folder;
}

void RemoveItemAndShortcut() {
    UnregisterTodayItem();
    DeleteHelpShortcut();
}

} // namespace

extern "C" {

ZEL_EXPORT int Install_Init(void* /*parent*/, int /*firstCall*/, int /*previouslyInstalled*/,
                            const char* /*installDir*/) {
    RemoveItemAndShortcut();
    return 0;
}

ZEL_EXPORT int Install_Exit(void* /*parent*/, const char* installDir, unsigned /*failedDirs*/,
                            unsigned /*failedFiles*/, unsigned /*failedRegKeys*/,
                            unsigned /*failedRegValues*/, unsigned /*failedShortcuts*/) {
    const std::wstring folder = FolderOf(installDir);
    if (!folder.empty()) {
        (void)RegisterTodayItem(folder);
        (void)WriteHelpShortcut(folder);
    }
    return 0;
}

ZEL_EXPORT int Uninstall_Init(void* /*parent*/, const char* /*installDir*/) {
    RemoveItemAndShortcut();
    return 0;
}

ZEL_EXPORT int Uninstall_Exit(void* /*parent*/) {
    return 0;
}
}
