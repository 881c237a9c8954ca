#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// The Yes/No questions a driver plug-in asks while the upload dialog's request thread runs one
// of its operations (a recorder that must erase its logs before it takes a new pilot, say). The
// plug-in calls Callback on the request thread; the question travels to the dialog as a posted
// message, the dialog shows it on the user-interface thread and gives the pilot's answer back,
// and the request thread waits for it meanwhile.
//
// A question gets No, without being shown, while the dialog takes none (no operation handed
// over, or the dialog gone) or when the upload is stopped; a question still waiting when the
// dialog closes or starts something else gets No at once, and the pilot's late answer to it is
// dropped. Each question has its own number, so an answer only ever reaches the question it
// was given to.
//
// Thread-safety: every member is guarded by one lock; the request thread waits on a condition
// variable, woken by an answer or a cancel, and looks at the upload request's stop each time
// it wakes, so a stop asked for elsewhere ends the wait too.
class CUploadQuestion {
public:
    // The dialog's message: wParam the question's number.
    static constexpr std::uint32_t kMsgQuestion = 0x0400 + 121;
    // The longest question text read from a plug-in.
    static constexpr std::size_t kMaxTextBytes = 4096;

    // The callback handed to the plug-in: text in the system code page; 1 Yes, 0 No.
    static int Callback(const char* text);

    // Blocks the calling (request) thread until the question is answered or cancelled; true
    // for Yes.
    bool Ask(const std::wstring& text);

    // User-interface side. Accept: questions may come (an operation was handed over); Cancel:
    // a waiting question gets No, and none is taken until the next Accept.
    void Accept();
    void Cancel();
    bool IsAccepting() const;
    // The text of question `id` when it still waits for its answer.
    bool PendingText(std::uint64_t id, std::wstring& text) const;
    // The answer to question `id`; an answer to one that no longer waits is dropped.
    void Answer(std::uint64_t id, bool yes);

    // The most time the request thread sleeps without looking at the upload's stop.
    void SetPollMs(std::uint32_t ms);

private:
    enum class Wait { None, Asked, Yes, No };

    mutable std::mutex m_mx;
    std::condition_variable m_changed;
    bool m_accepting = false;
    std::uint64_t m_id = 0; // the number of the last question asked
    Wait m_wait = Wait::None;
    std::wstring m_text;
    std::uint32_t m_pollMs = 50;
};

// The program's one question channel, shared by the upload dialog and its request thread.
CUploadQuestion& TheUploadQuestion();
