/*
 * Checks the dialog in which one of four ETE methods is chosen, together with the altitude
 * difference option. The fixture stores method 2 with the option on and makes these settings
 * global. The tests tap method buttons inside the modal loop and then compare the stored values.
 * Taps change just the dialog's own state, and OK writes it to the settings, while cancelling
 * drops it. A stored method out of range is shown, and on OK stored, as method 0.
 */
#include "ui/flight/DlgEte.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "ui/base/HoverButton.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The ETE method dialog over live settings.

namespace {

using D = CDlgEte;

class DlgEteTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // Neither value is 0 or false, so a choice that falls back to the first method or a
        // cleared option is noticed.
        m_settings.flightProps.eteKind = 2;
        m_settings.flightProps.eteUseAlt = true;
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        // Deletes widgets still waiting from deleteLater(), as no event loop runs between the
        // tests to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the dialog; `steps` run inside its modal loop once it is active.
    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps);
    }
    static void Ok(D& dlg) { test::SendOk(dlg); }
    // Returns the checks by method number, so the position in the list is the value stored in
    // eteKind. A missing button counts as unchecked.
    static std::vector<bool> Checks(const D& dlg) {
        std::vector<bool> checks;
        for (int method = 0; method < D::kMethodCount; ++method) {
            const CHoverButton* button = dlg.MethodButton(method);
            checks.push_back(button != nullptr && button->GetCheck());
        }
        return checks;
    }

    CSettings m_settings{L"Settings"};
    // Declared after m_settings so that it is destroyed first; the global must not outlast the
    // settings it refers to.
    ScopedGlobal m_live{m_settings};
};

TEST_F(DlgEteTest, ShowsTheStoredMethod) {
    D dlg(nullptr);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"ETE");
        EXPECT_FALSE(dlg.IsFullScreen());
        EXPECT_EQ(dlg.HelpKey(), L"ete");
        // Unlike an OK, a time-out here gives up whatever was tapped.
        EXPECT_EQ(dlg.GetTimeoutCommand(), plat::IDCANCEL);
        EXPECT_EQ(Checks(dlg), (std::vector<bool>{false, false, true, false}));
        EXPECT_EQ(dlg.GetChosenMethod(), 2);
        EXPECT_EQ(dlg.GetCheck(D::kAltitudeDifferenceId), 1);
        ASSERT_NE(dlg.MethodButton(2), nullptr);
        // Qt reads a single & in a button text as the mark of a shortcut key, so the doubled one
        // shows as one ampersand.
        EXPECT_EQ(dlg.MethodButton(2)->text(), QStringLiteral("Avg.Sp. && Vario"));
        // The methods are numbered 0 to 3, so 4 is the first number without a button.
        EXPECT_EQ(dlg.MethodButton(4), nullptr);
    });
}

TEST_F(DlgEteTest, ATapChoosesOneMethodOnly) {
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        // Method 2 was checked when the dialog opened. This tap must clear it as well as check
        // method 1.
        dlg.MethodButton(1)->click(); // "Vario"
        EXPECT_EQ(Checks(dlg), (std::vector<bool>{false, true, false, false}));
        dlg.MethodButton(0)->click(); // "Mc"
        EXPECT_EQ(Checks(dlg), (std::vector<bool>{true, false, false, false}));
        EXPECT_EQ(dlg.GetChosenMethod(), 0);
        // A tap on the chosen one keeps it chosen.
        dlg.MethodButton(0)->click();
        EXPECT_EQ(Checks(dlg), (std::vector<bool>{true, false, false, false}));
        dlg.SetCheck(D::kAltitudeDifferenceId, 0);
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(m_settings.flightProps.eteKind, 0);
    EXPECT_FALSE(m_settings.flightProps.eteUseAlt);
}

// Both settings are altered in the dialog before it closes without OK, so a value written too
// early would show in either of them.
TEST_F(DlgEteTest, CancelKeepsTheStoredMethod) {
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        dlg.MethodButton(1)->click();
        dlg.MethodButton(0)->click();
        dlg.SetCheck(D::kAltitudeDifferenceId, 0);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(m_settings.flightProps.eteKind, 2);
    EXPECT_TRUE(m_settings.flightProps.eteUseAlt);
}

TEST_F(DlgEteTest, AStoredMethodOutsideTheFourShowsAsMc) {
    m_settings.flightProps.eteKind = 7;
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(Checks(dlg), (std::vector<bool>{true, false, false, false}));
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    // OK without a tap still replaces the stored 7 by 0, since what is stored is the method shown.
    EXPECT_EQ(m_settings.flightProps.eteKind, 0);
}

TEST_F(DlgEteTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The dialog is built after the size is set, so that it is laid out for this screen.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgEte_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
}

} // namespace
