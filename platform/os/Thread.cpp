#include "platform/os/Thread.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <system_error>

namespace plat {

// Shared by the object and the thread, so a thread that is given up never touches freed memory
// of the platform layer.
struct Thread::State {
    std::mutex mx;
    std::condition_variable cv;
    int suspendCount = 1;
    bool opened = false;    // Resume has brought the count to 0 at least once
    bool released = false;  // stopping: the gate no longer blocks
    bool cancelled = false; // destroyed before it ever started: the procedure is not called
    bool ended = false;
    int exitCode = 0;
    std::thread::id id;
    Proc proc;
};

Thread::Thread(Proc proc, std::string name, int priority)
    : m_state(std::make_shared<State>()), m_name(std::move(name)), m_priority(priority) {
    m_state->proc = std::move(proc);
    std::string shortName = m_name.substr(0, 15);
    try {
        m_thread = std::thread([state = m_state, shortName] {
            {
                std::unique_lock<std::mutex> lock(state->mx);
                state->cv.wait(lock, [&] {
                    return state->cancelled ||
                           (state->opened && (state->suspendCount == 0 || state->released));
                });
                if (state->cancelled) {
                    return;
                }
                state->id = std::this_thread::get_id();
            }
            if (!shortName.empty()) {
                pthread_setname_np(pthread_self(), shortName.c_str());
            }
            const int rc = state->proc ? state->proc() : 0;
            std::lock_guard<std::mutex> lock(state->mx);
            state->proc = nullptr;
            state->exitCode = rc;
            state->ended = true;
            state->cv.notify_all();
        });
        m_valid.store(true, std::memory_order_release);
    } catch (const std::system_error&) {
        // No thread could be made (resources exhausted): the object stays invalid.
        m_state->proc = nullptr;
    }
}

Thread::~Thread() {
    if (!m_thread.joinable()) {
        return;
    }
    bool join = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mx);
        if (!m_state->opened) {
            m_state->cancelled = true;
            join = true;
        } else {
            m_state->released = true;
            join = m_state->ended;
        }
        m_state->cv.notify_all();
    }
    if (join && !IsCurrentThread()) {
        m_thread.join();
    } else {
        m_thread.detach();
    }
}

int Thread::Resume() {
    if (!IsValid()) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_state->mx);
    const int previous = m_state->suspendCount;
    if (m_state->suspendCount > 0) {
        --m_state->suspendCount;
    }
    if (m_state->suspendCount == 0) {
        m_state->opened = true;
        m_state->cv.notify_all();
    }
    return previous;
}

int Thread::Suspend() {
    if (!IsValid()) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_state->mx);
    if (m_state->suspendCount >= kMaxSuspendCount) {
        return -1;
    }
    return m_state->suspendCount++;
}

int Thread::SuspendCount() const {
    std::lock_guard<std::mutex> lock(m_state->mx);
    return m_state->suspendCount;
}

void Thread::WaitWhileSuspended() {
    std::unique_lock<std::mutex> lock(m_state->mx);
    m_state->cv.wait(lock, [&] { return m_state->suspendCount == 0 || m_state->released; });
}

void Thread::ReleaseGate() {
    std::lock_guard<std::mutex> lock(m_state->mx);
    m_state->released = true;
    m_state->cv.notify_all();
}

bool Thread::HasStarted() const {
    std::lock_guard<std::mutex> lock(m_state->mx);
    return m_state->opened;
}

bool Thread::IsCurrentThread() const {
    std::lock_guard<std::mutex> lock(m_state->mx);
    return m_state->id == std::this_thread::get_id();
}

bool Thread::HasEnded() const {
    std::lock_guard<std::mutex> lock(m_state->mx);
    return m_state->ended;
}

std::optional<int> Thread::ExitCode() const {
    std::lock_guard<std::mutex> lock(m_state->mx);
    if (!m_state->ended) {
        return std::nullopt;
    }
    return m_state->exitCode;
}

bool Thread::Join() {
    if (!m_thread.joinable()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_state->mx);
        if (!m_state->opened) {
            m_state->cancelled = true;
            m_state->cv.notify_all();
        }
    }
    if (IsCurrentThread()) {
        // A thread cannot wait for itself.
        GiveUp();
        return false;
    }
    m_thread.join();
    m_valid.store(false, std::memory_order_release);
    return true;
}

void Thread::GiveUp() {
    if (m_thread.joinable()) {
        m_thread.detach();
    }
    m_valid.store(false, std::memory_order_release);
}

} // namespace plat
