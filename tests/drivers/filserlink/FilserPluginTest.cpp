/*
 * Checks the built plug-in from the outside, first as a bare shared library and then through the
 * driver host classes. The two plain tests inspect or load the library directly, while the fixture
 * tests go through CDevDriverList and CDevDriver. Recorder traffic runs between the plug-in and an
 * LxEmulator behind a PtyDevice, whose path is handed over in the open text. The session test
 * depends on its order: the flight number it fetches comes from the list, and the declaration it
 * reads back is the one it has just written.
 */
#include "drivers/filserlink/FilserRecorder.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "platform/os/CodePage.h"
#include "support/IgcReaders.h"
#include "support/PluginFacts.h"
#include "support/PluginHost.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

// The real FilserLink plug-in: the names it exports, its unloading while the keep-alive thread
// runs, and a whole session through the program's driver host with the emulated recorder on a
// pseudo-terminal, the downloaded flight read back by gpsbabel and igc-parser.

namespace {

namespace fs = std::filesystem;

const char* const kPlugin = ZEL_FILSERLINK;

// The two route functions are taken out here, and the host test checks the same absence through
// HasExport; adding route support means changing both.
const std::set<std::string> kInterface =
    test::Without(test::DriverInterface(), {"DevReadRoutes", "DevWriteRoutes"});

// The names are compared as whole sets, so an extra exported symbol fails the test just as a
// missing one does.
TEST(FilserPlugin, ExportsOnlyTheInterface) {
    const test::ExportedNames exported = test::DefinedExports(ZEL_NM, kPlugin);
    EXPECT_EQ(exported.status, 0) << exported.output;
    EXPECT_EQ(exported.names, kInterface) << exported.output;
}

TEST(FilserPlugin, UnloadStopsTheKeepAliveThread) {
    test::RegSandbox registry;
    test::LxEmulator recorder;
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());
    // Counted after the emulator and the device exist, so that threads of theirs are part of the
    // baseline and only the plug-in's can raise the count.
    const long before = test::ThreadCount();

    test::LoadedPlugin plugin(kPlugin);
    ASSERT_TRUE(plugin.Ok()) << plugin.Error();
    const auto open = plugin.Fn<int (*)(const char*, int)>("DevOpen");
    const auto status = plugin.Fn<int (*)()>("DevStatus");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(status, nullptr);
    // The exports run on a thread of their own, as on the host's upload thread, which has
    // ended when the host unloads the library.
    int opened = 1;
    // Both results start at 1, so a 0 seen below can only have come from the plug-in's own calls.
    int statusAfter = 1;
    test::OnEndedThread([&] {
        // The text is passed as pointer and length, and it must live until DevOpen returns; here
        // it lasts to the end of the lambda.
        const std::string text = "intf=" + device.Path() + ";param=19200bps";
        opened = open(text.data(), static_cast<int>(text.size()));
        statusAfter = status();
    });
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(statusAfter, 0);
    // No DevClose: unloading alone must stop the keep-alive thread.
    test::ExpectUnloadEndsItsThread(plugin, kPlugin, before);
}

// The driver host with the plug-in in a private folder of its own.
class FilserHostTest : public test::PluginHostTest {
protected:
    FilserHostTest() : PluginHostTest(kPlugin, "FilserLink.so") {}

    // Hides the base class's function of the same name and supplies this fixture's device and
    // rate, so tests can call it without arguments.
    std::wstring OpenText() const { return PluginHostTest::OpenText(m_device, L"19200bps"); }

    // The recorder must stay declared before the device: members are built in this order and
    // destroyed in reverse, so the device's reference to the recorder is valid for its whole life.
    test::LxEmulator m_recorder;
    test::PtyDevice m_device{m_recorder};
};

