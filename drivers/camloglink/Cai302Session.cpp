#include "drivers/camloglink/Cai302Session.h"

#include "drivers/common/DestinationCheck.h"
#include "drivers/common/DriverInterface.h"
#include "navdata/igc/Declaration.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <utility>

namespace cai {

namespace {

// Pauses the recorder needs: before every command, after a baud change, between flight blocks.
constexpr std::uint32_t kBeforeCommandMs = 10;
constexpr std::uint32_t kAfterBaudMs = 20;
constexpr std::uint32_t kBetweenBlocksMs = 5;

// Progress of the directory read: block b is reported as 9 + 13 b.
constexpr int kDirectoryProgressBase = 9;
constexpr int kDirectoryProgressStep = 13;
// Progress of a declaration write: point i is reported as 10 i.
constexpr int kDeclarationProgressStep = 10;

drv::CCamSerialPort::Options LinkOptions() {
    drv::CCamSerialPort::Options options;
    options.keepSameName = true;
    options.closedIsMinus7 = true;
    return options;
}

std::string Narrow(std::wstring_view text) {
    return plat::WideToAnsi(std::wstring(text));
}

// How the pilot and the glider record are read: in upload mode, first the record's length R,
// then the record of that length.
template <typename Record> struct SizedRecordReading {
    std::string_view lengthCommand;
    std::size_t lengthAnswerLength;
    std::optional<int> (*parseLength)(std::span<const std::uint8_t> answer);
    std::string_view recordCommand;
    std::size_t (*recordAnswerLength)(int recordLength);
    bool (*parseRecord)(std::span<const std::uint8_t> answer, int recordLength, Record& record);
};

constexpr SizedRecordReading<CaiPilotRecord> kPilotReading{
    kPilotLengthCommand, kPilotLengthAnswerLength, ParsePilotRecordLength,
    kPilotRecordCommand, PilotRecordAnswerLength,  ParsePilotRecord};
constexpr SizedRecordReading<CaiGliderRecord> kGliderReading{
    kGliderLengthCommand, kGliderLengthAnswerLength, ParseGliderRecordLength,
    kGliderRecordCommand, GliderRecordAnswerLength,  ParseGliderRecord};

template <typename Record>
int ReadSizedRecord(CCai302Session& session, const SizedRecordReading<Record>& reading,
                    Record& record) {
    int result = session.CaiUploadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    result = session.CaiCommand(reading.lengthCommand, answer, reading.lengthAnswerLength);
    if (result != drv::kOk) {
        return result;
    }
    const std::optional<int> length = reading.parseLength(answer);
    if (!length) {
        return drv::kNoAnswer;
    }
    result = session.CaiCommand(reading.recordCommand, answer, reading.recordAnswerLength(*length));
    if (result != drv::kOk) {
        return result;
    }
    return reading.parseRecord(answer, *length, record) ? drv::kOk : drv::kNoAnswer;
}

// A record's write command in download mode.
int WriteRecord(CCai302Session& session, const std::string& command) {
    const int result = session.CaiDownloadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    return session.CaiCommand(command, answer, kWriteAnswerLength);
}

} // namespace

CCai302Session::CCai302Session(std::unique_ptr<drv::CDriverPort> port)
    : m_port(std::move(port), LinkOptions()) {}

CCai302Session::~CCai302Session() = default;

// ---- link ------------------------------------------------------------------------------------

bool CCai302Session::CaiReportProgress(int value) {
    if (value >= 0) {
        m_lastProgress = value;
    }
    if (!m_progress) {
        return true;
    }
    return m_progress(m_lastProgress, drv::kProgressPosition) != drv::kCancelled;
}

int CCai302Session::CaiTransact(std::string_view command, std::uint8_t* answer, std::size_t n,
                                std::size_t& count, int timeoutMs) {
    count = 0;
    plat::SleepMs(kBeforeCommandMs);
    m_port.Clear();
    const int written =
        m_port.Write(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
    if (!CaiReportProgress(-1)) {
        return drv::kCancelled;
    }
    if (written != drv::kOk || answer == nullptr || n == 0) {
        return written;
    }
    const std::uint32_t wait = timeoutMs > 0 ? static_cast<std::uint32_t>(timeoutMs) : 0;
    const std::uint32_t start = plat::TickCount();
    // Unsigned difference: right across the tick counter's wrap.
    while (plat::TickCount() - start <= wait) {
        std::size_t got = 0;
        const int read = m_port.Read(answer + count, n - count, got);
        if (read != drv::kOk) {
            return read;
        }
        count += got;
        if (count >= n) {
            return drv::kOk;
        }
        plat::SleepMs(1);
    }
    return drv::kShortAnswer;
}

int CCai302Session::CaiSendBreak(int k) {
    m_port.Clear();
    const std::string command(static_cast<std::size_t>(std::max(k, 1)),
                              static_cast<char>(kBreakByte));
    std::uint8_t prompt[kBreakAnswerLength];
    int result = drv::kOk;
    for (int i = 0; i < kTries; ++i) {
        std::size_t count = 0;
        result = CaiTransact(command, prompt, sizeof prompt, count, kShortTimeoutMs);
        if (result == drv::kOk || result == drv::kCancelled) {
            break;
        }
    }
    return result;
}

int CCai302Session::CaiSetBaud(int baud) {
    const int code = CaiBaudCode(baud);
    if (code == kBaudWithoutCode) {
        return kBaudWithoutCode;
    }
    // The break only wakes the recorder: its answer does not matter, the host's cancel does.
    if (CaiSendBreak(1) == drv::kCancelled) {
        return drv::kCancelled;
    }
    std::size_t count = 0;
    const int result = CaiTransact(CaiBaudCommand(code), nullptr, 0, count, kShortTimeoutMs);
    plat::SleepMs(kAfterBaudMs);
    return result;
}

int CCai302Session::CaiConnect(const std::wstring& port, int baud) {
    CaiClose();
    m_portName = port;
    m_baud = baud;
    int result = m_port.Open(port, kTalkBaud, kReadTimeoutMs);
    if (result != drv::kOk) {
        return result;
    }
    if (CaiSendBreak(1) == drv::kCancelled) {
        return drv::kCancelled;
    }
    result = CaiSetBaud(baud);
    if (result != drv::kOk) {
        return result;
    }
    // The same name: the port stays open and only follows the recorder to its new speed.
    result = m_port.Open(port, baud, kReadTimeoutMs);
    if (result != drv::kOk) {
        return result;
    }
    return CaiSendBreak(1);
}

int CCai302Session::CaiClose() {
    if (!m_port.IsOpen()) {
        m_port.Close();
        return drv::kNotOpen;
    }
    const int result = CaiSetBaud(kTalkBaud);
    m_port.Close();
    return result;
}

int CCai302Session::Mode(std::string_view command, std::size_t answerLength) {
    std::vector<std::uint8_t> answer(answerLength);
    int result = drv::kOk;
    for (int i = 0; i < kTries; ++i) {
        result = CaiSendBreak(1);
        if (result == drv::kOk) {
            std::size_t count = 0;
            result = CaiTransact(command, answer.data(), answer.size(), count, kShortTimeoutMs);
        }
        if (result == drv::kOk || result == drv::kCancelled) {
            break;
        }
    }
    return result;
}

int CCai302Session::CaiUploadMode() {
    return Mode(kUploadModeCommand, kUploadModeAnswerLength);
}

int CCai302Session::CaiDownloadMode() {
    return Mode(kDownloadModeCommand, kDownloadModeAnswerLength);
}

int CCai302Session::Checked(std::string_view text, std::vector<std::uint8_t>& answer, std::size_t n,
                            int timeoutMs, bool block, std::size_t* received) {
    answer.assign(n, 0);
    std::size_t count = 0;
    const int result = CaiTransact(text, answer.data(), n, count, timeoutMs);
    if (received != nullptr) {
        *received = count;
    }
    if (result != drv::kOk) {
        return result;
    }
    const bool good = block ? CheckBlockAnswer(text, answer) : CheckShortAnswer(text, answer);
    return good ? drv::kOk : drv::kNoAnswer;
}

int CCai302Session::CaiCommand(std::string_view text, std::vector<std::uint8_t>& answer,
                               std::size_t n) {
    return Checked(text, answer, n, kShortTimeoutMs, false);
}

int CCai302Session::CaiBlockCommand(std::string_view text, std::vector<std::uint8_t>& answer,
                                    std::size_t n) {
    return Checked(text, answer, n, kBlockTimeoutMs, true);
}

int CCai302Session::WriteWithTries(std::string_view command, std::vector<std::uint8_t>& answer) {
    int result = drv::kOk;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        result = CaiCommand(command, answer, kWriteAnswerLength);
        if (result == drv::kOk || result == drv::kCancelled) {
            break;
        }
    }
    return result;
}

int CCai302Session::CaiReadIdentity(CaiIdentity& identity) {
    int result = CaiUploadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    result = CaiCommand(kIdentityCommand, answer, kIdentityAnswerLength);
    if (result != drv::kOk) {
        return result;
    }
    if (!ParseIdentity(answer, identity)) {
        return drv::kNoAnswer;
    }
    m_identity = identity;
    return drv::kOk;
}

// ---- flights ---------------------------------------------------------------------------------

int CCai302Session::CaiReadFlightDirectory(CaiFlightDirectory& directory) {
    directory = CaiFlightDirectory{};
    int result = CaiUploadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    CaiFlightDirectory read;
    for (int b = 0; b < kDirectoryBlocks; ++b) {
        if (!CaiReportProgress(kDirectoryProgressBase + kDirectoryProgressStep * b)) {
            return drv::kCancelled;
        }
        result = CaiBlockCommand(DirectoryBlockCommand(b), answer, kDirectoryAnswerLength);
        if (result != drv::kOk) {
            return result;
        }
        if (!ParseDirectoryBlock(answer, b, read)) {
            return drv::kNoAnswer;
        }
        if (DirectoryComplete(read)) {
            break;
        }
    }
    CaiIdentity identity;
    result = CaiReadIdentity(identity);
    if (result != drv::kOk) {
        return result;
    }
    NameFlights(read, identity.serial);
    directory = std::move(read);
    return drv::kOk;
}

int CCai302Session::CaiDownloadFlight(int index, const std::filesystem::path& path) {
    if (index < 0 || index >= kMaxFlights) {
        return drv::kBadFlightId;
    }
    return DownloadBlocks(index, path);
}

int CCai302Session::DownloadBlocks(int index, const std::filesystem::path& path) {
    int result = CaiUploadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    const std::string headerCommand = FlightHeaderCommand(index);
    result = CaiBlockCommand(headerCommand, answer, kFlightHeaderAnswerLength);
    if (result != drv::kOk) {
        return result;
    }
    CaiFlightHeader header;
    if (!ParseFlightHeader(answer, header)) {
        return drv::kNoAnswer;
    }
    if (!header.present) {
        return drv::kLink18;
    }
    const std::size_t blockSize = header.blockSize;
    const int step = FlightProgressStep(header.blockCount);

    // The destination is made sure of before the transfer; a transfer that fails leaves
    // nothing under its name.
    drv::DestinationCheck check(path);
    if (!check.Ok()) {
        return drv::kFileCreate;
    }
    plat::AtomicFile file;
    if (!file.Open(path)) {
        return drv::kFileCreate;
    }
    std::vector<std::uint8_t> block;
    try {
        block.reserve(FlightBlockAnswerLength(header.blockSize));
    } catch (const std::bad_alloc&) {
        return drv::kNoMemory;
    }

    int position = 0;
    CaiReportProgress(0);
    std::string_view command = kNextBlockCommand;
    // Tries since the last block written; the last block written; whether the last "B N" was
    // met with silence (the recorder may never have got it).
    int repeats = 0;
    std::vector<std::uint8_t> last;
    bool haveLast = false;
    bool nextUnanswered = false;
    for (long blocks = 0;;) {
        position += step;
        if (!CaiReportProgress(std::min(position, 99))) {
            return drv::kCancelled;
        }
        std::size_t received = 0;
        result = Checked(command, block, FlightBlockAnswerLength(header.blockSize), kBlockTimeoutMs,
                         true, &received);
        std::optional<std::span<const std::uint8_t>> data;
        if (result == drv::kOk) {
            data = FlightBlockData(block, header.blockSize);
            if (!data) {
                result = drv::kNoAnswer; // a count beyond the block: never read past it
            }
        }
        if (result == drv::kOk && command == kRepeatBlockCommand && nextUnanswered && haveLast &&
            std::equal(data->begin(), data->end(), last.begin(), last.end())) {
            // The "B N" never reached the recorder: "B R" brought the block already written.
            // Writing it again would double it in the file; the next block is asked for again.
            nextUnanswered = false;
            if (++repeats > kMaxBlockRepeats) {
                return drv::kShortAnswer;
            }
            position -= step;
            command = kNextBlockCommand;
            plat::SleepMs(kBetweenBlocksMs);
            continue;
        }
        if (result != drv::kOk) {
            if (result == drv::kCancelled || ++repeats > kMaxBlockRepeats) {
                return result;
            }
            position -= step;
            // A command that did not go out is sent again as it was; one the recorder got was
            // answered badly, and only "B R" asks for that block again without skipping on.
            if (result != drv::kWriteFailed) {
                if (command == kNextBlockCommand) {
                    nextUnanswered = received == 0;
                }
                command = kRepeatBlockCommand;
            }
            plat::SleepMs(kBetweenBlocksMs);
            continue;
        }
        repeats = 0;
        nextUnanswered = false;
        if (!file.Write(data->data(), data->size())) {
            return drv::kFileWrite;
        }
        last.assign(data->begin(), data->end());
        haveLast = true;
        if (data->size() == blockSize) {
            if (++blocks >= kMaxFlightBlocks) {
                return drv::kNoAnswer; // a flight that never ends is no flight
            }
            command = kNextBlockCommand;
            plat::SleepMs(kBetweenBlocksMs);
            continue;
        }
        break;
    }
    if (!CaiReportProgress(100)) {
        return drv::kCancelled;
    }
    result = CaiBlockCommand(kSecurityBlockCommand, block, kSecurityAnswerLength);
    if (result != drv::kOk) {
        return result;
    }
    const std::optional<std::span<const std::uint8_t>> security = SecurityBlockData(block);
    if (!security) {
        return drv::kNoAnswer;
    }
    if (!file.Write(security->data(), security->size()) || !file.Commit()) {
        return drv::kFileWrite;
    }
    check.Keep();
    return drv::kOk;
}

// ---- pilot and glider ------------------------------------------------------------------------

int CCai302Session::CaiReadPilot(CaiPilotRecord& record) {
    return ReadSizedRecord(*this, kPilotReading, record);
}

int CCai302Session::CaiWritePilot(const CaiPilotRecord& record) {
    return WriteRecord(*this, CaiPilotCommand(record));
}

int CCai302Session::CaiReadGlider(CaiGliderRecord& record) {
    return ReadSizedRecord(*this, kGliderReading, record);
}

int CCai302Session::CaiWriteGlider(const CaiGliderRecord& record) {
    return WriteRecord(*this, CaiGliderCommand(record));
}

int CCai302Session::ReadPilotAndGlider(CaiPilotRecord& pilot, CaiGliderRecord& glider) {
    const int result = CaiReadPilot(pilot);
    return result != drv::kOk ? result : CaiReadGlider(glider);
}

int CCai302Session::CaiReadPilotGlider(CDeclaration& declaration) {
    CaiPilotRecord pilot;
    CaiGliderRecord glider;
    const int result = ReadPilotAndGlider(pilot, glider);
    if (result != drv::kOk) {
        return result;
    }
    DeclarationFromRecords(pilot, glider, declaration);
    return drv::kOk;
}

int CCai302Session::CaiWritePilotGlider(const CDeclaration& declaration) {
    CaiPilotRecord pilot;
    CaiGliderRecord glider;
    int result = ReadPilotAndGlider(pilot, glider);
    if (result != drv::kOk) {
        return result;
    }
    ApplyDeclaration(declaration, pilot, glider);
    result = CaiWritePilot(pilot);
    if (result != drv::kOk) {
        return result;
    }
    return CaiWriteGlider(glider);
}

// ---- declaration -----------------------------------------------------------------------------

int CCai302Session::CaiReadDeclarationPoints(CTask& task) {
    int result = CaiUploadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    result = CaiBlockCommand(kDeclarationCommand, answer, kDeclarationAnswerLength);
    if (result != drv::kOk) {
        return result;
    }
    const std::optional<std::vector<CaiDeclaredPoint>> points = ParseDeclarationBlock(answer);
    if (!points) {
        return drv::kNoAnswer;
    }
    for (const CaiDeclaredPoint& declared : *points) {
        CTaskPoint* point = task.AddPoint(false);
        if (point == nullptr) {
            break;
        }
        point->lat = declared.latitude;
        point->lon = declared.longitude;
        point->name = plat::AnsiToWide(declared.name);
    }
    task.Recalculate();
    return drv::kOk;
}

int CCai302Session::CaiWriteDeclarationPoints(const CTask& task) {
    int result = CaiDownloadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    for (int i = 0; i < task.GetCount(); ++i) {
        if (!CaiReportProgress(i * kDeclarationProgressStep)) {
            return drv::kCancelled;
        }
        const CTaskPoint* point = task.GetPoint(i);
        if (point == nullptr) {
            continue;
        }
        const std::string command =
            CaiDeclarationPointCommand(i, point->lat, point->lon, Narrow(point->name));
        result = WriteWithTries(command, answer);
        if (result != drv::kOk) {
            return result;
        }
    }
    return CaiCommand(kDeclarationEndCommand, answer, kWriteAnswerLength);
}

// ---- waypoints -------------------------------------------------------------------------------

int CCai302Session::CaiReadWaypoints(std::string& text) {
    text = kWaypointListHeader;
    int result = CaiUploadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    result = CaiCommand(kWaypointCountCommand, answer, kWaypointCountAnswerLength);
    if (result != drv::kOk) {
        return result;
    }
    const std::optional<CaiWaypointCount> count = ParseWaypointCount(answer);
    if (!count) {
        return drv::kNoAnswer;
    }
    for (int i = 0; i < count->count; ++i) {
        if (!CaiReportProgress(CaiTransferProgress(i, count->count))) {
            return drv::kCancelled;
        }
        result = CaiCommand(WaypointRecordCommand(i), answer,
                            WaypointRecordAnswerLength(count->recordLength));
        if (result != drv::kOk) {
            return result;
        }
        CaiWaypoint waypoint;
        if (!ParseWaypointRecord(answer, count->recordLength, waypoint)) {
            return drv::kNoAnswer;
        }
        text += CaiWaypointListLine(waypoint);
    }
    return drv::kOk;
}

int CCai302Session::CaiWriteWaypoints(const CWpContainer& waypoints) {
    int result = CaiDownloadMode();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> answer;
    const int count = waypoints.GetCount();
    for (int i = 0; i < count; ++i) {
        const CWp* wp = waypoints.At(i);
        if (wp == nullptr) {
            continue;
        }
        const std::string line = CaiWaypointLine(i, wp->lat, wp->lon, wp->elev,
                                                 Narrow(wp->name.View()), Narrow(wp->desc.View()));
        if (!CaiReportProgress(CaiTransferProgress(i, count))) {
            return drv::kCancelled;
        }
        result = WriteWithTries(line, answer);
        // A waypoint the recorder would not take fails the upload: without the end command the
        // recorder keeps its old list rather than one with a waypoint missing.
        if (result != drv::kOk) {
            return result;
        }
    }
    return CaiCommand(kWaypointEndCommand, answer, kWriteAnswerLength);
}

} // namespace cai
