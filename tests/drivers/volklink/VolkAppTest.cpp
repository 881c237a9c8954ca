/*
 * Drives the application object through a model port into an emulated recorder and checks result
 * codes, registry values and the commands the recorder received. A test sets up the emulator and
 * the present ports, calls Open, then uses the exports, which need an open connection and
 * installed conversions. Flight list and database image are kept for the length of a connection,
 * so several tests count commands to see when the recorder is really asked. The last test repeats
 * a whole exchange with one port operation failing at a time.
 */
#include "drivers/volklink/VolkApp.h"
#include "drivers/common/TextResult.h"
#include "support/EnvVar.h"
#include "support/FakeClock.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/ModelDriverPort.h"
#include "support/emulators/VolkEmulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// VolkLink's application object: DevOpen with its search and registry values, the text
// results, the exports over the conversions, and a port that fails at every step of an
// exchange. The recorder is emulated in-process and time runs on a fake clock.

namespace {

namespace fs = std::filesystem;
using test::VolkEmulator;

// Number of progress ticks to let pass before cancelling; negative means never. It is a global
// because the callback is a plain function pointer without a context argument.
int g_cancelOnTick = -1;
int CancelCallback(int, int code) {
    // The counter falls only on calls with code 2. Starting from 5, five ticks pass and the sixth
    // returns -11, which leaves the counter at -1, so later ticks do not cancel again.
    if (code == 2 && g_cancelOnTick >= 0 && g_cancelOnTick-- == 0) {
        return -11;
    }
    return 0;
}

// Conversions that stand in for the real ones: they show what reached them.
volk::VolkConversions FakeConversions() {
    volk::VolkConversions c;
    // The first directory byte serves as the number of flights, so a test picks the length of the
    // list with SetDirectory({2, 0, 0}). An empty directory counts as a failed conversion.
    c.flightList = [](std::span<const std::uint8_t> dir, std::string& text, int& count) {
        if (dir.empty()) {
            return false;
        }
        count = dir[0];
        text = "flid,file,date,tkf,lnd,plt\r\n";
        for (int i = 0; i < count; ++i) {
            text += std::to_string(i) + ",F" + std::to_string(i) +
                    ".IGC,1.1.2004,1:00:00,2:00:00,P\r\n";
        }
        return true;
    };
    c.igc = [](std::span<const std::uint8_t> flight, std::string& igc) {
        // The length in the text shows whether the signature came along: four data bytes and two
        // signature bytes give LBYTES6. Lines end in a bare LF here, while the tests expect CRLF
        // from the application.
        igc = "AGCS0RS\nLBYTES" + std::to_string(flight.size()) + "\n";
        // A flight beginning with 'X' plays the one that does not convert. The text is filled even
        // then, so the result has to be judged by the return value.
        return !flight.empty() && flight[0] != 'X';
    };
    c.waypointText = [](std::span<const std::uint8_t> image, std::string& text) {
        text = "name,lat,lon,style\r\nSIZE" + std::to_string(image.size()) + "\r\n";
        return true;
    };
    c.withWaypoints = [](std::span<const std::uint8_t> image, std::string_view text,
                         std::vector<std::uint8_t>& out) {
        // Two special texts select the two error results, so a test can reach either code without
        // building damaged data.
        if (text == "bad") {
            return volk::ImageEdit::BadText;
        }
        if (text == "bad image") {
            return volk::ImageEdit::BadImage;
        }
        // The old image is copied and brought to full size with 0xFF before the text overwrites
        // its start. The result is a whole database, as a write needs it.
        out.assign(image.begin(), image.end());
        out.resize(volk::kDatabaseSize, 0xFF);
        std::memcpy(out.data(), text.data(), std::min(text.size(), out.size()));
        return volk::ImageEdit::Done;
    };
    return c;
}

// The port moves into the application, and m_port stays as a plain pointer to it, valid as long as
// m_app lives. m_app is declared last so that it is destroyed first, while the emulator its port
// refers to still exists.
class AppTest : public ::testing::Test {
protected:
    AppTest() {
        auto port = std::make_unique<test::ModelDriverPort>(m_device);
        m_port = port.get();
        m_app = std::make_unique<volk::CVolkApp>(std::move(port));
    }
    // The countdown outlives the test object, so it is switched off here; a leftover value would
    // cancel an open in a later test.
    ~AppTest() override { g_cancelOnTick = -1; }
    std::wstring Saved(const wchar_t* name) { return m_app->GetProfileString(name, L"<none>"); }

    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    VolkEmulator m_device;
    test::ModelDriverPort* m_port = nullptr;
    std::unique_ptr<volk::CVolkApp> m_app;
};

TEST_F(AppTest, ExplicitOpenSavesPortAndBaud) {
    m_port->SetPresent({L"COM2:"});
    EXPECT_EQ(m_app->Status(), -9);
    EXPECT_EQ(m_app->Open(L"intf=COM2:;param=115200bps"), 0);
    EXPECT_EQ(m_port->OpenAttempts(), std::vector<std::wstring>{L"COM2:"});
    // The port itself is opened at 9600. The baud rate from the parameters is the one for
    // transfers and is kept in the link.
    EXPECT_EQ(m_port->Bauds(), std::vector<int>{9600});
    EXPECT_EQ(m_app->Link().TransferBaud(), 115200);
    EXPECT_EQ(m_app->Status(), 0);
    EXPECT_TRUE(m_app->Link().SessionOpen());
    EXPECT_EQ(Saved(L"defintf"), L"COM2:");
    EXPECT_EQ(Saved(L"defparam"), L"115200bps");
    // The AUTO_ values belong to the search. An explicit open must leave them alone, or a later
    // search would start from a port that no search has found.
    EXPECT_EQ(Saved(L"AUTO_defintf"), L"<none>");
    std::wstring stored;
    EXPECT_TRUE(m_registry.UserRegistry().GetString(
        L"Software\\Tarvesk\\CommDll\\Volkslogger\\System", L"defintf", stored));
    EXPECT_EQ(stored, L"COM2:");
    const std::string version = m_app->VersionText();
    EXPECT_EQ(version, "desc=Volkslogger\r\nparam=115200bps\r\nintf=AUTO,COMx\r\n"
                       "defintf=COM2:\r\ndefparam=115200bps");
    m_app->CloseDevice();
    EXPECT_EQ(m_app->Status(), -9);
    EXPECT_FALSE(m_port->IsOpen());
}

TEST_F(AppTest, SearchBeginsWithTheLastFoundPort) {
    m_port->SetPresent({L"COM5:"});
    EXPECT_EQ(m_app->Open(L"intf=AUTO;param=AUTO;autointf=COM3:,COM5:"), 0);
    EXPECT_EQ(m_port->OpenAttempts(), (std::vector<std::wstring>{L"COM3:", L"COM5:"}));
    // The port that was found goes to the AUTO_ values, while defintf keeps the word AUTO. That
    // way the next open searches again instead of being tied to COM5.
    EXPECT_EQ(Saved(L"AUTO_defintf"), L"COM5:");
    EXPECT_EQ(Saved(L"AUTO_defparam"), L"115200");
    EXPECT_EQ(Saved(L"defintf"), L"AUTO");
    EXPECT_EQ(Saved(L"defparam"), L"AUTO");
    EXPECT_EQ(m_app->Link().TransferBaud(), 115200);

    // Without intf and param the saved AUTO applies. COM5 is now tried before COM3 and answers, so
    // a single attempt is added to the list.
    EXPECT_EQ(m_app->Open(L"autointf=COM3:,COM5:"), 0);
    EXPECT_EQ(m_port->OpenAttempts(), (std::vector<std::wstring>{L"COM3:", L"COM5:", L"COM5:"}));
}

TEST_F(AppTest, SearchWithoutHostPortsCoversComOneToFour) {
    m_port->SetPresent({});
    // Neither the request nor the host names any ports here, so the search falls back to a fixed
    // range and ends with -10, unlike the -17 of a port that opens but stays silent.
    EXPECT_EQ(m_app->Open(L"intf=AUTO;param=AUTO"), -10);
    EXPECT_EQ(m_port->OpenAttempts(),
              (std::vector<std::wstring>{L"COM1:", L"COM2:", L"COM3:", L"COM4:"}));
    EXPECT_EQ(m_app->Status(), -9);
}

TEST_F(AppTest, SearchOnOnePortWithAGivenBaud) {
    m_port->SetPresent({L"COM2:"});
    EXPECT_EQ(m_app->Open(L"intf=COM2:;param=AUTO"), 0);
    EXPECT_EQ(m_app->Link().TransferBaud(), 115200);
    EXPECT_EQ(m_app->Open(L"intf=AUTO;param=57600bps;autointf=COM2:"), 0);
    EXPECT_EQ(m_app->Link().TransferBaud(), 57600);
    // A given baud rate is saved as it was written, with its "bps"; the one the search picks
    // itself is saved as the bare 115200.
    EXPECT_EQ(Saved(L"AUTO_defparam"), L"57600bps");
}

TEST_F(AppTest, SilentRecorderFailsAfterTheTimeout) {
    VolkEmulator::Faults faults;
    faults.wakeAnswer = "";
    m_device.SetFaults(faults);
    // The bounds are on the fake clock. Staying below 2000 shows that the given 500 ms replaced
    // the default, and the second open without a timeout has to reach 2000.
    const std::uint32_t start = m_clock.Now();
    EXPECT_EQ(m_app->Open(L"intf=COM1:;param=115200bps;timeout=500"), -17);
    EXPECT_GE(m_clock.Now() - start, 500u);
    EXPECT_LT(m_clock.Now() - start, 2000u);
    EXPECT_EQ(m_app->Status(), -9);
    EXPECT_FALSE(m_port->IsOpen());
    EXPECT_EQ(Saved(L"defintf"), L"<none>");
    // The default time-out is 2000 ms.
    const std::uint32_t again = m_clock.Now();
    EXPECT_EQ(m_app->Open(L"intf=COM1:;param=115200bps"), -17);
    EXPECT_GE(m_clock.Now() - again, 2000u);
}

// The recorder is silent on both ports, so without the cancel the search would go on to COM2. A
// single open attempt and the code -11 show that it stopped instead.
TEST_F(AppTest, CancelEndsTheSearchAtOnce) {
    VolkEmulator::Faults faults;
    faults.wakeAnswer = "";
    m_device.SetFaults(faults);
    m_port->SetPresent({L"COM1:", L"COM2:"});
    m_app->SetProgress(CancelCallback);
    g_cancelOnTick = 5;
    EXPECT_EQ(m_app->Open(L"autointf=COM1:,COM2:"), -11);
    EXPECT_EQ(m_port->OpenAttempts(), std::vector<std::wstring>{L"COM1:"});
    EXPECT_EQ(m_app->Status(), -9);
}

TEST_F(AppTest, Capabilities) {
    const std::pair<int, int> caps[] = {{2000, 0},   {2001, 1},  {3000, 1},  {3001, 0},
                                        {3002, 500}, {3003, 6},  {3004, 20}, {3005, 10},
                                        {3006, -1},  {1234, -1}, {0, -1}};
    for (auto [id, value] : caps) {
        EXPECT_EQ(volk::CVolkApp::GetCaps(id), value) << id;
    }
    EXPECT_EQ(volk::CVolkApp::StringCaps(),
              "allch= ()+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz#"
              "\r\nwpoutfmt=name,lat,lon,style\r\n");
}

// The needed size includes the closing zero: 16 characters need 17. With room for 5 the result is
// cut to "desc" plus its zero, the byte behind stays as it was, and -6 is returned. A buffer of 16
// is still one short, and the pointer for the size may be null.
TEST(DriverTextResult, CopiesByTheInterfaceRules) {
    const std::string text = "desc=Volkslogger";
    char buf[32];
    int needed = 0;
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(drv::CopyTextResult(text, buf, 5, &needed), -6);
    EXPECT_EQ(needed, static_cast<int>(text.size()) + 1);
    EXPECT_STREQ(buf, "desc");
    EXPECT_EQ(buf[5], 'x');
    EXPECT_EQ(drv::CopyTextResult(text, buf, needed, &needed), 0);
    EXPECT_EQ(std::string(buf), text);
    EXPECT_EQ(drv::CopyTextResult(text, buf, static_cast<int>(text.size()), nullptr), -6);
    EXPECT_EQ(drv::CopyTextResult(text, nullptr, 100, &needed), -6);
    EXPECT_EQ(drv::CopyTextResult(text, buf, 0, &needed), -6);
    EXPECT_EQ(drv::CopyTextResult(text, buf, -3, nullptr), -6);
    EXPECT_EQ(drv::CopyTextResult("", buf, 1, &needed), 0);
    EXPECT_EQ(needed, 1);

    // The argument ends at the given length or at the first zero, whichever comes first. A null
    // pointer or a negative length gives an empty text.
    EXPECT_EQ(drv::CopyTextArgument(nullptr, 5), "");
    EXPECT_EQ(drv::CopyTextArgument("abc", -1), "");
    EXPECT_EQ(drv::CopyTextArgument("abcdef", 3), "abc");
    EXPECT_EQ(drv::CopyTextArgument("ab\0cd", 5), "ab");
}

TEST_F(AppTest, WithoutConversionsTheDataExportsAreNotSupported) {
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=115200bps"), 0);
    std::string text;
    EXPECT_EQ(m_app->FlightList(text), -21);
    EXPECT_EQ(m_app->ReadFlight("flid=0", text), -21);
    EXPECT_EQ(m_app->ReadWaypoints(text), -21);
    EXPECT_EQ(m_app->ReadRoutes(text), -21);
    EXPECT_EQ(m_app->ReadDeclaration(text), -21);
    EXPECT_EQ(m_app->WriteWaypoints("x"), -21);
    EXPECT_EQ(m_app->WriteRoutes("x"), -21);
    EXPECT_EQ(m_app->WriteDeclaration("x"), -21);
    // The missing conversion is noticed before anything is sent, so the recorder sees no command
    // and the connection stays usable.
    EXPECT_TRUE(m_device.Commands().empty());
    EXPECT_EQ(m_app->Status(), 0);
}

TEST_F(AppTest, FlightListAndDownload) {
    test::TempDir dir;
    // Temporary files are steered into the test's own directory, so that the check below would see
    // one left behind.
    test::EnvVar tmp("TMPDIR", dir.path().string());
    m_app->SetConversions(FakeConversions());
    m_device.SetDirectory({2, 0, 0});
    m_device.AddFlight({'B', 1, 2, 3}, {'S', 'S'});
    m_device.AddFlight({'X'}, {'S'});
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=115200bps"), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    EXPECT_EQ(list.substr(0, 28), "flid,file,date,tkf,lnd,plt\r\n");

    const fs::path file = dir / "out.igc";
    std::string igc;
    ASSERT_EQ(m_app->ReadFlight("flid=0;secure=1;file=" + file.string(), igc), 0);
    EXPECT_EQ(igc, "AGCS0RS\r\nLBYTES6\r\n");
    EXPECT_EQ(test::ReadFileBytes(file), igc);
    // The secure download is told apart by its command, 8, which must be the last one sent.
    EXPECT_EQ(m_device.Commands().back().cmd, 8);

    // Without a file the download goes to a private temporary file, which is gone after.
    ASSERT_EQ(m_app->ReadFlight("flid=0", igc), 0);
    EXPECT_EQ(igc, "AGCS0RS\r\nLBYTES6\r\n");
    EXPECT_TRUE(fs::is_empty(dir.path()) ||
                (std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()) == 1));

