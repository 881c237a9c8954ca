/*
 * Carries out the pilot's commands, from key presses and menu choices to the dialogs they open. A
 * command enters through OnCommand, which records it and hands it to the user or the internal
 * actions. A user action either acts at once or goes through Run to an internal one, which is
 * posted to the map window when that exists and handled directly otherwise. The wind and task
 * dialogs have edit copies that are written back on acceptance, while the settings sheet keeps a
 * snapshot to undo a cancel. The shared objects are looked up by name at each use, and a missing
 * one makes the step depending on it do nothing.
 */
#include "app/ProgramActions.h"

#include "app/MainFrame.h"
#include "app/ProgramMenuActions.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsApplyLinks.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"
#include "live/computer/WindContainer.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderThread.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/window/Messages.h"
#include "ui/info/InfoStrip.h"
#include "ui/menu/MapChoices.h"
#include "ui/settings/PageFiles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const wchar_t* kCaption = L"mZelmar";

// Looked up again at each call and possibly null, so callers test the result before using it.
CSettings* LiveSettings() {
    return FindGlobal<CSettings>(L"Settings");
}

CZelHardware* Hardware() {
    return FindGlobal<CZelHardware>(L"Hardware");
}

void Tell(unsigned textId, const wchar_t* text) {
    plat::ShowMessageBox(LoadStr(textId, text), kCaption, plat::MB_OK | plat::MB_ICONINFORMATION);
}

// A name for a waypoint the pilot adds where he is: the first "WP" and number no waypoint
// has.
std::wstring NewWaypointName(const CWpContainer& waypoints) {
    // Counting from 1 fills gaps: with WP001 and WP003 taken the result is WP002. The number is
    // padded to three digits but not cut, so 1000 gives WP1000.
    for (int n = 1;; ++n) {
        std::wstring name = StrPrintf(L"WP%03d", n);
        if (waypoints.FindByName(name) == nullptr) {
            return name;
        }
    }
}

} // namespace

CProgramActions::CProgramActions() : CZelBase(L"ProgramActions") {}

// ---- the rules ------------------------------------------------------------------------------

int CProgramActions::NextMapPage(int page) {
    const int next = page + 1;
    if (next < 0) {
        return 1;
    }
    return next > 1 ? 0 : next;
}

// Turns the command's parameter into a page index of the sheet. Without a map the first
// kMapSheetPages pages are absent, so later ones move down by that number. A parameter naming one
// of the absent pages gives -1, which OnSettings answers with a message. A negative parameter
// means the first page in both cases.
int CProgramActions::SettingsSheetPage(int parameter, bool mapShown) {
    if (parameter < 0) {
        return 0;
    }
    if (mapShown) {
        return parameter;
    }
    const int page = parameter - kMapSheetPages;
    return page < 0 ? -1 : page;
}

double CProgramActions::SteppedMc(double mc, double mcStep, bool up) {
    const auto units = Units();
    double step = mcStep;
    // No step is set, so the small step that GetVarioSteps gives is used; the other two results
    // are not needed here.
    if (step < kNoMcStep) {
        double large = 0.0;
        int decimals = 0;
        GetVarioSteps(step, large, decimals);
    }
    // The step goes from the value as the pilot sees it, and the result is what he will see.
    const double shown = ParseDouble(FormatVario(L"%.1f", mc, false));
    double value = up ? shown + step : shown - step;
    if (value < 0.0) {
        value = 0.0;
    }
    bool err = false;
    // The unit's name is appended so that the parser reads the number in the unit it was shown in.
    return ParseSpeed(StrPrintf(L"%.1f%s", value, units->vario.name), err, units->vario.factor);
}

// An unknown volume stays unknown, because stepping its marker value would turn it into a
// real-looking number. A known one is held between 0 and kVolumeMax: 3 lowered by 5 gives 0, not
// -2.
int CProgramActions::SteppedVolume(int volume, int step, bool up) {
    if (IsUnknown(volume)) {
        return volume;
    }
    // Widened before adding, so that a large volume or step cannot overflow before the clamp.
    const long long next = static_cast<long long>(volume) + (up ? step : -step);
    return static_cast<int>(std::clamp<long long>(next, 0, kVolumeMax));
}

