#pragma once

#include "core/base/Fallbacks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class Window;
}

// What the main frame reaches of the rest of the program: the map window it hosts, the
// worker threads it pauses and resumes, the draw thread's pending redraw request, the user
// menu and the frame's own command handlers, the info strip, and the choices made at start-up
// (the profile file, whether the settings are kept). Those belong to the application object,
// the map window, the actions and the info strip, which are made elsewhere; the bodies here
// are the fall-backs used while they are not there. The application installs its
// implementation once at start-up (Installed<MainFrameLinks>::Install), tests their own.
//
// User-interface thread only.
class MainFrameLinks {
public:
    virtual ~MainFrameLinks() = default;

    // The map window the frame holds as its view (not yet created). Fall-back: a plain
    // stand-in window that only paints its background and a caption.
    virtual std::unique_ptr<plat::Window> MakeMapWindow();
    // Whether task editing on the map is active (the command bar is then always shown).
    // Fall-back: false.
    virtual bool IsTaskEditing() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
    // The draw thread's pending redraw request: the settings-change mask of the render it has
    // not finished yet; 0 when none is pending or there is no draw thread. Fall-back: 0.
    virtual std::uint32_t PendingRedrawMask() {
        ZEL_FALLBACK_REACHED();
        return 0;
    }

    // All worker threads pause while the program is in the background and resume when it
    // comes back. Fall-back: nothing.
    virtual void PauseThreads() { ZEL_FALLBACK_REACHED(); }
    virtual void ResumeThreads() { ZEL_FALLBACK_REACHED(); }

    // Whether the settings are kept at exit: false when the pilot asked for the defaults at
    // the next start. Fall-back: true.
    virtual bool KeepSettings() {
        ZEL_FALLBACK_REACHED();
        return true;
    }
    // The profile file the settings are saved to at exit (profile folder and file name);
    // empty when there is none, or when it did not read at start-up and so must not be
    // written over. Fall-back: the profile file name of the settings' services
    // in the documents folder, empty when no name was chosen.
    virtual std::wstring ProfilePath();

    // The user menu's rows, built when the program is ready and freed with the frame.
    // Fall-back: nothing.
    virtual void BuildUserMenu() { ZEL_FALLBACK_REACHED(); }
    virtual void FreeUserMenu() { ZEL_FALLBACK_REACHED(); }
    // The frame's own handling of a command that the map window did not take, with the
    // parameter the command was posted with; true when handled. Fall-back: false.
    virtual bool OnFrameCommand(plat::Window& /*frame*/, int /*id*/, std::intptr_t /*parameter*/) {
        ZEL_FALLBACK_REACHED();
        return false;
    }

    // The info strip over the map: its time-out is checked on every tick of the frame, and it
    // goes when the frame closes. Fall-back: nothing.
    virtual void CheckInfoTimeout() { ZEL_FALLBACK_REACHED(); }
    virtual void DestroyInfoStrip() { ZEL_FALLBACK_REACHED(); }

    // The frame is gone (closed by the pilot or by the program): the program ends its message
    // loop with exit code 0, as the end of the main window ends the program. Fall-back:
    // nothing.
    virtual void FrameDestroyed() { ZEL_FALLBACK_REACHED(); }
};
