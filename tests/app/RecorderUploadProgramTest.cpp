// ctest-labels: threads
#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "drivers/filserlink/format/LxDeclaration.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/CodePage.h"
#include "platform/os/Screen.h"
#include "support/CamLogBuilder.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "support/emulators/Cai302Emulator.h"
#include "support/emulators/GpsNavEmulator.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/PtyDevice.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

// The pilot declares the task to a flight recorder from the running program: the task dialog
// from the command bar, its Upload button, the upload dialog finding the recorder on the serial
// port through the recorder's plug-in in the program folder, and the recorder holding the
// pilot, the glider and the task afterwards. One run for each recorder family the program
// declares to: an LX recorder (FilserLink), the Cambridge CAI302 (CamLogLink) and GPS-NAV
// (CamNavLink).
namespace {

// The upload dialog's line about the declaration.
std::wstring UploadStatus(QWidget* window) {
    return test::LabelStartingWith(window, L"Declaration");
}

using test::Dispatch;
using test::Press;
using test::WhenModalOver;

namespace fs = std::filesystem;

// One recorder on its pseudo-terminal, with the plug-in the program talks to it through.
struct Recorder {
    std::string plugin;  // file name in the program folder
    const char* build;   // the built plug-in
    std::wstring device; // the device the pilot chose (the plug-in's description)
    std::unique_ptr<test::DeviceModel> model;
    // Runs inside the program before the upload: the recorder's own data.
    std::function<void(CWpContainer&)> prepare = [](CWpContainer&) {};
};

class RecorderUploadProgram : public test::ProgramHomeTest {
protected:
    ~RecorderUploadProgram() override { plat::Screen::SetSize(240, 320); }

    // Starts the recorder on its terminal and installs its plug-in.
    void Use(Recorder recorder) {
        m_recorder = std::move(recorder);
        m_device = std::make_unique<test::PtyDevice>(*m_recorder.model);
        ASSERT_TRUE(m_device->Ok());
        // The program folder as the pilot installs it: the plug-in in a folder only the user
        // may write to, which is what the host trusts.
        ::chmod(m_drivers.path().c_str(), 0700);
        fs::copy_file(m_recorder.build, m_drivers.path() / m_recorder.plugin);
    }

    void Run(const std::string& size);

    Recorder m_recorder;
    std::unique_ptr<test::PtyDevice> m_device;
    test::TempDir m_drivers;
    std::wstring m_status;
    bool m_done = false;
};

void RecorderUploadProgram::Run(const std::string& size) {
    MakeDemoHome();
    test::ProgramRunCodes codes;
    test::ProgramRunOptions options;
    options.driverFolder = plat::AnsiToWide(m_drivers.path().string());
    options.deadlineMs = 300000;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& app, CMainFrame& frame) {
            auto* settings = FindGlobal<CSettings>(L"Settings");
            auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
            auto* task = FindGlobal<CTask>(L"Task");
            if (settings == nullptr || waypoints == nullptr || task == nullptr) {
                ADD_FAILURE() << "the program lacks its parts";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            // What the pilot has set up before: the recorder type, the port it is on, the
            // pilot and the glider, and the task of the day, which the task dialog opens on.
            app.PauseThreads();
            settings->hardware.devDefDevice = m_recorder.device;
            settings->hardware.autoCloseUpload = false;
            settings->ports.Clear();
            settings->ports.Add(plat::AnsiToWide(m_device->Path()));
            settings->loger.pilot.Clear();
            settings->loger.pilot.Add(L"Jane Doe");
            settings->loger.regNum.Clear();
            settings->loger.regNum.Add(L"D-1234");
            settings->loger.cid.Clear();
            settings->loger.cid.Add(L"JD");
            {
                CTaskLock lock;
                task->Clear();
                for (const wchar_t* name : {L"Demo Field", L"Turn 1", L"Turn 2", L"Demo Field"}) {
                    CWp* wp = waypoints->FindByName(name);
                    if (wp == nullptr) {
                        ADD_FAILURE() << "the demo home has no " << plat::WideToAnsi(name);
                        continue;
                    }
                    task->AddPoint(false)->SetFromWaypoint(*wp, true);
                }
                if (CWp* field = waypoints->FindByName(L"Demo Field")) {
                    task->takeoff.SetFromWaypoint(*field, true);
                }
                task->Recalculate();
            }
            m_recorder.prepare(*waypoints);
            app.ResumeThreads();

            WhenModalOver(nullptr, [&](QWidget* taskDialog) {
                EXPECT_TRUE(
                    test::WriteSnapshot(test::Picture(taskDialog), "RecorderUploadTask_" + size));
                test::When(
                    [taskDialog] {
                        const std::wstring s = UploadStatus(QApplication::activeModalWidget());
                        return QApplication::activeModalWidget() != taskDialog &&
                               (s == L"Declaration uploaded." || s.starts_with(L"Declaration not"));
                    },
                    [&, taskDialog] {
                        QWidget* upload = QApplication::activeModalWidget();
                        m_status = UploadStatus(upload);
                        EXPECT_TRUE(test::WriteSnapshot(test::Picture(upload),
                                                        "RecorderUploadDone_" + size));
                        Press(upload, QStringLiteral("Close"));
                        test::When(
                            [taskDialog] {
                                return QApplication::activeModalWidget() == taskDialog;
                            },
                            [&, taskDialog] {
                                Press(taskDialog, QStringLiteral("OK"));
                                m_done = true;
                                test::ExitThroughTheQuestion(frame);
                            });
                    },
                    frame.Widget(), 5);
                Press(taskDialog, QStringLiteral("Upload"));
            });
            ASSERT_TRUE(test::TapButton(frame, 30311));
            Dispatch();
        },
        codes, options);
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_EQ(codes.loop, 0);
    EXPECT_EQ(codes.exit, 0);
}