std::wstring CProgramActions::McText(double mc) {
    return L"Mc: " + FormatVario(L"%.1f", mc, true);
}

// The unknown marker is tested first, or it would be printed as a percentage. A volume of 40 reads
// "Vol: 40%".
std::wstring CProgramActions::VolumeText(int volume) {
    if (IsUnknown(volume)) {
        return L"Vol: " + LoadStr(45206, L"N/A");
    }
    return StrPrintf(L"Vol: %d%%", volume);
}

// ---- running ----------------------------------------------------------------------------------

CMapWnd* CProgramActions::MapWnd(plat::Window& frame) {
    auto* mainFrame = dynamic_cast<CMainFrame*>(&frame);
    return mainFrame != nullptr ? dynamic_cast<CMapWnd*>(mainFrame->MapWindow()) : nullptr;
}

// Never null: the frame stands in until the map window is created.
plat::Window* CProgramActions::DialogParent(plat::Window& frame) {
    CMapWnd* map = MapWnd(frame);
    return map != nullptr && map->IsCreated() ? static_cast<plat::Window*>(map) : &frame;
}

// Both conditions count, since a page can be known without having a map profile.
bool CProgramActions::IsMapPage(CSettings& settings) {
    int page = 0;
    CMapProfile* profile = nullptr;
    return settings.GetPageAndMapProfile(page, profile) && profile != nullptr;
}

// With a map window the command is only posted, so it has not run yet when this returns, and a
// caller must not rely on its effect. Without one it runs before the return, through OnCommand
// again.
void CProgramActions::Run(plat::Window& frame, int command, int parameter) {
    CMapWnd* map = MapWnd(frame);
    if (map != nullptr && map->IsCreated()) {
        map->PostCommand(command, parameter);
        return;
    }
    OnCommand(frame, command, parameter);
}

bool CProgramActions::OnCommand(plat::Window& frame, int id, int parameter) {
    // The internal range has gaps, which OnInternalAction answers with false. Exit is taken out of
    // the user range, so it is reported as not handled and is left to the caller.
    const bool internal = id >= kCmdSettings && id <= kCmdMapMode;
    const bool user = id >= kFirstUserAction && id <= kLastUserAction && id != kActExit;
    if (!internal && !user) {
        return false;
    }
    const CZelmarApp* app = GetApp();
    // Recorded before the action runs, since a dialog may keep it busy for long. The serial tells
    // two runs of the same command apart. A user action that Run handles directly is then
    // overwritten here by its internal command.
    m_last = Ran{id, parameter, app != nullptr && app->IsPaused(), m_last.serial + 1};
    return internal ? OnInternalAction(frame, id, parameter) : OnUserAction(frame, id);
}

