// The engine's framing and link layer against known bytes and the emulated receiver: checksum
// and DLE doubling, the frame search through noise, bad checksums and size bytes, the bounded
// receive buffer, and the acknowledgement with its retries.

#include "EngineRig.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enginetest::CGarminProtocol;
using enginetest::GarminEmulator;
using enginetest::LineTap;
using enginetest::Rig;
using Bytes = std::vector<std::uint8_t>;

std::string Raw(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

std::string TxFrame(const CGarminProtocol& engine, std::int32_t length) {
    return std::string(reinterpret_cast<const char*>(engine.TxData()),
                       static_cast<std::size_t>(length));
}

TEST(GarminChecksum, KnownAnswers) {
    const std::uint8_t productRequest[] = {0xFE, 0x00};
    EXPECT_EQ(CGarminProtocol::Checksum(productRequest, 2), 0x02);
    const std::uint8_t withByte[] = {0xFE, 0x01, 0x20};
    EXPECT_EQ(CGarminProtocol::Checksum(withByte, 3), 0xE1);
    EXPECT_EQ(CGarminProtocol::Checksum(nullptr, 0), 0x00);
}

// A session is open on the emulated receiver, so every packet index has its id.
class OpenLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.Run(CGarminProtocol::kOpen), 0);
        rig.log->ClearWrites();
    }

    test::FakeClock clock;
    GarminEmulator receiver;
    LineTap line{receiver};
    Rig rig{line};
    CGarminProtocol& engine = rig.engine;
};

TEST_F(OpenLink, EmptyProductRequestIsTheFrameGpsbabelSends) {
    std::int32_t len = 0;
    ASSERT_TRUE(engine.BuildPacket(CGarminProtocol::kPidProductRequest, nullptr, 0, &len));
    EXPECT_EQ(TxFrame(engine, len), Raw({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}));
    // The receiver takes it like gpsbabel's and acknowledges it.
    EXPECT_TRUE(engine.WriteAndWaitAck(len, true, 100, 3));
    EXPECT_EQ(rig.log->Writes(), std::vector<std::string>{TxFrame(engine, len)});
}

TEST_F(OpenLink, DleBytesAreDoubledFromSizeThroughChecksum) {
    struct Case {
        const char* what;
        Bytes data;
        std::string frame;
    };
    const Case cases[] = {
        {"data byte", {0x10}, Raw({0x10, 0xFE, 0x01, 0x10, 0x10, 0xF1, 0x10, 0x03})},
        {"checksum", {0xF1}, Raw({0x10, 0xFE, 0x01, 0xF1, 0x10, 0x10, 0x10, 0x03})},
        {"size field", Bytes(16, 0),
         Raw({0x10, 0xFE, 0x10, 0x10}) + std::string(16, '\0') + Raw({0xF2, 0x10, 0x03})},
    };
    for (const Case& c : cases) {
        std::int32_t len = 0;
        ASSERT_TRUE(engine.BuildPacket(CGarminProtocol::kPidProductRequest, c.data.data(),
                                       static_cast<std::int32_t>(c.data.size()), &len))
            << c.what;
        EXPECT_EQ(TxFrame(engine, len), c.frame) << c.what;
    }
}

TEST_F(OpenLink, FramesAgreeWithTheReceiversOwnFraming) {
    // Payloads heavy in DLE and ETX, up to the largest frame.
    std::vector<Bytes> payloads = {{}, {0x10, 0x10, 0x03}, {0x03, 0x10}, Bytes(255, 0x10)};
    Bytes ramp;
    for (int i = 0; i < 255; ++i) {
        ramp.push_back(static_cast<std::uint8_t>(i * 7));
    }
    payloads.push_back(ramp);
    for (const Bytes& data : payloads) {
        std::int32_t len = 0;
        ASSERT_TRUE(engine.BuildPacket(CGarminProtocol::kPidWaypoint, data.data(),
                                       static_cast<std::int32_t>(data.size()), &len));
        EXPECT_LE(len, CGarminProtocol::kMaxFrame);
        EXPECT_EQ(TxFrame(engine, len), GarminEmulator::Frame({GarminEmulator::kWaypoint, data}))
            << data.size();
    }
}

