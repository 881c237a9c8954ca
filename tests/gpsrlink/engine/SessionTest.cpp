// Opening a session on the emulated receiver: identification, the protocol capability array,
// the fallback table for receivers without one, and the ways an open fails.

#include "EngineRig.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enginetest::CGarminProtocol;
using enginetest::GarminEmulator;
using enginetest::Rig;
using P = CGarminProtocol;
using Protocol = GarminEmulator::Protocol;

class Session : public ::testing::Test {
protected:
    test::FakeClock clock;
    GarminEmulator receiver;
    // The rig is wired straight to the receiver, with no tap between them, since nothing here
    // injects or mutes bytes. It holds on to the receiver, which therefore has to be declared
    // first.
    Rig rig{receiver};
    CGarminProtocol& engine = rig.engine;
};

TEST_F(Session, OpenIdentifiesTheReceiverAndLearnsItsProtocols) {
    // The array L001, A010, A100 D108, A201 D202 D108 D210, A301 D310 D301 (and a few more).
    receiver.SetProtocols({{'P', 0},
                           {'L', 1},
                           {'A', 10},
                           {'A', 100},
                           {'D', 108},
                           {'A', 201},
                           {'D', 202},
                           {'D', 108},
                           {'D', 210},
                           {'A', 301},
                           {'D', 310},
                           {'D', 301},
                           {'A', 500},
                           {'D', 501},
                           {'A', 999},
                           {'D', 999}});
    // The extra strings must not end up in the product description checked below.
    receiver.SetExtendedProductData({"extra one", "extra two"});
    ASSERT_EQ(rig.Run(P::kOpen), 0);
    EXPECT_EQ(engine.ProductId(), 77);
    EXPECT_EQ(engine.SoftwareVersion(), 350);
    EXPECT_EQ(engine.ProductDescription(), "eTrex Emulated Software Version 3.50");
    EXPECT_EQ(engine.UnitIdText(), "3312345678");

    // A slot whose protocol was not announced reads -1, as proximity does here because the array
    // has no A400.
    const std::vector<std::pair<int, int>> expected = {
        {P::kProtLink, 1},
        {P::kProtCommand, 10},
        {P::kProtWaypoint, 100},
        {P::kProtWaypointType, 108},
        {P::kProtRoute, 201},
        {P::kProtRouteHeaderType, 202},
        {P::kProtRouteWaypointType, 108},
        {P::kProtRouteLinkType, 210},
        {P::kProtTrack, 301},
        {P::kProtTrackHeaderType, 310},
        {P::kProtTrackPointType, 301},
        {P::kProtAlmanac, 500},
        {P::kProtAlmanacType, 501},
        {P::kProtProximity, -1},
    };
    for (const auto& [slot, value] : expected) {
        EXPECT_EQ(engine.Protocol(slot), value) << "slot " << slot;
    }
    // Packet and command ids are looked up through the negotiated protocols: 35 and 99 belong to
    // link protocol 1, and 6 to command protocol 10.
    EXPECT_EQ(engine.PacketId(P::kPidWaypoint), 35);
    EXPECT_EQ(engine.PacketId(P::kPidTrackHeader), 99);
    EXPECT_EQ(engine.CommandId(P::kCmdTracks), 6);
    // Abort, then unit id, stop position reports and abort once the receiver is known.
    EXPECT_EQ(receiver.Commands(), (std::vector<std::uint16_t>{0, 14, 50, 0}));
    // The product request carries the one byte 0x20; packet 28 goes once with two zeros.
    EXPECT_EQ(rig.CountSent(GarminEmulator::kProductRequest, {0x20}), 1);
    EXPECT_EQ(rig.CountSent(28, {0, 0}), 1);
}