// Answers true for any id in the user range, even when nothing could be done. The first group of
// cases needs no settings here: it forwards to Run or to a method that makes its own checks. The
// second group changes the settings directly and is reached only when they exist.
bool CProgramActions::OnUserAction(plat::Window& frame, int id) {
    CSettings* settings = LiveSettings();
    CMapWnd* map = MapWnd(frame);
    switch (id) {
    case 30300:
        Run(frame, kCmdZoomChoice, 0);
        return true;
    case 30307:
        Run(frame, kCmdGoto, 0);
        return true;
    case 30308:
        Run(frame, kCmdWind, 0);
        return true;
    case 30309:
        Run(frame, kCmdFlightProperties, 0);
        return true;
    case 30310:
        Run(frame, kCmdOrientation, 0);
        return true;
    case 30311:
        Run(frame, kCmdTask, 0);
        return true;
    case 30315:
        Run(frame, kCmdMenu, 0);
        return true;
    case 30316:
        Run(frame, kCmdSettings, kMenuNoParameter);
        return true;
    case 30323:
        Run(frame, kCmdDisplayOptions, 0);
        return true;
    case 30330:
        Run(frame, kCmdAddWaypoint, 0);
        return true;
    case 30332:
        Run(frame, kCmdTeam, 0);
        return true;
    case 30319:
    case 30320:
        OnMcStep(frame, id == 30319);
        return true;
    case 30321:
    case 30322:
        OnVolumeStep(frame, id == 30321);
        return true;
    case 30333:
        OnPreviousTarget(frame);
        return true;
    case 30312:
    case 30313:
    case 30314:
    case 30324:
    case 30331:
        OnToggle(id);
        return true;
    default:
        break;
    }
    // The command still counts as handled, so the caller does not look for another receiver.
    if (settings == nullptr) {
        return true;
    }
    switch (id) {
    case 30301:
        settings->StepZoom(-1);
        break;
    case 30302:
        settings->StepZoom(1);
        break;
    case 30303:
        settings->StepPage(1);
        break;
    case 30304:
        settings->StepPage(-1);
        break;
    case 30325:
        settings->SelectMapProfile(0);
        break;
    case 30326:
        settings->SelectMapProfile(1);
        break;
    case 30327:
        settings->SelectMapProfile(CMapWnd::kStatisticsPage);
        break;
    case 30328:
        settings->SelectMapProfile(CMapWnd::kInfoPage);
        break;
    // The page starts at 0, so if the lookup leaves it alone the choice goes to page 1.
    case 30329: {
        int page = 0;
        CMapProfile* profile = nullptr;
        settings->GetPageAndMapProfile(page, profile);
        settings->SelectMapProfile(NextMapPage(page));
        break;
    }
    case 30305:
    case 30306:
        // Stepping through targets works only on a page with a map profile; elsewhere the key does
        // nothing.
        if (map != nullptr && IsMapPage(*settings)) {
            map->StepTarget(id == 30305 ? 1 : -1);
        }
        break;
    default:
        break;
    }
    return true;
}

// Returns false only for ids that are no action. An action refused for want of a map page, or
// cancelled by the pilot, still counts as handled.
bool CProgramActions::OnInternalAction(plat::Window& frame, int id, int parameter) {
    CSettings* settings = LiveSettings();
    plat::Window* parent = DialogParent(frame);
    switch (id) {
    case kCmdSettings:
        OnSettings(frame, parameter);
        break;
    case kCmdFlightProperties:
        Dialogs().RunFlightProperties(parent, kFieldAltitude);
        break;
    case kCmdFinalGlide:
        Dialogs().RunFlightProperties(parent, kFieldFinalGlide);
        break;
    case kCmdOrientation:
        ChooseMapOrientation(parent);
        break;
    case kCmdZoomChoice: {
        // While the task is edited on the map a map is shown on any page.
        const CMapWnd* map = MapWnd(frame);
        ChooseMapZoom(parent, map != nullptr && map->IsTaskEditing());
        break;
    }
    case kCmdWind:
        OnWind(frame);
        break;
    case kCmdGoto:
        OnGoto(frame, parameter);
        break;
    case kCmdTask:
        OnTask(frame, parameter);
        break;
    case kCmdCursorInfo:
        OnCursorInfo(frame, parameter);
        break;
    case kCmdMenu:
        OnMenu(frame);
        break;
    case kCmdDisplayOptions:
        // The conditions are tested in order, so the dialog opens only on a map page, and the
        // command bar is brought up to date only after it was accepted.
        if (settings != nullptr && IsMapPage(*settings) &&
            Dialogs().RunDisplayOptions(parent) == plat::IDOK) {
            if (auto* mainFrame = dynamic_cast<CMainFrame*>(&frame)) {
                mainFrame->UpdateCommandBar();
            }
        }
        break;
    case kCmdFileReplay:
        Dialogs().RunFileReplay(parent);
        break;
    case kCmdAddWaypoint:
        OnAddWaypoint(frame);
        break;
    case kCmdTeam:
        OnTeam(frame);
        break;
    case kCmdMapMode:
        if (settings != nullptr && IsMapPage(*settings)) {
            ChooseMapMode(parent);
        }
        break;
    default:
        // 30107 to 30110 and 30116 are no actions.
        return false;
    }
    return true;
}

// ---- the internal actions -----------------------------------------------------------------------

