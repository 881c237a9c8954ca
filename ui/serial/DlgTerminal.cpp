/*
 * A terminal for a serial device: received bytes scroll through a read-only view, and typed lines
 * go out with escapes expanded. The dialog's timer drives reception, from CheckTimeout through
 * PollPort to AppendText, which also carries the terminal's own notices marked "mZM:". Sending
 * goes from SendLine through ExpandEscapes to the port, and puts the line at the head of a stored
 * history. OpenPort reads the live settings, so a changed port text must be stored there before it
 * is called, while m_portText keeps the text from the start for Cancel. WM_DESTROY closes the port
 * and stores the history.
 */
#include "ui/serial/DlgTerminal.h"

#include "config/settings/Settings.h"
#include "config/store/ZelConfig.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/io/FileHelpers.h"
#include "core/io/PortSettings.h"
#include "core/io/WidePath.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/WideBytes.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/os/Clock.h"
#include "platform/os/File.h"
#include "platform/os/SerialPort.h"
#include "ui/files/DlgFileOpen.h"
#include "ui/serial/DlgComOptions.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <array>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// There is no OK or Cancel button among these controls; those commands reach OnOK and OnCancel by
// other ways.
constexpr DlgControl kControls[] = {
    {ControlKind::ComboDropDown, CDlgTerminal::kLineId, 0, nullptr, DlgRect(2, 2, 118, 60), 0},
    {ControlKind::Button, CDlgTerminal::kSendId, 0, L"Send", DlgRect(122, 2, 36, 13),
     plat::kCtlDefault},
    {ControlKind::Button, CDlgTerminal::kPortSettingsId, 0, L"Port Settings...",
     DlgRect(2, 18, 77, 13), 0},
    {ControlKind::Button, CDlgTerminal::kSaveId, 0, L"Save...", DlgRect(81, 18, 77, 13), 0},
    {ControlKind::Button, CDlgTerminal::kPauseId, CDlgTerminal::kPauseTextId, L"Pause",
     DlgRect(2, 33, 77, 13), 0},
    {ControlKind::Check, CDlgTerminal::kStampId, 0, L"Stamp", DlgRect(84, 33, 74, 13), 0},
    {ControlKind::Edit, CDlgTerminal::kViewId, 0, nullptr, DlgRect(2, 49, 156, 121),
     plat::kCtlMultiLine | plat::kCtlReadOnly},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgTerminal::kTemplateId, 0, L"Terminal", 160, 172, kControls};

// The section holds the sent lines as SendStr1, SendStr2 and so on, the latest first, and beside
// them the state of the Stamp box.
constexpr std::wstring_view kHistorySection = L"TerminalHist";
constexpr std::wstring_view kStampKey = L"Stamp";
constexpr const wchar_t* kSendKeyFormat = L"SendStr%d";

constexpr const wchar_t* kPauseText = L"Pause";
constexpr const wchar_t* kResumeText = L"Resume";
constexpr const wchar_t* kSaveFilter = L"TXT Files (*.txt)|*.txt|All Files (*.*)|*.*||";
constexpr const wchar_t* kCannotCreateText = L"Cannot create file \"%s\"";
constexpr const wchar_t* kSaveFailedText = L"Failed to save file \"%s\" (%d)!";
constexpr const wchar_t* kLogFileName = L"TERMLOG.TXT";

// A flood on a fast port must not keep the user-interface thread in one tick for ever: what is
// left waits for the next tick.
constexpr int kMaxReadsPerTick = 32;

CZelConfig* Registry() {
    return FindGlobal<CZelConfig>(L"RegConfig");
}

// Read afresh on each call, because the port settings dialog and Cancel change the setting while
// this object lives. Without settings the text is empty.
std::wstring CurrentPortText() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->serialReader.comParams : std::wstring();
}

// Gives 0 to 15, or -1 for a character that is no hex digit, which ExpandEscapes takes as the sign
// of a malformed escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Where "HEX(" starts in text at or after `from`, letter case ignored; npos when nowhere.
std::size_t FindEscape(const std::string& text, std::size_t from) {
    constexpr std::string_view kEscape = "HEX(";
    // The length is added to i rather than taken from the size: the sizes are unsigned, and for a
    // text shorter than four characters the subtraction would wrap to a huge bound.
    for (std::size_t i = from; i + kEscape.size() <= text.size(); ++i) {
        if (codec::EqualsNoCaseAscii(std::string_view(text).substr(i, kEscape.size()), kEscape)) {
            return i;
        }
    }
    return std::string::npos;
}

} // namespace

