#include "core/base/ZelThread.h"

#include "core/base/ZelList.h"
#include "core/base/ZelTime.h"
#include "core/codec/Unicode.h"
#include "platform/os/Clock.h"
#include "platform/os/Thread.h"

#include <cstdio>

namespace {

// UTF-8 for the thread's name in debuggers and on stderr; anything that is no character (a
// surrogate, a value beyond U+10FFFF) becomes '?'.
std::string ToUtf8(const std::wstring& text) {
    std::string out;
    codec::AppendUtf8(out, text, U'?');
    return out;
}

} // namespace

CZelThread::CZelThread(std::wstring name, std::uint32_t startParam, int priority)
    : CZelBase(std::move(name)), m_startParam(startParam), m_priority(priority) {
    // The procedure only runs after the first Resume, by which time the object is complete.
    m_thread = std::make_unique<plat::Thread>([this] { return ThreadProc(this); },
                                              ToUtf8(GetName()), priority);
    ThreadList().AddUnique(this);
}

CZelThread::~CZelThread() {
    ThreadList().Remove(this);
    Stop();
    if (m_thread && m_thread->IsValid() && m_thread->HasStarted() &&
        (IsFinished() || m_thread->HasEnded())) {
        // The procedure has returned or is returning: reap it.
        m_thread->Join();
    }
    // A thread that never started is let go without running its procedure; one given up by
    // Stop is already detached.
    m_thread.reset();
}

void CZelThread::SetRunning(bool running) {
    m_running.store(running, std::memory_order_release);
}

bool CZelThread::OnStart(std::uint32_t /*startParam*/) {
    return true;
}

void CZelThread::Run() {
    SetRunning(false);
}

int CZelThread::OnExit() {
    return 0;
}

void CZelThread::Pause() {
    m_paused.store(true, std::memory_order_release);
}

void CZelThread::Continue() {
    m_paused.store(false, std::memory_order_release);
}

int CZelThread::ThreadProc(CZelThread* self) {
    self->SetFinished(false);
    if (!self->OnStart(self->GetStartParam())) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(self->m_stopMx);
        if (!self->m_stopRequested) {
            self->SetRunning(true);
        }
    }
    while (self->IsRunning()) {
        // Cooperative suspension: a Suspend takes effect between passes.
        self->m_thread->WaitWhileSuspended();
        if (!self->IsRunning()) {
            break;
        }
        self->Run();
    }
    const int result = self->OnExit();
    // Last touch of the object: after this the owner may destroy it.
    self->SetFinished(true);
    return result;
}

void CZelThread::Stop() {
    if (!m_thread || !m_thread->IsValid() || !m_thread->HasStarted()) {
        return;
    }
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(m_stopMx);
        m_stopRequested = true;
        wasRunning = IsRunning();
    }
    if (m_thread->IsCurrentThread()) {
        // Asked on the thread itself: it cannot wait for itself; the loop ends after this pass.
        if (wasRunning) {
            SetRunning(false);
        }
        return;
    }
    if (IsFinished() || m_thread->HasEnded()) {
        return;
    }
    if (wasRunning) {
        SetRunning(false);
    }
    // A suspended thread must get past its gate to see that it has to end.
    m_thread->ReleaseGate();

    const std::uint32_t start = plat::TickCount();
    for (;;) {
        if (IsFinished() || m_thread->HasEnded()) {
            return;
        }
        plat::SleepMs(100);
        if (MsSince(start) > kStopTimeoutMs) {
            break;
        }
    }
    if (IsFinished() || m_thread->HasEnded()) {
        return;
    }
    // Killing a thread would leave its locks held and its data half written: report it and
    // leave it to the process exit instead.
    std::fprintf(stderr,
                 "mZelmar: thread \"%s\" did not stop within %u ms; it is left running until the "
                 "program exits\n",
                 ToUtf8(GetName()).c_str(), static_cast<unsigned>(kStopTimeoutMs));
    std::fflush(stderr);
    m_abandoned.store(true, std::memory_order_release);
    m_thread->GiveUp();
}

int CZelThread::Resume() {
    // The platform call fails only when there is no thread, which no retry mends.
    if (!m_thread) {
        return -1;
    }
    return m_thread->Resume();
}

int CZelThread::Suspend() {
    if (!m_thread) {
        return -1;
    }
    return m_thread->Suspend();
}

void CZelThread::SleepWhileRunning(std::uint32_t ms) {
    const std::uint32_t slices = ms / 100;
    const std::uint32_t rest = ms % 100;
    for (std::uint32_t i = 0; i < slices; ++i) {
        plat::SleepMs(100);
        if (!IsRunning()) {
            return;
        }
    }
    if (rest != 0) {
        plat::SleepMs(rest);
    } else if (ms == 0) {
        plat::SleepMs(0);
    }
}

bool CZelThread::HasEnded() const {
    return m_thread && m_thread->HasEnded();
}

std::optional<int> CZelThread::GetExitCode() const {
    if (!m_thread) {
        return std::nullopt;
    }
    return m_thread->ExitCode();
}
