#include "live/drivers/DevDriver.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/drivers/DriverFolder.h"
#include "live/drivers/DriverInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// The host hands its question callback to a plug-in that has the optional export, and the
// plug-in's question reaches it on the calling thread; a plug-in without the export loads and
// works as before.

namespace {

using test::Count;

constexpr char kRecorder[] = "desc=Script Recorder\nparam=AUTO,9600bps\nintf=AUTO,COMx\n";
constexpr char kQuestion[] = "Changing configuration will erase 3 logs stored in recorder, "
                             "Continue?";

struct Asked {
    std::string text;
    std::thread::id thread;
};
std::vector<Asked> g_asked;
int g_answer = drv::kAnswerNo;

int RecordQuestion(const char* text) {
    g_asked.push_back({text ? text : "<null>", std::this_thread::get_id()});
    return g_answer;
}

class DevDriverQuestionTest : public ::testing::Test {
protected:
    DevDriverQuestionTest() { g_asked.clear(); }
    ~DevDriverQuestionTest() override { CDevDriver::SetDriverFolder(std::wstring()); }

    std::wstring Add(const std::string& name, const std::string& script,
                     const char* build = ZEL_SCRIPT_LINK) {
        const std::wstring path = m_folder.Add(name, script, build);
        CDevDriver::SetDriverFolder(m_folder.WidePath());
        return path;
    }

    CSettings m_settings{L"Settings"};
    ScopedGlobal m_global{m_settings};
    test::DriverFolder m_folder;
};

TEST_F(DevDriverQuestionTest, TheCallbackGetsTheQuestionAndItsAnswerDecides) {
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(
        Add("AskLink.so", std::string(kRecorder) + "decl.ask=" + kQuestion + "\ndecl.result=0\n")));
    ASSERT_TRUE(driver.HasExport(drv::kSetQuestion));
    EXPECT_EQ(driver.SetQuestion(&RecordQuestion), 0);

    struct Case {
        int answer;
        int result;
        const char* logged;
    };
    for (const Case& c : {Case{drv::kAnswerYes, drv::kOk, "DevWriteDecl answer 1\n"},
                          Case{drv::kAnswerNo, drv::kCancelled, "DevWriteDecl answer 0\n"}}) {
        g_asked.clear();
        g_answer = c.answer;
        EXPECT_EQ(driver.WriteDecl(L"HFPLTPILOT:Someone Else\r\n"), c.result) << c.answer;
        ASSERT_EQ(g_asked.size(), 1u);
        EXPECT_EQ(g_asked[0].text, kQuestion);
        // Synchronous: on the thread that called the export.
        EXPECT_EQ(g_asked[0].thread, std::this_thread::get_id());
        EXPECT_NE(m_folder.Log("AskLink.so").find(c.logged), std::string::npos) << c.answer;
    }

    // Removed: the plug-in takes No without asking anyone.
    g_asked.clear();
    g_answer = drv::kAnswerYes;
    EXPECT_EQ(driver.SetQuestion(nullptr), 0);
    EXPECT_EQ(driver.WriteDecl(L"HFPLTPILOT:Someone Else\r\n"), drv::kCancelled);
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(Count(m_folder.Log("AskLink.so"), "DevWriteDecl answer 0\n"), 2);
}

TEST_F(DevDriverQuestionTest, ANewLoadStartsWithoutTheCallback) {
    const std::wstring path =
        Add("AskLink.so", std::string(kRecorder) + "decl.ask=" + kQuestion + "\n");
    CDevDriver first;
    ASSERT_TRUE(first.Load(path));
    EXPECT_EQ(first.SetQuestion(&RecordQuestion), 0);
    // A second host object on the same library shares the plug-in's state: its load takes
    // the callback away, so no question reaches a host that did not ask for them.
    CDevDriver second;
    ASSERT_TRUE(second.Load(path));
    g_answer = drv::kAnswerYes;
    EXPECT_EQ(second.WriteDecl(L"HFPLTPILOT:Someone Else\r\n"), drv::kCancelled);
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(DevDriverQuestionTest, APlugInWithoutTheExportLoadsAndAnswersMinusTen) {
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(Add("GpsLink.so", kRecorder, ZEL_SCRIPT_NO_DECL_LINK)));
    EXPECT_FALSE(driver.HasExport(drv::kSetQuestion));
    EXPECT_TRUE(driver.HasExport(drv::kSetProgress));
    EXPECT_EQ(driver.SetQuestion(&RecordQuestion), drv::kNotAvailable);
    EXPECT_EQ(driver.Open(L"intf=COM1:;param=9600bps"), drv::kOk);

    CDevDriver none;
    EXPECT_EQ(none.SetQuestion(&RecordQuestion), drv::kNotAvailable);
    EXPECT_TRUE(g_asked.empty());
}

} // namespace
