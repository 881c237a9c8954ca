// The emulated Garmin receiver: its framing against known bytes, its answers to a host driven
// byte by byte, its faults, and gpsbabel as an independent host downloading its waypoints,
// routes and track log over a pseudo-terminal.

#include "support/emulators/GarminEmulator.h"
#include "support/IgcReaders.h"
#include "support/TempDir.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using test::GarminEmulator;
using Packet = GarminEmulator::Packet;
using Bytes = std::vector<std::uint8_t>;

// Prints bytes as two-digit upper-case hex with single spaces between, so a failed comparison
// shows the frame readably. The inner cast to uint8_t matters where char is signed: 0xFE would
// otherwise widen to FFFFFFFE. An empty input gives an empty string.
std::string Hex(const std::string& bytes) {
    std::string out;
    // Two digits, a space and the terminator fill the buffer exactly.
    char buf[4];
    for (char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ",
                      static_cast<unsigned>(static_cast<std::uint8_t>(c)));
        out += buf;
    }
    // pop_back on an empty string is undefined, hence the check before the trailing space is
    // dropped.
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

// Builds the string byte by byte so that zero bytes survive; a string literal converted to
// std::string would end at the first 0x00.
std::string Raw(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

// The host side, in-process: frames go in byte by byte, the receiver's answers come back as
// packets.
class Host {
public:
    // Keeps a reference, so the emulator must outlive the Host.
    explicit Host(GarminEmulator& gps) : m_gps(gps) {}

    // Feeds the whole input before collecting the output once, so the answers to several frames
    // come back joined in one string. Tests that look at raw bytes, noise or faulty frames call
    // this directly.
    std::string SendBytes(const std::string& bytes) {
        for (char c : bytes) {
            m_gps.Feed(static_cast<std::uint8_t>(c));
        }
        return m_gps.TakeOutput(1 << 20);
    }
    // The answer passes through ParseFrames, which drops noise and frames with a wrong checksum.
    // An empty result therefore means no valid packet, not necessarily silence on the wire.
    std::vector<Packet> Send(const Packet& p) {
        return GarminEmulator::ParseFrames(SendBytes(GarminEmulator::Frame(p)));
    }
    // An ACK carries the id of the packet it confirms, followed by a zero byte. The receiver's own
    // ACKs have the same shape.
    std::vector<Packet> Ack(std::uint8_t id) { return Send({GarminEmulator::kAck, {id, 0}}); }
    // The command number goes out low byte first: command 14 becomes {14, 0}.
    std::vector<Packet> Command(std::uint16_t cmd) {
        return Send({GarminEmulator::kCommandData,
                     {static_cast<std::uint8_t>(cmd), static_cast<std::uint8_t>(cmd >> 8)}});
    }
    // ACKs every packet the receiver sends until it has nothing more to say; the packets.
    std::vector<Packet> AckAll(std::vector<Packet> first) {
        // Works in rounds: each packet of the current round is acknowledged, and whatever those
        // ACKs bring forms the next round. A round without packets ends the loop, so a finished
        // transfer and one that stalls both return here; the caller tells them apart by whether
        // the closing packet 12 is present.
        std::vector<Packet> all;
        std::vector<Packet> next = std::move(first);
        while (!next.empty()) {
            std::vector<Packet> now;
            for (const Packet& p : next) {
                // ACKs and NAKs are not acknowledged themselves and are left out of the result. A
                // command answered by a bare ACK thus gives an empty list.
                if (p.id == GarminEmulator::kAck || p.id == GarminEmulator::kNak) {
                    continue;
                }
                all.push_back(p);
                // The replies are gathered in a separate vector because appending to next while
                // iterating over it could invalidate the loop's iterators.
                for (Packet& q : Ack(p.id)) {
                    now.push_back(std::move(q));
                }
            }
            next = std::move(now);
        }
        return all;
    }

private:
    GarminEmulator& m_gps;
};

// Reduces a transfer to its sequence of packet ids, so a test can check order and completeness in
// one comparison before it indexes into single packets.
std::vector<std::uint8_t> Ids(const std::vector<Packet>& packets) {
    std::vector<std::uint8_t> ids;
    for (const Packet& p : packets) {
        ids.push_back(p.id);
    }
    return ids;
}

// Fields not passed here, such as the symbol, keep the defaults of Waypoint.
GarminEmulator::Waypoint Wp(std::string ident, double lat, double lon, float alt,
                            std::string comment = "") {
    GarminEmulator::Waypoint w;
    w.ident = std::move(ident);
    w.lat = lat;
    w.lon = lon;
    w.alt = alt;
    w.comment = std::move(comment);
    return w;
}

// ---------------------------------------------------------------------------------------------

TEST(GarminFraming, KnownChecksumsAndTheHostsProductRequest) {
    // The checksum makes id, size, data and checksum add up to zero modulo 256. With no data, 0xFE
    // + 0x00 needs 0x02; with one byte 0x20, 0xFE + 0x01 + 0x20 = 0x11F, whose low byte 0x1F needs
    // 0xE1.
    EXPECT_EQ(GarminEmulator::Checksum(254, {}), 0x02);
    EXPECT_EQ(GarminEmulator::Checksum(254, {0x20}), 0xE1);
    // The product request as gpsbabel writes it.
    EXPECT_EQ(Hex(GarminEmulator::Frame({254, {}})), "10 FE 00 02 10 03");
}

// Size and checksum are computed on the data before doubling. In the first case the size stays 01
// although two bytes travel, and 0x23 + 0x01 + 0x10 = 0x34 gives the checksum CC. The DLEs that
// open and close the frame stay single, which is how a reader tells them from data.
TEST(GarminFraming, DleIsDoubledInSizeDataAndChecksumOnly) {
    struct Case {
        Packet packet;
        std::string wire;
    };
    const Case cases[] = {
        // A data byte DLE.
        {{35, {0x10}}, "10 23 01 10 10 CC 10 03"},
        // The size field 0x10.
        {{35, Bytes(16, 0)},
         "10 23 10 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 CD 10 03"},
        // A checksum of 0x10: 0x100 - (0x0A + 0x02 + 0xE4 + 0x00) = 0x10.
        {{10, {0xE4, 0x00}}, "10 0A 02 E4 00 10 10 10 03"},
    };
    for (const Case& c : cases) {
        const std::string frame = GarminEmulator::Frame(c.packet);
        EXPECT_EQ(Hex(frame), c.wire);
        // The way back must undo the doubling, so each case also checks that the parser restores
        // the packet it came from.
        const auto back = GarminEmulator::ParseFrames(frame);
        ASSERT_EQ(back.size(), 1u) << c.wire;
        EXPECT_EQ(back[0], c.packet);
    }
}

// The stray 0x10 at the end of the leading noise directly precedes the DLE of the good frame. The
// parser must still let that second DLE open the frame instead of taking the pair for an escaped
// byte and losing the packet.
TEST(GarminFraming, ParseSkipsNoiseAndBadFrames) {
    const std::string good = GarminEmulator::Frame({35, {1, 2, 3}});
    // The second argument makes Frame write a wrong checksum. The parser has to drop this frame
    // and still find the good one behind it.
    const std::string bad = GarminEmulator::Frame({35, {4, 5, 6}}, true);
    const std::string stream =
        Raw({0x00, 0x03, 0x10}) + good + bad + Raw({0x10, 0x10, 0x03}) + good;
    const auto packets = GarminEmulator::ParseFrames(stream);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], (Packet{35, {1, 2, 3}}));
    EXPECT_EQ(packets[1], (Packet{35, {1, 2, 3}}));
}

