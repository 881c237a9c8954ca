#pragma once

#include "shell/today/ProgramLauncher.h"
#include "shell/today/SimpleWnd.h"

#include <string>

// The Today item: the program's icon and name in one line; a tap starts the program.
class CTodayItemWnd : public CSimpleWnd {
public:
    static constexpr const char* kClassName = "ZelTodayClass";
    static constexpr const char* kWindowName = "ZelTodayWnd";
    static constexpr const char* kText = "Zelmar Roroze";

    CTodayItemWnd();

    // Where the program is looked for when the registry does not say (tests point it at a
    // folder of their own; by default the folder of this library).
    void SetDefaultFolder(std::string folder) { m_defaultFolder = std::move(folder); }
    const ProgramLauncher& Launcher() const { return m_launcher; }

    // Starts the main program; false when it could not be found or started. The home screen
    // shows no message either way.
    bool LaunchMainProgram();

protected:
    void PaintContent(const ZelTodayRect& client) override;
    void OnTapUp(int x, int y) override;
    void OnDestroy() override;

private:
    void PaintTodayItem(const ZelTodayRect& client);

    std::string m_defaultFolder;
    ProgramLauncher m_launcher;
};
