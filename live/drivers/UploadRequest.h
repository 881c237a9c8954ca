#pragma once

#include "live/readers/NotifyPoster.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The request that the declaration upload dialog hands to its request thread (CDevThread), and
// the way back: the thread and the driver's progress callback post their results to the open
// upload dialog.
//
// Hand-over: the state is the point of hand-over between the two threads. It is an atomic
// written with release and read with acquire, so a side that sees a state also sees the text
// written before it; the text itself sits under a lock of its own, as the thread rewrites it
// while connected. The dialog writes text and state only after StopUpload has seen the thread
// acknowledge a stop (state 1 -> 0); the thread moves the state on with compare-and-swap, so a
// stop asked for in the meantime is never overwritten.
//
// States: 0 idle, 1 stop requested, 2 connected (the thread polls the status), 3 connect,
// 7 write the declaration.
class CUploadRequest {
public:
    enum State : std::int32_t {
        kIdle = 0,
        kStop = 1,
        kConnected = 2,
        kConnect = 3,
        kWriteDecl = 7,
    };
    // Messages to the dialog (numbers from WM_USER, 0x400).
    static constexpr std::uint32_t kMsgResult = 0x0400 + 119;   // wParam result, lParam state
    static constexpr std::uint32_t kMsgProgress = 0x0400 + 120; // wParam value, lParam code
    // How long StopUpload waits for the thread by default.
    static constexpr std::uint32_t kDefaultStopWaitMs = 3000;

    int GetState() const { return m_state.load(std::memory_order_acquire); }
    void SetState(int state) { m_state.store(state, std::memory_order_release); }
    // from -> to when the state is still from.
    bool ChangeState(int from, int to);
    std::wstring GetText() const;
    void SetText(const std::wstring& text);
    // The identity the device gave on the last connect ("dev=...", "sn=..."), which the thread
    // hands to the dialog with the connect result.
    std::wstring GetInfo() const;
    void SetInfo(const std::wstring& info);

    // The open upload dialog that gets the messages; cleared when it closes.
    void SetDialog(std::shared_ptr<CNotifyPoster> poster, CNotifyPoster::Window window);
    void ClearDialog();
    bool HasDialog() const;
    // Posts to the dialog while it is open and its window alive.
    bool PostToDialog(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

    // Asks the thread to stop its step and waits until it has acknowledged (state 0), at most
    // the stop wait: a plug-in that blocks without asking its progress callback cannot hold
    // the user-interface thread. True when the thread acknowledged, or there is none
    // (hasThread false). On false the stop stays asked for and the thread acknowledges it when
    // the plug-in returns.
    bool StopUpload(bool hasThread);
    // When text or state differ from the request's: StopUpload, then both are stored. False
    // (nothing stored) when the thread did not acknowledge the stop in time.
    bool SetUploadRequest(int state, const std::wstring& text, bool hasThread);
    void SetStopWaitMs(std::uint32_t ms) { m_stopWaitMs.store(ms, std::memory_order_relaxed); }

    // The progress callback given to the driver: posts every report but busy ticks to the
    // dialog; answers -11 (cancel) while a stop is asked for, else 0. Runs on the thread.
    static int ProgressCallback(int value, int code);

private:
    std::atomic<std::int32_t> m_state{kIdle};
    std::atomic<std::uint32_t> m_stopWaitMs{kDefaultStopWaitMs};
    mutable std::mutex m_mx; // text, identity and dialog
    std::wstring m_text;
    std::wstring m_info;
    std::shared_ptr<CNotifyPoster> m_poster;
    CNotifyPoster::Window m_dialog = CNotifyPoster::kNoWindow;
};

// The program's one upload request.
CUploadRequest& TheUploadRequest();
