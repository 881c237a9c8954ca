// ctest-labels: threads
#include "live/readers/SerialReader.h"

#include "core/base/Installed.h"

#include "core/io/PortSettings.h"
#include "live/readers/ReaderTestSupport.h"
#include "platform/os/SerialPort.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using readertest::GpsBlock;
using readertest::MakeGpsBlock;
using readertest::PointLink;
using readertest::PtyPair;
using readertest::Sentence;

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Counts the tries to open a port (each passes through the crash marker) while it lives.
class TryCounter : public PortOpeningMarker {
public:
    TryCounter() : m_install(*this) {}
    void Mark(bool opening) override { m_tries += opening ? 1 : 0; }
    int Tries() const { return m_tries; }

private:
    int m_tries = 0;
    ScopedInstall<PortOpeningMarker> m_install;
};

class SerialReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", m_pty.Slave()));
        m_settings.comParams = L"COM4:9600,N,8,1";
    }
    void TearDown() override { plat::SerialPort::ResetPortTable(); }

    // Opens a reader on the pair; every good sentence is also counted by kind.
    std::unique_ptr<CSerialReader> OpenReader() {
        auto reader = std::make_unique<CSerialReader>(
            L"SerialReader", m_settings,
            [this](const CNMEAString& s) { m_sentKinds.push_back(s.GetType()); });
        reader->Open();
        return reader;
    }

    // Reads until the reader has a fix; the bytes travel through the terminal layer on their
    // own time.
    static bool ReadUntilFix(CSerialReader& reader) {
        return readertest::WaitUntil([&] {
            reader.Read();
            return reader.IsFixReady();
        });
    }

    test::TempDir m_dir;
    readertest::ScopedEnv m_dataHome{"XDG_DATA_HOME", m_dir.path().string()};
    PtyPair m_pty;
    ReaderSettings m_settings;
    std::vector<std::int32_t> m_sentKinds;
};

TEST_F(SerialReaderTest, OpensThePortAndTakesTheBlockEndFromTheSettings) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    std::wstring text;
    int percent = -1;
    reader->GetStatus(text, percent);
    EXPECT_EQ(text, L"SerialReader");
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(reader->GetBlockEndKind(), kSentenceGPRMC); // 0 stands for "$GPRMC"
    EXPECT_EQ(reader->GetPlaneData().GetName(), L"SerialReaderPlaneData");

    reader->Close();
    EXPECT_FALSE(reader->IsOpen());
    reader->GetStatus(text, percent);
    EXPECT_EQ(percent, 0);

    m_settings.lastInBlock = kSentenceGPGSA;
    auto gsa = OpenReader();
    EXPECT_EQ(gsa->GetBlockEndKind(), kSentenceGPGSA);
    gsa->SetBlockEndKind(kSentencePGRMZ);
    EXPECT_EQ(gsa->GetBlockEndKind(), kSentencePGRMZ);
}

TEST_F(SerialReaderTest, APortThatCannotBeOpenedLeavesTheReaderClosed) {
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM8", "/nonexistent/ttyZZ9"));
    m_settings.comParams = L"COM8:4800,N,8,1";
    auto reader = OpenReader();
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_EQ(reader->GetPercent(), 0);
    EXPECT_FALSE(reader->PrepareWait());
    reader->Read(); // nothing to read, nothing breaks
    EXPECT_FALSE(reader->IsFixReady());
    const std::uint8_t bytes[] = {'a'};
    EXPECT_FALSE(reader->Write(bytes, 1));
}

TEST_F(SerialReaderTest, ABlockBecomesOneFixWithTheValuesOfAllItsSentences) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    const GpsBlock block = MakeGpsBlock(3, 1000, true);
    ASSERT_TRUE(m_pty.Send(block.text));
    ASSERT_TRUE(ReadUntilFix(*reader));

    const CPlaneData& d = reader->GetPlaneData();
    EXPECT_EQ(d.fixStatus, 5);
    EXPECT_DOUBLE_EQ(d.time, block.time);
    EXPECT_NEAR(d.latitude, block.latitude, 1e-12);
    EXPECT_NEAR(d.longitude, block.longitude, 1e-12);
    EXPECT_NEAR(d.gpsAltitude, block.gpsAltitude, 1e-9); // from $GPGGA
    EXPECT_NEAR(d.groundSpeed, block.groundSpeed, 1e-9); // from $GPRMC
    EXPECT_NEAR(d.track, block.track, 1e-12);
    EXPECT_EQ(d.satellites, 9);
    // Every good sentence went to the instrument registry, $GPGSV included.
    EXPECT_EQ(m_sentKinds, (std::vector<std::int32_t>{1, 3, 4, 4, 5}));

    reader->ResetPlaneData();
    EXPECT_FALSE(reader->IsFixReady()); // the time is gone with the reset
}

