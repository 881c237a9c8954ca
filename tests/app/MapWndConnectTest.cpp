#include "app/map/MapWnd.h"

#include "ThreadTestSupport.h"
#include "app/MessageDrain.h"
#include "app/ProgramMessages.h"
#include "app/ProgramSettingsApplyLinks.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/TargetSettings.h"
#include "config/symbols/MapSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Clock.h"
#include "platform/os/SerialPort.h"
#include "support/FakeClock.h"
#include "support/InstalledMapSymbols.h"
#include "support/MemConfig.h"
#include "support/PtyPair.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using apptest::kDeg;

// The program's side of the waits, with the start-up texts recorded at the fake clock's time
// and, when asked, a reader that never gets past a given progress or a map already drawn.
class RecordingLinks : public ProgramSettingsApplyLinks {
public:
    struct Text {
        unsigned id;
        std::wstring text;
        std::uint32_t at;
    };

    explicit RecordingLinks(const test::FakeClock& clock) : m_clock(clock) {}

    void SetSplashText(unsigned int stringId, std::wstring_view defaultText) override {
        texts.push_back(Text{stringId, std::wstring(defaultText), m_clock.Now()});
    }
    void CloseSplash() override { closedAt = static_cast<std::int64_t>(m_clock.Now()); }
    void GetReaderStatus(std::wstring& text, int& percent) override {
        text.clear();
        percent = readerPercent;
    }
    bool ReaderThreadExists() override { return true; }
    bool IsMapDrawn() override { return mapDrawn || ProgramSettingsApplyLinks::IsMapDrawn(); }

    std::vector<Text> texts;
    std::int64_t closedAt = -1;
    int readerPercent = 0;
    bool mapDrawn = false;

private:
    const test::FakeClock& m_clock;
};

// The dialogs of the map window, recorded.
struct RecordingHost : MapWndHost {
    bool IsStartupComplete() override { return true; }
    bool AreThreadsResumed() override { return true; }
    void ResumeMapThreads() override {}

    int ShowNotice(unsigned textId, const wchar_t* /*defaultText*/, bool& dontShowAgain) override {
        notices.push_back(textId);
        dontShowAgain = tickDontShow;
        return plat::IDOK;
    }
    void CreateInfoStrip() override { ++infoStrips; }
    void ShowInfo(int id, const std::wstring& title, const std::wstring& text,
                  int percent) override {
        infos.push_back(Info{id, title, text, percent});
    }
    void OfferLanguages() override { ++languageOffers; }
    void ShowAirspaceWarning(int airspace, const CPlaneData& /*plane*/) override {
        warnings.push_back(airspace);
        alarmWhileOpen = settings != nullptr && settings->alarmSoundPlaying.load();
        // A second warning while this one is open is dropped.
        if (window != nullptr) {
            window->Send(msg::kAirspaceWarning, static_cast<plat::WParam>(airspace + 1), 0);
        }
    }
    void RunFlightProperties() override { ++flightProps; }
    void RunSettings(int page) override { settingsPages.push_back(page); }

    struct Info {
        int id;
        std::wstring title;
        std::wstring text;
        int percent;
    };
    bool tickDontShow = false;
    std::vector<unsigned> notices;
    std::vector<Info> infos;
    std::vector<int> warnings;
    std::vector<int> settingsPages;
    int infoStrips = 0;
    int languageOffers = 0;
    int flightProps = 0;
    bool alarmWhileOpen = false;
    CSettings* settings = nullptr;
    plat::Window* window = nullptr;
};

// Sounds recorded instead of played.
struct RecordingSounds : EventSoundLinks {
    void PlaySoundFile(const std::wstring& path, bool loop) override {
        played.push_back(path);
        looped.push_back(loop);
    }
    void StopSound() override { ++stops; }
    std::vector<std::wstring> played;
    std::vector<bool> looped;
    int stops = 0;
};

// A target thread (never started) whose published state a test sets.
class FixSource : public CZelTargetThread {
public:
    void SetPlane(int fixStatus, double time = UnknownValue) {
        CPlaneData plane;
        plane.fixStatus = fixStatus;
        plane.time = time;
        if (fixStatus > 1) {
            plane.latitude = 47.0 * kDeg;
            plane.longitude = 8.0 * kDeg;
        }
        std::lock_guard lock(Lock());
        PlaneDataLocked().CopyFrom(plane);
    }
};

