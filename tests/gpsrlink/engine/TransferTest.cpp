// Downloads and uploads between the engine and the emulated receiver, driven step by step under
// a fake clock: the records and their lists, track splitting, progress, cancel through the
// callback, and the receiver's faults (NAK storms, bad checksums, a receiver that stops).

#include "EngineRig.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using enginetest::CGarminProtocol;
using enginetest::GarminEmulator;
using enginetest::LineTap;
using enginetest::Rig;
using P = CGarminProtocol;
using Bytes = std::vector<std::uint8_t>;

// The host's progress callback is a plain function: what it saw, and the answer it gives.
struct Progress {
    std::mutex mx;
    std::vector<std::pair<int, int>> calls;
    // The count starts at 0 and only rises, so -1 is never matched and nothing is cancelled.
    int cancelAtRecord = -1; // answer -11 at this percentage report (counted from 1)
    int records = 0;

    // The callback is static and gets no context pointer, so it reaches its state here. That state
    // outlives each test, which is why SetUp resets it.
    static Progress& Get() {
        static Progress p;
        return p;
    }
    static int Callback(int value, int code) {
        Progress& p = Get();
        std::lock_guard lock(p.mx);
        p.calls.emplace_back(value, code);
        // The increment runs only for position reports, because the code is tested first. Equality
        // makes the answer a single one: with 3, the third report returns kCancelled and the
        // fourth returns 0 again, so an abort cannot be owed to repeated answers.
        if (code == drv::kProgressPosition && ++p.records == p.cancelAtRecord) {
            return drv::kCancelled;
        }
        return 0;
    }
    void Reset() {
        std::lock_guard lock(mx);
        calls.clear();
        cancelAtRecord = -1;
        records = 0;
    }
};

