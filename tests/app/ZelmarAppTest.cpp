// ctest-labels: threads
#include "app/ZelmarApp.h"

#include "app/AppParts.h"
#include "app/ProgramServices.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsStartup.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "core/base/ZelList.h"
#include "live/readers/ReaderThread.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Folders.h"
#include "support/EnvVar.h"
#include "support/Eventually.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The application's start-up and shut-down on a home folder of its own: the registry, the
// documents (where the profile "Default.xml" goes) and the state folder are temporary; message
// boxes are answered by script.
namespace {

// The parts a test gives the application: the plain frame, and a profile choice the test may
// replace by a cancelled or empty one.
class TestParts : public AppParts {
public:
    int LocateProfile(plat::Window* parent, std::wstring& folder, std::wstring& file) override {
        ++profileCalls;
        if (profileResult == 1) {
            return AppParts::LocateProfile(parent, folder, file);
        }
        folder.clear();
        file.clear();
        return profileResult;
    }
    std::unique_ptr<plat::Window> CreateMainFrame() override {
        return frameFails ? nullptr : AppParts::CreateMainFrame();
    }

    int profileResult = 1;
    int profileCalls = 0;
    bool frameFails = false;
};

class ZelmarAppStart : public ::testing::Test {
protected:
    ~ZelmarAppStart() override { plat::MessageQueue::Instance().Dispatch(); }

    // One run of the program: start-up, then (when it started) what the test does while it
    // runs, the settings saved into the profile as the frame does at exit, and the shut-down.
    template <class While> bool Run(While&& whileRunning, bool save = false) {
        CZelmarApp app(m_parts);
        if (!app.InitInstance()) {
            app.ExitInstance();
            m_exitCode = app.GetExitCode();
            return false;
        }
        whileRunning(app);
        if (save) {
            auto* settings = FindGlobal<CSettings>(L"Settings");
            auto* reg = FindGlobal<CZelRegConfig>(L"RegConfig");
            auto* xml = FindGlobal<CZelXmlConfig>(L"XmlConfig");
            EXPECT_EQ(SaveSettingsAtExit(*settings, *reg, xml,
                                         app.GetProfileFolder() + app.GetProfileFile()),
                      SettingsSaved::Profile);
        }
        m_exitCode = app.ExitInstance();
        return true;
    }
    bool Run() {
        return Run([](CZelmarApp&) {});
    }
    // A first run that leaves a profile with these settings.
    template <class Change> void SaveProfile(Change&& change) {
        ASSERT_TRUE(Run([&](CZelmarApp&) { change(*FindGlobal<CSettings>(L"Settings")); }, true));
        m_boxes.Clear();
    }
    static CSettings& Live() { return *FindGlobal<CSettings>(L"Settings"); }
    // The boxes shown. The demo data is not installed beside the test program, which is no
    // error: a start without it shows no box.
    std::vector<plat::ScriptedMessageBoxService::Shown> Boxes() const {
        return m_boxes.ShownBoxes();
    }
    // The boxes shown, one a line (for the failure messages).
    std::string Shown() const {
        std::string all;
        for (const auto& box : Boxes()) {
            all += std::string(box.text.begin(), box.text.end()) + "\n";
        }
        return all;
    }

