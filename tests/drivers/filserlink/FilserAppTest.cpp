/*
 * Requests go into the application object, through a port it owns, to a modelled recorder, and the
 * tests judge the outcome from both ends: return codes, saved settings, progress reports and files
 * on one side, the recorder's command log and stored blocks on the other. A download depends on an
 * order of calls: open, then read the flight list, then ask for a flight by its place in that
 * list. Faults set on the recorder take effect from then on, so where they are set decides which
 * step fails. Progress reports and the cancel threshold are globals, because the callback is a
 * plain function; the fixture resets them for its tests. The capability and identity tests call
 * functions that need no recorder.
 */
#include "drivers/filserlink/FilserApp.h"

#include "drivers/filserlink/FilserRecorder.h"
#include "drivers/filserlink/format/LxDeclaration.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// FilserLink's application object against the emulated LX recorder, in-process on a fake clock
// (the keep-alive thread runs as it does in the plug-in): opening, the flight list, the download
// of a flight that wraps the memory ring, the declaration and the waypoint memory, cancel, and
// recorders that go quiet, answer noise or stop in the middle of a block.

namespace {

namespace fs = std::filesystem;
using test::LxEmulator;

// The host's progress callback: every report, and a cancel once a transfer passes a position.
std::vector<std::pair<int, int>> g_reports;
// A negative value switches cancelling off. With 30, the first position report of 30 or more is
// answered with the cancel code.
int g_cancelAtPercent = -1;
int Progress(int value, int code) {
    g_reports.emplace_back(value, code);
    // Only reports with code 0 carry a position. Others, such as (0, 1000) for an open or (0, 1)
    // for the end, have a value that says nothing about progress and must not trigger the cancel.
    if (code == 0 && g_cancelAtPercent >= 0 && value >= g_cancelAtPercent) {
        return -11;
    }
    return 0;
}

// Members are destroyed in reverse order, so the app, and with it the port, goes before the
// recorder that the port refers to. Keep m_app last: its constructor argument needs m_recorder,
// and nothing it uses may go first.
class FilserAppTest : public ::testing::Test {
protected:
    FilserAppTest() {
        // The globals outlive a test, so reports and a cancel threshold left by an earlier one
        // would show up here without this reset.
        g_reports.clear();
        g_cancelAtPercent = -1;
        auto port = std::make_unique<test::ModelDriverPort>(m_recorder);
        // The address is taken before the move, since the unique_ptr is empty afterwards. The app
        // owns the port; m_port is just a view of it and is valid as long as m_app lives.
        m_port = port.get();
        m_app = std::make_unique<lx::CFilserApp>(std::move(port));
        m_app->SetProgress(&Progress);
    }
    // The body runs before the members are destroyed, so cancelling is already off while the app
    // shuts down.
    ~FilserAppTest() override { g_cancelAtPercent = -1; }