// ---------------------------------------------------------------------------------------------

TEST(GarminEmulator, AnswersTheProductRequestOnePacketPerAck) {
    GarminEmulator gps;
    gps.SetProduct(77, 350, "eTrex Legend");
    Host host(gps);
    // First the ACK naming the request, then the product data, then nothing until it is ACKed.
    const std::string wire = host.SendBytes(Raw({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}));
    // The ACK's data is the id of the request, 0xFE, and a zero. Its checksum follows from 0x06 +
    // 0x02 + 0xFE + 0x00 = 0x106, so 0xFA completes it to zero.
    EXPECT_EQ(Hex(wire.substr(0, 8)), "10 06 02 FE 00 FA 10 03");
    auto packets = GarminEmulator::ParseFrames(wire);
    ASSERT_EQ(Ids(packets), (std::vector<std::uint8_t>{6, 255}));
    const Bytes& product = packets[1].data;
    ASSERT_GE(product.size(), 5u);
    // Both numbers are little-endian, and the shift binds tighter than the OR. The version 350 is
    // 0x015E, sent as 5E 01.
    EXPECT_EQ(product[0] | product[1] << 8, 77);
    EXPECT_EQ(product[2] | product[3] << 8, 350);
    // The description must arrive with its terminating zero; it is added as a char here because a
    // zero inside the literal would be cut off.
    EXPECT_EQ(std::string(product.begin() + 4, product.end()), std::string("eTrex Legend") + '\0');
    EXPECT_TRUE(gps.AwaitingAck());
    // An ACK for another packet does not let the next one go.
    EXPECT_TRUE(host.Ack(35).empty());
    // The matching ACK releases the next queued packet, the capability array.
    packets = host.Ack(255);
    ASSERT_EQ(Ids(packets), (std::vector<std::uint8_t>{253}));
    const Bytes& array = packets[0].data;
    // Each entry of the array takes three bytes: a tag letter and a 16-bit number, low byte first.
    ASSERT_EQ(array.size() % 3, 0u);
    std::string entries;
    for (std::size_t i = 0; i < array.size(); i += 3) {
        entries +=
            static_cast<char>(array[i]) + std::to_string(array[i + 1] | array[i + 2] << 8) + " ";
    }
    // This is the table an emulator announces when SetProtocols was not called. Order carries
    // meaning: the D entries after an A entry name the record types of that protocol, so D108
    // appears once for waypoints and once for route points.
    EXPECT_EQ(entries, "P0 L1 A10 A100 D108 A201 D202 D108 D210 A301 D310 D301 A500 D501 ");
    EXPECT_TRUE(host.Ack(253).empty());
    EXPECT_FALSE(gps.AwaitingAck());
}

// An empty protocol list suppresses packet 253 altogether. The two extended strings share one
// packet 248, and a product request that carries a data byte is answered like an empty one.
TEST(GarminEmulator, AReceiverWithoutAnArraySendsProductDataOnly) {
    GarminEmulator gps;
    gps.SetProtocols({});
    gps.SetExtendedProductData({"PROTOCOL X", "EXTRA"});
    Host host(gps);
    const auto all = host.AckAll(host.Send({254, {0x20}}));
    EXPECT_EQ(Ids(all), (std::vector<std::uint8_t>{255, 248}));
}

