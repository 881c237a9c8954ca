/*
 * Answers the core by looking up the application, the globals or the live settings afresh on each
 * call, so an object made later is found without a new installation. A missing object gives a null
 * pointer, 0, an empty value or false, and a reader command without a reader is dropped. The
 * edited task's elevation is the one answer read under a lock.
 */
#include "app/ProgramLinks.h"

#include "app/ZelmarApp.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "ui/TimeoutDialog.h"

namespace {

CReaderThread* AppReader() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? app->GetReaderThread() : nullptr;
}

} // namespace

plat::Window* ProgramLinks::MainFrame() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? app->GetMainFrame() : nullptr;
}

plat::Window* ProgramLinks::MapWindow() {
    const CZelmarApp* app = GetApp();
    return app != nullptr ? app->GetMapWnd() : nullptr;
}

int ProgramLinks::ReaderKind() {
    const CReaderThread* reader = AppReader();
    return reader != nullptr ? reader->GetMode() : 0;
}

void ProgramLinks::SendReaderCommand(std::wstring_view command) {
    if (CReaderThread* reader = AppReader()) {
        reader->SendCommand(std::wstring(command));
    }
}

void ProgramLinks::DisableDialogTimeout() {
    CTimeoutDialog::DisableDialogTimeout();
}

std::optional<double> ProgramLinks::EditTaskLastElevation() {
    const CTask* task = FindGlobal<CTask>(L"EditTask");
    if (task == nullptr) {
        return std::nullopt;
    }
    // Held until the function returns, so the elevation is copied out before the lock is released.
    CTaskLock lock;
    // Three points give index 2 and an empty task gives -1; a null point means no elevation.
    const CTaskPoint* last = task->GetPoint(task->GetCount() - 1);
    if (last == nullptr) {
        return std::nullopt;
    }
    return last->elev;
}

std::wstring ProgramLinks::HelpFileReference() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->helpFile : std::wstring();
}

bool ProgramLinks::SelectCaptionFont(plat::DC& dc) {
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return false;
    }
    settings->fonts.statSmall.Select(&dc);
    return true;
}
