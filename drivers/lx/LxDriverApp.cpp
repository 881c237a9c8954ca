#include "drivers/lx/LxDriverApp.h"

#include "drivers/common/DriverInterface.h"
#include "drivers/lx/format/LxWaypointImage.h"

#include <vector>

namespace lx {

namespace {

constexpr std::uint8_t kReadWaypointMemory = 0x52;
constexpr std::uint8_t kWriteWaypointMemory = 0x57;
constexpr int kTries = 3;
// The first probe of each pair in the automatic search.
constexpr std::uint32_t kSearchProbeMs = 1500;
// How long the recorder may take to acknowledge a written block.
constexpr std::uint32_t kBlockAckMs = 2000;

std::uint32_t Ms(int timeoutMs) {
    return timeoutMs > 0 ? static_cast<std::uint32_t>(timeoutMs) : 0;
}

} // namespace

CLxDriverApp::CLxDriverApp(drv::DriverProfile profile, std::unique_ptr<drv::CDriverPort> port,
                           bool nmeaSwitch)
    : drv::CDriverApp(std::move(profile)), m_port(std::move(port)),
      m_link(std::make_unique<CLxLink>(*this, *m_port)), m_nmeaSwitch(nmeaSwitch) {}

CLxDriverApp::~CLxDriverApp() {
    // The thread first: it must not probe a port that is being closed. The derived object's
    // caches are gone already, so only the link is closed here.
    m_link->StopKeepAlive();
    CloseLink();
}

int CLxDriverApp::ReportProgress(int value, int code) {
    return CallProgress(value, code);
}

void CLxDriverApp::CloseDevice() {
    m_link->PauseKeepAlive();
    DropCaches();
    CloseLink();
}

void CLxDriverApp::CloseLink() {
    m_link->ClosePort();
    if (m_nmeaSwitch) {
        m_link->SwitchToNmea();
    }
    m_link->ForgetPortName();
}

drv::DriverProfile CLxDriverApp::LxProfile(const std::wstring& appName,
                                           const std::wstring& description,
                                           const std::wstring& registryPrefix) {
    drv::DriverProfile p;
    p.appName = appName;
    p.description = description;
    p.bauds = {L"AUTO", L"38400bps", L"19200bps", L"9600bps", L"4800bps", L"2400bps"};
    p.defaultSavedBaud = L"19200bps";
    p.searchBauds = {38400, 19200, 9600, 4800, 2400};
    p.searchRounds = 20;
    // The status is the keep-alive probe's: a failed open does not change it.
    p.failureDisconnects = false;
    p.defaultTimeoutMs = 5000;
    p.NameRegistryValues(registryPrefix + L"_", registryPrefix + L"_AUTO_");
    return p;
}

std::string CLxDriverApp::StringCaps() {
    return drv::StringCapsText(drv::kRecorderNameChars, "name,lat,lon,elev,style,rwdir,freq");
}

int CLxDriverApp::OpenSession(std::wstring_view text) {
    CLxLink::Transfer transfer(Link());
    // A loss seen before this session must not drop what this one reads.
    CheckLinkLost();
    return Open(text);
}

void CLxDriverApp::CloseSession() {
    CLxLink::Transfer transfer(Link());
    CheckLinkLost();
    CloseDevice();
}

int CLxDriverApp::ReadWaypointText(std::string& text) {
    CLxLink::Transfer transfer(Link());
    CheckLinkLost();
    return ReadWaypoints(text);
}

int CLxDriverApp::WriteWaypointText(std::string_view text) {
    CLxLink::Transfer transfer(Link());
    CheckLinkLost();
    return WriteWaypoints(text);
}

void CLxDriverApp::CheckLinkLost() {
    if (m_link->TakeLinkLost()) {
        DropCaches();
    }
}

int CLxDriverApp::Connect(const std::wstring& port, int baud, int timeoutMs) {
    int result = m_link->OpenPort(port, baud);
    if (result == drv::kOk) {
        result = m_link->WaitAck(Ms(timeoutMs), true);
    }
    // A cancel ends the attempt; it is not a reason to try the NMEA switch.
    if (result == drv::kOk || result == drv::kCancelled || !m_nmeaSwitch) {
        return result;
    }
    // The recorder may still be sending NMEA at 4800 baud.
    if (m_link->SwitchToBinary(port) == drv::kCancelled) {
        return drv::kCancelled;
    }
    result = m_link->OpenPort(port, baud);
    if (result != drv::kOk) {
        return result;
    }
    return m_link->WaitAck(Ms(timeoutMs), true);
}

int CLxDriverApp::ConnectInSearch(const std::wstring& port, int baud, int timeoutMs) {
    int result = m_link->OpenPort(port, baud);
    if (result != drv::kOk) {
        return result;
    }
    result = m_link->WaitAck(kSearchProbeMs, true);
    // A cancel during the first probe ends the search as one during the second does.
    if (result == drv::kOk || result == drv::kCancelled || !m_nmeaSwitch) {
        return result;
    }
    if (m_link->SwitchToBinary(port) == drv::kCancelled) {
        return drv::kCancelled;
    }
    result = m_link->OpenPort(port, baud);
    if (result != drv::kOk) {
        return result;
    }
    return m_link->WaitAck(Ms(timeoutMs), true);
}

void CLxDriverApp::OnConnected() {
    m_link->StartKeepAlive();
    m_link->ResumeKeepAlive();
}

int CLxDriverApp::ReadWaypoints(std::string& text) {
    CheckLinkLost();
    ReportProgress(0, drv::kOpReadWaypointsAndTasks);
    int result = drv::kNotConnected;
    std::vector<std::uint8_t> image;
    {
        CLxLink::Transfer transfer(*m_link);
        for (int i = 0; i < kTries; ++i) {
            result = m_link->SendCommand(kReadWaypointMemory);
            if (result == drv::kOk) {
                result = m_link->ReadBlock(kWaypointImageSize, 0, 0, true);
            }
            if (result >= 0) {
                const auto block = m_link->Block(kWaypointImageSize);
                image.assign(block.begin(), block.end());
                result = drv::kOk;
                break;
            }
            if (result == drv::kCancelled) {
                break;
            }
        }
    }
    ReportProgress(0, drv::kProgressEnd);
    if (result != drv::kOk) {
        return result;
    }
    std::string converted;
    if (!WaypointTextFromImage(image, converted)) {
        return drv::kFailed;
    }
    text = std::move(converted);
    return drv::kOk;
}

int CLxDriverApp::WriteWaypoints(std::string_view text) {
    CheckLinkLost();
    std::vector<std::uint8_t> image;
    // A text that cannot be read is refused: an empty image would wipe the recorder's memory.
    if (!WaypointImageFromText(text, image) || image.size() != kWaypointImageSize) {
        return drv::kFailed;
    }
    ReportProgress(0, drv::kOpWriteWaypointsAndTasks);
    int result = drv::kNotConnected;
    {
        CLxLink::Transfer transfer(*m_link);
        for (int i = 0; i < kTries; ++i) {
            result = m_link->SendCommand(kWriteWaypointMemory);
            if (result == drv::kOk) {
                result = m_link->SendBlock(image, true);
            }
            if (result == drv::kOk) {
                result = m_link->WaitAckByte(kBlockAckMs);
            }
            if (result == drv::kOk || result == drv::kCancelled) {
                break;
            }
        }
    }
    ReportProgress(0, drv::kProgressEnd);
    return result;
}

} // namespace lx
