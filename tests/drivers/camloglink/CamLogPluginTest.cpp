/*
 * Tests the built plug-in from outside: first the symbols it exports, then sessions in which
 * CDevDriver loads it and talks to the emulated recorder over a pseudo-terminal. Each session
 * follows the order load, open, operations, close, unload. Results come back through the driver
 * object, as text or in its waypoint container, and are compared with what the emulator holds and
 * with the program's own parsers.
 */
#include "core/geo/Units.h"
#include "drivers/camloglink/CamLogFlights.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/UploadDeclaration.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/CodePage.h"
#include "support/IgcReaders.h"
#include "support/PluginFacts.h"
#include "support/PluginHost.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/Cai302Emulator.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

// The real CamLogLink plug-in: the names it exports, and whole sessions through the program's
// driver host with the emulated CAI302 on a pseudo-terminal, where the recorder really changes
// its speed and the line follows.

namespace {

namespace fs = std::filesystem;

// The path of the plug-in comes from the build as a macro, so the tests run against the binary
// that was just built.
const char* const kPlugin = ZEL_CAMLOGLINK;

// The recorder has no routes, so the plug-in leaves these two exports out. The host then finds no
// such function, which the scan test checks with HasExport.
const std::set<std::string> kInterface =
    test::Without(test::DriverInterface(), {"DevReadRoutes", "DevWriteRoutes"});

TEST(CamLogPlugin, ExportsOnlyTheInterface) {
    const test::ExportedNames exported = test::DefinedExports(ZEL_NM, kPlugin);
    EXPECT_EQ(exported.status, 0) << exported.output;
    // The sets must be equal, so a symbol that leaks out of the plug-in fails the test just as a
    // lacking one does.
    EXPECT_EQ(exported.names, kInterface) << exported.output;
}

// The driver host with the plug-in in a private folder of its own.
class CamLogHostTest : public test::PluginHostTest {
protected:
    CamLogHostTest() : PluginHostTest(kPlugin, "CamLogLink.so") {}

    std::wstring OpenText(const wchar_t* param) const {
        return PluginHostTest::OpenText(m_device, param);
    }

    test::Cai302Emulator m_recorder;
    // The device is built on the recorder, so m_recorder has to be declared first: it is then
    // constructed earlier and destroyed later than the terminal that uses it.
    test::PtyDevice m_device{m_recorder};
};

TEST_F(CamLogHostTest, TheScanListsCamLogLinkWithItsOperations) {
    CDevDriverList list;
    list.Scan(FolderText());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->desc, L"Cambridge CAI302");
    EXPECT_EQ(list.GetAt(0)->param, L"4800bps,9600bps,19200bps,38400bps,57600bps");

    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    EXPECT_EQ(driver.GetDefParam(), L"57600bps");
    EXPECT_EQ(driver.GetDefIntf(), L"AUTO");
    EXPECT_EQ(driver.GetCaps(3001), 0);
    EXPECT_EQ(driver.GetCaps(3002), 256);
    EXPECT_EQ(driver.GetCaps(1234), -1);
    EXPECT_EQ(driver.GetStringCapsText(), L"allch=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ \r\n"
                                          L"wpoutfmt=name,code,lat,lon,elev,style,rwdir,freq\r\n");
    EXPECT_FALSE(driver.HasExport(drv::kDevReadRoutes));
    EXPECT_FALSE(driver.HasExport(drv::kDevWriteRoutes));
    // The limit of 12 is the value the plug-in gives for caps id 3003, which here has reached the
    // host's own rules for names.
    EXPECT_EQ(driver.DeviceWaypoints().NameRules().maxNameLen, 12);
    // The recorder has no idle link to watch.
    EXPECT_EQ(driver.Status(), 0);
    driver.Unload();
}

