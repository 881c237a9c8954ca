#pragma once

#include "core/io/MemBuffer.h"
#include "drivers/common/DriverInterface.h"
#include "gpsrlink/base/DevPort.h"
#include "gpsrlink/base/LinkLock.h"
#include "gpsrlink/base/LinkThread.h"
#include "gpsrlink/records/GarminRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gpsr {

// The Garmin link engine: one worker thread owns the serial link to the receiver, frames and
// acknowledges packets, and runs the session and the transfers. Callers never touch the port:
// they post a command code with RunCommand, which blocks until the worker is idle again, and
// then read the result and the received lists.
//
// While a command or transfer runs, the port, the buffers and the record lists belong to the
// worker; the caller fills the lists to send and reads the received lists only while the
// engine is idle.
class CGarminProtocol : public CLinkThread {
public:
    // The one int that serves as command mailbox and transfer state.
    enum State : std::int32_t {
        kIdle = 1,
        kOpen = 2,
        kClose = 3,
        kRequestWaypoints = 4,
        kSendWaypoints = 5,
        kRequestRoutes = 6,
        kSendRoutes = 7,
        kRequestTracks = 8,
        kUnsupported = 9,
        kReceivingWaypoints = 10,
        kReceivingRoutes = 11,
        kReceivingTracks = 12,
    };

    // Packet indices: the link code sends and recognises packets by index into the packet-id
    // table, never by their id, since the ids depend on the receiver's link protocol.
    enum PacketIndex : int {
        kPidAck = 0,
        kPidNak = 1,
        kPidProtocolArray = 4,
        kPidProductRequest = 5,
        kPidProductData = 6,
        kPidExtProductData = 7,
        kPidCommandData = 8,
        kPidXferComplete = 9,
        kPidDateTime = 10,
        kPidPosition = 11,
        kPidProxWaypoint = 12,
        kPidRecords = 13,
        kPidRouteHeader = 14,
        kPidRouteWaypoint = 15,
        kPidAlmanac = 16,
        kPidTrackPoint = 17,
        kPidWaypoint = 18,
        kPidPvt = 19,
        kPidRouteLink = 20,
        kPidTrackHeader = 21,
        kPidFlightBook = 22,
        kPidLap = 23,
        kPidWaypointCategory = 24,
        kPid49 = 25,
        kPid28 = 26,
        kPidUnitId = 27,
        kPacketCount = 38,
    };

    // Command indices of the device command protocol.
    enum CommandIndex : int {
        kCmdAbort = 0,
        kCmdAlmanac = 1,
        kCmdPosition = 2,
        kCmdProximity = 3,
        kCmdRoutes = 4,
        kCmdTime = 5,
        kCmdTracks = 6,
        kCmdWaypoints = 7,
        kCmdPowerOff = 8,
        kCmdStartPvt = 9,
        kCmdStopPvt = 10,
        kCmdFlightBook = 11,
        kCmdLaps = 12,
        kCmdWaypointCategories = 13,
        kCmdUnitId = 14,
        kCommandCount = 15,
    };

    // Slots of the negotiated protocol numbers (-1 = not supported).
    enum ProtocolSlot : int {
        kProtLink = 0,
        kProtCommand,
        kProtWaypoint,
        kProtWaypointType,
        kProtCategory,
        kProtCategoryType,
        kProtRoute,
        kProtRouteHeaderType,
        kProtRouteWaypointType,
        kProtRouteLinkType,
        kProtTrack,
        kProtTrackHeaderType,
        kProtTrackPointType,
        kProtProximity,
        kProtProximityType,
        kProtAlmanac,
        kProtAlmanacType,
        kProtDateTime,
        kProtDateTimeType,
        kProtFlightBook,
        kProtFlightBookType,
        kProtPosition,
        kProtPositionType,
        kProtPvt,
        kProtPvtType,
        kProtLap,
        kProtLapType,
        kProtocolCount = 27,
    };

    static constexpr std::uint8_t kDle = 0x10;
    static constexpr std::uint8_t kEtx = 0x03;
    // The largest frame: 255 data bytes, every field but id and trailer doubled.
    static constexpr std::int32_t kMaxFrame = 4 + 2 * (1 + 255 + 1);
    // The receive buffer grows by this much per read and never holds more than kRxLimit
    // bytes: a frame is at most kMaxFrame long, so anything beyond is noise.
    static constexpr std::int32_t kRxStep = 522;
    static constexpr std::int32_t kRxLimit = 4 * kRxStep;

    // Results of the engine beyond the driver interface's shared table.
    static constexpr int kNoCommandYet = -19;
    static constexpr int kNotAcknowledged = -14;
    static constexpr int kEncodeFailed = -18;
    // A caller's wait for the worker expired: the request has been cancelled.
    static constexpr int kTimedOut = drv::kNoAnswer;

    static constexpr int kAckTimeoutMs = 100;
    static constexpr int kAckTries = 3;
    static constexpr int kCancelWaitMs = 60000;
    static constexpr int kIdleWaitMs = 600000;

