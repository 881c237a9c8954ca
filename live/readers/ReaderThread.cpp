#include "live/readers/ReaderThread.h"

#include "core/base/ZelTime.h"
#include "live/readers/FileReader.h"
#include "live/readers/ReaderConsumer.h"
#include "live/readers/SerialReader.h"
#include "live/readers/SimulationReader.h"
#include "platform/os/Clock.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace {

void* WindowItem(CNotifyPoster::Window window) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

CNotifyPoster::Window ItemWindow(void* item) {
    return static_cast<CNotifyPoster::Window>(reinterpret_cast<std::uintptr_t>(item));
}

} // namespace

CReaderThread::CReaderThread(std::wstring name, std::uint32_t startParam, int priority,
                             ReaderServices services)
    : CZelThread(name, startParam, priority), m_services(std::move(services)),
      m_published(name + L"PlaneData"), m_working(name + L"PD"), m_stateCS(name + L"CS") {
    m_substitute = CurrentSettings();
    m_mode.store(m_substitute.reader, std::memory_order_release);
    m_output.reset(new (std::nothrow) std::uint8_t[kOutputBlock]);
    if (m_output) {
        m_outputCapacity = kOutputBlock;
    }
    const std::uint32_t now = plat::TickCount();
    m_lastPublishTick = now;
    m_lastDataTick = now;
}

CReaderThread::~CReaderThread() {
    // The pass in progress still uses the reader and the states: end the thread first.
    Stop();
    DeleteReader();
}

ReaderSettings CReaderThread::CurrentSettings() const {
    return m_services.settings ? m_services.settings() : ReaderSettings{};
}

bool CReaderThread::OnStart(std::uint32_t /*startParam*/) {
    // Without a reader the thread still runs: a later SetMode (the user choosing another
    // source) must find it running.
    SetMode(GetMode(), false);
    std::lock_guard<CZelCS> lock(m_readerCS);
    m_resetsOnThread = true;
    return true;
}

int CReaderThread::OnExit() {
    // A reset asked for after the last pass still happens, here on this thread; from now on
    // SetMode makes its resets itself.
    std::lock_guard<CZelCS> lock(m_readerCS);
    RunPendingResets();
    m_resetsOnThread = false;
    return 0;
}

void CReaderThread::RunResets(bool resetFlight, bool stopLogger) {
    if (resetFlight && m_services.resetFlightState) {
        m_services.resetFlightState();
    }
    if (stopLogger && m_services.stopLogger) {
        m_services.stopLogger();
    }
}

void CReaderThread::RunPendingResets() {
    while (m_resetPending || m_stopLoggerPending) {
        const bool resetFlight = std::exchange(m_resetPending, false);
        const bool stopLogger = std::exchange(m_stopLoggerPending, false);
        // Like the per-fix update, the resets run with no lock held; a SetMode meanwhile
        // leaves new ones, which the loop takes before the lock goes back to the caller.
        m_readerCS.Unlock();
        RunResets(resetFlight, stopLogger);
        m_readerCS.Lock();
    }
}

void CReaderThread::Pause() {
    CZelThread::Pause();
    std::lock_guard<CZelCS> lock(m_readerCS);
    if (m_reader) {
        m_reader->Pause();
    }
}

void CReaderThread::Continue() {
    CZelThread::Continue();
    std::lock_guard<CZelCS> lock(m_readerCS);
    if (m_reader) {
        m_reader->Resume();
    }
}

