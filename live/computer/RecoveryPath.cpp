#include "live/computer/RecoveryPath.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/io/WidePath.h"

#include <system_error>

std::filesystem::path RecoveryFilePath(std::wstring_view fileName) {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    if (!settings || settings->system.recoverFolder.empty()) {
        return {};
    }
    return WidePath(settings->system.recoverFolder) / WidePath(fileName);
}

bool RemoveRecoveryFile(std::wstring_view fileName) {
    const std::filesystem::path path = RecoveryFilePath(fileName);
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return true;
}
