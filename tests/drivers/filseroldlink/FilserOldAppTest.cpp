#include "drivers/filseroldlink/FilserOldApp.h"
#include "drivers/lx/format/LxWaypointImage.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/FaultSweep.h"
#include "support/Lo4Builder.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

// FilserOldLink's application object against the emulated LO4 recorder, in-process on a fake
// clock (the keep-alive thread runs on its own): the descriptor and capabilities, the flight
// list from a memory made of a public IGC flight, the download to an IGC file, the erase
// request, the waypoint memory there and back, cancel and failing banks, a recorder that
// answers noise, and a port failing at every step of open, list and download.

namespace {

namespace fs = std::filesystem;
using test::LxEmulator;

// The same public flight twice on one day, the second right after the first.
struct TwoFlights {
    TwoFlights() {
        igc = test::ReadFileBytes(test::Fixture("igc_flight.igc"));
        test::Lo4Builder builder;
        builder.Flight(igc);
        second = builder.Cursor();
        builder.Flight(igc);
        memory = builder.Memory();
    }
    std::string igc;
    std::vector<std::uint8_t> memory;
    int second = 0; // the start record of the second flight
};

const TwoFlights& Flights() {
    static const TwoFlights flights;
    return flights;
}

std::vector<std::string> Lines(const std::string& text, char kind) {
    std::vector<std::string> out;
    for (const std::string& line : test::Lo4Builder::Lines(text)) {
        if (!line.empty() && line[0] == kind) {
            out.push_back(line);
        }
    }
    return out;
}

// Progress callback for a cancel in the middle of the second bank: once the first bank is in
// (a third of the memory), the recorder's blocks stop short, so the read keeps polling and
// reporting; the next report is answered with a cancel.
LxEmulator* g_slowDevice = nullptr;
std::atomic<bool> g_cancelled{false};
int CancelInSecondBank(int value, int code) {
    if (code != 0 || !g_slowDevice) {
        return 0;
    }
    if (value == 33) {
        LxEmulator::Faults cut;
        cut.cutBlockAfter = 1000;
        g_slowDevice->SetFaults(cut);
        return 0;
    }
    if (value > 33) {
        g_cancelled = true;
        return -11;
    }
    return 0;
}

const std::set<int> kDefinedCodes = {-1,  -2,  -3,  -4,  -5,    -7,    -8,    -9,    -10,  -11,
                                     -12, -13, -14, -19, -1000, -1001, -1002, -1003, -1004};

class FilserOldAppTest : public ::testing::Test {
protected:
    FilserOldAppTest() {
        auto port = std::make_unique<test::ModelDriverPort>(m_device);
        m_port = port.get();
        m_app = std::make_unique<lx::CFilserOldApp>(std::move(port));
    }
    ~FilserOldAppTest() override {
        m_app.reset();
        g_slowDevice = nullptr;
        g_cancelled = false;
    }
    std::wstring Saved(const wchar_t* name) { return m_app->GetProfileString(name, L"<none>"); }
    int OpenWithFlights() {
        m_device.SetLo4Memory(Flights().memory);
        return m_app->OpenSession(L"intf=COM1:;param=19200bps");
    }
    std::string Request(int flid, const fs::path& file) {
        return "flid=" + std::to_string(flid) + ";file=" + file.string();
    }

    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    LxEmulator m_device{LxEmulator::Kind::Lo4};
    test::ModelDriverPort* m_port = nullptr;
    std::unique_ptr<lx::CFilserOldApp> m_app;
    test::TempDir m_dir;
};

TEST_F(FilserOldAppTest, DescriptorAndCapabilities) {
    EXPECT_EQ(m_app->VersionText(), "desc=LX4000,LX500,LX5000,LX400 (LO4 logger)\r\n"
                                    "param=AUTO,38400bps,19200bps,9600bps,4800bps,2400bps\r\n"
                                    "intf=AUTO,COMx\r\ndefintf=AUTO\r\ndefparam=19200bps");
    const std::vector<std::pair<int, int>> caps = {{2000, 1},   {2001, -1}, {3000, 1},   {3001, 1},
                                                   {3002, 600}, {3003, 8},  {3004, 100}, {3005, 10},
                                                   {3006, 1},   {1234, -1}, {0, -1}};
    for (const auto& [id, value] : caps) {
        EXPECT_EQ(lx::CFilserOldApp::GetCaps(id), value) << id;
    }
    EXPECT_EQ(lx::CFilserOldApp::StringCaps(), "allch=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ \r\n"
                                               "wpoutfmt=name,lat,lon,elev,style,rwdir,freq\r\n");
    EXPECT_EQ(m_app->Status(), -9);
}

TEST_F(FilserOldAppTest, ListsTwoFlightsOfOneDay) {
    ASSERT_EQ(OpenWithFlights(), 0);
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_EQ(Saved(L"FILSEROLDLINK_defintf"), L"COM1:");
    EXPECT_EQ(Saved(L"FILSEROLDLINK_defparam"), L"19200bps");
    EXPECT_EQ(m_port->Bauds().back(), 19200);

    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    const std::string second = std::to_string(Flights().second);
    EXPECT_EQ(list, "flid,file,date,tkf,lnd\r\n"
                    "0,37FfLO41.IGC,15.07.23,13:00:00,13:02:59\r\n" +
                        second + ",37FfLO42.IGC,15.07.23,13:00:00,13:02:59\r\n");
    EXPECT_EQ(m_device.Commands(), (std::vector<std::uint8_t>{0x30, 0x31, 0x32}));

    // The list is kept while the link is up: no second read.
    std::string again;
    ASSERT_EQ(m_app->FlightList(again), 0);
    EXPECT_EQ(again, list);
    EXPECT_EQ(m_device.Commands().size(), 3u);
}

TEST_F(FilserOldAppTest, DownloadWritesTheIgcFile) {
    ASSERT_EQ(OpenWithFlights(), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    const fs::path file = m_dir / "37FfLO42.IGC";
    std::string igc;
    ASSERT_EQ(m_app->ReadFlight(Request(Flights().second, file), igc), 0);
    EXPECT_EQ(igc.rfind("AFILLO4\r\nHFDTE150723\r\n", 0), 0u) << igc.substr(0, 200);
    EXPECT_EQ(test::ReadFileBytes(file), igc);
    // Every fix of the flight it was made from, at its time and place.
    const std::vector<std::string> got = Lines(igc, 'B');
    const std::vector<std::string> want = Lines(Flights().igc, 'B');
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].substr(0, 25), want[i].substr(0, 25)) << i;
    }
    // Without a file name only the text comes back.
    std::string text;
    ASSERT_EQ(m_app->ReadFlight("flid=0", text), 0);
    EXPECT_EQ(text, igc);
}

