#include "ui/DlgUpload.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/gui/ComboTableGui.h"
#include "core/io/PortSettings.h"
#include "core/text/LoadStr.h"
#include "core/text/NameValueList.h"
#include "live/drivers/ConnectionText.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/DevThread.h"
#include "live/drivers/UploadDeclaration.h"
#include "live/drivers/UploadRequest.h"
#include "live/readers/gui/QueueNotifyPoster.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/SoftKeyBars.h"
#include "ui/UploadQuestion.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::Static, -1, 0, L"Device", DlgRect(4, 4, 73, 8), 0},
    {ControlKind::ComboDropList, CDlgUpload::kDevice, 0, nullptr, DlgRect(4, 12, 152, 90), 0},
    {ControlKind::Static, -1, 0, L"Interface", DlgRect(4, 28, 73, 8), 0},
    {ControlKind::ComboDropDown, CDlgUpload::kInterface, 0, nullptr, DlgRect(4, 36, 74, 90), 0},
    {ControlKind::Static, -1, 0, L"Parameters", DlgRect(82, 28, 65, 8), 0},
    {ControlKind::ComboDropList, CDlgUpload::kParam, 0, nullptr, DlgRect(82, 36, 74, 90), 0},
    {ControlKind::Group, -1, 0, nullptr, DlgRect(4, 54, 152, 95), 0},
    {ControlKind::Static, CDlgUpload::kStatus, 0, L"Connecting ...", DlgRect(10, 83, 137, 8), 0},
    // The progress bar: a place the dialog fills itself.
    {ControlKind::ListView, CDlgUpload::kProgress, 0, nullptr, DlgRect(10, 93, 140, 14), 0},
    {ControlKind::Static, CDlgUpload::kDeviceName, 0, L"Device:Colibri", DlgRect(10, 127, 138, 8),
     0},
    {ControlKind::Static, CDlgUpload::kSerialNumber, 0, L"Serial number: xasafa",
     DlgRect(10, 136, 137, 8), 0},
    {ControlKind::Check, CDlgUpload::kAutoClose, 0, L"Close when upload is completed",
     DlgRect(4, 153, 152, 10), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgUpload::kTemplateId, 0, L"Upload", 160, 167, kControls};

constexpr std::uint32_t kMsgResult = CUploadRequest::kMsgResult;
constexpr std::uint32_t kMsgProgress = CUploadRequest::kMsgProgress;
constexpr std::uint32_t kMsgQuestion = CUploadQuestion::kMsgQuestion;

CSettings* LiveSettings() {
    return FindGlobal<CSettings>(L"Settings");
}

} // namespace

int CDlgUpload::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    RegisterProgramSoftKeyBars();
    return kTemplateId;
}

CDlgUpload::CDlgUpload(const CTask* task, plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, nullptr), m_task(task),
      m_stepMs(CDevThread::kStepMs) {
    SetTimeout(0);
    SetMenuBarId(kMenuBarId);
}

CDlgUpload::~CDlgUpload() {
    Destroy();
}

int CDlgUpload::GetProgress() const {
    return m_progress ? m_progress->value() : 0;
}

bool CDlgUpload::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    CUploadRequest& request = TheUploadRequest();
    m_poster = std::make_shared<CQueueNotifyPoster>();
    request.SetDialog(m_poster, Handle());

    if (!m_driver) {
        m_driver = std::make_unique<CDevDriver>();
    }
    m_thread = std::make_unique<CDevThread>(m_driver.get(), request);
    m_thread->SetStepMs(m_stepMs);
    m_thread->Resume();

    if (QWidget* place = GetDlgItem(kProgress)) {
        auto* layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
        m_progress = new QProgressBar(place);
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_progress->setTextVisible(false);
        layout->addWidget(m_progress);
    }
    const CSettings* settings = LiveSettings();
    SetCheck(kAutoClose, settings && settings->hardware.autoCloseUpload ? 1 : 0);

    plat::ComboBox devices = GetCombo(kDevice);
    if (const CDevDriverList* list = FindGlobal<CDevDriverList>(L"DevDriverList")) {
        for (int i = 0; i < list->GetCount(); ++i) {
            devices.AddString(list->GetAt(i)->desc, i);
        }
    }
    const int wanted = settings ? devices.FindStringExact(-1, settings->hardware.devDefDevice) : -1;
    devices.SetCurSel(wanted >= 0 ? wanted : (devices.GetCount() > 0 ? 0 : -1));
    OnDeviceSelected();
    return true;
}