    test::RegSandbox m_sandbox;
    test::EnvVar m_state{"XDG_STATE_HOME", (m_sandbox.Dir() / "state").string()};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_installBoxes{m_boxes};
    CProgramServices m_services;
    TestParts m_parts;
    int m_exitCode = 0;
};

TEST_F(ZelmarAppStart, AStartRunsAndEndsInOrder) {
    ASSERT_TRUE(Run([](CZelmarApp& app) {
        EXPECT_TRUE(app.IsInitialized());
        EXPECT_EQ(GetApp(), &app);
        EXPECT_TRUE(app.IsXmlUsable());
        EXPECT_EQ(app.GetProfileFile(), L"Default.xml");
        for (const wchar_t* name :
             {L"MapCS", L"TaskCS", L"Symbols", L"RegConfig", L"XmlConfig", L"Settings",
              L"DlgSettings", L"Loger", L"Hardware", L"WpContainer", L"Task", L"EditTask"}) {
            EXPECT_NE(FindGlobalObject(name), nullptr) << std::wstring(name).size();
        }
        ASSERT_NE(app.GetReaderThread(), nullptr);
        ASSERT_NE(app.GetTargetThread(), nullptr);
        ASSERT_NE(app.GetDrawThread(), nullptr);
        EXPECT_EQ(ThreadList().GetCount(), 3);
        // Without a map window the application lets the target and draw threads go itself.
        EXPECT_TRUE(app.AreThreadsResumed());
        EXPECT_EQ(CSettings::ReadRecoverFlag(), 1);
        // Start-up hands over to the frame.
        plat::Message handover;
        EXPECT_TRUE(plat::PeekMessage(handover, app.GetMainFrame()->Handle(), plat::WM_USER + 112,
                                      plat::WM_USER + 112, true));
        EXPECT_EQ(handover.wParam, 0u);
        EXPECT_EQ(handover.lParam, 0);
        app.PauseThreads();
        EXPECT_TRUE(app.IsPaused());
        EXPECT_TRUE(app.GetReaderThread()->IsPaused());
        EXPECT_TRUE(app.GetDrawThread()->IsPaused());
        app.ResumeThreads();
        EXPECT_FALSE(app.IsPaused());
        EXPECT_FALSE(app.GetTargetThread()->IsPaused());
    }));
    EXPECT_EQ(m_exitCode, 0);
    EXPECT_TRUE(Boxes().empty()) << Shown();
    EXPECT_EQ(GetApp(), nullptr);
    EXPECT_EQ(FindGlobalObject(L"Settings"), nullptr);
    EXPECT_EQ(ThreadList().GetCount(), 0);
    // An orderly end leaves nothing to recover.
    EXPECT_EQ(CSettings::ReadRecoverFlag(), 0);
    // The profile's place is in the registry.
    CZelRegConfig reg;
    EXPECT_EQ(reg.GetString(L"Config", L"ConfigFile", L""), L"Default.xml");
    EXPECT_EQ(reg.GetString(L"Language", L"DLL", L""), L"EXE");
}

TEST_F(ZelmarAppStart, CancellingTheProfileChoiceEndsWithMinus3AndNoMessage) {
    m_parts.profileResult = plat::IDCANCEL;
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_exitCode, CZelmarApp::kExitNoProfile);
    EXPECT_EQ(m_exitCode, -3);
    EXPECT_EQ(m_parts.profileCalls, 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(FindGlobalObject(L"Settings"), nullptr);
    EXPECT_EQ(ThreadList().GetCount(), 0);
}

TEST_F(ZelmarAppStart, NoProfileChosenEndsWithMinus3AndItsMessage) {
    m_parts.profileResult = plat::IDOK + 10; // ended otherwise, nothing chosen
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_exitCode, -3);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, L"No configuration file. Terminating...");
    EXPECT_EQ(Boxes()[0].type & plat::MB_ICONSTOP, plat::MB_ICONSTOP);
}

TEST_F(ZelmarAppStart, AFrameThatCannotBeMadeEndsWithMinus4) {
    m_parts.frameFails = true;
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_exitCode, CZelmarApp::kExitNoFrame);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, L"Failed to create main window. Terminating...");
    EXPECT_EQ(m_parts.profileCalls, 0);
}

