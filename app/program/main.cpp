// The main program mZelmar.

#include "app/ProgramParts.h"
#include "app/ProgramServices.h"
#include "app/SingleInstance.h"
#include "app/TermSignals.h"
#include "app/ZelmarApp.h"
#include "platform/gui/window/Application.h"
#include "platform/os/Folders.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Before anything is written: a file size limit makes writes fail, not the program end.
    CTermSignals::IgnoreFileSizeSignal();
    plat::Application application(argc, argv);
    for (const std::string& problem : application.BadOptionMessages()) {
        std::fprintf(stderr, "mZelmar: %s\n", problem.c_str());
    }

    // One running program per user: a second start brings the first to the front and ends.
    CSingleInstance instance(plat::ConfigFolder());
    const CSingleInstance::Role role = instance.Claim([] {
        if (CZelmarApp* app = GetApp()) {
            app->BringToFront();
        }
    });
    if (role == CSingleInstance::Role::Second) {
        return 0;
    }
    if (role == CSingleInstance::Role::Unanswered && !CSingleInstance::AskStartAnyway()) {
        return 1;
    }

    CProgramServices services;
    CProgramParts parts;
    CZelmarApp app(parts);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.GetExitCode();
    }
    // A shutdown or the end of the session closes the program as its frame's close does.
    CTermSignals termSignals([&app](int) { CTermSignals::CloseProgram(app); });
    const int code = application.Run();
    const int exitCode = app.ExitInstance();
    return exitCode != 0 ? exitCode : code;
}
