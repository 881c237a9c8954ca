/*
 * Runs the built plug-in from end to end: a test gives the emulated receiver its data, opens a
 * session, calls the driver and compares return codes, result texts, written files and the records
 * that reached the receiver. GpsrLinkHost wires this up by naming the pseudo-terminal COM42 in a
 * sandboxed registry, and it must do so before the plug-in looks for the port. Most tests then go
 * through CDevDriver, while a few call the exported functions directly. Faults and progress
 * callbacks are set just before the call they are meant to disturb or watch. The callbacks keep
 * their counts in globals, which a test resets before it opens.
 */
#include "live/drivers/DevDriver.h"
#include "platform/os/CodePage.h"
#include "platform/os/PortTable.h"
#include "platform/os/Registry.h"
#include "support/IgcReaders.h"
#include "support/PluginFacts.h"
#include "support/PluginHost.h"
#include "support/emulators/GarminEmulator.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The real GpsrLink plug-in: the names it exports, and sessions through the program's driver
// host against an emulated Garmin receiver on a pseudo-terminal, which the plug-in opens as the
// user's serial port COM42.

namespace {

namespace fs = std::filesystem;
using Receiver = test::GarminEmulator;

const char* const kPlugin = ZEL_GPSRLINK;
// The colon belongs to the port name in an "intf=" text; the entry in the port table is named
// without it.
constexpr wchar_t kPort[] = L"COM42:";

// Seconds since 1989-12-31 00:00 UTC, the receivers' clock.
std::uint32_t GarminTime(int year, unsigned month, unsigned day, int h, int m, int s) {
    using namespace std::chrono;
    // Whole days are counted on the calendar and the time of day is added: 1990-01-01 00:00:00 is
    // one day after the base and gives 86400. The result is unsigned, so the date must not lie
    // before the base.
    const sys_days date{std::chrono::year(year) / month / day};
    const sys_days base{std::chrono::year(1989) / 12 / 31};
    return static_cast<std::uint32_t>((date - base).count() * 86400 + h * 3600 + m * 60 + s);
}

// A track of `n` fixes every 4 s from the start, climbing from 500 m.
Receiver::Track Track(const std::string& name, std::uint32_t start, int n) {
    // The last fix comes 4 * (n - 1) seconds after the start, which gives the landing times
    // expected below: 60 fixes from 09:00:00 end 236 s later, at 09:03:56.
    Receiver::Track track{name, {}};
    for (int i = 0; i < n; ++i) {
        Receiver::TrackPoint p;
        p.lat = 46.95 + i * 0.0005;
        p.lon = 8.38 + i * 0.0007;
        p.time = start + static_cast<std::uint32_t>(4 * i);
        p.alt = 500.0f + static_cast<float>(i);
        track.points.push_back(p);
    }
    return track;
}

// Binary mode keeps the CR LF line ends that the tests compare. A file that cannot be opened gives
// an empty string, so the caller's comparison fails rather than the read.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the fixes of an IGC text by the line end before each B. A B record on the very first line
// would not count, but an IGC file begins with its A record.
int BLines(const std::string& igc) {
    int n = 0;
    for (std::size_t at = igc.find("\r\nB"); at != std::string::npos;
         at = igc.find("\r\nB", at + 1)) {
        ++n;
    }
    return n;
}

// Replaces what the file held. The temporary stream is destroyed at the end of the statement, so
// the bytes are flushed and the file is closed before the function returns.
void WriteAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The lists are compared for equality, so a symbol that leaks out of the library fails the test
// just as a missing one does. The two declaration functions are taken off the interface because
// this plug-in does not export them.
TEST(GpsrLinkPlugin, ExportsOnlyTheInterface) {
    const test::ExportedNames exported = test::DefinedExports(ZEL_NM, kPlugin);
    EXPECT_EQ(exported.status, 0) << exported.output;
    EXPECT_EQ(exported.names,
              test::Without(test::DriverInterface(), {"DevReadDecl", "DevWriteDecl"}))
        << exported.output;
}

// The engine's worker lives with the library: unloading it, even without DevClose, ends the
// session and joins the worker.
TEST(GpsrLinkPlugin, UnloadEndsTheEngineThread) {
    test::RegSandbox registry;
    Receiver receiver;
    test::PtyDevice device(receiver);
    ASSERT_TRUE(device.Ok());
    ASSERT_TRUE(registry.UserRegistry().SetString(plat::PortTable::kRegistryKey, L"COM42",
                                                  plat::AnsiToWide(device.Path())));
    // Counted once the emulated device exists and before the library is loaded, so that threads of
    // the test's own setup belong to the baseline and only the plug-in's worker can change the
    // number.
    const long before = test::ThreadCount();

    test::LoadedPlugin plugin(kPlugin);
    ASSERT_TRUE(plugin.Ok()) << plugin.Error();
    const auto open = plugin.Fn<int (*)(const char*, int)>("DevOpen");
    const auto status = plugin.Fn<int (*)()>("DevStatus");
    ASSERT_TRUE(open && status);
    // Both start at a value that is not success, so the checks below fail if the calls were never
    // made.
    int opened = 1;
    int statusAfter = 1;
    test::OnEndedThread([&] {
        const std::string text = "intf=COM42:;param=9600bps";
        opened = open(text.data(), static_cast<int>(text.size()));
        statusAfter = status();
    });
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(statusAfter, 0);
    // The session is still open here and DevClose has not been called: the unload alone has to
    // bring the thread count back to the baseline.
    test::ExpectUnloadEndsItsThread(plugin, kPlugin, before);
}

// A receiver of the eTrex family (L001, A010, D108 waypoints, D202/D108/D210 routes, D310/D301
// tracks) with unit id 3485 on the pseudo-terminal that COM42 names.
class GpsrLinkHost : public test::PluginHostTest {
protected:
    // Runs before SetUp loads the plug-in, so the receiver's identity and the port table are
    // complete by then. Checks that must stop a test are left to SetUp, since the ASSERT macros
    // cannot be used in a constructor.
    GpsrLinkHost() : PluginHostTest(kPlugin, "GpsrLink.so") {
        m_receiver.SetProduct(130, 350, "eTrex Vista Software Version 3.50");
        // Order matters: a D entry belongs to the A entry before it. D108 therefore stands twice,
        // once as the waypoint type of A100 and once as the type of the points in a route under
        // A201.
        m_receiver.SetProtocols({{'L', 1},
                                 {'A', 10},
                                 {'A', 100},
                                 {'D', 108},
                                 {'A', 201},
                                 {'D', 202},
                                 {'D', 108},
                                 {'D', 210},
                                 {'A', 301},
                                 {'D', 310},
                                 {'D', 301}});
        m_receiver.SetUnitId(3485);
        // The plug-in reads the user's port table at its first look-up.
        EXPECT_TRUE(m_registry.UserRegistry().SetString(plat::PortTable::kRegistryKey, L"COM42",
                                                        plat::AnsiToWide(m_device.Path())));
    }

