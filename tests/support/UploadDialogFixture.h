#pragma once

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/DriverFolder.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "platform/os/Screen.h"
#include "support/RegSandbox.h"
#include "ui/TimeoutDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <initializer_list>

namespace test {

// The upload dialog's surroundings: a registry of the test's own, the pilot's settings and the
// driver list the dialog reads as globals, a private folder for the plug-ins, and the edited
// task "EditTask". Dialogs run without time-outs and without a main window.
class UploadDialogFixture : public ::testing::Test {
protected:
    // `device`: the recorder the settings name as the default one.
    void SetUpUpload(const wchar_t* device) {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        m_settings.loger.pilot.Add(L"Jane Doe");
        m_settings.hardware.devDefDevice = device;
        m_settings.hardware.autoCloseUpload = false;
    }
    // The task's points, each an IGC C record.
    void SetTask(std::initializer_list<const wchar_t*> points) {
        m_task.Clear();
        for (const wchar_t* c : points) {
            m_task.AddPoint(false)->ParseIgcC(c);
        }
    }
    void TearDown() override {
        CDevDriver::SetDriverFolder(std::wstring());
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RegSandbox m_registry;
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_globalSettings{m_settings};
    CDevDriverList m_list;
    ScopedGlobal m_globalList{m_list};
    DriverFolder m_folder;
    CTask m_task{L"EditTask"};
};

} // namespace test