    // Two flights are listed, so 2 is the first number out of range. A missing, empty or partly
    // numeric flid is refused with the same code instead of being taken as flight 0.
    for (const char* request : {"flid=-1", "flid=2", "flid=", "flid=1x", "", "secure=1"}) {
        EXPECT_EQ(m_app->ReadFlight(request, igc), -1001) << request;
    }
    // A flight that does not convert, and a file that cannot be created.
    EXPECT_EQ(m_app->ReadFlight("flid=1;file=" + file.string(), igc), -19);
    // A folder that does not exist gives -1004, apart from the -19 for a flight that does not
    // convert. Neither failure may damage the file of the earlier download.
    EXPECT_EQ(m_app->ReadFlight("flid=0;file=" + (dir / "no/such/folder.igc").string(), igc),
              -1004);
    EXPECT_EQ(test::ReadFileBytes(file), "AGCS0RS\r\nLBYTES6\r\n"); // the earlier file stays
}

TEST_F(AppTest, FlightListIsReadAgainOnAnotherConnection) {
    m_app->SetConversions(FakeConversions());
    m_device.SetDirectory({1});
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=115200bps"), 0);
    std::string list;
    ASSERT_EQ(m_app->FlightList(list), 0);
    ASSERT_EQ(m_app->FlightList(list), 0);
    auto count = [&](int cmd) {
        int n = 0;
        for (const auto& c : m_device.Commands()) {
            n += c.cmd == cmd;
        }
        return n;
    };
    EXPECT_EQ(count(1), 1); // same recorder, same connection: the list is kept
    // The new directory becomes visible only after another Open, which drops the kept list.
    // Otherwise flights of a recorder connected before could be offered for this one.
    m_device.SetDirectory({3});
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=115200bps"), 0);
    ASSERT_EQ(m_app->FlightList(list), 0);
    EXPECT_EQ(count(1), 2);
    EXPECT_NE(list.find("2,F2.IGC"), std::string::npos);
}

