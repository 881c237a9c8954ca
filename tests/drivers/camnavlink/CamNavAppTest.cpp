/*
 * Runs the driver through a real application object whose port leads to a scripted model port and
 * from there to an emulated recorder. Each test first sets up the recorder (logs, faults, ports
 * present), then calls the driver and judges it three ways: by the returned code, by the text or
 * files produced, and by the state left in the recorder. The fixture rebuilds the application and
 * its port while the recorder lives on for the whole test, so what one run writes is there for the
 * next. The two sweeps depend on that split: one run without a fault counts the port operations,
 * then the run is repeated with the fault moved from one operation to the next.
 */
#include "drivers/camnavlink/CamNavApp.h"
#include "drivers/camnavlink/format/CamLog.h"
#include "support/CamLogBuilder.h"
#include "support/FakeClock.h"
#include "support/FaultSweep.h"
#include "support/IgcLines.h"
#include "support/IgcReaders.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/GpsNavEmulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// CamNavLink's application object against the emulated GPS-NAV, in-process on a fake clock:
// the session, the flight list and download (read back by other IGC readers), waypoints, tasks
// and the declaration there and back, the erase question, and a port that fails at every step.

namespace {

namespace fs = std::filesystem;
using test::GpsNavEmulator;

// Gives bare names in sorted order, because directory iteration has no defined order and the tests
// pick files by index. The folder must exist, otherwise the iterator throws.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The public flight as the recorder's log, in two parts on the same day.
test::CamLog PublicFlight() {
    return test::CamLogFromIgc(test::ReadFileBytes(test::Fixture("igc_flight.igc")));
}

// Takes up to n fixes starting at `from` and builds a new log of them, so data and directory entry
// both belong to the part. `n` is clamped to what is left: 300 asked from a log of 200 gives 200.
// `from` must not exceed the number of fixes, since the unsigned subtraction would wrap.
test::CamLog Part(const test::CamLog& log, std::size_t from, std::size_t n) {
    const auto begin = log.fixes.begin() + static_cast<std::ptrdiff_t>(from);
    return test::CamLogFromFixes(std::vector<test::CamFix>(
        begin, begin + static_cast<std::ptrdiff_t>(std::min(n, log.fixes.size() - from))));
}

// What the question callback replies, and what it has seen: how often it was asked and with which
// text.
struct Answers {
    int asked = 0;
    int answer = 0;
    std::string text;
};
// Global because the callback is a plain function pointer and has no other way to reach the
// running test.
Answers g_answers;
int Question(const char* text) {
    ++g_answers.asked;
    g_answers.text = text;
    return g_answers.answer;
}

class CamNavAppTest : public ::testing::Test {
protected:
    // The answers outlive a fixture, so they are reset here, or a count from an earlier test would
    // carry over. The three waypoints numbered 1 to 3 are what the declaration tests find their
    // points in.
    CamNavAppTest() {
        g_answers = {};
        Recreate(nullptr);
        m_recorder.SetWaypointDatabase(
            "ALPS", {GpsNavEmulator::WaypointRecord(47.2057, 8.2995, 450, 1, 11, "BUOCHS", "LSZC"),
                     GpsNavEmulator::WaypointRecord(46.7450, 8.0439, 1800, 2, 1, "BRIENZ", ""),
                     GpsNavEmulator::WaypointRecord(46.7333, 7.4600, 1500, 3, 1, "GURNIGEL", "")});
    }
    // A fresh application object, its port straight to the recorder (or through `fault`).
    void Recreate(test::FaultDriverPort** fault) {
        // The old application goes first: its port refers to the model that the next line
        // replaces.
        m_app.reset();
        m_model = std::make_unique<test::ModelDriverPort>(m_recorder);
        if (fault != nullptr) {
            // The application takes ownership of the port, so the raw pointer is handed out before
            // the move. It stays valid until the next Recreate.
            auto port = std::make_unique<test::FaultDriverPort>(*m_model);
            *fault = port.get();
            m_app = std::make_unique<camnav::CCamNavApp>(std::move(port));
        } else {
            // The application wants a port of its own, while the tests go on scripting the model
            // (ports present, open attempts). The forwarding object satisfies both.
            m_app = std::make_unique<camnav::CCamNavApp>(std::make_unique<ModelPortRef>(*m_model));
        }
    }
    int Open() { return m_app->Open(L"intf=COM1:;param=4800bps"); }

