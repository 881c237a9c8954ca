#pragma once

#include "app/AppParts.h"

#include <memory>

// The parts the program gives its application object: the main frame with its map window
// (CMapWnd, which takes the target and draw threads), the profile choice through the profile
// dialog, and the frame's links back into the application (pausing the worker threads, the
// keep-settings choice, the profile in use), installed for the lifetime of the object. Made once by
// the program's main, after the program's services.
class CProgramParts : public AppParts {
public:
    CProgramParts();
    ~CProgramParts() override;
    CProgramParts(const CProgramParts&) = delete;
    CProgramParts& operator=(const CProgramParts&) = delete;

    std::unique_ptr<plat::Window> CreateMainFrame() override;
    plat::Window* MapWindow(plat::Window& frame) override;
    // The map window (CMapWnd) takes the threads; its first sizing resumes them.
    bool GiveMapThreads(plat::Window* map, CZelTargetThread* target, CZelDrawThread* draw) override;
    int LocateProfile(plat::Window* parent, std::wstring& folder, std::wstring& file) override;

private:
    struct FrameLinks;
    std::unique_ptr<FrameLinks> m_frameLinks;
};
