/*
 * Carries an upload request between the thread that asks and the device thread that works. The
 * state is an atomic that drives the work; the texts and the dialog target are guarded by a mutex.
 * A new request stops the running one and waits for idle before it is stored. Results and progress
 * reach the dialog as posted messages.
 */
#include "live/drivers/UploadRequest.h"

#include "core/base/ZelTime.h"
#include "live/drivers/DriverInterface.h"
#include "platform/os/Clock.h"

bool CUploadRequest::ChangeState(int from, int to) {
    std::int32_t expected = from;
    // Example: the worker finishes a connect and asks for 3 to 2, but a stop has already stored 1;
    // the exchange fails and the stop survives.
    return m_state.compare_exchange_strong(expected, to, std::memory_order_acq_rel,
                                           std::memory_order_acquire);
}

std::wstring CUploadRequest::GetText() const {
    std::lock_guard lock(m_mx);
    return m_text;
}

void CUploadRequest::SetText(const std::wstring& text) {
    std::lock_guard lock(m_mx);
    m_text = text;
}

std::wstring CUploadRequest::GetInfo() const {
    std::lock_guard lock(m_mx);
    return m_info;
}

void CUploadRequest::SetInfo(const std::wstring& info) {
    std::lock_guard lock(m_mx);
    m_info = info;
}

void CUploadRequest::SetDialog(std::shared_ptr<CNotifyPoster> poster,
                               CNotifyPoster::Window window) {
    std::lock_guard lock(m_mx);
    m_poster = std::move(poster);
    m_dialog = window;
}

void CUploadRequest::ClearDialog() {
    std::lock_guard lock(m_mx);
    m_poster.reset();
    m_dialog = CNotifyPoster::kNoWindow;
}

bool CUploadRequest::HasDialog() const {
    std::lock_guard lock(m_mx);
    return m_poster && m_dialog != CNotifyPoster::kNoWindow;
}

bool CUploadRequest::PostToDialog(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    std::shared_ptr<CNotifyPoster> poster;
    CNotifyPoster::Window dialog = CNotifyPoster::kNoWindow;
    {
        // Copied under the lock and used outside it: the shared pointer keeps the poster alive if
        // ClearDialog runs meanwhile, and posting does not hold the mutex.
        std::lock_guard lock(m_mx);
        poster = m_poster;
        dialog = m_dialog;
    }
    if (!poster || dialog == CNotifyPoster::kNoWindow || !poster->IsWindowAlive(dialog)) {
        return false;
    }
    return poster->Post(dialog, msg, wParam, lParam);
}

bool CUploadRequest::StopUpload(bool hasThread) {
    if (!hasThread) {
        return true;
    }
    SetState(kStop);
    const std::uint32_t start = plat::TickCount();
    const std::uint32_t limit = m_stopWaitMs.load(std::memory_order_relaxed);
    // On a timeout the state is left at kStop, so the worker can still acknowledge it later.
    while (GetState() != kIdle) {
        if (MsSince(start) > limit) {
            return false;
        }
        plat::SleepMs(1);
    }
    return true;
}

bool CUploadRequest::SetUploadRequest(int state, const std::wstring& text, bool hasThread) {
    if (text == GetText() && state == GetState()) {
        return true;
    }
    if (!StopUpload(hasThread)) {
        return false;
    }
    // Text first: the new state sets the worker going, and it must not find the old text.
    SetText(text);
    SetState(state);
    return true;
}

int CUploadRequest::ProgressCallback(int value, int code) {
    CUploadRequest& request = TheUploadRequest();
    // Busy ticks are not posted but still return the cancel answer, so a stop also reaches the
    // plug-in between progress reports.
    if (code != drv::kProgressBusy) {
        request.PostToDialog(kMsgProgress, static_cast<std::uintptr_t>(value), code);
    }
    return request.GetState() == kStop ? drv::kCancelled : 0;
}

CUploadRequest& TheUploadRequest() {
    static CUploadRequest request;
    return request;
}
