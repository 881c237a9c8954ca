/*
 * Runs a receiver link from one worker thread, with callers and worker meeting in a single state
 * value guarded by m_lock. A caller writes a command code there while it reads idle; Step
 * snapshots it, runs the matching handler, stores the result and only then publishes the next
 * state. Outgoing data goes from BuildPacket into m_tx and through WriteAndWaitAck to the port.
 * Incoming bytes go through FillRx, FindFrame and DecodePacket, in that order, and end up as one
 * unstuffed payload that the next decoded frame replaces. Progress calls restart the activity
 * clock that waiting callers measure silence against.
 */
#include "gpsrlink/engine/GarminProtocol.h"

#include "core/base/ZelTime.h"
#include "gpsrlink/base/DevSerialPort.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>

namespace gpsr {

namespace {

constexpr int kWorkerPriority = 3;
constexpr std::uint32_t kStepSleepMs = 1;
// With the 100 ms of kAckTimeoutMs this gives about ten reads before an ACK wait gives up.
constexpr std::uint32_t kPacketPollMs = 10;
// A waiting caller can notice the idle state this much later than the worker sets it.
constexpr std::uint32_t kIdlePollMs = 50;

} // namespace

CGarminProtocol::CGarminProtocol() : CLinkThread(0, kWorkerPriority) {
    // The tables must not start as zeros: 0 would pass the "id < 0" tests and be sent as a real
    // id. With -1, BuildPacket and SendCommand refuse until ids have been filled in.
    m_protocols.fill(-1);
    m_packetIds.fill(-1);
    m_commandIds.fill(-1);
    m_activityTick = plat::TickCount();
}

CGarminProtocol::~CGarminProtocol() {
    // The worker touches every member below: it ends before they go.
    Stop();
    if (m_transport) {
        m_transport->Close();
        m_transport.reset();
    }
}

void CGarminProtocol::SetTransportFactory(TransportFactory factory) {
    m_factory = std::move(factory);
}

// Judges the name by its first three letters in either case, so "com3" and "COM12" both give a
// port, while "CO" or an empty name gives nullptr. The name itself is not handed to the port here.
std::unique_ptr<CDevPort> CGarminProtocol::CreatePortTransport(const std::wstring& port) {
    std::wstring upper = port.substr(0, 3);
    for (auto& c : upper) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    if (upper != L"COM") {
        return nullptr;
    }
    return std::make_unique<CDevSerialPort>(CDevSerialPort::kEngineBufferSize);
}

bool CGarminProtocol::OnStart(std::int32_t /*parameter*/) {
    return true;
}

void CGarminProtocol::Run() {
    Step();
}

int CGarminProtocol::OnExit() {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Caller side

void CGarminProtocol::RestartActivity() {
    // The tick is written by the worker for each record and by callers as they begin to wait,
    // hence the lock.
    std::lock_guard lock(m_lock);
    m_activityTick = plat::TickCount();
}

// Polls for idle and measures the limit from the last activity, not from the call: with a limit of
// 5000 and a record every 2000 ms it goes on waiting however long the transfer takes. Returns
// false on the limit, or on a cancel request if stopOnCancel is set.
bool CGarminProtocol::WaitIdle(int limitMs, bool stopOnCancel) {
    RestartActivity();
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            // Idle is tested before the cancel flag, so finished work counts as finished even when
            // a cancel came in late.
            if (m_state == kIdle) {
                return true;
            }
            if (stopOnCancel && m_cancelRequest) {
                return false;
            }
            if (static_cast<std::int64_t>(MsSince(m_activityTick)) > limitMs) {
                return false;
            }
        }
        // Sleeps outside the lock's scope; holding it here would keep the worker from ever
        // publishing idle.
        plat::SleepMs(kIdlePollMs);
    }
}