TEST_F(Session, ProtocolRunWithoutItsKeyTypeIsNotSupported) {
    // A300 has no D entry at all and A201 lacks its second one. A400 with D400 sits between them
    // to show that an incomplete run does not spoil its neighbour.
    receiver.SetProtocols({{'L', 1},
                           {'A', 10},
                           {'A', 100},
                           {'D', 108},
                           {'A', 300},
                           {'A', 400},
                           {'D', 400},
                           {'A', 201},
                           {'D', 202}});
    ASSERT_EQ(rig.Run(P::kOpen), 0);
    EXPECT_EQ(engine.Protocol(P::kProtTrack), -1);
    EXPECT_EQ(engine.Protocol(P::kProtProximity), 400);
    EXPECT_EQ(engine.Protocol(P::kProtProximityType), 400);
    // A201 with a header type but no route waypoint type.
    EXPECT_EQ(engine.Protocol(P::kProtRoute), -1);
    // The header type stays filled although the route protocol was refused, so support has to be
    // judged by the protocol slot and not by a type slot.
    EXPECT_EQ(engine.Protocol(P::kProtRouteHeaderType), 202);
}

TEST_F(Session, ReceiversWithoutAnArrayUseTheTableByProductAndVersion) {
    struct Case {
        std::uint16_t id;
        std::int16_t version;
        int link, command, waypointType, routeHeader, track, proximityType;
    };
    // Versions are in hundredths, so 350 is 3.50. The rows sit on both sides of the table's
    // limits: product 29 goes from type 101 at 399 to 102 at 400, and product 36 loses its
    // proximity type between 299 and 300. Product 77 also changes between 300, 320 and 350.
    const Case cases[] = {
        {77, 320, 1, 10, 103, 201, 300, -1},  {77, 350, 1, 10, 103, 201, 300, 403},
        {77, 300, 1, 10, 100, 201, 300, 400}, {29, 399, 1, 10, 101, 201, 300, 101},
        {29, 400, 1, 10, 102, 201, 300, 102}, {36, 299, 1, 10, 152, 200, 300, 152},
        {36, 300, 1, 10, 152, 200, 300, -1},  {7, 100, 1, 10, 100, 200, -1, -1},
        {20, 100, 2, 11, 150, 201, -1, 450},  {98, 100, 2, 11, 150, 201, -1, 450},
    };
    for (const Case& c : cases) {
        receiver.SetProtocols({});
        // With no array to announce it, the receiver has to speak the link and command protocol
        // that the table is expected to pick, such as 2 and 11 for products 20 and 98.
        receiver.SetLink(c.link, c.command);
        receiver.SetProduct(c.id, c.version, "Fallback");
        ASSERT_EQ(rig.Run(P::kOpen), 0) << c.id << " " << c.version;
        EXPECT_EQ(engine.Protocol(P::kProtLink), c.link) << c.id;
        EXPECT_EQ(engine.Protocol(P::kProtCommand), c.command) << c.id;
        EXPECT_EQ(engine.Protocol(P::kProtWaypoint), 100) << c.id;
        EXPECT_EQ(engine.Protocol(P::kProtWaypointType), c.waypointType)
            << c.id << " " << c.version;
        // The routeHeader column is a record type, not the protocol: product 77 is expected to
        // have protocol 200 with header type 201.
        EXPECT_EQ(engine.Protocol(P::kProtRoute), 200) << c.id;
        EXPECT_EQ(engine.Protocol(P::kProtRouteHeaderType), c.routeHeader) << c.id;
        EXPECT_EQ(engine.Protocol(P::kProtTrack), c.track) << c.id;
        // In the table the track point type equals the track protocol, both 300 or both -1.
        EXPECT_EQ(engine.Protocol(P::kProtTrackPointType), c.track) << c.id;
        EXPECT_EQ(engine.Protocol(P::kProtTrackHeaderType), -1) << c.id;
        EXPECT_EQ(engine.Protocol(P::kProtProximityType), c.proximityType)
            << c.id << " " << c.version;
        EXPECT_EQ(engine.Protocol(P::kProtAlmanac), 500) << c.id;
        // Next round opens again from scratch.
        ASSERT_EQ(rig.Run(P::kClose), 0);
    }
}

