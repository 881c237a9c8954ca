#include "drivers/filserlink/FilserApp.h"

#include "core/text/NameValueList.h"
#include "drivers/common/DestinationCheck.h"
#include "drivers/common/OperationScope.h"
#include "drivers/common/PrivateTempFile.h"
#include "drivers/common/SerialDriverPort.h"
#include "drivers/filserlink/format/LxDeclaration.h"
#include "drivers/filserlink/format/LxnToIgc.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>
#include <optional>

namespace lx {

namespace {

namespace fs = std::filesystem;

// Commands of the flight memory, the declaration and the identity.
constexpr std::uint8_t kCmdIdentity = 0xC4;
constexpr std::uint8_t kCmdReadDeclaration = 0xC9;
constexpr std::uint8_t kCmdWriteDeclaration = 0xCA;
constexpr std::uint8_t kCmdFlightTail = 0xCB;
constexpr std::uint8_t kCmdBlockLengths = 0xCC;
constexpr std::uint8_t kCmdFlightList = 0xCD;
constexpr std::uint8_t kCmdSetRange = 0xCE;
constexpr std::uint8_t kCmdReadClass = 0xCF;
constexpr std::uint8_t kCmdWriteClass = 0xD0;
constexpr std::uint8_t kCmdMemoryInfo = 0xD1;
constexpr std::uint8_t kCmdReadBlock0 = 0xE6;

constexpr int kTries = 3;
constexpr std::size_t kTailSize = 256;
constexpr std::size_t kMemoryInfoSize = 6;
constexpr std::size_t kBlockTableSize = 32;
constexpr std::size_t kIdentitySize = 1024;
// The recorder reads its memory in ranges of at most 8 KiB.
constexpr std::uint32_t kRangeSize = 0x2000;
// A recorder's flight directory holds far fewer; a device that keeps sending records is cut off
// here so the list stays bounded.
constexpr std::size_t kMaxFlights = 2048;
// Waiting for the next flight record: so many seconds, with a progress report after each.
constexpr int kRecordWaitSeconds = 60;
constexpr int kConversionProgress = 2002;
// A cancel left from an earlier export does not stop the next one.
constexpr auto kClearCancel = drv::COperationScope::LeftCancel::kCleared;

// A block transfer that failed because the user cancelled is not tried again.
bool Retry(int result) {
    return result != drv::kCancelled;
}

} // namespace

CFilserApp::CFilserApp() : CFilserApp(std::make_unique<drv::CSerialDriverPort>()) {}

CFilserApp::CFilserApp(std::unique_ptr<drv::CDriverPort> port)
    : CLxDriverApp(LxProfile(L"FilserLink", L"Colibri,LX20,LX5000,LX7000,Posigraph", L"FILSERLINK"),
                   std::move(port), true) {}

// The application object of the frame stops the keep-alive thread and closes the link (the
// recorder back to NMEA) when the library is unloaded; the caches go with the members.
CFilserApp::~CFilserApp() = default;

int CFilserApp::GetCaps(int id) {
    return LxCaps(0).Answer(id);
}

void CFilserApp::DropCaches() {
    m_flights.clear();
    m_flightListText.clear();
    m_flightListRead = false;
    m_cachedFlight.reset();
}

std::string IdentityText(std::span<const std::uint8_t> answer) {
    answer = answer.first(std::min(answer.size(), kIdentitySize));
    const auto nul = std::find(answer.begin(), answer.end(), std::uint8_t{0});
    // Lines end at CR, CR LF or LF; control characters never reach the host's text.
    std::vector<std::string> lines(1);
    for (auto it = answer.begin(); it != nul; ++it) {
        const std::uint8_t c = *it;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && it + 1 != nul && *(it + 1) == '\n') {
                ++it;
            }
            lines.emplace_back();
        } else if (c >= 0x20 && c != 0x7F) {
            lines.back().push_back(static_cast<char>(c));
        }
    }
    // The first line ends in eight characters that are not part of the device's name. The
    // serial number is the second line when the recorder ended it; an answer of two lines
    // whose second one stops unterminated gives no serial number.
    std::string dev = lines[0];
    dev.resize(dev.size() > 8 ? dev.size() - 8 : 0);
    std::string text = "dev=" + dev;
    if (lines.size() > 1) {
        text += "\r\nsn=";
        if (lines.size() > 2) {
            text += lines[1];
        }
    }
    return text;
}