Recorder LxRecorder() {
    return {"FilserLink.so", ZEL_FILSERLINK, L"Colibri,LX20,LX5000,LX7000,Posigraph",
            std::make_unique<test::LxEmulator>()};
}

TEST_F(RecorderUploadProgram, TheTaskDialogDeclaresTheTaskToAnLxRecorder) {
    plat::Screen::SetSize(240, 320);
    Use(LxRecorder());
    Run("Lx_240x320");
    ASSERT_TRUE(m_done);
    EXPECT_EQ(m_status, L"Declaration uploaded.");

    auto& recorder = static_cast<test::LxEmulator&>(*m_recorder.model);
    std::string text;
    ASSERT_TRUE(lx::DeclarationText(recorder.Declaration(), recorder.ClassBlock(), text));
    EXPECT_NE(text.find("HFPLTPILOT:Jane Doe"), std::string::npos) << text;
    EXPECT_NE(text.find("HFGIDGLIDERID:D-1234"), std::string::npos) << text;
    EXPECT_NE(text.find("HFCIDCOMPETITIONID:JD"), std::string::npos) << text;
    // Takeoff, start, two turn points... each point's name cut to the recorder's eight letters.
    for (const char* name : {"Demo Fie", "Turn 1", "Turn 2"}) {
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    }
}

TEST_F(RecorderUploadProgram, OnALargeScreen) {
    plat::Screen::SetSize(480, 640);
    Use(LxRecorder());
    Run("Lx_480x640");
    ASSERT_TRUE(m_done);
    EXPECT_EQ(m_status, L"Declaration uploaded.");
    // The declaration and its class block.
    EXPECT_EQ(static_cast<test::LxEmulator&>(*m_recorder.model).Writes(), 2);
}