void CProgramActions::OnSettings(plat::Window& frame, int parameter) {
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return;
    }
    // Taken before the sheet opens, for two uses: finding out whether the data files really
    // changed, and putting everything back on cancel.
    CSettings* snapshot = FindGlobal<CSettings>(L"DlgSettings");
    if (snapshot != nullptr) {
        snapshot->CopyFrom(*settings);
    }
    const int page = SettingsSheetPage(parameter, IsMapPage(*settings));
    if (page < 0) {
        Tell(45159, L"Command available only on map page.");
        return;
    }
    // The sheet's changes are collected as flags, so old ones must go first, or they would be
    // applied as if made now. The updates switched off below are switched on again at the end,
    // which is why the refusals return before this point.
    ClearSettingsChanges();
    CZelHardware* hardware = Hardware();
    // What the pilot edits is not overwritten by an instrument meanwhile.
    if (hardware != nullptr) {
        hardware->EnableUpdates(false);
    }
    const int result = Dialogs().RunSettingsSheet(DialogParent(frame), page);
    if (result == plat::IDOK) {
        Dialogs().ApplySheetUnits();
        if (hardware != nullptr) {
            hardware->OnSettingsEvent(kEventSettingsOk, GetSettingsChanges());
        }
        // A new data file: the navigation data is loaded again from the settings' files, the
        // start-up window telling what is loaded (the map's connect sequence closes it).
        if ((GetSettingsChanges() & SettingsChange::kDataFiles) != 0 && snapshot != nullptr &&
            CPageFiles::DataFilesDiffer(*settings, *snapshot)) {
            if (CZelmarApp* app = GetApp()) {
                SettingsApplyLinks& links = Installed<SettingsApplyLinks>::Get();
                if (!links.SplashShown()) {
                    links.ShowSplash();
                }
                app->ReloadNavData();
            }
        }
        ApplyPendingSettings();
        Dialogs().ApplySheetMapPageCopy();
    } else if (result != ActionDialogs::kNotShown && snapshot != nullptr) {
        // Cancel, or a sheet that ended any other way: what its pages changed while it was
        // open goes back too.
        settings->CopyFrom(*snapshot);
    }
    if (hardware != nullptr) {
        hardware->EnableUpdates(true);
    }
}

void CProgramActions::OnWind(plat::Window& frame) {
    auto* wind = FindGlobal<CWindContainer>(L"WindContainer");
    auto* edited = FindGlobal<CWindContainer>(L"EditWindContainer");
    // The edit copy starts from the current wind. If either container is missing the dialog still
    // opens, but its result is not taken over.
    if (wind != nullptr && edited != nullptr) {
        edited->CopyFrom(*wind);
    }
    if (Dialogs().RunWind(DialogParent(frame)) == plat::IDOK && wind != nullptr &&
        edited != nullptr) {
        wind->CopyFrom(*edited);
    }
}

void CProgramActions::OnGoto(plat::Window& frame, int parameter) {
    // A swipe gives its course in micro-radians (never 0); 0 is the list's own sort.
    const double course = parameter != 0 ? parameter * 1e-6 : UnknownValue;
    CTargetData chosen;
    if (Dialogs().RunGoto(DialogParent(frame), course, chosen) == plat::IDOK) {
        MakeTarget(frame, chosen);
    }
}

