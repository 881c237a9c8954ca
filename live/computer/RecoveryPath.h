#pragma once

#include <filesystem>
#include <string_view>

// Where the flight-computer stores keep their recovery files: the folder of the live
// settings' RecoverFolder. Empty when there are no live settings ("Settings") or they name no
// folder: the stores then keep no file.
std::filesystem::path RecoveryFilePath(std::wstring_view fileName);
// Deletes that recovery file; a file that is not there counts as deleted. False only without
// a recovery folder.
bool RemoveRecoveryFile(std::wstring_view fileName);