TEST_F(OpenLink, PacketsThatCannotBeFramedAreRefused) {
    const Bytes big(256, 1);
    std::int32_t len = 0;
    EXPECT_FALSE(engine.BuildPacket(CGarminProtocol::kPidWaypoint, big.data(), 256, &len));
    EXPECT_FALSE(engine.BuildPacket(CGarminProtocol::kPidWaypoint, nullptr, 3, &len));
    EXPECT_FALSE(engine.BuildPacket(-1, nullptr, 0, &len));
    EXPECT_FALSE(engine.BuildPacket(CGarminProtocol::kPacketCount, nullptr, 0, &len));
    EXPECT_FALSE(engine.BuildPacket(30, nullptr, 0, &len)); // an index without an id
    EXPECT_FALSE(engine.BuildPacket(CGarminProtocol::kPidWaypoint, big.data(), -1, &len));
}

TEST_F(OpenLink, FrameAfterNoiseIsFoundAndAcknowledged) {
    line.Inject(Raw({0x00, 0x10, 0x10, 0x10, 0x03, 0x55}) +
                GarminEmulator::Frame({GarminEmulator::kRecords, {0x10, 0x00}}));
    ASSERT_TRUE(engine.WaitPacket(CGarminProtocol::kPidRecords, -1, 100, false));
    EXPECT_EQ(engine.PayloadLength(), 2);
    EXPECT_EQ(engine.PayloadU16(0), 0x10);
    EXPECT_EQ(rig.CountSent(GarminEmulator::kAck, {GarminEmulator::kRecords, 0}), 1);
}

TEST_F(OpenLink, BadFramesGetANakNamingTheirIdAndAreNotTaken) {
    struct Case {
        const char* what;
        std::string frame;
    };
    // A size byte of 5 over 2 data bytes; the checksum is right for what is there.
    const std::uint8_t shortSum[] = {GarminEmulator::kRecords, 5, 7, 0};
    const Case cases[] = {
        {"checksum", GarminEmulator::Frame({GarminEmulator::kRecords, {7, 0}}, true)},
        {"size byte", Raw({0x10, GarminEmulator::kRecords, 5, 7, 0,
                           CGarminProtocol::Checksum(shortSum, 4), 0x10, 0x03})},
    };
    for (const Case& c : cases) {
        rig.log->ClearWrites();
        line.Inject(c.frame);
        EXPECT_FALSE(engine.WaitPacket(CGarminProtocol::kPidRecords, -1, 100, false)) << c.what;
        EXPECT_EQ(rig.CountSent(GarminEmulator::kNak, {GarminEmulator::kRecords, 0}), 1) << c.what;
        EXPECT_EQ(rig.CountSent(GarminEmulator::kAck, {GarminEmulator::kRecords, 0}), 0) << c.what;
        EXPECT_EQ(engine.RxCount(), 0) << c.what;
    }
}

TEST_F(OpenLink, AnOpeningWithoutAnEndWithinTheLargestFrameIsNoise) {
    // DLE and an id, then more bytes than any frame holds, then a real frame.
    line.Inject(Raw({0x10, 0x23}) + std::string(700, 'x') +
                GarminEmulator::Frame({GarminEmulator::kRecords, {3, 0}}));
    ASSERT_TRUE(engine.WaitPacket(CGarminProtocol::kPidRecords, -1, 100, false));
    EXPECT_EQ(engine.PayloadU16(0), 3);
}

TEST_F(OpenLink, ReceiveBufferStaysBoundedUnderEndlessNoise) {
    std::string noise;
    for (int i = 0; i < 60000; ++i) {
        // DLE starts that never end, mixed with other bytes.
        noise.push_back(static_cast<char>(i % 3 == 0 ? 0x10 : 0x41 + i % 20));
    }
    line.Inject(noise);
    for (int i = 0; i < 200; ++i) {
        engine.FillRx();
        std::int32_t end = 0;
        while (engine.FindFrame(&end)) {
            engine.DecodePacket(end);
        }
        ASSERT_LE(engine.RxCount(), CGarminProtocol::kRxLimit);
    }
}