int CFilserApp::Info(std::string& text) {
    CheckLinkLost();
    const drv::COperationScope scope(*this, 0, kClearCancel);
    std::vector<std::uint8_t> answer;
    {
        CLxLink::Transfer transfer(Link());
        int result = Link().SendCommand(kCmdIdentity);
        if (result != drv::kOk) {
            return result;
        }
        // The recorder sends less than the block's size: an answer that stops early is whole.
        result = Link().ReadBlock(kIdentitySize);
        if (result < 0 && result != drv::kLink13) {
            return result;
        }
        const std::span<const std::uint8_t> block = Link().Block(kIdentitySize);
        answer.assign(block.begin(), block.end());
    }
    text = IdentityText(answer);
    return drv::kOk;
}

int CFilserApp::ReadFlightList() {
    DropCaches();
    CLxLink::Transfer transfer(Link());
    int result = Link().SendCommand(kCmdFlightList);
    if (result != drv::kOk) {
        return result;
    }
    std::vector<LxFlightRecord> flights;
    std::string text = std::string(kFlightListHeader) + "\r\n";
    while (flights.size() < kMaxFlights) {
        for (int i = 0; i < kRecordWaitSeconds && Link().InputCount() == 0; ++i) {
            Link().WaitInput(1000);
            if (ReportProgress(0, drv::kProgressPosition) == drv::kCancelled) {
                return drv::kCancelled;
            }
        }
        result = Link().ReadBlock(kFlightRecordSize, 0, 0, true);
        if (result < 0) {
            return result;
        }
        LxFlightRecord record;
        if (!ParseFlightRecord(Link().Block(kFlightRecordSize), record)) {
            return drv::kLink13;
        }
        if (!record.used) {
            break;
        }
        if (CancelRequested()) {
            return drv::kCancelled;
        }
        flights.push_back(std::move(record));
        text += LxFlightListLine(static_cast<int>(flights.size()), flights.back()) + "\r\n";
    }
    m_flights = std::move(flights);
    m_flightListText = std::move(text);
    m_flightListRead = true;
    return drv::kOk;
}

int CFilserApp::FlightList(std::string& text) {
    CheckLinkLost();
    const drv::COperationScope scope(*this, drv::kOpFlightList, kClearCancel);
    if (!(Status() == drv::kOk && m_flightListRead)) {
        // A list that failed half-way is not kept: the next request reads it whole.
        const int result = ReadFlightList();
        if (result != drv::kOk) {
            DropCaches();
            return result;
        }
    }
    text = m_flightListText;
    return drv::kOk;
}

int CFilserApp::ReadMemoryInfo(LxMemoryInfo& info) {
    info = LxMemoryInfo{};
    CLxLink::Transfer transfer(Link());
    int result = Link().SendCommand(kCmdMemoryInfo);
    if (result != drv::kOk) {
        return result;
    }
    result = Link().ReadBlock(kMemoryInfoSize);
    if (result == drv::kLink14) {
        // Recorders that take the command without answering it have this layout.
        info = FallbackMemoryInfo();
        return drv::kOk;
    }
    if (result < 0) {
        return result;
    }
    if (!ParseMemoryInfo(Link().Block(kMemoryInfoSize), info)) {
        return drv::kLink13;
    }
    return drv::kOk;
}

int CFilserApp::ReadMemoryRange(std::uint32_t from, std::uint32_t to, const LxMemoryInfo& info,
                                std::vector<std::uint8_t>& data, std::size_t& cursor,
                                std::size_t total) {
    const std::array<std::uint8_t, 6> request = RangeRequest(from, to, info);
    CLxLink::Transfer transfer(Link());
    int result = drv::kFailed;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        result = Link().SendCommand(kCmdSetRange);
        if (result == drv::kOk) {
            result = Link().SendBlock(request, false);
        }
        if (result == drv::kOk) {
            result = Link().WaitAckByte(2000);
        }
        if (result == drv::kOk || !Retry(result)) {
            break;
        }
    }
    if (result != drv::kOk) {
        return result;
    }

    // The lengths of the range's blocks; a table that does not fit the range is as bad as one
    // that stopped early.
    std::array<std::uint16_t, 16> lengths{};
    for (int attempt = 0; attempt < kTries; ++attempt) {
        Link().SendCommand(kCmdBlockLengths);
        result = Link().ReadBlock(kBlockTableSize);
        if (result >= 0) {
            result = ParseBlockLengths(Link().Block(kBlockTableSize), to - from, lengths)
                         ? drv::kOk
                         : drv::kLink13;
        }
        if (result == drv::kOk || !Retry(result)) {
            break;
        }
    }
    if (result != drv::kOk) {
        return result;
    }

    for (std::size_t n = 0; n < lengths.size() && lengths[n] != 0; ++n) {
        const std::size_t length = lengths[n];
        for (int attempt = 0; attempt < kTries; ++attempt) {
            result = Link().SendCommand(static_cast<std::uint8_t>(kCmdReadBlock0 + n));
            if (result == drv::kOk) {
                result = Link().ReadBlock(length, m_progressOffset, total, true);
                if (result >= 0 && static_cast<std::size_t>(result) != length) {
                    result = drv::kLink13;
                }
            }
            if (result >= 0 || !Retry(result)) {
                break;
            }
        }
        if (result < 0) {
            return result;
        }
        if (cursor + length > data.size()) {
            return drv::kLink13;
        }
        const std::span<const std::uint8_t> block = Link().Block(length);
        std::copy(block.begin(), block.end(), data.begin() + static_cast<std::ptrdiff_t>(cursor));
        cursor += length;
        m_progressOffset += length;
        // A cancel answered to the block's last report stops the download here.
        if (CancelRequested()) {
            return drv::kCancelled;
        }
    }
    return drv::kOk;
}