TEST_F(ZelmarAppStart, ACrashedSettingsLoadAsksAndYesStartsWithTheDefaults) {
    SaveProfile([](CSettings& s) { s.system.dialogTimeout = 4321; });
    // As a load of this profile that never ended leaves it.
    ASSERT_TRUE(CSettings::SetLoadingMarker(L"Default.xml"));
    m_boxes.QueueAnswer(plat::IDYES);
    ASSERT_TRUE(Run([](CZelmarApp&) { EXPECT_EQ(Live().system.dialogTimeout, 10000); }));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kAskResetSettings);
    EXPECT_EQ(Boxes()[0].type & 0xF, plat::MB_YESNO);
    EXPECT_EQ(CSettings::ReadLoadingMarker(), L"");

    // No loads the profile; without the marker nothing is asked.
    m_boxes.Clear();
    ASSERT_TRUE(CSettings::SetLoadingMarker(L"DEFAULT.XML"));
    m_boxes.QueueAnswer(plat::IDNO);
    ASSERT_TRUE(Run([](CZelmarApp&) { EXPECT_EQ(Live().system.dialogTimeout, 4321); }));
    EXPECT_EQ(Boxes().size(), 1u);
    m_boxes.Clear();
    ASSERT_TRUE(Run([](CZelmarApp&) { EXPECT_EQ(Live().system.dialogTimeout, 4321); }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ZelmarAppStart, AFailedConnectionOffersTheSimulatorOnlyForSerialInput) {
    struct Case {
        int reader;
        bool asked;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{3, false}}) {
        SCOPED_TRACE(c.reader);
        SaveProfile([&](CSettings& s) { s.system.reader = c.reader; });
        ASSERT_TRUE(CSettings::SetOpeningPortMarker(L"Default.xml"));
        m_boxes.QueueAnswer(plat::IDYES);
        ASSERT_TRUE(Run([&](CZelmarApp& app) {
            EXPECT_EQ(Live().system.reader, c.asked ? 2 : c.reader);
            EXPECT_EQ(app.GetReaderThread()->GetMode(), c.asked ? 2 : (c.reader == 3 ? 3 : 1));
        }));
        ASSERT_EQ(Boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(Boxes()[0].text, kAskSimulation);
        }
        // The marker goes either way.
        EXPECT_EQ(CSettings::ReadOpeningPortMarker(), L"");
        m_boxes.Clear();
    }
}

TEST_F(ZelmarAppStart, ARunThatDidNotEndInOrderIsRecovered) {
    ASSERT_TRUE(Run([](CZelmarApp& app) { EXPECT_FALSE(app.IsRecovered()); }));
    ASSERT_TRUE(CSettings::WriteRecoverFlag(1));
    ASSERT_TRUE(Run([](CZelmarApp& app) { EXPECT_TRUE(app.IsRecovered()); }));
    EXPECT_EQ(CSettings::ReadRecoverFlag(), 0);
}