    // A port that forwards to the test's model port (which the test keeps).
    class ModelPortRef final : public drv::CDriverPort {
    public:
        explicit ModelPortRef(drv::CDriverPort& inner) : m_inner(inner) {}
        bool Open(const std::wstring& name) override { return m_inner.Open(name); }
        bool SetBaud(int baud) override { return m_inner.SetBaud(baud); }
        bool WriteByte(std::uint8_t byte) override { return m_inner.WriteByte(byte); }
        int ReadByte(std::uint8_t& byte) override { return m_inner.ReadByte(byte); }
        bool Flush() override { return m_inner.Flush(); }
        void Close() override { m_inner.Close(); }
        bool IsOpen() const override { return m_inner.IsOpen(); }
        int OpenError() const override { return m_inner.OpenError(); }
        int InputCount() override { return m_inner.InputCount(); }
        bool PurgeInput() override { return m_inner.PurgeInput(); }

    private:
        // Not owned: the model has to outlive the application that holds this port.
        drv::CDriverPort& m_inner;
    };

    // Declaration order matters here. Members are destroyed in reverse, so the application goes
    // before the model, the model before the recorder, and the registry sandbox is in place before
    // the application is built and until after it is gone.
    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    test::TempDir m_dir;
    GpsNavEmulator m_recorder;
    std::unique_ptr<test::ModelDriverPort> m_model;
    std::unique_ptr<camnav::CCamNavApp> m_app;
};

TEST_F(CamNavAppTest, OpenInfoAndTheFrameValues) {
    // Before the first open the status is -9, the same code Info gives further down once the port
    // is lost.
    EXPECT_EQ(m_app->Status(), -9);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_EQ(m_recorder.LineBaud(), 4800);
    // A successful open stores the interface with its colon and the parameter as given. The
    // version text below reports the same two values as defintf and defparam.
    EXPECT_EQ(m_app->GetProfileString(L"CAI_defintf", L"-"), L"COM1:");
    EXPECT_EQ(m_app->GetProfileString(L"CAI_defparam", L"-"), L"4800bps");
    EXPECT_EQ(m_app->VersionText(), "desc=Cambridge GPS-NAV (Model 10,20 & 25)\r\nparam=4800bps\r\n"
                                    "intf=AUTO,COMx\r\ndefintf=COM1:\r\ndefparam=4800bps");
    std::string info;
    ASSERT_EQ(m_app->Info(info), 0);
    EXPECT_EQ(info, "dev=GPS-NAV\r\nsn=C0YA\r\n");

    // The status stays 0 once connected, a failed open too.
    m_model->SetPresent({});
    // With no port present, opening a named port gives -3, while a search that finds nothing gives
    // -10 in the next test.
    EXPECT_EQ(Open(), -3);
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_EQ(m_app->Info(info), -9);

    EXPECT_EQ(camnav::CCamNavApp::GetCaps(3001), 1);
    EXPECT_EQ(camnav::CCamNavApp::GetCaps(3002), 256);
    EXPECT_EQ(camnav::CCamNavApp::GetCaps(2001), -1);
}

TEST_F(CamNavAppTest, SearchFindsTheRecorderAtTheDefaultBaud) {
    m_model->SetPresent({L"COM5:"});
    ASSERT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM3:,COM5:"), 0);
    // The candidates are tried in the order listed: COM3: fails because it is not present, COM5:
    // answers.
    EXPECT_EQ(m_model->OpenAttempts(), (std::vector<std::wstring>{L"COM3:", L"COM5:"}));
    // A search stores its result under keys of its own, apart from those of a named port, and the
    // baud rate without the "bps".
    EXPECT_EQ(m_app->GetProfileString(L"CAI_AUTO_defintf", L"-"), L"COM5:");
    EXPECT_EQ(m_app->GetProfileString(L"CAI_AUTO_defparam", L"-"), L"4800");
    // A silent recorder is not found.
    m_recorder.SetFaults({.silent = true});
    EXPECT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM5:"), -10);
}

TEST_F(CamNavAppTest, FlightListAndDownloadReadByOtherReaders) {
    const test::CamLog flight = PublicFlight();
    // Keeps both halves useful: even at 41 fixes they would have 20 and 21.
    ASSERT_GT(flight.fixes.size(), 40u);
    const std::size_t half = flight.fixes.size() / 2;
    const test::CamLog first = Part(flight, 0, half);
    const test::CamLog second = Part(flight, half, flight.fixes.size() - half);
    m_recorder.AddLog(first.data, first.directory);
    m_recorder.AddLog(second.data, second.directory);
    ASSERT_EQ(Open(), 0);

    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    const std::vector<std::string> lines = test::TextLines(list);
    // A header line and one line for each of the two logs.
    ASSERT_EQ(lines.size(), 3u) << list;
    EXPECT_EQ(lines[0], "flid,file,date,tkf,lnd,plt");
    EXPECT_TRUE(lines[1].starts_with("1,")) << lines[1];
    EXPECT_NE(lines[1].find("C0YA1.igc"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("C0YA2.igc"), std::string::npos) << lines[2];
    EXPECT_TRUE(lines[1].ends_with(",EMULATED PILOT")) << lines[1];

    // The IGC file under the made name, the raw image beside it under the requested name.
    std::string text = "unchanged";
    const fs::path requested = m_dir / "flight.igc";
    ASSERT_EQ(m_app->ReadFlight("flid=1;file=" + requested.string(), text), 0);
    // The text was filled beforehand so that an empty one proves ReadFlight cleared it; the flight
    // itself goes to the files.
    EXPECT_TRUE(text.empty());
    std::vector<fs::path> files = FilesIn(m_dir.path());
    ASSERT_EQ(files.size(), 2u);
    // Made names start with the year's digit, before the requested name in order.
    EXPECT_EQ(files[1], "flight.cai");
    const fs::path igcPath = m_dir / files[0];
    EXPECT_TRUE(files[0].string().ends_with("C0YA1.igc")) << files[0];

    const std::string igc = test::ReadFileBytes(igcPath);
    EXPECT_TRUE(igc.starts_with("ACAMC0YA\r\n")) << igc.substr(0, 40);
    std::vector<std::uint8_t> image;
    // The raw image is also carried inside the IGC text. Decoding it from there must give the .cai
    // file byte for byte, so the two files cannot drift apart.
    ASSERT_TRUE(camnav::ImageFromLbin(igc, image));
    const std::string cai = test::ReadFileBytes(m_dir / "flight.cai");
    EXPECT_EQ(std::string(image.begin(), image.end()), cai);
    // The log inside the image is the recorder's, unchanged.
    ASSERT_GT(cai.size(), 164 + first.data.size());
    // The log starts at byte 164 of the image. The check above demands a longer image than header
    // and log together, so something has to follow the log too.
    EXPECT_EQ(cai.substr(164, first.data.size()),
              std::string(first.data.begin(), first.data.end()));
    const std::vector<std::string> igcLines = test::TextLines(igc);
    // B records are the position fixes of an IGC file, so their number must match the fixes put
    // into the log.
    const auto bLines = std::count_if(igcLines.begin(), igcLines.end(),
                                      [](const std::string& l) { return l.starts_with("B"); });
    EXPECT_EQ(static_cast<std::size_t>(bLines), first.fixes.size());

    // The outside readers are optional: on a machine without them these checks are passed over and
    // the test still counts.
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(igcPath, static_cast<long>(first.fixes.size())));
    }
    if (test::HasIgcParser()) {
        EXPECT_TRUE(test::IgcStrictAccepts(igcPath));
    }