    void SetUp() override {
        ASSERT_TRUE(m_device.Ok());
        ASSERT_TRUE(m_driver.Load(m_path));
    }
    // Unloads while the device and the receiver are still alive, so the plug-in can end its
    // session before the other end of the line goes away.
    void TearDown() override { m_driver.Unload(); }

    int OpenCom42() { return m_driver.Open(std::wstring(L"intf=") + kPort + L";param=9600bps"); }

    std::wstring Result() const { return m_driver.GetResultText(); }
    std::string ResultNarrow() const { return plat::WideToAnsi(m_driver.GetResultText()); }

    Receiver m_receiver;
    // Must stay below m_receiver: members are built in the order of declaration, and the device is
    // given the receiver when it is built.
    test::PtyDevice m_device{m_receiver};
    CDevDriver m_driver;
};

TEST_F(GpsrLinkHost, DescriptorCapabilitiesAndTexts) {
    EXPECT_EQ(m_driver.GetDesc(), L"Garmin");
    // With no successful open so far, both defaults are AUTO; the same text is read again below
    // after an open and then names the port and the rate.
    EXPECT_EQ(m_driver.GetVersionText(),
              L"desc=Garmin\r\nparam=AUTO,9600bps\r\nintf=AUTO,COMx\r\ndefintf=AUTO\r\n"
              L"defparam=AUTO\r\n");
    for (const auto& [id, value] : std::vector<std::pair<int, int>>{
             {2000, 0}, {2001, -1}, {3000, 0}, {3001, 0}, {3002, -1}, {3006, 1}, {1234, -1}}) {
        EXPECT_EQ(m_driver.GetCaps(id), value) << id;
    }
    EXPECT_EQ(m_driver.GetStringCapsText(),
              L"allch=0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nwpoutfmt=name,code,country,lat,lon,"
              L"elev,style,rwdir,rwlen,freq,desc,userdata\r\n");
    // -9 is the status without a session. The tests below expect it again after a search that
    // fails or is cancelled.
    EXPECT_EQ(m_driver.Status(), -9);

    // The receivers' USB link has no transport.
    EXPECT_EQ(m_driver.Open(L"intf=USB;param=9600bps"), -3);

    // A successful explicit open is remembered for the next descriptor.
    ASSERT_EQ(OpenCom42(), 0);
    EXPECT_EQ(m_driver.Status(), 0);
    EXPECT_EQ(m_driver.GetVersionText(),
              L"desc=Garmin\r\nparam=AUTO,9600bps\r\nintf=AUTO,COMx\r\ndefintf=COM42:\r\n"
              L"defparam=9600bps\r\n");
    // The device text is the description given to SetProduct and the serial number is the unit id,
    // so both have come over the line from the receiver.
    ASSERT_EQ(m_driver.ReadInfo(), 0);
    EXPECT_EQ(m_driver.GetInfoText(), L"dev=eTrex Vista Software Version 3.50\r\nsn=3485\r\n");
}

// Failed attempts of a search, counted by the progress callback below. That is a plain function
// which cannot capture anything, so the count is global and has to be set to 0 before each open.
int g_failedTries = 0;
// Counts only the code that reports a failed attempt and ignores other progress. Returning 0 lets
// the search go on.
int CountFailedTries(int /*value*/, int code) {
    g_failedTries += code == drv::kProgressBusy ? 1 : 0;
    return 0;
}

TEST_F(GpsrLinkHost, AutomaticSearchFindsTheReceiverAndStartsThereNextTime) {
    ASSERT_EQ(m_driver.SetProgress(CountFailedTries), 0);
    // COM43 has no entry in the port table and comes first, so the search must fail exactly once
    // before it reaches the receiver on COM42.
    const std::wstring search = L"intf=AUTO;param=AUTO;autointf=COM43:,COM42:";
    g_failedTries = 0;
    ASSERT_EQ(m_driver.Open(search), 0);
    EXPECT_EQ(g_failedTries, 1);
    EXPECT_EQ(m_driver.Status(), 0);
    plat::Registry& registry = m_registry.UserRegistry();
    const std::wstring key = L"Software\\Tarvesk\\CommDll\\GpsrLink\\System";
    std::wstring value;
    // The search stores what it found apart from what was asked for: autodefintf and autodefparam
    // hold the port and rate that answered, while defintf keeps the AUTO of the request.
    ASSERT_TRUE(registry.GetString(key, L"autodefintf", value));
    EXPECT_EQ(value, L"COM42:");
    ASSERT_TRUE(registry.GetString(key, L"autodefparam", value));
    EXPECT_EQ(value, L"9600bps");
    ASSERT_TRUE(registry.GetString(key, L"defintf", value));
    EXPECT_EQ(value, L"AUTO");

    // Next time the search starts at the port that answered.
    g_failedTries = 0;
    ASSERT_EQ(m_driver.Open(search), 0);
    EXPECT_EQ(g_failedTries, 0);

    // Ports where nothing answers are each tried 20 times, then the search gives up.
    g_failedTries = 0;
    EXPECT_EQ(m_driver.Open(L"intf=AUTO;param=AUTO;autointf=COM43:,COM44:"), -10);
    // Two ports with 20 tries each make 40. The session from the search before is gone as well, as
    // the status shows.
    EXPECT_EQ(g_failedTries, 40);
    EXPECT_EQ(m_driver.Status(), -9);
}

int g_cancelCalls = 0;
// Counts calls of any kind but cancels only on a failed attempt, so the cancellation is known to
// come from within the search.
int CancelEverything(int /*value*/, int code) {
    ++g_cancelCalls;
    return code == drv::kProgressBusy ? drv::kCancelled : 0;
}

TEST_F(GpsrLinkHost, ACancelDuringTheSearchEndsIt) {
    g_cancelCalls = 0;
    ASSERT_EQ(m_driver.SetProgress(CancelEverything), 0);
    // Neither port exists: the first failed attempt asks the callback, which cancels.
    EXPECT_EQ(m_driver.Open(L"intf=AUTO;param=AUTO;autointf=COM43:,COM44:"), -11);
    // Run to its end, this search would report 40 failed attempts. Fewer than 10 calls show that
    // it stopped early, with some room for other progress calls.
    EXPECT_LT(g_cancelCalls, 10);
    EXPECT_EQ(m_driver.Status(), -9);
}

TEST_F(GpsrLinkHost, TrackLogsBecomeFlightsAndIgcFiles) {
    m_receiver.SetTracks({Track("MORNING", GarminTime(2005, 4, 18, 9, 0, 0), 60),
                          Track("AFTERNOON", GarminTime(2005, 4, 18, 13, 30, 0), 40),
                          Track("NEXT DAY", GarminTime(2005, 4, 19, 10, 15, 0), 30)});
    ASSERT_EQ(OpenCom42(), 0);

    ASSERT_EQ(m_driver.ReadFlightList(), 0);
    // File names follow the short IGC form: year digit, month, day, maker, serial, flight of the
    // day. 54I is 2005, April and day 18, as letters go on from A = 10. Unit id 3485 is 2OT in
    // base 36: 2 * 1296 + 24 * 36 + 29. The last digit starts again at 1 on the next day.
    EXPECT_EQ(Result(), L"flid,file,date,tkf,lnd,plt,aircraft\r\n"
                        L"0,54IG2OT1.igc,18.04.05,09:00:00,09:03:56,\r\n"
                        L"1,54IG2OT2.igc,18.04.05,13:30:00,13:32:36,\r\n"
                        L"2,54JG2OT1.igc,19.04.05,10:15:00,10:16:56,\r\n");

    const fs::path igc = m_out / "54IG2OT1.igc";
    ASSERT_EQ(m_driver.ReadFlight(L"flid=0;file=" + plat::AnsiToWide(igc.string())), 0);
    const std::string text = ReadAll(igc);
    // The 23 characters are the first two lines: 10 for the A record with maker and unit id, 13
    // for the date as day, month and year, line ends included.
    EXPECT_EQ(text.substr(0, 23), "AGAR3485\r\nHFDTE180405\r\n") << text.substr(0, 200);
    EXPECT_NE(text.find("\r\nB090000"), std::string::npos) << text.substr(0, 200);
    // The outside readers are used only where they are installed; elsewhere the test passes on its
    // own checks. 60 is the number of fixes the track was made with.
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(igc, 60));
    }