TEST(GarminEmulator, UnitIdAndOtherCommandsAreAcked) {
    GarminEmulator gps;
    gps.SetUnitId(0x01020304);
    Host host(gps);
    // The command id appears as 14 in the list checked at the end of this test. The ACK names
    // packet 10, the command packet, and not the command inside it.
    auto packets = host.Command(GarminEmulator::kCmdUnitId);
    ASSERT_EQ(Ids(packets), (std::vector<std::uint8_t>{6, 38}));
    EXPECT_EQ(packets[0].data, (Bytes{10, 0}));
    EXPECT_EQ(packets[1].data, (Bytes{4, 3, 2, 1}));
    host.Ack(38);
    // An unsupported command gets its ACK and no data. Packet 28 is acknowledged as well, but it
    // is not a command and so stays out of Commands().
    EXPECT_EQ(Ids(host.Command(50)), (std::vector<std::uint8_t>{6}));
    EXPECT_EQ(Ids(host.Send({28, {0, 0}})), (std::vector<std::uint8_t>{6}));
    EXPECT_EQ(gps.Commands(), (std::vector<std::uint16_t>{14, 50}));
}

TEST(GarminEmulator, DownloadsWaypointsAsTheNegotiatedType) {
    for (int type :
         {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 150, 151, 152, 154, 155}) {
        SCOPED_TRACE(type);
        GarminEmulator gps;
        // Starts from the current types so that just the waypoint type changes from pass to pass.
        auto types = gps.GetTypes();
        types.waypoint = type;
        gps.SetTypes(types);
        GarminEmulator::Waypoint a = Wp("HOME", 47.25, 8.5, 432, "HOME FIELD");
        // 16384 needs more than one byte, so a record that stored just the low byte of the symbol
        // would come back as 0.
        a.symbol = 16384;
        // The second waypoint covers the southern and western hemispheres, whose coordinates are
        // negative, and an altitude the receiver does not know.
        GarminEmulator::Waypoint b = Wp("TP2", -33.125, -70.75, GarminEmulator::kUnknownAltitude);
        b.symbol = 18;
        gps.SetWaypoints({a, b});
        Host host(gps);
        const auto all = host.AckAll(host.Command(GarminEmulator::kCmdWaypoints));
        // Packet 27 opens the transfer with the number of records, one packet 35 follows per
        // waypoint, and packet 12 closes it with the number of the command it answers, here 7.
        ASSERT_EQ(Ids(all), (std::vector<std::uint8_t>{27, 35, 35, 12}));
        EXPECT_EQ(all[0].data, (Bytes{2, 0}));
        EXPECT_EQ(all[3].data, (Bytes{7, 0}));
        const auto back = GarminEmulator::ParseWaypointRecord(all[1].data, type);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->ident, "HOME");
        // A position unit is 180 / 2^31 degrees, about 8.4e-8, so the tolerance allows slightly
        // more than one unit.
        EXPECT_NEAR(back->lat, 47.25, 1e-7);
        EXPECT_NEAR(back->lon, 8.5, 1e-7);
        const auto second = GarminEmulator::ParseWaypointRecord(all[2].data, type);
        ASSERT_TRUE(second.has_value());
        EXPECT_NEAR(second->lat, -33.125, 1e-7);
        EXPECT_NEAR(second->lon, -70.75, 1e-7);
        // Comment, altitude and symbol are compared for these three types; for the others the test
        // checks identifier and position.
        if (type == 108 || type == 109 || type == 110) {
            EXPECT_EQ(back->comment, "HOME FIELD");
            EXPECT_FLOAT_EQ(back->alt, 432);
            EXPECT_EQ(back->symbol, 16384);
            EXPECT_EQ(second->alt, GarminEmulator::kUnknownAltitude);
        }
    }
}

TEST(GarminEmulator, DownloadsRoutesWithHeadersAndLinks) {
    GarminEmulator gps;
    GarminEmulator::Route r;
    r.name = "TRIANGLE";
    r.points = {Wp("A", 47, 8, 400), Wp("B", 47.5, 8.5, 500), Wp("C", 47, 9, 600)};
    // Three points need two links, but one is given. The emulator still sends a link between B and
    // C, with an empty identifier.
    r.links = {"AB"};
    gps.SetRoutes({r});
    Host host(gps);
    const auto all = host.AckAll(host.Command(GarminEmulator::kCmdRoutes));
    // The announced count covers what lies between 27 and 12: one header, three points and two
    // links make 6.
    ASSERT_EQ(Ids(all), (std::vector<std::uint8_t>{27, 29, 30, 98, 30, 98, 30, 12}));
    EXPECT_EQ(all[0].data, (Bytes{6, 0}));
    EXPECT_EQ(all[1].data, (Bytes{'T', 'R', 'I', 'A', 'N', 'G', 'L', 'E', 0}));
    // The link's text starts at offset 20, ahead of its terminator: 20 + "AB" + zero gives 23
    // bytes, and the link without a name gives 20 + zero = 21.
    ASSERT_EQ(all[3].data.size(), 23u);
    EXPECT_EQ(all[3].data[20], 'A');
    EXPECT_EQ(all[5].data.size(), 21u); // no identifier
    EXPECT_EQ(all[7].data, (Bytes{4, 0}));

    // A route protocol without links (A200 with D201 headers) sends headers and points only.
    gps.SetProtocols(
        {{'L', 1}, {'A', 10}, {'A', 100}, {'D', 103}, {'A', 200}, {'D', 201}, {'D', 103}});
    // Setting the protocols was enough to change the record formats; SetTypes is not called. The
    // 21-byte header and the 60-byte points are the fixed sizes of D201 and D103.
    const auto plain = host.AckAll(host.Command(GarminEmulator::kCmdRoutes));
    ASSERT_EQ(Ids(plain), (std::vector<std::uint8_t>{27, 29, 30, 30, 30, 12}));
    EXPECT_EQ(plain[1].data.size(), 21u);
    EXPECT_EQ(plain[2].data.size(), 60u);
}

