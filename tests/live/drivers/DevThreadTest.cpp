// ctest-labels: threads
#include "live/drivers/DevThread.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DriverFolder.h"
#include "live/drivers/DriverInterface.h"
#include "live/drivers/UploadRequest.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The upload's request thread with a real plug-in: every device call runs on the thread, the
// caller only hands over requests and reads the posted results.

namespace {

using test::Count;
using test::DriverFolder;
using test::Eventually;

// Ends in a newline so that a test can append its own key=value lines. The plug-in reads the
// script again at each call, so the answers can change while the thread runs.
constexpr char kRecorder[] = "desc=Script Recorder\nparam=AUTO,9600bps\nintf=AUTO,COMx\n";
constexpr CNotifyPoster::Window kDialog = 41;

// For a result message wParam is the device's code and lParam the operation it belongs to; for a
// progress message they are the value and code the plug-in reported.
struct Posted {
    std::uint32_t msg;
    int wParam;
    std::intptr_t lParam;
};

// The dialog's window as the thread sees it: every message is kept.
class RecordingPoster : public CNotifyPoster {
public:
    bool IsWindowAlive(Window window) const override { return window == kDialog; }
    bool Post(Window window, std::uint32_t msg, std::uintptr_t wParam,
              std::intptr_t lParam) override {
        // Messages arrive from the request thread while the test body polls, so both sides take
        // the lock.
        std::lock_guard lock(m_mx);
        m_posted.push_back({msg, static_cast<int>(wParam), lParam});
        (void)window;
        return true;
    }
    // Does nothing, so the history stays complete and a test can also check that a message was
    // never posted.
    void RemoveQueued(Window, std::uint32_t) override {}
    Window GetMapWindow() const override { return kNoWindow; }

