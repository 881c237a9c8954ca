#include "platform/gui/window/UiCalls.h"

#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/UiThread.h"
#include "platform/gui/window/WindowTable.h"

#include <utility>

namespace plat {

namespace {

// The one message this target gets; its own, so no number of a window's table is taken.
constexpr std::uint32_t kRunCalls = WM_USER + 0x7F00;

} // namespace

UiCalls::UiCalls() : m_handle(WindowTable::Instance().Add(this)) {
    // The queue's wake-up must be watched for the calls to arrive, also before any window.
    MessageQueue::Instance().Attach();
}

UiCalls::~UiCalls() {
    if (m_handle != kNoWindow) {
        WindowTable::Instance().Remove(m_handle);
        MessageQueue::Instance().RemoveAll(m_handle);
    }
}

bool UiCalls::Run(std::function<void()> call) {
    if (IsUiThread()) {
        call();
        return true;
    }
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // One message may carry many calls: each drains all that wait, so a call whose message
    // the full queue refused still runs with the next one that gets through.
    return PostMessage(m_handle, kRunCalls);
}

LResult UiCalls::OnMessage(std::uint32_t msg, WParam /*wParam*/, LParam /*lParam*/) {
    if (msg != kRunCalls) {
        return 0;
    }
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
    }
    for (auto& call : calls) {
        call();
    }
    return 0;
}

} // namespace plat
