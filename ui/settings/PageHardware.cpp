/*
 * Builds the hardware page from a control table, fills it from the application settings and writes
 * it back to them on OK. The device list carries the registry index of each instrument as item
 * data, so filling and storing agree through that index and not through the row number. The port
 * dialog and the terminal both feed one flag, m_portChanged, which OnOK turns into the input
 * change bit. In serial mode the terminal runs between a lock and an unlock of the reader thread,
 * and the port is closed and opened again inside that span.
 */
#include "ui/settings/PageHardware.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/gui/AppLinks.h"
#include "core/text/LoadStr.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderSettings.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/SerialReader.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/serial/DlgComOptions.h"
#include "ui/serial/DlgTerminal.h"

#include <memory>
#include <optional>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageHardware;

constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Device", DlgRect(4, 5, 40, 9), 0},
    {ControlKind::ComboDropList, P::kDeviceId, 0, nullptr, DlgRect(46, 3, 110, 90), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"McCready, Ballast, Bugs", DlgRect(2, 19, 156, 38),
     0},
    {ControlKind::Check, P::kReceiveFromDeviceId, 0, L"Receive from device",
     DlgRect(8, 30, 140, 11), 0},
    {ControlKind::Check, P::kSendToDeviceId, 0, L"Send to device", DlgRect(8, 43, 140, 11), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Current device", DlgRect(4, 63, 150, 9), 0},
    {ControlKind::Edit, P::kCurrentDeviceId, 0, nullptr, DlgRect(4, 73, 152, 12),
     plat::kCtlReadOnly},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"GPS data...", DlgRect(2, 89, 156, 38), 0},
    {ControlKind::Check, P::kPopupFlightPropsId, 0, L"Popup \"Flight properties\" dialog",
     DlgRect(8, 100, 146, 11), 0},
    {ControlKind::Check, P::kSyncClockId, 0, L"Synchronize system clock with GPS",
     DlgRect(8, 113, 146, 11), 0},
    {ControlKind::Button, P::kPortSettingsId, 0, L"Port Settings...", DlgRect(4, 132, 74, 14), 0},
    {ControlKind::Button, P::kTerminalId, 0, L"Terminal...", DlgRect(82, 132, 74, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Hardware", 160, 150, kControls};

// The instrument registry of the program; when there is none (yet), one made only to name
// the devices, which are the same in every registry.
class DeviceNames {
public:
    // The fallback goes by a name of its own, not the "Hardware" that is looked up here and in the
    // page's other methods.
    DeviceNames() : m_hardware(FindGlobal<CZelHardware>(L"Hardware")) {
        if (m_hardware == nullptr) {
            m_own = std::make_unique<CZelHardware>(L"HardwareNames");
            m_hardware = m_own.get();
        }
    }
    CZelHardware& operator*() const { return *m_hardware; }

private:
    // Points either to the program's registry, which is only borrowed, or to the one in m_own;
    // m_own stays null in the first case.
    CZelHardware* m_hardware;
    std::unique_ptr<CZelHardware> m_own;
};

} // namespace

int CPageHardware::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// The registration runs while the base's argument is worked out, so the template is known before
// the base constructor gets its id.
CPageHardware::CPageHardware() : plat::PropertyPage(RegisterTemplate()) {}

// Destroy is called here and not left to the base destructor, because by then the object no longer
// counts as a CPageHardware and virtual calls would miss its overrides.
CPageHardware::~CPageHardware() {
    Destroy();
}

// Without settings the page still opens: the list shows "Auto" and the four boxes are left as they
// are.
bool CPageHardware::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_portChanged = false;
    const CSettings* settings = GetAppSettings();
    plat::ComboBox devices = GetCombo(kDeviceId);
    {
        // The block ends the life of a registry made only for the names as soon as the list is
        // filled.
        const DeviceNames names;
        devices.AddString(L"Auto", CZelHardware::kAutomatic);
        for (int i = 0; i < CZelHardware::kDeviceCount; ++i) {
            devices.AddString((*names).GetDisplayName(i), i);
        }
    }
    const int hwIndex = settings != nullptr ? settings->hardware.hwIndex : CZelHardware::kAutomatic;
    // Looks for the stored index among the item data. An index that no row carries selects
    // nothing, and OnOK then stores kAutomatic.
    for (int i = 0; i < devices.GetCount(); ++i) {
        if (devices.GetItemData(i) == hwIndex) {
            devices.SetCurSel(i);
            break;
        }
    }
    if (settings != nullptr) {
        SetCheck(kReceiveFromDeviceId, settings->hardware.deviceToPocket ? 1 : 0);
        SetCheck(kSendToDeviceId, settings->hardware.pocketToDevice ? 1 : 0);
        SetCheck(kPopupFlightPropsId, settings->system.autoPopupFlightProps ? 1 : 0);
        SetCheck(kSyncClockId, settings->system.syncClock ? 1 : 0);
    }
    std::wstring current = LoadStr(kNoDeviceId, L"No device");
    // Only the program's own registry is asked here, since a registry made for the names could not
    // tell which device is in use. Without one, or with a negative selection, "No device" stays.
    if (auto* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
        if (const int selected = hardware->GetSelected(); selected >= 0) {
            current = hardware->GetDisplayName(selected);
            if (const std::wstring text = hardware->GetDeviceText(selected); !text.empty()) {
                current += L", " + text;
            }
        }
    }
    SetItemText(kCurrentDeviceId, current);
    return true;
}