TEST(ZelmarAppWaypointFile, NamesAreNormalisedToZmp) {
    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
        bool changed;
    };
    const Case cases[] = {
        {L"/data/Alps_WP.XML", L"/data/Alps.zmp", true},
        {L"/data/Alps_wp.xml", L"/data/Alps.zmp", true},
        {L"/data/Alps.xml", L"/data/Alps.zmp", true},
        {L"/data/points.txt", L"/data/points.zmp", true},
        {L"/data/points.ZMP", L"/data/points.ZMP", false},
        {L"/data/points.zmp", L"/data/points.zmp", false},
        {L"/data.d/points", L"/data.d/points.zmp", true},
        {L"", L"", false},
    };
    for (const Case& c : cases) {
        std::wstring name = c.name;
        EXPECT_EQ(CZelmarApp::NormalizeWaypointFileName(name), c.changed) << name.size();
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(ZelmarAppStart, AnXmlWaypointFileIsLoadedAndSavedAsZmpNext) {
    const std::filesystem::path xml = m_sandbox.Dir() / "Club_WP.XML";
    std::filesystem::copy_file(test::Fixture("waypoints_tasks.xml"), xml);
    const std::filesystem::path zmp = m_sandbox.Dir() / "Club.zmp";
    std::filesystem::copy_file(test::Fixture("waypoints_tasks.zmp"), zmp);
    SaveProfile([&](CSettings& s) { s.system.fileWaypoints = xml.wstring(); });
    ASSERT_TRUE(Run([&](CZelmarApp& app) {
        auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
        EXPECT_GT(waypoints->GetCount(), 0);
        EXPECT_TRUE(waypoints->IsModified());
        EXPECT_EQ(app.GetWaypointFile(), (m_sandbox.Dir() / "Club.zmp").wstring());

        // A zmp file keeps its name and is not marked for saving; a reload runs the same way.
        Live().system.fileWaypoints = zmp.wstring();
        waypoints->SetModified(false);
        app.ReloadNavData();
        EXPECT_GT(waypoints->GetCount(), 0);
        EXPECT_FALSE(waypoints->IsModified());
        EXPECT_EQ(app.GetWaypointFile(), zmp.wstring());
    }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ZelmarAppStart, AWaypointFileThatFailsIsReportedAndStartUpGoesOn) {
    SaveProfile([&](CSettings& s) {
        s.system.fileWaypoints = (m_sandbox.Dir() / "missing.zmp").wstring();
    });
    ASSERT_TRUE(Run([](CZelmarApp& app) { EXPECT_TRUE(app.IsInitialized()); }));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find(L"missing.zmp"), std::wstring::npos);
}

TEST_F(ZelmarAppStart, ADemoFileThatIsThereButBrokenIsReported) {
    // Absent, the demo data is no error (the other tests start without it); present, it is
    // loaded, and a failure is the pilot's to know.
    const std::filesystem::path documents = plat::DocumentsFolder();
    std::filesystem::create_directories(documents);
    test::WriteFileBytes(documents / "demo.zmb", "not an airspace file at all");
    ASSERT_TRUE(Run([](CZelmarApp& app) { EXPECT_TRUE(app.IsInitialized()); }));
    ASSERT_EQ(Boxes().size(), 1u) << Shown();
    EXPECT_NE(Boxes()[0].text.find(L"demo.zmb"), std::wstring::npos);
}

TEST_F(ZelmarAppStart, StoppingAndStartingWithTheReaderKeepsTheReaderObject) {
    ASSERT_TRUE(Run([](CZelmarApp& app) {
        CReaderThread* reader = app.GetReaderThread();
        ASSERT_NE(reader, nullptr);
        app.PauseThreads(); // a stop resumes first, so that nothing waits on a paused thread
        app.StopThreads(true);
        EXPECT_EQ(app.GetReaderThread(), reader);
        EXPECT_EQ(app.GetTargetThread(), nullptr);
        EXPECT_EQ(app.GetDrawThread(), nullptr);
        EXPECT_FALSE(app.IsPaused());
        EXPECT_TRUE(app.AreThreadsResumed());
        EXPECT_EQ(ThreadList().GetCount(), 1);
        // Frozen: the reader runs on without its per-fix update.
        EXPECT_TRUE(reader->GetFlags() & CReaderThread::kFlagFreeze);
        EXPECT_TRUE(reader->IsRunning());
        // Nothing else was stopped for good: no recovery flag cleared.
        EXPECT_EQ(CSettings::ReadRecoverFlag(), 1);

        app.StartThreads(true);
        EXPECT_EQ(app.GetReaderThread(), reader);
        ASSERT_NE(app.GetTargetThread(), nullptr);
        ASSERT_NE(app.GetDrawThread(), nullptr);
        EXPECT_EQ(app.GetTargetThread()->GetName(), L"TargetThread");
        EXPECT_EQ(app.GetDrawThread()->GetName(), L"DrawThread");
        EXPECT_FALSE(reader->GetFlags() & CReaderThread::kFlagFreeze);
        EXPECT_EQ(ThreadList().GetCount(), 3);

        // A full restart makes a new reader.
        app.StopThreads(false);
        EXPECT_EQ(app.GetReaderThread(), nullptr);
        EXPECT_EQ(CSettings::ReadRecoverFlag(), 0);
        app.StartThreads(false);
        EXPECT_NE(app.GetReaderThread(), nullptr);
        EXPECT_EQ(ThreadList().GetCount(), 3);
    }));
}

TEST_F(ZelmarAppStart, TheConsumersFollowTheReadersFixes) {
    SaveProfile([](CSettings& s) {
        s.system.reader = CReaderThread::kModeSimulation;
        s.simReader.lat = 0.8;
        s.simReader.lon = 0.2;
    });
    ASSERT_TRUE(Run([](CZelmarApp& app) {
        // A simulated source publishes about once a second; both consumers take it up, however
        // long a loaded machine takes to start them.
        ASSERT_EQ(app.GetReaderThread()->GetMode(), CReaderThread::kModeSimulation);
        CZelTargetThread* target = app.GetTargetThread();
        CZelDrawThread* draw = app.GetDrawThread();
        EXPECT_TRUE(test::Eventually(
            [&] { return target->GetEventCount() > 0 && draw->GetEventCount() > 0; }));
        EXPECT_GT(target->GetEventCount(), 0u);
        EXPECT_GT(draw->GetEventCount(), 0u);
    }));
}

} // namespace