    // The same log again: the made name takes the next flight number.
    ASSERT_EQ(m_app->ReadFlight("flid=1;file=" + requested.string(), text), 0);
    files = FilesIn(m_dir.path());
    // Three files and not four: the second IGC file gets a new name, but the raw image keeps the
    // requested one and replaces flight.cai.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_TRUE(files[1].string().ends_with("C0YA2.igc")) << files[1];
}

TEST_F(CamNavAppTest, DownloadRefusesWhatIsNotALog) {
    const test::CamLog flight = Part(PublicFlight(), 0, 10);
    m_recorder.AddLog(flight.data, flight.directory);
    ASSERT_EQ(Open(), 0);
    std::string text;
    const std::string file = "file=" + (m_dir / "x.igc").string();
    // One log is stored, so 1 is the sole valid number. Zero, the number just past the end, larger
    // ones, a non-number and a missing flid all end in the same code.
    for (const char* flid : {"flid=0;", "flid=2;", "flid=129;", "flid=130;", "flid=x;", ""}) {
        EXPECT_EQ(m_app->ReadFlight(flid + file, text), -1001) << flid;
    }
    EXPECT_TRUE(FilesIn(m_dir.path()).empty());
    // A folder that cannot take the files: found out before anything is read.
    EXPECT_EQ(m_app->ReadFlight("flid=1;file=" + (m_dir / "missing" / "x.igc").string(), text),
              -1002);
    // No block was sent, so neither the bad numbers nor the missing folder cost a transfer.
    EXPECT_EQ(m_recorder.BlockSendings(), 0);
    // No file asked for: nothing is done.
    EXPECT_EQ(m_app->ReadFlight("flid=1;file=", text), 0);
}

