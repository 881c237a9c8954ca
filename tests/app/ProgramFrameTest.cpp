#include "app/CommandBar.h"
#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The main frame as the pilot meets it, the program started as its main starts it on a home of
// its own: what the window shows from the start, and how the desktop's close box ends it.
namespace {

namespace fs = std::filesystem;

// Clicks the button with the text in the open question; false when there is none.
bool Answer(const QString& text, const char* snapshot = nullptr) {
    QWidget* question = QApplication::activeModalWidget();
    if (question == nullptr) {
        return false;
    }
    if (snapshot != nullptr) {
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(question), snapshot));
    }
    if (test::Click(question, text)) {
        return true;
    }
    question->close();
    return false;
}

class ProgramFrame : public test::ProgramHomeTest {
protected:
    ProgramFrame() { WriteProfile("Club.xml"); }

    static fs::path Profile() { return Documents() / "Club.xml"; }

    test::ProgramRunCodes m_codes;
};

TEST_F(ProgramFrame, TheCommandBarIsThereFromTheStartWithoutATap) {
    bool looked = false;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp&, CMainFrame& frame) {
            looked = true;
            // Whether or not the desktop has put the frame in front yet, the pilot sees the
            // map over the command bar at the bottom of the window.
            CCommandBar& bar = frame.CommandBar();
            EXPECT_TRUE(bar.IsVisible());
            const ScreenRect window = frame.GetClientRect();
            EXPECT_EQ(bar.GetWindowRect().bottom, window.bottom);
            EXPECT_EQ(bar.GetWindowRect().Width(), window.Width());
            EXPECT_EQ(frame.MapWindow()->GetWindowRect().bottom, bar.GetWindowRect().top);
            const QImage picture = test::Picture(frame.Widget());
            EXPECT_TRUE(test::WriteSnapshot(picture, "ProgramStartCommandBar"));
            // The bar's face under the last button.
            const ScreenRect last = bar.ButtonRect(CMainFrame::kButtonCount - 1);
            EXPECT_EQ(picture.pixel(last.right + 2, bar.GetWindowRect().top + 1) & 0xFFFFFF,
                      CCommandBar::kFace);
            test::ExitThroughTheQuestion(frame);
        },
        m_codes);
    ASSERT_TRUE(started) << m_codes.exit;
    EXPECT_TRUE(looked);
    EXPECT_EQ(m_codes.loop, 0);
    EXPECT_EQ(m_codes.exit, 0);
}

TEST_F(ProgramFrame, TheCloseBoxAsksTheExitQuestionAndNoKeepsTheProgramRunning) {
    int questions = 0;
    bool keptRunning = false;
    QObject scope;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp&, CMainFrame& frame) {
            FindGlobal<CSettings>(L"Settings")->flightProps.mc = 2.0;
            // The desktop's close box: "No" keeps the program as it was.
            test::Later([&] {
                ++questions;
                EXPECT_EQ(QApplication::activeModalWidget()->windowTitle(), QStringLiteral("Exit"));
                EXPECT_TRUE(Answer(QStringLiteral("No"), "ProgramCloseBoxQuestion"));
            });
            EXPECT_FALSE(frame.Widget()->close());
            EXPECT_EQ(questions, 1);
            keptRunning = frame.IsCreated() && ProfileMc(Profile()) == -1.0;
            ASSERT_TRUE(frame.IsCreated());
            // Again, and "Yes" this time: the program saves and ends, asking nothing more.
            test::Later([&] {
                ++questions;
                EXPECT_TRUE(Answer(QStringLiteral("Yes")));
                // The look goes with the test: when the program ends first, it must not fire
                // into the next test of this process.
                QTimer::singleShot(0, &scope,
                                   [&] { questions += QApplication::activeModalWidget() ? 1 : 0; });
            });
            frame.Widget()->close();
        },
        m_codes);
    ASSERT_TRUE(started) << m_codes.exit;
    EXPECT_TRUE(keptRunning);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(m_codes.loop, 0);
    EXPECT_EQ(m_codes.exit, 0);
    EXPECT_EQ(ProfileMc(Profile()), 2.0);
    EXPECT_EQ(GetApp(), nullptr);
}

} // namespace
