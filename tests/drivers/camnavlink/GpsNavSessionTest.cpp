/*
 * Tests two layers of the recorder link without real time passing. The session tests run the whole
 * link against the emulated recorder and compare return codes with what the recorder saw: its
 * commands, block sendings and line speed. The port tests put a scripted line under the serial
 * port, so that each poll's result and the milliseconds spent can be counted exactly. In both, a
 * raw pointer to the inner port is kept before ownership passes on, so that the test can still
 * steer it.
 */
#include "drivers/camnavlink/GpsNavSession.h"
#include "drivers/common/CamSerialPort.h"
#include "support/FakeClock.h"
#include "support/emulators/GpsNavEmulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// The GPS-NAV link against the emulated recorder on a fake clock (block mode, checks, retries),
// and the Cambridge serial port's time-outs and codes against a scripted line.

namespace {

using test::GpsNavEmulator;

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    return b;
}

// Builds a session over the emulated recorder but does not connect it, so each test calls Connect
// itself.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        auto port = std::make_unique<test::ModelDriverPort>(m_recorder);
        m_port = port.get();
        m_session = std::make_unique<camnav::CGpsNavSession>(std::move(port));
    }
    // Counts exact matches among the commands the recorder received, which is how the tests see
    // retries.
    int Count(const std::string& command) const {
        int n = 0;
        for (const std::string& c : m_recorder.Commands()) {
            n += c == command ? 1 : 0;
        }
        return n;
    }

    test::FakeClock m_clock;
    // Declared before m_session and so destroyed after it: the session's port is built on this
    // recorder.
    GpsNavEmulator m_recorder;
    // Not owned: the port belongs to m_session, and this pointer is good for as long as the
    // session keeps it.
    test::ModelDriverPort* m_port = nullptr;
    std::unique_ptr<camnav::CGpsNavSession> m_session;
};

TEST_F(SessionTest, ConnectLeavesTheLineAtTextSpeed) {
    ASSERT_EQ(m_session->Connect(L"COM1:", 4800), 0);
    EXPECT_EQ(m_recorder.LineBaud(), 4800);
    EXPECT_FALSE(m_recorder.InBlockMode());
    EXPECT_EQ(m_session->Port().ReadTimeoutMs(), 200);
    // With no port present the same call ends in -3.
    m_port->SetPresent({});
    EXPECT_EQ(m_session->Connect(L"COM1:", 4800), -3);
}

TEST_F(SessionTest, ARefusedTableKeepsTheLineAtTextSpeed) {
    ASSERT_EQ(m_session->Connect(L"COM1:", 4800), 0);
    m_recorder.SetFaults({.refuseTables = {130}});
    // Starts with three bytes to show that a refused table empties the output. A refusal is no
    // error: the call returns 0.
    std::vector<std::uint8_t> table{1, 2, 3};
    EXPECT_EQ(m_session->ReadBlocks(130, table, 250000), 0);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(m_recorder.LineBaud(), 4800);
    EXPECT_EQ(m_session->Port().Baud(), 4800);
}

TEST_F(SessionTest, ATableIsReadInBlocksOf1024) {
    // 32 bytes of name and 2468 of records: 2500 bytes, read as 1024, 1024 and 452.
    std::vector<std::vector<std::uint8_t>> records(2468 / 4, std::vector<std::uint8_t>(4, 0x5A));
    m_recorder.SetWaypointDatabase("DB", records, 4, 32);
    ASSERT_EQ(m_session->Connect(L"COM1:", 4800), 0);
    std::vector<int> reports;
    // The callback returns 0 each time and records just the first of its two values.
    m_session->SetProgress([&reports](int value, int) {
        reports.push_back(value);
        return 0;
    });
    m_session->SetProgressCode(3003);
    std::vector<std::uint8_t> table;
    ASSERT_EQ(m_session->ReadBlocks(130, table, 250000), 0);
    EXPECT_EQ(table.size(), 2500u);
    EXPECT_EQ(m_recorder.BlockSendings(), 3);
    // Percentages are rounded down: 1024 of 2500 bytes is 40.96 and gives 40, 2048 gives 81, and
    // the last block gives 100.
    EXPECT_EQ(reports, (std::vector<int>{40, 81, 100}));
    EXPECT_EQ(m_recorder.LineBaud(), 4800);
    EXPECT_FALSE(m_recorder.InBlockMode());
    // Longer than the room it goes to: not read at all.
    EXPECT_EQ(m_session->ReadBlocks(130, table, 2499), -1000);
    EXPECT_EQ(m_recorder.BlockSendings(), 3);
}

