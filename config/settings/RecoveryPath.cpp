/*
 * Builds recovery file paths from the live settings and deletes such files. The folder is looked
 * up anew on each call, so a changed setting takes effect at once.
 */
#include "config/settings/RecoveryPath.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/io/WidePath.h"
#include "platform/os/File.h"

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

void RemoveRecoveryFiles(const std::filesystem::path& written, std::wstring_view fileName) {
    // When both paths are the same the second pass finds nothing left to delete, so they need no
    // comparing. Removal errors are dropped, and the second path is handled whatever happened to
    // the first.
    for (const std::filesystem::path& path : {written, RecoveryFilePath(fileName)}) {
        if (path.empty()) {
            continue;
        }
        std::error_code ec;
        std::filesystem::remove(path, ec); // a file that is not there is what we want
        plat::RemoveStaleTemps(path);
    }
}
