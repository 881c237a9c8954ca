/*
 * Runs the data exports with the real format conversions: flights become IGC files, and waypoint,
 * route and declaration texts go into the recorder's database and out again. Directory(),
 * ShortFlight() and AddFlight() build what the emulated recorder holds, and the fixture loads it
 * before a test opens the connection. Flight numbers in the list are positions, so the order of
 * adding flights must agree with the order of the directory. The last test repeats a download once
 * for each port operation and checks the code and the files left over.
 */
#include "drivers/volklink/VolkApp.h"
#include "drivers/volklink/VolkFormat.h"
#include "drivers/volklink/format/VolkDatabase.h"
#include "drivers/volklink/format/VolkStreamBuilder.h"
#include "drivers/volklink/format/VolkTestFlights.h"
#include "support/FakeClock.h"
#include "support/IgcReaders.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/ModelDriverPort.h"
#include "support/emulators/VolkEmulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// VolkLink's data exports with the real conversions against the emulated recorder: flights
// downloaded into IGC files that other programs read, the database's tables written and read
// back, and a download over a port that fails at every step. Time runs on a fake clock.

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::VolkEmulator;
using test::VolkStreamBuilder;

// The recorder's directory of three flights on 5 July 2004; the third is the long flight.
Bytes Directory() {
    // Each entry runs from a Start to its Summary, and a single StreamEnd closes all three. Times
    // are seconds of the day: 8 * 3600 is 8:00, and a Summary of 3600 puts the landing at 9:00.
    // The third entry starts at 23:00 and lands 7200 seconds later, at 1:00, while the list keeps
    // the date of the takeoff.
    VolkStreamBuilder dir;
    // The serial 1000 appears in file names in base 36: 27 * 36 + 28 gives the digits R and S,
    // hence "0RS".
    dir.Start(1)
        .Recorder(1000, 0x34, 0x25)
        .Tag(97, {})
        .DateTime(0, 8 * 3600, 4, 7, 5)
        .Summary(3600, 0)
        .Start(1)
        .Recorder(1000, 0x34, 0x25)
        .Tag(97, {})
        .DateTime(0, 12 * 3600, 4, 7, 5)
        .Summary(3600, 0)
        .Start(1)
        .Text(1, "JANE", 17)
        .Text(2, " DOE", 17)
        .Recorder(1000, 0x34, 0x25)
        .Tag(97, {})
        .DateTime(0, 23 * 3600, 4, 7, 5)
        .Summary(7200, 0)
        .StreamEnd();
    return dir.bytes;
}

// A short flight of a few fixes.
Bytes ShortFlight() {
    VolkStreamBuilder f;
    f.Start(1).Text(1, "JANE DOE", 40).Recorder(1000, 0x34, 0x25).DateTime(0, 8 * 3600, 4, 7, 5);
    // Position values change with i, so the five fixes are all different.
    for (int i = 0; i < 5; ++i) {
        f.FullFix(4, true, 3500, 2850000 + i * 100, 690000 + i * 50, 200, 2, 10);
    }
    f.End();
    return f.bytes;
}

// The flight as the recorder hands it out: the data up to the end record, the signature
// behind it.
void AddFlight(VolkEmulator& device, const Bytes& flight) {
    // The last 40 bytes are the signature. A flight must be at least that long, because the
    // subtraction is unsigned and would wrap around to a huge offset.
    const std::size_t end = flight.size() - 40;
    device.AddFlight(Bytes(flight.begin(), flight.begin() + static_cast<long>(end)),
                     Bytes(flight.begin() + static_cast<long>(end), flight.end()));
}

// The file name the flight list gives a flight.
std::string ListedFile(const std::string& list, int flid) {
    std::istringstream lines(list);
    std::string line;
    // The comma belongs to the prefix, so that flight 1 does not match a line starting with "11,".
    // The name is then what stands up to the next comma; an unknown number gives an empty string.
    const std::string prefix = std::to_string(flid) + ",";
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size(), line.find(',', prefix.size()) - prefix.size());
        }
    }
    return {};
}

// The directory names three flights but just two are loaded here. A test that wants the third adds
// it itself, and it then gets number 2. As the application is declared last, it is destroyed
// before the emulator its port uses.
class DataTest : public ::testing::Test {
protected:
    DataTest() {
        auto port = std::make_unique<test::ModelDriverPort>(m_device);
        m_app = std::make_unique<volk::CVolkApp>(std::move(port));
        m_app->SetConversions(volk::FormatConversions());
        m_device.SetDirectory(Directory());
        AddFlight(m_device, ShortFlight());
        AddFlight(m_device, ShortFlight());
    }
    int Open() { return m_app->Open(L"intf=COM1:;param=115200bps"); }

    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    test::TempDir m_dir;
    VolkEmulator m_device;
    std::unique_ptr<volk::CVolkApp> m_app;
};

