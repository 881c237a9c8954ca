/*
 * Answers the settings code's requests by finding the application object or a named global at the
 * moment of each call and passing the work on. Nothing is stored here, so objects may appear or go
 * between calls, and a request whose object is absent is skipped or answered with false or empty
 * text. Saving the target is the one longer path: it first finds which settings object owns the
 * store and then writes through that object.
 */
#include "app/ProgramSettingsServices.h"

#include "app/ZelDrawThread.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/commands/CommandTables.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/TargetSettings.h"
#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "live/computer/HistBuf.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "shell/common/TodayRegistration.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <string>

namespace {

// Null without an application, without a map window, or when that window is not a CMapWnd.
CMapWnd* AppMapWnd() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? dynamic_cast<CMapWnd*>(app->GetMapWnd()) : nullptr;
}

CZelDrawThread* AppDrawThread() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? app->GetDrawThread() : nullptr;
}

} // namespace

void ProgramSettingsServices::DoubleClickLimits(int& width, int& height, int& timeMs) {
    // Returns with the three outputs untouched, so the caller's own starting values remain in
    // force.
    if (QGuiApplication::instance() == nullptr) {
        return;
    }
    const QStyleHints* hints = QGuiApplication::styleHints();
    width = hints->mouseDoubleClickDistance();
    // Qt has a single distance for both directions, so the height repeats the width.
    height = width;
    timeMs = hints->mouseDoubleClickInterval();
}

void ProgramSettingsServices::SetHistoryCapacity(std::int32_t histSize) {
    CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
    if (history == nullptr) {
        return;
    }
    // The capacity the history would get (Allocate keeps within its bounds), so that a size
    // beyond them does not throw the history away each time.
    const std::int32_t capacity = std::clamp(histSize, 0, CHistBuf::kMaxCapacity);
    // The comparison uses the clamped value: a request of kMaxCapacity + 1 becomes kMaxCapacity,
    // which equals the capacity after the first call, so no second Allocate follows. A negative
    // request becomes 0.
    if (history->GetCapacity() != capacity) {
        history->Allocate(capacity);
    }
}

void ProgramSettingsServices::BuildCommandTable(const CSettings& /*settings*/) {
    CommandTables().BuildCommandTable();
}

void ProgramSettingsServices::RecalculateTask() {
    if (CTask* task = FindGlobal<CTask>(L"Task")) {
        task->Recalculate();
    }
}

std::wstring ProgramSettingsServices::ProfileFileName() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? app->GetProfileFile() : std::wstring();
}

bool ProgramSettingsServices::AskYesNo(unsigned int stringId, std::wstring_view defaultText,
                                       DefaultAnswer defaultAnswer) {
    const std::wstring fallback(defaultText);
    const unsigned defaultButton =
        defaultAnswer == DefaultAnswer::No ? plat::MB_DEFBUTTON2 : plat::MB_DEFBUTTON1;
    // Only IDYES counts as yes; every other result of the box is taken as no.
    return plat::ShowMessageBox(LoadStr(stringId, fallback.c_str()), L"mZelmar",
                                plat::MB_YESNO | plat::MB_ICONSTOP | defaultButton) == plat::IDYES;
}

void ProgramSettingsServices::SaveTarget(CZelConfig& store) {
    CMapWnd* map = AppMapWnd();
    if (map == nullptr) {
        return;
    }
    // The target goes where the settings that are being saved write: the settings object
    // whose store it is.
    const CSettings* owner = nullptr;
    // The owner is recognised by the address of its store, not by its contents. The live settings
    // are tried first and the first match ends the search; a store belonging to neither object
    // saves no target.
    for (const wchar_t* name : {L"Settings", L"DlgSettings"}) {
        const CSettings* settings = FindGlobal<CSettings>(name);
        if (settings != nullptr && settings->GetConfig() == &store) {
            owner = settings;
            break;
        }
    }
    if (owner == nullptr) {
        return;
    }
    // The map fills a local copy, and WriteTarget works from that copy.
    CTargetData target;
    (void)map->CopyViewTarget(target);
    (void)WriteTarget(*owner, target);
}

bool ProgramSettingsServices::MapWindowExists() {
    return AppMapWnd() != nullptr;
}

bool ProgramSettingsServices::DrawThreadExists() {
    return AppDrawThread() != nullptr;
}

void ProgramSettingsServices::KeepDrawPanState() {
    if (CZelDrawThread* draw = AppDrawThread()) {
        // The negative mode asks for the present pan mode to be kept, and the unknown values stand
        // in for a new centre.
        draw->SetPanMode(-1, UnknownValue, UnknownValue);
    }
}

void ProgramSettingsServices::ApplySettingsChange(std::uint32_t mask) {
    ApplySettings(mask);
}

void ProgramSettingsServices::SetPlaneScreenPos(const ScreenPoint& point) {
    if (CZelDrawThread* draw = AppDrawThread()) {
        draw->SetPlaneScreenPos(point);
    }
}

void ProgramSettingsServices::RedrawMapNow() {
    if (CMapWnd* map = AppMapWnd()) {
        // The order matters: this call composes the new picture, and the next one paints it. The
        // second is qualified with the base class because CMapWnd has an Update of its own, which
        // would otherwise be chosen.
        map->Update(1, nullptr);
        map->plat::Window::Update();
    }
}

void ProgramSettingsServices::RegisterToday(std::wstring_view programFolder) {
    (void)RegisterTodayItem(programFolder);
}