// The emulator's coordinates are in degrees and the engine's in radians.
double Rad(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

GarminEmulator::Waypoint Wpt(std::string ident, double lat, double lon) {
    GarminEmulator::Waypoint w;
    w.ident = std::move(ident);
    // Built from the member because the parameter has been moved from by now.
    w.comment = "COMMENT " + w.ident;
    w.lat = lat;
    w.lon = lon;
    w.alt = 412.0F;
    return w;
}

GarminEmulator::TrackPoint Pt(std::uint32_t time, double lat = 47.0) {
    GarminEmulator::TrackPoint p;
    p.lat = lat;
    p.lon = 8.0;
    p.time = time;
    p.alt = 900.0F;
    return p;
}

class Transfer : public ::testing::Test {
protected:
    // The callback is set after the open so that its reports are not recorded, and the writes are
    // cleared last so that CommandsSent starts with the test's own traffic.
    void SetUp() override {
        Progress::Get().Reset();
        ASSERT_EQ(rig.Run(P::kOpen), 0);
        engine.SetCallback(&Progress::Callback);
        rig.log->ClearWrites();
    }
    void TearDown() override { engine.SetCallback(nullptr); }

    // Returns a copy taken under the lock, so callers can walk it while further reports are added.
    std::vector<std::pair<int, int>> Calls() {
        std::lock_guard lock(Progress::Get().mx);
        return Progress::Get().calls;
    }
    // The command ids the engine sent after the session opened.
    std::vector<std::uint16_t> CommandsSent() {
        std::vector<std::uint16_t> out;
        for (const auto& p : rig.Sent()) {
            if (p.id == GarminEmulator::kCommandData && p.data.size() == 2) {
                // Command ids travel low byte first: the data bytes 7 and 0 give 7.
                out.push_back(static_cast<std::uint16_t>(p.data[0] | (p.data[1] << 8)));
            }
        }
        return out;
    }

    test::FakeClock clock;
    GarminEmulator receiver;
    // The tap sits between engine and receiver so that tests can slip in bytes the receiver never
    // sent. Receiver, tap and rig each depend on the one declared before.
    LineTap line{receiver};
    Rig rig{line};
    CGarminProtocol& engine = rig.engine;
};

TEST_F(Transfer, WaypointsArriveWithProgress) {
    std::vector<GarminEmulator::Waypoint> wpts;
    for (int i = 0; i < 25; ++i) {
        // Coordinates whose bytes hold DLE and ETX now and then.
        wpts.push_back(Wpt("WP" + std::to_string(i), 46.0 + i * 0.0137, 7.0 + i * 0.0211));
    }
    receiver.SetWaypoints(wpts);
    ASSERT_EQ(rig.Run(P::kRequestWaypoints), 0);
    const auto& got = engine.ReceivedWaypoints();
    ASSERT_EQ(got.GetSize(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(got.GetAt(i)->identifier, wpts[static_cast<std::size_t>(i)].ident);
        // The tolerance of 1e-8 radians is about 6 cm on the ground. It leaves room for the
        // rounding of the record's integer coordinates.
        EXPECT_NEAR(got.GetAt(i)->lat, Rad(wpts[static_cast<std::size_t>(i)].lat), 1e-8);
        EXPECT_NEAR(got.GetAt(i)->lon, Rad(wpts[static_cast<std::size_t>(i)].lon), 1e-8);
        EXPECT_NEAR(got.GetAt(i)->altitude, 412.0, 1e-3);
    }
    const auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    // The opening report carries the operation's code with value 0; the later ones carry a
    // percentage with code 0.
    EXPECT_EQ(calls.front(), std::make_pair(0, static_cast<int>(drv::kOpReadWaypoints)));
    EXPECT_EQ(calls.back(), std::make_pair(100, 0));
    // Starting below zero lets the first percentage be 0. Repeated values are allowed, falling
    // ones are not.
    int last = -1;
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, 0);
        EXPECT_GE(calls[i].first, last);
        last = calls[i].first;
    }
    // A second download replaces the list.
    receiver.SetWaypoints({Wpt("ONLY", 1, 2)});
    ASSERT_EQ(rig.Run(P::kRequestWaypoints), 0);
    ASSERT_EQ(engine.ReceivedWaypoints().GetSize(), 1);
    EXPECT_EQ(engine.ReceivedWaypoints().GetAt(0)->identifier, "ONLY");
}

TEST_F(Transfer, RoutesArriveWithTheirPointsAndLinks) {
    GarminEmulator::Route r1;
    r1.name = "FIRST ROUTE";
    r1.points = {Wpt("A1", 46, 7), Wpt("A2", 46.1, 7.1), Wpt("A3", 46.2, 7.2)};
    r1.links = {"LINKA", "LINKB"};
    GarminEmulator::Route r2;
    r2.number = 2;
    r2.name = "SECOND";
    // A route of one point has no leg and so no link, which checks that the first route's links do
    // not run over into the second.
    r2.points = {Wpt("B1", 45, 6)};
    receiver.SetRoutes({r1, r2});
    ASSERT_EQ(rig.Run(P::kRequestRoutes), 0);
    const auto& routes = engine.ReceivedRoutes();
    ASSERT_EQ(routes.GetSize(), 2);
    EXPECT_EQ(routes.GetAt(0)->name, "FIRST ROUTE");
    ASSERT_EQ(routes.GetAt(0)->points.GetSize(), 3);
    EXPECT_EQ(routes.GetAt(0)->points.GetAt(2)->identifier, "A3");
    ASSERT_EQ(routes.GetAt(0)->links.GetSize(), 2);
    EXPECT_EQ(routes.GetAt(0)->links.GetAt(1)->identifier, "LINKB");
    EXPECT_EQ(routes.GetAt(1)->name, "SECOND");
    EXPECT_EQ(routes.GetAt(1)->points.GetSize(), 1);
    EXPECT_EQ(routes.GetAt(1)->links.GetSize(), 0);
    EXPECT_EQ(Calls().front(), std::make_pair(0, static_cast<int>(drv::kOpReadRoutes)));
    // The waypoint list is not touched by a route download.
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 0);
}

