#pragma once

#include "core/base/ZelCS.h"
#include "core/base/ZelList.h"
#include "core/base/ZelThread.h"
#include "core/base/ZelTypedList.h"
#include "live/readers/BaseReader.h"
#include "live/readers/NotifyPoster.h"
#include "live/readers/ReaderServices.h"
#include "live/state/PlaneData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CReaderConsumer;

// The worker thread at the head of the program's main road. It owns the active position reader,
// polls it, turns each complete fix into the published aircraft state (running the per-fix
// update on the way), tells the newest registered window that new data are there (WM_USER+113)
// and wakes the consumer threads. When the serial source falls silent for 5000 ms it tells the
// map window once (WM_USER+112, 2, 6) and then publishes a substitute no-data record every
// 1000 ms: status 1, the computer's time, and where the last valid fix left the aircraft (its
// position, altitude, track and ground speed; the simulator's start values for what no fix has
// shown yet), so that the map stays where the glider was last seen. The per-fix update keeps
// these records out of the log, the history and the statistics (status 1 tells them apart:
// no source delivers it). A port that cannot be opened or was lost
// falls silent the same way; the window learns why from GetPortError (the serial reader keeps
// trying the port meanwhile). Bytes queued by the instrument devices go out through the
// reader's port on the next pass.
//
// A pass that published nothing waits for input on the reader's port (at most 50 ms) or, for
// readers without a port, sleeps 50 ms; after a publication the next pass starts at once.
//
// Locks: the reader lock "CSReader" guards the reader, the consumers, the outgoing bytes, the
// flag word and the source's timing; its owner may take it again (the instrument devices do,
// from inside Read). The state lock (the thread's name + "CS") guards the published state and
// the notify windows. The thread never holds both; the per-fix update runs with neither, and so
// do the flight-state reset and the logger stop that SetMode leaves to the running thread and
// the flight-state reset of a file replay that starts again (taken before the update sees the
// replay's first fix).
class CReaderThread : public CZelThread {
public:
    // Messages (numbers from WM_USER, 0x400).
    static constexpr std::uint32_t kMsgNewData = 0x0400 + 113; // wParam fix status x 256
    static constexpr std::uint32_t kMsgNotice = 0x0400 + 112;  // to the map window
    static constexpr std::uintptr_t kNoticeNoData = 2;         // wParam of the no-data notice
    static constexpr std::intptr_t kNoticeNoDataText = 6;      // its lParam

    // Modes.
    static constexpr int kModeSerial = 1;
    static constexpr int kModeSimulation = 2;
    static constexpr int kModeFile = 3;

    // Flag word.
    static constexpr int kFlagFreeze = 0x1;    // set by the application
    static constexpr int kFlagFreezeAck = 0x2; // set by this thread

    static constexpr std::uint32_t kNoDataMs = 5000;
    static constexpr std::uint32_t kSubstituteMs = 1000;
    static constexpr std::uint32_t kIdleWaitMs = 50;
    static constexpr int kOutputBlock = 2048;

    // The mode comes from the settings' Reader value; nothing else happens before OnStart.
    CReaderThread(std::wstring name, std::uint32_t startParam, int priority,
                  ReaderServices services = {});
    // Stops the thread, then closes and deletes the reader.
    ~CReaderThread() override;

    // Creates and opens the reader of the current mode. The thread runs on without a reader
    // (every pass then sleeps), so that a later SetMode can still bring one.
    bool OnStart(std::uint32_t startParam) override;
    void Run() override;
    int OnExit() override;
    // The paused flag, then the reader's Pause / Resume under the reader lock.
    void Pause() override;
    void Continue() override;

    // Replaces the reader: 1 (or 0) serial "SerialReader", 2 simulation "SimulationReader",
    // 3 file replay "FileReader", opened at once; any other mode leaves no reader and gives
    // false. With reset the flight state is cleared and, for a mode other than serial, the
    // IGC logger stopped: while the thread runs, by the thread itself at the start of its next
    // pass (the per-fix update works on the same state), otherwise at once.
    bool SetMode(int mode, bool reset);
    // Closes and deletes the reader.
    void DeleteReader();
    int GetMode() const { return m_mode.load(std::memory_order_acquire); }
    // Empty and 0, then the reader's status.
    void GetStatus(std::wstring& text, int& percent);
    // Why the reader's port cannot be used ("/dev/ttyUSB0: No such file or directory" and the
    // like, naming the device), empty while it can or without a reader; what the map window
    // shows with the no-data notice.
    std::wstring GetPortError();
    // The reader's Command.
    void SendCommand(const std::wstring& text);
    // Takes the reader lock and returns the reader (or null); UnlockReader releases it. For
    // short calls on the reader only.
    CBaseReader* LockReader();
    void UnlockReader();
    // Appends bytes for the reader's port; the next pass writes them. The buffer grows in
    // blocks of 2048 bytes; bytes that find no memory are dropped.
    void QueueOutput(const void* bytes, int length);
    // Appends a consumer to "ReaderThreadList" and gives it this thread as its source.
    void AddConsumer(CReaderConsumer* consumer);
    // Detaches every consumer (SetSource(null)) and empties the list.
    void RemoveAllConsumers();
    // A whole copy of the published state.
    void GetPlaneData(CPlaneData& out);
    // The published state advanced by ms milliseconds.
    void GetPlaneDataPredicted(unsigned int ms, CPlaneData& out);
    // The next pass skips the reader and only wakes the consumers (even while the reader is
    // paused).
    void RequestRefresh() { m_refresh.store(true, std::memory_order_release); }