TEST(GarminEmulator, DownloadsTracksWithHeadersAndNewTrackFlags) {
    GarminEmulator gps;
    // Every point is given with its new-track flag off, so the flags found in the download below
    // come from the emulator.
    GarminEmulator::Track t1{"ACTIVE LOG",
                             {{47, 8, 100, 500, false}, {47.001, 8.001, 101, 510, false}}};
    GarminEmulator::Track t2{"SECOND", {{46, 7, 200, GarminEmulator::kUnknownAltitude, false}}};
    gps.SetTracks({t1, t2});
    Host host(gps);
    const auto all = host.AckAll(host.Command(GarminEmulator::kCmdTracks));
    // Each track gets its own header 99. The count of 5 is made of two headers and three points.
    ASSERT_EQ(Ids(all), (std::vector<std::uint8_t>{27, 99, 34, 34, 99, 34, 12}));
    EXPECT_EQ(all[0].data, (Bytes{5, 0}));
    EXPECT_EQ(all[1].data, (Bytes{1, 0xFF, 'A', 'C', 'T', 'I', 'V', 'E', ' ', 'L', 'O', 'G', 0}));
    // The flag is the last of the 21 bytes. It is 1 on the first point of each track and 0 on the
    // point that continues the first track.
    ASSERT_EQ(all[2].data.size(), 21u);
    EXPECT_EQ(all[2].data[20], 1);
    EXPECT_EQ(all[3].data[20], 0);
    EXPECT_EQ(all[5].data[20], 1);
    // Time 100 little-endian at offset 8.
    EXPECT_EQ(all[2].data[8], 100);
    EXPECT_EQ(all[6].data, (Bytes{6, 0}));

    // A300 receivers send D300 points without headers.
    gps.SetProtocols({{'L', 1}, {'A', 10}, {'A', 100}, {'D', 100}, {'A', 300}, {'D', 300}});
    const auto old = host.AckAll(host.Command(GarminEmulator::kCmdTracks));
    // Without headers the new-track flag is what is left to separate the tracks. A D300 point has
    // 13 bytes, lacking the altitude and depth that take 8 bytes in D301.
    ASSERT_EQ(Ids(old), (std::vector<std::uint8_t>{27, 34, 34, 34, 12}));
    EXPECT_EQ(old[1].data.size(), 13u);
}

TEST(GarminEmulator, SpeaksL002AndA011WhenTold) {
    // A receiver of the fallback table: no capability array, L002 ids, A011 commands.
    GarminEmulator gps;
    // With no array to announce the formats, the link, command set and record types are set by
    // hand below.
    gps.SetProtocols({});
    gps.SetLink(2, 11);
    auto types = gps.GetTypes();
    types.waypoint = 150;
    types.routeHeader = 201;
    types.routeWaypoint = 150;
    gps.SetTypes(types);
    gps.SetWaypoints({Wp("HOME", 47.25, 8.5, 432)});
    GarminEmulator::Route r;
    r.number = 3;
    r.points = {Wp("A", 1, 1, 0), Wp("B", 2, 2, 0)};
    gps.SetRoutes({r});
    // A track is stored so that the empty answer to command 6 further down cannot be put down to
    // an empty memory.
    gps.SetTracks({{"T", {{1, 1, 100, 5, false}}}});
    Host host(gps);
    // Host::Command sends packet 10 as used by L001; under L002 commands travel in packet 11, so
    // the frames are built here.
    auto command = [&](std::uint16_t id) {
        return host.Send({11, {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)}});
    };
    const auto wpts = host.AckAll(command(21));
    // L002 carries waypoints in packet 43, where L001 uses 35, and 35 opens the transfer instead
    // of 27.
    ASSERT_EQ(Ids(wpts), (std::vector<std::uint8_t>{35, 43, 12}));
    EXPECT_EQ(wpts[1].data.size(), 115u);
    EXPECT_EQ(wpts[2].data, (Bytes{21, 0}));
    // Route headers are packet 37 and route points 39; no links are sent between the points.
    EXPECT_EQ(Ids(host.AckAll(command(8))), (std::vector<std::uint8_t>{35, 37, 39, 39, 12}));
    // A011 has no track command: only the ACK.
    EXPECT_TRUE(host.AckAll(command(6)).empty());
    // Uploads use the same ids.
    const Bytes w = GarminEmulator::WaypointRecord(Wp("UP", 3, 4, 5), 150);
    host.Send({35, {1, 0}});
    host.Send({43, w});
    host.Send({12, {21, 0}});
    // Uploads are kept as raw record bytes, so the comparison is exact and needs no decoding.
    EXPECT_EQ(gps.UploadedWaypoints(), (std::vector<Bytes>{w}));
}

TEST(GarminEmulator, RawTransfersGoOutAsGiven) {
    GarminEmulator gps;
    // The emulator still adds the opening 27 and the closing 12; the given packets in between go
    // out unchanged, even an id such as 99 that has no place among waypoints.
    gps.SetRawTransfer(GarminEmulator::kCmdWaypoints, {{35, {1, 2}}, {99, {}}});
    Host host(gps);
    const auto all = host.AckAll(host.Command(GarminEmulator::kCmdWaypoints));
    ASSERT_EQ(Ids(all), (std::vector<std::uint8_t>{27, 35, 99, 12}));
    EXPECT_EQ(all[1].data, (Bytes{1, 2}));
}