int CDlgTerminal::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgTerminal::CDlgTerminal(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"terminal") {
    // Watching a device is not idleness: the dialog stays until the user ends it.
    SetTimeout(0);
}

// Destroying the window here lets WM_DESTROY reach this class's OnMessage, which closes the port
// and stores the history; from the base's destructor that override would no longer be called.
CDlgTerminal::~CDlgTerminal() {
    Destroy();
}

// The pointer is null before the first opening and after a failed one; a port object may also
// exist without being open.
bool CDlgTerminal::IsPortOpen() const {
    return m_port != nullptr && m_port->IsOpen();
}

bool CDlgTerminal::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    // What Cancel puts back. It must be taken before the user can reach the port settings.
    m_portText = CurrentPortText();
    // Both marks are per run: left over from an earlier one, they would keep the history from
    // being stored and Cancel from working.
    m_stored = false;
    m_kept = false;
    // The history comes before the port because it also loads m_stamp: a failed opening writes a
    // line to the view, and that line is stamped or not by this flag.
    LoadHistory();
    FillHistoryCombo();
    SetCheck(kStampId, m_stamp ? 1 : 0);
    UpdatePauseCaption();
    OpenPort();
    GotoDlgCtrl(kLineId);
    // The focus has been set to the line field just above; by the Windows dialog convention false
    // tells the caller not to move it to the first control.
    return false;
}

void CDlgTerminal::LoadHistory() {
    m_history.clear();
    m_stamp = false;
    CZelConfig* registry = Registry();
    if (registry == nullptr) {
        return;
    }
    for (int i = 1; i <= static_cast<int>(kHistorySize); ++i) {
        std::wstring line = registry->GetString(kHistorySection, StrPrintf(kSendKeyFormat, i), {});
        // Empty places are skipped, so a gap in the stored numbers closes up and the order stays.
        if (!line.empty()) {
            m_history.push_back(std::move(line));
        }
    }
    m_stamp = registry->GetBool(kHistorySection, kStampKey, false);
}

void CDlgTerminal::StoreHistory() {
    // One run writes once, even if StoreHistory is called again.
    if (m_stored) {
        return;
    }
    m_stored = true;
    CZelConfig* registry = Registry();
    if (registry == nullptr) {
        return;
    }
    // Only a convenience for the next time: a store that cannot be written costs nothing more.
    (void)registry->DeleteValue(kHistorySection, std::nullopt);
    // The keys count from 1, as LoadHistory reads them: entry 0, the latest line, becomes
    // SendStr1.
    for (std::size_t i = 0; i < m_history.size(); ++i) {
        (void)registry->WriteString(
            kHistorySection, StrPrintf(kSendKeyFormat, static_cast<int>(i + 1)), m_history[i]);
    }
    (void)registry->WriteBool(kHistorySection, kStampKey, m_stamp);
}

void CDlgTerminal::FillHistoryCombo() {
    plat::ComboBox combo = GetCombo(kLineId);
    // Emptying a combo can clear its field as well, so the text is taken first and put back last.
    // A line just sent thus stays in the field, ready to be sent again.
    const std::wstring typed = combo.GetWindowText();
    combo.ResetContent();
    for (const std::wstring& line : m_history) {
        combo.AddString(line);
    }
    combo.SetWindowText(typed);
}

// The button names what the next press does, not the present state: it reads "Resume" while
// paused.
void CDlgTerminal::UpdatePauseCaption() {
    SetItemText(kPauseId,
                m_paused ? LoadStr(kResumeTextId, kResumeText) : LoadStr(kPauseTextId, kPauseText));
}

void CDlgTerminal::ShowPortTitle() {
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = 0;
    ParsePortSettings(CurrentPortText(), port, baud, parity, dataBits, stopBits, flags);
    // The flags are passed as 0, so the title does not tell how DTR and RTS are set.
    plat::SetShellTitle(this, FormatPortSettings(port, baud, parity, dataBits, stopBits, 0));
}

void CDlgTerminal::ClosePort() {
    m_port.reset();
}

