#include "app/ProgramParts.h"

#include "app/MainFrame.h"
#include "app/MainFrameLinks.h"
#include "app/MapWnd.h"
#include "app/ZelmarApp.h"
#include "core/base/Installed.h"
#include "ui/DlgSelectProfile.h"

#include <QCoreApplication>

// What the frame asks of the application: answered by the running application object, and
// by the frame's own fall-backs while there is none (start-up before it exists, tests).
namespace {

// The map window's questions about start-up, answered by the running application object;
// without one there is nothing to wait for and no thread to let go.
struct AppStartup : MapWndHost {
    bool IsStartupComplete() override {
        const CZelmarApp* app = GetApp();
        return app == nullptr || app->IsInitialized();
    }
    bool AreThreadsResumed() override {
        const CZelmarApp* app = GetApp();
        return app == nullptr || app->AreThreadsResumed();
    }
    void ResumeMapThreads() override {
        if (CZelmarApp* app = GetApp()) {
            app->ResumeMapThreads();
        }
    }
};

} // namespace

struct CProgramParts::FrameLinks : MainFrameLinks {
    std::unique_ptr<plat::Window> MakeMapWindow() override {
        auto map = std::make_unique<CMapWnd>();
        map->SetHost(&startup);
        return map;
    }
    void PauseThreads() override {
        if (CZelmarApp* app = GetApp()) {
            app->PauseThreads();
        }
    }
    void ResumeThreads() override {
        if (CZelmarApp* app = GetApp()) {
            app->ResumeThreads();
        }
    }
    bool KeepSettings() override {
        CZelmarApp* app = GetApp();
        return app != nullptr ? app->GetKeepSettings() : MainFrameLinks::KeepSettings();
    }
    std::wstring ProfilePath() override {
        CZelmarApp* app = GetApp();
        if (app == nullptr || app->GetProfileFile().empty()) {
            return MainFrameLinks::ProfilePath();
        }
        return app->GetProfileFolder() + app->GetProfileFile();
    }
    void FrameDestroyed() override {
        // The end of the main window ends the message loop (a no-op while none runs, as when
        // the application destroys the frame of a failed start).
        QCoreApplication::exit(0);
    }

    AppStartup startup;
    ScopedInstall<MainFrameLinks> installed{*this};
};

CProgramParts::CProgramParts() : m_frameLinks(std::make_unique<FrameLinks>()) {}

CProgramParts::~CProgramParts() = default;

std::unique_ptr<plat::Window> CProgramParts::CreateMainFrame() {
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->CreateFrame()) {
        return nullptr;
    }
    return frame;
}

plat::Window* CProgramParts::MapWindow(plat::Window& frame) {
    auto* mainFrame = dynamic_cast<CMainFrame*>(&frame);
    return mainFrame != nullptr ? mainFrame->MapWindow() : nullptr;
}

bool CProgramParts::GiveMapThreads(plat::Window* map, CZelTargetThread* target,
                                   CZelDrawThread* draw) {
    auto* mapWnd = dynamic_cast<CMapWnd*>(map);
    if (mapWnd == nullptr) {
        return false;
    }
    mapWnd->SetTargetThread(target);
    mapWnd->SetDrawThread(draw);
    return target != nullptr || draw != nullptr;
}

int CProgramParts::LocateProfile(plat::Window* parent, std::wstring& folder, std::wstring& file) {
    // Without a working XML parser no profile can be read, and none is offered.
    if (const CZelmarApp* app = GetApp()) {
        CDlgSelectProfile::SetXmlUsable(app->IsXmlUsable());
    }
    CDlgSelectProfile dialog(parent);
    return dialog.LocateProfile(folder, file);
}