#ifdef ZEL_NODE_MODULES
    if (test::HasIgcParser()) {
        EXPECT_TRUE(test::IgcStrictAccepts(igc, 60));
    }
#endif

    // Without a file name the IGC text comes back as the result.
    ASSERT_EQ(m_driver.ReadFlight(L"flid=2"), 0);
    EXPECT_EQ(BLines(ResultNarrow()), 30) << ResultNarrow();

    // A negative id, the id one past the last of the three flights and one that is not a number
    // all get the same error.
    for (const wchar_t* request : {L"flid=-1", L"flid=3", L"flid=x"}) {
        EXPECT_EQ(m_driver.ReadFlight(request), -1001) << plat::WideToAnsi(request);
    }
}

// Older receivers log no altitude (D300): the file stays one that IGC readers accept.
TEST_F(GpsrLinkHost, TrackPointsWithoutAltitudeStillMakeAValidIgcFile) {
    // Replaces the fixture's whole protocol list before the session opens. Tracks now come under
    // A300 with D300 points, so the altitudes that Track fills in do not reach the plug-in.
    m_receiver.SetProtocols({{'L', 1}, {'A', 10}, {'A', 100}, {'D', 100}, {'A', 300}, {'D', 300}});
    m_receiver.SetTracks({Track("", GarminTime(2006, 7, 1, 12, 0, 0), 25)});
    ASSERT_EQ(OpenCom42(), 0);
    ASSERT_EQ(m_driver.ReadFlightList(), 0);
    // A track without a name is still listed as a flight: the file name is built from date and
    // unit id alone, here 671 for 2006, July and day 1.
    EXPECT_NE(Result().find(L"\r\n0,671G2OT1.igc,01.07.06,12:00:00,12:01:36,\r\n"),
              std::wstring::npos)
        << ResultNarrow();
    const fs::path igc = m_out / "noalt.igc";
    ASSERT_EQ(m_driver.ReadFlight(L"flid=0;file=" + plat::AnsiToWide(igc.string())), 0);
    const std::string text = ReadAll(igc);
    // This number must not turn up anywhere in the file where a fix has no altitude.
    EXPECT_EQ(text.find("-16384"), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(BLines(text), 25) << text.substr(0, 200);
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(igc, 25));
    }
