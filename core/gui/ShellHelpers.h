#pragma once

#include "platform/gui/window/Messages.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace plat {
class Dialog;
class Window;
} // namespace plat

// The handheld shell's services as the dialogs use them, mapped to this system:
// - the soft-key menu bar is the dialog's row of soft keys (plat::Dialog::CreateMenuBar); the
//   shell's dialog flags that went with it have no counterpart and are left out;
// - the navigation-bar title is the top-level window's title (plat::SetShellTitle and
//   plat::GetShellTitle of platform/gui/ShellTitle.h, used as they are);
// - the hardware application buttons (virtual keys 0xC1-0xCF) are kept in a program-wide table
//   of which window each available button belongs to. A Linux keyboard has no such buttons:
//   no key of Qt maps to these codes, so the table only records who claimed them, for a key
//   source that may deliver them later;
// - help is the local help file opened by the help service (plat::Help), never a viewer
//   started through a command line.
// User-interface thread only.

// Creates the dialog's soft-key bar of that resource id; nothing (false) for a negative id or
// no dialog. True when the dialog has the bar.
bool CreateMenuBar(plat::Dialog* dialog, int menuId);

// The hardware application buttons.
inline constexpr unsigned kFirstAppKey = 0xC1;
inline constexpr unsigned kLastAppKey = 0xCF;
// One flag per virtual-key code: non-zero when the device has that button (filled by the
// hardware-key loading at start-up).
std::array<std::uint8_t, 256>& HardwareKeyFlags();
// When the window is alive: the buttons of the window that holds them are released and that
// holder forgotten; then, with `claim`, every available button is given to this window, which
// becomes the holder.
void SetAppKeys(plat::Window* window, bool claim);
// The window holding the buttons; kNoWindow when none.
plat::WindowHandle GetAppKeysHolder();
// The live window an available button belongs to; null when none.
plat::Window* AppKeyWindow(unsigned virtualKey);

// Help at a topic ("wind"; empty for the start of the help file) from the settings' help file
// reference ("file:mZelmar.htm", AppLinks::HelpFileReference):
// - without settings or with an empty reference the dialog time-out is switched off and
//   "No help found!" (string 45154) is shown; false;
// - a help file that is not a regular file inside the program folder, or a topic of other
//   characters than letters, digits, '_', '-' and '.', is refused: nothing is opened; false;
// - otherwise the help service opens it; when that succeeds the time-out of the current dialog
//   is switched off (DisableDialogTimeout) and the result is true.
bool ShowHelp(std::wstring_view topic);

// With `flag` set: when the main frame marks a dialog as current, its inactivity time-out
// becomes 0. Nothing otherwise.
void DisableDialogTimeout(bool flag);
// Always false: nothing suspends the dialog time-outs.
bool IsTimeoutSuspended();
