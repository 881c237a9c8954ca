/*
 * Records the running program's folder and file name in the registry. The old values are deleted
 * before the path is looked up, so when the look-up fails the key holds no values rather than
 * outdated ones, provided the deletions worked.
 */
#include "config/settings/ProgramPath.h"

#include "core/io/FileHelpers.h"
#include "platform/os/Registry.h"

#include <string>

void RegisterProgramPath() {
    plat::Registry& registry = plat::Registry::Root(plat::RegRoot::LocalMachine);
    if (!registry.CreateKey(kProgramPathKey)) {
        return;
    }
    // A value that is not there is as good as deleted.
    (void)registry.DeleteValue(kProgramPathKey, kProgramFolderValue);
    (void)registry.DeleteValue(kProgramPathKey, kProgramFileValue);
    std::wstring folder;
    std::wstring file;
    if (!GetModulePath(folder, file)) {
        return;
    }
    if (!folder.empty()) {
        AppendBackslash(folder);
        (void)registry.SetString(kProgramPathKey, kProgramFolderValue, folder);
    }
    if (!file.empty()) {
        (void)registry.SetString(kProgramPathKey, kProgramFileValue, file);
    }
}
