#pragma once

#include "app/CommandBar.h"
#include "app/MainFrame.h"
#include "app/ProgramParts.h"
#include "app/ProgramServices.h"
#include "app/SplashWnd.h"
#include "app/TermSignals.h"
#include "app/ZelmarApp.h"
#include "config/store/ZelXmlConfig.h"
#include "core/codec/Unicode.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/Application.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Folders.h"
#include "support/DialogDriving.h"
#include "support/EnvVar.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "ui/TimeoutDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test {

// What the message loop and the shut-down of a program run answered; -100 when they did not run.
struct ProgramRunCodes {
    int loop = -100;
    int exit = -100;
};

// How a test starts the program, where it differs from the program's main.
struct ProgramRunOptions {
    // The folder scanned for driver plug-ins; empty: the program folder, as the program does.
    std::wstring driverFolder{};
    // Runs after the program's services are installed and before its parts are made: the place
    // for a test's own stand-in of an interface the program leaves to the platform.
    std::function<void()> beforeStart{};
    // A program that does not end would hold the test for good: after this much real time the
    // loop is ended with 99, which the caller's check of the loop's code then fails. Only that
    // guard; nothing is decided by it in a run that ends.
    int deadlineMs = 60000;
    // Runs right after a start-up that succeeded (the program's threads exist), before the
    // message loop: the place to start what feeds the program from outside.
    std::function<void(CZelmarApp&)> afterStart{};
    // Runs once the message loop has ended, before the shut-down: the place to stop a thread
    // of the test that still talks to the program's parts.
    std::function<void()> afterLoop{};
    // Runs after the shut-down (whether or not the start-up succeeded) while the program's own
    // services are still installed: the place to take back a stand-in installed in
    // beforeStart, which puts back the program's answer it replaced while that still lives.
    std::function<void()> afterExit{};
    // A pilot busy flying acknowledges each airspace warning as it shows (Enter, its OK): the
    // demo flight starts inside a control zone, and a warning left open would stand in front
    // of whatever the test drives. Off where the test answers the warnings itself.
    bool acknowledgeAirspaceWarnings = true;
};

// Starts the program in this process as its main starts it: its services, its parts, the
// application object's start-up and the message loop, on whatever home the caller has set up.
// Once the frame is ready (the command bar built, the start-up window gone) `whileRunning(app,
// frame)` runs inside the message loop and is to end the program. False when the start-up
// failed (codes.exit then holds its code).
template <class While>
bool RunProgramAsMain(While&& whileRunning, ProgramRunCodes& codes,
                      const ProgramRunOptions& options = {}) {
    int argc = 1;
    char name[] = "mZelmar";
    char* argv[] = {name, nullptr};
    plat::Application application(argc, argv);
    CProgramServices services;
    if (options.beforeStart) {
        options.beforeStart();
    }
    CProgramParts parts(options.driverFolder);
    CZelmarApp app(parts);
    const auto shutDown = [&] {
        codes.exit = app.ExitInstance();
        if (options.afterExit) {
            options.afterExit();
        }
    };
    if (!app.InitInstance()) {
        shutDown();
        return false;
    }
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) {
        shutDown();
        return false;
    }
    if (options.afterStart) {
        options.afterStart(app);
    }
    CTermSignals termSignals([&app](int) { CTermSignals::CloseProgram(app); });
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (frame->CommandBar().ButtonCount() > 0 && GetAppSplash() == nullptr) {
            ready.stop();
            whileRunning(app, *frame);
        }
    });
    ready.start(1);
    QTimer acknowledge;
    if (options.acknowledgeAirspaceWarnings) {
        QObject::connect(&acknowledge, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal->isVisible() &&
                modal->windowTitle() == QStringLiteral("Airspace warning")) {
                QTest::keyClick(modal, Qt::Key_Return);
            }
        });
        acknowledge.start(5);
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    deadline.start(options.deadlineMs);
    codes.loop = application.Run();
    deadline.stop();
    if (options.afterLoop) {
        options.afterLoop();
    }
    shutDown();
    return true;
}