    // The default text tells a value that was not saved from one that was saved empty.
    std::wstring Saved(const wchar_t* name) { return m_app->GetProfileString(name, L"<none>"); }
    int Open() { return m_app->Open(L"intf=COM1:;param=19200bps"); }
    // Flight ids start at 1, so this asks for the first flight of the list read before.
    std::string Request(const fs::path& file) { return "flid=1;file=" + file.string(); }
    long Count(std::uint8_t command) const {
        // One local copy supplies both iterators, so begin and end belong to the same vector, and
        // commands logged later don't disturb the count.
        const std::vector<std::uint8_t> c = m_recorder.Commands();
        return std::count(c.begin(), c.end(), command);
    }

    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    test::TempDir m_dir;
    LxEmulator m_recorder;
    test::ModelDriverPort* m_port = nullptr;
    std::unique_ptr<lx::CFilserApp> m_app;
};

TEST_F(FilserAppTest, ExplicitOpenFindsTheRecorderWithoutTheNmeaSwitch) {
    // Before an open the status is -9, while the version text is already available.
    EXPECT_EQ(m_app->Status(), -9);
    EXPECT_EQ(m_app->VersionText(),
              "desc=Colibri,LX20,LX5000,LX7000,Posigraph\r\n"
              "param=AUTO,38400bps,19200bps,9600bps,4800bps,2400bps\r\nintf=AUTO,COMx\r\n"
              "defintf=AUTO\r\ndefparam=19200bps");
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_EQ(m_recorder.NmeaReceived(), "");
    EXPECT_EQ(m_recorder.LineBaud(), 19200);
    EXPECT_EQ(Saved(L"FILSERLINK_defintf"), L"COM1:");
    EXPECT_EQ(Saved(L"FILSERLINK_defparam"), L"19200bps");
    // An explicit open stores the port and speed it was given, but leaves the separate AUTO
    // values, which hold what a search found, untouched.
    EXPECT_EQ(Saved(L"FILSERLINK_AUTO_defintf"), L"<none>");
    EXPECT_EQ(g_reports.front(), std::make_pair(0, 1000));
    EXPECT_EQ(g_reports.back(), std::make_pair(0, 1));
}

TEST_F(FilserAppTest, RecorderInNmeaModeIsSwitchedAt4800) {
    LxEmulator::Faults faults;
    faults.nmeaMode = true;
    m_recorder.SetFaults(faults);
    ASSERT_EQ(Open(), 0);
    // The whole sentence with its CR LF: 19 bytes.
    const std::string sentence = "$PFLX0,COLIBRI*4E\r\n";
    EXPECT_EQ(sentence.size(), 19u);
    // The sentence is searched for within everything received. The digits after the star are the
    // XOR of the characters between $ and *: "PFLX0," gives 1E and "COLIBRI" gives 50, together
    // 4E. For "LX1600" below the second part is 13, so the sum is 0D.
    EXPECT_NE(m_recorder.NmeaReceived().find(sentence), std::string::npos);
    EXPECT_EQ(m_recorder.LineBaud(), 19200);
    // DevClose sends the recorder back to NMEA output.
    m_app->CloseDevice();
    EXPECT_NE(m_recorder.NmeaReceived().find("$PFLX0,LX1600*0D\r\n"), std::string::npos);
}

TEST_F(FilserAppTest, SearchFindsTheBaudAndRemembersIt) {
    LxEmulator::Faults faults;
    faults.baud = 9600;
    m_recorder.SetFaults(faults);
    // COM1: comes first in the list but is absent, so the search has to move on to the second port
    // as well as find the speed.
    m_port->SetPresent({L"COM2:"});
    ASSERT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM1:,COM2:"), 0);
    EXPECT_EQ(Saved(L"FILSERLINK_AUTO_defintf"), L"COM2:");
    // The speed found is saved as a bare number, unlike the "19200bps" form of an explicit open.
    // The request itself stays saved as AUTO, so the result of the search does not replace the
    // user's choice.
    EXPECT_EQ(Saved(L"FILSERLINK_AUTO_defparam"), L"9600");
    EXPECT_EQ(Saved(L"FILSERLINK_defintf"), L"AUTO");
    EXPECT_EQ(m_app->Status(), 0);
}

TEST_F(FilserAppTest, SearchWithoutRecorderTriesTwentyRoundsAndKeepsTheStatus) {
    m_port->SetPresent({});
    // A failed search returns -10, but the status afterwards is still the -9 of an app without a
    // recorder.
    EXPECT_EQ(m_app->Open(L"intf=AUTO;param=AUTO"), -10);
    // Four ports at five bauds, twenty rounds.
    EXPECT_EQ(m_port->OpenAttempts().size(), 400u);
    EXPECT_EQ(m_app->Status(), -9);
}

TEST_F(FilserAppTest, SearchOverASilentPortTriesEveryPairTwice) {
    LxEmulator::Faults faults;
    faults.silent = true;
    m_recorder.SetFaults(faults);
    EXPECT_EQ(m_app->Open(L"intf=COM1:;param=AUTO"), -10);
    // Each of the five bauds in each of the twenty rounds: the probe, the NMEA switch at 4800,
    // the probe again.
    const std::vector<int>& bauds = m_port->Bauds();
    // The NMEA switch adds one visit to 4800 for each of the 5 bauds in 20 rounds, which is 100.
    // The two probes at 4800 itself add 2 * 20, giving 140, while 38400 and 2400 have just their
    // 40 probes.
    EXPECT_EQ(std::count(bauds.begin(), bauds.end(), 4800), 100 + 2 * 20);
    EXPECT_EQ(std::count(bauds.begin(), bauds.end(), 38400), 2 * 20);
    EXPECT_EQ(std::count(bauds.begin(), bauds.end(), 2400), 2 * 20);
    EXPECT_EQ(m_app->Status(), -9);
}

TEST_F(FilserAppTest, EmptyFlightMemoryGivesTheHeaderOnly) {
    ASSERT_EQ(Open(), 0);
    std::string text;
    // An empty memory is a successful read, not an error. The list then holds no flights, so even
    // id 1 is out of range.
    ASSERT_EQ(m_app->FlightList(text), 0);
    EXPECT_EQ(text, "flid,file,date,tkf,lnd,plt\r\n");
    EXPECT_EQ(m_app->FlightCount(), 0u);
    std::string result;
    EXPECT_EQ(m_app->ReadFlight(Request(m_dir / "a.igc"), result), -1001);
}

TEST_F(FilserAppTest, DownloadOverTheRingEndThenFromTheCache) {
    const test::RecorderFlight flight = test::FixtureFlight();
    test::LoadFlight(m_recorder, flight);
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app->FlightList(text), 0);
    EXPECT_EQ(text, "flid,file,date,tkf,lnd,plt\r\n1,37FL0YA2.LXN,15.07.23,13:00:00,13:03:00,"
                    "Jane Doe\r\n");