// Posts the code, waits for idle and fetches the result, in that order. It must not be called from
// the progress callback: that runs on the worker, which would then wait for itself to become idle.
int CGarminProtocol::RunCommand(int code, int timeoutMs) {
    if (!WaitIdle(kIdleWaitMs, true)) {
        // Never post over work that is still running: the worker owns the state until idle.
        return IsCancelRequested() ? drv::kCancelled : kTimedOut;
    }
    {
        std::lock_guard lock(m_lock);
        // The lock was released after WaitIdle returned, so another caller may have posted in
        // between; its command must not be overwritten.
        if (m_state != kIdle) {
            return kTimedOut;
        }
        m_state = code;
    }
    if (WaitIdle(timeoutMs, true)) {
        return GetResult();
    }
    std::int32_t state = 0;
    std::int32_t result = 0;
    bool cancelled = false;
    {
        // Taken together before Cancel is called, because a cancelled pass of Step overwrites both
        // the state and the result.
        std::lock_guard lock(m_lock);
        state = m_state;
        result = m_result;
        cancelled = m_cancelRequest;
    }
    // Cancelled (by the callback or another thread): the answer waits until the worker has let
    // go of the lists, as the caller reads them next.
    if (cancelled) {
        WaitIdle(kCancelWaitMs, false);
        return drv::kCancelled;
    }
    // The receiver went silent: the request is cancelled so that the worker no longer fills
    // the lists the caller reads next. A request that already failed keeps its own result.
    Cancel();
    // Only in a receiving state has the request handler returned and stored its result. In other
    // states m_result may still belong to an earlier command, since Step stores it after the
    // handler ends.
    const bool receiving =
        state == kReceivingWaypoints || state == kReceivingRoutes || state == kReceivingTracks;
    if (receiving && result < 0 && result != drv::kCancelled && result != kNoCommandYet) {
        return result;
    }
    return kTimedOut;
}

void CGarminProtocol::Cancel() {
    {
        // The flag is set and the lock released before waiting, as Step needs the lock to see it.
        std::lock_guard lock(m_lock);
        m_cancelRequest = true;
    }
    // Waits with stopOnCancel false, since its own flag would otherwise end the wait at once.
    // Clearing the flag afterwards matters when the engine was already idle: left set, it would
    // cancel the next command. If the wait expires the flag stays, and the worker can still act on
    // it.
    if (WaitIdle(kCancelWaitMs, false)) {
        std::lock_guard lock(m_lock);
        m_cancelRequest = false;
    }
}

bool CGarminProtocol::PostCommand(int code) {
    // Test and store share one lock, so of two callers posting at once only one succeeds.
    std::lock_guard lock(m_lock);
    if (m_state != kIdle) {
        return false;
    }
    m_state = code;
    return true;
}

std::int32_t CGarminProtocol::GetState() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

std::int32_t CGarminProtocol::GetResult() const {
    std::lock_guard lock(m_lock);
    return m_result;
}

bool CGarminProtocol::IsCancelRequested() const {
    std::lock_guard lock(m_lock);
    return m_cancelRequest;
}

void CGarminProtocol::SetCallback(drv::ProgressCallback callback) {
    std::lock_guard lock(m_lock);
    m_callback = callback;
}

// Runs the callback on the calling thread and turns an answer of drv::kCancelled into a cancel
// request, which packet waits and the next Step pick up. Without a callback the answer is 0.
int CGarminProtocol::ReportProgress(int value, int code) {
    drv::ProgressCallback callback = nullptr;
    {
        // The pointer is copied so that the callback runs without the lock; a slow one does not
        // block GetState or a waiting caller.
        std::lock_guard lock(m_lock);
        callback = m_callback;
    }
    const int answer = callback ? callback(value, code) : 0;
    if (answer == drv::kCancelled) {
        std::lock_guard lock(m_lock);
        m_cancelRequest = true;
    }
    return answer;
}

int CGarminProtocol::ReportPercent(int done, int total) {
    // An empty transfer counts as complete, which also keeps the division below from dividing by
    // zero.
    if (total <= 0) {
        return ReportProgress(100, drv::kProgressPosition);
    }
    // The product is 64 bits wide because done * 100 overflows an int from about 21.5 million on.
    // Division truncates: 3 of 8 gives 37. The clamp holds the value at 100 if more records arrive
    // than were announced.
    const std::int64_t percent = static_cast<std::int64_t>(done) * 100 / total;
    return ReportProgress(static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100)),
                          drv::kProgressPosition);
}

void CGarminProtocol::SetRxProgress(std::int32_t count) {
    m_received = count;
    // Restarted before the callback runs, so a caller waiting in RunCommand sees the record as
    // activity straight away.
    RestartActivity();
    ReportPercent(m_received, m_receiveTotal);
}