TEST_F(DataTest, AFlightBecomesAnIgcFileThatOtherProgramsRead) {
    // Added behind the two short flights, this becomes flid=2, the entry with the pilot's name in
    // two parts that the list joins to "JANE DOE".
    const Bytes flight = test::LongFlight(1);
    AddFlight(m_device, flight);
    ASSERT_EQ(Open(), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    // The file name is built from the date and the recorder: 4 for 2004, 7 for July, 5 for the
    // day, then A, the serial 0RS and the number of the flight on that day.
    EXPECT_EQ(list, "flid,file,date,tkf,lnd,plt\r\n"
                    "0,475A0RS1.IGC,5.7.2004,8:00:00,9:00:00,\r\n"
                    "1,475A0RS2.IGC,5.7.2004,12:00:00,13:00:00,\r\n"
                    "2,475A0RS3.IGC,5.7.2004,23:00:00,1:00:00,JANE DOE\r\n");
    const fs::path file = m_dir / ListedFile(list, 2);
    ASSERT_EQ(file.filename(), "475A0RS3.IGC");
    std::string igc;
    ASSERT_EQ(m_app->ReadFlight("flid=2;secure=1;file=" + file.string(), igc), 0);
    EXPECT_EQ(test::ReadFileBytes(file), igc);
    // The secure download sends command 8 last, directly after command 3.
    EXPECT_EQ(m_device.Commands().back().cmd, 8);
    EXPECT_EQ(m_device.Commands()[m_device.Commands().size() - 2].cmd, 3);

    // The G records hold the flight with its signature unchanged.
    const std::vector<std::string> lines = test::Lines(igc);
    const Bytes decoded = test::DecodeGRecords(lines);
    // Decoding may give up to three bytes more than the flight has, so the length is checked as a
    // range and the content only over the flight's own length.
    ASSERT_GE(decoded.size(), flight.size());
    ASSERT_LE(decoded.size(), flight.size() + 3);
    EXPECT_TRUE(std::equal(flight.begin(), flight.end(), decoded.begin()));
    EXPECT_EQ(test::LinesStartingWith(lines, 'B').size(), 3000u);

    // These readers are separate programs that may not be installed. Without them the test still
    // stands on the checks above.
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(file, 3000));
    }
    if (test::HasIgcParser()) {
        std::string json;
        ASSERT_TRUE(test::IgcStrictAccepts(file, 3000, &json));
        EXPECT_NE(json.find("\"loggerId\":\"0RS\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"errors\":0"), std::string::npos) << json;
    }
}

// The logger's own forms of the texts: uploaded and read back, they are the same.
const std::string kWaypoints = "name,lat,lon,style\r\n"
                               "HOME,4730.000N,01130.000E,4\r\n"
                               "OUTL,4700.500S,01100.250W,3\r\n"
                               "PASS,4610.000N,00930.000E,6\r\n"
                               "TURN,4650.125N,01010.875E,1\r\n";
// The waypoint part lists just the points the routes use, HOME and TURN, although the database
// holds four. The empty quoted fields stand in place of takeoff and landing.
const std::string kRoutes = "name,lat,lon,style\r\n"
                            "HOME,4730.000N,01130.000E,4\r\n"
                            "TURN,4650.125N,01010.875E,1\r\n"
                            "-------Related Tasks------\r\n"
                            "OUT AND RETURN,\"\",HOME,TURN,HOME,\"\",\r\n"
                            "TURN ONLY,\"\",TURN,\"\",\r\n";
// The same string is the upload and the expected result, so it has to match the reader's output
// byte for byte, down to the last line without a line end. HOME comes twice at the start because
// takeoff and start point are separate C records.
const std::string kDeclaration = "HFPLTPILOT:JANE DOE\r\n"
                                 "HFGTYGLIDERTYPE:ASW 24\r\n"
                                 "HFGIDGLIDERID:D-1234\r\n"
                                 "HFCIDCOMPETITIONID:JD\r\n"
                                 "HFCCLCOMPETITIONCLASS:STANDARD\r\n"
                                 "C000000000000000000000001\r\n"
                                 "C4730000N01130000EHOME\r\n"
                                 "C4730000N01130000EHOME\r\n"
                                 "C4650125N01010875ETURN\r\n"
                                 "C4730000N01130000EHOME\r\n"
                                 "C0000000N00000000E\r\n"
                                 "OZ=-1,Line=True,R1=1000.0m,Style=1\r\n"
                                 "OZ=0,A1=180,R1=500m,Style=1\r\n"
                                 "OZ=1,A1=45,R1=3000m,A12=90,Style=0";

