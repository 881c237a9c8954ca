/*
 * Passes a Yes/No question between a blocked caller and the dialog through a single slot: a
 * number, a state and a text, all under m_mx. Ask fills the slot, posts the number and sleeps;
 * PendingText and Answer work only for that number while the state is Asked, and Cancel turns
 * Asked into No. Accept has to come first, or Ask returns false without posting. The Ask that
 * still holds the slot empties it on its way out.
 */
#include "ui/UploadQuestion.h"

#include "core/text/WideBytes.h"
#include "live/drivers/DriverInterface.h"
#include "live/drivers/UploadRequest.h"
#include "platform/gui/window/UiThread.h"

#include <chrono>
#include <cstring>
#include <string_view>

int CUploadQuestion::Callback(const char* text) {
    // Waiting on the user-interface thread would wait for itself: a plug-in run there is not
    // the dialog's, and its question gets No.
    if (text == nullptr || plat::IsUiThread()) {
        return drv::kAnswerNo;
    }
    // A text with no terminator in its first 4096 bytes is cut there, so reading stops at the
    // limit.
    const std::string_view bytes(text, ::strnlen(text, kMaxTextBytes));
    return TheUploadQuestion().Ask(AnsiBytesToWide(bytes)) ? drv::kAnswerYes : drv::kAnswerNo;
}

bool CUploadQuestion::Ask(const std::wstring& text) {
    CUploadRequest& request = TheUploadRequest();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mx);
        // A second question is refused while one waits, not queued, so the waiting one keeps its
        // number and text.
        if (!m_accepting || m_wait == Wait::Asked) {
            return false;
        }
        id = ++m_id;
        m_wait = Wait::Asked;
        m_text = text;
    }
    // Forgets this question (when it is still the last one) and gives its answer.
    auto finish = [this, id](std::unique_lock<std::mutex>& lock, bool yes) {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        if (m_id == id) {
            m_wait = Wait::None;
            m_text.clear();
        }
        return yes;
    };
    // Not locked yet: the dialog may take the posted message at once and needs m_mx to read the
    // text.
    std::unique_lock lock(m_mx, std::defer_lock);
    if (!request.PostToDialog(kMsgQuestion, static_cast<std::uintptr_t>(id), 0)) {
        return finish(lock, false);
    }
    for (;;) {
        lock.lock();
        m_changed.wait_for(lock, std::chrono::milliseconds(m_pollMs),
                           [this, id] { return m_id != id || m_wait != Wait::Asked; });
        // A newer question owns the slot now, so its state and text must stay untouched.
        if (m_id != id) {
            return false;
        }
        if (m_wait != Wait::Asked) {
            // The comparison is made before finish resets m_wait to None.
            return finish(lock, m_wait == Wait::Yes);
        }
        lock.unlock();
        // A stop of the upload or the dialog gone: nobody will answer.
        if (request.GetState() == CUploadRequest::kStop || !request.HasDialog()) {
            return finish(lock, false);
        }
    }
}

void CUploadQuestion::Accept() {
    std::lock_guard lock(m_mx);
    m_accepting = true;
}

void CUploadQuestion::Cancel() {
    {
        std::lock_guard lock(m_mx);
        m_accepting = false;
        if (m_wait == Wait::Asked) {
            m_wait = Wait::No;
        }
    }
    m_changed.notify_all();
}

bool CUploadQuestion::IsAccepting() const {
    std::lock_guard lock(m_mx);
    return m_accepting;
}

bool CUploadQuestion::PendingText(std::uint64_t id, std::wstring& text) const {
    std::lock_guard lock(m_mx);
    if (id != m_id || m_wait != Wait::Asked) {
        return false;
    }
    text = m_text;
    return true;
}

void CUploadQuestion::Answer(std::uint64_t id, bool yes) {
    {
        std::lock_guard lock(m_mx);
        if (id != m_id || m_wait != Wait::Asked) {
            return;
        }
        m_wait = yes ? Wait::Yes : Wait::No;
    }
    m_changed.notify_all();
}

void CUploadQuestion::SetPollMs(std::uint32_t ms) {
    std::lock_guard lock(m_mx);
    // With 0 the wait would return at once and the loop in Ask would spin.
    m_pollMs = ms > 0 ? ms : 1;
}

CUploadQuestion& TheUploadQuestion() {
    static CUploadQuestion question;
    return question;
}
