#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The home screen's entry for the program and the shortcut to its help file. Shared by the
// program (registered at every start when the user wants it) and the installer hooks (after
// installation, and removed again before anything is replaced or deleted).
//
// Everything written belongs to the user: the item key of the per-user registry root, a desktop
// entry under $XDG_DATA_HOME/applications and files under ShellFolder(). The item library is
// registered where the installer put it, beside the program; it is never copied.

// The home screen's items, one key each, and ours. The last key name has its double quotes.
inline constexpr std::wstring_view kTodayItemsKey = L"Software\\Microsoft\\Today\\Items";
inline constexpr std::wstring_view kTodayItemName = L"\"Zelmar Roroze\"";
inline constexpr std::wstring_view kTodayItemKey =
    L"Software\\Microsoft\\Today\\Items\\\"Zelmar Roroze\"";
// DWORD values Type (4), Enabled (1; 0 while being removed), Options (0: no options page) and
// the string DLL: the absolute path of the item library.
inline constexpr std::wstring_view kTodayTypeValue = L"Type";
inline constexpr std::wstring_view kTodayEnabledValue = L"Enabled";
inline constexpr std::wstring_view kTodayOptionsValue = L"Options";
inline constexpr std::wstring_view kTodayDllValue = L"DLL";
inline constexpr std::uint32_t kTodayItemType = 4;

// The item library and the program, both in the program folder.
inline constexpr std::string_view kTodayLibraryFile = "mZMToday.so";
inline constexpr std::string_view kProgramFile = "mZelmar";
// The help file in the installation folder, and the shortcut to it.
inline constexpr std::string_view kHelpFile = "mZelmar.htm";
inline constexpr std::string_view kHelpShortcutFile = "Zelmar Roroze.lnk";
inline constexpr std::string_view kDesktopEntryFile = "mzelmar.desktop";

// $XDG_DATA_HOME (absolute, else ~/.local/share); nothing is created.
std::filesystem::path DataHomeFolder();
// $XDG_DATA_HOME/mZelmar/shell: where the shell add-ons keep their files; nothing is created.
std::filesystem::path ShellFolder();
// ShellFolder()/Help/"Zelmar Roroze.lnk".
std::filesystem::path HelpShortcutPath();
// $XDG_DATA_HOME/applications/mzelmar.desktop.
std::filesystem::path DesktopEntryPath();

// Registers the item library "mZMToday.so" of the absolute programFolder (with or without a
// trailing separator) in the item key and writes the desktop entry that starts the program of
// that folder. Nothing is registered when the folder is not absolute or holds no item library;
// the desktop entry is left out when the program's path cannot stand plainly in its Exec key.
// True when the item key was written.
bool RegisterTodayItem(std::wstring_view programFolder);
// Takes the item off the home screen (Enabled 0 first, so that a host watching the store lets
// the library go), deletes the item key and, when they are left empty, the keys above it up to
// "Software"; removes the desktop entry and its folder when that leaves it empty. Other items
// are left as they are.
void UnregisterTodayItem();

// The shortcut's bytes for a target path: "<length>#<path>" CR LF CR LF, no terminating zero.
std::string HelpShortcutBytes(std::string_view target);
// Writes HelpShortcutPath() (through a temporary file) pointing at installFolder/mZelmar.htm;
// nothing when that file cannot be opened for reading or the folder is not absolute. True when
// written.
bool WriteHelpShortcut(std::wstring_view installFolder);
// Deletes the shortcut (a missing one is no error) and the folders ShellFolder()/Help,
// ShellFolder() and $XDG_DATA_HOME/mZelmar as far as that leaves them empty.
void DeleteHelpShortcut();