// A reader thread that is never started, in the given mode.
std::unique_ptr<CReaderThread> MakeReader(int mode) {
    ReaderSettings settings;
    settings.reader = mode;
    settings.comParams = L"COM4:9600,N,8,1";
    ReaderServices services;
    services.settings = [settings] { return settings; };
    return std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
}

// A target thread fed by a reader (neither started) of the given kind, shown by the window
// while the object lives.
struct ReaderFed {
    ReaderFed(CMapWnd& window, int mode) : map(window), reader(MakeReader(mode)) {
        reader->AddConsumer(&target);
        map.SetTargetThread(&target);
    }
    ~ReaderFed() {
        map.SetTargetThread(nullptr);
        reader->RemoveAllConsumers();
    }
    ReaderFed(const ReaderFed&) = delete;
    ReaderFed& operator=(const ReaderFed&) = delete;

    // count updates of the window with the fix status (and time).
    void Updates(int count, int status, double time = UnknownValue) {
        target.SetPlane(status, time);
        for (int i = 0; i < count; ++i) {
            map.Update(0, &target);
        }
    }

    CMapWnd& map;
    std::unique_ptr<CReaderThread> reader;
    FixSource target;
};

// The symbol sets and painter of the program, installed before the settings are made.
struct SymbolsInstalled {
    test::InstalledMapSymbols mapSymbols;
};

class MapWndConnectTest : public ::testing::Test {
protected:
    MapWndConnectTest() {
        settings.SetConfig(&store);
        // Only the tests of the waits wait for a fix.
        settings.system.reader = CReaderThread::kModeSimulation;
        host.settings = &settings;
    }
    ~MapWndConnectTest() override {
        map.SetTargetThread(nullptr);
        map.SetDrawThread(nullptr);
        plat::MessageQueue::Instance().RemoveAll(map.Handle());
        SetClockCorrection(0.0);
    }

    void SetUp() override {
        map.SetHost(&host);
        host.window = &map;
        ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
        links.SetMapWindow(map.Handle());
    }

    // The connect sequence as the window runs it on WM_USER+107.
    void Connect() { map.Send(msg::kConnect, 0, 0); }

    std::vector<unsigned> TextIds() const {
        std::vector<unsigned> ids;
        for (const auto& t : links.texts) {
            ids.push_back(t.id);
        }
        return ids;
    }
    std::uint32_t TextAt(unsigned id) const {
        for (const auto& t : links.texts) {
            if (t.id == id) {
                return t.at;
            }
        }
        ADD_FAILURE() << "no text " << id;
        return 0;
    }

    SymbolsInstalled installed;
    apptest::DrawStores stores;
    CSettings& settings = stores.settings;
    test::MemConfig store;
    test::FakeClock clock{1000};
    RecordingLinks links{clock};
    ScopedInstall<SettingsApplyLinks> useLinks{links};
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    RecordingHost host;
    CMapWnd map;
};

// ---- the connect sequence -----------------------------------------------------------------

