#pragma once

#include "support/emulators/DeviceModel.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A Garmin GPS receiver as its serial link shows it (link protocol L001 with device commands
// A010, or L002 with A011; the packet and command ids below are L001's and A010's).
//
// Frames: DLE, packet id, size, data, checksum (two's complement of the byte sum of id, size and
// data), DLE ETX; DLE bytes in size, data and checksum are doubled. Every good frame from the
// host is answered with an ACK (a bad checksum with a NAK) whose two data bytes are the packet id
// and 0. The receiver sends its own packets one at a time: the next goes out once the host has
// ACKed the last (an ACK naming another id does not count); a NAK sends it again. Nothing here
// depends on time: a packet the host never acknowledges simply stays the last one sent.
//
//   product request (254)          -> product data (255): id, version, description; then the
//                                     extended product data (248) when set, then the protocol
//                                     capability array (253) unless the list is empty (a receiver
//                                     of the fallback table sends none)
//   command 7 / 4 / 6 (10, 2 bytes) -> records (27, count), the waypoints (35), route headers
//                                     (29) with route points (30) and links (98), or track
//                                     headers (99) with track points (34); transfer complete (12)
//                                     with the command id
//   command 14 (unit id)           -> packet 38 with the unit id (when it is not 0)
//   command 0 (abort)              -> a running download stops (so does any other command: a
//                                     packet the host left unacknowledged is dropped then)
//   other commands, other packets  -> ACKed and recorded
//   records (27) from the host     -> an upload begins: waypoints (35) or route headers, points
//                                     and links (29, 30, 98) are stored until transfer complete
//                                     (12); Uploaded...() returns the last complete upload of
//                                     each kind (known by its records, not by the command id
//                                     the transfer complete packet names)
//
// Records are built here with the receiver's own code (little-endian, positions in semicircles,
// times in seconds since 1989-12-31 00:00 UTC, altitudes as 32-bit floats with 1.0e25 unknown).
//
// Faults on request: the receiver stops in the middle of a download or an upload (goes quiet),
// NAKs every host packet so many times before taking it, puts noise bytes before each frame,
// answers nothing at all, or sends each of its frames with a wrong checksum so many times first.
// Strings in the records it builds are cut to 50 characters.
class GarminEmulator final : public DeviceModel {
public:
    static constexpr std::uint8_t kDle = 0x10;
    static constexpr std::uint8_t kEtx = 0x03;
    static constexpr std::uint8_t kAck = 6;
    static constexpr std::uint8_t kNak = 21;
    static constexpr std::uint8_t kCommandData = 10;
    static constexpr std::uint8_t kTransferComplete = 12;
    static constexpr std::uint8_t kRecords = 27;
    static constexpr std::uint8_t kRouteHeader = 29;
    static constexpr std::uint8_t kRouteWaypoint = 30;
    static constexpr std::uint8_t kTrackPoint = 34;
    static constexpr std::uint8_t kWaypoint = 35;
    static constexpr std::uint8_t kUnitId = 38;
    static constexpr std::uint8_t kRouteLink = 98;
    static constexpr std::uint8_t kTrackHeader = 99;
    static constexpr std::uint8_t kExtendedProductData = 248;
    static constexpr std::uint8_t kProtocolArray = 253;
    static constexpr std::uint8_t kProductRequest = 254;
    static constexpr std::uint8_t kProductData = 255;

    // A010 command ids.
    static constexpr std::uint16_t kCmdAbort = 0;
    static constexpr std::uint16_t kCmdRoutes = 4;
    static constexpr std::uint16_t kCmdTracks = 6;
    static constexpr std::uint16_t kCmdWaypoints = 7;
    static constexpr std::uint16_t kCmdUnitId = 14;

    static constexpr float kUnknownAltitude = 1.0e25f;
    static constexpr std::uint32_t kUnknownTime = 0xFFFFFFFF;