TEST_F(Session, UnknownReceiversAndSilenceFailWithTheLinkClosed) {
    struct Case {
        const char* what;
        std::vector<Protocol> protocols;
        std::uint16_t product;
        bool silent;
    };
    // The middle rows use product 77, which has a table row, so an array naming an unknown link or
    // command protocol fails the open and is not replaced by the table. The silent row uses 77
    // too, leaving silence as its one cause of failure.
    const Case cases[] = {
        {"no array, no table row", {}, 9999, false},
        {"unknown link protocol", {{'L', 3}, {'A', 10}, {'A', 100}, {'D', 108}}, 77, false},
        {"unknown command protocol", {{'L', 1}, {'A', 12}, {'A', 100}, {'D', 108}}, 77, false},
        {"silent", {}, 77, true},
    };
    for (const Case& c : cases) {
        GarminEmulator::Faults faults;
        faults.silent = c.silent;
        receiver.SetFaults(faults);
        receiver.SetProtocols(c.protocols);
        receiver.SetProduct(c.product, 100, "X");
        EXPECT_EQ(rig.Run(P::kOpen), drv::kNotConnected) << c.what;
        EXPECT_FALSE(engine.IsTransportOpen()) << c.what;
        // The first receiver did identify itself before the open failed, so what was learned has
        // to be cleared again.
        EXPECT_EQ(engine.ProductDescription(), "") << c.what;
    }
}

TEST_F(Session, OpenOfTheOpenPortKeepsTheSession) {
    ASSERT_EQ(rig.Run(P::kOpen), 0);
    rig.log->ClearWrites();
    // The port name is compared without regard to case, so this still names the open port.
    engine.SetPortName(L"com1:9600");
    EXPECT_EQ(rig.Run(P::kOpen), 0);
    EXPECT_TRUE(rig.log->Writes().empty());
    // Another buffer size (or port) opens anew.
    engine.SetBufferSize(4096);
    EXPECT_EQ(rig.Run(P::kOpen), 0);
    EXPECT_FALSE(rig.log->Writes().empty());
    // One open from the start and one for the new buffer size; the repeated open in between did
    // not reach the transport.
    EXPECT_EQ(rig.log->opens.size(), 2U);
}

TEST_F(Session, PortFailuresAndCommandsWithoutALink) {
    rig.log->openResult = -4;
    // The transport's own error code comes through unchanged.
    EXPECT_EQ(rig.Run(P::kOpen), -4);
    EXPECT_EQ(rig.Run(P::kUnsupported), drv::kNotSupported);
    // A request without a session is not acknowledged.
    EXPECT_EQ(rig.Run(P::kClose), 0);
    EXPECT_TRUE(engine.PostCommand(P::kRequestWaypoints));
    // A single step by hand shows the engine right after the refused request: the result is
    // already set while the state is still receiving.
    engine.Step();
    EXPECT_EQ(engine.GetResult(), CGarminProtocol::kNotAcknowledged);
    EXPECT_EQ(engine.GetState(), P::kReceivingWaypoints);
}

TEST(SessionPorts, OnlyComPortsHaveATransport) {
    test::FakeClock clock;
    CGarminProtocol engine;
    for (const wchar_t* port : {L"USB", L"", L"LPT1:"}) {
        engine.SetPortName(port);
        ASSERT_TRUE(engine.PostCommand(P::kOpen));
        engine.Step();
        EXPECT_EQ(engine.GetState(), P::kIdle);
        // The first character is printed as a number, since the empty name has only its terminator
        // to show: 85, 0 and 76.
        EXPECT_EQ(engine.GetResult(), drv::kPortOpen) << static_cast<int>(port[0]);
    }
    EXPECT_EQ(CGarminProtocol::CreatePortTransport(L"usb"), nullptr);
    EXPECT_NE(CGarminProtocol::CreatePortTransport(L"com3:"), nullptr);
}

TEST(SessionResult, NothingHasRunYet) {
    CGarminProtocol engine;
    // The starting result differs from 0, so an engine that has run nothing cannot be mistaken for
    // one that succeeded.
    EXPECT_EQ(engine.GetResult(), -19);
    EXPECT_EQ(engine.GetState(), CGarminProtocol::kIdle);
}

} // namespace