// Without a fix on the plain serial reader the texts follow each other at the waits' limits:
// 7 s for a reader stuck below 75 %, 8 s for a fix, 15 s for a map; then the pilot is asked
// for another input, and Yes opens the input settings.
TEST_F(MapWndConnectTest, EachWaitEndsAtItsLimit) {
    CZelDrawThread draw; // never started: no map is ever drawn
    draw.Resize(40000.0, 240, 320);
    map.SetDrawThread(&draw);
    settings.system.reader = 0;
    links.readerPercent = 50;
    const std::uint32_t start = clock.Now();
    Connect();

    const std::vector<unsigned> expected{45149, 45150, 45151, 45152};
    EXPECT_EQ(TextIds(), expected);
    ASSERT_EQ(links.texts.size(), 4u);
    EXPECT_EQ(links.texts[0].text, L"Creating reader...");
    EXPECT_EQ(links.texts[1].text, L"Connecting to reader...");
    EXPECT_EQ(links.texts[2].text, L"Waiting for data...");
    EXPECT_EQ(links.texts[3].text, L"Applying navigation data...");
    EXPECT_EQ(TextAt(45149), start);
    EXPECT_EQ(TextAt(45150) - TextAt(45149), 7000u);
    EXPECT_EQ(TextAt(45151) - TextAt(45150), 8000u);
    EXPECT_EQ(TextAt(45152) - TextAt(45151), 15000u);
    EXPECT_EQ(links.closedAt, static_cast<std::int64_t>(TextAt(45152)));
    EXPECT_EQ(host.infoStrips, 1);
    EXPECT_EQ(host.languageOffers, 1);

    // The question comes from the queue, after the sequence.
    EXPECT_TRUE(boxes.ShownBoxes().empty());
    boxes.QueueAnswer(plat::IDYES);
    plat::MessageQueue::Instance().Dispatch();
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text,
              L"No data from GPS device. Do you want to select new input?");
    EXPECT_EQ(boxes.ShownBoxes()[0].type & plat::MB_TYPEMASK, plat::MB_YESNO);
    EXPECT_EQ(host.settingsPages, std::vector<int>{CMapWnd::kInputSettingsPage});

    // No: nothing opens.
    boxes.QueueAnswer(plat::IDNO);
    EXPECT_EQ(map.Send(plat::WM_COMMAND, CMapWnd::kCmdNoData, 0), 1);
    EXPECT_EQ(host.settingsPages.size(), 1u);
    map.SetDrawThread(nullptr);
}

// Only the plain serial reader is waited for; a reader that reports no progress and a map that
// is drawn already are not waited for either; a queued 3-D fix ends the fix wait at once.
TEST_F(MapWndConnectTest, NothingToWaitForGoesStraightThrough) {
    struct Case {
        int reader;
        bool queueFix;
    };
    for (const Case c : {Case{2, false}, Case{3, false}, Case{0, true}}) {
        SCOPED_TRACE(c.reader);
        links.texts.clear();
        boxes.Clear();
        settings.system.reader = c.reader;
        links.readerPercent = 0;
        links.mapDrawn = true;
        CZelDrawThread draw;
        map.SetDrawThread(&draw);
        if (c.queueFix) {
            ASSERT_TRUE(map.Post(msg::kNewData, 3u << msg::kNewDataStatusShift, 0));
        }
        Connect();
        ASSERT_EQ(links.texts.size(), 4u);
        EXPECT_EQ(TextAt(45150), TextAt(45149));
        EXPECT_EQ(TextAt(45151), TextAt(45150));
        // The drawn map is seen at the first look.
        EXPECT_EQ(TextAt(45152) - TextAt(45151), 100u);
        // The queued fix notice was only looked at, then dropped with the others.
        EXPECT_EQ(plat::MessageQueue::Instance().Count(map.Handle(), msg::kNewData, msg::kNewData),
                  0u);
        plat::MessageQueue::Instance().Dispatch();
        EXPECT_TRUE(boxes.ShownBoxes().empty());
        map.SetDrawThread(nullptr);
    }
}

// Until the first sizing has let the threads go, the sequence looks again later.
TEST_F(MapWndConnectTest, WaitsForTheThreadsToBeLetGo) {
    struct NotYet : RecordingHost {
        bool AreThreadsResumed() override { return resumed; }
        bool resumed = false;
    } notYet;
    map.SetHost(&notYet);
    Connect();
    EXPECT_TRUE(links.texts.empty());
    EXPECT_EQ(plat::MessageQueue::Instance().Count(map.Handle(), msg::kConnect, msg::kConnect), 1u);
    notYet.resumed = true;
    plat::MessageQueue::Instance().Dispatch();
    EXPECT_EQ(links.texts.size(), 4u);
    map.SetHost(&host);
}