int CFilserApp::ReadFlightTail(std::vector<std::uint8_t>& data, std::size_t& cursor,
                               std::size_t total) {
    CLxLink::Transfer transfer(Link());
    int result = drv::kFailed;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        result = Link().SendCommand(kCmdFlightTail);
        if (result == drv::kOk) {
            result = Link().ReadBlock(kTailSize, m_progressOffset, total, true);
            if (result >= 0 && static_cast<std::size_t>(result) != kTailSize) {
                result = drv::kLink13;
            }
        }
        if (result >= 0 || !Retry(result)) {
            break;
        }
    }
    if (result < 0) {
        return result;
    }
    if (cursor + kTailSize > data.size()) {
        return drv::kLink13;
    }
    const std::span<const std::uint8_t> block = Link().Block(kTailSize);
    std::copy(block.begin(), block.end(), data.begin() + static_cast<std::ptrdiff_t>(cursor));
    cursor += kTailSize;
    m_progressOffset += kTailSize;
    return CancelRequested() ? drv::kCancelled : drv::kOk;
}

int CFilserApp::ReadFlightData(std::size_t index) {
    if (index >= m_flights.size()) {
        return drv::kBadFlightId;
    }
    if (m_cachedFlight && m_cachedFlight->index == index) {
        return drv::kOk;
    }
    m_cachedFlight.reset();
    CLxLink::Transfer transfer(Link());
    LxMemoryInfo info;
    int result = ReadMemoryInfo(info);
    if (result != drv::kOk) {
        return result;
    }
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    if (!FlightRange(m_flights[index], info, start, end)) {
        // The record points outside the recorder's own memory: nothing is sized from it.
        return drv::kFailed;
    }
    const std::size_t total = static_cast<std::size_t>(end - start) + kTailSize;
    std::vector<std::uint8_t> data;
    try {
        data.resize(total);
    } catch (const std::bad_alloc&) {
        return drv::kNoMemory;
    }
    m_progressOffset = 0;
    std::size_t cursor = 0;
    for (std::uint32_t from = start; from < end;) {
        const std::uint32_t to = std::min(from + kRangeSize, end);
        result = ReadMemoryRange(from, to, info, data, cursor, total);
        if (result != drv::kOk) {
            return result;
        }
        from = to;
    }
    result = ReadFlightTail(data, cursor, total);
    if (result != drv::kOk) {
        return result;
    }
    // A recorder whose block tables gave less than the ranges asked for: the tail follows the
    // memory bytes that came, with no gap, as the conversion expects it last.
    data.resize(cursor);
    m_cachedFlight = CachedFlight{index, std::move(data)};
    return drv::kOk;
}

int CFilserApp::WriteFlightFiles(const LxFlightRecord& record, const fs::path& igcPath) {
    fs::path rawPath = igcPath;
    rawPath.replace_extension(fs::path(LxFlightFileName(record)).extension());
    const std::vector<std::uint8_t>& data = m_cachedFlight->data;
    {
        plat::AtomicFile raw;
        if (!raw.Open(rawPath)) {
            return drv::kFileCreate;
        }
        if (!raw.Write(data.data(), data.size()) || !raw.Commit()) {
            return drv::kFileWrite;
        }
    }
    std::string igc;
    const int converted = ConvertLxnToIgc(
        data, igc, [this](int percent) { ReportProgress(percent, kConversionProgress); });
    // An IGC file without a record in it is no download.
    if (converted < 0 || igc.empty()) {
        return drv::kFileWrite;
    }
    plat::AtomicFile out;
    if (!out.Open(igcPath)) {
        return drv::kFileCreate;
    }
    if (!out.Write(igc.data(), igc.size()) || !out.Commit()) {
        return drv::kFileWrite;
    }
    return drv::kOk;
}