TEST_F(AppTest, DatabaseIsReadOncePerConnectionAndWrittenWhole) {
    m_app->SetConversions(FakeConversions());
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=115200bps"), 0);
    std::string text;
    ASSERT_EQ(m_app->ReadWaypoints(text), 0);
    EXPECT_EQ(text, "name,lat,lon,style\r\nSIZE16384\r\n");
    // The upload edits the image that ReadWaypoints already fetched and sends it back whole. That
    // is why command 4 is counted once at the end, although the database was used three times.
    ASSERT_EQ(m_app->WriteWaypoints("HELLO"), 0);
    EXPECT_EQ(m_device.Writes(), 1);
    const std::vector<std::uint8_t> written = m_device.Database();
    EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "HELLO");
    EXPECT_EQ(m_app->WriteWaypoints("bad"), -1002);
    EXPECT_EQ(m_device.Writes(), 1);
    int reads = 0;
    for (const auto& c : m_device.Commands()) {
        reads += c.cmd == 4;
    }
    EXPECT_EQ(reads, 1);
}

TEST_F(AppTest, AFailedDatabaseReadWritesNothing) {
    m_app->SetConversions(FakeConversions());
    VolkEmulator::Faults faults;
    // Reading the image is refused. Since a write replaces the whole database, going on without it
    // would lose the tables that the text does not contain, so command 7 must not appear.
    faults.refuse[4] = 1;
    m_device.SetFaults(faults);
    ASSERT_EQ(m_app->Open(L"intf=COM1:;param=115200bps"), 0);
    EXPECT_EQ(m_app->WriteWaypoints("HELLO"), -14);
    EXPECT_EQ(m_app->Status(), -9);
    for (const auto& c : m_device.Commands()) {
        EXPECT_NE(c.cmd, 7);
    }
    EXPECT_EQ(m_device.Writes(), 0);
}