#ifdef ZEL_NODE_MODULES
    if (test::HasIgcParser()) {
        EXPECT_TRUE(test::IgcStrictAccepts(igc, 25));
    }
#endif
}

// The receiver's own track splits kept (a setting of the plug-in's registry section): tracks
// without times (uploaded to the receiver) and empty ones are no flights.
class GpsrLinkReceiverSplits : public GpsrLinkHost {
protected:
    // The base constructor has set up the registry by now and the library is loaded only in SetUp,
    // so the setting is there before any of the plug-in's code runs.
    GpsrLinkReceiverSplits() {
        EXPECT_TRUE(m_registry.UserRegistry().SetDword(
            L"Software\\Tarvesk\\CommDll\\GpsrLink\\Tracks", L"GarminTrackSplit", 1));
    }
};

TEST_F(GpsrLinkReceiverSplits, OnlyDatedTracksWithPointsAreFlights) {
    Receiver::Track uploaded = Track("UPLOADED", 0, 10);
    for (Receiver::TrackPoint& p : uploaded.points) {
        p.time = Receiver::kUnknownTime;
    }
    m_receiver.SetTracks({Track("A", GarminTime(2005, 4, 18, 9, 0, 0), 30), uploaded,
                          Receiver::Track{"EMPTY", {}},
                          Track("B", GarminTime(2005, 4, 18, 9, 10, 0), 20)});
    ASSERT_EQ(OpenCom42(), 0);
    ASSERT_EQ(m_driver.ReadFlightList(), 0);
    // A flight's id is its track's place in the receiver, so the two tracks passed over leave a
    // gap from 0 to 3. The number at the end of the file name counts flights only and goes on from
    // 1 to 2.
    EXPECT_EQ(Result(), L"flid,file,date,tkf,lnd,plt,aircraft\r\n"
                        L"0,54IG2OT1.igc,18.04.05,09:00:00,09:01:56,\r\n"
                        L"3,54IG2OT2.igc,18.04.05,09:10:00,09:11:16,\r\n");
    // Track 2 exists in the receiver but is empty; an id left out of the list is refused like one
    // out of range.
    EXPECT_EQ(m_driver.ReadFlight(L"flid=2"), -1001);
    ASSERT_EQ(m_driver.ReadFlight(L"flid=3"), 0);
    EXPECT_EQ(BLines(ResultNarrow()), 20);
}

