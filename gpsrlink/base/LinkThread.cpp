#include "gpsrlink/base/LinkThread.h"

#include "platform/os/Clock.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace gpsr {

CLinkThread::CLinkThread(std::int32_t parameter, int priority) : m_parameter(parameter) {
    try {
        m_thread =
            std::make_unique<plat::Thread>([this] { return Procedure(); }, "GpsrLink", priority);
    } catch (const std::exception&) {
        // No thread: Resume and Suspend report the failure, Stop has nothing to wait for.
        m_thread.reset();
    }
}

CLinkThread::~CLinkThread() {
    Stop();
    if (m_thread && m_thread->HasStarted()) {
        // Never left behind: the procedure calls into this object.
        m_thread->Join();
    }
    m_thread.reset();
}

void CLinkThread::SetRunning(bool running) {
    m_running.store(running);
}

bool CLinkThread::OnStart(std::int32_t /*parameter*/) {
    return true;
}

void CLinkThread::Run() {
    SetRunning(false);
}

int CLinkThread::OnExit() {
    return 0;
}

void CLinkThread::Pause() {
    m_paused.store(true);
}

void CLinkThread::Continue() {
    m_paused.store(false);
}

int CLinkThread::Procedure() {
    m_finished.store(false);
    if (!OnStart(m_parameter)) {
        return 0;
    }
    SetRunning(true);
    // A Stop that came while OnStart ran must not be undone by the line above.
    if (m_stopRequested.load()) {
        SetRunning(false);
    }
    while (m_running.load()) {
        m_thread->WaitWhileSuspended();
        if (!m_running.load()) {
            break;
        }
        Run();
    }
    const int result = OnExit();
    m_finished.store(true);
    return result;
}

bool CLinkThread::Stop() {
    m_stopRequested.store(true);
    if (!m_thread) {
        return true;
    }
    SetRunning(false);
    if (m_thread->IsCurrentThread()) {
        // Asked by the procedure itself: it ends when it returns.
        return false;
    }
    // A suspended thread must get past its gate to see that it has to end.
    m_thread->ReleaseGate();
    const auto ended = [this] {
        return !m_thread->HasStarted() || m_finished.load() || m_thread->HasEnded();
    };
    const std::uint32_t start = plat::TickCount();
    while (!ended()) {
        if (plat::TickCount() - start >= kStopWaitMs) {
            std::fprintf(stderr, "GpsrLink: the link thread did not end within %u ms\n",
                         static_cast<unsigned>(kStopWaitMs));
            return false;
        }
        plat::SleepMs(kPollMs);
    }
    return true;
}

template <class Call> int CLinkThread::Retry(Call call) {
    const std::uint32_t start = plat::TickCount();
    for (;;) {
        const int result = call();
        if (result >= 0 || !m_thread || !m_thread->IsValid() ||
            plat::TickCount() - start >= kStopWaitMs) {
            return result;
        }
        plat::SleepMs(kPollMs);
    }
}

int CLinkThread::Resume() {
    if (!m_thread) {
        return -1;
    }
    return Retry([this] { return m_thread->Resume(); });
}

int CLinkThread::Suspend() {
    if (!m_thread) {
        return -1;
    }
    return Retry([this] { return m_thread->Suspend(); });
}

bool CLinkThread::IsWorkerThread() const {
    return m_thread && m_thread->IsCurrentThread();
}

int CLinkThread::ExitCode() const {
    if (!m_thread) {
        return -1;
    }
    return m_thread->ExitCode().value_or(-1);
}

void CLinkThread::SleepWhileRunning(std::uint32_t ms) {
    if (ms < kPollMs) {
        plat::SleepMs(ms);
        return;
    }
    std::uint32_t left = ms;
    while (left > 0 && m_running.load()) {
        const std::uint32_t slice = std::min(left, kPollMs);
        plat::SleepMs(slice);
        left -= slice;
    }
}

} // namespace gpsr