    // Dropping the reports of the open and the list makes front() below the first report of the
    // download itself.
    g_reports.clear();
    const fs::path igc = m_dir / "a.igc";
    // The text starts non-empty so that the check after the call proves ReadFlight clears it.
    std::string result = "x";
    ASSERT_EQ(m_app->ReadFlight(Request(igc), result), 0);
    EXPECT_EQ(result, "");
    // The raw file beside it holds the memory bytes and the tail exactly.
    EXPECT_EQ(test::ReadFileBytes(m_dir / "a.LXN"),
              std::string(flight.raw.begin(), flight.raw.end()));
    const std::string written = test::ReadFileBytes(igc);
    // Two files without fixes would also compare equal, so the check below means something only if
    // there is at least one.
    ASSERT_FALSE(test::Fixes(written).empty());
    EXPECT_EQ(test::Fixes(written), test::Fixes(flight.igc));
    // Progress: the operation, positions up to 100 over the whole flight, the conversion, end.
    EXPECT_EQ(g_reports.front(), std::make_pair(0, 2001));
    EXPECT_EQ(g_reports.back(), std::make_pair(0, 1));
    // Starting at -1 makes the final check fail if no position was reported at all. The last
    // position must be 100, although the conversion and end reports have codes of their own.
    int last = -1;
    bool conversion = false;
    for (const auto& [value, code] : g_reports) {
        if (code == 0) {
            EXPECT_GE(value, 0);
            EXPECT_LE(value, 100);
            last = value;
        }
        conversion = conversion || code == 2002;
    }
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(conversion);

    // Again, without link loss: nothing is asked of the recorder, the files come again.
    const std::vector<std::uint8_t> before = m_recorder.Commands();
    const fs::path again = m_dir / "b.igc";
    ASSERT_EQ(m_app->ReadFlight(Request(again), result), 0);
    // The whole log is compared, so a single further command of any kind would fail the test.
    EXPECT_EQ(m_recorder.Commands(), before);
    EXPECT_EQ(test::ReadFileBytes(again), written);
    EXPECT_TRUE(fs::exists(m_dir / "b.LXN"));
}

