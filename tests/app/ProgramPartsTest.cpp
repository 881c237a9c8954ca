#include "app/ProgramParts.h"

#include "app/MainFrame.h"
#include "app/ProgramServices.h"
#include "app/SplashWnd.h"
#include "app/ZelDrawThread.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/store/ZelRegConfig.h"
#include "config/symbols/MapSym.h"
#include "core/base/Globals.h"
#include "platform/gui/window/Application.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The program started in this process as its main starts it (its services, its parts, the
// application object's start-up and the message loop) on a home folder of its own, and ended
// as a pilot ends it: through the exit question.
namespace {

namespace fs = std::filesystem;

std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

class ProgramRun : public test::ProgramHomeTest {
protected:
    // Starts the program as its main does; once the frame is ready and the start-up window
    // gone, `whileRunning` runs inside the message loop and is to end the program. Fills the
    // codes of the loop and of the shut-down; false when the start-up failed.
    template <class While> bool RunProgram(While&& whileRunning) {
        test::ProgramRunCodes codes;
        const bool started = test::RunProgramAsMain(std::forward<While>(whileRunning), codes);
        m_loopCode = codes.loop;
        m_exitCode = codes.exit;
        return started;
    }

    // Inside the message loop: the exit command as the menu's exit entry sends it, answered
    // "Yes" with the boxes as they are offered.
    void ExitThroughTheQuestion(CMainFrame& frame) {
        test::ExitThroughTheQuestion(frame, [this](QWidget* question) {
            m_exitTitle = test::TitleOf(question);
            ASSERT_NE(question, nullptr);
            for (auto* box : question->findChildren<QCheckBox*>()) {
                if (box->text() == QStringLiteral("Save profile")) {
                    m_profileOffered = box->isEnabled() && box->isChecked();
                }
            }
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(question), "ProgramExitQuestion"));
        });
    }

    // The frame as it is drawn now, kept for a person to look at.
    static void Snapshot(CMainFrame& frame, const std::string& name) {
        const QImage picture = test::Picture(frame.Widget());
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(test::WriteSnapshot(picture, name));
        // The map window is the frame's view, and its face (white where neither map nor symbol
        // is) fills the top of the frame.
        EXPECT_NE(dynamic_cast<CMapWnd*>(frame.MapWindow()), nullptr);
        EXPECT_EQ(picture.pixel(5, 100) & 0xFFFFFF, CMapWnd::kBackground);
    }

    // The texts of the boxes shown, but for the question the map window asks when the serial
    // receiver (there is none here) gave no fix within its wait at start-up.
    std::vector<std::wstring> OtherBoxes() const {
        std::vector<std::wstring> texts;
        for (const auto& box : m_boxes.ShownBoxes()) {
            if (box.text != L"No data from GPS device. Do you want to select new input?") {
                texts.push_back(box.text);
            }
        }
        return texts;
    }

    int m_loopCode = -100;
    int m_exitCode = -100;
    QString m_exitTitle;
    bool m_profileOffered = false;
};

TEST_F(ProgramRun, TwoProfilesAreOfferedAndTheChosenOneIsSavedAtExit) {
    WriteProfile("Alps.xml");
    WriteProfile("Club.xml");
    // The profile question comes first, inside the start-up: "Club" is chosen.
    QStringList offered;
    QString question;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        answer.stop();
        question = test::TitleOf(dialog);
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(dialog), "ProgramProfileQuestion"));
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            offered << list->item(i)->text();
            if (list->item(i)->text() == QStringLiteral("Club")) {
                list->setCurrentRow(i);
            }
        }
        if (!test::Click(dialog, QStringLiteral("Select"))) {
            ADD_FAILURE() << "no Select";
            dialog->close();
        }
    });
    answer.start(1);
    const bool started = RunProgram([&](CZelmarApp& app, CMainFrame& frame) {
        EXPECT_EQ(app.GetProfileFile(), L"Club.xml");
        EXPECT_EQ(app.GetProfileFolder(), W(Documents()) + L"/");
        Snapshot(frame, "ProgramStarted");
        // A change of the pilot's, which the exit is to keep in the chosen profile.
        FindGlobal<CSettings>(L"Settings")->flightProps.mc = 2.5;
        ExitThroughTheQuestion(frame);
    });
    ASSERT_TRUE(started) << m_exitCode;
    EXPECT_EQ(question, QStringLiteral("Zelmar Roroze Profiles"));
    EXPECT_EQ(offered, (QStringList{"Alps", "Club"}));
    EXPECT_EQ(m_exitTitle, QStringLiteral("Exit"));
    EXPECT_TRUE(m_profileOffered);
    EXPECT_EQ(m_loopCode, 0);
    EXPECT_EQ(m_exitCode, 0);
    EXPECT_EQ(GetApp(), nullptr);

    EXPECT_EQ(ProfileMc(Documents() / "Club.xml"), 2.5);
    EXPECT_EQ(ProfileMc(Documents() / "Alps.xml"), -1.0); // untouched
    CZelRegConfig registry;
    EXPECT_EQ(registry.GetString(L"Config", L"ConfigFile", L""), L"Club.xml");
    // The orderly end leaves nothing to recover.
    EXPECT_EQ(CSettings::ReadRecoverFlag(), 0);
    // Not even the demo data, which is not installed here, gave a box.
    EXPECT_TRUE(OtherBoxes().empty());
}

