/*
 * Turns the driver interface's text calls into transfers of one CAI302 session. A request text is
 * parsed into a flight index, a task or a waypoint container, handed to the session, and what
 * comes back is formatted as reply text, with the session's result code mostly passed through
 * unchanged. Progress runs the other way: the session calls back into ReportProgress, which asks
 * the host and returns its answer. The transfers hold an operation scope while they run, and they
 * need a port that Connect has opened.
 */
#include "drivers/camloglink/CamLogApp.h"

#include "core/io/FileHelpers.h"
#include "core/text/NameValueList.h"
#include "drivers/common/OperationScope.h"
#include "drivers/common/SerialDriverPort.h"
#include "navdata/igc/Declaration.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/CodePage.h"

#include <climits>
#include <filesystem>
#include <optional>

namespace cai {

namespace {

namespace fs = std::filesystem;

// A whole decimal number (an optional sign and digits, blanks around them); nullopt for
// anything else.
std::optional<long> ParseWhole(const std::wstring& text) {
    // Only spaces are trimmed. Once a non-blank is found, the search for the last one cannot fail
    // either, so the view is never empty and front() is valid.
    const auto first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return std::nullopt;
    }
    std::wstring_view number(text);
    number = number.substr(first, text.find_last_not_of(L' ') - first + 1);
    // The plus sign is taken off here, so " +7 " reaches WholeNumber as "7"; a minus sign is left
    // in place.
    if (number.front() == L'+') {
        number.remove_prefix(1);
    }
    return drv::WholeNumber<long>(number);
}

constexpr drv::DriverCaps kCaps{.declaration = 1,
                                .waypointsWithTasks = 0,
                                .maxWaypoints = 256,
                                .maxWaypointName = 12,
                                .maxRoutes = 0,
                                .maxRoutePoints = 0};

} // namespace

drv::DriverProfile CCamLogApp::CamLogProfile() {
    drv::DriverProfile p;
    p.appName = L"CAI302";
    p.description = L"Cambridge CAI302";
    // The five speeds appear twice, as texts here and as numbers in searchBauds. A new speed also
    // needs a baud code in the session, which otherwise sends nothing and answers
    // kBaudWithoutCode.
    p.bauds = {L"4800bps", L"9600bps", L"19200bps", L"38400bps", L"57600bps"};
    p.defaultSavedBaud = L"57600bps";
    p.searchBauds = {4800, 9600, 19200, 38400, 57600};
    p.searchRounds = 1;
    // The recorder has no idle link to watch: DevStatus is always 0, and a failed open leaves
    // the status alone.
    p.failureDisconnects = false;
    p.statusReported = false;
    p.defaultTimeoutMs = 5000;
    p.NameRegistryValues(L"", L"_");
    return p;
}

CCamLogApp::CCamLogApp() : CCamLogApp(std::make_unique<drv::CSerialDriverPort>()) {}

CCamLogApp::CCamLogApp(std::unique_ptr<drv::CDriverPort> port)
    : drv::CDriverApp(CamLogProfile()), m_session(std::move(port)) {
    // The lambda captures this, which stays valid because the session is a member and, being
    // non-copyable, keeps this object from being copied or moved.
    m_session.SetProgress([this](int value, int code) { return ReportProgress(value, code); });
}

CCamLogApp::~CCamLogApp() {
    // Unloading leaves the recorder at 4800 baud, where the next session finds it.
    m_session.CaiClose();
}

int CCamLogApp::GetCaps(int id) {
    return kCaps.Answer(id);
}

std::string CCamLogApp::StringCaps() {
    return drv::StringCapsText(drv::kRecorderNameChars, "name,code,lat,lon,elev,style,rwdir,freq");
}

void CCamLogApp::CloseDevice() {
    // The result is dropped because the port ends up closed whether or not the recorder accepted
    // the change of speed.
    m_session.CaiClose();
}

int CCamLogApp::ReportProgress(int value, int code) {
    return CallProgress(value, code);
}

// The time-out is ignored, so the profile's defaultTimeoutMs has no effect on the session's own
// waits.
int CCamLogApp::Connect(const std::wstring& port, int baud, int /*timeoutMs*/) {
    return m_session.CaiConnect(port, baud);
}

