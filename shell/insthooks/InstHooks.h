#pragma once

// The installer's hooks, called by scripts/install around copying the program folder to its
// place and around removing it. Paths are UTF-8; every hook returns 0 (go on, or done).
extern "C" {

// Before the files are copied: the item and the help shortcut of an earlier installation go,
// so that nothing holds a file about to be replaced.
int Install_Init(void* parent, int firstCall, int previouslyInstalled, const char* installDir);
// After the files are copied: the item of installDir is registered and the help shortcut
// written. The failure counts are not looked at.
int Install_Exit(void* parent, const char* installDir, unsigned failedDirs, unsigned failedFiles,
                 unsigned failedRegKeys, unsigned failedRegValues, unsigned failedShortcuts);
// Before the files are removed: the item and the help shortcut go first.
int Uninstall_Init(void* parent, const char* installDir);
// After the files are removed: nothing is left to do.
int Uninstall_Exit(void* parent);
}