TEST_F(SessionTest, ADamagedBlockIsAskedAgainThenFails) {
    m_recorder.AddLog(Pattern(1500), {});
    ASSERT_EQ(m_session->Connect(L"COM1:", 4800), 0);
    m_recorder.SetFaults({.badBlockSum = true});
    std::vector<std::uint8_t> log;
    ASSERT_EQ(m_session->ReadBlocks(1, log, 250000), 0);
    EXPECT_EQ(log, Pattern(1500));
    EXPECT_EQ(m_recorder.BlockSendings(), 4); // each of the two blocks twice

    // A repeat cannot help against a cut block, so the session gives up after three sendings. The
    // output is then empty and the line is back at 4800.
    m_recorder.SetFaults({.cutBlockAfter = 10});
    const int before = m_recorder.BlockSendings();
    EXPECT_EQ(m_session->ReadBlocks(1, log, 250000), -20);
    EXPECT_EQ(m_recorder.BlockSendings() - before, 3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m_recorder.LineBaud(), 4800);
}

TEST_F(SessionTest, AnAnswerFailingItsCheckThreeTimesIsMinus12) {
    ASSERT_EQ(m_session->Connect(L"COM1:", 4800), 0);
    m_recorder.SetFaults({.badCheck = true});
    std::vector<std::uint8_t> payload;
    EXPECT_EQ(m_session->SingleLetterRead('x', payload), -12);
    // Three tries in all, not one and three repeats. The recorder lists commands without their
    // line end, so "D,0" is counted below although "D,0\r" was sent.
    EXPECT_EQ(Count("x"), 3);
    EXPECT_EQ(m_session->TextCommand("D,0\r"), -12);
    EXPECT_EQ(Count("D,0"), 3);
    m_recorder.SetFaults({.silent = true});
    // No answer at all has its own code, -20, apart from the -12 for an answer that fails its
    // check.
    EXPECT_EQ(m_session->SingleLetterRead('x', payload), -20);
}

TEST_F(SessionTest, TheLogDirectoryIsCheckedByItsXor) {
    m_recorder.AddLog(Pattern(30),
                      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF});
    ASSERT_EQ(m_session->Connect(L"COM1:", 4800), 0);
    std::vector<std::uint8_t> directory;
    ASSERT_EQ(m_session->ReadLogDirectory(directory), 0);
    EXPECT_EQ(directory.size(), 12u);
    // The read time-out after the directory read is the same 200 ms as after connecting.
    EXPECT_EQ(m_session->Port().ReadTimeoutMs(), 200);
}

// A line that answers from a script: each poll of the port gives the next chunk (empty: no
// bytes yet), and a read of -1 fails it.
class ScriptPort final : public drv::CDriverPort {
public:
    // Each read uses up one entry, and an empty queue means a line that stays silent.
    std::deque<int> chunks; // byte count per poll, -1 failure
    std::vector<int> bauds;
    std::size_t written = 0;
    bool writeFails = false;
    bool open = false;
    int opens = 0;

