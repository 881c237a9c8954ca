#pragma once

#include "ui/TimeoutDialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class SerialPort;
}

// A small serial terminal ("Terminal", template 222) for checking an instrument or a GPS
// receiver on the port of the settings' SerialReader/ComParams. It opens that port itself, shows
// what arrives (optionally with time stamps), sends typed lines with byte escapes and an
// automatic NMEA checksum, keeps the last ten sent lines, edits the port settings with the
// serial-port dialog and saves the received text to a file.
//
// The caller frees the port first when the position reader holds it (the hardware page does).
// Received bytes are read only on the dialog's tick, never blocking. OK keeps a port change,
// Cancel puts ComParams back as it was at opening. The history and "Stamp" live in the
// configuration store "RegConfig", section "TerminalHist", written when the window goes.
class CDlgTerminal : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 222;
    static constexpr int kLineId = 1023;         // line to send, with the history
    static constexpr int kSendId = 1083;         // default button "Send"
    static constexpr int kPortSettingsId = 1084; // "Port Settings..."
    static constexpr int kViewId = 1072;         // received text and status lines
    static constexpr int kPauseId = 1085;        // "Pause" / "Resume"
    static constexpr int kStampId = 1071;        // check "Stamp"
    static constexpr int kSaveId = 1086;         // "Save..."

    static constexpr unsigned kPauseTextId = 45308;
    static constexpr unsigned kResumeTextId = 45309;
    static constexpr unsigned kSaveFilterId = 45310;
    static constexpr unsigned kCannotCreateId = 45311;
    static constexpr unsigned kSaveFailedId = 45316;

    static constexpr std::size_t kHistorySize = 10;
    static constexpr std::size_t kViewLines = 100;
    static constexpr std::size_t kReadChunk = 1999;

    explicit CDlgTerminal(plat::Window* parent);
    ~CDlgTerminal() override;

    // Whether the port settings were changed and kept (false after Cancel).
    bool PortChanged() const { return m_portChanged; }
    bool IsPortOpen() const;
    // Why the port could not be opened (the port's own text), empty when it is open.
    const std::wstring& PortError() const { return m_portError; }
    // The sent lines, newest first.
    const std::vector<std::wstring>& History() const { return m_history; }
    // The whole text of the view.
    std::wstring ViewText() const;
    bool IsPaused() const { return m_paused; }

    // The tick: after the base's time-out check, reads what has arrived.
    void CheckTimeout(std::uintptr_t timerId) override;
    // Reads every byte that waits on the port into the view (nothing while paused or closed).
    void PollPort();

    // The bytes a typed line stands for, in the system code page: HEX(h) and HEX(hh) escapes
    // (any letter case) become that one byte, whatever the code page would make of the
    // character; a line "$...*" gets its NMEA checksum; "\r\n" ends a line that does not end
    // in CR or LF already. A malformed escape and everything after it stay as typed.
    static std::string ExpandEscapes(std::wstring_view text);

    // Writes the view's text to `path` (as "Save..." does after the file browser) through a
    // temporary file and a rename; false, the file as it was, after telling the user why.
    bool SaveLog(const std::wstring& path);

    // Makes template 222 known (done by the constructor).
    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    void OnCancel() override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    void OpenPort();
    void ClosePort();
    void ShowPortTitle();
    void AppendText(std::wstring_view text);
    void SendLine();
    void ChangePortSettings();
    void Save();
    void LoadHistory();
    void StoreHistory();
    void FillHistoryCombo();
    void UpdatePauseCaption();

    std::unique_ptr<plat::SerialPort> m_port;
    std::wstring m_portText;  // ComParams at opening
    std::wstring m_portError; // why the port did not open
    std::vector<std::wstring> m_history;
    bool m_paused = false;
    bool m_stamp = false;
    bool m_portChanged = false;
    bool m_stored = false; // history written for this window
    bool m_kept = false;   // ended with OK: a late Cancel takes nothing back
    std::string m_bytes;   // reusable conversion buffer
};