void CProgramActions::OnTask(plat::Window& frame, int parameter) {
    CSettings* settings = LiveSettings();
    auto* task = FindGlobal<CTask>(L"Task");
    auto* edited = FindGlobal<CTask>(L"EditTask");
    if (settings == nullptr || task == nullptr || edited == nullptr) {
        return;
    }
    // Zero starts a new edit from the flown task and in the dialog. Any other parameter continues
    // the edit under way, so changes already made in the copy are kept.
    if (parameter == 0) {
        CTaskLock lock;
        edited->CopyFrom(*task);
        settings->taskOptions.openMapTaskEdit = false;
    }
    if (settings->taskOptions.openMapTaskEdit) {
        // The task is edited on the map instead (the command bar takes its editing buttons).
        if (CMapWnd* map = MapWnd(frame)) {
            map->BeginTaskEdit();
            return;
        }
    }
    int selected = -1;
    const int result = Dialogs().RunTask(DialogParent(frame), selected);
    if (result == plat::IDOK) {
        {
            // The lock covers only the copy. It is not held while the dialog is open, which would
            // block the task's other users for that long, and it is released before the new task
            // is applied.
            CTaskLock lock;
            task->CopyFrom(*edited);
        }
        ApplySettings(SettingsChange::kFlownTask);
    } else if (result == ActionDialogs::kTaskGoto && selected >= 0) {
        {
            CTaskLock lock;
            task->CopyFrom(*edited);
            // The leg is set under the same lock as the copy, so no other lock holder sees the new
            // task with an old pending leg. It takes effect in ApplyNextLeg, after the lock is
            // released.
            task->pendingLeg = selected;
        }
        task->ApplyNextLeg();
    } else if (result == ActionDialogs::kTaskOnMap) {
        // The flag is set first and the command repeated with 1: a 0 would copy the flown task
        // over the edits and clear the flag again.
        settings->taskOptions.openMapTaskEdit = true;
        Run(frame, kCmdTask, 1);
    }
}

void CProgramActions::OnCursorInfo(plat::Window& frame, int pageFlags) {
    ClearSettingsChanges();
    CTargetData chosen;
    if (Dialogs().RunCursorInfo(DialogParent(frame), pageFlags, chosen) != plat::IDOK) {
        return;
    }
    // Without a full position there is no target to set, but settings changed in the dialog are
    // still applied below.
    if (IsKnown(chosen.lat) && IsKnown(chosen.lon)) {
        MakeTarget(frame, chosen);
    }
    ApplyPendingSettings();
}

void CProgramActions::OnMenu(plat::Window& frame) {
    const MenuChoice choice = ChooseMenuAction(DialogParent(frame));
    if (choice.command <= 0) {
        return;
    }
    if (choice.parameter < kMenuDirect) {
        // Straight to the frame, once this action has ended: the exit question runs with the
        // threads going.
        frame.Post(plat::WM_COMMAND, static_cast<plat::WParam>(choice.command), 0);
        return;
    }
    // Parameters below kMenuNoParameter are passed on as 0, while that value itself and those
    // above it go through unchanged.
    Run(frame, choice.command, choice.parameter < kMenuNoParameter ? 0 : choice.parameter);
}

void CProgramActions::OnAddWaypoint(plat::Window& frame) {
    auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    if (waypoints == nullptr) {
        return;
    }
    // Asked before the dialog, so that the pilot does not fill in a point that could not be
    // stored.
    if (!waypoints->HasFreeSlot()) {
        Tell(45480, L"Cannot add new waypoint. Please restart!");
        return;
    }
    // Edited as a local object: the container gets nothing until the dialog is accepted, so a
    // cancel leaves no half-made waypoint and uses no slot.
    CWp point;
    point.name.Assign(NewWaypointName(*waypoints));
    point.style = kWpStyleWaypoint;
    CTargetData reference;
    if (const CMapWnd* map = MapWnd(frame)) {
        const CPlaneData& plane = map->ViewData();
        point.lat = plane.latitude;
        point.lon = plane.longitude;
        point.elev = plane.gpsAltitude;
        reference.CopyFrom(map->ViewTarget());
        // The reference is the current target, or the aircraft's own position when the target's is
        // incomplete. The reset clears what was copied from that target, so nothing of it remains
        // beside the new name and position.
        if (!IsKnown(reference.lat) || !IsKnown(reference.lon)) {
            reference.Reset();
            reference.name = LoadStr(45528, L"cur. pos.");
            reference.lat = plane.latitude;
            reference.lon = plane.longitude;
        }
    }
    if (Dialogs().RunPointEdit(DialogParent(frame), point, reference) != plat::IDOK) {
        return;
    }
    if (CWp* added = waypoints->AddNew()) {
        added->CopyFrom(point);
        waypoints->SetModified(true);
    }
}

void CProgramActions::OnTeam(plat::Window& frame) {
    CTargetData team;
    if (Dialogs().RunTeam(DialogParent(frame), team) == plat::IDOK && IsKnown(team.lat) &&
        IsKnown(team.lon)) {
        MakeTarget(frame, team);
    }
}

