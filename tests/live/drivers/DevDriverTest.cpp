/*
 * Runs the driver host end to end: a test pairs a plug-in copy with a script, loads it from the
 * driver folder, calls operations and checks the result code, the text kept by the host and the
 * plug-in's own log. The script can be replaced while the library stays loaded, and the next call
 * follows the new one. The driver folder is static state of CDevDriver and the progress records
 * are globals, so tests have to set or reset them. Load depends on that folder, while Scan gets
 * its folder as an argument.
 */
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/text/StrList.h"
#include "live/drivers/DriverFolder.h"
#include "live/drivers/DriverInterface.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

// The driver host against real plug-ins: copies of the scripted test plug-in in private
// folders, loaded through the module loader.

namespace {

using test::Count;
using test::DriverFolder;

// Extra script lines are appended directly to this text, so it has to end with a newline. Without
// its desc line a load fails.
constexpr char kRecorder[] = "desc=Script Recorder\nparam=AUTO,9600bps\nintf=AUTO,COMx\n"
                             "defintf=COM3:\ndefparam=9600bps\n";

// The live settings with the serial ports the program enumerated.
class DriverHostTest : public ::testing::Test {
protected:
    DriverHostTest() {
        m_settings.ports.Add(L"COM1");
        m_settings.ports.Add(L"COM3");
    }
    // The folder setting is static and would outlive this fixture, so the next test would start
    // with a folder that is not its own.
    ~DriverHostTest() override { CDevDriver::SetDriverFolder(std::wstring()); }

    // A driver loaded from a one-plug-in folder (the folder becomes the driver folder).
    std::wstring AddAndTrust(const std::string& name, const std::string& script,
                             const char* build = ZEL_SCRIPT_LINK) {
        const std::wstring path = m_folder.Add(name, script, build);
        // Load refuses files outside this folder, so it has to be set before the returned path is
        // of use.
        CDevDriver::SetDriverFolder(m_folder.WidePath());
        return path;
    }

    // The recorder with the extra script lines as "AlphaLink.so", loaded into driver.
    bool LoadAlpha(CDevDriver& driver, const std::string& extra) {
        return driver.Load(AddAndTrust("AlphaLink.so", std::string(kRecorder) + extra));
    }

