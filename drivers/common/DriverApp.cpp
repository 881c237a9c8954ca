/*
 * Turns the key=value text of an open call into connect attempts and remembers what worked. Open
 * goes to OpenExplicit when port and baud are both given, and to Search when either is AUTO; both
 * leave the device work to the driver's Connect or ConnectInSearch. A success saves the choice in
 * the registry, sets the status and then calls OnConnected. The saved values come back as defaults
 * in VersionText and as the starting point of the next search. The progress methods share m_cancel
 * with the search, which checks it after a failed attempt.
 */
#include "drivers/common/DriverApp.h"

#include "core/text/NameValueList.h"
#include "navdata/device/PortList.h"
#include "platform/os/CodePage.h"
#include "platform/os/Registry.h"

#include <charconv>
#include <string>

namespace drv {

namespace {

constexpr std::wstring_view kAuto = L"AUTO";
// A time-out the interface could ask for beyond reason (ten minutes) is cut to this.
constexpr int kMaxTimeoutMs = 600000;

// Exact, case-sensitive match; Open turns an empty value into AUTO before asking.
bool IsAuto(const std::wstring& value) {
    return value == kAuto;
}

// The last index whose entry equals `saved`, else 0.
int StartIndex(const std::vector<std::wstring>& entries, const std::wstring& saved) {
    int start = 0;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // An empty saved text means that nothing was remembered, so the search starts at entry 0.
        if (!saved.empty() && entries[static_cast<std::size_t>(i)] == saved) {
            start = i;
        }
    }
    return start;
}

} // namespace

void DriverProfile::NameRegistryValues(std::wstring_view explicitPrefix,
                                       std::wstring_view searchPrefix) {
    // With equal prefixes the explicit and the search values share their names, and the value
    // written last stays.
    regPort = std::wstring(explicitPrefix) + L"defintf";
    regBaud = std::wstring(explicitPrefix) + L"defparam";
    regSearchPort = std::wstring(searchPrefix) + L"defintf";
    regSearchBaud = std::wstring(searchPrefix) + L"defparam";
}

int DriverCaps::Answer(int id) const {
    switch (id) {
    case kCapOperation2:
        return operation2;
    case kCapSecureDownload:
        return secureDownload;
    case kCapDeclaration:
        return declaration;
    case kCapWaypointsWithTasks:
        return waypointsWithTasks;
    case kCapMaxWaypoints:
        return maxWaypoints;
    case kCapMaxWaypointName:
        return maxWaypointName;
    case kCapMaxRoutes:
        return maxRoutes;
    case kCapMaxRoutePoints:
        return maxRoutePoints;
    case kCapHostFlag:
        return hostFlag;
    default:
        return kFailed;
    }
}

std::string StringCapsText(std::string_view allowedChars, std::string_view waypointFields) {
    std::string text = "allch=";
    text.append(allowedChars).append("\r\nwpoutfmt=").append(waypointFields).append("\r\n");
    return text;
}

// from_chars stops at the first character it cannot use, so comparing its end with the end of the
// text is what rejects "12a". A number beyond Int, such as 3000000000 for a 32-bit int, comes back
// as an error instead of wrapping.
template <typename Int> std::optional<Int> WholeNumber(std::wstring_view text) {
    const std::string narrow = plat::WideToAnsi(std::wstring(text));
    Int value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (narrow.empty() || error != std::errc() || end != narrow.data() + narrow.size()) {
        return std::nullopt;
    }
    return value;
}

// The template body is in this source file, so a further integer type needs its own instantiation
// here, besides the extern declaration in the header.
template std::optional<int> WholeNumber<int>(std::wstring_view text);
template std::optional<long> WholeNumber<long>(std::wstring_view text);