// The history and the map are served separately, so a target is remembered even when no map window
// exists.
void CProgramActions::MakeTarget(plat::Window& frame, const CTargetData& target) {
    if (auto* history = FindGlobal<CTargetContainer>(L"TargetContainer")) {
        history->Add(target);
    }
    if (CMapWnd* map = MapWnd(frame)) {
        map->SetTarget(target);
    }
}

// ---- the user actions ---------------------------------------------------------------------------

void CProgramActions::OnToggle(int id) {
    CSettings* settings = LiveSettings();
    CMapProfile* profile = nullptr;
    if (settings == nullptr || !settings->GetMapProfile(profile) || profile == nullptr) {
        return;
    }
    std::uint32_t mask = 0;
    switch (id) {
    case 30312:
        profile->showMap = !profile->showMap;
        mask = SettingsChange::kMap;
        break;
    case 30313:
        profile->showAirspace = !profile->showAirspace;
        mask = SettingsChange::kAirspace;
        break;
    case 30314:
        profile->showWp = !profile->showWp;
        mask = SettingsChange::kWaypoints;
        break;
    case 30324:
        profile->showTask = !profile->showTask;
        mask = SettingsChange::kTaskOptions;
        break;
    case 30331:
        // The sign of the terrain's resolution is whether it is shown.
        profile->terrainResolution = -profile->terrainResolution;
        mask = SettingsChange::kMap;
        break;
    default:
        return;
    }
    ApplySettings(mask);
}

void CProgramActions::OnPreviousTarget(plat::Window& frame) {
    const auto* history = FindGlobal<CTargetContainer>(L"TargetContainer");
    // With fewer than two entries there is none before the last, and the index below would be
    // negative.
    if (history == nullptr || history->GetCount() < 2) {
        return;
    }
    const CTargetHistPoint* previous = history->GetEntry(history->GetCount() - 2);
    if (previous == nullptr) {
        return;
    }
    CTargetData target;
    target.SetFrom(*previous, /*addToHistory=*/true);
    if (CMapWnd* map = MapWnd(frame)) {
        map->SetTarget(target);
    }
}

// The same key shows and steps: with 1.0 set and a step of 0.5, the first press shows 1.0 and a
// second one, while it is still shown, gives 1.5.
void CProgramActions::OnMcStep(plat::Window& frame, bool up) {
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return;
    }
    // The first press shows the value; the presses while it is shown step it.
    if (GetShownInfoId() == kInfoMc) {
        settings->flightProps.mc =
            SteppedMc(settings->flightProps.mc, settings->flightProps.mcStep, up);
        // The polar is updated from the new value before the reader thread is asked to refresh and
        // the hardware is told.
        settings->UpdatePolar();
        if (const CZelmarApp* app = GetApp()) {
            if (CReaderThread* reader = app->GetReaderThread()) {
                reader->RequestRefresh();
            }
        }
        if (CZelHardware* hardware = Hardware()) {
            hardware->OnSettingsEvent(kEventMcChanged, 0);
        }
    }
    // Done on both paths: it opens the display that lets the next press step, and after a step it
    // shows the new value.
    ShowInfo(kInfoMc, DialogParent(frame), LoadStr(45239, L"Set value"),
             McText(settings->flightProps.mc), kInfoPercent);
}

// Follows the same show-then-step rule as OnMcStep, with its own info id, so a press while the Mc
// value is shown only switches the display to the volume. An unknown volume is not changed by
// stepping and keeps showing as not available.
void CProgramActions::OnVolumeStep(plat::Window& frame, bool up) {
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return;
    }
    if (GetShownInfoId() == kInfoVolume) {
        settings->instrumentValue =
            SteppedVolume(settings->instrumentValue, settings->system.audioVolumeStep, up);
        if (CZelHardware* hardware = Hardware()) {
            hardware->OnSettingsEvent(kEventMcChanged, 0);
        }
    }
    ShowInfo(kInfoVolume, DialogParent(frame), LoadStr(45239, L"Set value"),
             VolumeText(settings->instrumentValue), kInfoPercent);
}
