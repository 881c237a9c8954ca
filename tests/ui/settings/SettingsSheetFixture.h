#pragma once

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/Units.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/Messages.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/InstalledMapSymbols.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"
#include "ui/TimeoutDialog.h"
#include "ui/base/ZelPropSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// The settings sheet's pages offscreen as the program has them: the live settings "Settings"
// and the sheet's snapshot "DlgSettings" registered as globals, metric or US units, the map
// profile of the current map page as the edited profile, a parent window, and the scripted
// message box. A page runs inside a real CDlgSettings (RunSheet) or alone in a bare sheet of
// the program's kind (RunPage).
namespace test {

// The screen sizes every sheet is drawn at.
struct SheetScreen {
    int width;
    int height;
    const char* tag; // "240x320"
};
inline constexpr SheetScreen kSheetScreens[] = {{240, 320, "240x320"}, {480, 640, "480x640"}};

class SettingsSheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        ClearSettingsChanges();
        UseUnits(false);
        SetMapPage(0);
        ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    }
    void TearDown() override {
        SetEditedMapProfile(nullptr);
        ClearSettingsChanges();
        parent.Destroy();
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        SetUnits(UnitConfig::Metric());
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Metric or US customary unit names in the live settings, made the units of every parser
    // and formatter.
    void UseUnits(bool us) {
        settings.units = us ? UnitConfig::UsCustomary() : UnitConfig::Metric();
        settings.UpdateUnits();
    }

    // The map window's current page (0 and 1 the map profiles, -1 and -2 no map); the profile
    // of a map page becomes the edited profile, as when a sheet is made on it.
    void SetMapPage(int page) {
        settings.system.page = page;
        SetEditedMapProfile(page >= 0 ? &settings.GetProfile(page) : nullptr);
    }
    // The profile the map-profile pages edit (that of map page 1 on a page without a map).
    CMapProfile& Profile() { return settings.GetProfile(settings.system.page == 1 ? 1 : 0); }

    // The snapshot taken as the frame takes it before the sheet opens.
    void TakeSnapshot() { snapshot.CopyFrom(settings); }
    // Cancel as the frame does it after the sheet.
    void RestoreSnapshot() { settings.CopyFrom(snapshot); }

    // Runs a sheet modally; `steps` run inside it once it is active; a sheet still open after
    // them is cancelled. The sheet's result.
    template <class Sheet> static int Run(Sheet& sheet, const std::function<void()>& steps) {
        return RunModal(sheet, steps, /*settle=*/true);
    }
    // Runs one page alone in a sheet of the program's kind (tabs along the bottom, the OK,
    // Cancel and Help bar) over the parent window.
    int RunPage(plat::PropertyPage& page, const std::function<void(CZelPropSheet&)>& steps) {
        CZelPropSheet sheet(false, L"Settings", &parent, 0, L"settings");
        sheet.AddPage(&page);
        return Run(sheet, [&] { steps(sheet); });
    }

    // The sheet's OK and Cancel keys; a page that keeps the sheet open leaves it running.
    static void PressOk(plat::Dialog& sheet) {
        sheet.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
        QCoreApplication::processEvents();
    }
    static void PressCancel(plat::Dialog& sheet) {
        sheet.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
        QCoreApplication::processEvents();
    }
    static bool IsOpen(const plat::Dialog& sheet) {
        return sheet.IsCreated() && sheet.Widget()->isVisible();
    }

    // Field helpers on a page.
    static void SetText(plat::Dialog& page, int id, const std::wstring& text) {
        page.SetItemText(id, text);
        QCoreApplication::processEvents();
    }
    static std::wstring Text(const plat::Dialog& page, int id) { return page.GetItemText(id); }
    // The focus on a control (the one that had it loses it, as when the pilot leaves it).
    static void Focus(plat::Dialog& page, int id) {
        page.GotoDlgCtrl(id);
        QCoreApplication::processEvents();
    }
    static void Click(const plat::Dialog& page, int id) {
        if (auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id))) {
            button->click();
        }
        QCoreApplication::processEvents();
    }
    // The id of the control of the page that has the focus; -1 for none.
    static int FocusedId(const plat::Dialog& page) { return page.FocusedItem(); }

    // Draws the sheet as it is now into build-test/snapshots/<name>.png.
    static void Snapshot(const plat::Dialog& sheet, const std::string& name) {
        QCoreApplication::processEvents();
        const QImage image = sheet.Widget()->grab().toImage();
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_TRUE(WriteSnapshot(image, name)) << name;
    }
    // Runs `body` at each sheet screen size, the screen restored afterwards.
    static void AtEachScreen(const std::function<void(const SheetScreen&)>& body) {
        for (const SheetScreen& screen : kSheetScreens) {
            ASSERT_TRUE(plat::Screen::SetSize(screen.width, screen.height)) << screen.tag;
            body(screen);
            plat::Screen::Reset();
        }
    }

    RegSandbox sandbox;
    InstalledMapSymbols symbols; // before the settings: their profiles take the defaults

private:
    // The measurement system of the machine: metric, whatever the test machine's locale.
    struct Services : SettingsServices {
        wchar_t MeasurementSystem() override { return L'0'; }
    };
    Services m_services;
    ScopedInstall<SettingsServices> m_useServices{m_services};

protected:
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    CSettings settings{L"Settings"};
    ScopedGlobal settingsGlobal{settings};
    CSettings snapshot{L"DlgSettings"};
    ScopedGlobal snapshotGlobal{snapshot};
    // The window the sheets open over (the program's frame in the running program).
    plat::Window parent;
};

} // namespace test