TEST_F(SerialReaderTest, BlocksThatArriveTogetherAreAllWorkedOffWithoutFurtherBytes) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    const GpsBlock a = MakeGpsBlock(0, 100, false);
    const GpsBlock b = MakeGpsBlock(1, 100, false);
    const GpsBlock c = MakeGpsBlock(2, 100, false);
    ASSERT_TRUE(m_pty.Send(a.text + b.text + c.text));
    // Nothing more is sent: every block must come out of what is already there.
    for (const GpsBlock* block : {&a, &b, &c}) {
        ASSERT_TRUE(ReadUntilFix(*reader));
        EXPECT_DOUBLE_EQ(reader->GetPlaneData().time, block->time);
        EXPECT_NEAR(reader->GetPlaneData().gpsAltitude, block->gpsAltitude, 1e-9);
        EXPECT_EQ(reader->GetPlaneData().fixStatus, 3);
        reader->ResetPlaneData();
    }
}

TEST_F(SerialReaderTest, ARmcWithoutPositionKeepsTheBlockOpen) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    const GpsBlock block = MakeGpsBlock(0, 1000, false);
    ASSERT_TRUE(m_pty.Send(Sentence("GPRMC,115959.000,V,,,,,,,150723,,")));
    // The "V" sentence is taken (status bad) but closes no block: it has no position.
    ASSERT_TRUE(readertest::WaitUntil([&] {
        reader->Read();
        return reader->GetPlaneData().fixStatus == 2;
    }));
    EXPECT_FALSE(reader->IsFixReady());
    EXPECT_TRUE(IsUnknown(reader->GetPlaneData().latitude));

    ASSERT_TRUE(m_pty.Send(block.text));
    ASSERT_TRUE(ReadUntilFix(*reader));
    EXPECT_DOUBLE_EQ(reader->GetPlaneData().time, block.time);
    EXPECT_EQ(reader->GetPlaneData().fixStatus, 3);
}

TEST_F(SerialReaderTest, CambridgeSentencesAreReadAsDollarW) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    // "!w," lines carry the checksum of the text after the "!" like any sentence.
    std::string w = Sentence("w,90,150,0,0,0,0,3500,220,0,0");
    w[0] = '!';
    const GpsBlock block = MakeGpsBlock(0, 1000, false);
    ASSERT_TRUE(m_pty.Send(w + block.text));
    ASSERT_TRUE(ReadUntilFix(*reader));
    const CPlaneData& d = reader->GetPlaneData();
    EXPECT_NEAR(d.airspeed, 35.0, 1e-9);               // field 7 x 0.01
    EXPECT_NEAR(d.windSpeed, 15.0, 1e-9);              // field 2 x 0.1
    EXPECT_NEAR(d.vario[0], 20 * 0.02573862121, 1e-9); // (field 8 - 200) x 0.0257...
    ASSERT_FALSE(m_sentKinds.empty());
    EXPECT_EQ(m_sentKinds.front(), kSentenceW);
}

TEST_F(SerialReaderTest, ACambridgeSentenceSplitRightAfterItsMarkIsNotLost) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    std::string w = Sentence("w,90,150,0,0,0,0,3500,220,0,0");
    w[0] = '!';
    const GpsBlock block = MakeGpsBlock(0, 1000, false);
    const std::string gga = block.lines[0];
    // The first part ends in "!w": the comma that makes it a sentence comes later.
    ASSERT_TRUE(m_pty.Send(gga + w.substr(0, 2)));
    ASSERT_TRUE(readertest::WaitUntil([&] {
        reader->Read();
        return !IsUnknown(reader->GetPlaneData().gpsAltitude);
    }));
    ASSERT_TRUE(m_pty.Send(w.substr(2) + block.lines[1]));
    ASSERT_TRUE(ReadUntilFix(*reader));
    EXPECT_NEAR(reader->GetPlaneData().airspeed, 35.0, 1e-9);
}