bool CPageHardware::OnCommand(int id, unsigned code) {
    if (id == kPortSettingsId && code == plat::BN_CLICKED) {
        // The flag is only ever raised here, so leaving a second port dialog without a change
        // keeps an earlier one.
        if (CDlgComOptions::EditComParams(this, /*tellProblem=*/true)) {
            m_portChanged = true;
        }
        return true;
    }
    if (id == kTerminalId && code == plat::BN_CLICKED) {
        RunTerminal();
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

void CPageHardware::RunTerminal() {
    CReaderThread* thread = FindGlobal<CReaderThread>(L"ReaderThread");
    if (thread == nullptr) {
        return;
    }
    // Declared outside the locked span so that PortChanged can still be asked after the dialog has
    // closed, both for the flag and for the choice made when the reader is reopened.
    CDlgTerminal terminal(this);
    // The terminal needs the port the serial reader holds: the reader waits at its lock, with
    // its port closed, until the terminal is done.
    CSerialReader* serial = nullptr;
    // Kept apart from the serial pointer: the lock has to be released even when LockReader gave
    // null or a reader of another class.
    bool locked = false;
    int blockEnd = 0;
    // With another source the terminal opens at once, with no question, lock or reopening.
    if (GetReaderKind() == CReaderThread::kModeSerial) {
        if (plat::ShowMessageBox(LoadStr(kTerminalQuestionId, L"While using terminal, application "
                                                              L"will not decode GPS data. "
                                                              L"Continue?"),
                                 std::wstring(),
                                 plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) {
            // The question comes before the lock, so a refusal has nothing to undo.
            return;
        }
        CBaseReader* reader = thread->LockReader();
        locked = true;
        serial = dynamic_cast<CSerialReader*>(reader);
        if (serial != nullptr) {
            // Read before the port is closed, to be put back after it is opened again.
            blockEnd = serial->GetBlockEndKind();
            serial->Close();
        } else if (reader != nullptr) {
            reader->Close();
        }
    }
    terminal.DoModal();
    // A change made here earlier stays a change when the terminal is left without one.
    m_portChanged = m_portChanged || terminal.PortChanged();
    if (!locked) {
        return;
    }
    std::wstring problem;
    if (serial != nullptr) {
        if (const CSettings* settings = GetAppSettings()) {
            // The settings are handed over before Open, so the port opens with the values stored
            // now and not with those from before the terminal.
            serial->SetSettings(ReaderSettingsFrom(*settings));
        }
        serial->Open();
        // On an unchanged port the reader goes on with the block end it had; after a port change
        // it keeps whatever the reopening left.
        if (!terminal.PortChanged()) {
            serial->SetBlockEndKind(blockEnd);
        }
        // Fetched under the lock but shown after UnlockReader, so the reader thread does not wait
        // for the pilot to close the message.
        problem = serial->GetPortError();
    }
    thread->UnlockReader();
    // The reader goes on trying the port; the pilot learns now why it gets no data.
    if (!problem.empty()) {
        plat::ShowMessageBox(problem, std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
    }
}

void CPageHardware::OnOK() {
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return;
    }
    plat::ComboBox devices = GetCombo(kDeviceId);
    const int row = devices.GetCurSel();
    // A negative row means nothing is selected and counts as "Auto".
    const int hwIndex =
        row >= 0 ? static_cast<int>(devices.GetItemData(row)) : CZelHardware::kAutomatic;
    settings->hardware.hwIndex = hwIndex;
    settings->hardware.deviceToPocket = GetCheck(kReceiveFromDeviceId) == 1;
    settings->hardware.pocketToDevice = GetCheck(kSendToDeviceId) == 1;
    settings->system.autoPopupFlightProps = GetCheck(kPopupFlightPropsId) == 1;
    settings->system.syncClock = GetCheck(kSyncClockId) == 1;
    if (auto* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
        // The registry takes the choice at once, apart from any change bit.
        hardware->SetSelected(hwIndex);
    }
    // Reader values 0 and 1 both mean the serial port. With the simulator (2) as the source, a
    // changed port marks nothing.
    if (m_portChanged && (settings->system.reader == 0 || settings->system.reader == 1)) {
        MarkSettingsChanged(SettingsChange::kInput);
    }
}