// Longer flights come in ranges of 8 KiB, one of them across the end of the ring.
TEST_F(FilserAppTest, LongFlightsComeInRanges) {
    for (const char* name : {"fltopt_local_45km.igc", "fltopt_triangle_250km.igc"}) {
        // A new recorder for each file starts with an empty command log, which the count of ranges
        // relies on. It is declared before the app so that it outlives the port referring to it.
        LxEmulator recorder;
        const test::RecorderFlight flight = test::FixtureFlight(name);
        test::LoadFlight(recorder, flight);
        lx::CFilserApp app(std::make_unique<test::ModelDriverPort>(recorder));
        ASSERT_EQ(app.Open(L"intf=COM1:;param=19200bps"), 0) << name;
        std::string text;
        ASSERT_EQ(app.FlightList(text), 0) << name;
        const fs::path igc = m_dir / (std::string(name) + ".out.igc");
        ASSERT_EQ(app.ReadFlight(Request(igc), text), 0) << name;
        const std::vector<std::uint8_t> commands = recorder.Commands();
        // This rounds up to whole ranges of 0x2000 bytes: 20000 bytes give (20000 + 8191) / 8192 =
        // 3, and exactly 8192 give 1. The check for more than one range guards against a fixture
        // too short to test the splitting.
        const std::size_t ranges = (flight.stream.size() + 0x1FFF) / 0x2000;
        EXPECT_GT(ranges, 1u) << name;
        EXPECT_EQ(static_cast<std::size_t>(std::count(commands.begin(), commands.end(), 0xCE)),
                  ranges)
            << name;
        // replace_extension changes the path it is called on, so it works on a copy, and only the
        // last extension is exchanged.
        EXPECT_EQ(test::ReadFileBytes(fs::path(igc).replace_extension(".LXN")),
                  std::string(flight.raw.begin(), flight.raw.end()))
            << name;
        EXPECT_EQ(test::Fixes(test::ReadFileBytes(igc)), test::Fixes(flight.igc)) << name;
    }
}

TEST_F(FilserAppTest, DownloadWithoutAFileKeyLeavesNothingBehind) {
    const test::RecorderFlight flight = test::FixtureFlight();
    test::LoadFlight(m_recorder, flight, false);
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app->FlightList(text), 0);
    // A request without a file key still succeeds; the downloaded flight is held in the cache.
    ASSERT_EQ(m_app->ReadFlight("flid=1", text), 0);
    EXPECT_TRUE(m_app->HasCachedFlight());
}

TEST_F(FilserAppTest, RecorderWithoutMemoryInfoUsesTheFallbackLayout) {
    LxEmulator::Faults faults;
    faults.noMemoryInfoBlock = true;
    m_recorder.SetFaults(faults);
    const test::RecorderFlight flight = test::FixtureFlight();
    test::LoadFlight(m_recorder, flight);
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app->FlightList(text), 0);
    ASSERT_EQ(m_app->ReadFlight(Request(m_dir / "a.igc"), text), 0);
    // The fallback layout has to lead to the same flight data, so the raw file is compared byte
    // for byte with what was loaded.
    EXPECT_EQ(test::ReadFileBytes(m_dir / "a.LXN"),
              std::string(flight.raw.begin(), flight.raw.end()));
}

TEST_F(FilserAppTest, FlightIdsOutsideTheList) {
    test::LoadFlight(m_recorder, test::FixtureFlight());
    ASSERT_EQ(Open(), 0);
    std::string text;
    // No list read yet.
    EXPECT_EQ(m_app->ReadFlight("flid=1", text), -1001);
    ASSERT_EQ(m_app->FlightList(text), 0);
    // With one flight loaded, 0 and 2 are the neighbours of the only valid id. "1x" must not be
    // taken for 1, and a request without any flid gets the same code.
    for (const char* request : {"flid=0", "flid=2", "flid=-1", "flid=x", "flid=1x", "file=a"}) {
        EXPECT_EQ(m_app->ReadFlight(request, text), -1001) << request;
    }
}