TEST_F(FilserOldAppTest, OnlyTheStartOfAListedFlightIsAFlight) {
    ASSERT_EQ(OpenWithFlights(), 0);
    const fs::path file = m_dir / "X.IGC";
    std::string text = "untouched";
    // No list read yet.
    EXPECT_EQ(m_app->ReadFlight(Request(0, file), text), -1001);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    for (const std::string& request :
         {std::string("flid=-1"), std::string("flid=6144"), std::string("flid=1"),
          "flid=" + std::to_string(Flights().second + 1), std::string("flid=abc"),
          std::string("flid=0x0"), std::string("del_all_flights=1;flid=7")}) {
        EXPECT_EQ(m_app->ReadFlight(request + ";file=" + file.string(), text), -1001) << request;
    }
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(fs::exists(file));
    // An ordinary request that only looks like the erase one: flid 0 by default.
    EXPECT_EQ(m_app->ReadFlight("del_all_flights=1", text), 0);
    EXPECT_FALSE(m_device.Erased());
}

TEST_F(FilserOldAppTest, EraseRequestErasesAndForgetsTheList) {
    ASSERT_EQ(OpenWithFlights(), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    std::string text;
    EXPECT_EQ(m_app->ReadFlight("del_all_flights=", text), 0);
    EXPECT_TRUE(m_device.Erased());
    EXPECT_EQ(m_device.Commands().back(), 0x4C);
    // The list described flights that are gone.
    EXPECT_FALSE(m_app->HoldsFlightList());
    EXPECT_EQ(m_app->ReadFlight("flid=0", text), -1001);

    // A recorder that does not answer the erase: its result is reported.
    LxEmulator::Faults quiet;
    quiet.silent = true;
    m_device.SetFaults(quiet);
    EXPECT_EQ(m_app->ReadFlight("del_all_flights=", text), -9);
}

TEST_F(FilserOldAppTest, WaypointsGoThereAndBack) {
    ASSERT_EQ(OpenWithFlights(), 0);
    const std::string zmp = "name,lat,lon,elev,style,rwdir,freq\r\n"
                            "HOME,4730.000N,01130.000E,1000m,5,90,122.500\r\n"
                            "TURN1,4700.500N,01200.250E,500m,1,0,\r\n"
                            "-------Related Tasks------\r\n"
                            "\"T\",\"???\",\"HOME\",\"TURN1\",\"HOME\",\"???\"\r\n";
    ASSERT_EQ(m_app->WriteWaypoints(zmp), 0);
    EXPECT_EQ(m_device.Commands().back(), 0x57);
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(lx::WaypointImageFromText(zmp, image));
    EXPECT_EQ(m_device.WaypointImage(), image);

    std::string back;
    ASSERT_EQ(m_app->ReadWaypoints(back), 0);
    std::string expected;
    ASSERT_TRUE(lx::WaypointTextFromImage(image, expected));
    EXPECT_EQ(back, expected);
    EXPECT_NE(back.find("HOME"), std::string::npos) << back;
    // What came back writes the same memory again.
    ASSERT_EQ(m_app->WriteWaypoints(back), 0);
    EXPECT_EQ(m_device.WaypointImage(), image);
}

TEST_F(FilserOldAppTest, CancelDuringABankReadLeavesTheKeepAliveProbing) {
    ASSERT_EQ(OpenWithFlights(), 0);
    g_slowDevice = &m_device;
    m_app->SetProgress(CancelInSecondBank);
    std::string list;
    EXPECT_EQ(m_app->FlightList(list), -11);
    EXPECT_TRUE(g_cancelled);
    m_app->SetProgress(nullptr);
    m_device.SetFaults({});
    // Stopped at once: no further tries of the bank.
    EXPECT_EQ(m_device.Commands(), (std::vector<std::uint8_t>{0x30, 0x31}));
    EXPECT_FALSE(m_app->HoldsFlightList());

    // The link was given back: the keep-alive thread probes again, and finds the recorder gone.
    const int probes = m_app->Link().ProbeCount();
    EXPECT_TRUE(test::Eventually([&] { return m_app->Link().ProbeCount() > probes; }));
    LxEmulator::Faults quiet;
    quiet.silent = true;
    m_device.SetFaults(quiet);
    EXPECT_TRUE(test::Eventually([&] { return m_app->Status() == -9; }));
}

TEST_F(FilserOldAppTest, ABankThatFailsThreeTimesEndsTheList) {
    ASSERT_EQ(OpenWithFlights(), 0);
    LxEmulator::Faults faults;
    faults.refuse = {0x31};
    m_device.SetFaults(faults);
    std::string list;
    EXPECT_EQ(m_app->FlightList(list), -14);
    EXPECT_EQ(m_device.Commands(), (std::vector<std::uint8_t>{0x30, 0x31, 0x31, 0x31}));
    EXPECT_FALSE(m_app->HoldsFlightList());

    struct Case {
        LxEmulator::Faults faults;
        int result;
    };
    std::vector<Case> cases(2);
    cases[0].faults.badCrc = true;
    cases[0].result = -12;
    cases[1].faults.cutBlockAfter = 1000;
    cases[1].result = -13;
    for (const Case& c : cases) {
        m_device.SetFaults(c.faults);
        EXPECT_EQ(m_app->FlightList(list), c.result);
        EXPECT_FALSE(m_app->HoldsFlightList());
    }
    // Once the recorder answers properly the list comes.
    m_device.SetFaults({});
    EXPECT_EQ(m_app->FlightList(list), 0);
    EXPECT_TRUE(m_app->HoldsFlightList());
}

TEST_F(FilserOldAppTest, ARecorderThatAnswersNoise) {
    LxEmulator::Faults noise;
    noise.garbage = true;
    m_device.SetFaults(noise);
    m_device.SetLo4Memory(Flights().memory);
    EXPECT_EQ(m_app->OpenSession(L"intf=COM1:;param=19200bps"), -9);
    EXPECT_EQ(m_app->Status(), -9);
    EXPECT_EQ(Saved(L"FILSEROLDLINK_defintf"), L"<none>");

    // Noise after a good open: nothing is listed, nothing downloaded.
    m_device.SetFaults({});
    ASSERT_EQ(m_app->OpenSession(L"intf=COM1:;param=19200bps"), 0);
    m_device.SetFaults(noise);
    std::string text;
    EXPECT_EQ(m_app->FlightList(text), -9);
    EXPECT_EQ(m_app->ReadFlight("flid=0", text), -1001);
}

TEST_F(FilserOldAppTest, ALostLinkDropsTheList) {
    ASSERT_EQ(OpenWithFlights(), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    LxEmulator::Faults quiet;
    quiet.silent = true;
    m_device.SetFaults(quiet);
    // The keep-alive thread only says so; the next export drops what it read.
    ASSERT_TRUE(test::Eventually([&] {
        m_app->CheckLinkLost();
        return !m_app->HoldsFlightList();
    }));
    EXPECT_EQ(m_app->Status(), -9);
    std::string text;
    EXPECT_EQ(m_app->ReadFlight("flid=0", text), -1001);

    // Back again: the next list reads the memory anew.
    m_device.SetFaults({});
    ASSERT_TRUE(test::Eventually([&] { return m_app->Status() == 0; }));
    ASSERT_EQ(m_app->FlightList(text), 0);
    EXPECT_EQ(text, list);
    EXPECT_EQ(m_device.Commands().size(), 6u);
}

TEST_F(FilserOldAppTest, AFileThatCannotBeWrittenIsReported) {
    ASSERT_EQ(OpenWithFlights(), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    std::string text;
    EXPECT_EQ(m_app->ReadFlight(Request(0, m_dir / "missing" / "A.IGC"), text), -1002);
    EXPECT_TRUE(text.empty());

    // The file system refuses the bytes (a file size limit): nothing under the name.
    const fs::path file = m_dir / "B.IGC";
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = m_app->ReadFlight(Request(0, file), text);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, -1003);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(fs::exists(file));
    for (const auto& entry : fs::directory_iterator(m_dir.path())) {
        ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST_F(FilserOldAppTest, AnEmptyMemoryListsNothing) {
    m_device.SetLo4Memory(std::vector<std::uint8_t>(test::Lo4Builder::kMemorySize, 0));
    ASSERT_EQ(m_app->OpenSession(L"intf=COM1:;param=19200bps"), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    EXPECT_EQ(list, "flid,file,date,tkf,lnd\r\n");
    std::string text;
    EXPECT_EQ(m_app->ReadFlight("flid=0", text), -1001);
}

TEST_F(FilserOldAppTest, SearchTriesEveryBaudAndStopsAfterTwentyRounds) {
    m_port->SetPresent({});
    EXPECT_EQ(m_app->OpenSession(L"intf=AUTO;param=AUTO;autointf=COM3:"), -10);
    EXPECT_EQ(m_port->OpenAttempts().size(), 20u * 5u);
    EXPECT_EQ(m_app->Status(), -9);

    // A recorder that never answers: each pair is probed for 1.5 s, once per round.
    m_port->SetPresent({L"COM3:"});
    LxEmulator::Faults silent;
    silent.silent = true;
    m_device.SetFaults(silent);
    const std::uint32_t start = m_clock.Now();
    EXPECT_EQ(m_app->OpenSession(L"intf=AUTO;param=AUTO;autointf=COM3:"), -10);
    const std::uint32_t spent = m_clock.Now() - start;
    EXPECT_GE(spent, 100u * 1500u);
    EXPECT_LT(spent, 100u * 1600u);
    // The port is opened once (at 9600 baud), then set to the baud of each pair.
    const std::vector<int>& bauds = m_port->Bauds();
    ASSERT_EQ(bauds.size(), 1u + 100u);
    const std::vector<int> probed(bauds.begin() + 1, bauds.end());
    EXPECT_EQ(std::vector<int>(probed.begin(), probed.begin() + 5),
              (std::vector<int>{38400, 19200, 9600, 4800, 2400}));

    // A recorder on COM3: at 9600 baud only.
    LxEmulator::Faults faults;
    faults.baud = 9600;
    m_device.SetFaults(faults);
    EXPECT_EQ(m_app->OpenSession(L"intf=AUTO;param=AUTO;autointf=COM3:"), 0);
    EXPECT_EQ(m_port->Bauds().back(), 9600);
    EXPECT_EQ(Saved(L"FILSEROLDLINK_AUTO_defintf"), L"COM3:");
    EXPECT_EQ(Saved(L"FILSEROLDLINK_AUTO_defparam"), L"9600");
    EXPECT_EQ(Saved(L"FILSEROLDLINK_defparam"), L"AUTO");
}

// One exchange of open, list and download over a port that fails its n-th operation, once
// (a glitch) or for good (the cable pulled).
struct SweepRun {
    int open = 0, list = 0, download = 0;
    bool fileThere = false;
    long operations = 0;
    bool failed = false;
    std::string igc;
};

SweepRun RunWithFaultAt(long failAt, bool pulled, const fs::path& file) {
    LxEmulator device(LxEmulator::Kind::Lo4);
    device.SetLo4Memory(Flights().memory);
    test::ModelDriverPort model(device);
    auto port = std::make_unique<test::FaultDriverPort>(model);
    if (pulled) {
        port->PullAt(failAt);
    } else {
        port->FailAt(failAt);
    }
    test::FaultDriverPort* fault = port.get();
    SweepRun run;
    {
        lx::CFilserOldApp app(std::move(port));
        // Held by the test: the keep-alive thread makes no probe in between, so the count of
        // operations is the same in every run.
        lx::CLxLink::Transfer hold(app.Link());
        run.open = app.OpenSession(L"intf=COM1:;param=19200bps");
        std::string text;
        run.list = app.FlightList(text);
        run.download = app.ReadFlight("flid=0;file=" + file.string(), run.igc);
        run.operations = fault->Operations();
        run.failed = fault->Failed();
        app.CloseDevice();
    }
    run.fileThere = fs::exists(file);
    return run;
}

TEST(FilserOldFaultSweep, EveryFailureEndsWithADefinedCode) {
    test::RegSandbox registry;
    test::FakeClock clock;
    test::TempDir dir;
    const fs::path file = dir / "37FfLO41.IGC";
    const SweepRun clean = RunWithFaultAt(0, false, file);
    ASSERT_EQ(clean.open, 0);
    ASSERT_EQ(clean.list, 0);
    ASSERT_EQ(clean.download, 0);
    ASSERT_TRUE(clean.fileThere);
    const std::string cleanFile = test::ReadFileBytes(file);
    ASSERT_GT(clean.operations, 5);

    for (bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "cable pulled" : "glitch");
        int failures = 0;
        test::SweepEveryOperation(clean.operations, [&](long n) {
            fs::remove(file);
            const SweepRun run = RunWithFaultAt(n, pulled, file);
            EXPECT_TRUE(run.failed);
            for (int result : {run.open, run.list, run.download}) {
                EXPECT_TRUE(result == 0 || test::IsOneOf(kDefinedCodes, result));
            }
            if (run.download == 0) {
                // The tries got over the fault: the whole flight, nothing less.
                EXPECT_EQ(test::ReadFileBytes(file), cleanFile);
            } else {
                ++failures;
                EXPECT_FALSE(run.fileThere);
                EXPECT_TRUE(run.igc.empty());
            }
        });
        // A pulled cable ends every exchange before the flight is whole.
        EXPECT_GT(failures, 0);
        if (pulled) {
            EXPECT_EQ(failures, clean.operations);
        }
    }
}

} // namespace
