/*
 * Drives the dialog that switches map layers on and off, and checks what reaches the current map
 * profile. The fixture fills profile 0, makes the settings global and installs a recorder in place
 * of the settings services. A test then clicks layer buttons inside the modal loop and compares
 * the profile and the recorded masks afterwards. The profile changes on OK or on a time-out, which
 * counts as OK here; a cancelled dialog leaves it alone.
 */
#include "ui/flight/DlgDisplayOptions.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"
#include "ui/base/HoverButton.h"

#include <QApplication>
#include <QTest>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The display options over live settings on a map page, with the applied masks noted.

namespace {

using D = CDlgDisplayOptions;

// A QFont is sized in pixels or in points, and pixelSize() is -1 when points were used. Two
// results can be compared only if both fonts are sized in the same way.
double FontSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

// Notes the masks in the order they come and applies nothing, so a test can check both that a
// change was announced and how often.
class MaskRecorder : public SettingsServices {
public:
    std::vector<std::uint32_t> masks;
    void ApplySettingsChange(std::uint32_t mask) override { masks.push_back(mask); }
};

class DlgDisplayOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        m_settings.SelectMapProfile(0);
        CMapProfile& p = Profile();
        // The values alternate, so a button wired to its neighbour's setting shows up as a wrong
        // check. The terrain value is not 0, because 0 could not show a change of sign.
        p.showMap = true;
        p.showAirspace = false;
        p.showWp = true;
        p.showTask = false;
        p.showNavBoxes = true;
        p.fltTrack = false;
        p.showOpt = true;
        p.showFai = false;
        p.terrainResolution = 2;
    }
    void TearDown() override {
        // The dialog settings and the screen are shared by all dialogs of the process, so they are
        // reset for the next test.
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        // Widgets released with deleteLater() wait for an event loop, which no longer runs here.
        // This deletes them now, before the settings and services of the fixture go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CMapProfile& Profile() { return m_settings.profiles[0]; }

    // Runs the dialog; `steps` run inside its modal loop once it is active.
    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps);
    }
    static void Ok(D& dlg) { test::SendOk(dlg); }
    // Walks the ids from kMapId to kTerrainId, so these have to stay consecutive and in the order
    // of the expected lists. A button that does not exist counts as unchecked.
    static std::vector<bool> Checks(const D& dlg) {
        std::vector<bool> checks;
        for (int id = D::kMapId; id <= D::kTerrainId; ++id) {
            const CHoverButton* button = dlg.Button(id);
            checks.push_back(button != nullptr && button->GetCheck());
        }
        return checks;
    }

    // Each object stands before the scope that installs it. Members are destroyed in reverse
    // order, so the installation ends before the object it points to is gone.
    MaskRecorder m_services;
    ScopedInstall<SettingsServices> m_useServices{m_services};
    DefaultMapProfileSymbols m_symbols;
    ScopedInstall<MapProfileSymbols> m_useSymbols{m_symbols};
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_live{m_settings};
};

TEST_F(DlgDisplayOptionsTest, ShowsTheLayersOfTheCurrentProfile) {
    D dlg(nullptr);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Display options");
        EXPECT_FALSE(dlg.IsFullScreen());
        EXPECT_EQ(dlg.HelpKey(), L"displayoptions");
        EXPECT_EQ(dlg.GetTimeoutCommand(), plat::IDOK);
        ASSERT_NE(dlg.Button(D::kAirspaceId), nullptr);
        EXPECT_EQ(dlg.Button(D::kAirspaceId)->text(), QStringLiteral("Air- space"));
        EXPECT_TRUE(dlg.Button(D::kTerrainId)->IsCheckMode());
        // Twice the dialog's type.
        EXPECT_DOUBLE_EQ(FontSize(dlg.Button(D::kMapId)->font()),
                         2.0 * FontSize(dlg.Widget()->font()));
        // The first eight values repeat the alternating flags of the profile. The ninth is
        // terrain, checked because 2 is not negative.
        EXPECT_EQ(Checks(dlg),
                  (std::vector<bool>{true, false, true, false, true, false, true, false, true}));
    });
    // The dialog was closed without OK, so no change may have been announced.
    EXPECT_TRUE(m_services.masks.empty());
}