TEST(GarminEmulator, StoresWaypointAndRouteUploads) {
    GarminEmulator gps;
    Host host(gps);
    const Bytes w1 = GarminEmulator::WaypointRecord(Wp("ONE", 1, 2, 3), 108);
    const Bytes w2 = GarminEmulator::WaypointRecord(Wp("TWO", 4, 5, 6), 108);
    EXPECT_EQ(Ids(host.Send({27, {2, 0}})), (std::vector<std::uint8_t>{6}));
    // Records are collected here and become visible through UploadedWaypoints once packet 12
    // arrives.
    host.Send({35, w1});
    host.Send({35, w2});
    EXPECT_TRUE(gps.UploadedWaypoints().empty()); // not complete yet
    host.Send({12, {7, 0}});
    EXPECT_EQ(gps.UploadedWaypoints(), (std::vector<Bytes>{w1, w2}));
    EXPECT_EQ(gps.AnnouncedRecords(), 2);
    EXPECT_EQ(gps.ParseWaypointRecord(gps.UploadedWaypoints()[1], 108)->ident, "TWO");

    // Six records are announced: two headers, three points and one link. Each packet 29 starts a
    // new route, and the points and links after it belong to that route until the next 29.
    host.Send({27, {6, 0}});
    host.Send({29, {'R', 0}});
    host.Send({30, w1});
    host.Send({98, {1}});
    host.Send({30, w2});
    host.Send({29, {'S', 0}});
    host.Send({30, w2});
    host.Send({12, {4, 0}});
    const auto routes = gps.UploadedRoutes();
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].header, (Bytes{'R', 0}));
    EXPECT_EQ(routes[0].points, (std::vector<Bytes>{w1, w2}));
    EXPECT_EQ(routes[0].links, (std::vector<Bytes>{{1}}));
    EXPECT_EQ(routes[1].points, (std::vector<Bytes>{w2}));
    EXPECT_EQ(gps.UploadsCompleted(), 2);
    // The closing packet's data names the command, 7 for waypoints and 4 for routes, kept in order
    // of arrival.
    EXPECT_EQ(gps.UploadCommands(), (std::vector<int>{7, 4}));
    EXPECT_EQ(gps.UploadedWaypoints().size(), 2u); // the route upload left them alone
}

TEST(GarminEmulator, NaksABadChecksumAndTakesNothing) {
    GarminEmulator gps;
    Host host(gps);
    const auto answer =
        GarminEmulator::ParseFrames(host.SendBytes(GarminEmulator::Frame({254, {}}, true)));
    ASSERT_EQ(answer.size(), 1u);
    // The NAK names the packet it refuses, read from the frame even though its checksum failed.
    // The frame is counted as bad and neither recorded nor answered with product data.
    EXPECT_EQ(answer[0], (Packet{21, {254, 0}}));
    EXPECT_EQ(gps.BadFrames(), 1);
    EXPECT_TRUE(gps.Received().empty());
    // Noise before a frame is skipped.
    const auto packets = GarminEmulator::ParseFrames(
        host.SendBytes(Raw({0x55, 0x03, 0x10, 0x10, 0x00}) + GarminEmulator::Frame({254, {}})));
    EXPECT_EQ(Ids(packets), (std::vector<std::uint8_t>{6, 255}));
}

TEST(GarminEmulator, ResendsOnNakAndAbortStopsADownload) {
    GarminEmulator gps;
    gps.SetWaypoints({Wp("A", 1, 1, 0), Wp("B", 2, 2, 0), Wp("C", 3, 3, 0)});
    Host host(gps);
    // The reply is taken with a plain Command, not AckAll, so the opening packet 27 stays
    // unacknowledged and can be refused.
    auto p = host.Command(GarminEmulator::kCmdWaypoints);
    ASSERT_EQ(Ids(p), (std::vector<std::uint8_t>{6, 27}));
    const auto again = host.Send({21, {27, 0}});
    ASSERT_EQ(again.size(), 1u);
    // The resent packet must equal the first sending; the NAK does not advance the queue.
    EXPECT_EQ(again[0], p[1]);
    EXPECT_EQ(gps.NaksReceived(), 1);
    EXPECT_EQ(Ids(host.Ack(27)), (std::vector<std::uint8_t>{35}));
    // The abort is acknowledged and empties the queue, so the late ACK of packet 35 releases
    // nothing and no closing packet 12 appears.
    EXPECT_EQ(Ids(host.Command(GarminEmulator::kCmdAbort)), (std::vector<std::uint8_t>{6}));
    EXPECT_TRUE(host.Ack(35).empty());
    EXPECT_FALSE(gps.AwaitingAck());
}

TEST(GarminEmulatorFaults, StopsInTheMiddleOfADownload) {
    GarminEmulator gps;
    gps.SetWaypoints({Wp("A", 1, 1, 0), Wp("B", 2, 2, 0), Wp("C", 3, 3, 0)});
    GarminEmulator::Faults f;
    // The limit counts records, not the opening packet 27: two waypoints go out, the third and the
    // closing 12 do not.
    f.stopAfterRecords = 2;
    gps.SetFaults(f);
    Host host(gps);
    const auto all = host.AckAll(host.Command(GarminEmulator::kCmdWaypoints));
    EXPECT_EQ(Ids(all), (std::vector<std::uint8_t>{27, 35, 35}));
    // Repeating the last ACK does not wake the stalled transfer.
    EXPECT_TRUE(host.Ack(35).empty());
    // The next request starts over (and stops at the same place).
    EXPECT_EQ(Ids(host.AckAll(host.Command(GarminEmulator::kCmdWaypoints))),
              (std::vector<std::uint8_t>{27, 35, 35}));
}