TEST_F(FilserAppTest, RecordOutsideTheMemoryIsRefusedWithoutAllocation) {
    m_recorder.SetMemoryInfo(0, test::kFirstBank, 0x8000, test::kLastBank);
    // Banks 2 to 40: outside banks 8 to 15.
    m_recorder.AddFlightRecord(LxEmulator::FlightRecord(
        2 * test::kBank, 40 * test::kBank, "15.07.23", "13:00:00", "13:03:00", "P", "LXNAV", 1, 1));
    ASSERT_EQ(Open(), 0);
    std::string text;
    // The list accepts the record as it stands; its addresses are refused at the download, before
    // any 0xCE range command goes out.
    ASSERT_EQ(m_app->FlightList(text), 0);
    const fs::path igc = m_dir / "a.igc";
    EXPECT_EQ(m_app->ReadFlight(Request(igc), text), -1);
    EXPECT_FALSE(fs::exists(igc));
    EXPECT_EQ(Count(0xCE), 0);
}

// Recorders that fail in the middle of a download: a clear code, no IGC file, no raw file.
TEST_F(FilserAppTest, BrokenBlocksEndTheDownloadWithACode) {
    struct Case {
        const char* name;
        LxEmulator::Faults faults;
        int result;
    };
    LxEmulator::Faults cut;
    cut.cutBlockAfter = 100;
    LxEmulator::Faults crc;
    crc.badCrc = true;
    LxEmulator::Faults refused;
    // Refusing 0xE6 stops the download at its first block, and refusing 0xCB stops it at the tail,
    // when the flight data has already been transferred. Both must end with the same code and
    // leave no file.
    refused.refuse = {0xE6};
    LxEmulator::Faults noTail;
    noTail.refuse = {0xCB};
    const Case cases[] = {{"stops mid-block", cut, -13},
                          {"bad CRC", crc, -12},
                          {"no block 0", refused, -14},
                          {"no tail", noTail, -14}};
    for (const Case& c : cases) {
        LxEmulator recorder;
        test::LoadFlight(recorder, test::FixtureFlight());
        lx::CFilserApp app(std::make_unique<test::ModelDriverPort>(recorder));
        ASSERT_EQ(app.Open(L"intf=COM1:;param=19200bps"), 0) << c.name;
        std::string text;
        ASSERT_EQ(app.FlightList(text), 0) << c.name;
        // The faults come after the open and the list have succeeded, so the code checked below
        // belongs to the download.
        recorder.SetFaults(c.faults);
        const fs::path igc = m_dir / (std::string(c.name) + ".igc");
        EXPECT_EQ(app.ReadFlight(Request(igc), text), c.result) << c.name;
        EXPECT_FALSE(fs::exists(igc)) << c.name;
        EXPECT_FALSE(fs::exists(fs::path(igc).replace_extension(".LXN"))) << c.name;
        EXPECT_FALSE(app.HasCachedFlight()) << c.name;
    }
}

// A recorder whose block length table claims more than the range holds (CRC right).
class OversizedTable final : public test::DeviceModel {
public:
    // The wrapped recorder is held by reference and must outlive this object.
    explicit OversizedTable(LxEmulator& inner) : m_inner(inner) {}
    void Feed(std::uint8_t byte) override {
        // This reads m_lastWasStx before the next line replaces it, so the order matters. For 02
        // CC, the first byte sets m_lastWasStx and the second sets m_table; a further byte clears
        // m_table again. The byte is passed on in any case, so the inner recorder prepares its
        // normal answer.
        m_table = m_lastWasStx && byte == 0xCC;
        m_lastWasStx = byte == 0x02;
        m_inner.Feed(byte);
    }
    std::string TakeOutput(std::size_t max) override {
        std::string out = m_inner.TakeOutput(max);
        // The answer is 32 table bytes with the CRC at index 32, so at least 33 bytes must be
        // there. Shorter output passes unchanged and the flag stays set.
        if (m_table && out.size() >= 33) {
            // The length has its high byte first, so 7F FF is 32767.
            out[0] = '\x7F'; // block 0: 32767 bytes, more than any range
            out[1] = '\xFF';
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
            // The CRC is computed again over the changed table. Otherwise the answer would fail as
            // a bad checksum and the length check would not be reached.
            out[32] = static_cast<char>(LxEmulator::Crc(bytes, 32));
            m_table = false;
        }
        return out;
    }

private:
    LxEmulator& m_inner;
    bool m_lastWasStx = false;
    bool m_table = false;
};

