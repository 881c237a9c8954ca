#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "ui/base/HoverButton.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

// The map's choices as the pilot meets them in the running program: the orientation, zoom and
// map-mode menus opened through the map window's command path, a button tapped in each, and
// the map profile shown changed accordingly.
namespace {

class ChoiceMenuTest : public test::ProgramHomeTest {
protected:
    static void MakeHome() { MakeDemoHome(); }
};

// Runs the command through the map window and, once its menu is up, taps the button with the
// text; false when no menu came or it had no such button.
bool ChooseThrough(CMapWnd& map, int command, const QString& text, const std::string& snapshot) {
    bool tapped = false;
    test::When([] { return QApplication::activeModalWidget() != nullptr; },
               [&] {
                   QWidget* menu = QApplication::activeModalWidget();
                   EXPECT_TRUE(test::WriteSnapshot(test::Picture(menu), snapshot));
                   for (CHoverButton* button : menu->findChildren<CHoverButton*>()) {
                       if (button->isVisible() && button->text() == text) {
                           QTest::mouseClick(button, Qt::LeftButton);
                           tapped = true;
                           return;
                       }
                   }
                   ADD_FAILURE() << "no \"" << text.toStdString() << "\" in the menu";
                   menu->close();
               });
    map.PostCommand(command, 0);
    plat::MessageQueue::Instance().Dispatch();
    return tapped;
}

TEST_F(ChoiceMenuTest, OrientationZoomAndModeAreChosenFromTheirMenus) {
    MakeHome();
    bool ran = false;
    test::ProgramRunCodes codes;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& /*app*/, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            auto* settings = FindGlobal<CSettings>(L"Settings");
            CMapProfile* profile = nullptr;
            if (settings != nullptr) {
                settings->SelectMapProfile(0);
                plat::MessageQueue::Instance().Dispatch();
            }
            if (map == nullptr || settings == nullptr || !settings->GetMapProfile(profile)) {
                ADD_FAILURE() << "no map page";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            EXPECT_TRUE(
                ChooseThrough(*map, 30102, QStringLiteral("Track up"), "ChoiceMenuOrientation"));
            EXPECT_EQ(profile->mapOrientation, 5);

            // The first of the zoom steps in use, labelled in the pilot's distance unit.
            ZoomTable& steps = CurrentZoomSteps();
            const QString first =
                plat::ToQString(BuildScaleLabel(steps.GetRow(0).value, Units()->distance.name));
            const double width = ZoomRowWidth(steps, 0);
            EXPECT_TRUE(ChooseThrough(*map, 30103, first, "ChoiceMenuZoom"));
            EXPECT_NEAR(profile->screenDist, width, 1e-6);
            EXPECT_EQ(profile->zoomKind, 0);

            EXPECT_TRUE(ChooseThrough(*map, 30119, QStringLiteral("Pan"), "ChoiceMenuMode"));
            EXPECT_EQ(profile->mapMode, 1);
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(frame.Widget()), "ChoiceMenuProgramAfter"));
            ran = true;
            test::ExitThroughTheQuestion(frame);
        },
        codes, test::ProgramRunOptions{.deadlineMs = 120000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_TRUE(ran);
    EXPECT_EQ(codes.loop, 0);
}

} // namespace
