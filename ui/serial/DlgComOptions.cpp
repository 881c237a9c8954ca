/*
 * Turns a port settings text into rows of combo and check boxes and back, and finds out whether
 * the port of such a text can be opened. OnInitDialog splits the text with ParsePortSettings, and
 * OnOK joins the chosen rows with FormatPortSettings into m_portText, so the settings stay
 * untouched until a caller stores GetPortText, as EditComParams does after OK. The port test is
 * apart from the dialog and needs no window of it: PortProblem asks the running reader first and
 * otherwise tries the port, and TellPortProblem shows the reason.
 */
#include "ui/serial/DlgComOptions.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/io/PortSettings.h"
#include "core/text/LoadStr.h"
#include "core/text/StrList.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/os/CodePage.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using D = CDlgComOptions;

// The labels end at 4 + 40 = 44 and the combos run from 46 to 116, inside the dialog's width of
// 122; a wider column needs a wider template.
constexpr int kLabelX = 4;
constexpr int kLabelWidth = 40;
constexpr int kComboX = 46;
constexpr int kComboWidth = 70;
constexpr int kRowStep = 15;

// A label stands 2 units below the top of its combo, so that both texts sit at about the same
// height: row 4 has its label at 66 and its combo at 64.
constexpr plat::DlgPos LabelAt(int row) {
    return DlgRect(kLabelX, 6 + row * kRowStep, kLabelWidth, 9);
}
// The height of 80 is more than five row steps. By the Windows dialog convention it covers the
// opened list, not the closed field, so the overlap with the rows below is intended.
constexpr plat::DlgPos ComboAt(int row) {
    return DlgRect(kComboX, 4 + row * kRowStep, kComboWidth, 80);
}

constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Port", LabelAt(0), 0},
    {ControlKind::ComboDropList, D::kPortId, 0, nullptr, ComboAt(0), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Speed", LabelAt(1), 0},
    {ControlKind::ComboDropList, D::kSpeedId, 0, nullptr, ComboAt(1), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Parity", LabelAt(2), 0},
    {ControlKind::ComboDropList, D::kParityId, 0, nullptr, ComboAt(2), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Bits", LabelAt(3), 0},
    {ControlKind::ComboDropList, D::kBitsId, 0, nullptr, ComboAt(3), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Stop bit", LabelAt(4), 0},
    {ControlKind::ComboDropList, D::kStopId, 0, nullptr, ComboAt(4), 0},
    {ControlKind::Check, D::kDtrId, 0, L"Set DTR", DlgRect(kLabelX, 81, 56, 12), 0},
    {ControlKind::Check, D::kRtsId, 0, L"Set RTS", DlgRect(kComboX + 14, 81, 56, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Serial port", 122, 98, kControls};

// The ports offered when the settings have no port list (the list is filled at start-up).
constexpr const wchar_t* kFixedPorts[] = {L"COM0", L"COM1", L"COM2", L"COM3", L"COM4",
                                          L"COM5", L"COM6", L"COM7", L"COM8", L"COM9"};
// Speeds are looked up as text, not as numbers, so their spelling must match the one in the port
// settings text.
constexpr const wchar_t* kSpeeds[] = {L"110",   L"300",    L"600",    L"1200",  L"2400",  L"4800",
                                      L"9600",  L"12000",  L"14400",  L"19200", L"38400", L"56000",
                                      L"57600", L"115200", L"128000", L"256000"};
constexpr const wchar_t* kBits[] = {L"4", L"5", L"6", L"7", L"8"};

// The code is what goes into the port settings text; the text is only shown. A translated caption
// therefore does not change what is stored.
struct CodeRow {
    unsigned stringId; // 0: no string-table text
    const wchar_t* text;
    wchar_t code;
};
constexpr CodeRow kParities[] = {{45268, L"Even", L'E'},
                                 {45269, L"Odd", L'O'},
                                 {45270, L"None", L'N'},
                                 {45271, L"Mark", L'M'},
                                 {45272, L"Space", L'S'}};
// A code is one character, so 1.5 stop bits go by '5'. The nearest row is found by character
// value: '3' is 1 away from '2' and 2 away from '1' and '5', so it selects "2".
constexpr CodeRow kStopBits[] = {{0, L"1", L'1'}, {0, L"1.5", L'5'}, {0, L"2", L'2'}};

// A port name of the list as the port text holds it: "COM1:" is the port "COM1".
std::wstring PortRowText(std::wstring_view name) {
    // A name made of colons alone ends up empty; OnInitDialog leaves such a row out.
    while (!name.empty() && name.back() == L':') {
        name.remove_suffix(1);
    }
    return std::wstring(name);
}

// Fills a combo with texts and selects `selected` (added at the end when it has no row, so
// that a value the rows lack is kept as it was; an empty one selects nothing).
void FillByText(plat::ComboBox combo, const std::vector<std::wstring>& rows,
                const std::wstring& selected) {
    combo.ResetContent();
    for (const std::wstring& row : rows) {
        combo.AddString(row);
    }
    // The whole row must match: a search by prefix could take "COM10" for "COM1". The -1 starts
    // the search at the first row.
    int index = selected.empty() ? -1 : combo.FindStringExact(-1, selected);
    if (index < 0 && !selected.empty()) {
        index = combo.AddString(selected);
    }
    combo.SetCurSel(index);
}

// Fills a combo with coded rows and selects the one whose code is nearest to `code`.
template <std::size_t N>
void FillByCode(plat::ComboBox combo, const CodeRow (&rows)[N], wchar_t code) {
    // -1 marks that no row has been measured yet, so the first row is taken whatever its distance.
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < N; ++i) {
        const std::wstring text =
            rows[i].stringId != 0 ? LoadStr(rows[i].stringId, rows[i].text) : rows[i].text;
        // The code travels with the row as its item data, where OnOK picks it up again without
        // looking at the shown text.
        combo.AddString(text, static_cast<std::intptr_t>(rows[i].code));
        const long distance = std::labs(static_cast<long>(rows[i].code) - static_cast<long>(code));
        // Being strictly nearer is required, so the earlier row wins a tie: 'Q' is 2 away from
        // both 'O' and 'S', and Odd is selected.
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    combo.SetCurSel(best);
}

// Calling front() on an empty string is undefined, hence the fallback. Characters after the first
// are ignored.
wchar_t FirstOr(const std::wstring& text, wchar_t fallback) {
    return text.empty() ? fallback : text.front();
}

} // namespace

int CDlgComOptions::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgComOptions::CDlgComOptions(plat::Window* parent, std::wstring portText)
    : CTimeoutDialog(RegisterTemplate(), parent, L"comoptions"), m_portText(std::move(portText)) {
    SetTimeout(0);
    SetFullScreen(false);
}

// The window is taken down while m_portText and this class's overrides still exist; in the base's
// destructor they would be gone.
CDlgComOptions::~CDlgComOptions() {
    Destroy();
}

bool CDlgComOptions::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = 0;
    // The split works on the text handed to the constructor, not on the live settings, so the
    // dialog can edit a text from anywhere.
    ParsePortSettings(m_portText, port, baud, parity, dataBits, stopBits, flags);

    std::vector<std::wstring> ports;
    if (const CSettings* settings = GetAppSettings(); settings != nullptr) {
        for (const std::wstring& name : settings->ports.GetData()) {
            if (std::wstring row = PortRowText(name); !row.empty()) {
                ports.push_back(std::move(row));
            }
        }
    }
    // This also covers a missing settings object and a list whose names were nothing but colons.
    if (ports.empty()) {
        ports.assign(std::begin(kFixedPorts), std::end(kFixedPorts));
    }
    FillByText(GetCombo(kPortId), ports, port);
    FillByText(GetCombo(kSpeedId), {std::begin(kSpeeds), std::end(kSpeeds)}, baud);
    FillByText(GetCombo(kBitsId), {std::begin(kBits), std::end(kBits)}, dataBits);
    // A text without parity or stop bits selects None and 1, the same values OnOK falls back to
    // when a combo has no selection.
    FillByCode(GetCombo(kParityId), kParities, FirstOr(parity, L'N'));
    FillByCode(GetCombo(kStopId), kStopBits, FirstOr(stopBits, L'1'));
    SetCheck(kDtrId, (flags & kPortFlagDtr) != 0 ? 1 : 0);
    SetCheck(kRtsId, (flags & kPortFlagRts) != 0 ? 1 : 0);
    return true;
}

void CDlgComOptions::OnOK() {
    const auto rowText = [this](int id) {
        plat::ComboBox combo = GetCombo(id);
        return combo.GetLBText(combo.GetCurSel());
    };
    // Gives the code of the selected row as a one-character string, the form FormatPortSettings
    // takes. GetCurSel is negative without a selection, and then there is no item data to read.
    const auto rowCode = [this](int id, wchar_t fallback) {
        plat::ComboBox combo = GetCombo(id);
        const int row = combo.GetCurSel();
        return std::wstring(1, row >= 0 ? static_cast<wchar_t>(combo.GetItemData(row)) : fallback);
    };
    const int flags =
        (GetCheck(kDtrId) == 1 ? kPortFlagDtr : 0) + (GetCheck(kRtsId) == 1 ? kPortFlagRts : 0);
    // The text is built while the controls can still be read and before the base ends the dialog,
    // so GetPortText is ready when DoModal returns.
    m_portText = FormatPortSettings(rowText(kPortId), rowText(kSpeedId), rowCode(kParityId, L'N'),
                                    rowText(kBitsId), rowCode(kStopId, L'1'), flags);
    CTimeoutDialog::OnOK();
}

bool CDlgComOptions::EditComParams(plat::Window* parent, bool tellProblem) {
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return false;
    }
    // A copy, not a reference: it is needed after the setting has been overwritten, as the text
    // the running reader opened its port with.
    const std::wstring before = settings->serialReader.comParams;
    CDlgComOptions dialog(parent, before);
    if (dialog.DoModal() != plat::IDOK) {
        return false;
    }
    // The dialog may have run long; the settings object lives as long as the program.
    settings->serialReader.comParams = dialog.GetPortText();
    // The new text is compared with the old one, since the reader may still hold the old port. The
    // answer does not affect the return value: the text is stored already.
    if (tellProblem) {
        TellPortProblem(settings->serialReader.comParams, before);
    }
    return true;
}

std::wstring CDlgComOptions::PortProblem(std::wstring_view portText,
                                         std::wstring_view readerPortText) {
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = 0;
    ParsePortSettings(portText, port, baud, parity, dataBits, stopBits, flags);
    // The reader holds its port for itself: opening it here would only find it busy.
    if (auto* thread = FindGlobal<CReaderThread>(L"ReaderThread");
        thread != nullptr && thread->GetMode() == CReaderThread::kModeSerial) {
        std::wstring held, unusedBaud, unusedParity, unusedBits, unusedStop;
        int unusedFlags = 0;
        ParsePortSettings(readerPortText, held, unusedBaud, unusedParity, unusedBits, unusedStop,
                          unusedFlags);
        // Devices are compared, not port names, so two names that stand for one device count as
        // the same port.
        const std::string device = SerialPortDevice(port);
        bool readerOpen = false;
        if (const CBaseReader* reader = thread->LockReader()) {
            readerOpen = reader->IsOpen();
        }
        // The unlock is made for a null reader too, so that the lock is given back on both paths.
        thread->UnlockReader();
        // Only the device decides here: going from 9600 to 4800 baud on the port the reader holds
        // gives no problem, and the new speed is not tried out. An empty device matches nothing
        // and goes on to the real opening.
        if (readerOpen && !device.empty() && SerialPortDevice(held) == device &&
            thread->GetPortError().empty()) {
            return std::wstring();
        }
    }
    PortOpenError why;
    if (OpenSerialPort(port, baud, parity, dataBits, stopBits, flags, &why) != nullptr) {
        return std::wstring(); // closed again with the object
    }
    std::wstring text;
    (void)plat::ToWide(why.text, "UTF-8", text);
    return text;
}

// True means there was nothing to tell and no box was shown. The box has no other choice than OK,
// so false is purely a report to the caller.
bool CDlgComOptions::TellPortProblem(std::wstring_view portText, std::wstring_view readerPortText) {
    const std::wstring problem = PortProblem(portText, readerPortText);
    if (problem.empty()) {
        return true;
    }
    plat::ShowMessageBox(problem, std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
    return false;
}
