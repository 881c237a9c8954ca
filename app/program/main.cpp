// The main program mZelmar.

#include "app/ProgramParts.h"
#include "app/ProgramServices.h"
#include "app/SingleInstance.h"
#include "app/ZelmarApp.h"
#include "platform/gui/window/Application.h"
#include "platform/os/Folders.h"

#include <cstdio>

int main(int argc, char** argv) {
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

    CProgramServices services;
    CProgramParts parts;
    CZelmarApp app(parts);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.GetExitCode();
    }
    const int code = application.Run();
    const int exitCode = app.ExitInstance();
    return exitCode != 0 ? exitCode : code;
}