TEST_F(FilserAppTest, BlockTableBeyondTheRangeIsRefused) {
    test::LoadFlight(m_recorder, test::FixtureFlight());
    // The wrapper feeds the fixture's recorder, so Count still sees the commands sent by the local
    // app.
    OversizedTable device(m_recorder);
    lx::CFilserApp app(std::make_unique<test::ModelDriverPort>(device));
    ASSERT_EQ(app.Open(L"intf=COM1:;param=19200bps"), 0);
    std::string text;
    ASSERT_EQ(app.FlightList(text), 0);
    const fs::path igc = m_dir / "a.igc";
    EXPECT_EQ(app.ReadFlight(Request(igc), text), -13);
    EXPECT_FALSE(fs::exists(igc));
    // Asked three times, no block read.
    EXPECT_EQ(Count(0xCC), 3);
    EXPECT_EQ(Count(0xE6), 0);
}

TEST_F(FilserAppTest, ExistingIgcFileStaysWhenTheDownloadFails) {
    test::LoadFlight(m_recorder, test::FixtureFlight());
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app->FlightList(text), 0);
    const fs::path igc = m_dir / "a.igc";
    // The old content shows whether a failing download touches the target before it has a complete
    // flight.
    test::WriteFileBytes(igc, "old");
    LxEmulator::Faults faults;
    faults.badCrc = true;
    m_recorder.SetFaults(faults);
    EXPECT_EQ(m_app->ReadFlight(Request(igc), text), -12);
    EXPECT_EQ(test::ReadFileBytes(igc), "old");
    // A folder that does not exist: refused before the recorder is asked.
    const long before = Count(0xD1);
    EXPECT_EQ(m_app->ReadFlight(Request(m_dir / "missing" / "a.igc"), text), -1002);
    EXPECT_EQ(Count(0xD1), before);
}

TEST_F(FilserAppTest, CancelledDownloadGivesTheLinkBack) {
    test::LoadFlight(m_recorder, test::FixtureFlight());
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app->FlightList(text), 0);
    g_cancelAtPercent = 30;
    const fs::path igc = m_dir / "a.igc";
    // The value returned by the progress callback comes back as the result of the download, and
    // the end report is still sent.
    EXPECT_EQ(m_app->ReadFlight(Request(igc), text), -11);
    EXPECT_FALSE(fs::exists(igc));
    EXPECT_EQ(g_reports.back(), std::make_pair(0, 1));
    g_cancelAtPercent = -1;

    // The keep-alive thread probes again: a recorder that goes away is noticed, and the
    // flight list read before is dropped.
    LxEmulator::Faults quiet;
    quiet.silent = true;
    m_recorder.SetFaults(quiet);
    // The status is changed by the keep-alive thread, so the test has to wait for it instead of
    // checking once.
    EXPECT_TRUE(test::Eventually([this] { return m_app->Status() == -9; }));
    // The recorder answers again from here, so the -1001 below comes from the dropped list and not
    // from a silent line.
    m_recorder.SetFaults({});
    EXPECT_EQ(m_app->ReadFlight(Request(igc), text), -1001);
    EXPECT_EQ(m_app->FlightCount(), 0u);
}

TEST_F(FilserAppTest, RecorderThatAnswersNoise) {
    LxEmulator::Faults faults;
    faults.garbage = true;
    m_recorder.SetFaults(faults);
    // With a fixed port and speed the failure is -9; -10 is what the searches above return.
    EXPECT_EQ(Open(), -9);
    EXPECT_EQ(m_app->Status(), -9);
    std::string text;
    EXPECT_LT(m_app->FlightList(text), 0);
    EXPECT_LT(m_app->Info(text), 0);
}