TEST_F(GpsrLinkHost, AReceiverThatStopsMidTransferLeavesTheFileAsItWas) {
    std::vector<Receiver::Track> tracks{Track("LONG", GarminTime(2005, 4, 18, 9, 0, 0), 80)};
    m_receiver.SetTracks(tracks);
    Receiver::Faults faults;
    // The receiver falls silent after 10 records, well short of the track's 80 points. Opening the
    // session is not affected, so the failure falls into the transfer.
    faults.stopAfterRecords = 10;
    m_receiver.SetFaults(faults);
    ASSERT_EQ(OpenCom42(), 0);

    const fs::path kept = m_out / "kept.igc";
    // An existing file and a missing one show both sides of the rule: a failed download neither
    // changes the target nor creates it. The plug-in may therefore write there only once the track
    // is complete.
    WriteAll(kept, "an earlier flight\r\n");
    const fs::path missing = m_out / "missing.igc";
    // The silence outlasts the wait: the request is cancelled and reported as unanswered.
    EXPECT_EQ(m_driver.ReadFlight(L"flid=0;file=" + plat::AnsiToWide(kept.string())), -12);
    EXPECT_EQ(ReadAll(kept), "an earlier flight\r\n");
    // Only a failure is required here and no certain code, because this request follows one that
    // has already broken off.
    EXPECT_NE(m_driver.ReadFlight(L"flid=0;file=" + plat::AnsiToWide(missing.string())), 0);
    EXPECT_FALSE(fs::exists(missing));

    // The receiver recovers: a new session reads the whole track.
    m_receiver.SetFaults({});
    ASSERT_EQ(OpenCom42(), 0);
    ASSERT_EQ(m_driver.ReadFlight(L"flid=0;file=" + plat::AnsiToWide(kept.string())), 0);
    EXPECT_EQ(ReadAll(kept).substr(0, 10), "AGAR3485\r\n");
}

