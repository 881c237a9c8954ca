#pragma once

#include <string_view>

class CSettings;

// The settings' recovery file "mzm_settings.rcv" in the settings' RecoverFolder: a recovery
// archive (core/io/BinArchive.h) that holds its version header and no items. It is written at
// the end of every settings change that is applied, so that a start after a crash finds it
// beside the other recovery files, and deleted with them at an orderly exit. The archive
// object belongs to the settings (CSettings::RecoveryArchive) and is made on first use.
// User-interface thread.

// The largest file taken as a settings recovery file. The file holds a few bytes of header;
// a larger one is not ours and is refused before any of it is read into memory.
inline constexpr unsigned kMaxSettingsRecoveryBytes = 4096;

// "mzm_settings.rcv".
std::wstring_view SettingsRecoveryFileName();
// Writes the file (replacing it atomically). False without settings, without a recover folder
// or when it cannot be written.
bool SaveSettingsRecovery(CSettings* settings);
// Reads the file: true when it is there and is a recovery archive of our version. A missing,
// short, damaged, foreign or oversized file gives false. No item is read.
bool LoadSettingsRecovery(CSettings* settings);
// Drops the settings' archive object without writing and deletes the file (with a temporary
// file a save cut short may have left). Returns 1. Nothing but that without settings.
int DeleteSettingsRecovery(CSettings* settings);