TEST_F(SerialReaderTest, BadLinesAreDroppedAndAFullBufferWithoutLineEndIsDiscarded) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    const GpsBlock block = MakeGpsBlock(5, 1000, false);
    std::string bad = Sentence("GPGGA,120005.000,4730.0525,N,01115.0785,E,1,09,0.9,999.0,M,,M,,");
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0'; // wrong checksum
    const std::string noDollar = "GPGGA,120005.000,4730.0525,N,01115.0785,E,1,09,0.9,888.0,M\r\n";
    const std::string unknownKind = Sentence("GPTXT,01,01,02,ANTSTATUS=OK");
    const std::string tooLong = "$GPGGA," + std::string(300, '1') + "\r\n";
    // 1300 bytes without a line end fill the buffer and are thrown away; the line they run
    // into goes with them.
    ASSERT_TRUE(m_pty.Send(std::string(1300, 'x') + block.lines[0] + bad + noDollar + unknownKind +
                           tooLong + block.lines[1]));
    ASSERT_TRUE(ReadUntilFix(*reader));
    const CPlaneData& d = reader->GetPlaneData();
    EXPECT_DOUBLE_EQ(d.time, block.time);
    EXPECT_TRUE(IsUnknown(d.gpsAltitude)) << d.gpsAltitude;
    EXPECT_EQ(m_sentKinds, (std::vector<std::int32_t>{kSentenceGPRMC}));
}

TEST_F(SerialReaderTest, IgnoreChecksumTakesSentencesWithAWrongChecksum) {
    m_settings.ignoreChecksum = true;
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    const GpsBlock block = MakeGpsBlock(0, 1000, false);
    std::string gga = block.lines[0];
    gga[gga.size() - 3] = gga[gga.size() - 3] == '0' ? '1' : '0';
    ASSERT_TRUE(m_pty.Send(gga + block.lines[1]));
    ASSERT_TRUE(ReadUntilFix(*reader));
    EXPECT_NEAR(reader->GetPlaneData().gpsAltitude, block.gpsAltitude, 1e-9);
}

TEST_F(SerialReaderTest, AnotherBlockEndClosesTheBlockEarlier) {
    m_settings.lastInBlock = kSentenceGPGSA;
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    const GpsBlock block = MakeGpsBlock(0, 1000, true); // GGA GSA GSV GSV RMC
    ASSERT_TRUE(m_pty.Send(block.text));
    ASSERT_TRUE(ReadUntilFix(*reader));
    // Closed at $GPGSA: position from $GPGGA, no speed yet.
    EXPECT_EQ(reader->GetPlaneData().fixStatus, 5);
    EXPECT_TRUE(IsUnknown(reader->GetPlaneData().groundSpeed));
    reader->ResetPlaneData();
    reader->Read(); // the rest ($GPGSV, $GPRMC) opens the next block, which needs its $GPGSA
    EXPECT_FALSE(reader->IsFixReady());
}

