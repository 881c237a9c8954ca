#include "drivers/volklink/VolkApp.h"

#include "core/text/NameValueList.h"
#include "drivers/common/SerialDriverPort.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"
#include "platform/os/Folders.h"

#include <cerrno>
#include <charconv>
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
    p.regPort = L"defintf";
    p.regBaud = L"defparam";
    p.regSearchPort = L"AUTO_defintf";
    p.regSearchBaud = L"AUTO_defparam";
    return p;
}

constexpr char kDigits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A whole decimal number (an optional sign and digits, nothing else).
std::optional<int> ParseInt(const std::wstring& text) {
    const std::string narrow = plat::WideToAnsi(text);
    int value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (error != std::errc() || end != narrow.data() + narrow.size() || narrow.empty()) {
        return std::nullopt;
    }
    return value;
}

// Makes sure the IGC file can be written before the download starts. A missing file is created
// empty and removed again unless Keep is called: a download that fails leaves nothing under
// the file's name. An existing file is left as it is until the new content replaces it whole.
class DestinationCheck {
public:
    explicit DestinationCheck(const fs::path& path) : m_path(path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            m_created = true;
        } else if (errno == EEXIST) {
            fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        }
        if (fd >= 0) {
            ::close(fd);
            m_ok = true;
        }
    }
    ~DestinationCheck() {
        if (m_created && !m_kept) {
            std::error_code ec;
            fs::remove(m_path, ec);
        }
    }
    DestinationCheck(const DestinationCheck&) = delete;
    DestinationCheck& operator=(const DestinationCheck&) = delete;
    bool Ok() const { return m_ok; }
    void Keep() { m_kept = true; }

private:
    fs::path m_path;
    bool m_ok = false;
    bool m_created = false;
    bool m_kept = false;
};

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

// A folder of its own under the temporary folder, with the download's file in it; both go
// when the object does.
class PrivateTempFile {
public:
    PrivateTempFile() {
        std::string folder = (plat::TempFolder() / "VolkLink-XXXXXX").string();
        if (!::mkdtemp(folder.data())) {
            return;
        }
        m_folder = folder;
        std::string file = (m_folder / "flight-XXXXXX").string();
        const int fd = ::mkstemp(file.data());
        if (fd < 0) {
            return;
        }
        ::close(fd);
        m_file = file;
    }
    ~PrivateTempFile() {
        if (!m_folder.empty()) {
            std::error_code ec;
            fs::remove_all(m_folder, ec);
        }
    }
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;
    const fs::path& File() const { return m_file; }

private:
    fs::path m_folder;
    fs::path m_file;
};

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
    switch (id) {
    case drv::kCapOperation2:
        return 0;
    case drv::kCapSecureDownload:
        return 1;
    case drv::kCapDeclaration:
        return 1;
    case drv::kCapWaypointsWithTasks:
        return 0;
    case drv::kCapMaxWaypoints:
        return 500;
    case drv::kCapMaxWaypointName:
        return 6;
    case drv::kCapMaxRoutes:
        return 20;
    case drv::kCapMaxRoutePoints:
        return 10;
    default:
        return -1;
    }
}

std::string CVolkApp::StringCaps() {
    return "allch= ()+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz#\r\n"
           "wpoutfmt=name,lat,lon,style\r\n";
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
    const std::optional<int> flid = ParseInt(keys.GetValue(L"flid"));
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
    std::optional<PrivateTempFile> temp;
    std::optional<DestinationCheck> check;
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