void CDlgUpload::ClearDevice() {
    SetItemText(kDeviceName, L"");
    SetItemText(kSerialNumber, L"");
}

void CDlgUpload::OnDeviceSelected() {
    plat::ComboBox interfaces = GetCombo(kInterface);
    plat::ComboBox params = GetCombo(kParam);
    interfaces.ResetContent();
    params.ResetContent();
    ClearDevice();

    plat::ComboBox devices = GetCombo(kDevice);
    const int selected = devices.GetCurSel();
    const CDevDriverList* list = FindGlobal<CDevDriverList>(L"DevDriverList");
    const CDevDriverEntry* entry =
        selected >= 0 && list ? list->GetAt(static_cast<int>(devices.GetItemData(selected)))
                              : nullptr;
    if (!entry) {
        return;
    }
    // The plug-in changes only while the thread is idle: one that still runs a call keeps it.
    TheUploadQuestion().Cancel();
    if (!TheUploadRequest().StopUpload(m_thread != nullptr)) {
        SetItemText(kStatus, L"Device busy");
        return;
    }
    m_driver->Load(entry->path);
    m_driver->SetProgress(&CUploadRequest::ProgressCallback);
    // Its questions come to this dialog only while an operation handed over runs.
    m_driver->SetQuestion(&CUploadQuestion::Callback);

    CStrList intfs(true, CStrList::DupIgnore, L'"', L',', true);
    intfs.SetDelimitedText(entry->intf, true);
    std::wstring shown = m_driver->GetDefIntf();
    if (shown.empty()) {
        std::wstring port, baud, parity, dataBits, stopBits;
        int flags = 0;
        const CSettings* settings = LiveSettings();
        if (settings) {
            ParsePortSettings(settings->serialReader.comParams, port, baud, parity, dataBits,
                              stopBits, flags);
        }
        shown = port.empty() ? L"COM1" : port;
    }
    HistoryFillComboSelect(intfs, interfaces, shown);

    CStrList choices(true, CStrList::DupIgnore, L'"', L',', true);
    choices.SetDelimitedText(entry->param, true);
    HistoryFillComboSelect(choices, params, m_driver->GetDefParam());
    Post(kMsgConnect, 0, 0);
}