// The saved target becomes the window's, is remembered in the history, names the nearest
// waypoint as the candidate, and the target thread is asked to take it.
TEST_F(MapWndConnectTest, TheSavedTargetIsTakenUp) {
    CWpContainer waypoints;
    ScopedGlobal waypointsGlobal{waypoints};
    waypoints.AllocSlots(4);
    const double lats[] = {47.5, 47.0, 47.01};
    for (const double lat : lats) {
        CWp* wp = waypoints.AddNew();
        ASSERT_NE(wp, nullptr);
        wp->lat = lat * kDeg;
        wp->lon = 8.0 * kDeg;
    }
    CTargetContainer history;
    ScopedGlobal historyGlobal{history};

    CTargetData saved;
    saved.kind = 1;
    saved.name = L"Saved";
    saved.lat = 47.0 * kDeg + 300.0 / 6370775.0; // 300 m north of the second waypoint
    saved.lon = 8.0 * kDeg;
    ASSERT_TRUE(WriteTarget(settings, saved));

    FixSource target;
    map.SetTargetThread(&target);
    Connect();
    EXPECT_EQ(map.ViewTarget().name, L"Saved");
    EXPECT_NEAR(map.ViewTarget().lat, saved.lat, 1e-9);
    EXPECT_EQ(map.GetCandidateTarget(), 1);
    ASSERT_EQ(history.GetCount(), 1);
    EXPECT_TRUE(target.IsTargetRequested());
    EXPECT_FALSE(target.IsHeld());

    // Without a saved place nothing is remembered and there is no candidate.
    store.DeleteValue(L"Target", std::nullopt);
    Connect();
    EXPECT_UNKNOWN(map.ViewTarget().lat);
    EXPECT_EQ(map.GetCandidateTarget(), -1);
    EXPECT_EQ(history.GetCount(), 1);
    map.SetTargetThread(nullptr);
}

// The file-reader symbol shows only while a file is replayed.
TEST_F(MapWndConnectTest, FileSymbolOnlyForAReplay) {
    for (const int mode : {CReaderThread::kModeFile, CReaderThread::kModeSimulation}) {
        ReaderFed fed(map, mode);
        Connect();
        CMapSym* file = settings.GetProfile(0).FindSymbol(CMapSym::kIdFile);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->IsVisible(), mode == CReaderThread::kModeFile);
        // Applied settings look again.
        file->SetVisible(mode != CReaderThread::kModeFile);
        map.RelayoutSymbols(SettingsChange::kInput);
        EXPECT_EQ(file->IsVisible(), mode == CReaderThread::kModeFile);
    }
}

// ---- notices ------------------------------------------------------------------------------

// The background notice comes until the pilot ticks "do not show again"; then never.
TEST_F(MapWndConnectTest, OneTimeNoticesHonourDoNotShowAgain) {
    settings.system.dsaFlags = 0;
    // Without the program's notice dialog nothing is shown.
    map.SetHost(nullptr);
    EXPECT_EQ(map.Send(msg::kNotice, 1, CMapWnd::kNoticeBackground), CMapWnd::kNoticeNotShown);
    EXPECT_EQ(settings.system.dsaFlags, 0);
    map.SetHost(&host);

    settings.system.dsaFlags = 0;
    EXPECT_EQ(map.Send(msg::kNotice, 1, CMapWnd::kNoticeBackground), plat::IDOK);
    EXPECT_EQ(map.Send(msg::kNotice, 1, CMapWnd::kNoticeBackground), plat::IDOK);
    host.tickDontShow = true;
    EXPECT_EQ(map.Send(msg::kNotice, 1, CMapWnd::kNoticeBackground), plat::IDOK);
    EXPECT_EQ(settings.system.dsaFlags, CMapWnd::kNoticeBackground);
    EXPECT_EQ(map.Send(msg::kNotice, 1, CMapWnd::kNoticeBackground), CMapWnd::kNoticeNotShown);
    EXPECT_EQ(host.notices, (std::vector<unsigned>{45317, 45317, 45317}));
    // The finish-altitude notice has a bit of its own.
    EXPECT_EQ(map.Send(msg::kNotice, 1, CMapWnd::kNoticeFinishAltitude), plat::IDOK);
    EXPECT_EQ(host.notices.back(), 45347u);
    EXPECT_EQ(settings.system.dsaFlags, 3);
    // Other bits show nothing.
    EXPECT_EQ(map.Send(msg::kNotice, 1, 4), CMapWnd::kNoticeNotShown);
    EXPECT_EQ(host.notices.size(), 4u);
}

TEST_F(MapWndConnectTest, NoDataNoticeGoesToTheInfoStrip) {
    map.Send(msg::kNotice, 2, 5);
    EXPECT_TRUE(host.infos.empty());
    map.Send(msg::kNotice, 2, CMapWnd::kInfoNoData);
    ASSERT_EQ(host.infos.size(), 1u);
    EXPECT_EQ(host.infos[0].id, 6);
    EXPECT_EQ(host.infos[0].title, L"Information");
    EXPECT_EQ(host.infos[0].text, L"No GPS data!");
    EXPECT_EQ(host.infos[0].percent, 250);
}