TEST_F(CamNavAppTest, ALogLargerThanTheImageIsNotRead) {
    // The data is 260000 bytes while the directory entry comes from a two-fix log. The refusal has
    // to come before the first block, as the count of sendings at the end shows.
    std::vector<std::uint8_t> huge(260000, 0x11);
    m_recorder.AddLog(huge, Part(PublicFlight(), 0, 2).directory);
    ASSERT_EQ(Open(), 0);
    std::string text;
    EXPECT_EQ(m_app->ReadFlight("flid=1;file=" + (m_dir / "x.igc").string(), text), -1000);
    EXPECT_TRUE(FilesIn(m_dir.path()).empty());
    EXPECT_EQ(m_recorder.BlockSendings(), 0);
}

TEST_F(CamNavAppTest, WaypointsAndTasksThereAndBack) {
    ASSERT_EQ(Open(), 0);
    // Rio covers the southern and western signs. Buochs goes up with style 5 and comes back with
    // 3, whereas the styles of the other three survive.
    const std::string zmp = "name,code,lat,lon,elev,style,desc\r\n"
                            "Buochs,1,4658.450N,00823.950E,450m,5,LSZC\r\n"
                            "Brienz,2,4644.700N,00802.633E,1800m,1,\r\n"
                            "Gurnigel,3,4644.000N,00727.600E,1500m,4,\r\n"
                            "Rio,4,2254.000S,04312.000W,10m,1,south west\r\n"
                            "-------Related Tasks------\r\n"
                            "Task A,,Buochs,Brienz,Gurnigel,Buochs,,\r\n";
    ASSERT_EQ(m_app->WriteWaypoints(zmp), 0);
    // An upload replaces the recorder's list: the three points of the fixture are gone and exactly
    // the four sent remain.
    EXPECT_TRUE(m_recorder.Cleared());
    EXPECT_EQ(m_recorder.DatabaseName().substr(0, 6), "Zelmar");
    ASSERT_EQ(m_recorder.WaypointRecords().size(), 4u);
    // The task names its points in text, the recorder stores their numbers: Buochs, Brienz,
    // Gurnigel, Buochs becomes 1, 2, 3, 1, and the rest of the nine entries are zero.
    EXPECT_EQ((m_recorder.TaskTable()[0]), (std::array<std::uint8_t, 9>{1, 2, 3, 1}));

    std::string read;
    ASSERT_EQ(m_app->ReadWaypoints(read), 0);
    const std::vector<std::string> lines = test::TextLines(read);
    // Header, four waypoints, the separator and one task.
    ASSERT_EQ(lines.size(), 7u) << read;
    EXPECT_EQ(lines[0], "name,code,lat,lon,elev,style,desc");
    // The recorder keeps positions in steps of 360 / 2^24 degree: a thousandth of a minute may
    // move once; what was read comes back unchanged below.
    EXPECT_TRUE(lines[1] == "Buochs,1,4658.450N,00823.950E,450m,3,LSZC" ||
                lines[1] == "Buochs,1,4658.450N,00823.951E,450m,3,LSZC")
        << lines[1];
    EXPECT_EQ(lines[2], "Brienz,2,4644.700N,00802.633E,1800m,1,");
    EXPECT_EQ(lines[3], "Gurnigel,3,4644.000N,00727.600E,1500m,4,");
    EXPECT_EQ(lines[4], "Rio,4,2254.000S,04312.000W,10m,1,south west");
    EXPECT_EQ(lines[5], "-------Related Tasks------");
    EXPECT_EQ(lines[6], "Task A,,Buochs,Brienz,Gurnigel,Buochs,,");

    // What was read goes up again unchanged.
    ASSERT_EQ(m_app->WriteWaypoints(read), 0);
    std::string again;
    ASSERT_EQ(m_app->ReadWaypoints(again), 0);
    // The first trip may round a position, a second must not move it further, or repeated reading
    // and writing would make points creep.
    EXPECT_EQ(again, read);
}

