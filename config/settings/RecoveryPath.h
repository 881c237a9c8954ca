#pragma once

#include <filesystem>
#include <string_view>

// Where the flight-computer stores and the flown task keep their recovery files: the folder of the
// live settings' RecoverFolder. Empty when there are no live settings ("Settings") or they name no
// folder: the stores then keep no file.
std::filesystem::path RecoveryFilePath(std::wstring_view fileName);
// Deletes that recovery file; a file that is not there counts as deleted. False only without
// a recovery folder.
bool RemoveRecoveryFile(std::wstring_view fileName);
// Deletes the recovery file a store's archive wrote (written; empty when it wrote none) and the
// one of that name the settings name now, where the two differ (the folder may have been
// changed since), with the temporary files a save cut short left beside them. A file that is
// not there counts as deleted; without settings the archive's own file still goes.
void RemoveRecoveryFiles(const std::filesystem::path& written, std::wstring_view fileName);
