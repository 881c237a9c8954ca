#pragma once

#include "core/base/Fallbacks.h"
#include "platform/gui/window/Messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {
class DC;
class Window;
} // namespace plat

// What the core's helpers reach of the program above them: the main frame with its map window,
// the position reader, the dialog the frame marks as current, the edited task "EditTask", and
// what the core needs of the live settings (the help file reference, the caption font). Those
// belong to the application, the navigation data and the configuration, which the core cannot
// name. This is the core's upward interface (see core/base/Installed.h): the bodies here are
// the fall-backs, as when the object does not exist (yet); the application installs its
// implementation once at start-up, tests install their own.
//
// Installed and used on the user-interface thread.
class AppLinks {
public:
    virtual ~AppLinks() = default;

    // The application's main window; null before it exists.
    virtual plat::Window* MainFrame() {
        ZEL_FALLBACK_REACHED();
        return nullptr;
    }
    // The map window held by the main frame; null while there is none.
    virtual plat::Window* MapWindow() {
        ZEL_FALLBACK_REACHED();
        return nullptr;
    }
    // The current position source of the reader thread: 1 serial, 2 simulation, 3 file; 0
    // without a reader thread.
    virtual int ReaderKind() {
        ZEL_FALLBACK_REACHED();
        return 0;
    }
    // Passes a text command to the current position source through the reader thread.
    virtual void SendReaderCommand(std::wstring_view /*command*/) { ZEL_FALLBACK_REACHED(); }
    // Sets the inactivity time-out of the dialog the main frame marks as current to 0; nothing
    // when no dialog is current.
    virtual void DisableDialogTimeout() { ZEL_FALLBACK_REACHED(); }
    // The elevation (metres) of the last point of the edited task; none when it has no point.
    virtual std::optional<double> EditTaskLastElevation() {
        ZEL_FALLBACK_REACHED();
        return std::nullopt;
    }
    // The live settings' help file reference ("file:mZelmar.htm"); empty without settings.
    virtual std::wstring HelpFileReference() {
        ZEL_FALLBACK_REACHED();
        return {};
    }
    // Selects the live settings' font for the captions of the info pages (StatSmall) into dc,
    // with its colour as the text colour; false, dc untouched, without settings.
    virtual bool SelectCaptionFont(plat::DC& /*dc*/) {
        ZEL_FALLBACK_REACHED();
        return false;
    }
};

// The main frame; null before it exists.
plat::Window* GetMainFrame();
// The map window held by the main frame; null without a frame or map window.
plat::Window* GetMapWnd();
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