    CSettings m_settings{L"Settings"};
    // Declared after m_settings because it refers to it: members are destroyed in reverse order,
    // so the global is released while the settings still exist.
    ScopedGlobal m_global{m_settings};
    DriverFolder m_folder;
};

TEST_F(DriverHostTest, ScanListsOnlyDriversNamedAndKeptSafely) {
    // Added before Alpha but expected after it, so the list does not follow the order of creation.
    m_folder.Add("BetaLink.so", kRecorder);
    m_folder.Add("AlphaLink.so", "desc=Alpha\nintf=USB,COM1,COMx\nparam=19200bps\n");
    m_folder.Add("NoDescLink.so", "intf=AUTO\n");
    m_folder.Add("NoIntfLink.so", "desc=No interface\n");
    // A language library, another library and a driver that group members may replace.
    m_folder.Add("mZMDeu.so", kRecorder);
    m_folder.Add("Helper.so", kRecorder);
    // The name fits the pattern; the group write bit in 0775 is the only thing that keeps this
    // file from being loaded.
    m_folder.Add("OpenLink.so", kRecorder, ZEL_SCRIPT_LINK, 0775);
    m_folder.Add("Dotted.Link.so.bak", kRecorder);

    CDevDriverList list;
    list.Scan(m_folder.WidePath());
    // Eight files were added. Name and permissions rule out four without running them, and the
    // missing desc or intf rules out two more after a probe.
    ASSERT_EQ(list.GetCount(), 2);
    const CDevDriverEntry* alpha = list.GetAt(0);
    const CDevDriverEntry* beta = list.GetAt(1);
    EXPECT_EQ(alpha->desc, L"Alpha");
    EXPECT_EQ(alpha->intf, L"USB,COM1,COM3");
    EXPECT_EQ(alpha->param, L"19200bps");
    EXPECT_EQ(alpha->path, m_folder.WidePath() + L"/AlphaLink.so");
    EXPECT_EQ(beta->desc, L"Script Recorder");
    EXPECT_EQ(beta->intf, L"AUTO,COM1,COM3");
    EXPECT_EQ(beta->param, L"AUTO,9600bps");
    // Valid indexes are 0 to count - 1; anything outside gives null, not an error.
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    // Probed: the two drivers and the two without a usable descriptor, each unloaded again.
    EXPECT_EQ(Count(m_folder.Log("AlphaLink.so"), "DevClose"), 1);
    // A log shows that the plug-in's code has run, so its presence or absence tells whether the
    // file was loaded.
    EXPECT_TRUE(m_folder.HasLog("NoDescLink.so"));
    // Never loaded at all.
    EXPECT_FALSE(m_folder.HasLog("mZMDeu.so"));
    EXPECT_FALSE(m_folder.HasLog("Helper.so"));
    EXPECT_FALSE(m_folder.HasLog("OpenLink.so"));
    EXPECT_FALSE(m_folder.HasLog("Dotted.Link.so.bak"));

    // A second scan starts afresh; a folder without drivers gives an empty list.
    DriverFolder empty;
    list.Scan(empty.WidePath());
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(DriverHostTest, ScanOfAFolderOthersMayWriteLoadsNothing) {
    // The same file name and script are listed in the test above, so the folder's mode alone
    // decides here.
    m_folder.Add("AlphaLink.so", kRecorder);
    ::chmod(m_folder.Path().c_str(), 0777);
    CDevDriverList list;
    list.Scan(m_folder.WidePath());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(m_folder.HasLog("AlphaLink.so"));
    ::chmod(m_folder.Path().c_str(), 0700);
}

TEST_F(DriverHostTest, LoadsOnlyDriverFilesFromTheDriverFolder) {
    const std::wstring path = AddAndTrust("AlphaLink.so", kRecorder);
    // The same plug-in in another folder is refused, and so is a file not named as a driver.
    DriverFolder other;
    // Name and script equal those of the accepted plug-in, so only the location can cause the
    // refusal.
    const std::wstring elsewhere = other.Add("AlphaLink.so", kRecorder);
    const std::wstring library = m_folder.Add("mZMEng.so", kRecorder);
    CDevDriver driver;
    EXPECT_FALSE(driver.Load(elsewhere));
    EXPECT_FALSE(driver.Load(library));
    EXPECT_FALSE(driver.Load(m_folder.WidePath() + L"/MissingLink.so"));
    // Three refused loads leave the object empty but usable: the valid path below still loads into
    // it.
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_FALSE(other.HasLog("AlphaLink.so"));
    EXPECT_FALSE(m_folder.HasLog("mZMEng.so"));
    EXPECT_TRUE(driver.Load(path));
    EXPECT_TRUE(driver.IsLoaded());
}

TEST(DriverFileName, ThePatternOfTheDrivers) {
    for (const wchar_t* name : {L"VolkLink.so", L"GpsrLink.so", L"FilserOldLink.so"}) {
        EXPECT_TRUE(CDevDriver::IsDriverFileName(name)) << name;
    }
    // Refused in turn for having nothing before "Link", another ending, a leading dot, a suffix
    // after ".so", an upper-case extension, a folder part or no text.
    for (const wchar_t* name :
         {L"Link.so", L"mZMDeu.so", L"mZMToday.so", L"InstHooks.so", L"PluginBuildCheck.so",
          L".HiddenLink.so", L"VolkLink.so.1", L"VolkLink.SO", L"sub/VolkLink.so", L""}) {
        EXPECT_FALSE(CDevDriver::IsDriverFileName(name)) << name;
    }
}

TEST(DriverPorts, ComItemsGiveWayToTheEnumeratedPorts) {
    CStrList ports;
    ports.Add(L"COM1");
    ports.Add(L"COM3");
    CStrList none;
    struct Case {
        const wchar_t* intf;
        // A reference, so both lists have to outlive the table of cases.
        const CStrList& ports;
        const wchar_t* expected;
    };
    // The ports take the place of the COM items, and COM1 appears once even where the text names
    // it beside COMx. A text without a COM item gets the ports in front, and an empty port list
    // just drops COMx.
    const Case cases[] = {
        {L"AUTO,COMx", ports, L"AUTO,COM1,COM3"}, {L"USB,COM1,COMx", ports, L"USB,COM1,COM3"},
        {L"COMx,USB", ports, L"COM1,COM3,USB"},   {L"AUTO,COMx", none, L"AUTO"},
        {L"USB,IR", ports, L"COM1,COM3,USB,IR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDevDriver::ExpandPorts(c.intf, c.ports), c.expected) << c.intf;
    }
}

TEST_F(DriverHostTest, LoadReadsDescriptorCapabilitiesAndOperations) {
    const std::wstring path =
        AddAndTrust("AlphaLink.so", std::string(kRecorder) +
                                        "cap.2000=1\ncap.3000=1\ncap.3001=0\ncap.3002=-1\n"
                                        "cap.3003=8\ncap.3004=100\ncap.3005=10\ncap.3006=1\n"
                                        "allch=ABC_ \n");
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(path));
    EXPECT_EQ(driver.GetDefIntf(), L"COM3:");
    EXPECT_EQ(driver.GetDefParam(), L"9600bps");
    const CWpNameRules& rules = driver.DeviceWaypoints().NameRules();
    // The script's -1 stands for no limit and becomes the largest int32, so a plain comparison
    // with the limit still works.
    EXPECT_EQ(rules.maxWaypoints, INT32_MAX);
    EXPECT_EQ(rules.maxNameLen, 8);
    EXPECT_EQ(rules.maxRoutes, 100);
    EXPECT_EQ(rules.maxRoutePoints, 10);
    EXPECT_TRUE(rules.upperCase);
    // The script value ends with a space, which does not reach the rules.
    EXPECT_EQ(rules.allowedChars, L"ABC_");
    // With cap.3001=0 bits 3, 4, 7 and 8 are present and 5 and 6 are not; the test for waypoints
    // and tasks together sets it to 1 and expects the reverse.
    for (int bit : {1, 2, 3, 4, 7, 8, 9, 10, 11}) {
        EXPECT_TRUE(driver.HasOperation(bit)) << bit;
    }
    for (int bit : {0, 5, 6, 12, 13, 14, 15}) {
        EXPECT_FALSE(driver.HasOperation(bit)) << bit;
    }

    // Loading the same path again, in another letter case, does not reload.
    std::wstring upper = CStrList::ToUpper(path);
    // The upper-case path ends in ".SO", which IsDriverFileName refuses, so success can only come
    // from comparing it with the loaded path first.
    EXPECT_TRUE(driver.Load(upper));
    EXPECT_EQ(Count(m_folder.Log("AlphaLink.so"), "Version"), 1);

    // Bit 2 is set for this driver and still has no display name, so a set bit does not guarantee
    // a text to show.
    EXPECT_EQ(CDevDriver::OperationName(2), L"");
    EXPECT_EQ(CDevDriver::OperationName(10), L"Upload flight declaration to device");
    EXPECT_EQ(CDevDriver::OperationName(1), L"Download flights from device");
}

TEST_F(DriverHostTest, WaypointsAndTasksTogetherGiveTheirOwnOperations) {
    CDevDriver driver;
    ASSERT_TRUE(LoadAlpha(driver, "cap.3001=1\n"));
    EXPECT_TRUE(driver.HasOperation(5));
    EXPECT_TRUE(driver.HasOperation(6));
    for (int bit : {2, 3, 4, 7, 8, 11, 12}) {
        EXPECT_FALSE(driver.HasOperation(bit)) << bit;
    }
}

TEST_F(DriverHostTest, AMissingExportAnswersMinusTenWithoutACall) {
    const std::wstring path = AddAndTrust("GpsLink.so", kRecorder, ZEL_SCRIPT_NO_DECL_LINK);
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(path));
    EXPECT_FALSE(driver.HasExport(drv::kDevWriteDecl));
    EXPECT_FALSE(driver.HasExport(drv::kDevReadDecl));
    EXPECT_TRUE(driver.HasExport(drv::kDevOpen));
    // The operation bits follow the exports found at load, so a caller can rule out the operation
    // before trying it.
    EXPECT_FALSE(driver.HasOperation(CDevDriver::kOpWriteDecl));
    EXPECT_FALSE(driver.HasOperation(CDevDriver::kOpReadDecl));
    EXPECT_EQ(driver.WriteDecl(L"HFPLTPILOT:Someone\r\n"), drv::kNotAvailable);
    EXPECT_EQ(driver.ReadDecl(), drv::kNotAvailable);
    EXPECT_EQ(driver.Open(L"intf=COM1:;param=9600bps"), 0);
    const std::string log = m_folder.Log("GpsLink.so");
    // The bare fragment matches both the read and the write export, so one count covers the two
    // calls above.
    EXPECT_EQ(Count(log, "Decl"), 0) << log;

    // Nothing loaded: every operation answers -10.
    CDevDriver none;
    EXPECT_EQ(none.Open(L"intf=AUTO"), drv::kNotAvailable);
    EXPECT_EQ(none.Status(), drv::kNotAvailable);
    EXPECT_EQ(none.GetCaps(3002), drv::kNotAvailable);
    EXPECT_EQ(none.ReadInfo(), drv::kNotAvailable);
    EXPECT_EQ(none.ReadFlight(L"flid=0"), drv::kNotAvailable);
    EXPECT_EQ(none.SetProgress(nullptr), drv::kNotAvailable);
    EXPECT_EQ(none.GetVersionText(), L"");
    // The fallback parts its lines with a lone \r, while a text from a device keeps its own \r\n.
    EXPECT_EQ(none.GetInfoText(), L"dev=Unknown\rsn=Unknown");
}

TEST_F(DriverHostTest, ALibraryWithoutDescriptorIsNotKeptLoaded) {
    const std::wstring path = AddAndTrust("BareLink.so", "intf=AUTO\n");
    CDevDriver driver;
    EXPECT_FALSE(driver.Load(path));
    // Had the failed path been remembered as loaded, the next load of the same path would return
    // early without reading the new script.
    EXPECT_FALSE(driver.IsLoaded());
    // Asked afresh on the next load, which now succeeds.
    m_folder.SetScript("BareLink.so", kRecorder);
    EXPECT_TRUE(driver.Load(path));
    EXPECT_EQ(driver.GetDesc(), L"Script Recorder");
}

TEST_F(DriverHostTest, ATextTooLongGrowsTheBufferOnce) {
    CDevDriver driver;
    ASSERT_TRUE(LoadAlpha(driver, "info=dev=LX\\r\\nsn=7\\r\\n\n"
                                  "info.size=1500\n"));
    EXPECT_EQ(driver.GetBufferSize(), 1024);
    EXPECT_EQ(driver.ReadInfo(), 0);
    // The buffer grows in steps of 1024: 1500 characters do not fit in one step, so two are taken.
    EXPECT_EQ(driver.GetBufferSize(), 2048);
    EXPECT_EQ(driver.GetResultText().size(), 1500u);
    EXPECT_TRUE(driver.GetInfoText().starts_with(L"dev=LX\r\nsn=7\r\n"));
    const std::string log = m_folder.Log("AlphaLink.so");
    EXPECT_NE(log.find("DevInfo 1024\nDevInfo 2048\n"), std::string::npos) << log;
    // Never shrunk.
    m_folder.SetScript("AlphaLink.so", std::string(kRecorder) + "flightlist=flid,file\n");
    EXPECT_EQ(driver.ReadFlightList(), 0);
    EXPECT_EQ(driver.GetResultText(), L"flid,file");
    EXPECT_EQ(driver.GetBufferSize(), 2048);
}

TEST_F(DriverHostTest, ANeededSizeOutOfReasonIsCapped) {
    CDevDriver driver;
    // The plug-in claims sizes it does not need: one far above the cap, one negative. Neither may
    // be used as an allocation size unchecked.
    ASSERT_TRUE(LoadAlpha(driver, "info.lie=2147483647\n"
                                  "flightlist.lie=-40\n"));
    // The second answer is final: still -6, with the buffer grown no further than the cap.
    EXPECT_EQ(driver.ReadInfo(), drv::kBufferTooSmall);
    // Rounding up to a whole step may pass the cap, hence the allowance of 1024.
    EXPECT_LE(driver.GetBufferSize(), CDevDriver::kMaxTextBytes + 1024);
    EXPECT_GE(driver.GetBufferSize(), CDevDriver::kMaxTextBytes);
    EXPECT_EQ(driver.GetInfoText(), L"dev=Unknown\rsn=Unknown");
    EXPECT_EQ(driver.ReadFlightList(), drv::kBufferTooSmall);
    // Even a negative size gets the one retry, and there is no third call.
    EXPECT_EQ(Count(m_folder.Log("AlphaLink.so"), "DevReadFlightList"), 2);
}

TEST_F(DriverHostTest, AResultWithoutTerminatorEndsAtTheBufferEnd) {
    // The plug-in answers 0 but fills the whole buffer and claims more than it.
    CDevDriver driver;
    ASSERT_TRUE(LoadAlpha(driver, "decl.noterm=1\n"));
    EXPECT_EQ(driver.ReadDecl(), 0);
    // The buffer has 1024 bytes and the last one is kept for the terminator, so 1023 characters
    // remain whatever length the plug-in claims.
    EXPECT_EQ(driver.GetResultText(), std::wstring(1023, L'y'));
}

TEST_F(DriverHostTest, AFlightRequestTravelsInTheBufferOnBothCalls) {
    const std::wstring path =
        AddAndTrust("AlphaLink.so", std::string(kRecorder) + "flight=HFDTE010203\n"
                                                             "flight.size=3000\n");
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(path));
    // The buffer carries the request in and the flight out, so the first call may overwrite the
    // request. The host has to write it again before the retry, as the two log lines show; 3000
    // characters take three steps, 3072 bytes.
    EXPECT_EQ(driver.ReadFlight(L"flid=2;file=/data/flights/f2.igc"), 0);
    EXPECT_EQ(driver.GetResultText().size(), 3000u);
    EXPECT_TRUE(driver.GetResultText().starts_with(L"HFDTE010203..."));
    const std::string log = m_folder.Log("AlphaLink.so");
    EXPECT_NE(log.find("DevReadFlight 1024 flid=2;file=/data/flights/f2.igc\n"
                       "DevReadFlight 3072 flid=2;file=/data/flights/f2.igc\n"),
              std::string::npos)
        << log;