TEST_F(DataTest, TablesWrittenToTheRecorderComeBackTheSame) {
    CVolkDatabase before;
    // No upload below mentions the pilots. They are put in beforehand to show that replacing one
    // table leaves the others in the image as they were.
    before.pilots = {"JANE DOE", "JOHN SMITH"};
    m_device.SetDatabase(PackVolkDatabase(before));
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(m_app->WriteWaypoints(kWaypoints), 0);
    ASSERT_EQ(m_app->WriteRoutes(kRoutes), 0);
    ASSERT_EQ(m_app->WriteDeclaration(kDeclaration), 0);
    // One write for each upload: every table goes out with the whole image, not collected until
    // the connection closes.
    EXPECT_EQ(m_device.Writes(), 3);

    // A new connection reads the recorder's image again.
    ASSERT_EQ(Open(), 0);
    std::string text;
    ASSERT_EQ(m_app->ReadWaypoints(text), 0);
    EXPECT_EQ(text, kWaypoints);
    ASSERT_EQ(m_app->ReadRoutes(text), 0);
    EXPECT_EQ(text, kRoutes);
    ASSERT_EQ(m_app->ReadDeclaration(text), 0);
    EXPECT_EQ(text, kDeclaration);
    CVolkDatabase after;
    ASSERT_TRUE(UnpackVolkDatabase(m_device.Database(), after));
    EXPECT_EQ(after.pilots, before.pilots);
    // Routes and declaration name HOME and TURN again. The count stays at four, so points already
    // in the table are not added a second time.
    EXPECT_EQ(after.waypoints.size(), 4u);
}

TEST_F(DataTest, AnUploadTheRecorderCannotTakeSendsNothing) {
    ASSERT_EQ(Open(), 0);
    // Text that cannot be used gives -1002 and leaves the recorder's database alone; the same
    // holds for an empty text.
    EXPECT_EQ(m_app->WriteWaypoints("not a waypoint file"), -1002);
    EXPECT_EQ(m_app->WriteRoutes(""), -1002);
    EXPECT_EQ(m_device.Writes(), 0);
    // An image whose tables cannot be told apart is never written over.
    Bytes bad(VolkEmulator::kImageSize, 0xFF);
    bad[1] = 48;
    bad[3] = 100;
    bad[4] = 0;
    m_device.SetDatabase(bad);
    ASSERT_EQ(Open(), 0);
    // The text is a valid one here, so the code must come from the image: -18 instead of -1002.
    // Reading a table from the same image gives the same code.
    EXPECT_EQ(m_app->WriteWaypoints(kWaypoints), -18);
    std::string text;
    EXPECT_EQ(m_app->ReadDeclaration(text), -18);
    EXPECT_EQ(m_device.Writes(), 0);
}

// Open, flight list, download of the short flight. Returns the first failure.
int Download(volk::CVolkApp& app, const fs::path& file) {
    int r = app.Open(L"intf=COM1:;param=115200bps");
    if (r != 0) {
        return r;
    }
    std::string text;
    if ((r = app.FlightList(text)) != 0) {
        return r;
    }
    return app.ReadFlight("flid=1;file=" + file.string(), text);
}

// The n-th port operation of a download fails, for every n: every run ends with a clear
// code, and a failed download leaves nothing under the file's name (nor a temporary beside).
TEST_F(DataTest, EveryFailingPortOperationOfADownloadEndsClearly) {
    // The run without a failure yields two things for the loop: the number of operations to go
    // through and the file that a successful download has to produce.
    long operations = 0;
    {
        VolkEmulator device;
        device.SetDirectory(Directory());
        AddFlight(device, ShortFlight());
        AddFlight(device, ShortFlight());
        test::ModelDriverPort modelPort(device);
        auto faultPort = std::make_unique<test::FaultDriverPort>(modelPort);
        test::FaultDriverPort* fault = faultPort.get();
        volk::CVolkApp app(std::move(faultPort));
        app.SetConversions(volk::FormatConversions());
        ASSERT_EQ(Download(app, m_dir / "clean.IGC"), 0);
        // Read inside the block, because the application owns the port and destroys it at the
        // closing brace.
        operations = fault->Operations();
    }
    ASSERT_GT(operations, 200);
    const std::string expectedIgc = test::ReadFileBytes(m_dir / "clean.IGC");
    // The directory has to be empty before the loop, which checks after every run that nothing is
    // left in it.
    fs::remove(m_dir / "clean.IGC");
    const std::set<int> failures = {-10, -11, -13, -14, -15, -16, -17, -18, -19};
    for (long n = 1; n <= operations; ++n) {
        SCOPED_TRACE(n);
        VolkEmulator device;
        device.SetDirectory(Directory());
        AddFlight(device, ShortFlight());
        AddFlight(device, ShortFlight());
        test::ModelDriverPort modelPort(device);
        auto faultPort = std::make_unique<test::FaultDriverPort>(modelPort);
        faultPort->FailAt(n);
        volk::CVolkApp app(std::move(faultPort));
        app.SetConversions(volk::FormatConversions());
        const fs::path file = m_dir / "475A0RS2.IGC";
        const int result = Download(app, file);
        // A failing operation need not spoil the download. Success is accepted, but the file must
        // then equal the one from the undisturbed run.
        if (result == 0) {
            EXPECT_EQ(test::ReadFileBytes(file), expectedIgc);
            // Removed so that the check for an empty directory holds after a success too. After a
            // failure nothing is removed, so a partial or temporary file would show up there.
            fs::remove(file);
        } else {
            EXPECT_TRUE(failures.count(result)) << result;
            EXPECT_EQ(app.Status(), -9);
        }
        EXPECT_TRUE(fs::is_empty(m_dir.path()));
        // Stops at the first bad operation; otherwise one cause could be reported again for
        // hundreds of later values of n.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

} // namespace
