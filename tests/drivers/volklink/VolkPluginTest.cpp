/*
 * Loads the built plug-in as a shared library, finds each export by name and calls it through a
 * plain function pointer, so that what is tested is the binary interface and not the classes
 * behind it. One test compares the symbol table with the expected names. The others share a
 * fixture that loads the library before each test and closes and unloads it afterwards. In the
 * session tests an emulated recorder sits behind a pseudo-terminal whose path goes into the text
 * for DevOpen. Until that call succeeds, and again after DevClose, DevStatus and DevInfo answer
 * -9.
 */
#include "drivers/volklink/format/VolkStreamBuilder.h"
#include "support/PluginFacts.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The real VolkLink plug-in: the names it exports, and its exports called as the host calls
// them, against the emulated recorder on a pseudo-terminal.

namespace {

const char* const kPlugin = ZEL_VOLKLINK;

const std::set<std::string> kInterface = test::DriverInterface();

TEST(VolkPlugin, ExportsOnlyTheInterface) {
    const test::ExportedNames exported = test::DefinedExports(ZEL_NM, kPlugin);
    EXPECT_EQ(exported.status, 0) << exported.output;
    // Whole sets are compared, so a missing export fails the test just as a stray extra one does.
    EXPECT_EQ(exported.names, kInterface) << exported.output;
}

using TextFn = int (*)(char*, int, int*);
using ArgFn = int (*)(const char*, int);
using VoidFn = int (*)();
using CapsFn = int (*)(int);

// The registry sandbox is a member, so it exists before SetUp loads the library and is still there
// when TearDown closes and unloads it.
class Plugin : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's undefined functions at load time, so a missing one fails
        // here with a readable dlerror text and not in the middle of a later call.
        m_handle = ::dlopen(kPlugin, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << ::dlerror();
    }
    void TearDown() override {
        // TearDown also runs when the ASSERT in SetUp has failed, hence the null check. DevClose
        // is called here even if a test never opened a port or has closed it already.
        if (m_handle) {
            Fn<VoidFn>("DevClose")();
            ::dlclose(m_handle);
        }
    }
    // The cast is unchecked: F has to match the export's real signature.
    template <typename F> F Fn(const char* name) {
        void* symbol = ::dlsym(m_handle, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }
    // A text export called as the host calls it: 1024 bytes, then once more with `needed`.
    int Text(const char* name, std::string& text) {
        std::vector<char> buf(1024);
        int needed = 0;
        int r = Fn<TextFn>(name)(buf.data(), static_cast<int>(buf.size()), &needed);
        if (r == -6 && needed > 0) {
            buf.resize(static_cast<std::size_t>(needed));
            r = Fn<TextFn>(name)(buf.data(), needed, &needed);
        }
        // On failure the caller's text keeps its earlier content, so tests look at the return code
        // first.
        if (r == 0) {
            text = buf.data();
        }
        return r;
    }
    int Open(const std::string& text) {
        return Fn<ArgFn>("DevOpen")(text.data(), static_cast<int>(text.size()));
    }

    test::RegSandbox m_registry;
    void* m_handle = nullptr;
};

TEST_F(Plugin, DescriptorAndCapabilities) {
    std::string text;
    ASSERT_EQ(Text("Version", text), 0);
    EXPECT_EQ(text, "desc=Volkslogger\r\nparam=115200bps\r\nintf=AUTO,COMx\r\ndefintf=AUTO\r\n"
                    "defparam=AUTO");
    // Too small a buffer: -6, the length + 1, a truncated terminated copy.
    char small[8];
    // Eight bytes hold the seven characters "desc=Vo" and the terminating zero.
    int needed = 0;
    EXPECT_EQ(Fn<TextFn>("Version")(small, sizeof small, &needed), -6);
    EXPECT_EQ(needed, static_cast<int>(text.size()) + 1);
    EXPECT_STREQ(small, "desc=Vo");

    EXPECT_EQ(Fn<CapsFn>("DevGetCaps")(3002), 500);
    EXPECT_EQ(Fn<CapsFn>("DevGetCaps")(2001), 1);
    // A capability number the plug-in does not know gives -1.
    EXPECT_EQ(Fn<CapsFn>("DevGetCaps")(1234), -1);
    ASSERT_EQ(Text("DevGetStringCaps", text), 0);
    EXPECT_EQ(text.rfind("allch= ()+-./0123456789", 0), 0u);
    EXPECT_EQ(Fn<VoidFn>("DevStatus")(), -9);
    EXPECT_EQ(Text("DevInfo", text), -9);
}

TEST_F(Plugin, SessionWithTheEmulatedRecorder) {
    test::VolkEmulator recorder;
    // The serial 46655 is 36 * 36 * 36 - 1, which is "ZZZ" in three base-36 digits; 300 % 256 is
    // 44, shown below as build 00044.
    recorder.SetInfo(test::VolkEmulator::InfoBlock(7, 46655, 1, 2, 300 % 256));
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());
    EXPECT_EQ(Fn<int (*)(int (*)(int, int))>("SetProgress")(nullptr), 0);
    ASSERT_EQ(Open("intf=" + device.Path() + ";param=115200bps"), 0);
    EXPECT_EQ(Fn<VoidFn>("DevStatus")(), 0);
    std::string text;
    ASSERT_EQ(Text("DevInfo", text), 0);
    EXPECT_EQ(text, "dev=Volkslogger 1.2 Build (00044)\r\nsn=ZZZ");
    std::string version;
    ASSERT_EQ(Text("Version", version), 0);
    // The defaults in the descriptor follow the session: AUTO before anything was opened, now the
    // port and speed just used.
    EXPECT_NE(version.find("defintf=" + device.Path() + "\r\ndefparam=115200bps"),
              std::string::npos);
#if !ZEL_VOLK_FORMAT_PRESENT
    // Without the conversions the data exports say so, and talk to no one.
    EXPECT_EQ(Text("DevReadFlightList", text), -21);
    EXPECT_EQ(Text("DevReadWaypoints", text), -21);
    EXPECT_EQ(Fn<ArgFn>("DevWriteDecl")("x", 1), -21);
#else
    EXPECT_EQ(Text("DevReadFlightList", text), -10); // an empty flight memory
    const std::string waypoints = "name,lat,lon,style\r\nHOME,4730.000N,01130.000E,4\r\n";
    ASSERT_EQ(Fn<ArgFn>("DevWriteWaypoints")(waypoints.data(), static_cast<int>(waypoints.size())),
              0);
    ASSERT_EQ(Text("DevReadWaypoints", text), 0);
    // The text passes through the recorder's database image and has to come back character for
    // character, header line included.
    EXPECT_EQ(text, waypoints);
#endif
    EXPECT_EQ(Fn<VoidFn>("DevClose")(), 0);
    EXPECT_EQ(Fn<VoidFn>("DevStatus")(), -9);
    EXPECT_EQ(Text("DevInfo", text), -9);
}