// A receiver that uses several satellite systems sends its fix as "$GNRMC", "$GNGGA" ...: the
// first second of such a receiver's output (tests/fixtures/gnss_multi.nmea) is one fix, with
// the block ended by "$GNRMC" by default, or by "$GNGLL" as "$GPGLL".
TEST_F(SerialReaderTest, AMultiConstellationReceiverGivesFixes) {
    std::istringstream log(test::ReadFileBytes(test::Fixture("gnss_multi.nmea")));
    std::string line;
    std::string firstSecond;
    std::string secondRmc;
    while (std::getline(log, line)) {
        if (line.rfind("$GNRMC", 0) == 0 && !firstSecond.empty() && secondRmc.empty()) {
            secondRmc = line + "\n";
        } else if (secondRmc.empty() && line.rfind("$GNTXT", 0) != 0) {
            firstSecond += line + "\n";
        }
    }
    ASSERT_EQ(std::count(firstSecond.begin(), firstSecond.end(), '\n'), 15);

    for (const std::int32_t blockEnd : {0, static_cast<int>(kSentenceGPGLL)}) {
        SCOPED_TRACE(blockEnd);
        m_settings.lastInBlock = blockEnd;
        m_sentKinds.clear();
        auto reader = OpenReader();
        ASSERT_TRUE(reader->IsOpen());
        ASSERT_TRUE(m_pty.Send(firstSecond));
        ASSERT_TRUE(ReadUntilFix(*reader));
        const CPlaneData& d = reader->GetPlaneData();
        // "$GNRMC" status A, refined by the mode 3 of "$GNGSA" when that came in the block.
        EXPECT_EQ(d.fixStatus, blockEnd == 0 ? kFixValid : kFix3D);
        EXPECT_NEAR(d.latitude, 47.5 * std::numbers::pi / 180.0, 1e-12);
        EXPECT_NEAR(d.longitude, 11.5 * std::numbers::pi / 180.0, 1e-12);
        EXPECT_NEAR(d.groundSpeed, 55.0 * kKnotsToMs, 1e-9);
        if (blockEnd == 0) {
            // Ended by "$GNRMC", the first sentence of the second: nothing else yet.
            EXPECT_EQ(m_sentKinds, (std::vector<std::int32_t>{kSentenceGPRMC}));
            EXPECT_TRUE(IsUnknown(d.gpsAltitude));
            reader->ResetPlaneData();
            ASSERT_TRUE(m_pty.Send(secondRmc));
            ASSERT_TRUE(ReadUntilFix(*reader));
            // The rest of the first second and the next "$GNRMC".
            EXPECT_NEAR(reader->GetPlaneData().gpsAltitude, 1200.0, 1e-9);
            EXPECT_EQ(reader->GetPlaneData().satellites, 12);
        } else {
            EXPECT_NEAR(d.gpsAltitude, 1200.0, 1e-9);
            EXPECT_EQ(d.satellites, 12);
            // Every sentence went on to the instruments under its kind.
            EXPECT_EQ(m_sentKinds,
                      (std::vector<std::int32_t>{5, 6, 1, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 2}));
        }
        reader->Close();
    }
}

TEST_F(SerialReaderTest, WriteSendsEveryByteToTheDevice) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    const std::string command = "$PFLX0,LXWP0,1,LXWP1,5*55\r\n";
    ASSERT_TRUE(reader->Write(reinterpret_cast<const std::uint8_t*>(command.data()),
                              static_cast<int>(command.size())));
    EXPECT_EQ(m_pty.Receive(command.size()), command);
    reader->Close();
    EXPECT_FALSE(reader->Write(reinterpret_cast<const std::uint8_t*>(command.data()), 4));
}

TEST_F(SerialReaderTest, TheLogGetsEveryByteWithATickPrefixPerLine) {
    test::FakeClock clock(999500);
    const std::filesystem::path logDir = m_dir.path() / "mZelmar" / "NMEALOG";
    std::filesystem::create_directories(logDir);
    const std::filesystem::path log = logDir / "NMEA.LOG";
    test::WriteFileBytes(log, "earlier\n");
    EXPECT_EQ(CSerialReader::LogPath(), log);

    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    ASSERT_TRUE(reader->IsLogOpen());
    const GpsBlock a = MakeGpsBlock(0, 1000, true);
    ASSERT_TRUE(m_pty.Send(a.text));
    ASSERT_TRUE(ReadUntilFix(*reader));
    reader->ResetPlaneData();

    // The tick count passes 1000000: the prefix counts from 0 again. A line that comes in two
    // parts gets one prefix.
    clock.Set(1000250);
    const GpsBlock b = MakeGpsBlock(1, 1000, false);
    const std::string first = b.lines[0].substr(0, 20);
    ASSERT_TRUE(m_pty.Send(first));
    ASSERT_TRUE(readertest::WaitUntil([&] {
        reader->Read();
        return test::ReadFileBytes(log).find(first) != std::string::npos;
    }));
    clock.Set(1000300);
    ASSERT_TRUE(m_pty.Send(b.text.substr(first.size())));
    ASSERT_TRUE(ReadUntilFix(*reader));
    reader->Close();

    std::string expected = "earlier\n";
    for (const std::string& line : a.lines) {
        expected += "999500: " + line;
    }
    expected += "000250: " + b.lines[0];
    expected += "000300: " + b.lines[1];
    EXPECT_EQ(test::ReadFileBytes(log), expected);
}