// One whole exchange: open, identity, database read and write. Returns the first failure.
int Exchange(volk::CVolkApp& app) {
    int r = app.Open(L"intf=COM1:;param=115200bps");
    if (r != 0) {
        return r;
    }
    std::string text;
    if ((r = app.Info(text)) != 0) {
        return r;
    }
    if ((r = app.ReadWaypoints(text)) != 0) {
        return r;
    }
    return app.WriteWaypoints("HELLO");
}

// The n-th port operation fails, for every n of the exchange (and evenly spread ones over the
// large database transfers): every run ends with a failure code and a disconnected status.
TEST_F(AppTest, EveryFailingPortOperationEndsClearly) {
    test::ModelDriverPort* clean = nullptr;
    long operations = 0;
    {
        // The device comes before the model port and the application last, because each refers to
        // the one before it and destruction runs backwards. This first run has no failure and just
        // counts the operations.
        VolkEmulator device;
        auto modelPort = std::make_unique<test::ModelDriverPort>(device);
        clean = modelPort.get();
        auto faultPort = std::make_unique<test::FaultDriverPort>(*clean);
        test::FaultDriverPort* fault = faultPort.get();
        volk::CVolkApp app(std::move(faultPort));
        app.SetConversions(FakeConversions());
        ASSERT_EQ(Exchange(app), 0);
        operations = fault->Operations();
        app.CloseDevice();
    }
    ASSERT_GT(operations, 2 * static_cast<long>(volk::kDatabaseSize));
    std::vector<long> points;
    // Early operations are tried one by one up to 400. From there the step is 499, giving 400,
    // 899, 1398 and so on, since the transfers in the middle repeat the same kind of operation
    // thousands of times.
    for (long n = 1; n <= operations; n += (n < 400 || n > operations - 100) ? 1 : 499) {
        points.push_back(n);
    }
    // Zero is not in the set: a run that reports success although an operation failed is an error
    // here.
    const std::set<int> expected = {-9, -11, -13, -14, -15, -16, -17, -18, -19, -10};
    for (long n : points) {
        SCOPED_TRACE(n);
        // A new emulator for each run, so that a database half written by one failure cannot
        // influence the next.
        VolkEmulator device;
        test::ModelDriverPort modelPort(device);
        auto faultPort = std::make_unique<test::FaultDriverPort>(modelPort);
        faultPort->FailAt(n);
        volk::CVolkApp app(std::move(faultPort));
        app.SetConversions(FakeConversions());
        const int result = Exchange(app);
        EXPECT_TRUE(expected.count(result)) << result;
        EXPECT_EQ(app.Status(), -9);
    }
}

} // namespace