    // Makes the transport for a port name; the default gives a serial port for "COM..." names
    // and none for anything else. Tests put their own transport in its place.
    using TransportFactory = std::function<std::unique_ptr<CDevPort>(const std::wstring& port)>;

    CGarminProtocol();
    ~CGarminProtocol() override;
    CGarminProtocol(const CGarminProtocol&) = delete;
    CGarminProtocol& operator=(const CGarminProtocol&) = delete;

    // Settings copied in by the owner while the engine is idle.
    void SetPortName(const std::wstring& port) { m_portName = port; }
    const std::wstring& PortName() const { return m_portName; }
    void SetBufferSize(std::int32_t size) { m_bufferSize = size; }
    void SetShowNames(bool show) { m_showNames = show; }
    bool ShowNames() const { return m_showNames; }
    void SetReceiverSplitsTracks(bool on) { m_receiverSplitsTracks = on; }
    void SetSplitSeconds(std::int32_t secs) { m_splitSeconds = secs; }
    void SetTransportFactory(TransportFactory factory);
    static std::unique_ptr<CDevPort> CreatePortTransport(const std::wstring& port);

    // Caller side. RunCommand posts a State code 2 to 9 and returns its result. timeoutMs limits
    // silence, not the whole command: every record sent or received starts it again. When it
    // runs out the request is cancelled before the answer, so that the worker no longer fills
    // the lists the caller reads next: the answer is kTimedOut, or the request's own failure
    // (kNotAcknowledged) when it had one. A cancel (Cancel, or -11 from the callback) answers
    // drv::kCancelled once the worker is idle.
    int RunCommand(int code, int timeoutMs);
    // Asks the worker to abandon the current work and waits up to kCancelWaitMs for idle.
    void Cancel();
    void SetCallback(drv::ProgressCallback callback);
    // Posts a code without waiting when the engine is idle (false otherwise); the worker or a
    // test calling Step runs it.
    bool PostCommand(int code);
    std::int32_t GetState() const;
    std::int32_t GetResult() const;
    bool IsCancelRequested() const;

    // Progress, on the worker.
    int ReportProgress(int value, int code);
    int ReportPercent(int done, int total);
    void SetRxProgress(std::int32_t count);
    void SetTxProgress(std::int32_t count);

    // Link layer (worker).
    bool BuildPacket(int index, const std::uint8_t* data, std::int32_t length,
                     std::int32_t* frameLength);
    bool SendCommand(int command, std::int32_t* frameLength);
    bool WriteAndWaitAck(std::int32_t frameLength, bool wait, int timeoutMs, int tries);
    bool WaitPacket(int indexA, int indexB, int timeoutMs, bool restartOnData);
    bool FillRx();
    bool FindFrame(std::int32_t* end);
    bool DecodePacket(std::int32_t end);
    static std::uint8_t Checksum(const std::uint8_t* bytes, std::int32_t n);

    // One pass of the worker; the thread runs it until stopped. Tests may call it directly on
    // an engine whose thread was never resumed.
    void Step();

    // Session, capabilities and transfers (worker).
    int OpenSession();
    int CloseSession();
    int RequestWaypoints();
    int RequestRoutes();
    int RequestTracks();
    int SendWaypoints();
    int SendRoutes();
    // The parts every upload shares: the records packet with the count, one encoded record
    // sent (kEncodeFailed when it could not be encoded; `counted` moves the progress), and the
    // transfer-complete packet (or the abort after a cancel).
    bool AnnounceRecords(std::int32_t total);
    int SendEncoded(bool encoded, int packetIndex, bool counted = true);
    int FinishUpload(int result, int commandIndex);
    void OnPacket();
    void ParseProtocolArray();
    bool ProtocolsFromProductId();
    bool SetLinkPacketIds();
    bool SetCommandIds();
    void SplitTrackByTime();

    // The frame being sent, the last decoded packet and the receive buffer.
    const std::uint8_t* TxData() const { return m_tx.Data(); }
    const std::uint8_t* Payload() const { return m_payload.Data(); }
    std::int32_t PayloadLength() const { return m_payloadLength; }
    std::int32_t LastPacketIndex() const { return m_lastPacketIndex; }
    std::int32_t RxCount() const { return m_rxCount; }

    // Bounded reads of the payload (0 or empty beyond its end), little-endian.
    std::uint8_t PayloadU8(std::int32_t offset) const;
    std::int8_t PayloadS8(std::int32_t offset) const;
    std::uint16_t PayloadU16(std::int32_t offset) const;
    std::int16_t PayloadS16(std::int32_t offset) const;
    std::uint32_t PayloadU32(std::int32_t offset) const;
    std::int32_t PayloadS32(std::int32_t offset) const;
    // The zero-terminated string at offset, cut at the payload's end (the receiver's bytes).
    std::string PayloadString(std::int32_t offset) const;
    std::span<const std::uint8_t> PayloadBytes() const;