    // Returns a copy, so callers can walk the messages without holding the lock.
    std::vector<Posted> Messages(std::uint32_t msg) const {
        std::lock_guard lock(m_mx);
        std::vector<Posted> out;
        for (const Posted& p : m_posted) {
            if (p.msg == msg) {
                out.push_back(p);
            }
        }
        return out;
    }
    // Searches the whole history, so a match may come from an earlier attempt. It must not take
    // m_mx itself: Messages locks it, and a std::mutex cannot be locked twice by one thread.
    bool HasResult(int result, int state) const {
        for (const Posted& p : Messages(CUploadRequest::kMsgResult)) {
            if (p.wParam == result && p.lParam == state) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex m_mx;
    std::vector<Posted> m_posted;
};

class DevThreadTest : public ::testing::Test {
protected:
    // The request object is shared and outlives the fixture, so each test starts with its own
    // dialog and an empty text.
    DevThreadTest() {
        m_request.SetDialog(m_poster, kDialog);
        m_request.SetText(std::wstring());
    }
    // The thread is stopped first, while the driver it points to still exists. Then the settings
    // that outlive the test are put back. m_thread is null if Load failed in Start.
    ~DevThreadTest() override {
        if (m_thread) {
            m_request.StopUpload(true);
            m_thread->Stop();
        }
        m_request.ClearDialog();
        m_request.SetStopWaitMs(CUploadRequest::kDefaultStopWaitMs);
        CDevDriver::SetDriverFolder(std::wstring());
    }

    // The order matters: script and folder must be there before Load, and the callback and step
    // time are set before the thread is resumed.
    void Start(const std::string& script) {
        const std::wstring path = m_folder.Add("RecLink.so", script);
        CDevDriver::SetDriverFolder(m_folder.WidePath());
        ASSERT_TRUE(m_driver.Load(path));
        m_driver.SetProgress(&CUploadRequest::ProgressCallback);
        m_thread = std::make_unique<CDevThread>(&m_driver, m_request);
        m_thread->SetStepMs(10);
        m_thread->Resume();
    }
    std::string Log() const { return m_folder.Log("RecLink.so"); }

    CSettings m_settings{L"Settings"};
    ScopedGlobal m_global{m_settings};
    CUploadRequest& m_request = TheUploadRequest();
    std::shared_ptr<RecordingPoster> m_poster = std::make_shared<RecordingPoster>();
    DriverFolder m_folder;
    CDevDriver m_driver;
    // Declared after m_driver because members are destroyed in reverse order: the thread goes
    // before the driver whose address it holds, and the driver before its folder.
    std::unique_ptr<CDevThread> m_thread;
};

const std::wstring kConnection = L"intf=COM1:;param=9600bps";

TEST_F(DevThreadTest, ConnectsThenWritesTheDeclarationWithProgress) {
    // The doubled backslashes reach the script as escapes, which the plug-in turns into CR LF; a
    // bare newline would end the value. Two steps give reports of 1*100/2 = 50 and 2*100/2 = 100.
    Start(std::string(kRecorder) + "info=dev=LX7007\\r\\nsn=A12\\r\\n\ndecl.steps=2\n");
    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kConnect, kConnection, true));
    ASSERT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kConnected; }));
    // Checked without polling: the result has to be posted by the time the state reads kConnected.
    EXPECT_TRUE(m_poster->HasResult(0, CUploadRequest::kConnect));
    EXPECT_EQ(m_request.GetInfo(), L"dev=LX7007\r\nsn=A12\r\n");

    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kWriteDecl, L"HFPLTPILOT:A\r\n", true));
    ASSERT_TRUE(Eventually([&] { return m_poster->HasResult(0, CUploadRequest::kWriteDecl); }));
    // Polled separately, since a posted result does not mean that the state has changed yet.
    EXPECT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kIdle; }));
    const std::string log = Log();
    EXPECT_NE(log.find("DevOpen intf=COM1:;param=9600bps\n"), std::string::npos) << log;
    // The log escapes CR and LF to keep one call a line, so the expected text holds literal
    // backslashes.
    EXPECT_NE(log.find("DevWriteDecl HFPLTPILOT:A\\r\\n\n"), std::string::npos) << log;

    // Progress of both operations, in order; no busy ticks.
    std::vector<std::pair<int, int>> progress;
    for (const Posted& p : m_poster->Messages(CUploadRequest::kMsgProgress)) {
        progress.emplace_back(p.wParam, static_cast<int>(p.lParam));
    }
    // DevOpen reports {0, 1000} and {0, 1}; DevWriteDecl reports {0, 4000}, its two steps and a
    // closing {0, 1}. A busy tick would carry code 2.
    const std::vector<std::pair<int, int>> expected = {{0, 1000}, {0, 1},   {0, 4000},
                                                       {50, 0},   {100, 0}, {0, 1}};
    EXPECT_EQ(progress, expected);
}

TEST_F(DevThreadTest, ARefusedDeclarationIsPostedWithItsCode) {
    // The plug-in still reports all its steps and returns -19 only at the end; the thread must go
    // idle as after a success.
    Start(std::string(kRecorder) + "decl.result=-19\n");
    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kConnect, kConnection, true));
    ASSERT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kConnected; }));
    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kWriteDecl, L"HFPLTPILOT:A", true));
    ASSERT_TRUE(Eventually([&] { return m_poster->HasResult(-19, CUploadRequest::kWriteDecl); }));
    EXPECT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kIdle; }));
}

TEST_F(DevThreadTest, AFailedOpenIsTriedAgainAndALostDeviceReconnects) {
    Start(std::string(kRecorder) + "open.result=-10\n");
    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kConnect, kConnection, true));
    // One request leads to repeated opens. A call is logged before it returns, so a third entry
    // proves that two attempts have ended and -10 can be checked at once.
    ASSERT_TRUE(Eventually([&] { return Count(Log(), "DevOpen") >= 3; }));
    EXPECT_EQ(m_request.GetState(), CUploadRequest::kConnect);
    EXPECT_TRUE(m_poster->HasResult(-10, CUploadRequest::kConnect));

    m_folder.SetScript("RecLink.so", kRecorder);
    ASSERT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kConnected; }));
    // The number of retries depends on timing, so the count so far is the baseline for spotting a
    // new open.
    const int opens = Count(Log(), "DevOpen");
    // The device is lost: the thread connects again with the same text.
    m_folder.SetScript("RecLink.so", std::string(kRecorder) + "status=-9\n");
    ASSERT_TRUE(Eventually([&] { return Count(Log(), "DevOpen") > opens; }));
    EXPECT_EQ(m_request.GetText(), kConnection);
}

