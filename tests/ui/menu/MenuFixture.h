#pragma once

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "core/geo/Units.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/DialogIds.h"
#include "support/DialogDriving.h"
#include "support/RegSandbox.h"
#include "ui/TimeoutDialog.h"
#include "ui/base/HoverButton.h"
#include "ui/menu/DlgMenu.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace test {

// Notes the settings-change masks applied.
class MaskRecorder : public SettingsServices {
public:
    std::vector<std::uint32_t> masks;
    void ApplySettingsChange(std::uint32_t mask) override { masks.push_back(mask); }
};

// The choice menu runs over live settings on a map page, with metric units and the dialog
// settings of the running program.
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        settings.SelectMapProfile(0);
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        SetCurrentZoomSteps(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CMapProfile& Profile() { return settings.profiles[0]; }

    test::RegSandbox sandbox;
    MaskRecorder services;
    ScopedInstall<SettingsServices> useServices{services};
    DefaultMapProfileSymbols symbols;
    ScopedInstall<MapProfileSymbols> useSymbols{symbols};
    CZelCS mapCS{L"MapCS"};
    ScopedGlobal mapCSGlobal{mapCS};
    CSettings settings{L"Settings"};
    ScopedGlobal live{settings};
};

// The visible hover button with that text in the modal window open now; null when none.
inline CHoverButton* ButtonNamed(const QString& text) {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) {
        return nullptr;
    }
    for (CHoverButton* button : window->findChildren<CHoverButton*>()) {
        if (button->text() == text && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

// The text of the button that has the focus in the modal window open now.
inline QString FocusedText() {
    QWidget* window = QApplication::activeModalWidget();
    auto* button = qobject_cast<QPushButton*>(window != nullptr ? window->focusWidget() : nullptr);
    return button != nullptr ? button->text() : QString();
}

} // namespace test