TEST_F(CamLogHostTest, DownloadDeclarationAndWaypointsThroughTheHost) {
    ASSERT_TRUE(m_device.Ok());
    const std::string igc = test::FixtureIgc();
    m_recorder.SetIdentity("ABC123456");
    test::AddFlight(m_recorder, igc, 0, "Florian Graf");

    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    // A baud the recorder has no code for: refused before the recorder is switched.
    EXPECT_EQ(driver.Open(OpenText(L"14400bps")), -19);
    EXPECT_EQ(m_recorder.Baud(), 4800);
    // Both ends really have to change speed here, so the operations below would get no sensible
    // answer if only one had switched.
    ASSERT_EQ(driver.Open(OpenText(L"38400bps")), 0);
    EXPECT_EQ(m_recorder.Baud(), 38400);
    EXPECT_EQ(driver.Status(), 0);
    ASSERT_EQ(driver.ReadInfo(), 0);
    EXPECT_EQ(driver.GetInfoText(), L"dev=CAI302\r\nsn=ABC (123456)");

    ASSERT_EQ(driver.ReadFlightList(), 0);
    EXPECT_EQ(driver.GetResultText(), L"flid,file,date,tkf,lnd,plt\r\n"
                                      L"0,4b5CABC1.igc,5.11.04,10:00:00,12:30:00,Florian Graf\r\n");
    const fs::path file = m_out / "4b5CABC1.igc";
    ASSERT_EQ(driver.ReadFlight(L"flid=0;file=" + plat::AnsiToWide(file.string())), 0);
    const std::string written = test::ReadFileBytes(file);
    EXPECT_EQ(written, igc + test::SecurityText());
    long fixes = 0;
    for (std::size_t at = 0; (at = igc.find("\r\nB", at)) != std::string::npos; ++at) {
        ++fixes;
    }
    ASSERT_TRUE(test::HasGpsbabel());
    EXPECT_TRUE(test::GpsbabelReads(file, fixes));
    ASSERT_TRUE(test::HasIgcParser());
    EXPECT_TRUE(test::IgcStrictAccepts(file));

    // The program's own declaration text, and back.
    CTask task(L"EditTask");
    ASSERT_EQ(driver.WriteDecl(
                  Declaration(task, {L"C4658450N00823950EBuochs", L"C4644700N00802633EBrienz",
                                     L"C3350000S07030500WAconcagua", L"C4658450N00823950EBuochs"})),
              0);
    EXPECT_EQ(m_recorder.DeclaredPoints().size(), 4u);
    ASSERT_EQ(driver.ReadDecl(), 0);
    CTask read(L"Read");
    CDeclaration record;
    read.ReadIgcDeclaration(driver.GetResultText(), &record);
    EXPECT_EQ(record.plt, L"Jane Doe");
    EXPECT_EQ(record.gty, L"ASW 24");
    ASSERT_EQ(read.GetCount(), task.GetCount()) << driver.GetResultText();
    for (int i = 0; i < task.GetCount(); ++i) {
        EXPECT_EQ(read.GetPoint(i)->name, task.GetPoint(i)->name) << i;
        EXPECT_NEAR(read.GetPoint(i)->lat, task.GetPoint(i)->lat, 1e-9) << i;
        EXPECT_NEAR(read.GetPoint(i)->lon, task.GetPoint(i)->lon, 1e-9) << i;
    }

    // The host's own waypoint text, and back into the host's containers.
    const std::string zmp = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                            "\"BUOCHS\",LSZC,CH,4658.450N,00823.950E,450.0m,5,60,2000.0m,,\r\n"
                            "\"ACONCAGUA\",,,3239.200S,07000.700W,6961.0m,1,,,,\r\n";
    ASSERT_TRUE(LoadWaypoints(driver, zmp));
    ASSERT_EQ(driver.WriteWaypoints(), 0);
    EXPECT_EQ(m_recorder.Waypoints().size(), 2u);
    ASSERT_EQ(driver.ReadWaypoints(), 0);
    CWpContainer& waypoints = driver.DeviceWaypoints();
    ASSERT_EQ(waypoints.GetCount(), 2);
    // Picks the waypoint by name so that the test does not depend on the order in the container.
    // The assertion on the count makes both indices valid.
    const CWp* aconcagua =
        waypoints.At(0)->name.View() == L"ACONCAGUA" ? waypoints.At(0) : waypoints.At(1);
    EXPECT_EQ(aconcagua->name.View(), L"ACONCAGUA");
    // Coordinates are held in radians, with south and west negative. 3239.200S is 32 degrees and
    // 39.2 minutes, so -(32 + 39.2 / 60) degrees. The tolerance of 1e-7 radians is about 0.6 m on
    // the ground.
    EXPECT_NEAR(aconcagua->lat, -(32.0 + 39.2 / 60) * kRadiansPerDegree, 1e-7);
    EXPECT_NEAR(aconcagua->lon, -(70.0 + 0.7 / 60) * kRadiansPerDegree, 1e-7);

    driver.Close();
    // Closing sends the recorder back to 4800 baud.
    EXPECT_EQ(m_recorder.Baud(), 4800);
    EXPECT_EQ(driver.Status(), 0);
    driver.Unload();
}

TEST_F(CamLogHostTest, TheSearchFindsTheRecorderAtItsSpeed) {
    ASSERT_TRUE(m_device.Ok());
    m_recorder.SetIdentity("XYZ000001");
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    // The terminal's path is the only port offered, so the search cannot touch real ports of the
    // machine. The speed is left for it to find.
    ASSERT_EQ(driver.Open(L"intf=AUTO;param=AUTO;autointf=" + plat::AnsiToWide(m_device.Path())),
              0);
    ASSERT_EQ(driver.ReadInfo(), 0);
    EXPECT_EQ(driver.GetInfoText(), L"dev=CAI302\r\nsn=XYZ (000001)");
    driver.Close();
    driver.Unload();
}

} // namespace