TEST_F(RecorderUploadProgram, TheTaskDialogDeclaresTheTaskToACai302) {
    plat::Screen::SetSize(240, 320);
    Use({"CamLogLink.so", ZEL_CAMLOGLINK, L"Cambridge CAI302",
         std::make_unique<test::Cai302Emulator>()});
    Run("Cai302_240x320");
    ASSERT_TRUE(m_done);
    EXPECT_EQ(m_status, L"Declaration uploaded.");

    auto& recorder = static_cast<test::Cai302Emulator&>(*m_recorder.model);
    std::vector<std::string> names;
    for (const auto& point : recorder.DeclaredPoints()) {
        names.push_back(point.name.substr(0, point.name.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Demo Field", "Turn 1", "Turn 2", "Demo Field"}));
    const std::vector<std::uint8_t> pilot = recorder.PilotRecord();
    EXPECT_EQ(std::string(pilot.begin(), pilot.begin() + 8), "Jane Doe");
}

// The GPS-NAV's own waypoints: the demo field and turn points, as the pilot uploaded them before
// (the recorder declares only points of its list).
std::function<void(CWpContainer&)> GpsNavWaypoints(test::GpsNavEmulator* gpsNav) {
    return [gpsNav](CWpContainer& waypoints) {
        std::vector<std::vector<std::uint8_t>> records;
        int number = 1;
        for (const wchar_t* name : {L"Demo Field", L"Turn 1", L"Turn 2"}) {
            const CWp* wp = waypoints.FindByName(name);
            if (wp == nullptr) {
                continue;
            }
            records.push_back(
                test::GpsNavEmulator::WaypointRecord(wp->lat * 180.0 / M_PI, wp->lon * 180.0 / M_PI,
                                                     400, number++, 1, plat::WideToAnsi(name), ""));
        }
        gpsNav->SetWaypointDatabase("Demo", records);
    };
}

TEST_F(RecorderUploadProgram, TheTaskDialogDeclaresTheTaskToAGpsNav) {
    plat::Screen::SetSize(240, 320);
    Recorder recorder{"CamNavLink.so", ZEL_CAMNAVLINK, L"Cambridge GPS-NAV (Model 10,20 & 25)",
                      std::make_unique<test::GpsNavEmulator>()};
    auto* gpsNav = static_cast<test::GpsNavEmulator*>(recorder.model.get());
    recorder.prepare = GpsNavWaypoints(gpsNav);
    Use(std::move(recorder));
    Run("GpsNav_240x320");
    ASSERT_TRUE(m_done);
    EXPECT_EQ(m_status, L"Declaration uploaded.");
    // The declared row: the recorder's numbers of the field, the turn points and the field.
    const auto row = gpsNav->TaskTable()[0];
    EXPECT_EQ(std::vector<int>(row.begin(), row.begin() + 5), (std::vector<int>{1, 2, 3, 1, 0}));
    // A recorder without flights in it is given the new pilot without a question.
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

// A GPS-NAV holding a flight of another pilot: the new pilot would erase it, so the program
// asks the pilot first (the plug-in asks through the host, never by itself). Yes goes on.
TEST_F(RecorderUploadProgram, AGpsNavWithFlightsAsksBeforeItsLogsAreErased) {
    plat::Screen::SetSize(240, 320);
    Recorder recorder{"CamNavLink.so", ZEL_CAMNAVLINK, L"Cambridge GPS-NAV (Model 10,20 & 25)",
                      std::make_unique<test::GpsNavEmulator>()};
    auto* gpsNav = static_cast<test::GpsNavEmulator*>(recorder.model.get());
    recorder.prepare = GpsNavWaypoints(gpsNav);
    std::vector<std::uint8_t> configuration(test::GpsNavEmulator::kConfigurationSize, 0);
    configuration[0] = 1;
    const std::string otherPilot = "Old Pilot";
    std::copy(otherPilot.begin(), otherPilot.end(), configuration.begin() + 4);
    gpsNav->SetConfiguration(configuration);
    test::CamFix takeoff{.year = 26, .month = 6, .day = 1, .hour = 12};
    test::CamFix landing = takeoff;
    landing.hour = 14;
    gpsNav->AddLog(test::CamLogData({takeoff, landing}),
                   test::CamDirectoryRecord(takeoff, landing, 2));
    Use(std::move(recorder));
    m_boxes.QueueAnswer(plat::IDYES);
    Run("GpsNavAsks_240x320");
    ASSERT_TRUE(m_done);
    EXPECT_EQ(m_status, L"Declaration uploaded.");
    ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.ShownBoxes()[0].text,
              L"Changing GPS-NAV configuration will erase 1 logs stored in recorder, Continue?");
    const std::vector<std::uint8_t> now = gpsNav->Configuration();
    EXPECT_EQ(std::string(now.begin() + 4, now.begin() + 12), "Jane Doe");
}

} // namespace