bool CReaderThread::SetMode(int mode, bool reset) {
    DeleteReader();
    const ReaderSettings settings = CurrentSettings();
    const int newMode = mode == 0 ? kModeSerial : mode;
    {
        std::lock_guard<CZelCS> lock(m_readerCS);
        m_mode.store(newMode, std::memory_order_release);
        switch (newMode) {
        case kModeSerial:
            m_reader.reset(new (std::nothrow)
                               CSerialReader(L"SerialReader", settings, m_services.onSentence));
            break;
        case kModeSimulation:
            m_reader.reset(new (std::nothrow) CSimulationReader(L"SimulationReader", settings));
            break;
        case kModeFile:
            // A replay that starts again asks for a new flight from inside IsFixReady, under
            // the reader lock; the reset itself waits until the pass has let the lock go, like
            // those of SetMode, and comes before the update sees the replay's first fix.
            m_reader.reset(new (std::nothrow) CFileReader(L"FileReader", settings, [this] {
                if (m_services.resetFlightState) {
                    m_resetPending = true;
                }
            }));
            break;
        default:
            break;
        }
        if (!m_reader) {
            return false;
        }
        m_reader->Open();
        m_substitute = settings;
        m_noData = false;
        const std::uint32_t now = plat::TickCount();
        m_lastDataTick = now;
        m_lastPublishTick = now;
        if (reset) {
            // The working state belongs to the pass in progress; it is renewed before its
            // next use.
            m_resetWorking = true;
            if (m_resetsOnThread) {
                // The flight state and the logger belong to the per-fix update, which may be
                // running on the reader thread right now: that thread resets them at the start
                // of its next pass, after the fix in hand and before any of the new source.
                m_resetPending = true;
                m_stopLoggerPending = m_stopLoggerPending || newMode != kModeSerial;
            } else {
                // The thread has not started or has ended, so nothing runs the per-fix update.
                // The lock stays held: a thread starting now waits for the resets in OnStart.
                RunResets(true, newMode != kModeSerial);
            }
        }
    }
    return true;
}

void CReaderThread::DeleteReader() {
    std::lock_guard<CZelCS> lock(m_readerCS);
    if (m_reader) {
        m_reader->Close();
        m_reader.reset();
    }
}

void CReaderThread::GetStatus(std::wstring& text, int& percent) {
    text.clear();
    percent = 0;
    std::lock_guard<CZelCS> lock(m_readerCS);
    if (m_reader) {
        m_reader->GetStatus(text, percent);
    }
}

std::wstring CReaderThread::GetPortError() {
    std::lock_guard<CZelCS> lock(m_readerCS);
    return m_reader ? m_reader->GetPortError() : std::wstring();
}

void CReaderThread::SendCommand(const std::wstring& text) {
    std::lock_guard<CZelCS> lock(m_readerCS);
    if (m_reader) {
        m_reader->Command(text);
    }
}

CBaseReader* CReaderThread::LockReader() {
    m_readerCS.Lock();
    return m_reader.get();
}

void CReaderThread::UnlockReader() {
    m_readerCS.Unlock();
}

void CReaderThread::QueueOutput(const void* bytes, int length) {
    if (bytes == nullptr || length <= 0) {
        return;
    }
    std::lock_guard<CZelCS> lock(m_readerCS);
    if (!m_output) {
        return; // the buffer could never be had
    }
    const std::int64_t need = static_cast<std::int64_t>(m_outputUsed) + length;
    if (m_outputCapacity < need) {
        const std::int64_t grown = (need / kOutputBlock + 1) * kOutputBlock;
        if (grown > std::numeric_limits<std::int32_t>::max()) {
            return;
        }
        std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                                   std::uint8_t[static_cast<std::size_t>(grown)]);
        if (!buffer) {
            return; // dropped; the old buffer stays as it was
        }
        std::memcpy(buffer.get(), m_output.get(), static_cast<std::size_t>(m_outputUsed));
        m_output = std::move(buffer);
        m_outputCapacity = static_cast<std::int32_t>(grown);
    }
    std::memcpy(m_output.get() + m_outputUsed, bytes, static_cast<std::size_t>(length));
    m_outputUsed += length;
}

int CReaderThread::GetOutputCapacity() {
    std::lock_guard<CZelCS> lock(m_readerCS);
    return m_outputCapacity;
}

int CReaderThread::GetOutputUsed() {
    std::lock_guard<CZelCS> lock(m_readerCS);
    return m_outputUsed;
}

bool CReaderThread::IsNoData() {
    std::lock_guard<CZelCS> lock(m_readerCS);
    return m_noData;
}

void CReaderThread::AddConsumer(CReaderConsumer* consumer) {
    if (consumer == nullptr) {
        return;
    }
    std::lock_guard<CZelCS> lock(m_readerCS);
    m_consumers.AddUnique(consumer);
    consumer->SetSource(this);
}

void CReaderThread::RemoveAllConsumers() {
    std::lock_guard<CZelCS> lock(m_readerCS);
    for (int i = 0; i < m_consumers.GetSize(); ++i) {
        m_consumers.At(i)->SetSource(nullptr);
    }
    m_consumers.RemoveAll();
}

