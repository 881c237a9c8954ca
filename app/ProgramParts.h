#pragma once

#include "app/AppParts.h"

#include <memory>
#include <string>

// The parts the program gives its application object: the main frame with its map window
// (CMapWnd, which takes the target and draw threads), the profile choice through the profile
// dialog, the scan for driver plug-ins into the program-wide list "DevDriverList", and the
// frame's links back into the application (pausing the worker threads, the keep-settings
// choice, the profile in use, task editing, the draw thread's pending redraw), installed for
// the lifetime of the object. Made once by the program's main, after the program's services.
class CProgramParts : public AppParts {
public:
    // driverFolder: where the driver plug-ins are looked for; empty for the program folder.
    explicit CProgramParts(std::wstring driverFolder = {});
    ~CProgramParts() override;
    CProgramParts(const CProgramParts&) = delete;
    CProgramParts& operator=(const CProgramParts&) = delete;

    std::unique_ptr<plat::Window> CreateMainFrame() override;
    plat::Window* MapWindow(plat::Window& frame) override;
    // The map window (CMapWnd) takes the threads; its first sizing resumes them.
    bool GiveMapThreads(plat::Window* map, CZelTargetThread* target, CZelDrawThread* draw) override;
    int LocateProfile(plat::Window* parent, std::wstring& folder, std::wstring& file) override;
    // The language file the application profile names ("Language"/"DLL"), or the one that
    // suits the user's language, made the source of the texts; a bad one is named on the info
    // strip once the map window has made it.
    std::wstring LoadLanguage(std::wstring& helpFile) override;
    // Back to the built-in texts.
    void FreeLanguage() override;
    // "DevDriverList" (CDevDriverList::Scan) afresh from the driver folder.
    void ScanDrivers() override;
    // The info strip, when the frame's close has not already taken it.
    void DestroyInfoStrip() override;

private:
    struct FrameLinks;
    std::unique_ptr<FrameLinks> m_frameLinks;
    struct Drivers;
    std::unique_ptr<Drivers> m_drivers;
};
