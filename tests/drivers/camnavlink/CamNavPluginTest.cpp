/*
 * Loads the built plug-in and checks it from outside. One test compares its exported symbols with
 * the driver interface. The other walks a single session in order: open, read info, list flights,
 * fetch one, write a declaration and read it back. The declaration comes last because writing it
 * erases the log that the flight steps need. Recorder state is checked directly on the emulator,
 * and the host callback reports through a global counter.
 */
#include "drivers/camnavlink/format/CamLog.h"
#include "live/drivers/DevDriver.h"
#include "platform/os/CodePage.h"
#include "support/CamLogBuilder.h"
#include "support/IgcReaders.h"
#include "support/PluginFacts.h"
#include "support/PluginHost.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/GpsNavEmulator.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

// The real CamNavLink plug-in: the names it exports, and a session through the program's
// driver host against the emulated GPS-NAV on a pseudo-terminal (the plug-in's own serial
// port, at the recorder's two speeds).

namespace {

namespace fs = std::filesystem;

const char* const kPlugin = ZEL_CAMNAVLINK;

TEST(CamNavPlugin, ExportsOnlyTheInterfaceAndTheQuestion) {
    const test::ExportedNames exported = test::DefinedExports(ZEL_NM, kPlugin);
    EXPECT_EQ(exported.status, 0) << exported.output;
    // The two sets must be equal, so an extra export fails the test just as a missing one does.
    // The route functions are taken out because this plug-in does not export them.
    std::set<std::string> expected =
        test::Without(test::DriverInterface(), {"DevReadRoutes", "DevWriteRoutes"});
    expected.insert("SetQuestion");
    EXPECT_EQ(exported.names, expected) << exported.output;
}

// Global because SayYes is a plain function pointer with no context argument. The fixture's
// constructor sets it back to 0 for each test.
int g_questions = 0;
int SayYes(const char*) {
    ++g_questions;
    return 1;
}

class CamNavPluginHost : public test::PluginHostTest {
protected:
    CamNavPluginHost() : PluginHostTest(kPlugin, "CamNavLink.so") { g_questions = 0; }
};

TEST_F(CamNavPluginHost, FlightDeclarationAndTheQuestionOverASerialLine) {
    test::CamLog log = test::CamLogFromIgc(test::ReadFileBytes(test::Fixture("igc_flight.igc")));
    // At most 60 fixes are kept, and the log is then rebuilt from them so that its data and
    // directory entry describe the shortened flight.
    log.fixes.resize(std::min<std::size_t>(log.fixes.size(), 60));
    log = test::CamLogFromFixes(log.fixes);

    test::GpsNavEmulator recorder;
    recorder.AddLog(log.data, log.directory);
    recorder.SetWaypointDatabase(
        "ALPS", {test::GpsNavEmulator::WaypointRecord(47.2057, 8.2995, 450, 1, 11, "BUOCHS", ""),
                 test::GpsNavEmulator::WaypointRecord(46.7450, 8.0439, 1800, 2, 1, "BRIENZ", "")});
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());

    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    EXPECT_EQ(driver.GetDesc(), L"Cambridge GPS-NAV (Model 10,20 & 25)");
    EXPECT_EQ(driver.SetQuestion(SayYes), 0);
    ASSERT_EQ(driver.Open(OpenText(device, L"4800bps")), 0);
    EXPECT_EQ(driver.Status(), 0);
    ASSERT_EQ(driver.ReadInfo(), 0);
    EXPECT_EQ(driver.GetInfoText(), L"dev=GPS-NAV\r\nsn=C0YA\r\n");

    ASSERT_EQ(driver.ReadFlightList(), 0);
    EXPECT_NE(driver.GetResultText().find(L"\r\n1,"), std::wstring::npos)
        << plat::WideToAnsi(driver.GetResultText());

    const fs::path requested = m_out / "flight.igc";
    ASSERT_EQ(driver.ReadFlight(L"flid=1;file=" + plat::AnsiToWide(requested.string())), 0);
    fs::path igc;
    // The IGC file is found by its extension, so the test does not depend on the name the plug-in
    // gives it.
    for (const auto& entry : fs::directory_iterator(m_out.path())) {
        if (entry.path().extension() == ".igc") {
            igc = entry.path();
        }
    }
    ASSERT_FALSE(igc.empty());
    EXPECT_TRUE(fs::exists(m_out / "flight.cai"));
    // The outside readers are optional: without them on the machine these checks are skipped.
    if (test::HasGpsbabel()) {
        EXPECT_TRUE(test::GpsbabelReads(igc, static_cast<long>(log.fixes.size())));
    }
    if (test::HasIgcParser()) {
        EXPECT_TRUE(test::IgcStrictAccepts(igc));
    }

    // A new pilot erases the log: the host's callback is asked, and answers Yes.
    ASSERT_EQ(driver.WriteDecl(L"HFPLTPILOT:Jane Doe\r\nC150723120000000000000000\r\n"
                               L"C0000000N00000000E0000TAKEOFF\r\nC4712342N00817970EBUOCHS\r\n"
                               L"C4644700N00802634EBRIENZ\r\nC0000000N00000000E0000LANDING\r\n"),
              0);
    EXPECT_EQ(g_questions, 1);
    EXPECT_EQ(recorder.LogCount(), 0);
    ASSERT_EQ(driver.ReadDecl(), 0);
    const std::wstring decl = driver.GetResultText();
    EXPECT_NE(decl.find(L"HFPLTPILOT: Jane Doe\r\n"), std::wstring::npos) << plat::WideToAnsi(decl);
    // Minutes come back in hundredths: 4712342N is 47 degrees 12.342 minutes, kept as 12.34 and
    // read as 4712340N. Names return padded to 12 characters.
    EXPECT_NE(decl.find(L"\r\nC4712340N00817970EBUOCHS      \r\nC4644700N00802630EBRIENZ"),
              std::wstring::npos)
        << plat::WideToAnsi(decl);
    driver.Unload();
}

} // namespace