void CDlgTerminal::OpenPort() {
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = 0;
    ParsePortSettings(CurrentPortText(), port, baud, parity, dataBits, stopBits, flags);
    // The old port must be closed before the new one is opened: with the same device, our own hold
    // on it could make the opening fail as busy.
    ClosePort();
    PortOpenError error;
    m_port = OpenSerialPort(port, baud, parity, dataBits, stopBits, flags, &error);
    m_portError.clear();
    if (m_port == nullptr) {
        // The port's own reason is preferred; the general sentence below stands in when it gave
        // none, so that the notice is not empty.
        m_portError = AnsiBytesToWide(error.text);
        if (m_portError.empty()) {
            m_portError = L"Cannot open serial port " + port;
        }
        // Without it the user sees a silent terminal and cannot tell a dead device from a
        // port that was never opened.
        AppendText(L"\r\nmZM:<" + m_portError + L">");
    }
    // Set on success and failure alike, so that Send follows the port after each opening.
    EnableItem(kSendId, IsPortOpen());
    ShowPortTitle();
}

std::wstring CDlgTerminal::ViewText() const {
    return GetItemText(kViewId);
}

// Adds text at the end of the view, line by line, then trims the oldest lines and scrolls to the
// newest. A line may arrive in several calls, so whether one has begun is read from the document,
// not kept in a member.
void CDlgTerminal::AppendText(std::wstring_view text) {
    auto* view = GetItem<QPlainTextEdit>(kViewId);
    if (view == nullptr) {
        return;
    }
    // Holds back painting until the text is in and the old lines are out. The return for a missing
    // view comes earlier, so updates are switched on again on each path that switches them off.
    view->setUpdatesEnabled(false);
    QTextDocument* doc = view->document();
    // A cursor of its own: inserting through the view's cursor would replace whatever the user has
    // selected.
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);

    // The view keeps lines apart by LF alone; a CR (alone, or the first half of CR LF, which
    // may arrive in two reads) would open a blank line of its own.
    std::size_t start = 0;
    while (start < text.size()) {
        // Each piece ends just after its LF, or at the end of the text: "ab\ncd" gives "ab\n" and
        // "cd". This way the test for a stamp is made once per line.
        std::size_t end = text.find(L'\n', start);
        end = end == std::wstring_view::npos ? text.size() : end + 1;
        std::wstring piece;
        piece.reserve(end - start);
        for (const wchar_t c : text.substr(start, end - start)) {
            if (c != L'\r') {
                piece += c;
            }
        }
        start = end;
        // A piece that was nothing but CR must not start a line, or it would draw a stamp with no
        // text after it.
        if (piece.empty()) {
            continue;
        }
        // A block's length counts its separator, so an empty line has length 1. The stamp goes in
        // only there; the rest of a line that arrives later gets none.
        if (m_stamp && cursor.block().length() <= 1) {
            // The last four digits of the tick count: 1234567 is shown as "4567: ". It starts
            // again at 0000 after 9999, so it serves for short intervals, not for the time of day.
            piece.insert(0, StrPrintf(L"%04u: ", plat::TickCount() % 10000u));
        }
        cursor.insertText(QString::fromStdWString(piece));
    }

    // The last kViewLines lines stay; the line being received counts once it holds text.
    int lines = doc->blockCount();
    // After a closing LF the document has one more, empty block: "a\nb\n" makes three blocks but
    // counts as two lines.
    if (doc->lastBlock().length() <= 1) {
        --lines;
    }
    if (lines > static_cast<int>(kViewLines)) {
        QTextCursor cut(doc);
        cut.movePosition(QTextCursor::Start);
        // Selects the surplus lines from the top with their line ends: with three lines too many,
        // the anchor stays at the start and the cursor goes to the start of the fourth.
        cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                         lines - static_cast<int>(kViewLines));
        cut.removeSelectedText();
    }

    view->setUpdatesEnabled(true);
    // Moving the view's caret to the end makes it follow the newest text; a selection made by the
    // user is dropped by this.
    QTextCursor caret(doc);
    caret.movePosition(QTextCursor::End);
    view->setTextCursor(caret);
    view->ensureCursorVisible();
}

// Reception has no timer of its own: it rides on the dialog's, whichever timer id comes in. The
// base runs first, and PollPort then checks for itself that the window still exists.
void CDlgTerminal::CheckTimeout(std::uintptr_t timerId) {
    CTimeoutDialog::CheckTimeout(timerId);
    PollPort();
}