    struct Packet {
        std::uint8_t id = 0;
        std::vector<std::uint8_t> data;
        bool operator==(const Packet&) const = default;
    };
    // One entry of the protocol capability array: 'L', 'A' or 'D' and its number.
    struct Protocol {
        char tag = 'A';
        std::uint16_t number = 0;
    };
    // The data types the receiver's records use. SetProtocols derives them from the array's D
    // entries; a receiver without an array (fallback table) needs them set with SetTypes.
    // -1: no such record (no route links, no track headers).
    struct Types {
        int waypoint = 108;
        int routeHeader = 202;
        int routeWaypoint = 108;
        int routeLink = 210;
        int trackHeader = 310;
        int trackPoint = 301;
    };
    struct Waypoint {
        std::string ident;
        std::string comment;
        double lat = 0; // degrees
        double lon = 0;
        float alt = kUnknownAltitude; // metres
        std::uint16_t symbol = 18;    // waypoint dot
        std::uint8_t wptClass = 0;    // user waypoint
        std::string country;          // two characters at most
        bool operator==(const Waypoint&) const = default;
    };
    struct TrackPoint {
        double lat = 0; // degrees
        double lon = 0;
        std::uint32_t time = kUnknownTime; // seconds since 1989-12-31 00:00 UTC
        float alt = kUnknownAltitude;
        bool newTrack = false; // set on each track's first point when the track is sent
    };
    // A track: with a track header type, one header record named `name` and then the points (the
    // first flagged as a new track); without one, the points only.
    struct Track {
        std::string name;
        std::vector<TrackPoint> points;
    };
    // A route: header (D200/D201: `number`; D201 also the comment; D202: `name`), then the
    // points, with a link record between two points when the link type is set (identifier from
    // `links` by position, else empty).
    struct Route {
        int number = 1;
        std::string name;
        std::string comment;
        std::vector<Waypoint> points;
        std::vector<std::string> links;
    };
    // What a host uploaded, as records in the order they came.
    struct UploadedRoute {
        std::vector<std::uint8_t> header;
        std::vector<std::vector<std::uint8_t>> points;
        std::vector<std::vector<std::uint8_t>> links;
    };

    // The packet ids of a link protocol (0: the link has no such packet) and the command ids of
    // a device command protocol (-1: none). The k... constants above are L001's and A010's.
    struct LinkIds {
        std::uint8_t commandData = 0, transferComplete = 0, records = 0, routeHeader = 0,
                     routeWaypoint = 0, trackPoint = 0, waypoint = 0, routeLink = 0,
                     trackHeader = 0;
    };
    struct CommandIds {
        int abort = -1, routes = -1, tracks = -1, waypoints = -1, unitId = -1;
    };
    static LinkIds LinkPacketIds(int link);
    static CommandIds DeviceCommandIds(int commandProtocol);

    struct Faults {
        long stopAfterRecords = -1; // a download goes quiet after so many data records
        int nakTimes = 0;           // every good host packet is NAKed so many times, then taken
        bool garbage = false;       // noise bytes (never a DLE) before each frame sent
        bool silent = false;        // takes nothing, sends nothing
        int badChecksumTimes = 0;   // each frame sent goes out with a wrong checksum this often
        bool ignoreAcks = false;    // sends the next packet without waiting for the host's ACK
        long stopUploadAfterRecords = -1; // an upload's records after so many are not answered
    };

    GarminEmulator();

    void SetFaults(const Faults& faults);
    // Product data: product id, software version in hundredths, description.
    void SetProduct(std::uint16_t id, std::int16_t version, std::string description);
    // Extra strings sent as extended product data (none: not sent).
    void SetExtendedProductData(std::vector<std::string> strings);
    // The protocol capability array (empty: none is sent). Updates the record types from its
    // A100/A200/A201/A300-A302 runs of D entries.
    void SetProtocols(std::vector<Protocol> protocols);
    void SetTypes(const Types& types);
    // Link protocol 1 (L001) or 2 (L002) and device commands 10 (A010) or 11 (A011); the
    // capability array sets them from its L and A entries, a receiver without one needs them
    // set here. Initially L001 and A010.
    void SetLink(int link, int commandProtocol);
    Types GetTypes() const;
    void SetUnitId(std::uint32_t id);

    // The receiver's memory. Structs are encoded with the record types when a transfer starts;
    // raw records go out as they are (they take the place of the structs of the same kind).
    void SetWaypoints(std::vector<Waypoint> waypoints);
    void SetWaypointRecords(std::vector<std::vector<std::uint8_t>> records);
    void SetRoutes(std::vector<Route> routes);
    void SetTracks(std::vector<Track> tracks);
    // Every packet of one download as it is sent between the records packet (whose count is
    // the number of packets) and transfer complete; for malformed or mixed transfers.
    void SetRawTransfer(std::uint16_t command, std::vector<Packet> packets);