TEST_F(Transfer, TrackLogSplitsByHeadersOrByTime) {
    // Points within a leg are 10 seconds apart and the legs 980 seconds, from 1020 to 2000.
    GarminEmulator::Track leg1{"LEG ONE", {Pt(1000), Pt(1010), Pt(1020)}};
    GarminEmulator::Track leg2{"LEG TWO", {Pt(2000), Pt(2010)}};
    receiver.SetTracks({leg1, leg2});
    struct Case {
        const char* what;
        bool receiverSplits;
        int splitSecs;
        std::vector<std::pair<std::string, int>> tracks;
    };
    // When the engine splits by time, a header only names the track being filled. The second
    // header arrives while the first track is still open and renames it to LEG TWO; the point at
    // 2000 then starts a track without a name. A gap equal to the limit splits: 980 against 980
    // gives two tracks, 980 against 1000 gives one.
    const Case cases[] = {
        {"by the receiver's headers", true, 180, {{"LEG ONE", 3}, {"LEG TWO", 2}}},
        {"by a time gap", false, 180, {{"LEG TWO", 3}, {"", 2}}},
        {"gap below the limit", false, 1000, {{"LEG TWO", 5}}},
        {"gap at the limit", false, 980, {{"LEG TWO", 3}, {"", 2}}},
    };
    for (const Case& c : cases) {
        engine.SetReceiverSplitsTracks(c.receiverSplits);
        engine.SetSplitSeconds(c.splitSecs);
        ASSERT_EQ(rig.Run(P::kRequestTracks), 0) << c.what;
        const auto& tracks = engine.ReceivedTracks();
        ASSERT_EQ(tracks.GetSize(), static_cast<int>(c.tracks.size())) << c.what;
        for (int i = 0; i < tracks.GetSize(); ++i) {
            EXPECT_EQ(tracks.GetAt(i)->name, c.tracks[static_cast<std::size_t>(i)].first) << c.what;
            EXPECT_EQ(tracks.GetAt(i)->points.GetSize(),
                      c.tracks[static_cast<std::size_t>(i)].second)
                << c.what;
        }
    }
    // Reports of all four downloads are in the list, so this looks at the first one's opening
    // report.
    EXPECT_EQ(Calls().front(), std::make_pair(0, static_cast<int>(drv::kOpFlightDownload)));
}

TEST_F(Transfer, TrackPointsWithoutHeadersMakeNumberedTracks) {
    GarminEmulator::Types types = receiver.GetTypes();
    // With -1 the receiver sends no header records, so the names have to come from the engine.
    types.trackHeader = -1;
    receiver.SetTypes(types);
    // The points run on at 10-second steps across all three legs, so no time gap marks where one
    // ends. The middle leg has a single point and must still become a track.
    receiver.SetTracks({{"", {Pt(100), Pt(110)}}, {"", {Pt(120)}}, {"", {Pt(130), Pt(140)}}});
    engine.SetReceiverSplitsTracks(true);
    ASSERT_EQ(rig.Run(P::kRequestTracks), 0);
    const auto& tracks = engine.ReceivedTracks();
    ASSERT_EQ(tracks.GetSize(), 3);
    // Made-up names count from 0.
    EXPECT_EQ(tracks.GetAt(0)->name, "Track0");
    EXPECT_EQ(tracks.GetAt(1)->name, "Track1");
    EXPECT_EQ(tracks.GetAt(2)->name, "Track2");
    EXPECT_EQ(tracks.GetAt(2)->points.GetSize(), 2);
}