TEST(GarminEmulatorFaults, StopsInTheMiddleOfAnUpload) {
    GarminEmulator gps;
    GarminEmulator::Faults f;
    // The opening packet 27 does not use up the limit. The first record is acknowledged, and the
    // following ones get no answer at all, not even a NAK.
    f.stopUploadAfterRecords = 1;
    gps.SetFaults(f);
    Host host(gps);
    const Bytes w = GarminEmulator::WaypointRecord(Wp("ONE", 1, 2, 3), 108);
    EXPECT_EQ(Ids(host.Send({27, {3, 0}})), (std::vector<std::uint8_t>{6}));
    EXPECT_EQ(Ids(host.Send({35, w})), (std::vector<std::uint8_t>{6}));
    EXPECT_TRUE(host.Send({35, w}).empty());
    EXPECT_TRUE(host.Send({35, w}).empty());
    host.Send({12, {7, 0}});
    // The one record that was acknowledged is kept; the two sent into the silence are not.
    EXPECT_EQ(gps.UploadedWaypoints(), (std::vector<Bytes>{w}));
}

TEST(GarminEmulator, ACommandDropsAPacketTheHostNeverAcknowledged) {
    GarminEmulator gps;
    gps.SetUnitId(99);
    Host host(gps);
    EXPECT_EQ(Ids(host.Send({254, {}})), (std::vector<std::uint8_t>{6, 255}));
    // The host ignores the product data and asks for the unit id.
    EXPECT_EQ(Ids(host.Command(GarminEmulator::kCmdUnitId)), (std::vector<std::uint8_t>{6, 38}));
    // The capability array that would have followed the product data is dropped too: after the ACK
    // of 38 nothing is left to send.
    EXPECT_TRUE(host.Ack(38).empty());
    EXPECT_FALSE(gps.AwaitingAck());
}

TEST(GarminEmulatorFaults, NakStormBadChecksumsNoiseAndSilence) {
    {
        GarminEmulator gps;
        GarminEmulator::Faults f;
        // Each packet is refused three times and accepted on the fourth sending.
        f.nakTimes = 3;
        gps.SetFaults(f);
        Host host(gps);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(host.Send({254, {}}), (std::vector<Packet>{{21, {254, 0}}}));
        }
        EXPECT_EQ(Ids(host.Send({254, {}})), (std::vector<std::uint8_t>{6, 255}));
        // Refused sendings are not recorded, so four attempts leave one entry.
        EXPECT_EQ(gps.Received().size(), 1u);
        // Every packet: the next one is NAKed three times again.
        EXPECT_EQ(Ids(host.Command(7)), (std::vector<std::uint8_t>{21}));
    }
    {
        GarminEmulator gps;
        GarminEmulator::Faults f;
        f.badChecksumTimes = 2;
        gps.SetFaults(f);
        Host host(gps);
        // The ACK goes out intact; just the product data behind it is damaged, and ParseFrames
        // drops it.
        const std::string first = host.SendBytes(GarminEmulator::Frame({254, {}}));
        EXPECT_EQ(Ids(GarminEmulator::ParseFrames(first)), (std::vector<std::uint8_t>{6}));
        EXPECT_TRUE(host.Send({21, {255, 0}}).empty()); // the second sending is bad too
        // The third sending is the first with a correct checksum.
        EXPECT_EQ(Ids(host.Send({21, {255, 0}})), (std::vector<std::uint8_t>{255}));
    }
    {
        GarminEmulator gps;
        GarminEmulator::Faults f;
        f.garbage = true;
        gps.SetFaults(f);
        Host host(gps);
        const std::string wire = host.SendBytes(GarminEmulator::Frame({254, {}}));
        // Noise comes ahead of the first frame, so a host that expects a DLE as the first byte
        // would stumble. The parser still finds both packets.
        EXPECT_NE(static_cast<std::uint8_t>(wire[0]), 0x10);
        EXPECT_EQ(Ids(GarminEmulator::ParseFrames(wire)), (std::vector<std::uint8_t>{6, 255}));
    }
    {
        GarminEmulator gps;
        GarminEmulator::Faults f;
        f.silent = true;
        gps.SetFaults(f);
        Host host(gps);
        EXPECT_EQ(host.SendBytes(GarminEmulator::Frame({254, {}})), "");
        // A silent receiver ignores the request entirely: it is not even recorded.
        EXPECT_TRUE(gps.Received().empty());
    }
}

TEST(GarminEmulatorFaults, EndlessNoiseStaysBounded) {
    GarminEmulator gps;
    Host host(gps);
    // After the start 10 41, the remaining 99,998 bytes form pairs that read as escaped DLEs, so
    // the DLE ETX that ends a frame does not occur.
    std::string noise(100000, '\x10');
    noise[1] = 0x41; // a frame start whose body never ends
    EXPECT_EQ(host.SendBytes(noise), "");
    // The emulator must have given up the runaway frame by now, otherwise it would swallow this
    // request as more of its body.
    EXPECT_EQ(Ids(host.Send({254, {}})), (std::vector<std::uint8_t>{6, 255}));
}