void CDlgTerminal::PollPort() {
    // While paused nothing is read, rather than read and thrown away: what the port still holds is
    // shown after Resume.
    if (m_paused || !IsPortOpen() || !IsCreated()) {
        return;
    }
    std::array<char, kReadChunk> buffer{};
    for (int reads = 0; reads < kMaxReadsPerTick; ++reads) {
        // The number waiting is asked first, so that Read is called only when there is something
        // to fetch and does not hold up the user interface.
        const int waiting = m_port->BytesAvailable();
        if (waiting < 0) {
            AppendText(L"\r\nmZM:<ClearCommError failed>");
            return;
        }
        if (waiting == 0) {
            return;
        }
        const std::int64_t got = m_port->Read(buffer.data(), buffer.size());
        if (got < 0) {
            AppendText(L"\r\nmZM:<ReadFile failed>");
            return;
        }
        if (got == 0) {
            return;
        }
        AppendText(AnsiBytesToWide(std::string_view(buffer.data(), static_cast<std::size_t>(got))));
    }
}

// Turns a typed line into the bytes to send: HEX(..) becomes one byte, a sentence from '$' to '*'
// gets its checksum, and a line end is added if there is none. "aHEX(41)b" becomes "aAb" with CR
// LF.
std::string CDlgTerminal::ExpandEscapes(std::wstring_view text) {
    const std::string typed = WideToAnsiBytes(text);
    std::string out;
    out.reserve(typed.size() + 6);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t escape = FindEscape(typed, pos);
        if (escape == std::string::npos) {
            out.append(typed, pos);
            break;
        }
        out.append(typed, pos, escape - pos);
        // The 4 is the length of "HEX(".
        const std::size_t digits = escape + 4;
        std::size_t count = 0;
        // One or two digits are taken, told by where the ")" stands: HEX(D) and HEX(0D) give the
        // same byte. With no digit or more than two, count stays 0 and the escape is malformed.
        if (digits + 1 < typed.size() && typed[digits + 1] == ')') {
            count = 1;
        } else if (digits + 2 < typed.size() && typed[digits + 2] == ')') {
            count = 2;
        }
        int value = 0;
        bool ok = count > 0;
        for (std::size_t i = 0; ok && i < count; ++i) {
            const int digit = HexDigit(typed[digits + i]);
            ok = digit >= 0;
            // For "2A" the value goes from 0 to 2 and then to 2 * 16 + 10 = 42. After a bad digit
            // the value is meaningless, but ok is false and it is not used.
            value = value * 16 + digit;
        }
        if (!ok) {
            // A malformed escape ends the escapes: the rest goes out as typed.
            out.append(typed, escape);
            break;
        }
        out += static_cast<char>(value);
        // Goes on behind the ")": for HEX(2A) at the start of the line, 4 + 2 + 1 = 7.
        pos = digits + count + 1;
    }
    // The checksum of an NMEA sentence: the exclusive or of the bytes between '$' and '*', as two
    // hex digits. "$AB*" gives 0x41 ^ 0x42 = 0x03 and goes out as "$AB*03". It runs on the
    // expanded bytes, so escaped ones are summed too.
    if (out.size() >= 2 && out.front() == '$' && out.back() == '*') {
        unsigned sum = 0;
        for (std::size_t i = 1; i + 1 < out.size(); ++i) {
            sum ^= static_cast<unsigned char>(out[i]);
        }
        out += StrPrintfA("%02X", sum);
    }
    // A line that already ends in CR or LF is left alone, so a closing HEX(D) sends CR without LF.
    // This comes after the checksum, which needs '*' as the last byte.
    if (!out.empty() && out.back() != '\r' && out.back() != '\n') {
        out += "\r\n";
    }
    return out;
}

void CDlgTerminal::SendLine() {
    if (!IsPortOpen()) {
        return;
    }
    plat::ComboBox combo = GetCombo(kLineId);
    const std::wstring line = combo.GetWindowText();
    if (line.empty()) {
        return;
    }
    // A line differing only in letter case counts as the same one: the old entry goes and the new
    // spelling takes the front, so the list has no doubles and drops its longest unused line
    // first.
    std::erase_if(m_history, [&](const std::wstring& entry) {
        return codec::EqualsNoCaseUnicode(entry, line);
    });
    m_history.insert(m_history.begin(), line);
    if (m_history.size() > kHistorySize) {
        m_history.resize(kHistorySize);
    }
    FillHistoryCombo();

    // The history keeps the line as typed, with its escapes, so it can be edited and sent again;
    // only m_bytes holds what goes to the port.
    m_bytes = ExpandEscapes(line);
    if (m_bytes.empty()) {
        AppendText(L"\r\nmZM:<Empty string sent>");
        return;
    }
    const std::int64_t written = m_port->Write(m_bytes.data(), m_bytes.size());
    // A short write counts as a failure just like a negative result; the rest is not sent again.
    if (written != static_cast<std::int64_t>(m_bytes.size())) {
        AppendText(L"\r\nmZM:<WriteFile failed>");
    }
}