TEST_F(SerialReaderTest, WithoutTheLogFolderNoLogIsWrittenAndNoFolderMade) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    EXPECT_FALSE(reader->IsLogOpen());
    ASSERT_TRUE(m_pty.Send(MakeGpsBlock(0, 1000, false).text));
    ASSERT_TRUE(ReadUntilFix(*reader));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "mZelmar" / "NMEALOG"));
}

TEST_F(SerialReaderTest, TheWaitEndsWhenBytesArriveAndIsSkippedOnAHangUp) {
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    std::thread sender([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_pty.Send(MakeGpsBlock(0, 1000, false).text);
    });
    ASSERT_TRUE(reader->PrepareWait());
    const auto start = std::chrono::steady_clock::now();
    reader->WaitForInput(60000);
    const auto waited = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_LT(waited, std::chrono::seconds(30));
    ASSERT_TRUE(ReadUntilFix(*reader));

    // A wait not prepared returns at once; Close after a prepared wait does not hang.
    reader->WaitForInput(60000);
    m_pty.CloseMaster(); // hang-up: readable without bytes
    ASSERT_TRUE(reader->PrepareWait());
    reader->WaitForInput(30);
    reader->Close();
}

TEST_F(SerialReaderTest, APortThatCannotBeOpenedSaysWhyAndNamesTheDevice) {
    test::FakeClock clock(7000);
    std::filesystem::create_directories(m_dir.path() / "mZelmar" / "NMEALOG");
    const std::filesystem::path log = CSerialReader::LogPath();
    const std::string missing = (m_dir.path() / "ttyMissing").string();
    const std::string plain = (m_dir.path() / "plain").string();
    test::WriteFileBytes(plain, "not a device");
    plat::SerialPort holder; // another program that has the receiver
    ASSERT_TRUE(holder.Open(m_pty.Slave())) << holder.ErrorText();

    struct Case {
        std::string path; // empty: the port name maps to no device
        std::string why;
    };
    const Case cases[] = {
        {missing, "Cannot open serial port " + missing + ": No such file or directory"},
        {plain, plain + " is not a serial device"},
        {m_pty.Slave(), "Serial port " + m_pty.Slave() + " is in use by another program"},
        {"", "No serial device is set for port 'COM4:'"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", c.path)) << c.path;
        testing::internal::CaptureStderr();
        auto reader = OpenReader();
        reader->Read(); // a Read before the next try changes nothing
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(reader->IsOpen()) << c.why;
        EXPECT_EQ(reader->GetPercent(), 0) << c.why;
        EXPECT_EQ(reader->GetPortError(), Wide(c.why));
        // Told once in the program's log and in the NMEA log.
        EXPECT_EQ(stderrText, "mZelmar: " + c.why + "\n");
        EXPECT_NE(test::ReadFileBytes(log).find("007000: # " + c.why + "\r\n"), std::string::npos)
            << c.why;
    }

    // The holder lets go: the next try, kReopenMs later, opens the port without a new Open,
    // and the reason is gone.
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", m_pty.Slave()));
    auto reader = OpenReader();
    ASSERT_FALSE(reader->IsOpen());
    holder.Close();
    clock.Advance(CSerialReader::kReopenMs - 1);
    reader->Read();
    EXPECT_FALSE(reader->IsOpen());
    clock.Advance(1);
    reader->Read();
    ASSERT_TRUE(reader->IsOpen());
    EXPECT_EQ(reader->GetPercent(), 100);
    EXPECT_EQ(reader->GetPortError(), L"");
    ASSERT_TRUE(m_pty.Send(MakeGpsBlock(0, 1000, false).text));
    ASSERT_TRUE(ReadUntilFix(*reader));
    EXPECT_NE(test::ReadFileBytes(log).find("# Serial port " + m_pty.Slave() + " is open\r\n"),
              std::string::npos);
}

TEST_F(SerialReaderTest, AnUnpluggedReceiverIsClosedAndReadAgainOnceItIsBack) {
    test::FakeClock clock(20000);
    TryCounter counter;
    std::filesystem::create_directories(m_dir.path() / "mZelmar" / "NMEALOG");
    // The receiver's device as the system names it: the link stands for /dev/ttyUSB0, which
    // goes away with the adapter and comes back as another device.
    const std::filesystem::path device = m_dir.path() / "ttyUSB0";
    PointLink(device, m_pty.Slave());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", device.string()));
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    EXPECT_EQ(counter.Tries(), 1);

    int fixes = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m_pty.Send(MakeGpsBlock(i, 1000, false).text));
        ASSERT_TRUE(ReadUntilFix(*reader));
        reader->ResetPlaneData();
        ++fixes;
    }
    EXPECT_EQ(fixes, 2);

    // Unplugged half way through a block: the device hangs up and its node goes away.
    const GpsBlock half = MakeGpsBlock(2, 1000, false);
    const std::string broken = half.lines[1].substr(0, 20); // "$GPRMC,120002.000,A,"
    ASSERT_TRUE(m_pty.Send(half.lines[0] + broken));
    ASSERT_TRUE(readertest::WaitUntil([&] {
        reader->Read();
        return test::ReadFileBytes(CSerialReader::LogPath()).find(broken) != std::string::npos;
    }));
    ASSERT_FALSE(IsUnknown(reader->GetPlaneData().gpsAltitude));
    m_pty.CloseMaster();
    std::filesystem::remove(device);
    ASSERT_TRUE(readertest::WaitUntil([&] {
        reader->Read();
        return !reader->IsOpen();
    })) << "the port is still taken as open";
    EXPECT_EQ(reader->GetPercent(), 0);
    EXPECT_FALSE(reader->IsFixReady());
    EXPECT_FALSE(reader->PrepareWait()); // no port to wait on: the thread sleeps instead
    EXPECT_EQ(reader->GetPortError(),
              Wide("Lost serial port " + device.string() + ": Input/output error"));
    EXPECT_TRUE(IsUnknown(reader->GetPlaneData().gpsAltitude)); // the half block is gone

    // While the device is missing, its path is looked at, never opened.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(CSerialReader::kReopenMs);
        reader->Read();
    }
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_EQ(counter.Tries(), 1);

    // Plugged in again: a new device under the same name, opened on the next try.
    PtyPair replugged;
    ASSERT_TRUE(replugged.Ok());
    PointLink(device, replugged.Slave());
    clock.Advance(CSerialReader::kReopenMs - 1);
    reader->Read();
    EXPECT_FALSE(reader->IsOpen());
    clock.Advance(1);
    reader->Read();
    ASSERT_TRUE(reader->IsOpen());
    EXPECT_EQ(counter.Tries(), 2);
    EXPECT_EQ(reader->GetPercent(), 100);
    EXPECT_EQ(reader->GetPortError(), L"");
    for (int i = 3; i < 6; ++i) {
        const GpsBlock block = MakeGpsBlock(i, 1000, false);
        ASSERT_TRUE(replugged.Send(block.text));
        ASSERT_TRUE(ReadUntilFix(*reader));
        EXPECT_DOUBLE_EQ(reader->GetPlaneData().time, block.time);
        EXPECT_NEAR(reader->GetPlaneData().gpsAltitude, block.gpsAltitude, 1e-9);
        reader->ResetPlaneData();
        ++fixes;
    }
    EXPECT_EQ(fixes, 5);

    // The NMEA log tells the loss where it broke the device's line, and the return.
    const std::string text = test::ReadFileBytes(CSerialReader::LogPath());
    const std::string lost = "020000: " + broken + "\r\n020000: # Lost serial port " +
                             device.string() + ": Input/output error\r\n";
    EXPECT_NE(text.find(lost), std::string::npos) << text;
    EXPECT_NE(text.find(": # Serial port " + device.string() + " is open\r\n"), std::string::npos)
        << text;

    // Closed by the program, the port is not tried again.
    reader->Close();
    clock.Advance(CSerialReader::kReopenMs);
    reader->Read();
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_EQ(counter.Tries(), 2);
}

TEST_F(SerialReaderTest, AWriteToAGoneDeviceFailsAndThePortIsClosedOnTheNextRead) {
    test::FakeClock clock(1000);
    auto reader = OpenReader();
    ASSERT_TRUE(reader->IsOpen());
    m_pty.CloseMaster();
    const std::uint8_t command[] = {'$', 'P', '\r', '\n'};
    EXPECT_FALSE(reader->Write(command, 4));
    reader->Read();
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_EQ(reader->GetPercent(), 0);
    EXPECT_EQ(reader->GetPortError(),
              Wide("Lost serial port " + m_pty.Slave() + ": Input/output error"));
}

} // namespace