// ---------------------------------------------------------------------------------------------
// gpsbabel as the host, over a pseudo-terminal.

class GpsbabelHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so machines without gpsbabel report
        // a skip and not a failure.
        if (!test::HasGpsbabel()) {
            GTEST_SKIP() << "gpsbabel is not installed";
        }
        m_gps.SetProduct(695, 370, "GPSMAP 60CSx Software Version 3.70");
        m_gps.SetWaypoints({Wp("HOME", 47.25, 8.5, 432.5f, "HOME FIELD"),
                            Wp("TP1", 46.875, 7.125, 1200, "TURN ONE"),
                            Wp("SOUTH", -33.5, -70.25, GarminEmulator::kUnknownAltitude)});
        GarminEmulator::Route r;
        r.name = "TRI1";
        // The route returns to its start, so HOME appears twice and must still count as a separate
        // third point.
        r.points = {Wp("HOME", 47.25, 8.5, 432.5f), Wp("TP1", 46.875, 7.125, 1200),
                    Wp("HOME", 47.25, 8.5, 432.5f)};
        m_gps.SetRoutes({r});
        GarminEmulator::Track t{"ACTIVE LOG", {}};
        // 2026-06-01 10:00:00 UTC in seconds since 1989-12-31.
        const std::uint32_t start = 1780308000U - 631065600U;
        // The points are 4 seconds apart, so the last one, i = 19, lies 76 seconds after the
        // start, at 10:01:16, with altitude 519. The track tests look for exactly these values.
        for (int i = 0; i < 20; ++i) {
            t.points.push_back({47.0 + i * 0.001, 8.0 + i * 0.002,
                                start + static_cast<std::uint32_t>(i * 4),
                                500.0f + static_cast<float>(i), false});
        }
        m_gps.SetTracks({t});
    }

    // Opens a new pseudo-terminal for each call while the emulator and its recorded packets carry
    // on. Error output is merged into the result so that a failure shows gpsbabel's message.
    // EXPECT is used because ASSERT would need a function that returns void.
    std::string Run(const char* what) {
        test::PtyDevice pty(m_gps);
        EXPECT_TRUE(pty.Ok());
        int status = -1;
        const std::string out =
            test::RunCommand(std::string("/usr/bin/gpsbabel ") + what + " -i garmin -f " +
                                 pty.Path() + " -o gpx -F - 2>&1",
                             status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    // The trailing space in patterns such as "<wpt " and the closing bracket in "<rte>" keep
    // similar tags, for instance "<rtept ", from being counted.
    static long Count(const std::string& text, const std::string& what) {
        long n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }

    // Googletest builds a new fixture for every test, so recorded packets and faults do not leak
    // from one test into the next.
    GarminEmulator m_gps;
};

TEST_F(GpsbabelHost, DownloadsTheWaypoints) {
    const std::string gpx = Run("-w");
    EXPECT_EQ(Count(gpx, "<wpt "), 3) << gpx;
    EXPECT_NE(gpx.find("<name>HOME</name>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<name>SOUTH</name>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("HOME FIELD"), std::string::npos) << gpx;
    // Positions travel as semicircles (about 1e-7 degrees).
    const auto at = gpx.find("<wpt lat=\"");
    // Without this check a missing tag would turn npos into a pointer offset in the sscanf call
    // below.
    ASSERT_NE(at, std::string::npos) << gpx;
    double lat = 0, lon = 0;
    // Reads the first waypoint in the output, which is HOME because the download keeps the order
    // set in SetUp.
    ASSERT_EQ(std::sscanf(gpx.c_str() + at, "<wpt lat=\"%lf\" lon=\"%lf\"", &lat, &lon), 2);
    EXPECT_NEAR(lat, 47.25, 1e-7);
    EXPECT_NEAR(lon, 8.5, 1e-7);
    // 432.5 is exact in a 32-bit float, so the text can be compared literally.
    EXPECT_NE(gpx.find("<ele>432.500</ele>"), std::string::npos) << gpx;
    // The host opened with the product request and asked for the waypoints.
    const auto received = m_gps.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0], (Packet{GarminEmulator::kProductRequest, {}}));
    const auto commands = m_gps.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), GarminEmulator::kCmdWaypoints),
              commands.end());
    // Every frame of an independent writer was accepted, which also confirms the emulator's
    // checksum and unescaping.
    EXPECT_EQ(m_gps.BadFrames(), 0);
}

TEST_F(GpsbabelHost, DownloadsTheTrackLog) {
    const std::string gpx = Run("-t");
    EXPECT_EQ(Count(gpx, "<trkpt "), 20) << gpx;
    EXPECT_NE(gpx.find("<name>ACTIVE LOG</name>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<time>2026-06-01T10:00:00Z</time>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<time>2026-06-01T10:01:16Z</time>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<ele>519.000</ele>"), std::string::npos) << gpx;
}

TEST_F(GpsbabelHost, DownloadsTheRoutes) {
    const std::string gpx = Run("-r");
    EXPECT_EQ(Count(gpx, "<rte>"), 1) << gpx;
    EXPECT_EQ(Count(gpx, "<rtept "), 3) << gpx;
    EXPECT_NE(gpx.find("<name>TRI1</name>"), std::string::npos) << gpx;
}