TEST_F(Transfer, WaypointsUploadedAsTheReceiversRecords) {
    gpsr::CGarminWaypointArray& send = engine.WaypointsToSend();
    for (const char* name : {"Lake Dam-2", "Hill", "Field"}) {
        gpsr::CGarminWaypoint w;
        w.identifier = name;
        w.comment = std::string("Comment ") + name;
        w.lat = Rad(46.5);
        w.lon = Rad(7.25);
        w.altitude = 600;
        send.Add(std::move(w));
    }
    ASSERT_EQ(rig.Run(P::kSendWaypoints), 0);
    EXPECT_EQ(receiver.AnnouncedRecords(), 3);
    EXPECT_EQ(receiver.UploadsCompleted(), 1);
    const auto uploaded = receiver.UploadedWaypoints();
    ASSERT_EQ(uploaded.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        Bytes expected;
        // Comparing with the encoder's own output shows that framing and sending left the record
        // intact. It says nothing about whether the encoding is right, so the first record is also
        // read back with the emulator's parser.
        ASSERT_TRUE(gpsr::EncodeWaypoint(*send.GetAt(i), 108, true, expected));
        EXPECT_EQ(uploaded[static_cast<std::size_t>(i)], expected);
    }
    const auto first = GarminEmulator::ParseWaypointRecord(uploaded[0], 108);
    ASSERT_TRUE(first.has_value());
    // The identifier is put into the receiver's character set: lower case becomes upper case, and
    // the blank and the hyphen are dropped.
    EXPECT_EQ(first->ident, "LAKEDAM2");
    EXPECT_EQ(Calls().back(), std::make_pair(100, 0));
}

TEST_F(Transfer, DownloadedWaypointsGoBackByteForByte) {
    receiver.SetWaypoints({Wpt("ONE", 46, 7), Wpt("TWO", 47, 8)});
    ASSERT_EQ(rig.Run(P::kRequestWaypoints), 0);
    // Copying the list takes along the raw record that each waypoint was downloaded as.
    engine.WaypointsToSend() = engine.ReceivedWaypoints();
    // Whatever the host made of them meanwhile.
    engine.WaypointsToSend().GetAt(0)->identifier = "RENAMED";
    engine.WaypointsToSend().GetAt(0)->style = 6;
    ASSERT_EQ(rig.Run(P::kSendWaypoints), 0);
    const auto uploaded = receiver.UploadedWaypoints();
    ASSERT_EQ(uploaded.size(), 2U);
    // The raw record wins over the edited fields: the first waypoint goes out under its old name
    // and style although both were changed.
    EXPECT_EQ(uploaded[0], engine.ReceivedWaypoints().GetAt(0)->raw);
    EXPECT_EQ(uploaded[1], engine.ReceivedWaypoints().GetAt(1)->raw);
}

TEST_F(Transfer, RouteUploadUnderA201SendsLinksBetweenPoints) {
    gpsr::CGarminRoute route;
    route.name = "TASK ONE";
    for (const char* name : {"START", "TURN", "FINISH"}) {
        gpsr::CGarminWaypoint w;
        w.identifier = name;
        w.lat = Rad(46);
        w.lon = Rad(7);
        route.points.Add(std::move(w));
    }
    engine.RoutesToSend().Add(std::move(route));
    ASSERT_EQ(rig.Run(P::kSendRoutes), 0);
    // One header, three points and the two links between them are announced; a wrong count would
    // leave the receiver expecting more or fewer records than it gets.
    EXPECT_EQ(receiver.AnnouncedRecords(), 6);
    const auto routes = receiver.UploadedRoutes();
    ASSERT_EQ(routes.size(), 1U);
    EXPECT_FALSE(routes[0].header.empty());
    EXPECT_EQ(routes[0].points.size(), 3U);
    EXPECT_EQ(routes[0].links.size(), 2U);
}

TEST_F(Transfer, EmptyUploadsSendNothing) {
    EXPECT_EQ(rig.Run(P::kSendWaypoints), 0);
    EXPECT_EQ(rig.Run(P::kSendRoutes), 0);
    // Not even the records packet or the closing packet goes out for an empty list.
    EXPECT_TRUE(rig.log->Writes().empty());
    EXPECT_EQ(receiver.UploadsCompleted(), 0);
}