TEST_F(CamNavAppTest, UploadKeepsTheFirst256AndRefusesARouteBeyond) {
    ASSERT_EQ(Open(), 0);
    std::string zmp = "name,code,lat,lon,elev,style,desc\r\n";
    // Minutes of latitude and longitude are taken from i so that no two points coincide: i = 61
    // gives 4601.000N, 00801.000E.
    for (int i = 1; i <= 300; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "WP%03d,%d,46%02d.000N,008%02d.000E,500m,1,\r\n", i, i,
                      i % 60, i / 60);
        zmp += line;
    }
    std::string routed = zmp + "-------Related Tasks------\r\nT,,WP001,WP257,WP002,,\r\n";
    // WP257 is the first point past the limit, so the task cannot be resolved. The waypoints are
    // already in the recorder by then: the call fails, yet 256 records are stored.
    EXPECT_EQ(m_app->WriteWaypoints(routed), -19);
    EXPECT_EQ(m_recorder.WaypointRecords().size(), 256u);
    EXPECT_EQ(m_app->WriteWaypoints("not a waypoint text"), -1002);
}

TEST_F(CamNavAppTest, DeclarationThereAndBack) {
    ASSERT_EQ(Open(), 0);
    // The first C record holds date, time, flight date, task number and the count of turnpoints:
    // the closing 0001 and 02 mean task 1 with two turnpoints, Brienz and Gurnigel, between start
    // and finish. Coordinates are in thousandths of a minute, so 4712342N is 47 degrees 12.342
    // minutes.
    const std::string decl = "HFPLTPILOT:Emulated Pilot\r\n"
                             "HFGTYGLIDERTYPE:ls8\r\n"
                             "HFCIDCOMPETITIONID:em\r\n"
                             "C150723120000000000000102\r\n"
                             "C0000000N00000000E0000TAKEOFF\r\n"
                             "C4712342N00817970EBUOCHS\r\n"
                             "C4644700N00802634EBRIENZ\r\n"
                             "C4643998N00727600EGURNIGEL\r\n"
                             "C4712342N00817970EBUOCHS\r\n"
                             "C0000000N00000000E0000LANDING\r\n";
    m_app->SetQuestion(Question);
    ASSERT_EQ(m_app->WriteDeclaration(decl), 0);
    // The identity differed only in case: nothing asked, the configuration not written.
    EXPECT_EQ(g_answers.asked, 0);
    for (const std::string& c : m_recorder.Commands()) {
        EXPECT_FALSE(c.starts_with("x,")) << c;
    }
    // Takeoff and landing carry zero coordinates and take no place in the table: six point records
    // give four entries.
    EXPECT_EQ((m_recorder.TaskTable()[0]), (std::array<std::uint8_t, 9>{1, 2, 3, 1}));

    std::string read;
    ASSERT_EQ(m_app->ReadDeclaration(read), 0);
    const std::vector<std::string> lines = test::TextLines(read);
    // Three identity lines, the task header, takeoff, four points and landing.
    ASSERT_EQ(lines.size(), 10u) << read;
    EXPECT_EQ(lines[0], "HFPLTPILOT: EMULATED PILOT");
    EXPECT_EQ(lines[1], "HFGTYGLIDERTYPE: LS8");
    EXPECT_EQ(lines[2], "HFCIDCOMPETITIONID: EM");
    // Just the tail is compared: flight date, task number and turnpoint count. The date and time
    // in front are left open.
    EXPECT_TRUE(lines[3].ends_with("000000000102")) << lines[3];
    EXPECT_EQ(lines[4], "C0000000N00000000E0000TAKEOFF    ");
    // The points come back as the recorder's own waypoints, in hundredths of a minute.
    EXPECT_EQ(lines[5], "C4712340N00817970EBUOCHS      ");
    EXPECT_EQ(lines[6], "C4644700N00802630EBRIENZ      ");
    // Stored as 46.7333 degrees, which is 43.998 minutes and rounds to 44.00, hence 4644000 where
    // 4643998 was declared. Point names are padded with blanks to twelve characters.
    EXPECT_EQ(lines[7], "C4644000N00727600EGURNIGEL    ");
    EXPECT_EQ(lines[8], lines[5]);
    EXPECT_EQ(lines[9], "C0000000N00000000E0000LANDING    ");

    // A point that is not in the recorder's list is refused.
    const std::string stranger = "C150723120000000000000000\r\nC0000000N00000000E0000TAKEOFF\r\n"
                                 "C4712342N00817970EBUOCHS\r\nC4500000N00700000EELSEWHERE\r\n"
                                 "C0000000N00000000E0000LANDING\r\n";
    // The same code as for a task that uses a waypoint beyond the limit.
    EXPECT_EQ(m_app->WriteDeclaration(stranger), -19);
}

