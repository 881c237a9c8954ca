/*
 * Turns the host's key=value and zmp texts into calls on m_device, and the results back into texts
 * in the system code page. OpenDevice makes a single attempt when port and baud are both given;
 * otherwise Search goes through the combinations in rounds, starting from the last pair that
 * worked. Opening and each transfer report an operation code first and kProgressEnd last, on
 * failure too. Output texts are changed only when the result is kOk. The registry store is set up
 * before the device settings are loaded and is still alive when the destructor saves them.
 */
#include "gpsrlink/device/GpsrLinkApp.h"

#include "core/text/NameValueList.h"
#include "core/text/StrList.h"
#include "drivers/common/DestinationCheck.h"
#include "gpsrlink/base/DriverProfileConfig.h"
#include "gpsrlink/flights/FlightList.h"
#include "gpsrlink/texts/ZmpTaskList.h"
#include "gpsrlink/texts/ZmpText.h"
#include "gpsrlink/texts/ZmpWaypointList.h"
#include "gpsrlink/units/UnitConverter.h"
#include "navdata/device/PortList.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"

#include <filesystem>

namespace gpsr {

namespace {

constexpr std::wstring_view kAuto = L"AUTO";
// The saved pair holds the choice as the host made it, which may be "AUTO". The found pair below
// holds the actual port and baud of the last successful search.
constexpr wchar_t kSavedPort[] = L"defintf";
constexpr wchar_t kSavedBaud[] = L"defparam";
constexpr wchar_t kFoundPort[] = L"autodefintf";
constexpr wchar_t kFoundBaud[] = L"autodefparam";
constexpr wchar_t kRegistryKey[] = L"Tarvesk\\CommDll";

// The baud texts here are the same that VersionDescriptor puts together from the device's own
// list, so a change to one belongs in the other. The number of rounds is shared with Search.
drv::DriverProfile GpsrProfile() {
    drv::DriverProfile p;
    p.appName = L"GpsrLink";
    p.description = L"Garmin";
    p.bauds = {L"AUTO", L"9600bps"};
    p.defaultSavedBaud = L"AUTO";
    p.searchBaud = 9600;
    p.searchRounds = CGpsrLinkApp::kSearchRounds;
    p.NameRegistryValues(L"", L"auto");
    return p;
}

std::string Narrow(const std::wstring& text) {
    return plat::WideToAnsi(text);
}

// An open key's value; an absent or empty one, and "auto" in any letter case, read as "AUTO".
// Other values keep their case: device paths are case-sensitive here.
std::wstring OpenKey(const CNameValueList& keys, const wchar_t* name) {
    const std::wstring value = keys.GetValue(name, kAuto);
    return value.empty() || CStrList::EqualNoCase(value, kAuto) ? std::wstring(kAuto) : value;
}

// The last index whose entry equals `saved`, else 0.
std::size_t StartIndex(const std::vector<std::wstring>& entries, const std::wstring& saved) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The match is exact, letter case included. With nothing saved, the search starts at the
        // first entry.
        if (!saved.empty() && entries[i] == saved) {
            start = i;
        }
    }
    return start;
}

} // namespace

// The key must be set before LoadSettings, which reads the device's values through this store. By
// then the device already has its built-in defaults, and those stay where the registry has no
// value.
CGpsrLinkApp::CGpsrLinkApp() : drv::CDriverApp(GpsrProfile()) {
    m_config = std::make_unique<CDriverProfileConfig>(this);
    m_config->SetRegistryKey(kRegistryKey);
    m_device.LoadSettings(*m_config);
}

// The session ends first, then the settings are written, and the engine goes last. All of it runs
// in the body, while m_config and the base class still exist.
CGpsrLinkApp::~CGpsrLinkApp() {
    m_device.Close();
    m_device.SaveSettings(*m_config);
    m_device.DestroyEngine();
}

// Builds lines of key=value, each ended by CR LF. With the device's present lists they read
// desc=Garmin, param=AUTO,9600bps and intf=AUTO,COMx, followed by the two saved choices. A list
// with no entries leaves out its whole line.
std::string CGpsrLinkApp::VersionDescriptor() const {
    std::wstring text;
    const auto line = [&text](const wchar_t* key, const std::wstring& value) {
        text.append(key).append(L"=").append(value).append(L"\r\n");
    };
    const std::wstring name = m_device.GetName();
    if (!name.empty()) {
        line(L"desc", name);
    }
    std::wstring bauds;
    for (const std::wstring& baud : m_device.GetBaudList()) {
        bauds += bauds.empty() ? baud : L"," + baud;
    }
    if (!bauds.empty()) {
        line(L"param", L"AUTO," + bauds);
    }
    std::wstring ports;
    for (const std::wstring& port : m_device.GetPortNames()) {
        ports += ports.empty() ? port : L"," + port;
    }
    if (!ports.empty()) {
        line(L"intf", L"AUTO," + ports);
    }
    // These two lines are written in any case; before the first successful open they say "AUTO".
    line(L"defintf", GetProfileString(kSavedPort, kAuto));
    line(L"defparam", GetProfileString(kSavedBaud, kAuto));
    return Narrow(text);
}