int CCamLogApp::Info(std::string& text) {
    CaiIdentity identity;
    // Every failure becomes kNotConnected, so the host cannot tell a closed port from a bad answer
    // here; text is left as it was.
    if (m_session.CaiReadIdentity(identity) != drv::kOk) {
        return drv::kNotConnected;
    }
    text =
        "dev=" + identity.deviceName + "\r\nsn=" + identity.serial + " (" + identity.version + ")";
    return drv::kOk;
}

int CCamLogApp::FlightList(std::string& text) {
    const drv::COperationScope scope(*this, drv::kOpFlightList);
    // Set before the transfer so that a failed read still returns the header. Flight lines follow
    // only after the whole directory has been read and named.
    text = kFlightListHeader;
    CaiFlightDirectory directory;
    const int result = m_session.CaiReadFlightDirectory(directory);
    if (result != drv::kOk) {
        return result;
    }
    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
        // The position in entries is the number the host sends back as flid, so the entries must
        // keep the recorder's order.
        text += CaiFlightListLine(static_cast<int>(i), directory.entries[i]);
    }
    return drv::kOk;
}

int CCamLogApp::ReadFlight(std::string_view request, std::string& text) {
    const drv::COperationScope scope(*this, drv::kOpFlightDownload);
    text.clear();
    const CNameValueList keys(plat::AnsiToWide(std::string(request)));
    const std::wstring flidText = keys.GetValue(L"flid");
    // No flid is flight 0; a flid that is not a number, or names no entry of the recorder's
    // directory (0 to 63), reads nothing.
    const std::optional<long> flid =
        flidText.empty() ? std::optional<long>(0) : ParseWhole(flidText);
    // The range is checked while the value is still a long, so a huge number cannot wrap into a
    // valid index in the cast to int below.
    if (!flid || *flid < 0 || *flid >= kMaxFlights) {
        return drv::kBadFlightId;
    }
    const std::wstring file = keys.GetValue(L"file");
    if (file.empty()) {
        // Nowhere to write it: nothing is read, and no download is reported.
        return drv::kFileCreate;
    }
    const fs::path path(plat::WideToAnsi(ChangeFileExt(file, L".igc")));
    return m_session.CaiDownloadFlight(static_cast<int>(*flid), path);
}

int CCamLogApp::ReadDeclaration(std::string& text) {
    const drv::COperationScope scope(*this, drv::kOpReadDeclaration);
    text.clear();
    CTask task(L"LclTask");
    CDeclaration declaration;
    int result = m_session.CaiReadDeclarationPoints(task);
    if (result == drv::kOk) {
        result = m_session.CaiReadPilotGlider(declaration);
    }
    // Text is made only when both reads succeeded, so a failure of either leaves it empty.
    if (result != drv::kOk) {
        return result;
    }
    text = plat::WideToAnsi(task.WriteIgcDeclaration(&declaration, L"OZ", L"TSK"));
    return drv::kOk;
}

int CCamLogApp::WriteDeclaration(std::string_view text) {
    const drv::COperationScope scope(*this, drv::kOpWriteDeclaration);
    CTask task(L"LclTask");
    CDeclaration declaration;
    task.ReadIgcDeclaration(plat::AnsiToWide(std::string(text)), &declaration);
    // The points go first and the pilot and glider data only after they succeed. If the second
    // write fails, its code is returned although the points have already been sent.
    int result = m_session.CaiWriteDeclarationPoints(task);
    if (result == drv::kOk) {
        result = m_session.CaiWritePilotGlider(declaration);
    }
    return result;
}

int CCamLogApp::ReadWaypoints(std::string& text) {
    const drv::COperationScope scope(*this, drv::kOpReadWaypoints);
    return m_session.CaiReadWaypoints(text);
}

int CCamLogApp::WriteWaypoints(std::string_view text) {
    const drv::COperationScope scope(*this, drv::kOpWriteWaypoints);
    // The upper limit protects the cast to int below.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return drv::kLink19;
    }
    CWpContainer waypoints(L"LclWpts");
    int error = 0;
    // The whole text is loaded before the first command is sent, so a text that does not load
    // leaves the recorder's list untouched.
    if (!waypoints.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error)) {
        return drv::kLink19;
    }
    return m_session.CaiWriteWaypoints(waypoints);
}

} // namespace cai
