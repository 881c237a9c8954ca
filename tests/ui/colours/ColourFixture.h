/*
 * Puts the global state that colour dialogs depend on into a known condition before a test and
 * resets screen, metrics and dialog settings after it. Derived fixtures call SetUp first and
 * TearDown last, after destroying their windows, because TearDown also flushes Qt's deferred
 * deletions.
 */
#pragma once

#include "core/geo/DisplayMetrics.h"
#include "core/geo/Units.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "ui/TimeoutDialog.h"
#include "ui/colours/ColourPicker.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Metric units, dialogs without a time-out, the default screen, scripted message boxes.
class ColourFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        // The metrics follow the current screen, so they are computed again after a change of
        // screen, here as well as in UseScreen and TearDown.
        InitScreenMetrics();
        SetUnits(UnitConfig::Metric());
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        InitScreenMetrics();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Call this before creating a dialog, so that the dialog is laid out with the new metrics.
    static void UseScreen(int width, int height) {
        ASSERT_TRUE(plat::Screen::SetSize(width, height));
        InitScreenMetrics();
    }
    static std::string SizeName(int width, int height) {
        return std::to_string(width) + "x" + std::to_string(height);
    }

    // Declared before the scope that installs it, and so destroyed after it.
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
};

// A picture of a dialog with a popup window of it drawn over it where it stands on the screen.
inline QImage PictureWithPopup(QWidget* dialog, QWidget* popup) {
    QImage picture = Picture(dialog);
    if (popup != nullptr && popup->isVisible()) {
        QPainter painter(&picture);
        // The difference of the two global origins is the popup's place inside the dialog's
        // picture. A dialog at (0, 26) and a popup at (10, 60) give (10, 34). Parts beyond the
        // picture are clipped.
        const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - dialog->mapToGlobal(QPoint(0, 0));
        painter.drawImage(at, Picture(popup));
    }
    return picture;
}

} // namespace test