// `callback` and `answer` are the input. `result` is the code expected from WriteDeclaration, and
// `written` decides which identity and how many logs the recorder must hold afterwards.
struct EraseCase {
    bool callback;
    int answer;
    int result;
    bool written;
};

class EraseQuestion : public CamNavAppTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseQuestion, DecidesWhetherTheConfigurationIsWritten) {
    const EraseCase c = GetParam();
    const test::CamLog log = Part(PublicFlight(), 0, 5);
    // Without a stored log the question would not come up at all.
    m_recorder.AddLog(log.data, log.directory);
    ASSERT_EQ(Open(), 0);
    g_answers.answer = c.answer;
    m_app->SetQuestion(c.callback ? Question : nullptr);
    EXPECT_EQ(m_app->WriteDeclaration("HFPLTPILOT:Jane Doe\r\nHFGTYGLIDERTYPE:ASW 24\r\n"),
              c.result);
    // Pilot and glider type both change, but the question is put once for the whole declaration.
    EXPECT_EQ(g_answers.asked, c.callback ? 1 : 0);
    if (c.callback) {
        EXPECT_EQ(g_answers.text, "Changing GPS-NAV configuration will erase 1 logs stored in "
                                  "recorder, Continue?");
    }
    camnav::CGpsNavConfig config;
    ASSERT_TRUE(camnav::ParseConfiguration(m_recorder.Configuration(), config));
    EXPECT_EQ(camnav::TrimBlanks(config.pilot), c.written ? "Jane Doe" : "EMULATED PILOT");
    EXPECT_EQ(camnav::TrimBlanks(config.gliderType), c.written ? "ASW 24" : "LS8");
    // What the configuration does not change stays.
    EXPECT_EQ(config.interval45, 120);
    // Writing the configuration erases the logs, which is why a refusal must leave both the
    // identity and the log alone.
    EXPECT_EQ(m_recorder.LogCount(), c.written ? 0 : 1);
}

