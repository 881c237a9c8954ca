#pragma once

#include "core/text/StrList.h"
#include "drivers/common/DriverInterface.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

// What sets one logger driver apart from the others in the shared frame.
struct DriverProfile {
    std::wstring appName;            // names the registry subkey
    std::wstring description;        // `desc` of the descriptor
    std::vector<std::wstring> bauds; // the `param` choices, already formatted ("115200bps")
    std::wstring defaultSavedBaud;   // `defparam` when nothing is saved
    int searchBaud = 0;              // the one baud of the automatic search...
    std::vector<int> searchBauds;    // ...or these, in this order, when given
    int searchRounds = 1;            // passes of the search over every port and baud
    bool failureDisconnects = true;  // a failed open sets the status to "not connected"
    bool statusReported = true;      // DevStatus answers the status (else always 0)
    int defaultTimeoutMs = 5000;     // `timeout` of DevOpen when absent
    std::wstring regPort;            // registry value: the last explicit port
    std::wstring regBaud;            // the last explicit baud
    std::wstring regSearchPort;      // the port the last search found
    std::wstring regSearchBaud;      // the baud the last search found

    // The four registry values: explicitPrefix + "defintf" and "defparam" for the explicit
    // port and baud, searchPrefix + the same for what the search found.
    void NameRegistryValues(std::wstring_view explicitPrefix, std::wstring_view searchPrefix);
};

// The application object of a logger driver plug-in, one per loaded library: its registry
// values, the port list, the host's progress callback with the cancel request, the link
// status, and DevOpen with its automatic search over ports and bauds. A driver derives from it
// and supplies the connect sequence of its device.
//
// The host calls every export from one thread, so the object takes no lock.
class CDriverApp {
public:
    explicit CDriverApp(DriverProfile profile);
    virtual ~CDriverApp();
    CDriverApp(const CDriverApp&) = delete;
    CDriverApp& operator=(const CDriverApp&) = delete;

    const DriverProfile& Profile() const { return m_profile; }

    // Registry: HKEY_CURRENT_USER\Software\Tarvesk\CommDll\<application name>\System.
    std::wstring RegistryKey() const;
    std::wstring GetProfileString(std::wstring_view name, std::wstring_view fallback) const;
    bool WriteProfileString(std::wstring_view name, std::wstring_view value) const;

    // The descriptor text of Version (system code page).
    std::string VersionText() const;

    // The port list: the single entry "COMx", which the host replaces by its own ports.
    const CStrList& PortList() const { return m_ports; }

    void SetProgress(ProgressCallback callback) { m_callback = callback; }

    // The link status of DevStatus. Atomic: a driver's keep-alive thread may set it while the
    // host asks.
    int Status() const { return m_status.load(std::memory_order_relaxed); }
    void SetStatus(int status) { m_status.store(status, std::memory_order_relaxed); }
    // DevStatus: the status, or 0 for a recorder without an idle link to watch.
    int ReportedStatus() const { return m_profile.statusReported ? Status() : kOk; }

    // DevOpen over the parsed key=value text (wide).
    int Open(std::wstring_view text);

    // Progress and cancel. ReportProgress keeps the value as the current one when the code
    // is not kProgressPosition and passes the current value on; the callback's answer
    // kCancelled sets the cancel request. Returns that answer (0 without a callback).
    virtual int ReportProgress(int value, int code);
    void ResetProgress(); // value 0, reported
    void StepProgress();  // value + 1 (mod 100), reported
    bool BusyTick();      // reports the current value as busy; true when cancelled
    bool CancelRequested() const { return m_cancel; }
    void ClearCancel() { m_cancel = false; }
    void RequestCancel() { m_cancel = true; }
    int ProgressValue() const { return m_progress; }

    // DevClose: ends the session and closes the port; the frame calls it before every open.
    virtual void CloseDevice() = 0;

protected:
    // One attempt: opens `port` at `baud` and wakes the device; a driver result. The explicit
    // open calls Connect, the automatic search ConnectInSearch (Connect unless a driver probes
    // differently while it searches).
    virtual int Connect(const std::wstring& port, int baud, int timeoutMs) = 0;
    virtual int ConnectInSearch(const std::wstring& port, int baud, int timeoutMs) {
        return Connect(port, baud, timeoutMs);
    }
    // After a successful open, explicit or found, with the registry values written and the
    // status 0: a driver starts what lives with the connection.
    virtual void OnConnected() {}
    // Whether a failed attempt ends the whole search (the user cancelled).
    virtual bool SearchCancelled(int attemptResult) const;
    // The host's callback with value and code as they are (for drivers whose reports carry
    // their own position); an answer of kCancelled sets the cancel request. 0 without a
    // callback.
    int CallProgress(int value, int code);

private:
    int OpenExplicit(const std::wstring& intf, const std::wstring& param, int timeoutMs);
    int Search(const CStrList& ports, const std::vector<std::wstring>& bauds, int timeoutMs,
               const std::wstring& intf, const std::wstring& param);

    DriverProfile m_profile;
    CStrList m_ports;
    ProgressCallback m_callback = nullptr;
    std::atomic<int> m_status{kNotConnected};
    int m_progress = 0;
    bool m_cancel = false;
};

// The answers of DevGetCaps: one number a capability; kFailed for one the driver does not
// answer.
struct DriverCaps {
    int operation2 = kFailed;
    int secureDownload = kFailed;
    int declaration = kFailed;
    int waypointsWithTasks = kFailed;
    int maxWaypoints = kFailed;
    int maxWaypointName = kFailed;
    int maxRoutes = kFailed;
    int maxRoutePoints = kFailed;
    int hostFlag = kFailed;

    int Answer(int id) const;
};

// The characters a recorder keeps in names (the `allch` of the text capabilities).
inline constexpr std::string_view kRecorderNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ";

// The text capabilities of DevGetStringCaps: "allch=<chars>\r\nwpoutfmt=<fields>\r\n".
std::string StringCapsText(std::string_view allowedChars, std::string_view waypointFields);

// A whole decimal number (an optional minus sign and digits, nothing else, in the range of
// Int); nullopt for anything else, the empty text included.
template <typename Int> std::optional<Int> WholeNumber(std::wstring_view text);
extern template std::optional<int> WholeNumber<int>(std::wstring_view text);
extern template std::optional<long> WholeNumber<long>(std::wstring_view text);

// The leading decimal number of a text ("19200bps" reads as 19200); 0 when there is none or it
// is out of range.
int LeadingNumber(std::wstring_view text);

} // namespace drv
