#include "drivers/volklink/VolkApp.h"

#include "core/text/NameValueList.h"
#include "drivers/common/DestinationCheck.h"
#include "drivers/common/PrivateTempFile.h"
#include "drivers/common/SerialDriverPort.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"
#include "platform/os/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace volk {

namespace {

namespace fs = std::filesystem;

drv::DriverProfile VolkProfile() {
    drv::DriverProfile p;
    p.appName = L"Volkslogger";
    p.description = L"Volkslogger";
    p.bauds = {L"115200bps"};
    p.defaultSavedBaud = L"AUTO";
    p.searchBaud = 115200;
    p.defaultTimeoutMs = 2000;
    p.NameRegistryValues(L"", L"AUTO_");
    return p;
}

constexpr drv::DriverCaps kCaps{.operation2 = 0,
                                .secureDownload = 1,
                                .declaration = 1,
                                .waypointsWithTasks = 0,
                                .maxWaypoints = 500,
                                .maxWaypointName = 6,
                                .maxRoutes = 20,
                                .maxRoutePoints = 10};

constexpr char kDigits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The IGC text with CR LF line ends, as IGC files have them.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 40);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out.push_back('\r');
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

std::string SerialText(unsigned serial) {
    if (serial > 46655) {
        serial = 46655;
    }
    return {kDigits36[serial / 1296], kDigits36[serial % 1296 / 36], kDigits36[serial % 36]};
}

CVolkApp::CVolkApp() : CVolkApp(std::make_unique<drv::CSerialDriverPort>()) {}

CVolkApp::CVolkApp(std::unique_ptr<drv::CDriverPort> port)
    : drv::CDriverApp(VolkProfile()), m_port(std::move(port)), m_link(*this, *m_port) {}

CVolkApp::~CVolkApp() {
    CloseDevice();
}

int CVolkApp::GetCaps(int id) {
    return kCaps.Answer(id);
}

std::string CVolkApp::StringCaps() {
    return drv::StringCapsText(
        " ()+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz#",
        "name,lat,lon,style");
}

void CVolkApp::ForgetConnection() {
    m_flightList.reset();
    m_flightCount = 0;
    m_database.reset();
}

void CVolkApp::CloseDevice() {
    ClearCancel();
    SetStatus(drv::kNotConnected);
    m_link.CloseSession();
    ForgetConnection();
}

int CVolkApp::Connect(const std::wstring& port, int baud, int timeoutMs) {
    int result = m_link.OpenPort(port);
    if (result == kLinkOk) {
        m_link.SetTransferBaud(baud);
        result = m_link.StartSession(static_cast<std::uint32_t>(timeoutMs));
    }
    if (result != kLinkOk) {
        m_link.CloseSession();
    }
    return Finish(result);
}

int CVolkApp::Finish(int linkCode) {
    const MappedResult mapped = MapDeviceResult(linkCode);
    if (mapped.disconnects) {
        SetStatus(drv::kNotConnected);
        m_link.DropSession();
    }
    return mapped.result;
}