int CFilserApp::ReadFlight(std::string_view request, std::string& text) {
    CheckLinkLost();
    const drv::COperationScope scope(*this, drv::kOpFlightDownload, kClearCancel);
    const CNameValueList keys(plat::AnsiToWide(request));
    const std::optional<long> flid = drv::WholeNumber<long>(keys.GetValue(L"flid"));
    const std::wstring file = keys.GetValue(L"file");
    if (!flid || *flid < 1 || static_cast<unsigned long>(*flid) > m_flights.size()) {
        return drv::kBadFlightId;
    }
    const std::size_t index = static_cast<std::size_t>(*flid - 1);

    // The destination is made sure of before the recorder is asked, and a download that fails
    // leaves nothing under its name.
    std::optional<drv::PrivateTempFile> temp;
    std::optional<drv::DestinationCheck> check;
    fs::path igcPath;
    if (file.empty()) {
        // Nobody asked for the files: they are made in a folder of our own and go with it.
        temp.emplace("FilserLink", "flight");
        if (temp->Folder().empty()) {
            return drv::kFileCreate;
        }
        igcPath = temp->Folder() / LxFlightFileName(m_flights[index]);
        igcPath.replace_extension(".IGC");
    } else {
        igcPath = fs::path(plat::WideToAnsi(file));
        check.emplace(igcPath);
        if (!check->Ok()) {
            return drv::kFileCreate;
        }
    }
    int result = ReadFlightData(index);
    if (result == drv::kOk) {
        result = WriteFlightFiles(m_flights[index], igcPath);
    }
    if (result != drv::kOk) {
        return result;
    }
    if (check) {
        check->Keep();
    }
    text.clear();
    return drv::kOk;
}

int CFilserApp::ReadDeclaration(std::string& text) {
    CheckLinkLost();
    const drv::COperationScope scope(*this, drv::kOpReadDeclaration, kClearCancel);
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> classBlock(kClassBlockSize, 0);
    {
        CLxLink::Transfer transfer(Link());
        int result = Link().SendCommand(kCmdReadDeclaration);
        if (result == drv::kOk) {
            result = Link().ReadBlock(kDeclarationSize, 0, 0, true);
        }
        if (result < 0) {
            return result;
        }
        const std::span<const std::uint8_t> block = Link().Block(kDeclarationSize);
        image.assign(block.begin(), block.end());
        // The user class travels apart; without it the class line stays empty.
        if (DeclarationUsesClassBlock(image) && Link().SendCommand(kCmdReadClass) == drv::kOk &&
            Link().ReadBlock(kClassBlockSize) >= 0) {
            const std::span<const std::uint8_t> name = Link().Block(kClassBlockSize);
            classBlock.assign(name.begin(), name.end());
        }
    }
    if (!DeclarationText(image, classBlock, text)) {
        return drv::kFailed;
    }
    return drv::kOk;
}

int CFilserApp::WriteDeclaration(std::string_view text) {
    CheckLinkLost();
    const drv::COperationScope scope(*this, drv::kOpWriteDeclaration, kClearCancel);
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> classBlock;
    // More points than the recorder's task block holds are refused before anything is sent.
    const int built = DeclarationImage(text, image, classBlock);
    if (built != drv::kOk) {
        return built;
    }
    if (image.size() != kDeclarationSize || classBlock.size() != kClassBlockSize) {
        return drv::kFailed;
    }
    CLxLink::Transfer transfer(Link());
    int result = Link().SendCommand(kCmdWriteDeclaration);
    if (result != drv::kOk) {
        return result;
    }
    result = Link().SendBlock(image, true);
    if (result == drv::kOk) {
        result = Link().WaitAckByte(2000);
    }
    // The recorder stores the declaration before it takes the next command.
    result = Link().WaitWithProgress(1000, result);
    if (result != drv::kOk) {
        return result;
    }
    result = Link().SendCommand(kCmdWriteClass);
    if (result == drv::kOk) {
        result = Link().SendBlock(classBlock, true);
    }
    return result;
}

} // namespace lx