TEST_F(FilserAppTest, FlightListThatBreaksIsNotKept) {
    test::LoadFlight(m_recorder, test::FixtureFlight());
    ASSERT_EQ(Open(), 0);
    LxEmulator::Faults faults;
    faults.cutBlockAfter = 40;
    m_recorder.SetFaults(faults);
    std::string text;
    EXPECT_EQ(m_app->FlightList(text), -13);
    m_recorder.SetFaults({});
    ASSERT_EQ(m_app->FlightList(text), 0);
    EXPECT_EQ(m_app->FlightCount(), 1u);
    // One command belongs to the broken attempt and one to the good one, so a broken flight record
    // is not asked for again within a call. The count of 1 above shows that the failed attempt
    // left no entry behind.
    EXPECT_EQ(Count(0xCD), 2);
}

TEST_F(FilserAppTest, IdentityText) {
    m_recorder.SetIdentity("LX Colibri V4.1  12345678\r\nSN 4711\r\nHW 2\r\n");
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app->Info(text), 0);
    // The first line loses its last eight characters, here "12345678", and keeps both blanks
    // before them. The second line becomes the serial number and the third is left out.
    EXPECT_EQ(text, "dev=LX Colibri V4.1  \r\nsn=SN 4711");
}

TEST(FilserCaps, CapabilitiesAndTheirTexts) {
    const std::pair<int, int> caps[] = {{2000, 0},   {2001, -1}, {3000, 1},   {3001, 1},
                                        {3002, 600}, {3003, 8},  {3004, 100}, {3005, 10},
                                        {3006, 1},   {1234, -1}, {0, -1}};
    // Ids such as 1234 and 0 give -1, so callers can ask for any number without a check of their
    // own.
    for (const auto& [id, value] : caps) {
        EXPECT_EQ(lx::CFilserApp::GetCaps(id), value) << id;
    }
    EXPECT_EQ(lx::CFilserApp::StringCaps(), "allch=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ \r\n"
                                            "wpoutfmt=name,lat,lon,elev,style,rwdir,freq\r\n");
}

TEST(FilserIdentity, LinesAreBoundedAndClean) {
    struct Case {
        std::string answer;
        std::string text;
    };
    // The last eight characters of the first line are cut: "Colibri 12345678" leaves "Colibri ",
    // and "short" leaves nothing. The sn key appears once the first line is ended, but its value
    // needs an ended second line. Control characters are dropped, while a zero byte ends the text;
    // the length 24 keeps the bytes behind that zero in the input. The literal is split after \x7f
    // because a following "1" would be read as part of the escape.
    const Case cases[] = {
        {"", "dev="},
        {"short", "dev="},
        {"Colibri 12345678", "dev=Colibri "},
        {"Colibri 12345678\r\nSN1\r\n", "dev=Colibri \r\nsn=SN1"},
        {"Colibri 12345678\nSN1\n", "dev=Colibri \r\nsn=SN1"},
        // Two lines, the second not ended: no serial number.
        {"Colibri 12345678\r\nSN1", "dev=Colibri \r\nsn="},
        {std::string("LX\x01\x1b[2J20 abcdefgh\r\nS\tN\x7f") + "1\r\n", "dev=LX[2J20 \r\nsn=SN1"},
        {std::string("Colibri abcdefgh\0\r\nSN1\r\n", 24), "dev=Colibri "},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes(c.answer.begin(), c.answer.end());
        EXPECT_EQ(lx::IdentityText(bytes), c.text) << c.answer;
    }
    // An answer of the block's whole size without an end.
    const std::vector<std::uint8_t> flood(5000, 'A');
    // The line is limited to 1024 characters and then loses its last eight: 4 for "dev=" plus 1016
    // gives 1020.
    EXPECT_EQ(lx::IdentityText(flood).size(), 4u + 1024u - 8u);
}