TEST_F(GpsbabelHost, UploadsWaypointsAndRoutes) {
    // The input file lives in this directory, so it has to last through both gpsbabel runs.
    test::TempDir dir;
    const auto gpx = dir / "in.gpx";
    test::WriteFileBytes(gpx, R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="47.5" lon="8.25"><ele>612</ele><name>ALPHA</name><cmt>FIRST ONE</cmt></wpt>
  <wpt lat="-12.125" lon="-45.75"><name>BRAVO</name></wpt>
  <rte><name>LOOP</name>
    <rtept lat="47.5" lon="8.25"><name>ALPHA</name></rtept>
    <rtept lat="-12.125" lon="-45.75"><name>BRAVO</name></rtept>
  </rte>
</gpx>
)");
    // One pseudo-terminal serves both uploads; it is opened here because Run is made for
    // downloads.
    test::PtyDevice pty(m_gps);
    ASSERT_TRUE(pty.Ok());
    int status = -1;
    std::string out = test::RunCommand("/usr/bin/gpsbabel -w -i gpx -f " + test::Quoted(gpx) +
                                           " -o garmin -F " + pty.Path() + " 2>&1",
                                       status);
    ASSERT_EQ(status, 0) << out;
    const auto wpts = m_gps.UploadedWaypoints();
    ASSERT_EQ(wpts.size(), 2u);
    // 108 is the waypoint type the emulator announces by default, so the uploaded records have to
    // be decoded as that.
    const auto alpha = GarminEmulator::ParseWaypointRecord(wpts[0], 108);
    ASSERT_TRUE(alpha.has_value());
    EXPECT_EQ(alpha->ident, "ALPHA");
    EXPECT_EQ(alpha->comment, "FIRST ONE");
    EXPECT_NEAR(alpha->lat, 47.5, 1e-7);
    EXPECT_NEAR(alpha->lon, 8.25, 1e-7);
    EXPECT_FLOAT_EQ(alpha->alt, 612);
    EXPECT_EQ(GarminEmulator::ParseWaypointRecord(wpts[1], 108)->ident, "BRAVO");
    EXPECT_EQ(m_gps.AnnouncedRecords(), 2);

    out = test::RunCommand("/usr/bin/gpsbabel -r -i gpx -f " + test::Quoted(gpx) +
                               " -o garmin -F " + pty.Path() + " 2>&1",
                           status);
    ASSERT_EQ(status, 0) << out;
    const auto routes = m_gps.UploadedRoutes();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].header, (Bytes{'L', 'O', 'O', 'P', 0}));
    ASSERT_EQ(routes[0].points.size(), 2u);
    EXPECT_EQ(GarminEmulator::ParseWaypointRecord(routes[0].points[1], 108)->ident, "BRAVO");
    // Two points leave room for one link between them.
    EXPECT_EQ(routes[0].links.size(), 1u);
    // The count spans both runs, since the emulator lives on between them.
    EXPECT_EQ(m_gps.UploadsCompleted(), 2);
    // gpsbabel ends a route upload naming the waypoint command.
    EXPECT_EQ(m_gps.UploadCommands(), (std::vector<int>{7, 7}));
}

// An older receiver without a capability array: the host takes its protocols from its own table
// by product id (an eTrex at 3.50: D103 waypoints, D300 track points without headers).
TEST_F(GpsbabelHost, ReadsAReceiverWithoutACapabilityArray) {
    // Without an array nothing tells the host which formats to expect. The product number and the
    // types below must therefore agree with gpsbabel's own table; with a different type it would
    // read the records with the wrong layout.
    m_gps.SetProtocols({});
    m_gps.SetProduct(77, 350, "eTrex Software Version 3.50");
    GarminEmulator::Types types;
    types.waypoint = 103;
    types.routeHeader = 201;
    types.routeWaypoint = 103;
    // -1 marks a record type this receiver does not have, so no route links and no track headers
    // are sent.
    types.routeLink = -1;
    types.trackHeader = -1;
    types.trackPoint = 300;
    m_gps.SetTypes(types);
    const std::string wpts = Run("-w");
    EXPECT_EQ(Count(wpts, "<wpt "), 3) << wpts;
    EXPECT_NE(wpts.find("<name>TP1</name>"), std::string::npos) << wpts;
    EXPECT_NE(wpts.find("TURN ONE"), std::string::npos) << wpts;
    // The second run repeats the whole dialogue from the product request on, using the same
    // emulator.
    const std::string track = Run("-t");
    EXPECT_EQ(Count(track, "<trkpt "), 20) << track;
    EXPECT_NE(track.find("<time>2026-06-01T10:01:16Z</time>"), std::string::npos) << track;
}

// gpsbabel gives up on a frame whose checksum is wrong: the faulty frame is faulty to an
// independent reader too.
TEST_F(GpsbabelHost, SeesTheWrongChecksum) {
    GarminEmulator::Faults f;
    // The ACK is spared, so the damaged packet is the product data, the first thing gpsbabel reads
    // from the receiver after its request.
    f.badChecksumTimes = 1;
    m_gps.SetFaults(f);
    test::PtyDevice pty(m_gps);
    ASSERT_TRUE(pty.Ok());
    int status = -1;
    // Run is not used here because it expects exit status 0, whereas this test requires a failure.
    const std::string out = test::RunCommand(
        "/usr/bin/gpsbabel -w -i garmin -f " + pty.Path() + " -o gpx -F - 2>&1", status);
    EXPECT_NE(status, 0) << out;
    // The message is found in the output because 2>&1 merges the error stream into it.
    EXPECT_NE(out.find("CHECKSUM"), std::string::npos) << out;
}

} // namespace