TEST_F(Transfer, UploadFailuresStopAtTheFirstError) {
    gpsr::CGarminWaypoint w;
    w.identifier = "POINT";
    w.lat = w.lon = 0.5;
    for (int i = 0; i < 4; ++i) {
        engine.WaypointsToSend().Add(w);
    }
    struct Case {
        const char* what;
        int nakTimes;
        long stopAfter;
        int result;
        bool completeSent;
    };
    // A frame is written at most three times, so three NAKs use up the first packet's attempts and
    // nothing follows it. With two, the third write of each packet is accepted. When the receiver
    // stops after one record, the result is a write failure, yet the closing packet is still sent
    // as the last frame.
    const Case cases[] = {
        {"NAK storm on the records packet", 3, -1, P::kNotAcknowledged, false},
        {"two NAKs per packet are survived", 2, -1, 0, true},
        {"receiver stops after one record", 0, 1, drv::kWriteFailed, true},
    };
    for (const Case& c : cases) {
        GarminEmulator::Faults faults;
        faults.nakTimes = c.nakTimes;
        faults.stopUploadAfterRecords = c.stopAfter;
        receiver.SetFaults(faults);
        rig.log->ClearWrites();
        EXPECT_EQ(rig.Run(P::kSendWaypoints), c.result) << c.what;
        const auto sent = rig.Sent();
        // Guards the call to back below, which is undefined on an empty list.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().id == GarminEmulator::kTransferComplete, c.completeSent) << c.what;
    }
}

TEST_F(Transfer, UploadOfARecordTypeTheEngineCannotWriteFails) {
    // Type 999 can be announced by the receiver, but the engine has no encoder for it.
    receiver.SetProtocols({{'L', 1}, {'A', 10}, {'A', 100}, {'D', 999}, {'A', 201}, {'D', 202}});
    // SetUp already opened a session, and opening an open port keeps it. Without the close the new
    // array would never be read.
    ASSERT_EQ(rig.Run(P::kClose), 0);
    ASSERT_EQ(rig.Run(P::kOpen), 0);
    gpsr::CGarminWaypoint w;
    w.identifier = "X";
    engine.WaypointsToSend().Add(w);
    rig.log->ClearWrites();
    EXPECT_EQ(rig.Run(P::kSendWaypoints), P::kEncodeFailed);
    // The encoding failure still ends the upload with the closing packet, unlike a cancel, which
    // sends an abort in its place.
    EXPECT_EQ(rig.Sent().back().id, GarminEmulator::kTransferComplete);
}

TEST_F(Transfer, CallbackCancelDuringDownloadAbortsOnce) {
    std::vector<GarminEmulator::Waypoint> wpts;
    for (int i = 0; i < 10; ++i) {
        wpts.push_back(Wpt("W" + std::to_string(i), 40, 5));
    }
    receiver.SetWaypoints(wpts);
    Progress::Get().cancelAtRecord = 3;
    EXPECT_EQ(rig.Run(P::kRequestWaypoints), drv::kCancelled);
    EXPECT_EQ(engine.GetState(), P::kIdle);
    // The request is cleared when the command ends; left set, it would cancel the next download
    // too.
    EXPECT_FALSE(engine.IsCancelRequested());
    // Command 7 asks for the waypoints and 0 is the abort, sent once although more records could
    // still be on their way.
    EXPECT_EQ(CommandsSent(), (std::vector<std::uint16_t>{7, 0}));
    // Progress is closed at 100 even for a cancelled transfer, so the host's display can finish.
    EXPECT_EQ(Calls().back(), std::make_pair(100, 0));
    // The link is usable again at once.
    Progress::Get().cancelAtRecord = -1;
    ASSERT_EQ(rig.Run(P::kRequestWaypoints), 0);
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 10);
}

