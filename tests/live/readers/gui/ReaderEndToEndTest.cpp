// ctest-labels: threads
#include "live/readers/ReaderThread.h"

#include "live/readers/ReaderTestSupport.h"
#include "live/readers/SerialReader.h"
#include "live/readers/gui/QueueNotifyPoster.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"
#include "platform/os/SerialPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// A receiver on a pseudo-terminal feeds the reader thread, which publishes every block and posts
// its notice through the program's message queue to a real window; the NMEA log records it all.
namespace {

using readertest::GpsBlock;
using readertest::MakeGpsBlock;
using readertest::WaitUntil;

constexpr std::uint32_t kNew = CReaderThread::kMsgNewData;
constexpr std::uint32_t kStart = 997000; // the log's tick prefix passes 999999 on the way

class ReaderEndToEndTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM5", m_pty.Slave()));
        std::filesystem::create_directories(m_dir.path() / "mZelmar" / "NMEALOG");
        ASSERT_TRUE(m_page.Create(nullptr, ScreenRect{0, 0, 60, 60}, 0, false));
        ASSERT_TRUE(m_map.Create(nullptr, ScreenRect{0, 0, 60, 60}, 0, false));
        m_poster->SetMapWindow(m_map.Handle());

        ReaderServices services;
        ReaderSettings settings;
        settings.reader = CReaderThread::kModeSerial;
        settings.comParams = L"COM5:4800,N,8,1";
        services.settings = [settings] { return settings; };
        services.windows = m_poster;
        services.updatePlane = [this](CPlaneData& state, int) {
            std::lock_guard<std::mutex> lock(m_mx);
            m_times.push_back(state.time);
        };
        m_thread = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
        m_thread->AddNotifyWnd(m_page.Handle());
        m_thread->Resume();
        ASSERT_TRUE(WaitUntil([&] {
            std::wstring text;
            int percent = 0;
            m_thread->GetStatus(text, percent);
            return percent == 100;
        }));
    }
    void TearDown() override {
        m_thread.reset();
        plat::SerialPort::ResetPortTable();
        m_page.Destroy();
        m_map.Destroy();
    }

    // The next fix notice queued for the page, taken off the queue.
    bool TakeNotice(plat::Message& out) {
        return WaitUntil([&] { return plat::PeekMessage(out, m_page.Handle(), kNew, kNew, true); });
    }
    void ExpectPublished(const GpsBlock& block) {
        CPlaneData d;
        m_thread->GetPlaneData(d);
        EXPECT_EQ(d.fixStatus, block.fixStatus);
        EXPECT_DOUBLE_EQ(d.time, block.time);
        EXPECT_NEAR(d.latitude, block.latitude, 1e-12);
        EXPECT_NEAR(d.longitude, block.longitude, 1e-12);
        EXPECT_NEAR(d.gpsAltitude, block.gpsAltitude, 1e-9);
        EXPECT_NEAR(d.groundSpeed, block.groundSpeed, 1e-9);
        EXPECT_NEAR(d.track, block.track, 1e-12);
        EXPECT_EQ(d.satellites, block.satellites);
    }
    std::vector<double> Times() {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_times;
    }
    // Lets the thread look at the port again at least once.
    void PassTwice() {
        const std::uint64_t start = m_thread->GetPassCount();
        ASSERT_TRUE(WaitUntil([&] { return m_thread->GetPassCount() >= start + 2; }));
    }
    static std::string Prefix(std::uint32_t tick) {
        const std::string digits = std::to_string(tick % 1000000);
        return std::string(6 - digits.size(), '0') + digits + ": ";
    }

    test::TempDir m_dir;
    readertest::ScopedEnv m_dataHome{"XDG_DATA_HOME", m_dir.path().string()};
    readertest::ScopedTestTicks m_ticks{kStart};
    readertest::PtyPair m_pty;
    plat::Window m_page;
    plat::Window m_map;
    std::shared_ptr<CQueueNotifyPoster> m_poster = std::make_shared<CQueueNotifyPoster>();
    std::mutex m_mx;
    std::vector<double> m_times;
    std::unique_ptr<CReaderThread> m_thread;
};

TEST_P(ReaderEndToEndTest, EveryBlockBecomesOnePublicationAndTheLogGetsItsPrefixes) {
    const int periodMs = GetParam();
    const bool oneHertz = periodMs == 1000;
    const int blocks = oneHertz ? 6 : 25;
    std::string expectedLog;
    for (int i = 0; i < blocks; ++i) {
        // The receiver's clock: block i arrives periodMs after block i - 1.
        const std::uint32_t tick = kStart + static_cast<std::uint32_t>(i * periodMs);
        m_ticks.Set(tick);
        const GpsBlock block = MakeGpsBlock(i, periodMs, oneHertz);
        ASSERT_TRUE(m_pty.Send(block.text));
        plat::Message notice;
        ASSERT_TRUE(TakeNotice(notice)) << "block " << i;
        EXPECT_EQ(notice.wParam, static_cast<plat::WParam>(block.fixStatus) * 256) << i;
        EXPECT_EQ(notice.lParam, reinterpret_cast<plat::LParam>(m_thread.get()));
        ExpectPublished(block);
        for (const std::string& line : block.lines) {
            expectedLog += Prefix(tick) + line;
        }
    }
    PassTwice();
    plat::Message extra;
    EXPECT_FALSE(plat::PeekMessage(extra, m_page.Handle(), kNew, kNew, false));
    EXPECT_FALSE(plat::PeekMessage(extra, m_map.Handle(), 0, 0, false)); // no silence notice
    EXPECT_EQ(Times().size(), static_cast<std::size_t>(blocks));

    m_thread.reset(); // closes the log
    EXPECT_EQ(test::ReadFileBytes(CSerialReader::LogPath()), expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Rates, ReaderEndToEndTest, ::testing::Values(1000, 100),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1000 ? std::string("OneHertz")
                                                       : std::string("TenHertz");
                         });

using ReaderBurstTest = ReaderEndToEndTest;

TEST_P(ReaderBurstTest, BlocksWrittenBackToBackArePublishedOneByOneInOrder) {
    std::string burst;
    std::vector<GpsBlock> blocks;
    for (int i = 0; i < 12; ++i) {
        blocks.push_back(MakeGpsBlock(i, GetParam(), false));
        burst += blocks.back().text;
    }
    ASSERT_TRUE(m_pty.Send(burst)); // and nothing after it
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        plat::Message notice;
        ASSERT_TRUE(TakeNotice(notice)) << "block " << i;
    }
    const std::vector<double> times = Times();
    ASSERT_EQ(times.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_DOUBLE_EQ(times[i], blocks[i].time) << i;
    }
    ExpectPublished(blocks.back());
}

INSTANTIATE_TEST_SUITE_P(Burst, ReaderBurstTest, ::testing::Values(100));

} // namespace