    // What the host sent: every packet taken (good checksum), the command ids in order, frames
    // with a bad checksum, the host's NAKs.
    std::vector<Packet> Received() const;
    std::vector<std::uint16_t> Commands() const;
    int BadFrames() const;
    int NaksReceived() const;
    // Records of the last complete waypoint / route upload, the count its records packet
    // announced, and how many uploads completed (transfer complete received).
    std::vector<std::vector<std::uint8_t>> UploadedWaypoints() const;
    std::vector<UploadedRoute> UploadedRoutes() const;
    int AnnouncedRecords() const;
    int UploadsCompleted() const;
    // The command id each completed upload's transfer complete packet named (-1: none).
    std::vector<int> UploadCommands() const;
    // Whether the receiver still waits for the host's ACK of a packet it sent.
    bool AwaitingAck() const;

    // Framing and records, the receiver's own code.
    static std::uint8_t Checksum(std::uint8_t id, const std::vector<std::uint8_t>& data);
    static std::string Frame(const Packet& packet, bool badChecksum = false);
    // The packets in a byte stream (bad frames and noise are skipped).
    static std::vector<Packet> ParseFrames(const std::string& bytes);
    static std::vector<std::uint8_t> WaypointRecord(const Waypoint& w, int type);
    static std::optional<Waypoint> ParseWaypointRecord(const std::vector<std::uint8_t>& record,
                                                       int type);
    static std::vector<std::uint8_t> TrackPointRecord(const TrackPoint& p, int type);
    static std::vector<std::uint8_t> TrackHeaderRecord(const std::string& name, int type);
    static std::vector<std::uint8_t> RouteHeaderRecord(const Route& r, int type);
    static std::vector<std::uint8_t> RouteLinkRecord(const std::string& ident, int type);

    void Feed(std::uint8_t byte) override;
    std::string TakeOutput(std::size_t max) override;

private:
    void ScanFrames();
    void TakeFrame(std::uint8_t id, const std::vector<std::uint8_t>& body);
    void Reply(std::uint8_t id, std::uint8_t about);
    void HandlePacket(const Packet& p);
    void HandleLinkPacket(const Packet& p);
    void HandleCommand(std::uint16_t command);
    void StartDownload(std::uint16_t command);
    bool IsUploadRecord(std::uint8_t id) const;
    void Queue(Packet p);
    void SendNext();
    void Emit(const Packet& p);
    std::vector<Packet> BuildTransfer(std::uint16_t command) const;

    mutable std::mutex m_mx;
    Faults m_faults;
    std::uint16_t m_productId = 77;
    std::int16_t m_version = 350;
    std::string m_description = "eTrex Emulated Software Version 3.50";
    std::vector<std::string> m_extended;
    std::vector<Protocol> m_protocols;
    Types m_types;
    int m_link = 1;
    int m_commandProtocol = 10;
    std::uint32_t m_unitId = 3312345678U;
    std::vector<Waypoint> m_waypoints;
    std::optional<std::vector<std::vector<std::uint8_t>>> m_waypointRecords;
    std::vector<Route> m_routes;
    std::vector<Track> m_tracks;
    std::map<std::uint16_t, std::vector<Packet>> m_raw;

    // Receive side.
    std::string m_rx; // bytes not yet taken as a frame or thrown away as noise
    std::map<std::uint8_t, int> m_naksSent; // per packet id, for the NAK storm
    // Send side.
    std::vector<Packet> m_queue; // packets still to send, front first
    std::optional<Packet> m_inFlight;
    int m_badSends = 0;             // wrong checksums already sent for the packet in flight
    long m_dataSent = 0;            // data records of the running download sent
    std::size_t m_downloadSize = 0; // packets of the running download, records to complete
    std::size_t m_downloadLeft = 0; // of those still to send
    bool m_quiet = false;           // stopped mid-download: nothing more until the next command
    std::string m_out;
    std::uint32_t m_seed = 4711;
    // Records.
    std::vector<Packet> m_received;
    std::vector<std::uint16_t> m_commands;
    int m_badFrames = 0;
    int m_naksReceived = 0;
    int m_announced = 0;
    int m_uploadsCompleted = 0;
    std::vector<int> m_uploadCommands;
    std::vector<Packet> m_upload; // packets of the running upload
    std::vector<std::vector<std::uint8_t>> m_uploadedWaypoints;
    std::vector<UploadedRoute> m_uploadedRoutes;
};

} // namespace test