TEST_F(DlgDisplayOptionsTest, OkStoresEveryLayerAndAppliesTheMapContentsChange) {
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        // The loop stops before terrain, which is why terrainResolution is still 2 below.
        for (int id = D::kMapId; id <= D::kFaiAreaId; ++id) {
            dlg.Button(id)->click(); // every layer flips
        }
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    const CMapProfile& p = Profile();
    EXPECT_FALSE(p.showMap);
    EXPECT_TRUE(p.showAirspace);
    EXPECT_FALSE(p.showWp);
    EXPECT_TRUE(p.showTask);
    EXPECT_FALSE(p.showNavBoxes);
    EXPECT_TRUE(p.fltTrack);
    EXPECT_FALSE(p.showOpt);
    EXPECT_TRUE(p.showFai);
    EXPECT_EQ(p.terrainResolution, 2);
    // Eight layers changed, but they are announced together in a single call.
    EXPECT_EQ(m_services.masks, (std::vector<std::uint32_t>{0x44110}));
}

// One number holds two things: the sign tells whether terrain is shown, the magnitude how fine it
// is. Switching it off negates the value, so switching it on later brings back the same
// resolution.
TEST_F(DlgDisplayOptionsTest, TerrainKeepsItsMagnitude) {
    const struct {
        int stored;
        int clicks;
        int result;
    } cases[] = {
        {2, 1, -2},  // off
        {-3, 1, 3},  // on again, as fine as before
        {3, 2, 3},   // off and on in one go
        {0, 0, 0},   // 0 is shown, and stays 0
        {0, 1, 0},   // 0 has no sign to turn it off
        {-1, 0, -1}, // untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Set before the dialog is built, so that the dialog starts from this case's value and not
        // from the result of the case before.
        Profile().terrainResolution = c.stored;
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_EQ(dlg.Button(D::kTerrainId)->GetCheck(), c.stored >= 0);
            for (int i = 0; i < c.clicks; ++i) {
                dlg.Button(D::kTerrainId)->click();
            }
            Ok(dlg);
        });
        EXPECT_EQ(Profile().terrainResolution, c.result);
    }
}

TEST_F(DlgDisplayOptionsTest, CancelAndNoProfileStoreNothing) {
    {
        D dlg(nullptr);
        // The steps end without OK, so the modal run finishes as cancelled with a changed but
        // unsaved button.
        const int result = Run(dlg, [&] { dlg.Button(D::kMapId)->click(); });
        EXPECT_EQ(result, plat::IDCANCEL);
        EXPECT_TRUE(Profile().showMap);
        EXPECT_TRUE(m_services.masks.empty());
    }
    // No map page: every button unchecked, OK changes no profile.
    m_settings.SelectMapProfile(-1);
    CMapProfile* none = nullptr;
    // Makes sure the setup really leaves no current profile; otherwise the checks below would pass
    // or fail for another reason.
    ASSERT_FALSE(m_settings.GetMapProfile(none));
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(Checks(dlg), std::vector<bool>(9, false));
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    // Profile() reads profile 0 directly, whether or not it is selected, so it can show that OK
    // did not fall back to it.
    EXPECT_TRUE(Profile().showMap);
    EXPECT_EQ(Profile().terrainResolution, 2);
}

TEST_F(DlgDisplayOptionsTest, TheTimeOutKeepsWhatWasChosen) {
    CTimeoutDialog::SetDialogSettings(DialogSettings{10000, false});
    // The fake clock is in place before the dialog exists, so the idle time is measured on it from
    // the start.
    test::FakeClock clock(100);
    D dlg(nullptr);
    // DoModal blocks until the dialog closes, so the steps are scheduled beforehand and run inside
    // its loop.
    test::Later([&] {
        (void)QTest::qWaitForWindowActive(dlg.Widget(), 10000);
        dlg.Button(D::kMapId)->click();
        // One more than the time-out of 10000, so it has just expired.
        clock.Advance(10001);
        dlg.CheckTimeout(0); // the tick posts the time-out command
    });
    const int result = dlg.DoModal();
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_FALSE(Profile().showMap);
    ASSERT_FALSE(m_services.masks.empty());
    // Only the first mask is compared, so this test does not tie down how many changes are
    // announced.
    EXPECT_EQ(m_services.masks.front(), 0x44110u);
}

TEST_F(DlgDisplayOptionsTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size must be known before the dialog is built; TearDown resets it.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(dlg.Widget()),
                                            "DlgDisplayOptions_" + std::to_string(w) + "x" +
                                                std::to_string(h)));
        });
    }
}

} // namespace