void CReaderThread::WakeConsumers() {
    std::lock_guard<CZelCS> lock(m_readerCS);
    for (int i = 0; i < m_consumers.GetSize(); ++i) {
        m_consumers.At(i)->SignalNewData();
    }
}

void CReaderThread::GetPlaneData(CPlaneData& out) {
    std::lock_guard<CZelCS> lock(m_stateCS);
    out.CopyFrom(m_published);
}

void CReaderThread::GetPlaneDataPredicted(unsigned int ms, CPlaneData& out) {
    std::lock_guard<CZelCS> lock(m_stateCS);
    m_published.Predict(ms, out);
}

void CReaderThread::AddNotifyWnd(CNotifyPoster::Window window) {
    if (!m_services.windows || !m_services.windows->IsWindowAlive(window)) {
        return;
    }
    RemoveNotifyWnd(window);
    std::lock_guard<CZelCS> lock(m_stateCS);
    m_notifyWnds.Add(WindowItem(window));
}

void CReaderThread::RemoveNotifyWnd(CNotifyPoster::Window window) {
    // Posting happens under the state lock too: once the window has left the list no new
    // notice can reach it, so dropping the queued ones afterwards leaves none behind.
    std::lock_guard<CZelCS> lock(m_stateCS);
    for (int i = m_notifyWnds.GetSize() - 1; i >= 0; --i) {
        if (ItemWindow(m_notifyWnds.GetAt(i)) == window) {
            m_notifyWnds.RemoveAt(i);
        }
    }
    if (m_services.windows && m_services.windows->IsWindowAlive(window)) {
        m_services.windows->RemoveQueued(window, kMsgNewData);
    }
}

void CReaderThread::PostToNotifyWnd(std::uint32_t msg, std::uintptr_t wParam,
                                    std::intptr_t lParam) {
    std::lock_guard<CZelCS> lock(m_stateCS);
    const int newest = m_notifyWnds.GetSize() - 1;
    if (newest < 0) {
        return;
    }
    const CNotifyPoster::Window window = ItemWindow(m_notifyWnds.GetAt(newest));
    if (m_services.windows && m_services.windows->IsWindowAlive(window)) {
        m_services.windows->Post(window, msg, wParam, lParam);
    } else {
        m_notifyWnds.RemoveAt(newest);
    }
}

int CReaderThread::GetNotifyWndCount() {
    std::lock_guard<CZelCS> lock(m_stateCS);
    return m_notifyWnds.GetSize();
}

void CReaderThread::SetFlags(int bits) {
    std::lock_guard<CZelCS> lock(m_readerCS);
    m_flags.fetch_or(bits, std::memory_order_acq_rel);
}

void CReaderThread::ClearFlags(int bits) {
    std::lock_guard<CZelCS> lock(m_readerCS);
    m_flags.fetch_and(~bits, std::memory_order_acq_rel);
}

bool CReaderThread::Freeze(std::uint32_t timeoutMs) {
    ClearFlags(kFlagFreezeAck);
    SetFlags(kFlagFreeze);
    const std::uint32_t start = plat::TickCount();
    for (;;) {
        if ((GetFlags() & kFlagFreezeAck) != 0) {
            return true;
        }
        if (MsSince(start) >= timeoutMs) {
            return false;
        }
        plat::SleepMs(10);
    }
}

bool CReaderThread::CheckSilence(std::uint32_t now) {
    if (!m_noData && TickDiff(m_lastDataTick, now) >= kNoDataMs) {
        m_noData = true;
        if (GetMode() == kModeSerial && m_services.windows) {
            const CNotifyPoster::Window map = m_services.windows->GetMapWindow();
            if (map != CNotifyPoster::kNoWindow && m_services.windows->IsWindowAlive(map)) {
                m_services.windows->Post(map, kMsgNotice, kNoticeNoData, kNoticeNoDataText);
            }
        }
    }
    if (!m_noData || TickDiff(m_lastPublishTick, now) < kSubstituteMs) {
        return false;
    }
    // The glider stays where it was last seen: a record at the simulator's start would move
    // the map to a place never flown.
    const auto seenOr = [](double seen, double start) { return IsUnknown(seen) ? start : seen; };
    m_working.Reset();
    m_working.fixStatus = kFixNoData;
    m_working.time = NowUtc();
    const bool placeSeen = !IsUnknown(m_lastSeen.latitude) && !IsUnknown(m_lastSeen.longitude);
    m_working.latitude = placeSeen ? m_lastSeen.latitude : m_substitute.simLat;
    m_working.longitude = placeSeen ? m_lastSeen.longitude : m_substitute.simLon;
    m_working.baroAltitude = seenOr(m_lastSeen.altitude, m_substitute.simAlt);
    m_working.track = seenOr(m_lastSeen.track, m_substitute.simTrk);
    m_working.groundSpeed = seenOr(m_lastSeen.groundSpeed, m_substitute.simSpeed);
    return true;
}