// A leg change makes that task point the target; an index outside the task is ignored.
TEST_F(MapWndConnectTest, LegChangeTargetsThatTaskPoint) {
    CTask& task = stores.task;
    for (const char* name : {"A", "B"}) {
        CTaskPoint* point = task.AddPoint(false);
        ASSERT_NE(point, nullptr);
        point->name = std::wstring(name, name + 1);
        point->lat = 47.0 * kDeg;
        point->lon = (name[0] == 'A' ? 8.0 : 8.5) * kDeg;
    }
    FixSource target;
    map.SetTargetThread(&target);
    map.Send(msg::kNotice, 3, 1);
    EXPECT_EQ(map.ViewTarget().name, L"B");
    EXPECT_TRUE(target.IsTargetRequested());
    for (const plat::LParam outside : {plat::LParam{2}, plat::LParam{-1}}) {
        map.Send(msg::kNotice, 3, outside);
        EXPECT_EQ(map.ViewTarget().name, L"B");
    }
    map.SetTargetThread(nullptr);
}

// ---- airspace warnings ----------------------------------------------------------------------

// One warning dialog at a time, with the alarm looping while it is open.
TEST_F(MapWndConnectTest, OneAirspaceWarningAtATimeWithTheAlarm) {
    RecordingSounds sounds;
    ScopedInstall<EventSoundLinks> useSounds{sounds};
    settings.system.soundAsAlarm = L"/sounds/alarm.wav";
    map.Send(msg::kAirspaceWarning, 7, 0);
    EXPECT_EQ(host.warnings, std::vector<int>{7}); // the second one (8) was dropped
    EXPECT_TRUE(host.alarmWhileOpen);
    EXPECT_FALSE(settings.alarmSoundPlaying.load());
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_TRUE(sounds.looped[0]);
    EXPECT_EQ(sounds.stops, 1);
    EXPECT_FALSE(CMapWnd::IsAirspaceWarningOpen());
    // Closed: the next warning comes again.
    map.Send(msg::kAirspaceWarning, 3, 0);
    EXPECT_EQ(host.warnings, (std::vector<int>{7, 3}));
}

// ---- instruments ----------------------------------------------------------------------------

// An instrument that is identified and then lost: "connected", then "disconnected" with the
// volume unknown.
TEST_F(MapWndConnectTest, DeviceConnectedThenDisconnected) {
    CZelHardware hardware;
    ScopedGlobal hardwareGlobal{hardware};
    settings.instrumentValue = 40;
    map.Send(msg::kHardware, msg::kHardwareIdentified, 0);
    map.Send(msg::kHardware, msg::kHardwareLost, 0);
    ASSERT_EQ(host.infos.size(), 2u);
    const std::wstring name = hardware.GetDisplayName(0) + L" " + hardware.GetDeviceText(0);
    EXPECT_EQ(host.infos[0].id, 4);
    EXPECT_EQ(host.infos[0].percent, 130);
    EXPECT_EQ(host.infos[0].title, L"Information");
    EXPECT_EQ(host.infos[0].text, name + L"\n connected!");
    EXPECT_EQ(host.infos[1].text, name + L"\n disconnected!");
    EXPECT_EQ(settings.instrumentValue, UnknownInt);
    // A device the registry does not know is "Device".
    map.Send(msg::kHardware, msg::kHardwareIdentified, 42);
    EXPECT_EQ(host.infos.back().text, L"Device\n connected!");
}

