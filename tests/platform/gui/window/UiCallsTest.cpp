// ctest-labels: threads
#include "platform/gui/window/UiCalls.h"

#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/UiThread.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Calls from worker threads run on the user-interface thread, in the order given, through the
// program's message queue; on that thread itself a call runs at once.
TEST(UiCalls, CallsFromWorkersRunInOrderOnTheUserInterfaceThread) {
    plat::UiCalls calls;
    std::vector<int> ran;
    bool onUiThread = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            calls.Run([&ran, &onUiThread, i] {
                onUiThread = onUiThread && plat::IsUiThread();
                ran.push_back(i);
            });
        }
    });
    worker.join();
    EXPECT_TRUE(ran.empty()); // queued, not run on the worker
    plat::MessageQueue::Instance().Dispatch();
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    }
    EXPECT_TRUE(onUiThread);

    calls.Run([&ran] { ran.push_back(-1); });
    EXPECT_EQ(ran.back(), -1);
}

// Calls still waiting when their owner goes are dropped: nothing runs on what is gone.
TEST(UiCalls, WaitingCallsGoWithTheObject) {
    bool ran = false;
    {
        plat::UiCalls calls;
        std::thread([&] { calls.Run([&ran] { ran = true; }); }).join();
    }
    plat::MessageQueue::Instance().Dispatch();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