TEST_F(ProgramRun, WithoutAnyProfileTheProgramStartsWithoutAskingAndMakesOne) {
    test::ModalWatch watch;
    const bool started = RunProgram([&](CZelmarApp& app, CMainFrame& frame) {
        watch.Stop();
        EXPECT_EQ(app.GetProfileFile(), L"Default.xml");
        Snapshot(frame, "ProgramStartedWithoutProfile");
        FindGlobal<CSettings>(L"Settings")->flightProps.mc = 3.5;
        ExitThroughTheQuestion(frame);
    });
    ASSERT_TRUE(started) << m_exitCode;
    EXPECT_TRUE(watch.None()) << watch.Shown();
    EXPECT_EQ(m_exitTitle, QStringLiteral("Exit"));
    EXPECT_EQ(m_loopCode, 0);
    EXPECT_EQ(m_exitCode, 0);
    EXPECT_EQ(ProfileMc(Documents() / "Default.xml"), 3.5);
    EXPECT_TRUE(OtherBoxes().empty());
}

TEST_F(ProgramRun, WithOneProfileThatOneIsUsedWithoutAsking) {
    WriteProfile("Club.xml");
    test::ModalWatch watch;
    const bool started = RunProgram([&](CZelmarApp& app, CMainFrame& frame) {
        watch.Stop();
        EXPECT_EQ(app.GetProfileFile(), L"Club.xml");
        FindGlobal<CSettings>(L"Settings")->flightProps.mc = 1.5;
        ExitThroughTheQuestion(frame);
    });
    ASSERT_TRUE(started) << m_exitCode;
    EXPECT_TRUE(watch.None()) << watch.Shown();
    EXPECT_EQ(m_loopCode, 0);
    EXPECT_EQ(m_exitCode, 0);
    EXPECT_EQ(ProfileMc(Documents() / "Club.xml"), 1.5);
    EXPECT_FALSE(fs::exists(Documents() / "Default.xml"));
}

// The newcomer's first run: on the demo home the program replays the bundled flight, and the
// reader, target and draw threads bring it to the map, painted in the frame with the aircraft
// symbol over the aircraft's position. Frames at two screen sizes are kept for a person.
TEST_F(ProgramRun, TheDemoHomeReplaysItsFlightOnTheMap) {
    MakeDemoHome();
    struct Case {
        int width;
        int height;
        const char* snapshot;
    };
    for (const Case c :
         {Case{240, 320, "ProgramDemo_240x320"}, Case{480, 640, "ProgramDemo_480x640"}}) {
        SCOPED_TRACE(c.snapshot);
        plat::Screen::SetSize(c.width, c.height);
        bool shown = false;
        const bool started = RunProgram([&](CZelmarApp& app, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            ASSERT_NE(map, nullptr);
            CZelDrawThread* draw = app.GetDrawThread();
            ASSERT_NE(draw, nullptr);
            // Some fixes of the replay shown over a finished render.
            test::When(
                [map, draw] {
                    return map->GetUpdateCount() >= 5 && draw->GetRenderCount() >= 1 &&
                           map->ViewData().fixStatus >= 3;
                },
                [&, map] {
                    map->Update(1, nullptr);
                    const QImage face = test::Picture(map->Widget());
                    EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()), c.snapshot));
                    // The aircraft's position, projected as the map shows it, lies at the aircraft
                    // symbol's centre, and the symbol is drawn there.
                    CSettings* settings = FindGlobal<CSettings>(L"Settings");
                    CMapProfile* profile = nullptr;
                    settings->GetMapProfileOrFirst(profile);
                    ScreenPoint centre;
                    profile->FindSymbol(CMapSym::kIdAirplane)->GetCenter(centre);
                    int px = 0;
                    int py = 0;
                    map->Projection().ToScreen(map->ViewData().longitude, map->ViewData().latitude,
                                               px, py);
                    EXPECT_NEAR(px, centre.x, 1);
                    EXPECT_NEAR(py, centre.y, 1);
                    int dark = 0;
                    for (int y = centre.y - 4; y <= centre.y + 4; ++y) {
                        for (int x = centre.x - 4; x <= centre.x + 4; ++x) {
                            const QRgb p = face.pixel(x, y);
                            dark += qRed(p) + qGreen(p) + qBlue(p) < 150 ? 1 : 0;
                        }
                    }
                    EXPECT_GE(dark, 5);
                    shown = true;
                    ExitThroughTheQuestion(frame);
                },
                frame.Widget(), 20);
        });
        ASSERT_TRUE(started) << m_exitCode;
        EXPECT_TRUE(shown);
        EXPECT_EQ(m_loopCode, 0);
    }
    plat::Screen::SetSize(240, 320);
}

} // namespace
