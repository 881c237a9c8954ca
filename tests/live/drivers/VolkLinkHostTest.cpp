#include "core/geo/Units.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/UploadDeclaration.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "support/PluginHost.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"

#include <gtest/gtest.h>

#include <string>

// The driver host with the real VolkLink plug-in: the scan lists it with the operations its
// capabilities give, and a session on a pseudo-terminal with the emulated recorder carries the
// host's own waypoint text and declaration there and back.

namespace {

class VolkLinkHostTest : public test::PluginHostTest {
protected:
    VolkLinkHostTest() : PluginHostTest(ZEL_VOLKLINK, "VolkLink.so") {}
};

TEST_F(VolkLinkHostTest, TheScanListsVolkLinkWithItsOperations) {
    CDevDriverList list;
    list.Scan(FolderText());
    ASSERT_EQ(list.GetCount(), 1);
    const CDevDriverEntry* entry = list.GetAt(0);
    EXPECT_EQ(entry->desc, L"Volkslogger");
    EXPECT_EQ(entry->param, L"115200bps");
    EXPECT_TRUE(entry->intf.starts_with(L"AUTO")) << entry->intf;

    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    // Flights (signed too), separate waypoint and route transfers, both declaration ways.
    for (int bit : {1, 3, 4, 7, 8, 9, 10, 11, 12}) {
        EXPECT_TRUE(driver.HasOperation(bit)) << bit;
    }
    for (int bit : {2, 5, 6}) {
        EXPECT_FALSE(driver.HasOperation(bit)) << bit;
    }
    EXPECT_EQ(driver.DeviceWaypoints().NameRules().maxNameLen, 6);
    EXPECT_EQ(driver.DeviceWaypoints().NameRules().maxWaypoints, 500);
}

TEST_F(VolkLinkHostTest, WaypointsAndTheDeclarationGoThereAndBack) {
    test::VolkEmulator recorder;
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    ASSERT_EQ(driver.Open(OpenText(device, L"115200bps")), 0);
    ASSERT_EQ(driver.ReadInfo(), 0);
    EXPECT_EQ(driver.GetInfoText(), L"dev=Volkslogger 2.3 Build (00042)\r\nsn=0RS");

    // The host's own zmp text, with every column it writes.
    const std::string zmp = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                            "\"Buochs\",LSZC,CH,4658.450N,00823.950E,450.0m,5,60,2000.0m,,\r\n"
                            "\"Brienz\",,,4644.700N,00802.633E,1800.0m,1,,,,\r\n";
    ASSERT_TRUE(LoadWaypoints(driver, zmp));
    ASSERT_EQ(driver.WriteWaypoints(), 0);
    ASSERT_EQ(driver.ReadWaypoints(), 0);
    CWpContainer& waypoints = driver.DeviceWaypoints();
    ASSERT_EQ(waypoints.GetCount(), 2);
    EXPECT_EQ(waypoints.At(0)->name.View(), L"BUOCHS");
    // The logger keeps one type for outlandings and airfields: they come back as outlandings.
    EXPECT_EQ(waypoints.At(0)->style, kWpStyleOutlanding);
    EXPECT_EQ(waypoints.At(1)->name.View(), L"BRIENZ");
    EXPECT_NEAR(waypoints.At(1)->lat, (46.0 + 44.7 / 60) * kRadiansPerDegree, 1e-7);

    CTask task(L"EditTask");
    ASSERT_EQ(driver.WriteDecl(
                  Declaration(task, {L"C4658450N00823950EBuochs", L"C4644700N00802633EBrienz",
                                     L"C4644000N00727600EGurnigel", L"C4658450N00823950EBuochs"})),
              0);
    ASSERT_EQ(driver.ReadDecl(), 0);
    const std::wstring text = driver.GetResultText();
    EXPECT_NE(text.find(L"HFPLTPILOT:JANE DOE\r\nHFGTYGLIDERTYPE:ASW 24\r\n"), std::wstring::npos)
        << text;
    EXPECT_NE(text.find(L"\r\nC4644700N00802633EBRIENZ\r\nC4644000N00727600EGURNIG\r\n"),
              std::wstring::npos)
        << text;
    EXPECT_EQ(recorder.Writes(), 2);
    driver.Unload();
}

} // namespace
