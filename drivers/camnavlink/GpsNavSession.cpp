/*
 * Carries the serial dialogue with the recorder: text commands with checked answers at one speed,
 * and tables sent as checksummed blocks at another. Exchange is the base, clearing the port,
 * writing a command and wanting an answer of a given length; the methods above it add retries,
 * mode changes and checks. A table is read by EnterBlockMode, QueryLength, ReadData and
 * EndBlockMode in that order, and the last step is due after a failure too, or the port stays at
 * the block speed. The configuration and waypoint list are stored after a successful read and
 * serve later calls until they are replaced or dropped, at the latest by Close.
 */
#include "drivers/camnavlink/GpsNavSession.h"

#include "drivers/common/DriverInterface.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <string>

namespace camnav {

namespace {

// Counts the first attempt as well. Nested calls multiply it: UploadMode can make 3 rounds of up
// to 3 breaks, so 9 break exchanges in all.
constexpr int kTries = 3;
constexpr std::uint8_t kBreakByte = 0x03;
constexpr std::uint8_t kNextBlock = 0x11;
constexpr std::uint8_t kRepeatBlock = 0x07;
constexpr std::uint8_t kEndBlocks = 0x1B;
constexpr std::uint32_t kCommandPauseMs = 100;
constexpr std::size_t kMaxDirectory = 1024;

std::span<const std::uint8_t> Bytes(std::string_view text) {
    // Just a view of the caller's text, which has to live until the exchange is over.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

CGpsNavSession::CGpsNavSession(std::unique_ptr<drv::CDriverPort> port) : m_port(std::move(port)) {}

int CGpsNavSession::Report(int value, int code) {
    // Without a callback the answer is 0, which is not a cancel, so transfers run on.
    return m_progress ? m_progress(value, code) : 0;
}

int CGpsNavSession::Exchange(std::span<const std::uint8_t> command,
                             std::vector<std::uint8_t>& answer, std::size_t expected,
                             std::uint32_t pauseMs) {
    answer.clear();
    // Bytes left over from an earlier exchange would otherwise be counted as the beginning of this
    // answer.
    m_port.Clear();
    int result = m_port.Write(command.data(), command.size());
    if (result != drv::kOk) {
        return drv::kWriteFailed;
    }
    if (pauseMs != 0) {
        plat::SleepMs(pauseMs);
    }
    answer.resize(expected);
    std::size_t count = 0;
    result = m_port.Read(answer.data(), expected, count);
    // Cut to what really came, also when that is too little: EnterBlockMode judges by this size
    // whether the recorder refused.
    answer.resize(count);
    if (result != drv::kOk || count < expected) {
        return drv::kShortAnswer;
    }
    return drv::kOk;
}

int CGpsNavSession::Exchange(std::string_view command, std::vector<std::uint8_t>& answer,
                             std::size_t expected, std::uint32_t pauseMs) {
    return Exchange(Bytes(command), answer, expected, pauseMs);
}

int CGpsNavSession::Break(int n) {
    // The number of break bytes is held between 1 and 5, so Break(0) still sends one.
    const std::vector<std::uint8_t> command(static_cast<std::size_t>(std::clamp(n, 1, 5)),
                                            kBreakByte);
    std::vector<std::uint8_t> answer;
    int result = drv::kShortAnswer;
    for (int i = 0; i < kTries; ++i) {
        result = Exchange(command, answer, kBreakAnswer);
        if (result == drv::kOk) {
            break;
        }
    }
    return result;
}

int CGpsNavSession::UploadMode() {
    std::vector<std::uint8_t> answer;
    int result = drv::kShortAnswer;
    for (int i = 0; i < kTries; ++i) {
        result = Break(1);
        if (result == drv::kOk) {
            result = Exchange("upl 1\r", answer, kUploadAnswer);
        }
        if (result == drv::kOk) {
            // Gives the recorder time before the first read command. DownloadMode has no such
            // pause because TextCommand sleeps before each send.
            plat::SleepMs(kCommandPauseMs);
            return drv::kOk;
        }
    }
    return result;
}

int CGpsNavSession::DownloadMode() {
    std::vector<std::uint8_t> answer;
    int result = drv::kShortAnswer;
    for (int i = 0; i < kTries; ++i) {
        result = Break(1);
        if (result == drv::kOk) {
            result = Exchange("dow 1\r", answer, kDownloadAnswer);
        }
        if (result == drv::kOk) {
            return drv::kOk;
        }
    }
    return result;
}

// The first try counts on the caller having set the recorder's mode; the later ones send a break
// and enter download mode themselves. The result is that of the last try.
int CGpsNavSession::TextCommand(std::string_view text, std::uint32_t pauseMs) {
    const std::uint8_t check = CommandXor(text);
    std::vector<std::uint8_t> answer;
    int result = drv::kShortAnswer;
    for (int i = 0; i < kTries; ++i) {
        if (i > 0) {
            Break(1);
            DownloadMode();
        }
        plat::SleepMs(kCommandPauseMs);
        result = Exchange(text, answer, kTextCommandAnswer, pauseMs);
        if (result == drv::kOk) {
            if (GpsNavAnswerOk(answer, check)) {
                plat::SleepMs(kCommandPauseMs);
                return drv::kOk;
            }
            // The answer had the right length but failed its check, which is told apart from a
            // short one and retried like it.
            result = drv::kNoAnswer;
        }
    }
    return result;
}

// The common path of the framed reads. The payload is what follows the frame's first kFramePayload
// bytes, and it stays empty unless kOk is returned.
int CGpsNavSession::Checked(std::string_view command, std::uint8_t commandXor, std::size_t length,
                            std::vector<std::uint8_t>& payload, bool uploadBetweenTries) {
    payload.clear();
    std::vector<std::uint8_t> answer;
    int result = drv::kShortAnswer;
    for (int i = 0; i < kTries; ++i) {
        if (i > 0 && uploadBetweenTries) {
            Break(1);
            UploadMode();
        }
        result = Exchange(command, answer, length);
        if (result == drv::kOk) {
            if (GpsNavAnswerOk(answer, commandXor)) {
                payload.assign(answer.begin() + static_cast<std::ptrdiff_t>(kFramePayload),
                               answer.end());
                return drv::kOk;
            }
            result = drv::kNoAnswer;
        }
    }
    return result;
}

int CGpsNavSession::SingleLetterRead(char letter, std::vector<std::uint8_t>& payload) {
    // A letter without a known answer length is refused before anything is sent.
    const std::size_t length = SingleLetterAnswerLength(letter);
    if (length == 0) {
        payload.clear();
        return drv::kFailed;
    }
    const char command[] = {letter, '\r'};
    // The check value covers the letter alone, without the carriage return that is sent after it.
    return Checked(std::string_view(command, 2), CommandXor(std::string_view(&letter, 1)), length,
                   payload, true);
}

int CGpsNavSession::ReadRecorderData(std::vector<std::uint8_t>& payload) {
    return Checked("b 128\r\n", CommandXor("b 128"), kRecorderDataAnswer, payload, true);
}

// Returns 1 once block mode is on and the port has changed speed, 0 when the recorder refuses the
// table, and otherwise an error. Here a short answer is the good sign, so kShortAnswer from the
// exchange is not treated as a failure.
int CGpsNavSession::EnterBlockMode(int table) {
    int result = Break(1);
    if (result == drv::kOk) {
        result = UploadMode();
    }
    if (result != drv::kOk) {
        return result;
    }
    const std::string command = "b " + std::to_string(table) + "\r\n";
    std::vector<std::uint8_t> answer;
    result = Exchange(command, answer, kBlockModeAnswer);
    if (result == drv::kWriteFailed) {
        return result;
    }
    if (answer.size() >= kBlockModeAnswer) {
        // Still talking at 4800: the recorder has no such table.
        return 0;
    }
    if (!m_port.IsOpen()) {
        return drv::kShortAnswer;
    }
    result = m_port.SetBaud(kBlockBaud);
    return result == drv::kOk ? 1 : result;
}

int CGpsNavSession::QueryLength(std::uint32_t& length) {
    length = 0;
    static constexpr std::uint8_t kQuery[] = {kBreakByte, kBreakByte};
    std::vector<std::uint8_t> answer;
    const int result = Exchange(kQuery, answer, kLengthAnswer);
    if (result != drv::kOk) {
        return result;
    }
    // The expected check is the XOR of the two command bytes, 0x03 ^ 0x03 = 0.
    if (!GpsNavAnswerOk(answer, kBreakByte ^ kBreakByte)) {
        return drv::kNoAnswer;
    }
    length = LengthFromAnswer(answer);
    return drv::kOk;
}

int CGpsNavSession::ReadData(std::span<std::uint8_t> out, int scale, int code) {
    const std::size_t total = out.size();
    std::size_t done = 0;
    std::vector<std::uint8_t> block;
    for (const std::size_t size : BlockSizes(total)) {
        int result = drv::kShortAnswer;
        for (int i = 0; i < kTries; ++i) {
            // A retry asks for the same block again. Asking for the next one would lose the bad
            // block and shift the data after it in the output.
            const std::uint8_t command[] = {kBreakByte, i == 0 ? kNextBlock : kRepeatBlock};
            // A block arrives with 2 bytes more than its data; the sum is checked over the whole
            // block, but just the data is copied.
            result = Exchange(command, block, size + 2);
            if (result == drv::kOk) {
                if (GpsNavBlockSumOk(block)) {
                    break;
                }
                result = drv::kNoAnswer;
            }
        }
        if (result != drv::kOk) {
            return result;
        }
        std::copy_n(block.begin(), size, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += size;
        if (code != 0 && total != 0) {
            // Multiplied in 64 bits so that a long table cannot overflow; 512 of 2048 bytes at
            // scale 30 give 7. A code of 0 turns the reports off.
            const auto value = static_cast<int>(static_cast<std::uint64_t>(done) *
                                                static_cast<std::uint64_t>(scale) / total);
            if (Report(value, code) == drv::kCancelled) {
                return drv::kCancelled;
            }
        }
    }
    return drv::kOk;
}

void CGpsNavSession::EndBlockMode() {
    if (!m_port.IsOpen()) {
        return;
    }
    // Sets the block speed first, so the end command goes out at that speed whatever the port used
    // before. This lets callers run it again after ReadBlocks has already ended the mode.
    if (m_port.SetBaud(kBlockBaud) != drv::kOk) {
        return;
    }
    static constexpr std::uint8_t kEnd[] = {kBreakByte, kEndBlocks};
    m_port.Write(kEnd, sizeof kEnd);
    m_port.SetBaud(kTextBaud);
}

// A table the recorder refuses comes back as 0, the same as kOk, with data empty, so callers have
// to look at the size to notice it.
int CGpsNavSession::ReadBlocks(int table, std::vector<std::uint8_t>& data, std::size_t maxLength) {
    data.clear();
    int result = EnterBlockMode(table);
    if (result <= 0) {
        return result;
    }
    std::uint32_t length = 0;
    result = QueryLength(length);
    if (result == drv::kOk && length > std::min(maxLength, kMaxTable)) {
        // Announced, but more than the driver has room for: nothing is read.
        result = drv::kNoMemory;
    }
    if (result == drv::kOk) {
        data.resize(length);
        const int scale = m_progressCode == drv::kOpFlightDownload ? 70 : 100;
        result = ReadData(data, scale, m_progressCode);
    }
    EndBlockMode();
    if (result != drv::kOk) {
        // No partial table is handed out: data is either complete or empty.
        data.clear();
    }
    return result;
}

int CGpsNavSession::Connect(const std::wstring& port, int baud) {
    // Drops the port and what was remembered from the recorder connected before.
    Close();
    int result = m_port.Open(port, baud, kReadTimeoutMs);
    if (result == drv::kOk) {
        result = Break(1);
    }
    if (result == drv::kOk) {
        // Changes to the block speed and back, so the second break has to show that the recorder
        // still answers at the text speed. The port is tested in between because it may no longer
        // be open.
        EndBlockMode();
        result = m_port.IsOpen() ? Break(1) : drv::kShortAnswer;
    }
    if (result != drv::kOk) {
        m_port.Close();
    }
    return result;
}

void CGpsNavSession::Close() {
    m_port.Close();
    // What was read belongs to this connection; the next one may find another recorder on the
    // port.
    m_config = {};
    m_configRecord.clear();
    m_waypoints.reset();
}

int CGpsNavSession::ReadConfiguration() {
    int result = Break(4);
    if (result == drv::kOk) {
        result = UploadMode();
    }
    std::vector<std::uint8_t> payload;
    if (result == drv::kOk) {
        result = SingleLetterRead('x', payload);
    }
    if (result != drv::kOk) {
        return result;
    }
    CGpsNavConfig config;
    if (!ParseConfiguration(payload, config)) {
        return drv::kShortAnswer;
    }
    // Stored after the parse succeeded, so a failed read leaves the earlier configuration in
    // place. The raw record is then cut, or filled with zeros, to its fixed size.
    m_config = config;
    payload.resize(kConfigRecordSize);
    m_configRecord = std::move(payload);
    return drv::kOk;
}

int CGpsNavSession::ReadWaypointList() {
    int result = Break(5);
    if (result == drv::kOk) {
        result = UploadMode();
    }
    std::vector<std::uint8_t> payload;
    if (result == drv::kOk) {
        // The database information has to come before the table, since decoding the table depends
        // on it.
        result = SingleLetterRead('c', payload);
    }
    if (result != drv::kOk) {
        return result;
    }
    CGpsNavDbInfo info;
    if (!ParseDatabaseInfo(payload, info)) {
        return drv::kShortAnswer;
    }
    if (info.count > kMaxRecorderWaypoints) {
        // A database that is too large drops the remembered list, whereas the other failures in
        // this method leave the earlier list as it was.
        m_waypoints.reset();
        return drv::kLink19;
    }
    std::vector<std::uint8_t> table;
    result = ReadBlocks(kWaypointTable, table, kMaxTable);
    // A refused table gives 0 and passes on to the test for an empty table below.
    if (result < 0) {
        return result;
    }
    CGpsNavDatabase db;
    if (table.empty()) {
        // Refused: a recorder without a database has no waypoints to give.
        if (info.count != 0) {
            return drv::kNoAnswer;
        }
    } else {
        switch (DecodeWaypointDatabase(table, info, db)) {
        case DbResult::Ok:
            break;
        case DbResult::TooMany:
            m_waypoints.reset();
            return drv::kLink19;
        case DbResult::Short:
            return drv::kNoAnswer;
        }
    }
    m_waypoints = std::move(db);
    return drv::kOk;
}

// Reads in two steps: "b 129" brings the length and check byte of the directory, and "b" then
// brings the directory itself. Each try starts over with a break and upload mode, and directory is
// empty on failure.
int CGpsNavSession::ReadLogDirectory(std::vector<std::uint8_t>& directory) {
    directory.clear();
    Break(5);
    if (Break(1) != drv::kOk || UploadMode() != drv::kOk) {
        return drv::kFailed;
    }
    int result = drv::kShortAnswer;
    std::vector<std::uint8_t> answer;
    for (int i = 0; i < kTries; ++i) {
        result = Break(1);
        if (result == drv::kOk) {
            result = UploadMode();
        }
        if (result != drv::kOk) {
            continue;
        }
        m_port.SetReadTimeout(kDirectoryTimeoutMs);
        result = Exchange("b 129\r\n", answer, kDirectoryLengthAnswer);
        if (result == drv::kOk && !GpsNavAnswerOk(answer, CommandXor("b 129"))) {
            result = drv::kNoAnswer;
        }
        if (result == drv::kOk) {
            // The length is stored high byte first: 0x01 and 0x40 give 256 + 64 = 320.
            const std::size_t length = static_cast<std::size_t>(answer[3]) << 8 | answer[4];
            const std::uint8_t check = answer[5];
            const std::size_t wanted = std::min(length, kMaxDirectory);
            result = Exchange("b\r\n", directory, wanted);
            // A directory longer than the driver reads cannot be checked whole.
            if (result == drv::kOk && length <= kMaxDirectory && XorBytes(directory) != check) {
                result = drv::kNoAnswer;
            }
        }
        // Set back on success and failure alike, before the loop can return or try again, so that
        // later exchanges do not run with the directory's timeout.
        m_port.SetReadTimeout(kReadTimeoutMs);
        if (result == drv::kOk) {
            return drv::kOk;
        }
        directory.clear();
    }
    return result;
}

} // namespace camnav