int LeadingNumber(std::wstring_view text) {
    std::string digits;
    for (wchar_t ch : text) {
        if (ch < L'0' || ch > L'9' || digits.size() > 9) {
            break;
        }
        digits.push_back(static_cast<char>(ch));
    }
    int value = 0;
    // from_chars leaves value at 0 when there are no digits or they overflow, as 9999999999 does
    // for a 32-bit int.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

CDriverApp::CDriverApp(DriverProfile profile) : m_profile(std::move(profile)) {
    m_ports.Add(L"COMx");
}

CDriverApp::~CDriverApp() = default;

std::wstring CDriverApp::RegistryKey() const {
    return L"Software\\Tarvesk\\CommDll\\" + m_profile.appName + L"\\System";
}

std::wstring CDriverApp::GetProfileString(std::wstring_view name,
                                          std::wstring_view fallback) const {
    std::wstring value;
    // The fallback stands in only when the read reports failure.
    if (!plat::Registry::Root(plat::RegRoot::CurrentUser).GetString(RegistryKey(), name, value)) {
        return std::wstring(fallback);
    }
    return value;
}

bool CDriverApp::WriteProfileString(std::wstring_view name, std::wstring_view value) const {
    return plat::Registry::Root(plat::RegRoot::CurrentUser).SetString(RegistryKey(), name, value);
}

std::string CDriverApp::VersionText() const {
    // Lines are separated by CR LF, with none after the last. Two bauds give
    // "param=19200bps,57600bps", and the port line starts with AUTO, followed by the entries of
    // m_ports.
    std::wstring text = L"desc=" + m_profile.description + L"\r\nparam=";
    for (std::size_t i = 0; i < m_profile.bauds.size(); ++i) {
        text += (i ? L"," : L"") + m_profile.bauds[i];
    }
    text += L"\r\nintf=AUTO";
    for (int i = 0; i < m_ports.GetCount(); ++i) {
        text += L"," + m_ports.GetAt(i);
    }
    text += L"\r\ndefintf=" + GetProfileString(m_profile.regPort, kAuto);
    text += L"\r\ndefparam=" + GetProfileString(m_profile.regBaud, m_profile.defaultSavedBaud);
    return plat::WideToAnsi(text);
}

int CDriverApp::ReportProgress(int value, int code) {
    // A position report sends m_progress and ignores the value passed in, so callers must set
    // m_progress first, as ResetProgress and StepProgress do.
    if (code != kProgressPosition) {
        m_progress = value;
    }
    if (!m_callback) {
        return 0;
    }
    const int answer = m_callback(m_progress, code);
    if (answer == kCancelled) {
        // The request is sticky: a later answer other than kCancelled does not take it back.
        m_cancel = true;
    }
    return answer;
}

int CDriverApp::CallProgress(int value, int code) {
    if (!m_callback) {
        return 0;
    }
    // m_progress is neither read nor changed here, so these reports do not disturb the value that
    // BusyTick repeats.
    const int answer = m_callback(value, code);
    if (answer == kCancelled) {
        m_cancel = true;
    }
    return answer;
}

void CDriverApp::ResetProgress() {
    m_progress = 0;
    ReportProgress(0, kProgressPosition);
}

void CDriverApp::StepProgress() {
    // Wraps from 99 to 0, for transfers whose length is not known in percent.
    m_progress = (m_progress + 1) % 100;
    ReportProgress(m_progress, kProgressPosition);
}

bool CDriverApp::BusyTick() {
    ReportProgress(m_progress, kProgressBusy);
    // Returns the sticky flag and not the answer just received, so a cancel from an earlier report
    // counts too.
    return m_cancel;
}

bool CDriverApp::SearchCancelled(int attemptResult) const {
    return m_cancel || attemptResult == kCancelled;
}

int CDriverApp::Open(std::wstring_view text) {
    const CNameValueList keys(text);
    std::wstring intf = keys.GetValue(L"intf", kAuto);
    std::wstring param = keys.GetValue(L"param", kAuto);
    // An empty value is as good as an absent one.
    if (intf.empty()) {
        intf = kAuto;
    }
    if (param.empty()) {
        param = kAuto;
    }
    int timeoutMs = m_profile.defaultTimeoutMs;
    const std::wstring timeoutText = keys.GetValue(L"timeout");
    if (!timeoutText.empty()) {
        // A text without a leading number, or "0", keeps the profile's default; 900000 is cut to
        // 600000.
        const int value = LeadingNumber(timeoutText);
        if (value > 0) {
            timeoutMs = value < kMaxTimeoutMs ? value : kMaxTimeoutMs;
        }
    }

    CloseDevice();
    ReportProgress(0, kOpOpen);
    // Cleared before the first attempt, since a request left from an earlier operation would end
    // the search after one failure.
    m_cancel = false;

    int result = kOk;
    if (!IsAuto(intf) && !IsAuto(param)) {
        result = OpenExplicit(intf, param, timeoutMs);
    } else {
        // One fixed side becomes a list of one entry: intf=COM3 with param=AUTO tries the search
        // bauds on COM3 alone.
        CStrList ports;
        if (!IsAuto(intf)) {
            ports.Add(intf);
        } else {
            ExpandPortList(ports, m_ports, keys);
        }
        std::vector<std::wstring> bauds;
        if (!IsAuto(param)) {
            bauds.push_back(param);
        } else if (m_profile.searchBauds.empty()) {
            bauds.push_back(std::to_wstring(m_profile.searchBaud));
        } else {
            for (int baud : m_profile.searchBauds) {
                bauds.push_back(std::to_wstring(baud));
            }
        }
        result = Search(ports, bauds, timeoutMs, intf, param);
    }
    ReportProgress(0, kProgressEnd);
    return result;
}

int CDriverApp::OpenExplicit(const std::wstring& intf, const std::wstring& param, int timeoutMs) {
    // The number goes to the device, "115200bps" as 115200, while the registry keeps the text as
    // given.
    const int result = Connect(intf, LeadingNumber(param), timeoutMs);
    if (result == kOk) {
        WriteProfileString(m_profile.regPort, intf);
        WriteProfileString(m_profile.regBaud, param);
        SetStatus(kOk);
        m_cancel = false;
        OnConnected();
    } else if (m_profile.failureDisconnects) {
        SetStatus(kNotConnected);
    }
    return result;
}

int CDriverApp::Search(const CStrList& portList, const std::vector<std::wstring>& bauds,
                       int timeoutMs, const std::wstring& intf, const std::wstring& param) {
    const std::vector<std::wstring>& ports = portList.GetData();
    if (ports.empty() || bauds.empty()) {
        if (m_profile.failureDisconnects) {
            SetStatus(kNotConnected);
        }
        return kNotFound;
    }
    // Starting where the last search succeeded finds an unchanged setup on the first attempt. The
    // saved text must equal a list entry; otherwise the start is 0.
    const std::size_t startPort =
        static_cast<std::size_t>(StartIndex(ports, GetProfileString(m_profile.regSearchPort, L"")));
    const std::size_t startBaud =
        static_cast<std::size_t>(StartIndex(bauds, GetProfileString(m_profile.regSearchBaud, L"")));
    // A count of zero or less still gives one pass.
    const int rounds = m_profile.searchRounds > 0 ? m_profile.searchRounds : 1;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < ports.size(); ++i) {
            for (std::size_t j = 0; j < bauds.size(); ++j) {
                // The modulo rotates the list so that no entry is skipped: four ports with
                // startPort 2 are tried in the order 2, 3, 0, 1. The bauds rotate the same way
                // inside each port.
                const std::wstring& port = ports[(startPort + i) % ports.size()];
                const std::wstring& baud = bauds[(startBaud + j) % bauds.size()];
                const int result = ConnectInSearch(port, LeadingNumber(baud), timeoutMs);
                if (result == kOk) {
                    // The request is saved as it was made, AUTO included, so the descriptor offers
                    // the same choice again. What was found goes into the separate search values.
                    WriteProfileString(m_profile.regPort, intf);
                    WriteProfileString(m_profile.regBaud, param);
                    WriteProfileString(m_profile.regSearchPort, port);
                    WriteProfileString(m_profile.regSearchBaud, baud);
                    SetStatus(kOk);
                    OnConnected();
                    return kOk;
                }
                // An ordinary failure moves on to the next baud or port; only a cancel leaves the
                // loops early, with that attempt's own result.
                if (SearchCancelled(result)) {
                    if (m_profile.failureDisconnects) {
                        SetStatus(kNotConnected);
                    }
                    return result;
                }
            }
        }
    }
    if (m_profile.failureDisconnects) {
        SetStatus(kNotConnected);
    }
    return kNotFound;
}

} // namespace drv