// Inside the message loop: the exit command as the menu's exit entry sends it, and the exit
// question answered "Yes" once it shows; `look` sees the question first (null when none came).
inline void ExitThroughTheQuestion(CMainFrame& frame, std::function<void(QWidget*)> look = {}) {
    Later([look = std::move(look)] {
        QWidget* question = QApplication::activeModalWidget();
        if (look) {
            look(question);
        }
        if (question == nullptr) {
            ADD_FAILURE() << "no exit question";
            return;
        }
        if (!Click(question, QStringLiteral("Yes"))) {
            ADD_FAILURE() << "no Yes";
            question->close();
        }
    });
    frame.Send(plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
}

// A test of the program run on a home of its own: a registry and a state folder of its own
// (XDG_STATE_HOME, where the recovery files go), message boxes answered by script, and the
// messages a run left behind dispatched when the test ends.
class ProgramHomeTest : public ::testing::Test {
protected:
    // A program started without a receiver asks, once its wait for a fix is over, whether the
    // pilot wants another input; the pilot of these tests keeps the input ("No"), since "Yes"
    // opens the settings sheet and the test's steps would wait behind it. A test that wants
    // "Yes" queues it.
    ProgramHomeTest() {
        m_boxes.AnswerText(L"No data from GPS device. Do you want to select new input?",
                           plat::IDNO);
    }
    ~ProgramHomeTest() override { plat::MessageQueue::Instance().Dispatch(); }

    // The documents folder of the home, where the profiles are looked for first.
    static std::filesystem::path Documents() { return plat::DocumentsFolder(); }

    // A profile in the documents folder with nothing in it but its version.
    static void WriteProfile(const std::string& file) {
        std::filesystem::create_directories(Documents());
        WriteFileBytes(Documents() / file,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n"
                       "\t<Version>\r\n\t\t<VERSION>2.3</VERSION>\r\n\t</Version>\r\n"
                       "</CONFIG>\r\n");
    }

#ifdef ZEL_DEMO_SCRIPT
    // The demo home that scripts/run makes (data/make_demo.py) in the documents folder, with
    // each (from, to) of `edits` replaced once in its profile; a text the profile lacks fails
    // the test.
    static void MakeDemoHome(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        const std::string command =
            "python3 '" ZEL_DEMO_SCRIPT "' '" + Documents().string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        if (edits.empty()) {
            return;
        }
        const std::filesystem::path profile = Documents() / "Default.xml";
        std::ifstream in(profile, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        std::string text = read.str();
        for (const auto& [from, to] : edits) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        WriteFileBytes(profile, text);
    }
#endif

    // The MacCready value a profile file holds: -1 when it holds none, -2 when it cannot be
    // read.
    static double ProfileMc(const std::filesystem::path& file) {
        std::wstring path;
        CZelXmlConfig profile(L"CheckedProfile");
        if (!codec::Utf8ToWide(file.string(), path) || profile.Open(path) == 0) {
            return -2.0;
        }
        return profile.GetDouble(L"FlightProps", L"Mc", -1.0);
    }

    RegSandbox m_sandbox;
    EnvVar m_state{"XDG_STATE_HOME", (m_sandbox.Dir() / "state").string()};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_installBoxes{m_boxes};
};

// The visible button of a window with the text (soft keys are trimmed, mnemonics dropped).
inline QAbstractButton* ButtonWithText(QWidget* window, const QString& text) {
    if (window == nullptr) {
        return nullptr;
    }
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text().remove(QLatin1Char('&')).trimmed() == text) {
            return button;
        }
    }
    return nullptr;
}

// The menu's button of an entry, paging on with "Next>" as the pilot does until it shows.
inline QAbstractButton* MenuEntry(QWidget* menu, const QString& text) {
    for (int page = 0; page < 10; ++page) {
        if (QAbstractButton* button = ButtonWithText(menu, text)) {
            return button;
        }
        QAbstractButton* next = ButtonWithText(menu, QStringLiteral("Next>"));
        if (next == nullptr || !next->isEnabled()) {
            return nullptr;
        }
        QTest::mouseClick(next, Qt::LeftButton);
    }
    return nullptr;
}

// A text of the program for a test's message.
inline std::string Narrow(const std::wstring& text) {
    std::string out;
    codec::AppendUtf8(out, text);
    return out;
}

// The outermost dialog open now (the one the frame's tick goes to), null when it is no Dialog.
template <class Dialog> Dialog* Outer() {
    return dynamic_cast<Dialog*>(CTimeoutDialog::TimedDialog());
}

// Runs the program's posted messages now.
inline void Dispatch() {
    plat::MessageQueue::Instance().Dispatch();
}

// A tap in the middle of the command bar's button of the command; false when the bar has none.
inline bool TapButton(CMainFrame& frame, int command) {
    CCommandBar& bar = frame.CommandBar();
    for (int i = 0; i < bar.ButtonCount(); ++i) {
        if (frame.ButtonCommand(i) != command) {
            continue;
        }
        const ScreenRect r = bar.ButtonRect(i);
        QTest::mouseClick(bar.Widget(), Qt::LeftButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        return true;
    }
    return false;
}

// Presses the button, as a tap does; false (and a failure) when the window has none with that
// text.
inline bool Press(QWidget* window, const QString& text) {
    QAbstractButton* button = ButtonWithText(window, text);
    if (button == nullptr) {
        ADD_FAILURE() << "no \"" << text.toStdString() << "\" in " << TitleOf(window).toStdString();
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Runs `step` with the modal window once one other than `under` is up.
inline void WhenModalOver(QWidget* under, std::function<void(QWidget*)> step) {
    When(
        [under] {
            QWidget* now = QApplication::activeModalWidget();
            return now != nullptr && now != under;
        },
        [step = std::move(step)] { step(QApplication::activeModalWidget()); });
}

// A replay command, as the replay dialog gives it.
inline void Replay(CZelmarApp& app, const wchar_t* command) {
    CReaderThread* reader = app.GetReaderThread();
    if (reader == nullptr) {
        ADD_FAILURE() << "no reader thread";
        return;
    }
    if (CBaseReader* source = reader->LockReader()) {
        source->Command(command);
    }
    reader->UnlockReader();
}

// Whether the replayed flight file has been read to its end.
inline bool ReplayEnded(CZelmarApp& app) {
    CReaderThread* reader = app.GetReaderThread();
    if (reader == nullptr) {
        return false;
    }
    int index = 0;
    int count = 0;
    bool paused = false;
    if (CBaseReader* source = reader->LockReader()) {
        source->GetReplayPosition(index, count, paused);
    }
    reader->UnlockReader();
    return count > 0 && index >= count;
}

} // namespace test