TEST_F(Transfer, CallbackCancelDuringUploadSendsAbortInsteadOfComplete) {
    gpsr::CGarminWaypoint w;
    w.identifier = "POINT";
    for (int i = 0; i < 5; ++i) {
        engine.WaypointsToSend().Add(w);
    }
    Progress::Get().cancelAtRecord = 2;
    EXPECT_EQ(rig.Run(P::kSendWaypoints), drv::kCancelled);
    // An upload is started by its records packet and not by a command, so the abort is the one
    // command seen.
    EXPECT_EQ(CommandsSent(), (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(receiver.UploadsCompleted(), 0);
}

TEST_F(Transfer, FramesWithBadChecksumsAreNakedAndTakenWhenResent) {
    receiver.SetWaypoints({Wpt("ONE", 46, 7), Wpt("TWO", 47, 8), Wpt("THREE", 48, 9)});
    GarminEmulator::Faults faults;
    faults.badChecksumTimes = 2;
    faults.garbage = true;
    receiver.SetFaults(faults);
    ASSERT_EQ(rig.Run(P::kRequestWaypoints), 0);
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 3);
    // Each of the three waypoint frames is spoiled twice before a good copy comes, giving 3 times
    // 2 NAKs. The garbage between frames earns none for this id.
    EXPECT_EQ(rig.CountSent(GarminEmulator::kNak, {GarminEmulator::kWaypoint, 0}), 6);
}

TEST_F(Transfer, ReceiverThatStopsMidTransferLeavesTheEngineReceiving) {
    std::vector<GarminEmulator::Waypoint> wpts(8, Wpt("SAME", 40, 5));
    receiver.SetWaypoints(wpts);
    GarminEmulator::Faults faults;
    faults.stopAfterRecords = 3;
    receiver.SetFaults(faults);
    // The rig gives up by itself after 2000 ms of the fake clock. Steps alone do not end a
    // transfer that has gone quiet, so the engine is still receiving and keeps the three records
    // it has.
    EXPECT_EQ(rig.Run(P::kRequestWaypoints, 2000), Rig::kStalled);
    EXPECT_EQ(engine.GetState(), P::kReceivingWaypoints);
    EXPECT_EQ(engine.ReceivedWaypoints().GetSize(), 3);
}

TEST_F(Transfer, RecordsNobodyAskedForAreNotFiled) {
    receiver.SetWaypoints({Wpt("ASKED", 46, 7)});
    ASSERT_EQ(rig.Run(P::kRequestWaypoints), 0);
    // The receiver's user sends waypoints on their own while the host reads the list.
    const Bytes record = GarminEmulator::WaypointRecord(Wpt("PUSHED", 1, 1), 108);
    // The bytes match a normal answer to command 7, from the record count to the closing packet.
    // What sets them apart is that the engine is idle when they come.
    line.Inject(GarminEmulator::Frame({GarminEmulator::kRecords, {1, 0}}) +
                GarminEmulator::Frame({GarminEmulator::kWaypoint, record}) +
                GarminEmulator::Frame({GarminEmulator::kTransferComplete, {7, 0}}));
    // Twenty steps leave ample room for three frames, and the loop needs no state to wait for
    // because the engine should stay idle throughout.
    for (int i = 0; i < 20; ++i) {
        engine.Step();
    }
    EXPECT_EQ(engine.GetState(), P::kIdle);
    ASSERT_EQ(engine.ReceivedWaypoints().GetSize(), 1);
    EXPECT_EQ(engine.ReceivedWaypoints().GetAt(0)->identifier, "ASKED");
    // Still acknowledged, so the receiver is not left waiting.
    EXPECT_EQ(rig.CountSent(GarminEmulator::kAck, {GarminEmulator::kWaypoint, 0}), 2);
}

} // namespace