    bool Open(const std::wstring& name) override {
        ++opens;
        // The assignment is the result too: a name other than COM1: leaves the line marked closed.
        // The attempt is counted either way.
        return open = name == L"COM1:";
    }
    bool SetBaud(int baud) override {
        bauds.push_back(baud);
        // 1234 stands for a speed the line refuses. It is recorded in bauds before the refusal.
        return open && baud != 1234;
    }
    // The byte is counted when the line is open and not told to fail, and the new count, being
    // above zero, makes the result true.
    bool WriteByte(std::uint8_t) override { return open && !writeFails && ++written; }
    int ReadByte(std::uint8_t&) override { return 0; }
    bool Flush() override { return open; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    int InputCount() override { return 0; }
    int Read(std::uint8_t* buf, std::size_t n) override {
        if (!open) {
            return -1;
        }
        if (chunks.empty()) {
            return 0;
        }
        const int chunk = chunks.front();
        chunks.pop_front();
        if (chunk < 0) {
            return -1;
        }
        // A chunk larger than the buffer is cut to n and its rest is lost, as the entry has
        // already been removed.
        const auto count = std::min(static_cast<std::size_t>(chunk), n);
        std::fill_n(buf, count, std::uint8_t{0xAA});
        return static_cast<int>(count);
    }
};

struct SerialFixture {
    explicit SerialFixture(drv::CCamSerialPort::Options options = {}) {
        auto p = std::make_unique<ScriptPort>();
        // Taken before the move, since the serial port owns the scripted line afterwards.
        line = p.get();
        port = std::make_unique<drv::CCamSerialPort>(std::move(p), options);
    }
    ScriptPort* line = nullptr;
    std::unique_ptr<drv::CCamSerialPort> port;
};

TEST(CamSerialPort, ReadWaitsForTheConstantPlusTwoMillisecondsPerByte) {
    test::FakeClock clock(0xFFFFFF00u); // across the tick counter's wrap
    SerialFixture f;
    ASSERT_EQ(f.port->Open(L"COM1:", 4800, 200), 0);
    EXPECT_EQ(f.line->bauds, std::vector<int>{4800});
    std::uint8_t buf[10];
    std::size_t count = 99;
    const std::uint32_t start = clock.Now();
    EXPECT_EQ(f.port->Read(buf, 10, count), 0);
    EXPECT_EQ(count, 0u);
    // 200 ms constant plus 2 ms for each of 10 bytes. The unsigned difference stays right even if
    // the counter wraps in between.
    EXPECT_EQ(clock.Now() - start, 220u);

    // Bytes that come in chunks are collected; the read ends as soon as all are there.
    f.line->chunks = {0, 3, 0, 0, 7};
    const std::uint32_t again = clock.Now();
    EXPECT_EQ(f.port->Read(buf, 10, count), 0);
    EXPECT_EQ(count, 10u);
    // The fifth poll completes the 10 bytes after four that did not, which fits a wait of 1 ms
    // after each of those.
    EXPECT_EQ(clock.Now() - again, 4u);

    f.line->chunks = {2, -1};
    EXPECT_EQ(f.port->Read(buf, 10, count), -20);
    // A failure in mid-read still reports the two bytes that had arrived.
    EXPECT_EQ(count, 2u);
}

TEST(CamSerialPort, CodesOfTheGpsNavAndOfCamLogLink) {
    test::FakeClock clock;
    SerialFixture gpsNav;
    // The same calls run on both option sets. What differs is the code for using a closed port: -7
    // throughout, or a separate code for each operation.
    SerialFixture camLog({.keepSameName = true, .closedIsMinus7 = true});
    std::uint8_t byte = 1;
    std::size_t count = 0;
    for (SerialFixture* f : {&gpsNav, &camLog}) {
        const bool minus7 = f == &camLog;
        EXPECT_EQ(f->port->Open(L"COM9:", 4800, 200), -3);
        // A refused speed while opening is -2 and leaves the port closed, whereas the same refusal
        // in SetBaud on an open port is -3.
        EXPECT_EQ(f->port->Open(L"COM1:", 1234, 200), -2);
        EXPECT_FALSE(f->port->IsOpen());
        EXPECT_EQ(f->port->Write(&byte, 1), minus7 ? -7 : -8);
        EXPECT_EQ(f->port->Read(&byte, 1, count), minus7 ? -7 : -20);
        EXPECT_EQ(f->port->SetBaud(9600), minus7 ? -7 : -3);
        EXPECT_EQ(f->port->SetReadTimeout(100), minus7 ? -7 : -1);

        ASSERT_EQ(f->port->Open(L"COM1:", 4800, 200), 0);
        EXPECT_EQ(f->port->Write(&byte, 0), 0);
        EXPECT_EQ(f->port->Write(&byte, 1), 0);
        f->line->writeFails = true;
        // On an open port a failing line gives -8 under both option sets, so -7 is kept for a
        // closed one.
        EXPECT_EQ(f->port->Write(&byte, 1), -8);
        f->line->writeFails = false;
        // A baud change waits 50 ms; a failed one closes the port.
        clock.ClearSleeps();
        EXPECT_EQ(f->port->SetBaud(57600), 0);
        EXPECT_EQ(clock.Sleeps(), std::vector<std::uint32_t>{50});
        EXPECT_EQ(f->port->Baud(), 57600);
        EXPECT_EQ(f->port->SetBaud(1234), -3);
        EXPECT_FALSE(f->port->IsOpen());
    }
}

TEST(CamSerialPort, TheSameNameKeepsThePortWhenAsked) {
    test::FakeClock clock;
    SerialFixture keep({.keepSameName = true});
    SerialFixture reopen;
    for (SerialFixture* f : {&keep, &reopen}) {
        ASSERT_EQ(f->port->Open(L"COM1:", 4800, 200), 0);
        ASSERT_EQ(f->port->Open(L"COM1:", 19200, 300), 0);
        // With keepSameName the line is opened once for both calls, but the new speed and time-out
        // are taken over all the same.
        EXPECT_EQ(f->line->opens, f == &keep ? 1 : 2);
        EXPECT_EQ(f->port->ReadTimeoutMs(), 300);
        EXPECT_EQ(f->port->Baud(), 19200);
        // Another name closes the port first.
        EXPECT_EQ(f->port->Open(L"COM9:", 4800, 200), -3);
        // The failed open does not fall back to COM1:, so after -3 the port is closed even with
        // keepSameName.
        EXPECT_FALSE(f->port->IsOpen());
    }
}

} // namespace