// Coordinates are degrees and minutes run together: 4658.500N is 46 degrees and 58.5 minutes, thus
// 46.975, and 00823.800E is 8 + 23.8 / 60, thus 8.396667.
constexpr char kWaypointsZmp[] =
    "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
    "\"BUOCHS\",BUO,CH,4658.500N,00823.800E,450.0m,5,,,,\"Buochs airfield\"\r\n"
    "\"BRIENZ\",,CH,4645.000N,00802.000E,1800.0m,1,,,,\r\n"
    "\"GRIMSEL\",,CH,4633.600N,00820.100E,2165.0m,1,,,,\r\n";

TEST_F(GpsrLinkHost, WaypointsWrittenAndReadBackEqual) {
    ASSERT_EQ(OpenCom42(), 0);
    ASSERT_TRUE(LoadWaypoints(m_driver, kWaypointsZmp));
    ASSERT_EQ(m_driver.WriteWaypoints(), 0);
    const std::vector<std::vector<std::uint8_t>> uploaded = m_receiver.UploadedWaypoints();
    ASSERT_EQ(uploaded.size(), 3u);
    const auto buochs = Receiver::ParseWaypointRecord(uploaded[0], 108);
    ASSERT_TRUE(buochs.has_value());
    EXPECT_EQ(buochs->ident, "BUOCHS");
    // The description reaches the receiver in capitals.
    EXPECT_EQ(buochs->comment, "BUOCHS AIRFIELD");
    EXPECT_NEAR(buochs->lat, 46.975, 1e-6);
    EXPECT_NEAR(buochs->lon, 8.396666, 1e-6);
    EXPECT_NEAR(buochs->alt, 450.0f, 0.01f);

    // What the receiver now holds comes back with the same names and places.
    m_receiver.SetWaypointRecords(uploaded);
    ASSERT_EQ(m_driver.ReadWaypoints(), 0);
    const std::string text = ResultNarrow();
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc,userdata");
    // The code BUO does not survive the round trip, so that column is expected empty. The lines
    // are compared only up to the style, ahead of the columns that may differ.
    for (const char* line : {"\"BUOCHS\",,CH,4658.500N,00823.800E,450.0m,5,",
                             "\"BRIENZ\",,CH,4645.000N,00802.000E,1800.0m,1,",
                             "\"GRIMSEL\",,CH,4633.600N,00820.100E,2165.0m,1,"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // The userdata column opens with the type of the record it keeps, here D108.
    EXPECT_NE(text.find("\"108,"), std::string::npos) << text;
}

// The plug-in's own text keeps each waypoint's record: written back unchanged it reaches the
// receiver byte for byte.
TEST_F(GpsrLinkHost, AWaypointReadWithItsRecordGoesBackByteForByte) {
    Receiver::Waypoint odd;
    odd.ident = "LAKE";
    // Small letters are the point of this comment: a record built from the waypoint's fields would
    // carry it in capitals, so equal bytes show that the stored record itself was sent.
    odd.comment = "Lake Dam-2";
    odd.lat = 46.5;
    odd.lon = 7.25;
    odd.alt = 612.5f;
    odd.symbol = 164;
    std::vector<std::uint8_t> record = Receiver::WaypointRecord(odd, 108);
    m_receiver.SetWaypointRecords({record});
    ASSERT_EQ(OpenCom42(), 0);

    const std::string path = plat::WideToAnsi(m_path);
    // Loading the same path again gives the library that m_driver has already loaded, so these
    // direct calls use the session opened above and need no DevOpen of their own.
    test::LoadedPlugin plugin(path.c_str());
    ASSERT_TRUE(plugin.Ok()) << plugin.Error();
    const auto read = plugin.Fn<int (*)(char*, int, int*)>("DevReadWaypoints");
    const auto write = plugin.Fn<int (*)(const char*, int)>("DevWriteWaypoints");
    ASSERT_TRUE(read && write);
    std::string buffer(8192, '\0');
    int needed = 0;
    ASSERT_EQ(read(buffer.data(), static_cast<int>(buffer.size()), &needed), 0);
    // The reported size includes the terminating 0, which is not part of the text to be written
    // back.
    const std::string text = buffer.substr(0, static_cast<std::size_t>(needed - 1));
    ASSERT_NE(text.find("\"108,"), std::string::npos) << text;
    ASSERT_EQ(write(text.data(), static_cast<int>(text.size())), 0);
    ASSERT_EQ(m_receiver.UploadedWaypoints().size(), 1u);
    EXPECT_EQ(m_receiver.UploadedWaypoints()[0], record);

    // A record column that cannot be a waypoint of the receiver (too short, another type) is
    // not sent: the record is built from the waypoint's fields.
    const std::size_t from = text.find("\"108,");
    for (const char* column : {"\"108,QUJD\"", "\"999,QUJD\"", "\"108\""}) {
        std::string changed = text;
        // Swaps the whole userdata column, from its opening quote to the closing one, and leaves
        // the waypoint's other fields as they were read.
        changed.replace(from, changed.find('"', from + 1) - from + 1, column);
        ASSERT_EQ(write(changed.data(), static_cast<int>(changed.size())), 0) << column;
        ASSERT_EQ(m_receiver.UploadedWaypoints().size(), 1u);
        const auto sent = Receiver::ParseWaypointRecord(m_receiver.UploadedWaypoints()[0], 108);
        ASSERT_TRUE(sent.has_value()) << column;
        EXPECT_EQ(sent->ident, "LAKE") << column;
        EXPECT_NEAR(sent->lat, 46.5, 1e-6) << column;
    }
}

// A task line holds the task's name, the takeoff, the turn points and the landing. ALPS names
// BUOCHS twice at each end, so that one of each pair is left when takeoff and landing are dropped.
constexpr char kRoutesZmp[] =
    "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
    "\"BUOCHS\",BUO,CH,4658.500N,00823.800E,450.0m,5,,,,\r\n"
    "\"BRIENZ\",,CH,4645.000N,00802.000E,1800.0m,1,,,,\r\n"
    "\"GRIMSEL\",,CH,4633.600N,00820.100E,2165.0m,1,,,,\r\n"
    "-----Related Tasks-----\r\n"
    "\"ALPS\",\"BUOCHS\",\"BUOCHS\",\"BRIENZ\",\"GRIMSEL\",\"BUOCHS\",\"BUOCHS\"\r\n"
    "\"SHORT\",\"BUOCHS\",\"BRIENZ\",\"BUOCHS\"\r\n";

TEST_F(GpsrLinkHost, RoutesWrittenAndReadBackEqual) {
    ASSERT_EQ(OpenCom42(), 0);
    ASSERT_TRUE(LoadWaypoints(m_driver, kRoutesZmp));
    ASSERT_EQ(m_driver.WriteRoutes(), 0);
    const std::vector<Receiver::UploadedRoute> uploaded = m_receiver.UploadedRoutes();
    ASSERT_EQ(uploaded.size(), 2u);
    // Takeoff and landing stay behind.
    std::vector<Receiver::Route> routes;
    const std::vector<std::vector<std::string>> expected{{"BUOCHS", "BRIENZ", "GRIMSEL", "BUOCHS"},
                                                         {"BRIENZ"}};
    for (std::size_t r = 0; r < uploaded.size(); ++r) {
        Receiver::Route route;
        route.number = static_cast<int>(r + 1);
        // Number and name are set by the test and not taken from the upload; only the points come
        // from what the receiver was sent.
        route.name = r == 0 ? "ALPS" : "SHORT";
        std::vector<std::string> names;
        for (const auto& point : uploaded[r].points) {
            const auto waypoint = Receiver::ParseWaypointRecord(point, 108);
            ASSERT_TRUE(waypoint.has_value());
            names.push_back(waypoint->ident);
            route.points.push_back(*waypoint);
        }
        EXPECT_EQ(names, expected[r]);
        routes.push_back(route);
    }

    m_receiver.SetRoutes(routes);
    ASSERT_EQ(m_driver.ReadRoutes(), 0);
    const std::string text = ResultNarrow();
    EXPECT_NE(text.find("\"ALPS\",\"???\",\"BUOCHS\",\"BRIENZ\",\"GRIMSEL\",\"BUOCHS\",\"???\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"SHORT\",\"???\",\"BRIENZ\",\"???\""), std::string::npos) << text;

    // A route point named like a waypoint of the same download but 5 km away is a place of
    // its own.
    Receiver::Waypoint elsewhere = routes[1].points[0];
    // A degree of latitude is about 111 km, so 0.045 degree is about 5 km. The name is already
    // taken by the first point, and the second therefore comes back as BRIENZ1.
    elsewhere.lat += 0.045;
    routes[1].points.push_back(elsewhere);
    m_receiver.SetRoutes(routes);
    ASSERT_EQ(m_driver.ReadRoutes(), 0);
    EXPECT_NE(ResultNarrow().find("\"SHORT\",\"???\",\"BRIENZ\",\"BRIENZ1\",\"???\""),
              std::string::npos)
        << ResultNarrow();

    // A second upload in the same session sends only its own routes.
    const std::string oneRoute = kRoutesZmp;
    // The text is cut just before the SHORT line, which leaves the waypoints and the ALPS task.
    // Had the routes of the first upload been sent again, the count below would be higher than 1.
    ASSERT_TRUE(LoadWaypoints(m_driver, oneRoute.substr(0, oneRoute.find("\"SHORT\""))));
    ASSERT_EQ(m_driver.WriteRoutes(), 0);
    EXPECT_EQ(m_receiver.UploadedRoutes().size(), 1u);
}

TEST_F(GpsrLinkHost, ANakStormIsRiddenOutOrReported) {
    ASSERT_EQ(OpenCom42(), 0);
    ASSERT_TRUE(LoadWaypoints(m_driver, kWaypointsZmp));

    // Two NAKs per packet: the third try of each goes through.
    Receiver::Faults faults;
    // Set after the open, so the refusals meet only the packets of the upload.
    faults.nakTimes = 2;
    m_receiver.SetFaults(faults);
    ASSERT_EQ(m_driver.WriteWaypoints(), 0);
    EXPECT_EQ(m_receiver.UploadedWaypoints().size(), 3u);

    // A receiver that refuses every packet: the upload fails, and says so.
    const int completed = m_receiver.UploadsCompleted();
    faults.nakTimes = 1000;
    m_receiver.SetFaults(faults);
    const int result = m_driver.WriteWaypoints();
    // Either code will do, as long as the failure is reported.
    EXPECT_TRUE(result == -14 || result == -8) << result;
    EXPECT_EQ(m_receiver.UploadsCompleted(), completed);
}

} // namespace