void CGarminProtocol::SetTxProgress(std::int32_t count) {
    m_sent = count;
    RestartActivity();
    ReportPercent(m_sent, m_sendTotal);
}

// ---------------------------------------------------------------------------------------------
// Framing

std::uint8_t CGarminProtocol::Checksum(const std::uint8_t* bytes, std::int32_t n) {
    std::uint8_t sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    return static_cast<std::uint8_t>(~sum + 1);
}

// Doubles each kDle in size, data and checksum, so that inside a frame a single one can only
// belong to the trailer. Id 0x0A with data 10 00 (hex) becomes 10 0A 02 10 10 00 E4 10 03, nine
// bytes. The caller must keep length within 0 to 255 and provide the room.
std::int32_t CGarminProtocol::FrameInto(std::uint8_t id, const std::uint8_t* data,
                                        std::int32_t length, std::uint8_t* out) {
    std::int32_t n = 0;
    out[n++] = kDle;
    out[n++] = id;
    const auto put = [&](std::uint8_t byte) {
        out[n++] = byte;
        if (byte == kDle) {
            out[n++] = kDle;
        }
    };
    const auto size = static_cast<std::uint8_t>(length);
    // Summed over the plain bytes, not the doubled ones, because DecodePacket checks after undoing
    // the doubling. Must agree with Checksum over id, size and data.
    std::uint8_t sum = static_cast<std::uint8_t>(id + size);
    put(size);
    for (std::int32_t i = 0; i < length; ++i) {
        sum = static_cast<std::uint8_t>(sum + data[i]);
        put(data[i]);
    }
    put(static_cast<std::uint8_t>(~sum + 1));
    out[n++] = kDle;
    out[n++] = kEtx;
    return n;
}

// Frames a packet into m_tx without sending it; WriteAndWaitAck does that with the length returned
// here. Null data is accepted only with length 0, and 255 is the limit because the size field is
// one byte. An index whose id is still -1 fails.
bool CGarminProtocol::BuildPacket(int index, const std::uint8_t* data, std::int32_t length,
                                  std::int32_t* frameLength) {
    if (index < 0 || index >= kPacketCount || (!data && length != 0) || length < 0 ||
        length > 255) {
        return false;
    }
    const std::int32_t id = m_packetIds[static_cast<std::size_t>(index)];
    if (id < 0) {
        return false;
    }
    // Reserves the worst case, since how many bytes need doubling is not known beforehand.
    std::uint8_t* out = m_tx.Reserve(kMaxFrame);
    if (!out) {
        return false;
    }
    const std::int32_t n = FrameInto(static_cast<std::uint8_t>(id), data, length, out);
    // WriteAndWaitAck matches replies against this id and recognises the power-off command by the
    // head bytes, so they must be updated together with the frame.
    m_txId = id & 0xFF;
    m_txDataLength = length;
    m_txHead = {length > 0 ? data[0] : std::uint8_t{0}, length > 1 ? data[1] : std::uint8_t{0}};
    if (frameLength) {
        *frameLength = n;
    }
    return true;
}

// Only builds the frame, as BuildPacket does. The command id travels as two data bytes, low byte
// first: 0x0102 goes out as 02 01.
bool CGarminProtocol::SendCommand(int command, std::int32_t* frameLength) {
    if (command < 0 || command >= kCommandCount) {
        return false;
    }
    const std::int32_t id = m_commandIds[static_cast<std::size_t>(command)];
    if (id < 0) {
        return false;
    }
    const std::uint8_t data[2] = {static_cast<std::uint8_t>(id & 0xFF),
                                  static_cast<std::uint8_t>((id >> 8) & 0xFF)};
    return BuildPacket(kPidCommandData, data, 2, frameLength);
}

bool CGarminProtocol::WriteRaw(const std::uint8_t* data, std::int32_t length) {
    if (!m_transport || length <= 0) {
        return false;
    }
    std::size_t written = 0;
    const int rc = m_transport->Write(data, static_cast<std::size_t>(length), written);
    // A partial write counts as a failure, as the receiver would be left with a truncated frame.
    return rc == 0 && written == static_cast<std::size_t>(length);
}