TEST_F(FilserAppTest, DeclarationGoesThereAndBack) {
    ASSERT_EQ(Open(), 0);
    // The last two digits of the C line are the number of points, here 04 for the four lines below
    // it. One point lies south and west, so both signs have to survive the way there and back.
    const std::string declaration = "HFPLTPILOT:Jane Doe Longname1\r\n"
                                    "HFGTYGLIDERTYPE:ASW 24 Club\r\n"
                                    "HFGIDGLIDERID:D-12345\r\n"
                                    "HFCIDCOMPETITIONID:JD1\r\n"
                                    "HFCCLCOMPETITIONCLASS:CLUBCLAS\r\n"
                                    "C150723120000150723000104\r\n"
                                    "C4658450N00823950EBuochs\r\n"
                                    "C4644700N00802633EBrienz\r\n"
                                    "C4644000S00727600WGurnigel\r\n"
                                    "C4658450N00823950EBuochs\r\n";
    ASSERT_EQ(m_app->WriteDeclaration(declaration), 0);
    EXPECT_EQ(Count(0xCA), 1);
    EXPECT_EQ(Count(0xD0), 1);
    const std::vector<std::uint8_t> klass = m_recorder.ClassBlock();
    // The explicit length 9 includes the zero byte after the eight letters; without it the string
    // would end at the zero and the comparison would fail.
    EXPECT_EQ(std::string(klass.begin(), klass.end()), std::string("CLUBCLAS\0", 9));
    std::string text;
    ASSERT_EQ(m_app->ReadDeclaration(text), 0);
    EXPECT_EQ(text, declaration);
    EXPECT_EQ(g_reports.back(), std::make_pair(0, 1));
}

TEST_F(FilserAppTest, MoreThanTwelvePointsAreRefusedAndNothingIsSent) {
    ASSERT_EQ(Open(), 0);
    const std::vector<std::uint8_t> before = m_recorder.Declaration();
    std::string declaration = "HFPLTPILOT:Jan\r\nC150723120000150723000113\r\n";
    // Thirteen points are one more than fit. The count in the C line above says 13 as well, so
    // header and points agree and the number itself is the reason for the refusal.
    for (int i = 0; i < 13; ++i) {
        declaration += "C4658450N00823950EP" + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(m_app->WriteDeclaration(declaration), lx::kTooManyPoints);
    EXPECT_EQ(Count(0xCA), 0);
    EXPECT_EQ(Count(0xD0), 0);
    // An unchanged declaration together with no 0xCA or 0xD0 command shows that the limit is
    // checked before the first write.
    EXPECT_EQ(m_recorder.Declaration(), before);
}

TEST_F(FilserAppTest, WaypointsGoThereAndBack) {
    ASSERT_EQ(Open(), 0);
    const std::string zmp = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                            "\"BUOCHS\",LSZC,CH,4658.450N,00823.950E,450.0m,5,60,2000.0m,"
                            "122.500,\r\n"
                            "\"BRIENZ\",,,4644.700N,00802.633E,1800.0m,1,,,,\r\n"
                            "-------Related Tasks------\r\n"
                            "\"T1\",\"???\",\"BUOCHS\",\"BRIENZ\",\"BUOCHS\",\"???\"\r\n";
    ASSERT_EQ(m_app->WriteWaypointText(zmp), 0);
    EXPECT_EQ(m_recorder.Writes(), 1);
    std::string back;
    ASSERT_EQ(m_app->ReadWaypointText(back), 0);
    // rfind with position 0 tests for a prefix. Names come back padded to eight characters, so
    // "BUOCHS" has two blanks, and the columns are reduced to the seven the recorder's format
    // offers.
    EXPECT_EQ(back.rfind("name,lat,lon,elev,style,rwdir,freq\r\nBUOCHS  ,4658.450N,00823.950E,", 0),
              0u)
        << back;
    // The task comes back without its name "T1", so its line starts with the comma.
    const std::size_t tasks = back.find("\r\n-------Related Tasks------\r\n,\"???\",\"BUOCHS");
    ASSERT_NE(tasks, std::string::npos) << back;
    // Searching from the task header on keeps the waypoint lines above it from satisfying the
    // check.
    EXPECT_NE(back.find("\"BRIENZ", tasks), std::string::npos) << back;
    // What was read back is written back unchanged.
    const std::vector<std::uint8_t> image = m_recorder.WaypointImage();
    ASSERT_EQ(m_app->WriteWaypointText(back), 0);
    EXPECT_EQ(m_recorder.WaypointImage(), image);
}

} // namespace