std::string CGpsrLinkApp::StringCapsText() const {
    return drv::StringCapsText(Narrow(m_device.GetAllowedChars()),
                               Narrow(m_device.GetWaypointColumns()));
}

// Besides returning the host's answer, this records a cancel in the frame through RequestCancel.
// The record lasts beyond this call, which is why OpenDevice clears it before it begins.
int CGpsrLinkApp::ReportProgress(int value, int code) {
    const int answer = m_device.ReportProgress(value, code);
    if (answer == drv::kCancelled) {
        RequestCancel();
    }
    return answer;
}

// Two holders need the callback: the frame, and the device, which passes it on to the engine.
void CGpsrLinkApp::SetProgressCallback(drv::ProgressCallback callback) {
    SetProgress(callback);
    m_device.SetProgress(callback);
}

void CGpsrLinkApp::CloseDevice() {
    m_device.Close();
}

// Does the same as CloseDevice but gives the caller the result.
int CGpsrLinkApp::CloseSession() {
    return m_device.Close();
}

// The bare number serves as the baud text, since the device reads only the leading number: "9600"
// opens just as "9600bps" does. The timeout is not used because the handle sets its own limit for
// an open.
int CGpsrLinkApp::Connect(const std::wstring& port, int baud, int /*timeoutMs*/) {
    return m_device.Open(port, std::to_wstring(baud));
}

// Takes the keys `intf` and `param`. For example, intf=COM3 with param=9600bps makes one attempt,
// while leaving out either key starts a search over the missing part.
int CGpsrLinkApp::OpenDevice(std::wstring_view text) {
    const CNameValueList keys(text);
    const std::wstring intf = OpenKey(keys, L"intf");
    const std::wstring param = OpenKey(keys, L"param");
    // `timeout` is accepted and not used: the engine has its own limits.

    m_device.Close();
    // Cleared before the first report, so that a cancel from an earlier operation is gone but one
    // given in answer to this report stays recorded.
    ClearCancel();
    ReportProgress(0, drv::kOpOpen);

    int result = drv::kNotFound;
    // The choice is saved only after a successful open, so a mistyped port does not replace the
    // last one that worked. Its error code reaches the host unchanged, unlike in Search.
    if (intf != kAuto && param != kAuto) {
        result = m_device.Open(intf, param);
        if (result == drv::kOk) {
            WriteProfileString(kSavedPort, intf);
            WriteProfileString(kSavedBaud, param);
        }
    } else {
        result = Search(keys, intf, param);
    }
    ReportProgress(0, drv::kProgressEnd);
    return result;
}

// Tries each baud on each port, then starts over, up to kSearchRounds times: three ports and one
// baud make at most 60 opens. A failed open other than a cancel only moves the search on, so its
// code is not returned and the search ends in kNotFound.
int CGpsrLinkApp::Search(const CNameValueList& keys, const std::wstring& intf,
                         const std::wstring& param) {
    std::vector<std::wstring> ports;
    // A port named by the host is used as it stands; only the device's own names go through
    // ExpandPortList.
    if (intf != kAuto) {
        ports.push_back(intf);
    } else {
        CStrList own;
        for (const std::wstring& port : m_device.GetPortNames()) {
            own.Add(port);
        }
        CStrList expanded;
        ExpandPortList(expanded, own, keys);
        ports = expanded.GetData();
    }
    std::vector<std::wstring> bauds;
    if (param != kAuto) {
        bauds.push_back(param);
    } else {
        bauds = m_device.GetBaudList();
    }
    // This must come before the loops' indexing, which takes remainders by both sizes and cannot
    // divide by zero.
    if (ports.empty() || bauds.empty()) {
        return drv::kNotFound;
    }
    // The last successful pair goes first and the rest follow in a circle: with three ports and a
    // start index of 2 the order is 2, 0, 1. A saved port that is no longer listed gives index 0.
    const std::size_t startPort = StartIndex(ports, GetProfileString(kFoundPort, L""));
    const std::size_t startBaud = StartIndex(bauds, GetProfileString(kFoundBaud, L""));
    for (int round = 0; round < kSearchRounds; ++round) {
        for (std::size_t i = 0; i < ports.size(); ++i) {
            for (std::size_t j = 0; j < bauds.size(); ++j) {
                const std::wstring& port = ports[(startPort + i) % ports.size()];
                const std::wstring& baud = bauds[(startBaud + j) % bauds.size()];
                const int result = m_device.Open(port, baud);
                if (result == drv::kOk) {
                    // The request itself is saved, "AUTO" included, so the host keeps seeing its
                    // automatic choice in the descriptor. The pair that was found serves only as
                    // the next search's starting point.
                    WriteProfileString(kSavedPort, intf);
                    WriteProfileString(kSavedBaud, param);
                    WriteProfileString(kFoundPort, port);
                    WriteProfileString(kFoundBaud, baud);
                    return drv::kOk;
                }
                // The host is asked after each failed open, which is where it can stop a long
                // search. When the open itself was cancelled, the first test decides and the host
                // is not asked again.
                if (result == drv::kCancelled ||
                    ReportProgress(0, drv::kProgressBusy) == drv::kCancelled) {
                    return drv::kCancelled;
                }
            }
        }
    }
    return drv::kNotFound;
}