// After OK the text is stored before OpenPort, which takes it from the settings. After Cancel the
// open port is left running and just the title is set again.
void CDlgTerminal::ChangePortSettings() {
    CDlgComOptions options(this, CurrentPortText());
    if (options.DoModal() == plat::IDOK) {
        if (CSettings* settings = GetAppSettings()) {
            settings->serialReader.comParams = options.GetPortText();
        }
        m_portChanged = true;
        OpenPort();
    } else {
        ShowPortTitle();
    }
}

void CDlgTerminal::Save() {
    // The folder and the name are joined without a separator, so the folder must bring its own at
    // the end.
    const std::wstring start = GetSpecialFolder(kSpecialFolderPersonal) + kLogFileName;
    std::wstring path;
    {
        CDlgFileOpen browser(this, start, LoadStr(kSaveFilterId, kSaveFilter), L"txt", false, true);
        if (browser.DoModal() == plat::IDOK) {
            path = browser.GetPath();
        }
    }
    // Set after the browser is gone, whether or not a file was chosen, so that the title tells the
    // port again.
    ShowPortTitle();
    if (!path.empty()) {
        SaveLog(path);
    }
}

bool CDlgTerminal::SaveLog(const std::wstring& path) {
    // The text is taken before a message box can open, so what is written is the view as it stood
    // when saving began. The control's text holds the lines AppendText has kept, not the whole
    // session.
    const std::string bytes = WideToAnsiBytes(ViewText());
    // A control character of a typed name must not reach the message box as one.
    const std::wstring shown = codec::BlankControls(path);
    plat::AtomicFile file;
    if (!file.Open(WidePath(path))) {
        plat::ShowMessageBox(StrPrintf(LoadStr(kCannotCreateId, kCannotCreateText), shown),
                             std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    // Through a temporary and a rename: a full disk leaves the earlier log as it was and
    // is told, rather than leaving half a file that looks saved.
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        // Gives up the temporary before the box opens, so it does not lie about while the user
        // reads.
        file.Discard();
        plat::ShowMessageBox(StrPrintf(LoadStr(kSaveFailedId, kSaveFailedText), shown,
                                       static_cast<int>(kSaveFailedId)),
                             std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    return true;
}

bool CDlgTerminal::OnCommand(int id, unsigned code) {
    // A click has code 0; notices with another code, such as those of the line field's combo, go
    // on to the base.
    if (code == 0) {
        switch (id) {
        case kSendId:
            SendLine();
            return true;
        case kPortSettingsId:
            ChangePortSettings();
            return true;
        case kPauseId:
            m_paused = !m_paused;
            UpdatePauseCaption();
            return true;
        case kStampId:
            // Takes effect with the next line begun; lines already in the view stay as they are.
            m_stamp = GetCheck(kStampId) == 1;
            return true;
        case kSaveId:
            Save();
            return true;
        default:
            break;
        }
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgTerminal::OnOK() {
    // Set before the base ends the dialog, so that an OnCancel arriving while it closes cannot put
    // the old port text back.
    m_kept = true;
    CTimeoutDialog::OnOK();
}

void CDlgTerminal::OnCancel() {
    if (m_kept) {
        return;
    }
    if (CSettings* settings = GetAppSettings()) {
        // Takes back the port changes of this run, however many there were. The port is not opened
        // again with the old text, since the dialog is closing.
        settings->serialReader.comParams = m_portText;
    }
    m_portChanged = false;
    CTimeoutDialog::OnCancel();
}

plat::LResult CDlgTerminal::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // Done here rather than in OnOK and OnCancel, so that it happens however the window goes. The
    // port is closed first and thus free for others before the history is written.
    if (msg == plat::WM_DESTROY) {
        ClosePort();
        StoreHistory();
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}
