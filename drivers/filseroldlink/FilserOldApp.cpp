#include "drivers/filseroldlink/FilserOldApp.h"

#include "core/text/NameValueList.h"
#include "drivers/common/SerialDriverPort.h"
#include "drivers/filseroldlink/format/Lo4Memory.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

namespace lx {

namespace {

using lo4::kBankCount;
using lo4::kBankSize;

// `flid` of a download request: absent or empty reads as 0 (the first record); anything but a
// whole decimal number is no flight at all.
std::optional<int> FlightId(const std::wstring& value) {
    if (value.empty()) {
        return 0;
    }
    return drv::WholeNumber<int>(value);
}

} // namespace

CFilserOldApp::CFilserOldApp() : CFilserOldApp(std::make_unique<drv::CSerialDriverPort>()) {}

CFilserOldApp::CFilserOldApp(std::unique_ptr<drv::CDriverPort> port)
    : CLxDriverApp(
          LxProfile(L"FILSEROLDLINK", L"LX4000,LX500,LX5000,LX400 (LO4 logger)", L"FILSEROLDLINK"),
          std::move(port), false),
      m_memory(lo4::kMemorySize, 0) {}

CFilserOldApp::~CFilserOldApp() {
    // While this object is whole: no probe after this, the port closed, the caches dropped.
    Link().StopKeepAlive();
    CloseDevice();
}

int CFilserOldApp::GetCaps(int id) {
    return LxCaps(1).Answer(id); // the erase request of a download
}

void CFilserOldApp::DropCaches() {
    m_memoryValid = false;
    m_listRead = false;
    m_starts.clear();
    m_listText.clear();
}

int CFilserOldApp::ReadMemory() {
    m_memoryValid = false;
    for (std::size_t bank = 0; bank < kBankCount; ++bank) {
        int result = drv::kNoAnswer;
        for (int attempt = 0; attempt < kBankTries; ++attempt) {
            result = Link().SendCommand(static_cast<std::uint8_t>(kReadBank0 + bank));
            if (result == drv::kOk) {
                const int n = Link().ReadBlock(kBankSize, bank * kBankSize, lo4::kMemorySize, true);
                if (n == static_cast<int>(kBankSize)) {
                    const std::span<const std::uint8_t> block = Link().Block(kBankSize);
                    std::copy(block.begin(), block.end(),
                              m_memory.begin() + static_cast<std::ptrdiff_t>(bank * kBankSize));
                    break;
                }
                result = n < 0 ? n : drv::kLink13;
            }
            // The user asked to stop: no further tries.
            if (result == drv::kCancelled) {
                return result;
            }
        }
        if (result != drv::kOk) {
            return result;
        }
    }
    m_memoryValid = true;
    return drv::kOk;
}

int CFilserOldApp::FlightList(std::string& text) {
    CLxLink::Transfer transfer(Link());
    CheckLinkLost();
    ReportProgress(0, drv::kOpFlightList);
    if (Status() != drv::kOk || !m_listRead) {
        DropCaches();
        const int result = ReadMemory();
        if (result != drv::kOk) {
            ReportProgress(0, drv::kProgressEnd);
            return result;
        }
        const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(m_memory);
        m_starts.clear();
        for (const lo4::Lo4Flight& flight : flights) {
            m_starts.push_back(flight.startRecord);
        }
        m_listText = lo4::FlightListText(flights);
        m_listRead = true;
    }
    text = m_listText;
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

int CFilserOldApp::EraseFlights() {
    const int result = Link().SendCommand(kEraseFlights);
    if (result == drv::kOk) {
        // The list and the copy no longer describe the recorder.
        DropCaches();
    }
    return result;
}

int CFilserOldApp::ReadFlight(std::string_view request, std::string& text) {
    CLxLink::Transfer transfer(Link());
    CheckLinkLost();
    const CNameValueList keys(plat::AnsiToWide(request));
    if (keys.GetText() == L"del_all_flights=") {
        return EraseFlights();
    }
    ReportProgress(0, drv::kOpFlightDownload);
    const std::optional<int> flid = FlightId(keys.GetValue(L"flid"));
    int result = drv::kBadFlightId;
    // Only the start of a listed flight: a record number in the middle of one would convert a
    // fragment as if it were a whole flight.
    if (flid && m_listRead && m_memoryValid &&
        std::find(m_starts.begin(), m_starts.end(), *flid) != m_starts.end()) {
        result = ConvertFlight(*flid, keys.GetValue(L"file"), text);
    }
    ReportProgress(0, drv::kProgressEnd);
    return result;
}

int CFilserOldApp::ConvertFlight(int flid, const std::wstring& file, std::string& text) {
    const std::vector<std::string> lines = lo4::ConvertLo4ToIgc(m_memory, flid);
    if (lines.empty()) {
        return drv::kFailed;
    }
    std::string igc;
    for (const std::string& line : lines) {
        igc += line;
        igc += "\r\n";
    }
    if (!file.empty()) {
        // A temporary beside the target, renamed over it when complete: a failed write leaves
        // nothing new under the file's name.
        plat::AtomicFile out;
        if (!out.Open(std::filesystem::path(plat::WideToAnsi(file)))) {
            return drv::kFileCreate;
        }
        if (!out.Write(igc.data(), igc.size()) || !out.Commit()) {
            return drv::kFileWrite;
        }
    }
    text = std::move(igc);
    return drv::kOk;
}

} // namespace lx
