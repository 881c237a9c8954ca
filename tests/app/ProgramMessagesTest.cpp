#include "app/ProgramMessages.h"

#include "app/MessageDrain.h"
#include "app/ZelNMEAThread.h"
#include "core/gui/AppLinks.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(ProgramMessagesTable, EveryMessageHasItsNumberSenderAndReceiver) {
    const auto table = msg::MessageTable();
    ASSERT_EQ(table.size(), 17u); // WM_USER+102 to +120 without +103 and +108
    std::set<std::uint32_t> numbers;
    std::uint32_t previous = 0;
    for (const msg::MessageInfo& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_GT(row.number, previous) << "in number order";
        previous = row.number;
        EXPECT_GE(row.number, 1126u);
        EXPECT_LE(row.number, 1144u);
        EXPECT_NE(row.number, plat::WM_USER + 103);
        EXPECT_NE(row.number, plat::WM_USER + 108);
        EXPECT_EQ("WM_USER+" + std::to_string(row.number - plat::WM_USER), row.name);
        EXPECT_TRUE(numbers.insert(row.number).second);
        for (const char* text : {row.sender, row.receiver, row.wParam, row.lParam}) {
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(std::string(text).empty());
        }
        EXPECT_EQ(msg::FindMessage(row.number), &row);
    }
    EXPECT_EQ(msg::FindMessage(plat::WM_USER + 103), nullptr);
    EXPECT_EQ(msg::FindMessage(plat::WM_USER + 121), nullptr);
    EXPECT_EQ(msg::kFirst, 1126u);
    EXPECT_EQ(msg::kLast, 1144u);
}

TEST(ProgramMessagesTable, TheMergedMessagesNameTheirRule) {
    for (std::uint32_t number : {msg::kFrameLayout, msg::kNewData, msg::kHardware}) {
        const msg::MessageInfo* row = msg::FindMessage(number);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->duplicates, nullptr) << row->name;
    }
    int withRule = 0;
    for (const msg::MessageInfo& row : msg::MessageTable()) {
        withRule += row.duplicates != nullptr ? 1 : 0;
    }
    EXPECT_EQ(withRule, 3);
}

TEST(ProgramMessagesTable, TheSendersNumbersAreTheTables) {
    EXPECT_EQ(CReaderThread::kMsgNewData, msg::kNewData);
    EXPECT_EQ(CReaderThread::kMsgNotice, msg::kNotice);
    EXPECT_EQ(CZelHardware::kMsgHardware, msg::kHardware);
    EXPECT_EQ(CZelHardware::kNoticeIdentified, msg::kHardwareIdentified);
    EXPECT_EQ(CZelHardware::kNoticeValues, msg::kHardwareValues);
    EXPECT_EQ(kMapNoticeMessage, msg::kNotice);
}

TEST(ProgramMessagesTable, NoticeCodesAndTimers) {
    const auto notices = msg::NoticeTable();
    ASSERT_EQ(notices.size(), 6u);
    for (const msg::NoticeInfo& row : notices) {
        EXPECT_LE(row.wParam, 3u);
        EXPECT_FALSE(std::string(row.sender).empty());
        EXPECT_FALSE(std::string(row.receiver).empty());
        EXPECT_FALSE(std::string(row.meaning).empty());
    }
    EXPECT_EQ(notices[4].wParam, CReaderThread::kNoticeNoData);
    EXPECT_EQ(notices[4].lParam, CReaderThread::kNoticeNoDataText);
    const auto timers = msg::TimerTable();
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_EQ(timers[0].id, 1u);
    EXPECT_EQ(timers[0].periodMs, 100u);
    EXPECT_EQ(timers[1].periodMs, 50u);
    EXPECT_EQ(timers[2].periodMs, 250u);
}

// A receiver that applies the drain rules as the map window and the frame do, and records
// what it handled.
class Receiver : public plat::Window {
public:
    plat::LResult OnMessage(std::uint32_t number, plat::WParam wParam,
                            plat::LParam lParam) override {
        plat::Message m{Handle(), number, wParam, lParam};
        if (number == msg::kNewData) {
            msg::DrainNewData(Handle(), m);
        } else if (number == msg::kHardware) {
            msg::DrainHardwareNotices(Handle(), m);
        } else if (number != msg::kFrameLayout && number != msg::kFrameCommand) {
            return plat::Window::OnMessage(number, wParam, lParam);
        }
        handled.push_back(m);
        return 0;
    }
    std::vector<plat::Message> handled;
};

class ProgramMessagesDrain : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_window.Create(nullptr, ScreenRect{0, 0, 40, 40}, 0, false));
    }
    void TearDown() override { m_window.Destroy(); }
    Receiver m_window;
};

TEST_F(ProgramMessagesDrain, TenFixNoticesLeadToOneUpdateWithTheNewest) {
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(plat::PostMessage(m_window.Handle(), msg::kNewData, plat::WParam(i) << 8, i));
    }
    plat::MessageQueue::Instance().Dispatch();
    ASSERT_EQ(m_window.handled.size(), 1u);
    EXPECT_EQ(m_window.handled[0].wParam, plat::WParam(10) << 8);
    EXPECT_EQ(m_window.handled[0].lParam, 10);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(m_window.Handle()), 0u);
}