TEST_F(OpenLink, AnAckForAnotherPacketDoesNotAnswerTheFrameSent) {
    std::int32_t len = 0;
    const std::uint8_t count[] = {1, 0};
    ASSERT_TRUE(engine.BuildPacket(CGarminProtocol::kPidRecords, count, 2, &len));
    // With the receiver's own ACK the foreign one is skipped and the wait goes on to it.
    line.Inject(GarminEmulator::Frame({GarminEmulator::kAck, {99, 0}}));
    EXPECT_TRUE(engine.WriteAndWaitAck(len, true, 100, 3));
    // Without it the foreign ACK alone does not do.
    line.SetMuted(true);
    line.Inject(GarminEmulator::Frame({GarminEmulator::kAck, {99, 0}}));
    const std::uint32_t start = clock.Now();
    EXPECT_FALSE(engine.WriteAndWaitAck(len, true, 100, 3));
    // A time-out does not resend: one write, then 100 ms.
    EXPECT_EQ(rig.CountSent(GarminEmulator::kRecords, {1, 0}), 2);
    EXPECT_GE(clock.Now() - start, 100U);
    EXPECT_LT(clock.Now() - start, 150U);
}

TEST_F(OpenLink, NakSendsTheFrameAgainAtMostThreeTimesInAll) {
    const std::uint8_t count[] = {0, 0};
    struct Case {
        int naks;
        bool acknowledged;
        int writes;
    };
    for (const Case c : {Case{2, true, 3}, Case{3, false, 3}, Case{0, true, 1}}) {
        GarminEmulator::Faults faults;
        faults.nakTimes = c.naks;
        receiver.SetFaults(faults);
        rig.log->ClearWrites();
        std::int32_t len = 0;
        ASSERT_TRUE(engine.BuildPacket(CGarminProtocol::kPid28, count, 2, &len));
        EXPECT_EQ(engine.WriteAndWaitAck(len, true, 100, 3), c.acknowledged) << c.naks;
        EXPECT_EQ(static_cast<int>(rig.log->Writes().size()), c.writes) << c.naks;
    }
}

TEST_F(OpenLink, PowerOffSucceedsWithoutAnAck) {
    line.SetMuted(true);
    std::int32_t len = 0;
    ASSERT_TRUE(engine.SendCommand(CGarminProtocol::kCmdPowerOff, &len));
    const std::uint32_t start = clock.Now();
    EXPECT_TRUE(engine.WriteAndWaitAck(len, true, 100, 3));
    EXPECT_EQ(clock.Now(), start);
    // Any other command waits for its ACK and fails without one.
    ASSERT_TRUE(engine.SendCommand(CGarminProtocol::kCmdWaypoints, &len));
    EXPECT_FALSE(engine.WriteAndWaitAck(len, true, 100, 3));
}

TEST_F(OpenLink, FailedWritesAreReportedAtOnce) {
    rig.log->failWrites = true;
    std::int32_t len = 0;
    ASSERT_TRUE(engine.SendCommand(CGarminProtocol::kCmdWaypoints, &len));
    const std::uint32_t start = clock.Now();
    EXPECT_FALSE(engine.WriteAndWaitAck(len, true, 100, 3));
    EXPECT_EQ(clock.Now(), start);
}

TEST_F(OpenLink, WaitsEndAfterTheirTimeOutOfSilence) {
    line.SetMuted(true);
    std::uint32_t start = clock.Now();
    EXPECT_FALSE(engine.WaitPacket(CGarminProtocol::kPidRecords, -1, 300, false));
    EXPECT_GE(clock.Now() - start, 300U);
    EXPECT_LT(clock.Now() - start, 320U);
    // With restart on data the limit is one of silence: a frame that takes longer than the
    // limit to trickle in, byte by byte, still ends the wait.
    line.SetMuted(false);
    line.SetChunk(1);
    const std::string frame = GarminEmulator::Frame({GarminEmulator::kRecords, Bytes(40, 9)});
    line.Inject(frame);
    start = clock.Now();
    EXPECT_TRUE(engine.WaitPacket(CGarminProtocol::kPidRecords, -1, 100, true));
    EXPECT_GT(clock.Now() - start, 100U * 3);
    EXPECT_EQ(engine.PayloadU16(0), 0x0909);
}

} // namespace