TEST_F(DevThreadTest, StopCancelsAnOpenThatWaitsThroughTheCallback) {
    // Without open.wait, this wait ends early only when the callback answers -11.
    Start(std::string(kRecorder) + "open.busy=1\n");
    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kConnect, kConnection, true));
    ASSERT_TRUE(Eventually([&] { return Count(Log(), "DevOpen waiting") == 1; }));
    // The callback answers -11 once the stop is asked for; the plug-in gives up and the
    // thread acknowledges.
    m_request.SetStopWaitMs(60000);
    // The long limit is only a ceiling for slow machines: the call returns once the thread
    // acknowledges, so the state can be read directly.
    EXPECT_TRUE(m_request.StopUpload(true));
    EXPECT_EQ(m_request.GetState(), CUploadRequest::kIdle);
    EXPECT_TRUE(Eventually([&] { return Log().find("DevOpen cancelled") != std::string::npos; }));
    EXPECT_TRUE(
        Eventually([&] { return m_poster->HasResult(drv::kCancelled, CUploadRequest::kStop); }));
    // The cancelled open is reported under kStop alone, so the dialog does not take it for a
    // failed connection.
    EXPECT_FALSE(m_poster->HasResult(drv::kCancelled, CUploadRequest::kConnect));
}

TEST_F(DevThreadTest, APlugInThatBlocksHoldsOnlyTheRequestThread) {
    // The file does not exist yet; DevOpen looks for it every 5 ms and goes on once it appears,
    // whatever it contains.
    const std::filesystem::path release = m_folder.Path() / "release";
    Start(std::string(kRecorder) + "open.wait=" + release.string() + "\n");
    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kConnect, kConnection, true));
    // Past its progress report, the plug-in waits without asking the callback.
    ASSERT_TRUE(Eventually([&] { return Count(Log(), "DevOpen waiting") == 1; }));

    // The caller goes on while the plug-in blocks; a stop waits a bounded time and says the
    // thread did not answer, and a new request is refused rather than handed over.
    m_request.SetStopWaitMs(50);
    EXPECT_FALSE(m_request.StopUpload(true));
    EXPECT_FALSE(
        m_request.SetUploadRequest(CUploadRequest::kConnect, L"intf=AUTO;param=AUTO", true));
    EXPECT_EQ(m_request.GetState(), CUploadRequest::kStop);
    // The refused request has left the earlier text in place.
    EXPECT_EQ(m_request.GetText(), kConnection);

    // Once the plug-in returns, the thread acknowledges the stop and does not call it
    // connected.
    std::ofstream(release) << "go";
    EXPECT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kIdle; }));
    // DevOpen itself returned 0, so the stop carries 0 here, not the cancel code.
    EXPECT_TRUE(m_poster->HasResult(0, CUploadRequest::kStop));
    EXPECT_FALSE(m_poster->HasResult(0, CUploadRequest::kConnect));
    m_request.SetStopWaitMs(60000);
    // The release file still exists, so this open passes its wait at once and shows that the
    // thread is usable again.
    EXPECT_TRUE(m_request.SetUploadRequest(CUploadRequest::kConnect, kConnection + L"2", true));
    EXPECT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kConnected; }));
}

TEST_F(DevThreadTest, NothingIsPostedOnceTheDialogHasClosed) {
    Start(kRecorder);
    m_request.ClearDialog();
    ASSERT_TRUE(m_request.SetUploadRequest(CUploadRequest::kConnect, kConnection, true));
    ASSERT_TRUE(Eventually([&] { return m_request.GetState() == CUploadRequest::kConnected; }));
    // The plug-in reported progress during the open, and the connection is complete, so an empty
    // history means the messages were withheld, not late.
    EXPECT_TRUE(m_poster->Messages(CUploadRequest::kMsgResult).empty());
    EXPECT_TRUE(m_poster->Messages(CUploadRequest::kMsgProgress).empty());
}

} // namespace