TEST_F(ProgramMessagesDrain, OneFixNoticeIsHandledAsItCame) {
    plat::Message m{m_window.Handle(), msg::kNewData, 7, 3};
    EXPECT_FALSE(msg::DrainNewData(m_window.Handle(), m));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, 3);
}

TEST_F(ProgramMessagesDrain, AnIdentifiedDeviceKeepsItsNoticeBeforeQueuedValues) {
    struct Case {
        plat::WParam first;
        plat::WParam expected;
        plat::LParam expectedParam;
    };
    const Case cases[] = {
        {msg::kHardwareIdentified, msg::kHardwareIdentified, 4},
        {msg::kHardwareValues, msg::kHardwareValues, -16384},
        {msg::kHardwareLost, msg::kHardwareValues, -16384},
    };
    for (const Case& c : cases) {
        m_window.handled.clear();
        const plat::LParam firstParam = c.first == msg::kHardwareValues ? -16384 : 4;
        ASSERT_TRUE(plat::PostMessage(m_window.Handle(), msg::kHardware, c.first, firstParam));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(
                plat::PostMessage(m_window.Handle(), msg::kHardware, msg::kHardwareValues, -16384));
        }
        plat::MessageQueue::Instance().Dispatch();
        ASSERT_EQ(m_window.handled.size(), 1u);
        EXPECT_EQ(m_window.handled[0].wParam, c.expected);
        EXPECT_EQ(m_window.handled[0].lParam, c.expectedParam);
    }
}

TEST_F(ProgramMessagesDrain, AnActionWithALayoutQueuedLaysOutOnceWithTheCommandBar) {
    ASSERT_TRUE(plat::PostMessage(m_window.Handle(), msg::kFrameLayout, 0, 0));
    ASSERT_TRUE(plat::PostMessage(m_window.Handle(), msg::kFrameLayout, 0, 0));
    std::vector<std::string> steps;
    msg::ActionSteps actionSteps;
    actionSteps.hideInfo = [&] { steps.push_back("hide"); };
    actionSteps.pause = [&] {
        steps.push_back("pause:" + std::to_string(m_window.handled.size()));
    };
    actionSteps.resume = [&] {
        steps.push_back("resume:" + std::to_string(m_window.handled.size()));
    };
    msg::RunActionOnFrame(m_window.Handle(), 30305, -2, actionSteps);
    plat::MessageQueue::Instance().Dispatch();

    ASSERT_EQ(m_window.handled.size(), 2u);
    EXPECT_EQ(m_window.handled[0].msg, msg::kFrameLayout);
    EXPECT_EQ(m_window.handled[0].lParam, msg::kLayoutShowCommandBar);
    EXPECT_EQ(m_window.handled[1].msg, msg::kFrameCommand);
    EXPECT_EQ(m_window.handled[1].wParam, 30305u);
    EXPECT_EQ(m_window.handled[1].lParam, -2);
    // Paused after the layout, resumed after the command returned.
    EXPECT_EQ(steps, (std::vector<std::string>{"hide", "pause:1", "resume:2"}));
}

TEST_F(ProgramMessagesDrain, AnActionWithoutAFrameOnlyPausesAndResumes) {
    int calls = 0;
    msg::ActionSteps actionSteps;
    actionSteps.pause = [&] { ++calls; };
    actionSteps.resume = [&] { ++calls; };
    EXPECT_EQ(msg::RunActionOnFrame(plat::kNoWindow, 30305, 0, actionSteps), 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(ProgramMessagesDrain, AThreadGivingUpItsWindowLeavesNoFixNoticeBehind) {
    CZelNMEAThread thread(L"TestConsumer", L"TestConsumerEvent", 0, 4);
    Receiver other;
    ASSERT_TRUE(other.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    thread.SetNotifyWnd(m_window.Handle());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(thread.PostToNotifyWnd(msg::kNewData, plat::WParam(3) << 8));
    }
    ASSERT_TRUE(plat::PostMessage(other.Handle(), msg::kNewData, 0, 0));
    ASSERT_TRUE(plat::PostMessage(m_window.Handle(), msg::kFrameLayout, 0, 0));
    plat::Message peeked;
    ASSERT_TRUE(plat::PeekMessage(peeked, m_window.Handle(), msg::kNewData, msg::kNewData, false));
    EXPECT_EQ(peeked.lParam, reinterpret_cast<plat::LParam>(&thread));

    thread.SetNotifyWnd(plat::kNoWindow);
    auto& queue = plat::MessageQueue::Instance();
    EXPECT_EQ(queue.Count(m_window.Handle(), msg::kNewData, msg::kNewData), 0u);
    EXPECT_EQ(queue.Count(m_window.Handle(), msg::kFrameLayout, msg::kFrameLayout), 1u);
    EXPECT_EQ(queue.Count(other.Handle(), msg::kNewData, msg::kNewData), 1u);
    EXPECT_FALSE(thread.PostToNotifyWnd(msg::kNewData, 0));
    queue.RemoveAll(m_window.Handle());
    other.Destroy();
}

} // namespace