bool CDlgUpload::OnCommand(int id, unsigned code) {
    switch (id) {
    case kDevice:
        if (code == plat::CBN_SELCHANGE) {
            OnDeviceSelected();
            return true;
        }
        break;
    case kInterface:
        if (code == plat::CBN_EDITCHANGE) {
            Post(kMsgConnect, 1, 0);
            return true;
        }
        if (code == plat::CBN_SELCHANGE) {
            Post(kMsgConnect, 0, 0);
            return true;
        }
        break;
    case kParam:
        if (code == plat::CBN_SELCHANGE) {
            Post(kMsgConnect, 0, 0);
            return true;
        }
        break;
    case plat::IDOK:
    case plat::IDCANCEL:
        // Closing while a question is open: the dialog ends only once the question's box
        // has gone, so its answer could come too late; the plug-in gets No now.
        TheUploadQuestion().Cancel();
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgUpload::Connect(bool onlyWhenChanged) {
    const std::wstring intf = ConnectionInterface(GetCombo(kInterface).GetWindowText());
    if (onlyWhenChanged && CStrList::EqualNoCase(intf, m_lastIntf)) {
        return;
    }
    m_lastIntf = intf;
    ClearDevice();
    const CSettings* settings = LiveSettings();
    const CStrList empty;
    std::wstring text;
    if (!MakeConnectionText(intf, GetCombo(kParam).GetWindowText(),
                            settings ? settings->ports : empty, text)) {
        SetItemText(kStatus, L"Invalid interface");
        return;
    }
    SetItemText(kStatus, L"Connecting ...");
    // A question of the operation that this one replaces gets No at once.
    CUploadQuestion& question = TheUploadQuestion();
    question.Cancel();
    question.Accept();
    if (!TheUploadRequest().SetUploadRequest(CUploadRequest::kConnect, text, m_thread != nullptr)) {
        question.Cancel();
        SetItemText(kStatus, L"Device busy");
    }
}

void CDlgUpload::OnResult(int result, int state) {
    if (state == CUploadRequest::kConnect) {
        if (result != 0) {
            ClearDevice();
            return;
        }
        const CNameValueList info(TheUploadRequest().GetInfo());
        SetItemText(kDeviceName, LoadStr(45289, L"Device") + L": " + info.GetValue(L"dev"));
        SetItemText(kSerialNumber, LoadStr(45573, L"Serial number") + L": " + info.GetValue(L"sn"));
        SetItemText(kStatus, LoadStr(45571, L"Uploading declaration..."));
        const CDeclaration declaration = MakeUploadDeclaration(LiveSettings());
        TheUploadQuestion().Accept();
        if (!TheUploadRequest().SetUploadRequest(CUploadRequest::kWriteDecl,
                                                 UploadDeclarationText(m_task, declaration),
                                                 m_thread != nullptr)) {
            TheUploadQuestion().Cancel();
        }
        return;
    }
    if (state != CUploadRequest::kWriteDecl) {
        return;
    }
    // The operation has ended: questions are taken again only for the next one.
    TheUploadQuestion().Cancel();
    if (result != 0) {
        // The recorder refused the declaration: say so, with the plug-in's code.
        SetItemText(kStatus, L"Declaration not uploaded (" + std::to_wstring(result) + L")");
        return;
    }
    SetItemText(kStatus, LoadStr(45572, L"Declaration uploaded."));
    if (m_progress) {
        m_progress->setValue(100);
    }
    if (GetCheck(kAutoClose) == 1) {
        EndDialog(plat::IDOK);
    }
}

void CDlgUpload::AskPilot(std::uint64_t id) {
    CUploadQuestion& question = TheUploadQuestion();
    std::wstring text;
    if (!question.PendingText(id, text)) {
        return; // answered No meanwhile: the upload was stopped
    }
    // No is the default: the question guards the recorder's data.
    const int answer = plat::ShowMessageBox(
        text, std::wstring(), plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    question.Answer(id, answer == plat::IDYES);
}

void CDlgUpload::OnClose() {
    if (CSettings* settings = LiveSettings()) {
        settings->hardware.devDefDevice = GetCombo(kDevice).GetWindowText();
        settings->hardware.autoCloseUpload = GetCheck(kAutoClose) == 1;
    }
    // A question still waiting gets No, before the stop waits for the thread.
    TheUploadQuestion().Cancel();
    CUploadRequest& request = TheUploadRequest();
    if (m_thread) {
        if (request.StopUpload(true)) {
            m_thread->Stop();
            m_thread.reset();
            if (m_driver) {
                m_driver->SetQuestion(nullptr);
            }
            m_driver.reset();
        } else {
            // The plug-in has not returned: its thread and library stay until it does (the
            // thread then ends by itself), rather than unloading code that still runs.
            m_thread->SetRunning(false);
            (void)m_thread.release();
            (void)m_driver.release();
        }
    }
    m_driver.reset();
    request.ClearDialog();
    m_poster.reset();
}

plat::LResult CDlgUpload::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case kMsgConnect:
        Connect(wParam == 1);
        return 0;
    case kMsgResult:
        OnResult(static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
        return 0;
    case kMsgProgress:
        if (m_progress) {
            m_progress->setValue(std::clamp(static_cast<int>(wParam), 0, 100));
        }
        return 0;
    case kMsgQuestion:
        AskPilot(static_cast<std::uint64_t>(wParam));
        return 0;
    case plat::WM_DESTROY:
        OnClose();
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}