    // A request longer than the buffer grows it first.
    const std::wstring longRequest = L"flid=1;file=/" + std::wstring(1500, L'a') + L".igc";
    m_folder.SetScript("AlphaLink.so", std::string(kRecorder) + "flight=ok\n");
    // A new object starts again at 1024 bytes; the first one has already grown to 3072 and would
    // hold the long request without growing.
    CDevDriver fresh;
    ASSERT_TRUE(fresh.Load(path));
    EXPECT_EQ(fresh.ReadFlight(longRequest), 0);
    // The request has 13 + 1500 + 4 = 1517 characters, which takes two steps, before the plug-in
    // is called at all.
    EXPECT_EQ(fresh.GetBufferSize(), 2048);
    EXPECT_NE(m_folder.Log("AlphaLink.so").find(std::string(1500, 'a') + ".igc"),
              std::string::npos);
}

TEST_F(DriverHostTest, IdentityUnknownWhenTheDeviceSentNone) {
    CDevDriver driver;
    ASSERT_TRUE(LoadAlpha(driver, "info.result=-9\n"));
    // The plug-in's own error code is passed on unchanged; only the identity text falls back.
    EXPECT_EQ(driver.ReadInfo(), -9);
    EXPECT_EQ(driver.GetInfoText(), L"dev=Unknown\rsn=Unknown");
    // An identity without "dev=" is no identity either.
    m_folder.SetScript("AlphaLink.so", std::string(kRecorder) + "info=sn=5\n");
    EXPECT_EQ(driver.ReadInfo(), 0);
    EXPECT_EQ(driver.GetInfoText(), L"dev=Unknown\rsn=Unknown");
}

