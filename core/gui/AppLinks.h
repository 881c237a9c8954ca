#pragma once

#include "platform/gui/window/Messages.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class CSettings;
namespace plat {
class Window;
}

// What the core's helpers reach of the program above them: the main frame with its map window,
// the live settings "Settings", the position reader, the dialog the frame marks as current and
// the edited task "EditTask". Those objects belong to the application and the navigation data,
// which the core cannot name; the application installs these links once at start-up (tests
// install their own). A link left empty means the object does not exist (yet).
//
// Installed and used on the user-interface thread.
struct AppLinks {
    // The application's main window; null before it exists.
    std::function<plat::Window*()> mainFrame;
    // The map window held by the main frame; null while there is none.
    std::function<plat::Window*()> mapWindow;
    // The live settings "Settings".
    std::function<CSettings*()> settings;
    // The current position source of the reader thread: 1 serial, 2 simulation, 3 file; 0
    // without a reader thread.
    std::function<int()> readerKind;
    // Passes a text command to the current position source through the reader thread.
    std::function<void(std::wstring_view command)> sendReaderCommand;
    // Sets the inactivity time-out of the dialog the main frame marks as current to 0; nothing
    // when no dialog is current.
    std::function<void()> disableDialogTimeout;
    // The elevation (metres) of the last point of the edited task; none when it has no point.
    std::function<std::optional<double>()> editTaskLastElevation;
};

// Installs the links (replacing the earlier ones; a default-constructed value removes them).
void SetAppLinks(AppLinks links);
const AppLinks& GetAppLinks();

// The main frame; null before it exists.
plat::Window* GetMainFrame();
// The map window held by the main frame; null without a frame or map window.
plat::Window* GetMapWnd();
// The live settings; null before they exist.
CSettings* GetAppSettings();
// 1 serial, 2 simulation, 3 file; 0 without application or reader thread.
int GetReaderKind();
// Passes a text command ("Rate=2", "Repeat=1", "Pause=", "Position=...") to the current
// position source; nothing without a reader.
void SendReaderCommand(std::wstring_view command);

// The map window's message with a notice for the pilot; wParam 1 with lParam 2 is the one-time
// notice that the edited task's last point has no elevation.
inline constexpr std::uint32_t kMapNoticeMessage = plat::WM_USER + 112;
// When the map window is alive, the edited task has points and the elevation of its last
// point is 0 (magnitude below 1e-8): posts that notice to the map window. True when posted.
bool NotifyMapOfTaskChange();