#if ZEL_VOLK_FORMAT_PRESENT
TEST_F(Plugin, FlightDownloadThroughTheExports) {
    test::VolkEmulator recorder;
    test::VolkStreamBuilder dir;
    // Take-off is at 8 * 3600 seconds, which is 8:00:00, and 600 seconds later gives the landing
    // at 8:10:00. The date 4, 7, 5 is listed as 5.7.2004 and also supplies the first three
    // characters of the file name; the serial 1000 supplies "0RS".
    dir.Start(1).Recorder(1000, 0x34, 0x25).DateTime(0, 8 * 3600, 4, 7, 5).Summary(600, 0);
    dir.StreamEnd();
    recorder.SetDirectory(dir.bytes);
    test::VolkStreamBuilder flight;
    flight.Start(1).Recorder(1000, 0x34, 0x25).DateTime(0, 8 * 3600, 4, 7, 5);
    flight.FullFix(1, true, 3500, 2850000, 690000, 200, 2, 10).End();
    // The last 40 bytes are handed over as the signature, which the recorder sends separately, so
    // the download has to join both parts to get the complete stream back.
    const std::size_t end = flight.bytes.size() - 40;
    recorder.AddFlight({flight.bytes.begin(), flight.bytes.begin() + static_cast<long>(end)},
                       {flight.bytes.begin() + static_cast<long>(end), flight.bytes.end()});
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());
    ASSERT_EQ(Open("intf=" + device.Path() + ";param=115200bps"), 0);
    std::string text;
    ASSERT_EQ(Text("DevReadFlightList", text), 0);
    EXPECT_EQ(text, "flid,file,date,tkf,lnd,plt\r\n0,475A0RS1.IGC,5.7.2004,8:00:00,8:10:00,\r\n");

    test::TempDir dir2;
    const std::string file = (dir2 / "475A0RS1.IGC").string();
    std::string request = "flid=0;file=" + file;
    // The buffer works both ways: it carries the request in and the IGC text out over it. The zero
    // fill ends the request, and 8192 bytes leave room for the answer without a second call.
    std::vector<char> buf(request.begin(), request.end());
    buf.resize(8192, 0);
    int needed = 0;
    ASSERT_EQ(Fn<TextFn>("DevReadFlight")(buf.data(), static_cast<int>(buf.size()), &needed), 0);
    const std::string igc = buf.data();
    EXPECT_EQ(igc.rfind("AGCS0RS\r\n", 0), 0u) << igc;
    // Positions count 60000 units to the degree: 2850000 is 47.5 degrees, written 4730000N, and
    // 690000 is 11.5 degrees, written 01130000E.
    EXPECT_NE(igc.find("\r\nB0800014730000N01130000EA"), std::string::npos) << igc;
    EXPECT_EQ(test::ReadFileBytes(file), igc);
    // The size is reported on success too, and counts the terminating zero.
    EXPECT_EQ(needed, static_cast<int>(igc.size()) + 1);
}
#endif

TEST_F(Plugin, NoRecorderAnywhere) {
    EXPECT_EQ(Open("intf=/nonexistent/tty;param=115200bps"), -15);
    // A port given by name that cannot be opened is -15, while a search through the autointf list
    // that finds no recorder is -10.
    EXPECT_EQ(Open("intf=AUTO;param=AUTO;autointf=/nonexistent/a,/nonexistent/b"), -10);
    EXPECT_EQ(Fn<VoidFn>("DevStatus")(), -9);
    // A missing text is an empty one.
    EXPECT_EQ(Fn<ArgFn>("DevWriteWaypoints")(nullptr, 10), ZEL_VOLK_FORMAT_PRESENT ? -15 : -21);
}

} // namespace