// Answer 1 agrees and 0 refuses. In the last case no callback is set, so its answer of 1 is never
// fetched and the missing callback counts as a refusal.
INSTANTIATE_TEST_SUITE_P(Answers, EraseQuestion,
                         ::testing::Values(EraseCase{true, 1, 0, true},
                                           EraseCase{true, 0, -11, false},
                                           EraseCase{false, 1, -11, false}));

TEST_F(CamNavAppTest, ARecorderWithoutLogsGetsTheNewIdentityWithoutAQuestion) {
    ASSERT_EQ(Open(), 0);
    m_app->SetQuestion(Question);
    EXPECT_EQ(m_app->WriteDeclaration("HFPLTPILOT:Jane Doe\r\n"), 0);
    // The prepared answer is still 0, which would have refused. Success therefore shows that an
    // empty recorder is written without consulting the callback.
    EXPECT_EQ(g_answers.asked, 0);
    camnav::CGpsNavConfig config;
    ASSERT_TRUE(camnav::ParseConfiguration(m_recorder.Configuration(), config));
    EXPECT_EQ(camnav::TrimBlanks(config.pilot), "Jane Doe");
}

TEST_F(CamNavAppTest, DamagedBlocksAreAskedAgain) {
    const test::CamLog log = Part(PublicFlight(), 0, 300);
    m_recorder.AddLog(log.data, log.directory);
    m_recorder.SetFaults({.badBlockSum = true});
    ASSERT_EQ(Open(), 0);
    std::string text;
    // The damaged block is detected by its sum and requested again, so the download completes with
    // its usual two files.
    ASSERT_EQ(m_app->ReadFlight("flid=1;file=" + (m_dir / "f.igc").string(), text), 0);
    EXPECT_EQ(FilesIn(m_dir.path()).size(), 2u);
    // Every block answers badly: the download fails and leaves nothing.
    const fs::path other = m_dir / "other";
    // A folder of its own, since the files of the successful download are still in the first one
    // and would hide leftovers.
    fs::create_directory(other);
    m_recorder.SetFaults({.cutBlockAfter = 100});
    EXPECT_EQ(m_app->ReadFlight("flid=1;file=" + (other / "f.igc").string(), text), -20);
    EXPECT_TRUE(FilesIn(other).empty());
}

TEST_F(CamNavAppTest, CancelDuringABlockReadStopsTheDownload) {
    const test::CamLog log = Part(PublicFlight(), 0, 400);
    m_recorder.AddLog(log.data, log.directory);
    ASSERT_EQ(Open(), 0);
    // The callback lets other codes pass with 0 and returns -11 at code 2001. That value ends the
    // transfer and comes back as the result of ReadFlight.
    m_app->SetProgress([](int, int code) { return code == 2001 ? -11 : 0; });
    std::string text;
    EXPECT_EQ(m_app->ReadFlight("flid=1;file=" + (m_dir / "f.igc").string(), text), -11);
    EXPECT_TRUE(FilesIn(m_dir.path()).empty());
    m_app->SetProgress(nullptr);
}

