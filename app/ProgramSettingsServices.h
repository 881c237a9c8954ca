#pragma once

#include "config/settings/SettingsServices.h"

// The program's answers to what the settings ask of the program above them: the key table is
// built again from the live settings whenever settings take their defaults, and the flight
// history "HistBuf" gets its capacity then; the profile chosen at start-up names the crash
// markers; questions are the program's message boxes; the platform's double-click limits come
// from Qt; the global task is recalculated once its settings are complete; the map window's
// target is saved with the settings; a map page chosen or a zoom step reaches the application's
// map window and draw thread, and its change mask is applied (ApplySettings); the home-screen
// item is registered with the program folder. The rest keeps the platform's answers. Installed once
// at start-up with Installed<SettingsServices>::Install, before the first CSettings is made.
class ProgramSettingsServices : public SettingsServices {
public:
    // Qt's double-click distance (both ways) and interval; unknown without a Qt application.
    void DoubleClickLimits(int& width, int& height, int& timeMs) override;
    // "HistBuf" is allocated with that capacity when it has none or another one. The settings
    // take their defaults more than once (and every settings object does), so a history that
    // already has the capacity keeps its samples.
    void SetHistoryCapacity(std::int32_t histSize) override;
    // CommandTables().BuildCommandTable() from the live settings "Settings"; nothing is
    // built without them.
    void BuildCommandTable(const CSettings& settings) override;
    // The global task "Task" (CTask::Recalculate takes its lock).
    void RecalculateTask() override;
    // The application's profile file; empty without application or before the choice.
    std::wstring ProfileFileName() override;
    // A message box with Yes and No and the stop icon, the default answer as its default
    // button; true for Yes.
    bool AskYesNo(unsigned int stringId, std::wstring_view defaultText,
                  DefaultAnswer defaultAnswer) override;
    // The map window's target ("ViewTarget") with WriteTarget, when the map window exists and
    // the store is that of the live settings (or of their dialog copy): the store the
    // settings are being saved to.
    void SaveTarget(CZelConfig& store) override;

    // The application's map window (CMapWnd) and draw thread.
    bool MapWindowExists() override;
    bool DrawThreadExists() override;
    // The draw thread keeps its pan mode and centre and takes up the current profile's scale
    // and orientation (CZelDrawThread::SetPanMode with a negative mode).
    void KeepDrawPanState() override;
    // ApplySettings(mask) (config/settings/SettingsChanges.h).
    void ApplySettingsChange(std::uint32_t mask) override;
    void SetPlaneScreenPos(const ScreenPoint& point) override;
    // The map window composes its picture of the page now chosen and paints it at once: its
    // back buffer only changes when it is composed, so a repaint alone would show the old
    // page until the next fix.
    void RedrawMapNow() override;
    // The home-screen item of the program folder (RegisterTodayItem); called only while the
    // setting RegisterToday is on.
    void RegisterToday(std::wstring_view programFolder) override;
};
