#pragma once

#include "core/base/Fallbacks.h"

#include <memory>
#include <string>

namespace plat {
class Window;
}
class CZelDrawThread;
class CZelTargetThread;

// What the application object asks of the windows and dialogs that it starts but that are
// built elsewhere: the main frame with its map window, the profile selection, the language
// library, the info strip and the driver plug-in scan. Each body here is the fall-back the
// program runs with while that piece is not there; the program gives the application its own
// parts (derived from this, app/ProgramParts.h), tests give theirs.
//
// User-interface thread only.
class AppParts {
public:
    virtual ~AppParts() = default;

    // Makes the main frame (loaded from resource 128) and returns it, or null when it cannot
    // be made. Fall-back: a plain top-level window of the virtual screen, which ends the
    // program when it is closed.
    virtual std::unique_ptr<plat::Window> CreateMainFrame();
    // The map window inside the frame; null while there is none. Fall-back: none.
    virtual plat::Window* MapWindow(plat::Window& frame);

    // The profile choice: 1 with the folder (ending in a separator) and the file name of the
    // profile to use, or the dialog's result (2 when cancelled) with both emptied. Fall-back:
    // no dialog: the registry's "Config"/"ConfigFolder" and "ConfigFile", else the documents
    // folder and "Default.xml".
    virtual int LocateProfile(plat::Window* parent, std::wstring& folder, std::wstring& file);

    // The language library chosen and made the resource source: its file name (without
    // folder), also when it then could not be used; empty when the built-in texts are used.
    // helpFile may be replaced by the library's help file. Fall-back: the built-in texts.
    virtual std::wstring LoadLanguage(std::wstring& helpFile);
    // Gives the resource source back to the program (the library is freed). Fall-back:
    // nothing.
    virtual void FreeLanguage() { ZEL_FALLBACK_REACHED(); }

    // The map window takes (or, with nulls, forgets) the target and draw thread. True when a
    // map window took them: its first sizing then resumes them. Fall-back: false (no map
    // window; the application resumes them itself).
    virtual bool GiveMapThreads(plat::Window* map, CZelTargetThread* target, CZelDrawThread* draw);

    // Scans the program folder for driver plug-ins. Fall-back: nothing.
    virtual void ScanDrivers() { ZEL_FALLBACK_REACHED(); }
    // Destroys the info strip the map window made. Fall-back: nothing.
    virtual void DestroyInfoStrip() { ZEL_FALLBACK_REACHED(); }
};