TEST_F(FilserHostTest, TheScanListsFilserLinkWithItsOperations) {
    CDevDriverList list;
    list.Scan(FolderText());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->desc, L"Colibri,LX20,LX5000,LX7000,Posigraph");
    EXPECT_EQ(list.GetAt(0)->param, L"AUTO,38400bps,19200bps,9600bps,4800bps,2400bps");

    // A second, direct load by path: the capability questions are answered without opening a port.
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    EXPECT_EQ(driver.GetDefParam(), L"19200bps");
    EXPECT_EQ(driver.GetCaps(2001), -1);
    EXPECT_EQ(driver.GetCaps(3002), 600);
    EXPECT_EQ(driver.GetCaps(1234), -1);
    EXPECT_EQ(driver.GetStringCapsText(), L"allch=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ \r\n"
                                          L"wpoutfmt=name,lat,lon,elev,style,rwdir,freq\r\n");
    EXPECT_FALSE(driver.HasExport(drv::kDevReadRoutes));
    EXPECT_FALSE(driver.HasExport(drv::kDevWriteRoutes));
    // Before any DevOpen the status is -9, unlike the 0 that remains after a close in the session
    // test.
    EXPECT_EQ(driver.Status(), -9);
}

TEST_F(FilserHostTest, DownloadAndDeclarationThroughTheHost) {
    ASSERT_TRUE(m_device.Ok());
    const test::RecorderFlight flight = test::FixtureFlight();
    // The wrap argument is left at its default, so the flight crosses the end of the memory ring
    // and the download has to join both pieces.
    test::LoadFlight(m_recorder, flight);
    m_recorder.SetIdentity("LX Colibri V4.1  12345678\r\nSN 4711\r\n\r\n");

    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    ASSERT_EQ(driver.Open(OpenText()), 0);
    EXPECT_EQ(driver.Status(), 0);
    ASSERT_EQ(driver.ReadInfo(), 0);
    // The first identity line loses its last eight characters but keeps the two blanks before
    // them; the second line is taken whole as the serial number.
    EXPECT_EQ(driver.GetInfoText(), L"dev=LX Colibri V4.1  \r\nsn=SN 4711");

    ASSERT_EQ(driver.ReadFlightList(), 0);
    EXPECT_EQ(driver.GetResultText(), L"flid,file,date,tkf,lnd,plt\r\n"
                                      L"1,37FL0YA2.LXN,15.07.23,13:00:00,13:03:00,Jane Doe\r\n");
    const fs::path igc = m_out / "37FL0YA2.IGC";
    // Only the IGC path is given. The raw LXN file checked below appears beside it under the same
    // stem.
    ASSERT_EQ(driver.ReadFlight(L"flid=1;file=" + plat::AnsiToWide(igc.string())), 0);
    const std::string written = test::ReadFileBytes(igc);
    const std::vector<std::string> fixes = test::Fixes(flight.igc);
    EXPECT_EQ(test::Fixes(written), fixes);
    EXPECT_EQ(test::ReadFileBytes(m_out / "37FL0YA2.LXN"),
              std::string(flight.raw.begin(), flight.raw.end()));

    // A missing reader fails this test instead of skipping it, so a pass means that both programs
    // really read the file.
    ASSERT_TRUE(test::HasGpsbabel());
    EXPECT_TRUE(test::GpsbabelReads(igc, static_cast<long>(fixes.size())));
    ASSERT_TRUE(test::HasIgcParser());
    EXPECT_TRUE(test::IgcStrictAccepts(igc, static_cast<long>(fixes.size())));

    // Each header text exactly fills its field (18, 11, 7, 3 and 8 characters), since a shorter
    // one would come back padded with blanks and the comparison would fail. The 03 ending the C
    // header must likewise match the three points, because the text read back gets its count from
    // the stored points.
    const std::wstring declaration = L"HFPLTPILOT:Jane Doe Longname1\r\n"
                                     L"HFGTYGLIDERTYPE:ASW 24 Club\r\n"
                                     L"HFGIDGLIDERID:D-12345\r\n"
                                     L"HFCIDCOMPETITIONID:JD1\r\n"
                                     L"HFCCLCOMPETITIONCLASS:CLUBCLAS\r\n"
                                     L"C150723120000150723000103\r\n"
                                     L"C4658450N00823950EBuochs\r\n"
                                     L"C4644700N00802633EBrienz\r\n"
                                     L"C4658450N00823950EBuochs\r\n";
    ASSERT_EQ(driver.WriteDecl(declaration), 0);
    ASSERT_EQ(driver.ReadDecl(), 0);
    EXPECT_EQ(driver.GetResultText(), declaration);

    driver.Close();
    // The status is the last probe's: closing does not change it.
    EXPECT_EQ(driver.Status(), 0);
    driver.Unload();
}

} // namespace