// Sends the frame in m_tx and waits for the answer that names its packet id. Only a NAK leads to
// another attempt; silence or a cancel ends the call with false. With tries 3, three NAKs in a row
// give up, and values below 1 still send once.
bool CGarminProtocol::WriteAndWaitAck(std::int32_t frameLength, bool wait, int timeoutMs,
                                      int tries) {
    if (!m_transport || !m_tx.Data() || frameLength <= 0 || frameLength > kMaxFrame) {
        return false;
    }
    // The receiver switches off at once and never answers this one.
    const std::int32_t powerOff = m_commandIds[kCmdPowerOff];
    // Recognised from the plain values BuildPacket noted, as the bytes in m_tx may be doubled. The
    // test for a known packet id is needed because -1 & 0xFF is 255, which could equal a real id.
    const bool isPowerOff = m_txId == (m_packetIds[kPidCommandData] & 0xFF) &&
                            m_packetIds[kPidCommandData] >= 0 && m_txDataLength == 2 &&
                            powerOff >= 0 && m_txHead[0] == (powerOff & 0xFF) &&
                            m_txHead[1] == ((powerOff >> 8) & 0xFF);
    for (int attempt = 0; attempt < std::max(tries, 1); ++attempt) {
        if (!WriteRaw(m_tx.Data(), frameLength)) {
            return false;
        }
        if (!wait) {
            return true;
        }
        if (isPowerOff) {
            return true;
        }
        // An ACK or NAK for another packet does not answer this one; the wait goes on within
        // the same time limit.
        const std::uint32_t start = plat::TickCount();
        bool nak = false;
        while (!nak) {
            if (!WaitPacketSince(start, kPidAck, kPidNak, timeoutMs, false)) {
                return false;
            }
            // The first payload byte of an ACK or NAK is the id of the packet it answers.
            if (m_payloadLength < 1 || Payload()[0] != m_txId) {
                continue;
            }
            if (m_lastPacketIndex == kPidAck) {
                return true;
            }
            nak = true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Receive path

bool CGarminProtocol::FillRx() {
    if (!m_transport) {
        return false;
    }
    // A frame is at most kMaxFrame bytes and FindFrame drops any start that runs longer, so a
    // buffer this full holds only noise: the oldest bytes go.
    if (m_rxCount > kRxLimit - kRxStep) {
        const std::int32_t drop = m_rxCount - (kRxLimit - kRxStep);
        std::memmove(m_rx.Data(), m_rx.Data() + drop, static_cast<std::size_t>(m_rxCount - drop));
        m_rxCount -= drop;
    }
    std::uint8_t* data = m_rx.Data();
    if (!data || m_rx.GetCapacity() < m_rxCount + kRxStep) {
        data = m_rx.ReserveKeep(std::max(kRxLimit, m_rxCount + kRxStep), 0, m_rxCount,
                                m_rx.GetCapacity());
        if (!data && m_rxCount == 0) {
            data = m_rx.Reserve(kRxLimit);
        }
        if (!data) {
            m_rxCount = 0;
            return false;
        }
    }
    std::size_t count = 0;
    m_transport->Read(data + m_rxCount, kRxStep, count);
    // Limits the reported count to what was asked for, so m_rxCount cannot run past the reserved
    // space.
    count = std::min<std::size_t>(count, kRxStep);
    m_rxCount += static_cast<std::int32_t>(count);
    return count > 0;
}

// Moves the first possible frame start to the front of the buffer and looks for its trailer. On
// true, the frame occupies rx[0] to rx[*end], which DecodePacket relies on. On false, an
// unfinished frame stays buffered for the next FillRx.
bool CGarminProtocol::FindFrame(std::int32_t* end) {
    std::uint8_t* rx = m_rx.Data();
    if (!rx || m_rxCount <= 0) {
        return false;
    }
    for (;;) {
        std::int32_t start = -1;
        for (std::int32_t i = 0; i < m_rxCount; ++i) {
            if (rx[i] != kDle) {
                continue;
            }
            if (i + 1 >= m_rxCount) {
                start = i; // the next byte decides; keep the DLE
                break;
            }
            // DLE DLE is a doubled data byte and DLE ETX a trailer, so neither begins a frame at
            // this position.
            if (rx[i + 1] != kDle && rx[i + 1] != kEtx) {
                start = i;
                break;
            }
        }
        if (start < 0) {
            m_rxCount = 0;
            return false;
        }
        if (start > 0) {
            std::memmove(rx, rx + start, static_cast<std::size_t>(m_rxCount - start));
            m_rxCount -= start;
        }
        if (m_rxCount < 2) {
            return false;
        }
        std::int32_t run = 0;
        // Starts behind the opening DLE and the id, which are not part of the doubling.
        for (std::int32_t j = 2; j < m_rxCount; ++j) {
            if (j >= kMaxFrame) {
                break;
            }
            if (rx[j] == kDle) {
                ++run;
                continue;
            }
            // An ETX ends the frame only after an odd run of DLEs. 10 10 03 is a data byte 10
            // followed by a data byte 03, while 10 10 10 03 is a data byte 10 followed by the
            // trailer.
            if (rx[j] == kEtx && (run % 2) == 1) {
                *end = j;
                return true;
            }
            run = 0;
        }
        if (m_rxCount < kMaxFrame) {
            return false; // not complete yet
        }
        // No frame is this long: the start was noise. Search again behind it.
        std::memmove(rx, rx + 1, static_cast<std::size_t>(m_rxCount - 1));
        // Each round shortens the buffer by at least this byte, so the outer loop ends.
        m_rxCount -= 1;
    }
}

// Takes the frame FindFrame left at the front out of the buffer, good or bad, fills the payload,
// and answers with ACK or NAK. The payload may be relied on only after a true return: a frame with
// a wrong checksum also fills it.
bool CGarminProtocol::DecodePacket(std::int32_t end) {
    std::uint8_t* rx = m_rx.Data();
    if (!rx || end < 2 || end >= m_rxCount) {
        return false;
    }
    // Undo the doubling into a copy: the stuffed frame leaves the buffer as a whole.
    std::array<std::uint8_t, kMaxFrame> frame{};
    std::int32_t n = 0;
    for (std::int32_t i = 0; i <= end && n < kMaxFrame; ++i) {
        frame[static_cast<std::size_t>(n++)] = rx[i];
        // Skips the second byte of a doubled pair. Index 2 is the size byte, the first one that
        // can be doubled; the trailer's DLE is followed by ETX and stays single.
        if (i >= 2 && rx[i] == kDle && i + 1 <= end && rx[i + 1] == kDle) {
            ++i;
        }
    }
    const std::int32_t consumed = end + 1;
    std::memmove(rx, rx + consumed, static_cast<std::size_t>(m_rxCount - consumed));
    m_rxCount -= consumed;

    const std::uint8_t id = frame[1];
    const std::int32_t size = frame[2];
    // DLE, id, size, data, checksum, DLE, ETX: a size byte that disagrees with the frame's
    // length makes the frame as bad as a wrong checksum.
    const bool sizeOk = n == size + 6;
    // sizeOk is tested first so that the checksum is read from its real place, and covers id and
    // size as well as the data, hence size + 2.
    const bool checksumOk = sizeOk && Checksum(frame.data() + 1, size + 2) == frame[3 + size];
    m_payloadLength = 0;
    if (sizeOk) {
        std::uint8_t* payload = m_payload.Reserve(size);
        if (payload) {
            std::memcpy(payload, frame.data() + 3, static_cast<std::size_t>(size));
            m_payloadLength = size;
        }
    }
    m_lastPacketIndex = -1;
    for (int i = 0; i < kPacketCount; ++i) {
        // Table entries of -1 never match, since id is an unsigned byte.
        if (m_packetIds[static_cast<std::size_t>(i)] == id) {
            m_lastPacketIndex = i;
            break;
        }
    }
    // A packet the current id table does not know is dropped without an answer.
    if (m_lastPacketIndex < 0) {
        return false;
    }
    // These get no reply of their own; otherwise both ends could go on acknowledging each other's
    // acknowledgements.
    if (m_lastPacketIndex == kPidAck || m_lastPacketIndex == kPidNak) {
        return sizeOk;
    }
    const int answer = checksumOk ? kPidAck : kPidNak;
    if (m_packetIds[static_cast<std::size_t>(answer)] >= 0) {
        // Built apart from m_tx: the frame waiting for its own ACK may have to go out again.
        const std::uint8_t data[2] = {id, 0};
        // Two data bytes need at most 4 + 2 * (1 + 2 + 1) = 12 bytes even with everything doubled,
        // so 16 are enough.
        std::array<std::uint8_t, 16> reply{};
        const std::int32_t len =
            FrameInto(static_cast<std::uint8_t>(m_packetIds[static_cast<std::size_t>(answer)]),
                      data, 2, reply.data());
        WriteRaw(reply.data(), len);
    }
    return checksumOk;
}

bool CGarminProtocol::WaitPacket(int indexA, int indexB, int timeoutMs, bool restartOnData) {
    return WaitPacketSince(plat::TickCount(), indexA, indexB, timeoutMs, restartOnData);
}

// Reads and decodes until one of two packet indices arrives; indexB below 0 means there is no
// second one. Other packets are decoded, answered where DecodePacket does so, and passed over.
// With restartOnData any received byte restarts the limit, making it a limit on silence.
bool CGarminProtocol::WaitPacketSince(std::uint32_t start, int indexA, int indexB, int timeoutMs,
                                      bool restartOnData) {
    while (static_cast<std::int64_t>(MsSince(start)) < timeoutMs) {
        plat::SleepMs(kPacketPollMs);
        if (IsCancelRequested()) {
            return false;
        }
        if (FillRx() && restartOnData) {
            start = plat::TickCount();
        }
        std::int32_t end = 0;
        // One read can bring several frames. On a match the rest stay in the buffer for the next
        // call, so the payload of the matching packet is not replaced.
        while (FindFrame(&end)) {
            if (DecodePacket(end) &&
                (m_lastPacketIndex == indexA || (indexB >= 0 && m_lastPacketIndex == indexB))) {
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Payload access

std::uint8_t CGarminProtocol::PayloadU8(std::int32_t offset) const {
    if (offset < 0 || offset >= m_payloadLength || !Payload()) {
        return 0;
    }
    return Payload()[offset];
}

std::int8_t CGarminProtocol::PayloadS8(std::int32_t offset) const {
    return static_cast<std::int8_t>(PayloadU8(offset));
}

std::uint16_t CGarminProtocol::PayloadU16(std::int32_t offset) const {
    // Written as a subtraction so that a huge offset cannot overflow. With 5 payload bytes, offset
    // 3 is the last that fits; offset 4 gives 0, not half a value.
    if (offset < 0 || offset > m_payloadLength - 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(PayloadU8(offset) | (PayloadU8(offset + 1) << 8));
}

std::int16_t CGarminProtocol::PayloadS16(std::int32_t offset) const {
    return static_cast<std::int16_t>(PayloadU16(offset));
}

std::uint32_t CGarminProtocol::PayloadU32(std::int32_t offset) const {
    // The whole value must fit, or the result is 0 and never a mix of real and missing bytes.
    if (offset < 0 || offset > m_payloadLength - 4) {
        return 0;
    }
    return static_cast<std::uint32_t>(PayloadU16(offset)) |
           (static_cast<std::uint32_t>(PayloadU16(offset + 2)) << 16);
}

std::int32_t CGarminProtocol::PayloadS32(std::int32_t offset) const {
    return static_cast<std::int32_t>(PayloadU32(offset));
}

std::string CGarminProtocol::PayloadString(std::int32_t offset) const {
    std::string text;
    // A negative offset reads from the start here, unlike the numeric reads, which give 0 for it.
    for (std::int32_t i = std::max(offset, 0); i < m_payloadLength; ++i) {
        const std::uint8_t c = Payload()[i];
        if (c == 0) {
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// The span views m_payload directly, so it must be used or copied before the next packet is
// decoded.
std::span<const std::uint8_t> CGarminProtocol::PayloadBytes() const {
    if (!Payload() || m_payloadLength <= 0) {
        return {};
    }
    return {Payload(), static_cast<std::size_t>(m_payloadLength)};
}

// An index outside the table answers -1 just like an unsupported slot, so callers need one test
// for both.
std::int32_t CGarminProtocol::Protocol(int slot) const {
    return slot >= 0 && slot < kProtocolCount ? m_protocols[static_cast<std::size_t>(slot)] : -1;
}

std::int32_t CGarminProtocol::PacketId(int index) const {
    return index >= 0 && index < kPacketCount ? m_packetIds[static_cast<std::size_t>(index)] : -1;
}

std::int32_t CGarminProtocol::CommandId(int index) const {
    return index >= 0 && index < kCommandCount ? m_commandIds[static_cast<std::size_t>(index)] : -1;
}

bool CGarminProtocol::IsTransportOpen() const {
    return m_transport && m_transport->IsOpen();
}

// ---------------------------------------------------------------------------------------------
// The worker

void CGarminProtocol::WriteAbortOnce() {
    std::int32_t len = 0;
    if (SendCommand(kCmdAbort, &len)) {
        // Does not wait for the ACK: the cancel flag is normally still set at this point, and
        // WaitPacketSince would return at once.
        WriteAndWaitAck(len, false, kAckTimeoutMs, 1);
    }
}

// Takes effect only if called late in Step. The value is cleared when a pass begins and
// overwritten after a command's handler returns, so a request made inside such a handler is lost.
void CGarminProtocol::SetRequestedState(std::int32_t state) {
    m_requestedState = state;
}

// One pass: snapshot the state, run a command or a cancel, store the result, read the port,
// dispatch packets, then publish the next state. Handlers run without the lock, so callers can
// query or cancel meanwhile.
void CGarminProtocol::Step() {
    SleepWhileRunning(kStepSleepMs);
    std::int32_t state = kIdle;
    bool cancel = false;
    {
        std::lock_guard lock(m_lock);
        state = m_state;
        cancel = m_cancelRequest;
    }
    // Kept apart because a cancel changes the local state below, while the last check needs the
    // value that was really read.
    const std::int32_t stateRead = state;
    m_requestedState = 0;
    bool ran = false;
    std::int32_t result = 0;
    if (cancel) {
        m_requestedState = kIdle;
        if (m_received < m_receiveTotal) {
            WriteAbortOnce();
            // Sets the received count to the total, so a further cancelled pass does not send the
            // abort again.
            SetRxProgress(m_receiveTotal);
        }
        result = drv::kCancelled;
        ran = true;
        // Keeps the switch from starting a command that was posted but is now cancelled.
        state = kIdle;
    }
    switch (state) {
    case kOpen:
        result = OpenSession();
        break;
    case kClose:
        result = CloseSession();
        break;
    case kSendWaypoints:
        result = SendWaypoints();
        break;
    case kSendRoutes:
        result = SendRoutes();
        break;
    case kUnsupported:
        result = drv::kNotSupported;
        break;
    case kRequestWaypoints:
        result = RequestWaypoints();
        break;
    case kRequestRoutes:
        result = RequestRoutes();
        break;
    case kRequestTracks:
        result = RequestTracks();
        break;
    default:
        break;
    }
    // Uploads and session commands are complete when their handler returns and go to idle. A
    // download request has only been sent by then, so it moves to its receiving state and later
    // passes collect the records.
    if (state >= kOpen && state <= kUnsupported) {
        ran = true;
        m_requestedState = state == kRequestWaypoints ? kReceivingWaypoints
                           : state == kRequestRoutes  ? kReceivingRoutes
                           : state == kRequestTracks  ? kReceivingTracks
                                                      : kIdle;
    }
    // Records are filed only while a download runs (or was just requested): an unsolicited
    // transfer while idle would change the lists a caller may be reading.
    m_packetState = m_requestedState != 0 ? m_requestedState : state;
    // Stored before idle is published below, so a caller that sees idle reads this command's
    // result. Passes that merely receive leave the earlier result in place.
    if (ran) {
        std::lock_guard lock(m_lock);
        m_result = result;
    }
    FillRx();
    OnPacket();
    if (m_requestedState != 0) {
        std::lock_guard lock(m_lock);
        // Only a caller changes the state meanwhile, by posting while it was idle: that
        // command stays and runs next.
        if (m_state == stateRead) {
            m_state = m_requestedState;
            m_cancelRequest = false;
        }
    }
}

} // namespace gpsr