// Queued instrument notices are handled once; an identification is never lost behind values.
TEST_F(MapWndConnectTest, QueuedInstrumentNoticesAreDrained) {
    ASSERT_TRUE(map.Post(msg::kHardware, msg::kHardwareValues, CZelHardware::kValuesParam));
    ASSERT_TRUE(map.Post(msg::kHardware, msg::kHardwareValues, CZelHardware::kValuesParam));
    map.Send(msg::kHardware, msg::kHardwareIdentified, 3);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(map.Handle(), msg::kHardware, msg::kHardware),
              0u);
    ASSERT_EQ(host.infos.size(), 1u);
    EXPECT_NE(host.infos[0].text.find(L"connected"), std::wstring::npos);

    // A values notice handled with a lost one queued behind it becomes the newest.
    ASSERT_TRUE(map.Post(msg::kHardware, msg::kHardwareLost, 3));
    map.Send(msg::kHardware, msg::kHardwareValues, CZelHardware::kValuesParam);
    ASSERT_EQ(host.infos.size(), 2u);
    EXPECT_NE(host.infos[1].text.find(L"disconnected"), std::wstring::npos);
}

// New instrument values: an unknown MacCready leaves "Mc" alone, and values that are not
// finite or out of range never reach the settings.
TEST_F(MapWndConnectTest, InstrumentValuesAreCheckedBeforeTheSettings) {
    CZelHardware hardware;
    ScopedGlobal hardwareGlobal{hardware};
    settings.flightProps.mc = 1.5;
    settings.flightProps.bugs = 5.0;
    // The registry has nothing yet: every value unknown.
    map.Send(msg::kHardware, msg::kHardwareValues, CZelHardware::kValuesParam);
    EXPECT_UNKNOWN(map.ViewHwData().mc);
    EXPECT_DOUBLE_EQ(settings.flightProps.mc, 1.5);
    EXPECT_DOUBLE_EQ(settings.flightProps.bugs, 5.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Bad {
        double mc, bugs;
    };
    for (const Bad bad : {Bad{nan, nan}, Bad{-1.0, -1.0}, Bad{50.0, 150.0}, Bad{inf, -inf}}) {
        CHwData values;
        values.mc = bad.mc;
        values.bugs = bad.bugs;
        EXPECT_FALSE(ApplyHwDataToSettings(values, settings));
        EXPECT_DOUBLE_EQ(settings.flightProps.mc, 1.5);
        EXPECT_DOUBLE_EQ(settings.flightProps.bugs, 5.0);
    }
}

// A task point tapped while task editing is off is ignored.
TEST_F(MapWndConnectTest, TaskPointTapOnlyWhileEditing) {
    EXPECT_FALSE(map.IsTaskEditing());
    EXPECT_EQ(map.Send(msg::kTaskPointTap, 0, 0), 0);
    EXPECT_TRUE(boxes.ShownBoxes().empty());
}

// ---- the update's duties ------------------------------------------------------------------

// Ten updates without a fix on a serial reader open the port again once; the count starts
// again after it.
TEST_F(MapWndConnectTest, TenUpdatesWithoutAFixReopenTheSerialPort) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", pty.Slave()));
    {
        ReaderFed fed(map, CReaderThread::kModeSerial);
        ASSERT_TRUE(fed.reader->SetMode(CReaderThread::kModeSerial, false));
        fed.Updates(9, 1);
        EXPECT_EQ(map.GetPortResetCount(), 0);
        fed.Updates(1, 1);
        EXPECT_EQ(map.GetPortResetCount(), 1);
        EXPECT_EQ(map.GetNoFixCount(), 0);
        // The port is open again.
        std::wstring text;
        int percent = 0;
        fed.reader->GetStatus(text, percent);
        EXPECT_EQ(percent, CBaseReader::kPercentOpen);
        fed.Updates(9, 1);
        EXPECT_EQ(map.GetPortResetCount(), 1);
        // A fix in between starts the count again.
        fed.Updates(1, 3);
        fed.Updates(1, 1);
        EXPECT_EQ(map.GetPortResetCount(), 1);
    }
    // Other readers are left alone.
    {
        ReaderFed replay(map, CReaderThread::kModeFile);
        replay.Updates(20, 1);
        EXPECT_EQ(map.GetPortResetCount(), 1);
    }
    plat::SerialPort::ResetPortTable();
}

// On a serial reader the flight properties pop up once after ten updates, when asked for.
TEST_F(MapWndConnectTest, FlightPropertiesPopUpOnce) {
    ReaderFed fed(map, CReaderThread::kModeSerial);
    settings.system.autoPopupFlightProps = true;
    fed.Updates(9, 1);
    EXPECT_EQ(host.flightProps, 0);
    fed.Updates(30, 1);
    EXPECT_EQ(host.flightProps, 1);
}

