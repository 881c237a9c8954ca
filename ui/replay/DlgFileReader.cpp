#include "ui/replay/DlgFileReader.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/gui/AppLinks.h"
#include "core/gui/ControlHelpers.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/dialog/DataExchange.h"
#include "platform/gui/dialog/DialogTemplate.h"

#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

using D = CDlgFileReader;

// The arrows sit at the right end of the rate field, as the handheld's up-down control took
// its place from its buddy.
constexpr DlgControl kControls[] = {
    {ControlKind::Button, D::kPlayId, D::kPlayTextId, L"Play", DlgRect(7, 7, 46, 14), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Rate", DlgRect(58, 9, 27, 10), 0},
    {ControlKind::Edit, D::kRateId, 0, nullptr, DlgRect(87, 7, 39, 14), 0},
    {ControlKind::Spin, D::kRateSpinId, 0, nullptr, DlgRect(126, 7, 10, 14), 0},
    {ControlKind::TrackBar, D::kPositionId, 0, nullptr, DlgRect(7, 28, 129, 21), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Takeoff", DlgRect(7, 50, 60, 10), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Landing", DlgRect(76, 50, 60, 10),
     plat::kCtlRight},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"File input", 143, 63, kControls};

std::wstring PlayText() {
    return LoadStr(D::kPlayTextId, L"Play");
}

std::wstring PauseText() {
    return LoadStr(D::kPauseTextId, L"Pause");
}

} // namespace

int CDlgFileReader::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgFileReader::CDlgFileReader(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"filereader") {
    SetFullScreen(false);
    // A forgotten dialog keeps what the pilot set in it.
    SetTimeoutCommand(plat::IDOK);
}

CDlgFileReader::~CDlgFileReader() {
    Destroy();
}

bool CDlgFileReader::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    int index = 0;
    int count = 0;
    bool paused = false;
    m_fileSource = false;
    if (GetReaderKind() == CReaderThread::kModeFile) {
        if (CReaderThread* thread = FindGlobal<CReaderThread>(L"ReaderThread")) {
            m_fileSource = true;
            if (const CBaseReader* reader = thread->LockReader()) {
                reader->GetReplayPosition(index, count, paused);
            }
            thread->UnlockReader();
        }
    }
    SetItemText(kPlayId, paused ? PlayText() : PauseText());

    const CSettings* settings = GetAppSettings();
    m_rate = settings != nullptr ? settings->fileReader.dataRate : kRateMin;
    if (auto* spin = GetItem<QSpinBox>(kRateSpinId)) {
        spin->setRange(kRateMin, kRateMax);
        // Only the arrows: the rate field beside them is the one the pilot types into.
        if (QLineEdit* field = GetSpinBuddy(spin)) {
            field->hide();
        }
        spin->setValue(m_rate);
    }
    // The slider runs from the first fix to the last: its right end is the landing, a fix the
    // reader can jump to. A reader without a flight gives an empty slider.
    SetTrackRange(kPositionId, 0, std::max(0, count - 1));
    SetTrackPos(kPositionId, std::max(0, index));
    UpdateData(false);
    m_openRate = m_rate;
    m_openPosition = GetTrackPos(kPositionId);
    return true;
}

void CDlgFileReader::DoDataExchange(plat::DataExchange& dx) {
    dx.Int(kRateId, m_rate);
}

bool CDlgFileReader::ShowsPlay() const {
    return codec::EqualsNoCaseUnicode(GetItemText(kPlayId), PlayText());
}

bool CDlgFileReader::OnCommand(int id, unsigned code) {
    if (id == kPlayId && code == plat::BN_CLICKED) {
        SetItemText(kPlayId, ShowsPlay() ? PauseText() : PlayText());
        Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
        return true;
    }
    if (id == kRateSpinId && code == plat::EN_CHANGE) {
        if (const auto* spin = GetItem<QSpinBox>(kRateSpinId)) {
            SetItemInt(kRateId, spin->value());
        }
        return true;
    }
    if (id == kRateId && code == plat::EN_KILLFOCUS) {
        int typed = 0;
        // A text that is no number stays as typed: OK then refuses it.
        if (GetItemInt(kRateId, typed)) {
            SpinEditKillFocus(GetItem<QLineEdit>(kRateId), GetItem<QSpinBox>(kRateSpinId));
        }
        return true;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgFileReader::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    if (!m_fileSource) {
        EndDialog(plat::IDOK);
        return;
    }
    // A rate typed and confirmed without leaving its field has not been held to the arrows'
    // range yet: 0 would stop the replay for good, and the stored rate with it.
    m_rate = std::clamp(m_rate, kRateMin, kRateMax);
    SendReaderCommand(ShowsPlay() ? L"Pause=1" : L"Pause=0");
    if (m_rate != m_openRate) {
        SendReaderCommand(StrPrintf(L"Rate=%d", m_rate));
        if (CSettings* settings = GetAppSettings()) {
            settings->fileReader.dataRate = m_rate;
        }
    }
    if (const int position = GetTrackPos(kPositionId); position != m_openPosition) {
        SendReaderCommand(StrPrintf(L"Position=%d", position));
    }
    EndDialog(plat::IDOK);
}
