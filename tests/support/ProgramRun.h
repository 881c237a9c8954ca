#pragma once

#include "app/MainFrame.h"
#include "app/ProgramParts.h"
#include "app/ProgramServices.h"
#include "app/SplashWnd.h"
#include "app/ZelmarApp.h"
#include "platform/gui/window/Application.h"
#include "support/DialogDriving.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace test {

// What the message loop and the shut-down of a program run answered; -100 when they did not run.
struct ProgramRunCodes {
    int loop = -100;
    int exit = -100;
};

// How a test starts the program, where it differs from the program's main.
struct ProgramRunOptions {
    // The folder scanned for driver plug-ins; empty: the program folder, as the program does.
    std::wstring driverFolder;
    // Runs after the program's services are installed and before its parts are made: the place
    // for a test's own stand-in of an interface the program leaves to the platform.
    std::function<void()> beforeStart;
    // A program that does not end would hold the test for good: after this much real time the
    // loop is ended with 99, which the caller's check of the loop's code then fails. Only that
    // guard; nothing is decided by it in a run that ends.
    int deadlineMs = 60000;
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
    if (!app.InitInstance()) {
        codes.exit = app.ExitInstance();
        return false;
    }
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) {
        codes.exit = app.ExitInstance();
        return false;
    }
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (frame->CommandBar().ButtonCount() > 0 && GetAppSplash() == nullptr) {
            ready.stop();
            whileRunning(app, *frame);
        }
    });
    ready.start(1);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    deadline.start(options.deadlineMs);
    codes.loop = application.Run();
    deadline.stop();
    codes.exit = app.ExitInstance();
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
        for (auto* button : question->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Yes")) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no Yes";
        question->close();
    });
    frame.Send(plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
}

} // namespace test