int CVolkApp::Info(std::string& text) {
    ClearCancel();
    const int result = m_link.ReadInfo();
    if (result != kLinkOk) {
        Finish(result);
        SetStatus(drv::kNotConnected);
        return drv::kNotConnected;
    }
    const CVolksloggerLink::Identity& id = m_link.Info();
    m_lastIdentity = id.word;
    char line[64];
    std::snprintf(line, sizeof line, "dev=Volkslogger %d.%d Build (%05d)\r\nsn=", id.firmwareMajor,
                  id.firmwareMinor, id.build);
    text = line + SerialText(id.serial);
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

int CVolkApp::EnsureFlightList() {
    if (!m_conversions.flightList) {
        return drv::kNotSupported;
    }
    int result = m_link.OpenSession();
    if (result == kLinkOk) {
        result = m_link.ReadInfo();
    }
    if (result != kLinkOk && m_flightList) {
        return Finish(result);
    }
    if (result == kLinkOk && m_link.Info().word == m_lastIdentity && m_flightList) {
        return drv::kOk;
    }
    if (result == kLinkOk) {
        m_lastIdentity = m_link.Info().word;
    }
    std::vector<std::uint8_t> directory;
    result = m_link.ReadDirectory(directory);
    if (result != kLinkOk) {
        return Finish(result);
    }
    std::string list;
    int count = 0;
    if (!m_conversions.flightList(directory, list, count) || count < 0) {
        return Finish(kLinkNoFlights);
    }
    m_flightList = std::move(list);
    m_flightCount = count;
    return drv::kOk;
}

int CVolkApp::FlightList(std::string& text) {
    ClearCancel();
    ReportProgress(0, drv::kOpFlightList);
    const int result = EnsureFlightList();
    if (result != drv::kOk) {
        return result;
    }
    text = *m_flightList;
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

int CVolkApp::ReadFlight(std::string_view request, std::string& text) {
    ClearCancel();
    ReportProgress(0, drv::kOpFlightDownload);
    if (!m_conversions.igc || !m_conversions.flightList) {
        return drv::kNotSupported;
    }
    const CNameValueList keys(plat::AnsiToWide(request));
    const std::optional<int> flid = drv::WholeNumber<int>(keys.GetValue(L"flid"));
    const bool secure = drv::LeadingNumber(keys.GetValue(L"secure")) > 0;
    const std::wstring file = keys.GetValue(L"file");

    if (!m_flightList) {
        const int result = EnsureFlightList();
        if (result != drv::kOk) {
            return result;
        }
    }
    if (!flid || *flid < 0 || *flid >= m_flightCount) {
        return drv::kBadFlightId;
    }
    std::optional<drv::PrivateTempFile> temp;
    std::optional<drv::DestinationCheck> check;
    fs::path destination;
    if (file.empty()) {
        temp.emplace();
        destination = temp->File();
        if (destination.empty()) {
            return Finish(kLinkFileCreate);
        }
    } else {
        destination = fs::path(plat::WideToAnsi(file));
        check.emplace(destination);
        if (!check->Ok()) {
            return Finish(kLinkFileCreate);
        }
    }
    std::vector<std::uint8_t> flight;
    int result = m_link.ReadFlight(*flid, secure, flight);
    if (result != kLinkOk) {
        return Finish(result);
    }
    std::string igc;
    if (!m_conversions.igc(flight, igc) || igc.empty()) {
        return Finish(kLinkRefused);
    }
    igc = WithCrLf(igc);
    if (!plat::WriteFileAtomic(destination, igc)) {
        return Finish(kLinkFileCreate);
    }
    if (check) {
        check->Keep();
    }
    text = std::move(igc);
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

int CVolkApp::EnsureDatabase() {
    if (m_database) {
        return drv::kOk;
    }
    std::vector<std::uint8_t> image;
    const int result = m_link.ReadDatabase(image);
    if (result != kLinkOk) {
        return Finish(result);
    }
    m_database = std::move(image);
    return drv::kOk;
}

int CVolkApp::ReadText(int operation, const VolkConversions::ToText& convert, std::string& text) {
    ClearCancel();
    ReportProgress(0, operation);
    if (!convert) {
        return drv::kNotSupported;
    }
    const int result = EnsureDatabase();
    if (result != drv::kOk) {
        return result;
    }
    if (!convert(*m_database, text)) {
        return Finish(kLinkBadBlock);
    }
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

int CVolkApp::WriteText(int operation, const VolkConversions::WithText& convert,
                        std::string_view text) {
    ClearCancel();
    ReportProgress(0, operation);
    if (!convert) {
        return drv::kNotSupported;
    }
    // The logger's own image first: a failed read sends nothing, so the tables the text does
    // not touch are never overwritten with empty ones.
    int result = EnsureDatabase();
    if (result != drv::kOk) {
        return result;
    }
    std::vector<std::uint8_t> image;
    switch (convert(*m_database, text, image)) {
    case ImageEdit::Done:
        break;
    case ImageEdit::BadText:
        return drv::kFileCreate;
    case ImageEdit::BadImage:
        // The logger's tables cannot be told apart: writing would overwrite them.
        return Finish(kLinkBadBlock);
    }
    if (image.size() != kDatabaseSize) {
        return Finish(kLinkRefused);
    }
    result = m_link.WriteDatabase(image);
    if (result != kLinkOk) {
        // What the recorder holds now is not known.
        m_database.reset();
        return Finish(result);
    }
    m_database = std::move(image);
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

int CVolkApp::ReadWaypoints(std::string& text) {
    return ReadText(drv::kOpReadWaypoints, m_conversions.waypointText, text);
}

int CVolkApp::ReadRoutes(std::string& text) {
    return ReadText(drv::kOpReadRoutes, m_conversions.routeText, text);
}

int CVolkApp::ReadDeclaration(std::string& text) {
    return ReadText(drv::kOpReadDeclaration, m_conversions.declarationText, text);
}

int CVolkApp::WriteWaypoints(std::string_view text) {
    return WriteText(drv::kOpWriteWaypoints, m_conversions.withWaypoints, text);
}

int CVolkApp::WriteRoutes(std::string_view text) {
    return WriteText(drv::kOpWriteRoutes, m_conversions.withRoutes, text);
}

int CVolkApp::WriteDeclaration(std::string_view text) {
    return WriteText(drv::kOpWriteDeclaration, m_conversions.withDeclaration, text);
}

} // namespace volk