// Has a line only for what the device can tell; without an engine both texts are empty and so is
// the result.
std::string CGpsrLinkApp::InfoText() {
    std::wstring text;
    const std::wstring device = m_device.GetDeviceText();
    if (!device.empty()) {
        text += L"dev=" + device + L"\r\n";
    }
    const std::wstring serial = m_device.GetSerialNumber();
    if (!serial.empty()) {
        text += L"sn=" + serial + L"\r\n";
    }
    return Narrow(text);
}

int CGpsrLinkApp::FlightListText(std::string& text) {
    ReportProgress(0, drv::kOpFlightList);
    CFlightList list;
    const int result = m_device.ReadFlightList(list);
    ReportProgress(0, drv::kProgressEnd);
    if (result == drv::kOk) {
        text = Narrow(list.GetText());
    }
    return result;
}

// Without a `file` key the flight comes back in `text`. With one it is written to that file, and
// `text` is emptied on success.
int CGpsrLinkApp::ReadFlight(const std::string& request, std::string& text) {
    namespace fs = std::filesystem;
    const CNameValueList keys(plat::AnsiToWide(request));
    const std::wstring flid = keys.GetValue(L"flid");
    const std::wstring file = keys.GetValue(L"file");

    ReportProgress(0, drv::kOpFlightDownload);
    int result = drv::kOk;
    std::string stream;
    if (file.empty()) {
        // Read into a local stream, so the caller's text stays as it was when the device fails.
        result = m_device.ReadFlight(flid, stream);
        if (result == drv::kOk) {
            text = std::move(stream);
        }
    } else {
        // The pilot's file keeps what it held unless the whole new flight replaces it.
        const fs::path destination(Narrow(file));
        // Checked before the flight is read, so a destination that fails the check costs no
        // transfer and is reported as kFileCreate, apart from the kFileWrite of a later failure.
        drv::DestinationCheck check(destination);
        if (!check.Ok()) {
            result = drv::kFileCreate;
        } else {
            result = m_device.ReadFlight(flid, stream);
            if (result == drv::kOk) {
                if (plat::WriteFileAtomic(destination, stream)) {
                    // Reached only after the whole file has been written; on each failing path
                    // `check` goes out of scope without Keep.
                    check.Keep();
                    text.clear();
                } else {
                    result = drv::kFileWrite;
                }
            }
        }
    }
    ReportProgress(0, drv::kProgressEnd);
    return result;
}

int CGpsrLinkApp::ReadWaypointsText(std::string& text) {
    ReportProgress(0, drv::kOpReadWaypoints);
    CZmpWaypointList waypoints;
    CZmpTaskList tasks;
    waypoints.SetTaskList(&tasks);
    const int result = m_device.ReadWaypoints(waypoints);
    ReportProgress(0, drv::kProgressEnd);
    if (result == drv::kOk) {
        CUnitConverter units;
        // Passes nullptr for the tasks, where ReadRoutesText passes its list: this text is about
        // waypoints alone.
        text = Narrow(CZmpText::Write(waypoints, nullptr, units));
    }
    return result;
}

// The text is parsed completely into the list before the device is asked to send anything.
int CGpsrLinkApp::WriteWaypointsText(const std::string& text) {
    ReportProgress(0, drv::kOpWriteWaypoints);
    CUnitConverter units;
    CZmpWaypointList waypoints;
    CZmpText::Read(plat::AnsiToWide(text), waypoints, nullptr, units);
    const int result = m_device.WriteWaypoints(waypoints);
    ReportProgress(0, drv::kProgressEnd);
    return result;
}

int CGpsrLinkApp::ReadRoutesText(std::string& text) {
    ReportProgress(0, drv::kOpReadRoutes);
    CZmpWaypointList waypoints;
    CZmpTaskList tasks;
    // Required here: the device's ReadRoutes stores its tasks in the attached list and gives up
    // without one.
    waypoints.SetTaskList(&tasks);
    const int result = m_device.ReadRoutes(waypoints);
    ReportProgress(0, drv::kProgressEnd);
    if (result == drv::kOk) {
        CUnitConverter units;
        // Waypoints and tasks go into one text, because the tasks refer to waypoints, including
        // those the device made for route points it could not match.
        text = Narrow(CZmpText::Write(waypoints, &tasks, units));
    }
    return result;
}

int CGpsrLinkApp::WriteRoutesText(const std::string& text) {
    ReportProgress(0, drv::kOpWriteRoutes);
    CUnitConverter units;
    CZmpWaypointList waypoints;
    CZmpTaskList tasks;
    // The same list is attached for the device and passed to Read below. They must be one object,
    // or the device would not see the tasks that Read filled in.
    waypoints.SetTaskList(&tasks);
    CZmpText::Read(plat::AnsiToWide(text), waypoints, &tasks, units);
    const int result = m_device.WriteRoutes(waypoints);
    ReportProgress(0, drv::kProgressEnd);
    return result;
}

} // namespace gpsr
