// The application side of the Garmin engine: opening a session and learning the receiver's
// protocols, the downloads with their packet dispatcher, the uploads and the track splitting.
#include "core/types/Unknown.h"
#include "gpsrlink/engine/GarminProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <initializer_list>

namespace gpsr {

namespace {

constexpr int kOpenAckTries = 1;
// Extended product data packets taken at most before the protocol array (a receiver that sends
// nothing else would keep the open going for ever).
constexpr int kMaxProductPackets = 64;
constexpr std::uint8_t kProductRequestByte = 0x20;
// Times are counted in days, so a difference of two of them times this factor gives seconds.
constexpr double kSecondsPerDay = 86400.0;

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. A shorter b would otherwise be read past its end.
bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// One test for the waypoint layouts, shared by the waypoint, route and proximity runs in DataSlot.
// A new waypoint type added here becomes acceptable to all three at once.
bool IsWaypointData(int d) {
    return (d >= 100 && d <= 110) || (d >= 150 && d <= 155);
}

// Where the data types of an A protocol's run of D entries go.
struct ProtocolRun {
    // Where the A number itself is stored; -1 marks a protocol that is not recorded.
    int protocolSlot = -1;
    // The data type the protocol cannot do without. ParseProtocolArray drops the protocol again
    // when this slot is still empty after its run.
    int keySlot = -1;
};

// Protocols that are variants of one another share their slots, so the stored number tells them
// apart later: SendRoutes looks for 201 before it sends links. For routes the key is the waypoint
// type, not the header type, so a route protocol survives without a header type.
ProtocolRun RunFor(int number) {
    using P = CGarminProtocol;
    switch (number) {
    case 100:
        return {P::kProtWaypoint, P::kProtWaypointType};
    case 101:
        return {P::kProtCategory, P::kProtCategoryType};
    case 200:
    case 201:
        return {P::kProtRoute, P::kProtRouteWaypointType};
    case 300:
    case 301:
    case 302:
        return {P::kProtTrack, P::kProtTrackPointType};
    case 400:
        return {P::kProtProximity, P::kProtProximityType};
    case 500:
        return {P::kProtAlmanac, P::kProtAlmanacType};
    case 600:
        return {P::kProtDateTime, P::kProtDateTimeType};
    case 650:
        return {P::kProtFlightBook, P::kProtFlightBookType};
    case 700:
        return {P::kProtPosition, P::kProtPositionType};
    case 800:
        return {P::kProtPvt, P::kProtPvtType};
    case 906:
        return {P::kProtLap, P::kProtLapType};
    default:
        return {};
    }
}

// The slot a D number fills within the run of protocol `number`; -1 when it does not fit.
int DataSlot(int number, int d) {
    using P = CGarminProtocol;
    switch (number) {
    case 100:
        return IsWaypointData(d) ? P::kProtWaypointType : -1;
    case 101:
        return d == 120 ? P::kProtCategoryType : -1;
    case 200:
    case 201:
        if (d >= 200 && d <= 202) {
            return P::kProtRouteHeaderType;
        }
        if (IsWaypointData(d)) {
            return P::kProtRouteWaypointType;
        }
        return d == 210 ? P::kProtRouteLinkType : -1;
    case 300:
    case 301:
    case 302:
        if (d >= 310 && d <= 312) {
            return P::kProtTrackHeaderType;
        }
        return d >= 300 && d <= 302 ? P::kProtTrackPointType : -1;
    case 400:
        return d == 400 || d == 403 || d == 450 || IsWaypointData(d) ? P::kProtProximityType : -1;
    case 500:
        return d == 500 || d == 501 || d == 550 || d == 551 ? P::kProtAlmanacType : -1;
    case 600:
        return d == 600 ? P::kProtDateTimeType : -1;
    case 650:
        return d == 650 ? P::kProtFlightBookType : -1;
    case 700:
        return d == 700 ? P::kProtPositionType : -1;
    case 800:
        return d == 800 ? P::kProtPvtType : -1;
    case 906:
        return d == 906 ? P::kProtLapType : -1;
    default:
        return -1;
    }
}

// One row of the table for receivers that send no protocol array.
struct FallbackRow {
    // Product ids that share the row.
    std::initializer_list<int> ids;
    int minVersion; // inclusive, hundredths
    int maxVersion; // inclusive
    // Becomes the link protocol, 1 or 2, from which SetLinkPacketIds picks its table.
    int link;
    int command;
    int waypointType;
    int routeHeaderType;
    int routeWaypointType;
    // When false, the track slots stay at -1.
    bool track;
    int proximityType; // -1: no proximity protocol
    int almanacType;
};

constexpr int kAny = 0x7FFFFFFF;

// The first row that matches both id and version is taken. Products 29, 36 and 77 have several
// rows, whose version ranges must neither overlap nor leave a gap. Product 77 at version 320, for
// example, falls in 301 to 349 and gets waypoint type 103 without proximity, while at 350 it gains
// proximity type 403.
const FallbackRow kFallback[] = {
    {{7}, -kAny, kAny, 1, 10, 100, 200, 100, false, -1, 500},
    {{13, 18, 23, 24, 25, 35, 42}, -kAny, kAny, 1, 10, 100, 200, 100, true, 400, 500},
    {{14}, -kAny, kAny, 1, 10, 100, 200, 100, false, 400, 500},
    {{15}, -kAny, kAny, 1, 10, 151, 200, 151, false, 151, 500},
    {{20, 33, 34, 52}, -kAny, kAny, 2, 11, 150, 201, 150, false, 450, 550},
    {{64, 98}, -kAny, kAny, 2, 11, 150, 201, 150, false, 450, 551},
    {{22}, -kAny, kAny, 1, 10, 152, 200, 152, true, 152, 500},
    {{29}, 400, kAny, 1, 10, 102, 201, 102, true, 102, 500},
    {{29}, -kAny, 399, 1, 10, 101, 201, 101, true, 101, 500},
    {{31, 41, 47, 55, 56, 59, 61, 62, 74}, -kAny, kAny, 1, 10, 100, 201, 100, true, -1, 500},
    {{36}, 300, kAny, 1, 10, 152, 200, 152, true, -1, 500},
    {{36}, -kAny, 299, 1, 10, 152, 200, 152, true, 152, 500},
    {{39}, -kAny, kAny, 1, 10, 151, 201, 151, true, -1, 500},
    {{44}, -kAny, kAny, 1, 10, 101, 201, 101, true, 101, 500},
    {{45}, -kAny, kAny, 1, 10, 152, 201, 152, true, -1, 500},
    {{48}, -kAny, kAny, 1, 10, 154, 201, 154, true, -1, 501},
    {{49, 76, 88}, -kAny, kAny, 1, 10, 102, 201, 102, true, 102, 501},
    {{50, 53, 112}, -kAny, kAny, 1, 10, 152, 201, 152, true, -1, 501},
    {{71}, -kAny, kAny, 1, 10, 155, 201, 155, true, -1, 501},
    {{72}, -kAny, kAny, 1, 10, 104, 201, 104, true, -1, 501},
    {{73, 97}, -kAny, kAny, 1, 10, 103, 201, 103, true, -1, 501},
    {{77}, -kAny, 300, 1, 10, 100, 201, 100, true, 400, 501},
    {{77}, 301, 349, 1, 10, 103, 201, 103, true, -1, 501},
    {{77}, 350, kAny, 1, 10, 103, 201, 103, true, 403, 501},
    {{87, 95, 96, 100, 105, 106}, -kAny, kAny, 1, 10, 103, 201, 103, true, 403, 501},
};

// Packet ids for indices 8 to 27 under L001 and L002 (-1: none).
constexpr std::int32_t kL001Ids[20] = {10, 12, 14, 17, 19,  27,  29,  30, 31, 34,
                                       35, 51, 98, 99, 134, 149, 152, 49, 28, 38};
// Entries line up one by one with kL001Ids, so a packet index keeps its meaning while the number
// on the wire changes. The first entry, command data, is 10 under L001 and 11 under L002.
// Inserting an entry in one table means inserting it in the other and in the packet indices.
constexpr std::int32_t kL002Ids[20] = {11, 12, 20, 24, 27, 35, 37, 39, 4,  -1,
                                       43, -1, -1, -1, -1, -1, -1, 49, 28, 38};

// Command ids under A010 and A011 (-1: none).
constexpr std::int32_t kA010Ids[CGarminProtocol::kCommandCount] = {0, 1,  2,  3,  4,   5,   6, 7,
                                                                   8, 49, 50, 92, 117, 121, 14};
// Same order as kA010Ids, indexed by the command constants. A -1 means that this command set has
// no such command.
constexpr std::int32_t kA011Ids[CGarminProtocol::kCommandCount] = {0,  4,  -1, 17, 8,  20, -1, 21,
                                                                   26, -1, -1, -1, -1, -1, 14};

} // namespace

// ---------------------------------------------------------------------------------------------
// Session

void CGarminProtocol::ResetIds() {
    // With -1 everywhere no id from an earlier receiver survives into a new session. OpenSession
    // then fills in the few it needs for the first exchange.
    m_packetIds.fill(-1);
    m_commandIds.fill(-1);
}

// BuildPacket puts the frame together and reports its length through len, and WriteAndWaitAck
// sends that many bytes. The short circuit matters: when building fails, nothing is written.
bool CGarminProtocol::WritePacket(int index, const std::uint8_t* data, std::int32_t length,
                                  bool wait, int timeoutMs, int tries) {
    std::int32_t len = 0;
    return BuildPacket(index, data, length, &len) && WriteAndWaitAck(len, wait, timeoutMs, tries);
}

bool CGarminProtocol::SendCommandAck(int command, int tries) {
    std::int32_t len = 0;
    return SendCommand(command, &len) && WriteAndWaitAck(len, true, kAckTimeoutMs, tries);
}

int CGarminProtocol::OpenSession() {
    // An open session is reused only if port and buffer size are both unchanged. The remembered
    // names are set before the port is really opened, which does no harm after a failed open,
    // since the transport is gone then and the first conditions fail.
    if (m_transport && m_transport->IsOpen() && EqualNoCase(m_portName, m_openPortName) &&
        m_bufferSize == m_openBufferSize) {
        return 0;
    }
    CloseSession();
    ResetIds();
    m_rxCount = 0;
    m_productId = -1;
    m_softwareVersion = 0;
    m_productDescription.clear();
    m_unitIdText.clear();
    m_openPortName = m_portName;
    m_openBufferSize = m_bufferSize;

    // A factory, when one is set, replaces the normal port transport.
    m_transport = m_factory ? m_factory(m_portName) : CreatePortTransport(m_portName);
    if (!m_transport) {
        return drv::kPortOpen;
    }
    const int opened = m_transport->Open(m_portName);
    if (opened != 0) {
        m_transport.reset();
        return opened;
    }

    // These ids fill indices 0 to 7 and do not depend on the link protocol, so they are usable
    // before the receiver has said which one it speaks. SetLinkPacketIds later writes from index 8
    // upwards and leaves them alone.
    constexpr std::int32_t kFixed[8] = {6, 21, 2, 5, 253, 254, 255, 248};
    std::copy(std::begin(kFixed), std::end(kFixed), m_packetIds.begin());
    // Whatever the receiver was doing stops; its answer does not matter yet.
    m_commandIds[kCmdAbort] = 0;
    // A provisional id, since a command cannot be sent without one. SetLinkPacketIds overwrites it
    // with 10 or 11 once the link protocol is known.
    m_packetIds[kPidCommandData] = 10;
    SendCommandAck(kCmdAbort, kOpenAckTries);

    RestartActivity();
    const std::uint8_t request = kProductRequestByte;
    // From here on a missing answer means that no receiver is there. The payload must hold at
    // least four bytes, two for the product id and two for the signed version, as both are read
    // without another check.
    if (!WritePacket(kPidProductRequest, &request, 1, true, kAckTimeoutMs, kAckTries) ||
        !WaitPacket(kPidProductData, -1, kAckTimeoutMs, true) || m_payloadLength <= 3) {
        CloseSession();
        return drv::kNotConnected;
    }
    m_productId = PayloadU16(0);
    m_softwareVersion = PayloadS16(2);
    if (m_payloadLength > 4) {
        m_productDescription = PayloadString(4);
    }

    bool parsed = false;
    // Both packet kinds are accepted, but only the protocol array ends the loop successfully. A
    // timeout also ends it and leaves parsed false, which leads to the table of known products.
    for (int i = 0; i < kMaxProductPackets && !parsed; ++i) {
        if (!WaitPacket(kPidExtProductData, kPidProtocolArray, kAckTimeoutMs, true)) {
            break;
        }
        if (m_lastPacketIndex == kPidProtocolArray) {
            ParseProtocolArray();
            parsed = true;
        }
    }
    // The order counts: the protocols must be known, from the array or from the product id, before
    // the id tables can be chosen. An array that names no link or command protocol of the
    // supported kinds fails here too, and the session is closed.
    if ((!parsed && !ProtocolsFromProductId()) || !SetLinkPacketIds() || !SetCommandIds()) {
        CloseSession();
        return drv::kNotConnected;
    }

    const std::uint8_t zeros[2] = {0, 0};
    WritePacket(kPid28, zeros, 2, true, kAckTimeoutMs, kAckTries);
    // The unit id is optional. If the receiver refuses, stays silent or reports 0, the text
    // remains empty and the session still opens.
    if (m_unitIdText.empty() && SendCommandAck(kCmdUnitId, kAckTries) &&
        WaitPacket(kPidUnitId, -1, kAckTimeoutMs, true) && m_payloadLength >= 4) {
        const std::uint32_t unitId = PayloadU32(0);
        if (unitId != 0) {
            m_unitIdText = std::to_string(unitId);
        }
    }
    // The results are ignored, so a receiver that does not acknowledge these two commands still
    // counts as connected.
    SendCommandAck(kCmdStopPvt, kAckTries);
    SendCommandAck(kCmdAbort, kAckTries);
    return 0;
}

// May be called with nothing open and then returns 0. The result of closing the transport is
// passed on, but the transport is released whatever it is.
int CGarminProtocol::CloseSession() {
    int result = 0;
    if (m_transport) {
        result = m_transport->Close();
        m_transport.reset();
    }
    m_productDescription.clear();
    m_unitIdText.clear();
    return result;
}

// The payload is a row of 3-byte entries, a tag letter and a 16-bit number; a remainder of one or
// two bytes is ignored. The entries A201, D202, D108, D210 give route protocol 201, header type
// 202, route waypoint type 108 and link type 210. If a run names two types for the same slot, the
// later one stays.
void CGarminProtocol::ParseProtocolArray() {
    m_protocols.fill(-1);
    const std::int32_t count = m_payloadLength / 3;
    std::int32_t i = 0;
    while (i < count) {
        const char tag = static_cast<char>(PayloadU8(i * 3));
        const int number = PayloadU16(i * 3 + 1);
        // Advanced before the tag is examined, so that each continue below moves on and the inner
        // loop starts at the first entry after the A entry.
        ++i;
        if (tag == 'L') {
            m_protocols[kProtLink] = number;
            continue;
        }
        if (tag != 'A') {
            continue; // a D entry outside a run
        }
        if (number == 10 || number == 11) {
            m_protocols[kProtCommand] = number;
            continue;
        }
        const ProtocolRun run = RunFor(number);
        if (run.protocolSlot >= 0) {
            m_protocols[static_cast<std::size_t>(run.protocolSlot)] = number;
        }
        // The run of D entries belongs to this protocol (and is skipped for one not recorded).
        while (i < count && static_cast<char>(PayloadU8(i * 3)) == 'D') {
            const int slot = DataSlot(number, PayloadU16(i * 3 + 1));
            if (run.protocolSlot >= 0 && slot >= 0) {
                m_protocols[static_cast<std::size_t>(slot)] = PayloadU16(i * 3 + 1);
            }
            ++i;
        }
        // A protocol whose records could not be decoded is treated as absent. A301 followed only
        // by D310, for example, has a header type but no point type, so the track slot goes back
        // to -1.
        if (run.protocolSlot >= 0 && m_protocols[static_cast<std::size_t>(run.keySlot)] < 0) {
            m_protocols[static_cast<std::size_t>(run.protocolSlot)] = -1;
        }
    }
}

// Stands in for the array when the receiver sent none. It returns false for a product or version
// without a row, and OpenSession then gives up.
bool CGarminProtocol::ProtocolsFromProductId() {
    m_protocols.fill(-1);
    for (const FallbackRow& row : kFallback) {
        if (std::find(row.ids.begin(), row.ids.end(), m_productId) == row.ids.end() ||
            m_softwareVersion < row.minVersion || m_softwareVersion > row.maxVersion) {
            continue;
        }
        m_protocols[kProtLink] = row.link;
        m_protocols[kProtCommand] = row.command;
        m_protocols[kProtWaypoint] = 100;
        m_protocols[kProtWaypointType] = row.waypointType;
        m_protocols[kProtRoute] = 200;
        m_protocols[kProtRouteHeaderType] = row.routeHeaderType;
        m_protocols[kProtRouteWaypointType] = row.routeWaypointType;
        if (row.track) {
            m_protocols[kProtTrack] = 300;
            m_protocols[kProtTrackPointType] = 300;
        }
        if (row.proximityType >= 0) {
            m_protocols[kProtProximity] = 400;
            m_protocols[kProtProximityType] = row.proximityType;
        }
        m_protocols[kProtAlmanac] = 500;
        m_protocols[kProtAlmanacType] = row.almanacType;
        return true;
    }
    return false;
}

bool CGarminProtocol::SetLinkPacketIds() {
    const std::int32_t* ids = m_protocols[kProtLink] == 1   ? kL001Ids
                              : m_protocols[kProtLink] == 2 ? kL002Ids
                                                            : nullptr;
    if (!ids) {
        return false;
    }
    // Copies 20 ids to indices 8 to 27, replacing the provisional command data id.
    std::copy(ids, ids + 20, m_packetIds.begin() + kPidCommandData);
    return true;
}

bool CGarminProtocol::SetCommandIds() {
    const std::int32_t* ids = m_protocols[kProtCommand] == 10   ? kA010Ids
                              : m_protocols[kProtCommand] == 11 ? kA011Ids
                                                                : nullptr;
    if (!ids) {
        return false;
    }
    std::copy(ids, ids + kCommandCount, m_commandIds.begin());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Downloads

int CGarminProtocol::RequestWaypoints() {
    // The acknowledgement only confirms that the request arrived. The records come afterwards as
    // separate packets, which OnPacket sorts into the lists.
    return SendCommandAck(kCmdWaypoints, kAckTries) ? 0 : kNotAcknowledged;
}

int CGarminProtocol::RequestRoutes() {
    return SendCommandAck(kCmdRoutes, kAckTries) ? 0 : kNotAcknowledged;
}

int CGarminProtocol::RequestTracks() {
    return SendCommandAck(kCmdTracks, kAckTries) ? 0 : kNotAcknowledged;
}

void CGarminProtocol::ClearReceived(int which) {
    // The current pointers lead into the lists: they go first.
    m_currentWaypoints = nullptr;
    m_currentLinks = nullptr;
    m_currentTrack = nullptr;
    // Only the list of the kind being received is emptied, so waypoints downloaded earlier survive
    // a track download.
    if (which == kReceivingWaypoints) {
        m_rxWaypoints.RemoveAll();
    } else if (which == kReceivingRoutes) {
        m_rxRoutes.RemoveAll();
    } else if (which == kReceivingTracks) {
        m_rxTracks.RemoveAll();
    }
}

void CGarminProtocol::OnPacket() {
    std::int32_t end = 0;
    // The received bytes may hold several frames, so the loop goes on until none is left. A frame
    // that does not decode is skipped without ending it.
    while (FindFrame(&end)) {
        if (!DecodePacket(end)) {
            continue;
        }
        // Computed anew for each packet, because a transfer end in the same batch sets the state
        // to idle and later records must then be ignored.
        const bool downloading = m_packetState == kReceivingWaypoints ||
                                 m_packetState == kReceivingRoutes ||
                                 m_packetState == kReceivingTracks;
        const int index = m_lastPacketIndex;
        switch (index) {
        case kPidXferComplete:
            if (!downloading) {
                break;
            }
            SetRxProgress(m_receiveTotal);
            // The state goes back to idle before the log is split. The current track is still
            // needed at that point, as the sign that a track was received, so it is cleared last.
            SetRequestedState(kIdle);
            m_packetState = kIdle;
            m_currentRecordType = -1;
            m_currentWaypoints = nullptr;
            m_currentLinks = nullptr;
            if (!m_receiverSplitsTracks && m_currentTrack) {
                SplitTrackByTime();
            }
            m_currentTrack = nullptr;
            break;
        case kPidRecords:
            if (downloading) {
                // The announced count is the total for the progress display. A new announcement
                // starts the counting again.
                m_receiveTotal = PayloadU16(0);
                m_received = 0;
            }
            break;
        case kPidRouteHeader:
        case kPidRouteWaypoint:
        case kPidTrackPoint:
        case kPidWaypoint:
        case kPidRouteLink:
        case kPidTrackHeader:
            if (!downloading) {
                break;
            }
            if (index == kPidRouteHeader) {
                OnRouteHeader();
            } else if (index == kPidRouteWaypoint) {
                // Waypoints in a route need an open route. A null pointer, or one still leading to
                // the plain waypoint list, means that no header came first, so an unnamed route is
                // opened for them.
                if (!m_currentWaypoints || m_currentWaypoints == &m_rxWaypoints) {
                    StartRouteWithoutHeader();
                }
                OnWaypoint();
            } else if (index == kPidTrackPoint) {
                OnTrackPoint();
            } else if (index == kPidWaypoint) {
                // The state follows the kind of record that really arrives first. The list is
                // cleared before the pointers are set below, because ClearReceived resets them.
                if (IsFirstRecord()) {
                    SetRequestedState(kReceivingWaypoints);
                    m_packetState = kReceivingWaypoints;
                    ReportProgress(0, drv::kOpReadWaypoints);
                    ClearReceived(kReceivingWaypoints);
                }
                // Without this a stray link record would be attached to the route before.
                m_currentLinks = nullptr;
                m_currentWaypoints = &m_rxWaypoints;
                m_currentRecordType = m_protocols[kProtWaypointType];
                OnWaypoint();
            } else if (index == kPidRouteLink) {
                if (!m_currentLinks) {
                    StartRouteWithoutHeader();
                }
                OnRouteLink();
            } else {
                OnTrackHeader();
            }
            // Counts packets, not stored objects: a track point that could not be decoded still
            // moves the progress, so that the count can reach the announced total.
            SetRxProgress(m_received + 1);
            break;
        default:
            break;
        }
    }
}

// Sets up the same pointers and record type as OnRouteHeader, so the records that follow are
// handled alike with or without a header.
void CGarminProtocol::StartRouteWithoutHeader() {
    CGarminRoute* route = m_rxRoutes.Add(std::make_unique<CGarminRoute>());
    m_currentWaypoints = &route->points;
    m_currentLinks = &route->links;
    m_currentRecordType = m_protocols[kProtRouteWaypointType];
    ReportProgress(0, drv::kOpReadRoutes);
}

void CGarminProtocol::OnRouteHeader() {
    if (IsFirstRecord()) {
        SetRequestedState(kReceivingRoutes);
        m_packetState = kReceivingRoutes;
        ReportProgress(0, drv::kOpReadRoutes);
        ClearReceived(kReceivingRoutes);
    }
    auto route = DecodeRouteHeader(PayloadBytes(), m_protocols[kProtRouteHeaderType]);
    // If this was the first record, the pointers are null after the clearing, and the next route
    // waypoint opens a route through StartRouteWithoutHeader.
    if (!route) {
        return;
    }
    CGarminRoute* added = m_rxRoutes.Add(std::move(route));
    m_currentWaypoints = &added->points;
    m_currentLinks = &added->links;
    m_currentRecordType = m_protocols[kProtRouteWaypointType];
}

void CGarminProtocol::OnWaypoint() {
    if (!m_currentWaypoints) {
        return;
    }
    m_currentWaypoints->Add(DecodeWaypoint(PayloadBytes(), m_currentRecordType));
}

void CGarminProtocol::OnRouteLink() {
    if (!m_currentLinks) {
        return;
    }
    m_currentLinks->Add(DecodeRouteLink(PayloadBytes(), m_protocols[kProtRouteLinkType]));
}

void CGarminProtocol::OnTrackHeader() {
    if (IsFirstRecord()) {
        SetRequestedState(kReceivingTracks);
        m_packetState = kReceivingTracks;
        ReportProgress(0, drv::kOpFlightDownload);
        ClearReceived(kReceivingTracks);
    }
    const std::int32_t type = m_protocols[kProtTrackHeaderType];
    // A receiver that splits its tracks starts a new one with each header. Otherwise only the
    // first header opens a track, and SplitTrackByTime divides the points after the transfer.
    if (m_receiverSplitsTracks || !m_currentTrack) {
        auto track = std::make_unique<CGarminTrack>();
        if (DecodeTrackHeader(PayloadBytes(), type, *track)) {
            m_currentTrack = m_rxTracks.Add(std::move(track));
        }
        return;
    }
    // One track collects the whole log; it takes the latest header's name where it stands.
    DecodeTrackHeader(PayloadBytes(), type, *m_currentTrack);
}

void CGarminProtocol::OnTrackPoint() {
    if (IsFirstRecord()) {
        SetRequestedState(kReceivingTracks);
        m_packetState = kReceivingTracks;
        ClearReceived(kReceivingTracks);
        ReportProgress(0, drv::kOpFlightDownload);
    }
    bool newTrack = false;
    auto point = DecodeTrackPoint(PayloadBytes(), m_protocols[kProtTrackPointType], newTrack);
    if (!point) {
        return;
    }
    // The point's own new-track flag is followed only for receivers that split their tracks or
    // when no track is open yet.
    bool flagCounts = newTrack && (m_receiverSplitsTracks || !m_currentTrack);
    // A header has just opened this track. Following the flag as well would leave that track empty
    // and put its points in another one without the header's name.
    if (flagCounts && m_currentTrack && m_currentTrack->points.IsEmpty()) {
        flagCounts = false;
    }
    if (!m_currentTrack || flagCounts) {
        auto track = std::make_unique<CGarminTrack>();
        // Numbered by the tracks already in the list, so the first one without a header is
        // "Track0".
        track->name = "Track" + std::to_string(m_rxTracks.GetSize());
        m_currentTrack = m_rxTracks.Add(std::move(track));
    }
    m_currentTrack->points.Add(std::move(point));
}

// Works only on the single track collected from a receiver that does not split. With a limit of
// 300 seconds and points at 0, 10, 320 and 330 seconds, the gap of 310 before the third point
// starts a second track: points 0 and 1 stay, 2 and 3 move.
void CGarminProtocol::SplitTrackByTime() {
    if (m_rxTracks.GetSize() != 1) {
        return;
    }
    CGarminTrack* first = m_rxTracks.GetAt(0);
    const std::int32_t n = first->points.GetSize();
    if (n < 2) {
        return;
    }
    std::int32_t firstSplit = -1;
    CGarminTrack* current = first;
    // The points are copied while the first track stays whole, so the indices and the previous
    // point remain valid. The moved tail is removed only after the loop. A gap next to a point of
    // unknown time never splits.
    for (std::int32_t i = 1; i < n; ++i) {
        const CGarminTrackPoint* prev = first->points.GetAt(i - 1);
        const CGarminTrackPoint* point = first->points.GetAt(i);
        // Receivers count whole seconds: the gap is rounded to them, so that a gap of exactly
        // the limit is not lost to the rounding of the dates.
        if (IsKnown(prev->time) && IsKnown(point->time) &&
            std::llround((point->time - prev->time) * kSecondsPerDay) >= m_splitSeconds) {
            current = m_rxTracks.Add(std::make_unique<CGarminTrack>());
            if (firstSplit < 0) {
                firstSplit = i;
            }
        }
        if (firstSplit >= 0) {
            current->points.Add(*point);
        }
    }
    if (firstSplit >= 0) {
        first->points.RemoveFrom(firstSplit);
    }
}

// ---------------------------------------------------------------------------------------------
// Uploads

int CGarminProtocol::SendRecord(int index, const std::vector<std::uint8_t>& record) {
    std::int32_t len = 0;
    if (!BuildPacket(index, record.data(), static_cast<std::int32_t>(record.size()), &len)) {
        return 0;
    }
    return WriteAndWaitAck(len, true, kAckTimeoutMs, kAckTries) ? 1 : -1;
}

bool CGarminProtocol::AnnounceRecords(std::int32_t total) {
    m_sendTotal = total;
    m_sent = 0;
    // Low byte first: 300 records are sent as 0x2C, 0x01. Only 16 bits fit, which is why the
    // callers refuse larger totals beforehand.
    const std::uint8_t count[2] = {static_cast<std::uint8_t>(total & 0xFF),
                                   static_cast<std::uint8_t>((total >> 8) & 0xFF)};
    return WritePacket(kPidRecords, count, 2, true, kAckTimeoutMs, kAckTries);
}

// The first argument is the result of an encoder that has just filled m_record, so the encoding
// has happened by the time this body runs. Each call must therefore encode its own record, because
// the buffer is shared.
int CGarminProtocol::SendEncoded(bool encoded, int packetIndex, bool counted) {
    if (!encoded) {
        return kEncodeFailed;
    }
    if (SendRecord(packetIndex, m_record) < 0) {
        return drv::kWriteFailed;
    }
    if (counted) {
        SetTxProgress(m_sent + 1);
    }
    return 0;
}

int CGarminProtocol::FinishUpload(int result, int commandIndex) {
    // Also reached after an encoding or write error: only a cancel aborts the transfer, everything
    // else ends it with the transfer-complete packet, which carries the id of the command the
    // upload belongs to. The result passes through unchanged.
    if (result != drv::kCancelled) {
        const std::int32_t id = m_commandIds[commandIndex];
        const std::uint8_t data[2] = {static_cast<std::uint8_t>(id & 0xFF),
                                      static_cast<std::uint8_t>((id >> 8) & 0xFF)};
        WritePacket(kPidXferComplete, data, 2, true, kAckTimeoutMs, kAckTries);
    } else {
        WriteAbortOnce();
    }
    SetTxProgress(m_sendTotal);
    return result;
}

int CGarminProtocol::SendWaypoints() {
    const std::int32_t n = m_txWaypoints.GetSize();
    if (n <= 0) {
        return 0;
    }
    if (n > 0xFFFF) {
        return kEncodeFailed; // the records packet cannot announce them
    }
    if (!AnnounceRecords(n)) {
        return kNotAcknowledged;
    }
    int result = 0;
    for (const auto& waypoint : m_txWaypoints) {
        // Cancelling takes effect between records, never in the middle of a packet.
        if (IsCancelRequested()) {
            result = drv::kCancelled;
            break;
        }
        result = SendEncoded(
            EncodeWaypoint(*waypoint, m_protocols[kProtWaypointType], m_showNames, m_record),
            kPidWaypoint);
        if (result != 0) {
            break;
        }
    }
    return FinishUpload(result, kCmdWaypoints);
}

int CGarminProtocol::SendRoutes() {
    const std::int32_t n = m_txRoutes.GetSize();
    if (n < 1) {
        return 0;
    }
    // Links are sent only under protocol 201 and when the receiver named a layout for them.
    const bool links = m_protocols[kProtRoute] == 201 && m_protocols[kProtRouteLinkType] >= 0;
    std::int64_t total = n;
    for (const auto& route : m_txRoutes) {
        const std::int32_t points = route->points.GetSize();
        // The headers are already in total. A route of three points adds five records with links,
        // three points and two links between them, and a single point adds one. Two routes of
        // three and one points thus announce 2 + 5 + 1 = 8 records, or 6 without links.
        total += links && points >= 2 ? 2 * points - 1 : points;
    }
    if (total > 0xFFFF) {
        return kEncodeFailed;
    }
    if (!AnnounceRecords(static_cast<std::int32_t>(total))) {
        return kNotAcknowledged;
    }
    int result = 0;
    std::int32_t number = 0;
    for (const auto& route : m_txRoutes) {
        ++number;
        // Checked once per route, so a route that has been started is sent to its end unless an
        // error occurs.
        if (IsCancelRequested()) {
            result = drv::kCancelled;
            break;
        }
        result = SendEncoded(
            EncodeRouteHeader(*route, m_protocols[kProtRouteHeaderType], number, m_record),
            kPidRouteHeader);
        const std::int32_t points = route->points.GetSize();
        for (std::int32_t k = 0; k < points && result == 0; ++k) {
            result = SendEncoded(EncodeWaypoint(*route->points.GetAt(k),
                                                m_protocols[kProtRouteWaypointType], m_showNames,
                                                m_record),
                                 kPidRouteWaypoint);
            // A link goes between two points, so none follows the last one. Since links move no
            // progress, the example of 8 records counts up to 6, and FinishUpload sets the rest.
            if (result == 0 && links && k + 1 < points) {
                // The link records are announced in the count but move no progress.
                result =
                    SendEncoded(EncodeRouteLink(route->links.GetAt(k),
                                                m_protocols[kProtRouteLinkType], k + 1, m_record),
                                kPidRouteLink, false);
            }
        }
        if (result != 0) {
            break;
        }
    }
    return FinishUpload(result, kCmdRoutes);
}

} // namespace gpsr