TEST_F(DriverHostTest, OpenSendsTheTextAndUnloadCloses) {
    {
        // The inner scope destroys the driver, so its close is in the log before the log is read.
        CDevDriver driver;
        ASSERT_TRUE(LoadAlpha(driver, "status=-9\n"));
        EXPECT_EQ(driver.Open(L"intf=COM1:;param=9600bps;autointf=COM1,COM3"), 0);
        EXPECT_EQ(driver.Status(), -9);
        // The ü has to arrive as the single byte FC, not as the two bytes of UTF-8.
        EXPECT_EQ(driver.WriteDecl(L"HFPLTPILOT:Jürgen\r\nC0000000N00000000ETAKEOFF\r\n"), 0);
    }
    const std::string log = m_folder.Log("AlphaLink.so");
    EXPECT_NE(log.find("DevOpen intf=COM1:;param=9600bps;autointf=COM1,COM3\n"), std::string::npos)
        << log;
    // The declaration arrives in the system code page.
    EXPECT_NE(log.find("DevWriteDecl HFPLTPILOT:J\xFCrgen\\r\\nC0000000N00000000ETAKEOFF\\r\\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with("DevClose\n")) << log;
}

// A text as one script value.
std::string ScriptValue(const std::string& text) {
    // A script holds one value per line, so line ends are escaped, and backslashes are doubled so
    // that the plug-in gets back the exact text.
    std::string out;
    for (char c : text) {
        out += c == '\r'   ? std::string("\\r")
               : c == '\n' ? std::string("\\n")
               : c == '\\' ? std::string("\\\\")
                           : std::string(1, c);
    }
    return out;
}

TEST_F(DriverHostTest, WaypointsAndRoutesTravelAsZmpText) {
    const std::string zmp = test::ReadFileBytes(test::Fixture("waypoints_tasks.zmp"));
    ASSERT_FALSE(zmp.empty());
    CDevDriver driver;
    ASSERT_TRUE(LoadAlpha(driver, "waypoints=" + ScriptValue(zmp) + "\n"));
    ASSERT_EQ(driver.ReadWaypoints(), 0);
    EXPECT_EQ(driver.DeviceWaypoints().GetCount(), 5);
    ASSERT_NE(driver.DeviceWaypoints().FindByName(L"Buochs"), nullptr);
    EXPECT_GE(driver.DeviceRoutes().GetCount(), 1);
    // Reading refills both containers but has to keep this link between them; it is checked again
    // after the failed reads below.
    EXPECT_EQ(driver.DeviceWaypoints().GetRteContainer(), &driver.DeviceRoutes());

    // Written back as zmp text, waypoints and related tasks.
    EXPECT_EQ(driver.WriteWaypoints(), 0);
    EXPECT_EQ(driver.WriteRoutes(), 0);
    const std::string log = m_folder.Log("AlphaLink.so");
    EXPECT_NE(log.find("DevWriteWaypoints name,"), std::string::npos) << log;
    EXPECT_NE(log.find("Buochs"), std::string::npos);
    // One match from each of the two writes: the waypoint write sends the tasks too.
    EXPECT_EQ(Count(log, "Related Tasks"), 2) << log;

    // No routes to read leaves the containers empty; an empty waypoint text is -1005 and a
    // text without a waypoint line too; the containers are empty after each.
    m_folder.SetScript("AlphaLink.so", kRecorder);
    // An empty answer is a success for routes but an error for waypoints. Reading routes also
    // clears the waypoints, so the five from before are gone.
    EXPECT_EQ(driver.ReadRoutes(), 0);
    EXPECT_EQ(driver.DeviceWaypoints().GetCount(), 0);
    EXPECT_EQ(driver.ReadWaypoints(), drv::kTextEmpty);
    // A header line alone makes the text non-empty, so this result comes from counting waypoints
    // and not from the length.
    m_folder.SetScript("AlphaLink.so", std::string(kRecorder) + "waypoints=name,lat,lon\\r\\n\n");
    EXPECT_EQ(driver.ReadWaypoints(), drv::kTextEmpty);
    EXPECT_EQ(driver.DeviceWaypoints().GetCount(), 0);
    EXPECT_EQ(driver.DeviceRoutes().GetCount(), 0);
    EXPECT_EQ(driver.DeviceWaypoints().GetRteContainer(), &driver.DeviceRoutes());
}

struct Report {
    int value;
    int code;
};
// The callback is a plain function without a context argument, so its records and its cancel point
// have to be globals, reset before each run.
std::vector<Report> g_reports;
int g_cancelAt = -1;

int RecordProgress(int value, int code) {
    g_reports.push_back({value, code});
    // Only reports with code 0 carry a percentage. Testing the code keeps a cancel point of 0 from
    // matching the first or last report, which have value 0 too; -1 matches no report.
    return code == 0 && value == g_cancelAt ? drv::kCancelled : 0;
}

TEST_F(DriverHostTest, ProgressReachesTheCallbackAndMinusElevenCancels) {
    CDevDriver driver;
    ASSERT_TRUE(LoadAlpha(driver, "decl.steps=4\n"));
    g_reports.clear();
    g_cancelAt = -1;
    EXPECT_EQ(driver.SetProgress(&RecordProgress), 0);
    EXPECT_EQ(driver.WriteDecl(L"HFPLTPILOT:A"), 0);
    // Four steps give 25, 50, 75 and 100 with code 0, framed by one report before and one after
    // that have a code of their own.
    const std::vector<std::pair<int, int>> expected = {{0, 4000}, {25, 0},  {50, 0},
                                                       {75, 0},   {100, 0}, {0, 1}};
    ASSERT_EQ(g_reports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_reports[i].value, expected[i].first) << i;
        EXPECT_EQ(g_reports[i].code, expected[i].second) << i;
    }

    g_reports.clear();
    g_cancelAt = 50;
    EXPECT_EQ(driver.WriteDecl(L"HFPLTPILOT:A"), drv::kCancelled);
    // The reports are 0 with code 4000, then 25 and 50. The answer at 50 stops the plug-in at
    // once, so not even the closing report follows.
    EXPECT_EQ(g_reports.size(), 3u);
    EXPECT_NE(m_folder.Log("AlphaLink.so").find("DevWriteDecl cancelled"), std::string::npos);
    // Null removes the callback and counts as success here, while an object with nothing loaded
    // answers -10 to the same call.
    EXPECT_EQ(driver.SetProgress(nullptr), 0);
}

} // namespace