// A port that fails at each of its operations in turn over open, flight list and download:
// every run ends with one of the driver's codes (or recovers by its retries), and a failed
// download leaves nothing in the folder.
TEST_F(CamNavAppTest, AFailingPortAtEveryStep) {
    const test::CamLog log = Part(PublicFlight(), 0, 120);
    m_recorder.AddLog(log.data, log.directory);
    // Which code appears depends on the operation that fails, so the sweep checks membership and
    // not one exact value.
    const std::set<int> codes = {0, -2, -3, -8, -11, -12, -19, -20, -1000, -1001};
    test::FaultDriverPort* fault = nullptr;
    // Each run gets a fresh application and port, and the failure is armed before Open so that the
    // operations of opening are counted too. The first nonzero code skips the remaining steps.
    const auto run = [&](long failAt, const fs::path& folder) {
        Recreate(&fault);
        fault->FailAt(failAt);
        int result = Open();
        std::string text;
        if (result == 0) {
            result = m_app->FlightList(text);
        }
        if (result == 0) {
            result = m_app->ReadFlight("flid=1;file=" + (folder / "f.igc").string(), text);
        }
        return result;
    };
    // With 0 no operation fails. This run yields the operation count for the sweep and also puts
    // two files into the main folder, so the later runs need folders of their own.
    ASSERT_EQ(run(0, m_dir.path()), 0);
    const long operations = fault->Operations();
    // A floor on the count, so that the sweep cannot pass by covering next to nothing.
    ASSERT_GT(operations, 20);
    int failures = 0;
    test::SweepEveryOperation(operations, [&](long n) {
        const fs::path folder = m_dir / ("run" + std::to_string(n));
        fs::create_directory(folder);
        const int result = run(n, folder);
        EXPECT_TRUE(test::IsOneOf(codes, result));
        if (result != 0) {
            ++failures;
            EXPECT_TRUE(FilesIn(folder).empty());
        } else {
            // A run that got over its fault must be complete: IGC file and raw image, never one
            // alone.
            EXPECT_EQ(FilesIn(folder).size(), 2u);
        }
    });
    // If every run succeeded, the injected faults would not be reaching the driver and the sweep
    // would prove nothing.
    EXPECT_GT(failures, 0);
}

// The same over the uploads: waypoints with a task, then a declaration.
TEST_F(CamNavAppTest, AFailingPortDuringTheUploads) {
    const std::string zmp = "name,code,lat,lon,elev,style,desc\r\n"
                            "A,1,4658.450N,00823.950E,450m,5,\r\n"
                            "B,2,4644.700N,00802.633E,1800m,1,\r\n"
                            "-------Related Tasks------\r\n"
                            "T,,A,B,A,,\r\n";
    const std::string decl = "C150723120000000000000000\r\nC0000000N00000000E0000TAKEOFF\r\n"
                             "C4712342N00817970EBUOCHS\r\nC4644700N00802634EBRIENZ\r\n"
                             "C0000000N00000000E0000LANDING\r\n";
    const std::set<int> codes = {0, -2, -3, -8, -12, -19, -20};
    test::FaultDriverPort* fault = nullptr;
    const auto run = [&](long failAt) {
        Recreate(&fault);
        fault->FailAt(failAt);
        int result = Open();
        if (result == 0) {
            // The declaration comes before the waypoints because its points must be in the
            // recorder's list, and the waypoint upload replaces that list.
            result = m_app->WriteDeclaration(decl);
        }
        if (result == 0) {
            result = m_app->WriteWaypoints(zmp);
        }
        return result;
    };
    ASSERT_EQ(run(0), 0);
    // `fault` still points to the port of the run just made, which lives until the next Recreate,
    // so the count has to be read before the sweep starts.
    const long operations = fault->Operations();
    ASSERT_GT(operations, 20);
    test::SweepEveryOperation(operations,
                              [&](long n) { EXPECT_TRUE(test::IsOneOf(codes, run(n))); });
}

} // namespace