// GPS time corrects the program's clock when the system clock is a little off, never when it
// is days off, and the system clock is never touched.
TEST_F(MapWndConnectTest, GpsTimeCorrectsTheProgramClock) {
    // The system clock is the fake one: it stands still while the window takes its fixes, however
    // long a loaded machine needs for them, so every correction is known to the millisecond.
    const double ms = 1.0 / 86400000.0;
    settings.system.syncClock = true;
    struct Case {
        double offDays;
        bool corrected;
    };
    for (const Case c : {Case{2.0 / 24.0, true}, Case{-2.0 / 24.0, true}, Case{3.0, false}}) {
        SCOPED_TRACE(c.offDays);
        SetClockCorrection(0.0);
        const double system = clock.Utc();
        {
            // Not serial: the clock is left alone, and the serial reader after it counts its
            // 3-D fixes from the start.
            ReaderFed simulation(map, CReaderThread::kModeSimulation);
            simulation.Updates(1, 3, system + 0.5);
            EXPECT_DOUBLE_EQ(GetClockCorrection(), 0.0);
        }
        ReaderFed fed(map, CReaderThread::kModeSerial);
        const double gps = system + c.offDays;
        fed.Updates(1, 3, gps);
        // The system clock goes on as it was.
        EXPECT_DOUBLE_EQ(plat::NowUtcOle(), system);
        if (c.corrected) {
            EXPECT_NEAR(GetClockCorrection(), c.offDays, ms);
            EXPECT_NEAR(NowUtc(), gps, ms);
        } else {
            EXPECT_DOUBLE_EQ(GetClockCorrection(), 0.0);
        }
        // The next look is 3601 3-D fixes later; fixes without 3-D are not counted. The system
        // clock has moved on meanwhile: the new correction is measured from where it is then.
        if (c.offDays == 2.0 / 24.0) {
            clock.Advance(60000);
            const double later = clock.Utc() + 0.5 / 24.0;
            fed.Updates(1, 2, later);
            fed.Updates(CMapWnd::kClockCheckEvery, 3, later);
            EXPECT_NEAR(GetClockCorrection(), c.offDays, ms);
            clock.Advance(60000);
            fed.Updates(1, 3, later);
            EXPECT_NEAR(GetClockCorrection(), 0.5 / 24.0 - 60.0 / 86400.0, ms);
            EXPECT_NEAR(NowUtc(), later, ms);
        }
    }

    // Switched off, the clock is left alone.
    settings.system.syncClock = false;
    SetClockCorrection(0.0);
    ReaderFed simulation(map, CReaderThread::kModeSimulation);
    simulation.Updates(1, 3);
    ReaderFed fed(map, CReaderThread::kModeSerial);
    fed.Updates(1, 3, clock.Utc() + 1.0 / 24.0);
    EXPECT_DOUBLE_EQ(GetClockCorrection(), 0.0);
}

} // namespace

namespace {

// The first sizing lays out the navigation-box row of each profile that arranges its boxes
// itself: from the bottom-left corner along the bottom edge.
TEST_F(MapWndConnectTest, SizingArrangesTheNavigationBoxRow) {
    for (const int automatic : {1, 0}) {
        SCOPED_TRACE(automatic);
        CMapProfile& profile = settings.GetProfile(0);
        profile.autoPlaceNavBoxes = automatic;
        CMapSym* first = nullptr;
        for (int i = 0; i < profile.GetSymbolCount(); ++i) {
            CMapSym* symbol = profile.GetSymbol(i);
            if (symbol != nullptr && symbol->GetId() >= CMapSym::kIdNavBoxFirst &&
                symbol->GetId() <= CMapSym::kIdNavBoxLast) {
                symbol->SetVisible(first == nullptr);
                if (first == nullptr) {
                    first = symbol;
                }
            }
        }
        ASSERT_NE(first, nullptr);
        first->MoveTo(50, 50, 240, 320);
        map.Send(msg::kNotice, 0, 0);
        plat::MessageQueue::Instance().RemoveAll(map.Handle());
        const ScreenRect r = first->GetRect();
        if (automatic != 0) {
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(r.bottom, 320);
        } else {
            EXPECT_EQ(r.left, 50);
            EXPECT_EQ(r.top, 50);
        }
    }
}

} // namespace