    // Notify windows, newest last: only the newest gets WM_USER+113. Adding a window that is
    // not alive is ignored; adding one already listed moves it to the newest place.
    void AddNotifyWnd(CNotifyPoster::Window window);
    // Removes every entry of the window, then drops its queued WM_USER+113 messages, both
    // under the state lock (where posting happens), so no notice for it is left behind.
    void RemoveNotifyWnd(CNotifyPoster::Window window);
    // Posts to the newest window when it is alive; a dead one is removed, nothing posted.
    void PostToNotifyWnd(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
    int GetNotifyWndCount();

    void SetFlags(int bits);
    void ClearFlags(int bits);
    int GetFlags() const { return m_flags.load(std::memory_order_acquire); }
    // The application's side of the freeze handshake: clears the acknowledgement, sets the
    // request and polls every 10 ms for at most timeoutMs until the thread acknowledges after
    // its next publication. False when it did not.
    bool Freeze(std::uint32_t timeoutMs = 2000);

    // Outgoing buffer: capacity and bytes waiting (diagnostics).
    int GetOutputCapacity();
    int GetOutputUsed();
    // Passes of Run so far (diagnostics; lets tests wait for the thread to look again).
    std::uint64_t GetPassCount() const { return m_passes.load(std::memory_order_acquire); }
    // True while the source is taken as silent.
    bool IsNoData();

private:
    ReaderSettings CurrentSettings() const;
    // Wakes every consumer under the reader lock.
    void WakeConsumers();
    // Step of a pass without a fix: the silence notice and the substitute record. True when
    // the working state now holds a substitute to publish. Under the reader lock.
    bool CheckSilence(std::uint32_t now);
    // Keeps what a fix from the source shows of the aircraft's place and motion.
    void NoteLastSeen(const CPlaneData& fix);
    // The flight-state reset and the logger stop, each when asked for.
    void RunResets(bool resetFlight, bool stopLogger);
    // Runs the resets SetMode left for this thread until none is left. Called with the reader
    // lock held, which it releases while the resets run.
    void RunPendingResets();

    ReaderServices m_services;
    std::unique_ptr<CBaseReader> m_reader;
    std::atomic<int> m_mode{kModeSerial};
    CZelTypedList<CReaderConsumer> m_consumers{L"ReaderThreadList"};
    CZelList m_notifyWnds{L"NotifyWndList"};
    CPlaneData m_published;
    CPlaneData m_working;
    CZelCS m_stateCS;
    CZelCS m_readerCS{L"CSReader"};
    std::atomic<bool> m_refresh{false};
    std::unique_ptr<std::uint8_t[]> m_output;
    std::int32_t m_outputCapacity = 0;
    std::int32_t m_outputUsed = 0;
    std::uint32_t m_lastPublishTick = 0; // under the reader lock
    std::uint32_t m_lastDataTick = 0;    // under the reader lock
    std::atomic<int> m_flags{0};
    bool m_noData = false;       // under the reader lock
    bool m_resetWorking = false; // under the reader lock: SetMode asked for a fresh state
    // Under the reader lock: from OnStart to OnExit SetMode leaves its resets to this thread.
    bool m_resetsOnThread = false;
    bool m_resetPending = false;      // under the reader lock: flight state to be cleared
    bool m_stopLoggerPending = false; // under the reader lock: logger to be stopped
    ReaderSettings m_substitute;      // under the reader lock: the settings of the current reader
    // Under the reader lock: the last known values of the source's fixes, for the substitute.
    struct LastSeen {
        double latitude = UnknownValue;
        double longitude = UnknownValue;
        double altitude = UnknownValue;
        double track = UnknownValue;
        double groundSpeed = UnknownValue;
    };
    LastSeen m_lastSeen;
    std::atomic<std::uint64_t> m_passes{0};
};