void CReaderThread::NoteLastSeen(const CPlaneData& fix) {
    // A receiver without a valid fix may still send an old or made-up position; a barometer's
    // altitude holds without one.
    const bool valid = fix.fixStatus > kFixBad;
    if (valid && !IsUnknown(fix.latitude) && !IsUnknown(fix.longitude)) {
        m_lastSeen.latitude = fix.latitude;
        m_lastSeen.longitude = fix.longitude;
    }
    if (!IsUnknown(fix.baroAltitude)) {
        m_lastSeen.altitude = fix.baroAltitude;
    } else if (valid && !IsUnknown(fix.gpsAltitude)) {
        m_lastSeen.altitude = fix.gpsAltitude; // what the update takes without a barometer
    }
    if (valid && !IsUnknown(fix.track)) {
        m_lastSeen.track = fix.track;
    }
    if (valid && !IsUnknown(fix.groundSpeed)) {
        m_lastSeen.groundSpeed = fix.groundSpeed;
    }
}

void CReaderThread::Run() {
    m_passes.fetch_add(1, std::memory_order_acq_rel);
    m_readerCS.Lock();
    // Resets left by SetMode come first; the lock then stays held until the pass has read the
    // source, so no fix of the new source is taken before them.
    RunPendingResets();
    if (m_refresh.exchange(false, std::memory_order_acq_rel)) {
        m_readerCS.Unlock();
        WakeConsumers();
        return;
    }

    if (!m_reader) {
        m_readerCS.Unlock();
        SleepWhileRunning(kIdleWaitMs);
        return;
    }
    m_reader->Read();
    if (m_outputUsed > 0) {
        // A failed write loses the bytes: the devices send their commands again.
        (void)m_reader->Write(m_output.get(), m_outputUsed);
        m_outputUsed = 0;
    }
    const std::uint32_t now = plat::TickCount();
    if (m_resetWorking) {
        m_working.Reset();
        m_resetWorking = false;
    }
    if (m_reader->IsFixReady()) {
        m_lastDataTick = now;
        m_noData = false;
        m_working.CopyFrom(m_reader->GetPlaneData());
        m_reader->ResetPlaneData();
        NoteLastSeen(m_working);
    } else if (!CheckSilence(now)) {
        // Nothing to publish: wait for the port's next bytes (a sentence that arrives is read
        // at once) or, without a port, sleep.
        CBaseReader* reader = m_reader.get();
        const bool canWait = reader->PrepareWait();
        m_readerCS.Unlock();
        if (canWait) {
            reader->WaitForInput(kIdleWaitMs);
        } else {
            SleepWhileRunning(kIdleWaitMs);
        }
        return;
    }

    // Publish. A reset the source asked for while it was read comes first.
    RunPendingResets();
    const bool frozen = (GetFlags() & kFlagFreeze) != 0;
    m_lastPublishTick = now;
    const int mode = GetMode();
    m_readerCS.Unlock();
    if (!frozen && m_services.updatePlane) {
        m_services.updatePlane(m_working, mode);
    }
    std::int32_t status = 0;
    {
        std::lock_guard<CZelCS> lock(m_stateCS);
        m_published.CopyFrom(m_working);
        status = m_published.fixStatus;
    }
    PostToNotifyWnd(kMsgNewData, static_cast<std::uintptr_t>(status) * 256,
                    reinterpret_cast<std::intptr_t>(this));

    std::lock_guard<CZelCS> lock(m_readerCS);
    if (frozen) {
        m_flags.fetch_or(kFlagFreezeAck, std::memory_order_acq_rel);
    }
    if (!m_reader || m_reader->IsPaused()) {
        return; // the consumers rest while the source is paused
    }
    WakeConsumers();
}
