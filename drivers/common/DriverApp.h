#pragma once

#include "core/text/StrList.h"
#include "drivers/common/DriverInterface.h"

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
    int searchBaud = 0;              // the one baud of the automatic search
    int defaultTimeoutMs = 5000;     // `timeout` of DevOpen when absent
    std::wstring regPort;            // registry value: the last explicit port
    std::wstring regBaud;            // the last explicit baud
    std::wstring regSearchPort;      // the port the last search found
    std::wstring regSearchBaud;      // the baud the last search found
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

    int Status() const { return m_status; }
    void SetStatus(int status) { m_status = status; }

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
    // One attempt of the search: opens `port` at `baud` and wakes the device; a driver result.
    virtual int Connect(const std::wstring& port, int baud, int timeoutMs) = 0;
    // Whether a failed attempt ends the whole search (the user cancelled).
    virtual bool SearchCancelled(int attemptResult) const;

private:
    int OpenExplicit(const std::wstring& intf, const std::wstring& param, int timeoutMs);
    int Search(const CStrList& ports, const std::vector<std::wstring>& bauds, int timeoutMs,
               const std::wstring& intf, const std::wstring& param);

    DriverProfile m_profile;
    CStrList m_ports;
    ProgressCallback m_callback = nullptr;
    int m_status = kNotConnected;
    int m_progress = 0;
    bool m_cancel = false;
};

// The leading decimal number of a text ("19200bps" reads as 19200); 0 when there is none or it
// is out of range.
int LeadingNumber(std::wstring_view text);

} // namespace drv