    // Identity and negotiated protocols of the open session.
    std::int32_t ProductId() const { return m_productId; }
    std::int32_t SoftwareVersion() const { return m_softwareVersion; }
    std::int32_t Protocol(int slot) const;
    std::int32_t PacketId(int index) const;
    std::int32_t CommandId(int index) const;
    // The receiver's identity as it names itself (narrow, like the records' texts).
    const std::string& ProductDescription() const { return m_productDescription; }
    const std::string& UnitIdText() const { return m_unitIdText; }
    bool IsTransportOpen() const;

    // Results of the last downloads, and the lists the next uploads send.
    CGarminWaypointArray& ReceivedWaypoints() { return m_rxWaypoints; }
    CGarminRouteArray& ReceivedRoutes() { return m_rxRoutes; }
    CGarminTrackArray& ReceivedTracks() { return m_rxTracks; }
    CGarminWaypointArray& WaypointsToSend() { return m_txWaypoints; }
    CGarminRouteArray& RoutesToSend() { return m_txRoutes; }
    CGarminTrackArray& TracksToSend() { return m_txTracks; }

protected:
    bool OnStart(int parameter) override;
    void Run() override;
    int OnExit() override;

private:
    bool WaitIdle(int limitMs, bool stopOnCancel);
    bool WaitPacketSince(std::uint32_t start, int indexA, int indexB, int timeoutMs,
                         bool restartOnData);
    // Writes a stuffed frame of id and data into out (room for kMaxFrame bytes); its length.
    static std::int32_t FrameInto(std::uint8_t id, const std::uint8_t* data, std::int32_t length,
                                  std::uint8_t* out);
    bool WriteRaw(const std::uint8_t* data, std::int32_t length);
    void RestartActivity();
    bool WritePacket(int index, const std::uint8_t* data, std::int32_t length, bool wait,
                     int timeoutMs, int tries);
    bool SendCommandAck(int command, int tries);
    void WriteAbortOnce();
    void ResetIds();
    void SetRequestedState(std::int32_t state);
    bool IsFirstRecord() const { return m_received == 0; }
    void OnRouteHeader();
    void OnRouteLink();
    void OnTrackHeader();
    void OnTrackPoint();
    void OnWaypoint();
    void StartRouteWithoutHeader();
    void ClearReceived(int which);
    // A record packet during an upload: 1 acknowledged, 0 not framed (skipped), -1 not
    // acknowledged.
    int SendRecord(int index, const std::vector<std::uint8_t>& record);

    // Settings.
    std::wstring m_portName;
    std::int32_t m_bufferSize = 102400;
    bool m_showNames = true;
    bool m_receiverSplitsTracks = false;
    std::int32_t m_splitSeconds = 180;

    mutable CLinkLock m_lock;
    std::wstring m_openPortName;
    std::int32_t m_openBufferSize = -1;
    std::unique_ptr<CDevPort> m_transport;
    TransportFactory m_factory;
    std::int32_t m_productId = -1;
    std::int32_t m_softwareVersion = 0;
    std::array<std::int32_t, kProtocolCount> m_protocols{};
    // Guarded by m_lock.
    std::int32_t m_state = kIdle;
    bool m_cancelRequest = false;
    std::int32_t m_result = kNoCommandYet;
    drv::ProgressCallback m_callback = nullptr;
    std::uint32_t m_activityTick = 0;

    std::array<std::int32_t, kPacketCount> m_packetIds{};
    std::array<std::int32_t, kCommandCount> m_commandIds{};
    CMemBuffer m_tx;
    // What the frame in m_tx carries, unstuffed: its packet id, data length and first data bytes.
    std::int32_t m_txId = -1;
    std::int32_t m_txDataLength = 0;
    std::array<std::uint8_t, 2> m_txHead{};
    CMemBuffer m_rx;
    std::int32_t m_rxCount = 0;
    std::int32_t m_lastPacketIndex = -1;
    CMemBuffer m_payload;
    std::int32_t m_payloadLength = 0;
    std::vector<std::uint8_t> m_record; // the record being encoded
    std::int32_t m_receiveTotal = 0;
    std::int32_t m_received = 0;
    std::int32_t m_sendTotal = 0;
    std::int32_t m_sent = 0;
    // Where decoded route points and links go; not owned.
    CGarminWaypointArray* m_currentWaypoints = nullptr;
    CGarminLinkArray* m_currentLinks = nullptr;
    std::int32_t m_currentRecordType = -1;
    CGarminTrack* m_currentTrack = nullptr;
    // Asked for by the packet dispatcher during the current step (0: none).
    std::int32_t m_requestedState = 0;
    // The state the packets of this step are filed under.
    std::int32_t m_packetState = kIdle;

    std::string m_productDescription;
    std::string m_unitIdText;
    CGarminWaypointArray m_rxWaypoints;
    CGarminRouteArray m_rxRoutes;
    CGarminTrackArray m_rxTracks;
    CGarminWaypointArray m_txWaypoints;
    CGarminRouteArray m_txRoutes;
    CGarminTrackArray m_txTracks;
};

} // namespace gpsr
