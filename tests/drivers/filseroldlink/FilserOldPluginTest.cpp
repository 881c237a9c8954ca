#include "core/geo/Units.h"
#include "live/drivers/DevDriver.h"
#include "platform/os/CodePage.h"
#include "support/Eventually.h"
#include "support/IgcReaders.h"
#include "support/Lo4Builder.h"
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
#include <vector>

// The real FilserOldLink plug-in: the names it exports, its unload with the keep-alive thread
// running, and a session through the program's driver host against the emulated LO4 recorder
// on a pseudo-terminal, its flight read back by gpsbabel and igc-parser.

namespace {

namespace fs = std::filesystem;

const char* const kPlugin = ZEL_FILSEROLDLINK;

// No device information, declaration or routes.
const std::initializer_list<const char*> kAbsent = {"DevInfo", "DevReadDecl", "DevWriteDecl",
                                                    "DevReadRoutes", "DevWriteRoutes"};
const std::set<std::string> kInterface = test::Without(test::DriverInterface(), kAbsent);

TEST(FilserOldPlugin, ExportsOnlyTheInterface) {
    const test::ExportedNames exported = test::DefinedExports(ZEL_NM, kPlugin);
    EXPECT_EQ(exported.status, 0) << exported.output;
    EXPECT_EQ(exported.names, kInterface) << exported.output;
}

std::vector<std::uint8_t> OneFlight() {
    return test::Lo4FromIgc(test::ReadFileBytes(test::Fixture("igc_flight.igc")));
}

TEST(FilserOldPlugin, UnloadingStopsTheKeepAliveThread) {
    test::RegSandbox registry;
    test::LxEmulator recorder(test::LxEmulator::Kind::Lo4);
    recorder.SetLo4Memory(OneFlight());
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());
    const long before = test::ThreadCount();

    test::LoadedPlugin plugin(kPlugin);
    ASSERT_TRUE(plugin.Ok()) << plugin.Error();
    for (const char* absent : kAbsent) {
        EXPECT_FALSE(plugin.Exports(absent)) << absent;
    }
    auto open = plugin.Fn<int (*)(const char*, int)>("DevOpen");
    auto status = plugin.Fn<int (*)()>("DevStatus");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(status, nullptr);
    // The exports run on a thread of their own, as the host's device thread calls them.
    const std::string text = "intf=" + device.Path() + ";param=19200bps";
    int opened = -1;
    int statusBefore = 0;
    int statusAfter = -1;
    test::OnEndedThread([&] {
        statusBefore = status();
        opened = open(text.data(), static_cast<int>(text.size()));
        statusAfter = status();
    });
    EXPECT_EQ(statusBefore, -9);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(statusAfter, 0);
    // No DevClose: the library goes with its keep-alive thread probing.
    test::ExpectUnloadEndsItsThread(plugin, kPlugin, before);
}

class FilserOldHostTest : public test::PluginHostTest {
protected:
    FilserOldHostTest() : PluginHostTest(kPlugin, "FilserOldLink.so") {}
};

TEST_F(FilserOldHostTest, OffersFlightsAndWaypointsButNoDeclaration) {
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    EXPECT_EQ(driver.GetDesc(), L"LX4000,LX500,LX5000,LX400 (LO4 logger)");
    EXPECT_EQ(driver.GetDefParam(), L"19200bps");
    // Flights with the erase option, waypoints and tasks together.
    for (int bit : {1, 2, 5, 6, 11}) {
        EXPECT_TRUE(driver.HasOperation(bit)) << bit;
    }
    for (int bit : {3, 4, 7, 8, 9, 10, 12}) {
        EXPECT_FALSE(driver.HasOperation(bit)) << bit;
    }
    EXPECT_EQ(driver.DeviceWaypoints().NameRules().maxNameLen, 8);
    EXPECT_EQ(driver.DeviceWaypoints().NameRules().maxWaypoints, 600);
    driver.Unload();
}

TEST_F(FilserOldHostTest, ListAndDownloadOverTheSerialLine) {
    test::LxEmulator recorder(test::LxEmulator::Kind::Lo4);
    recorder.SetLo4Memory(OneFlight());
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    ASSERT_EQ(driver.Open(OpenText(device, L"19200bps")), 0);
    EXPECT_EQ(driver.Status(), 0);

    ASSERT_EQ(driver.ReadFlightList(), 0);
    EXPECT_EQ(driver.GetResultText(),
              L"flid,file,date,tkf,lnd\r\n0,37FfLO41.IGC,15.07.23,13:00:00,13:02:59\r\n");

    const fs::path file = m_out / "37FfLO41.IGC";
    ASSERT_EQ(driver.ReadFlight(L"flid=0;file=" + plat::AnsiToWide(file.string())), 0);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(plat::AnsiToWide(test::ReadFileBytes(file)), driver.GetResultText());

    // The host's own waypoint text there and back.
    const std::string zmp = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                            "\"BUOCHS\",LSZC,CH,4658.450N,00823.950E,450.0m,6,60,2000.0m,,\r\n"
                            "\"BRIENZ\",,,4644.700N,00802.633E,1800.0m,1,,,,\r\n";
    ASSERT_TRUE(LoadWaypoints(driver, zmp));
    const int airfield = driver.DeviceWaypoints().At(0)->style;
    ASSERT_EQ(driver.WriteWaypoints(), 0);
    ASSERT_EQ(driver.ReadWaypoints(), 0);
    CWpContainer& waypoints = driver.DeviceWaypoints();
    ASSERT_EQ(waypoints.GetCount(), 2);
    EXPECT_EQ(waypoints.At(0)->name.View(), L"BUOCHS");
    EXPECT_EQ(waypoints.At(0)->style, airfield);
    EXPECT_EQ(waypoints.At(1)->name.View(), L"BRIENZ");
    EXPECT_NEAR(waypoints.At(1)->lat, (46.0 + 44.7 / 60) * kRadiansPerDegree, 1e-6);

    // The erase option.
    EXPECT_FALSE(recorder.Erased());
    EXPECT_EQ(driver.ReadFlight(L"del_all_flights="), 0);
    // The command went out; the recorder's side of the line takes it in its own time.
    EXPECT_TRUE(test::Eventually([&] { return recorder.Erased(); }));
    driver.Unload();

    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(file, 180));
    } else {
        ADD_FAILURE() << "gpsbabel is not installed";
    }
    if (test::HasIgcParser()) {
        EXPECT_TRUE(test::IgcStrictAccepts(file, 180));
    } else {
        ADD_FAILURE() << "node or igc-parser is missing (scripts/setup installs them)";
    }
}

} // namespace
