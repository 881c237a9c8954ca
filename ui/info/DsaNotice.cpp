/*
 * Shows a modal notice with a tick box and remembers whether the box was ticked. Init stores the
 * owner, text and bit, then DoModal disables the owner, runs the nested Dialog and restores the
 * owner. The Dialog writes its answer straight into the notice's m_dontShow, which the caller
 * reads afterwards. Init belongs before each DoModal, because a cancelled dialog leaves m_dontShow
 * as it was.
 */
#include "ui/info/DsaNotice.h"

#include "core/text/LoadStr.h"
#include "platform/gui/dialog/DialogIds.h"
#include "ui/SoftKeyBars.h"
#include "ui/TimeoutDialog.h"

#include <QPointer>
#include <QWidget>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// The text control starts empty; OnInitDialog fills it for the notice being shown.
constexpr DlgControl kControls[] = {
    {ControlKind::Static, DsaNotice::kTextId, 0, nullptr, DlgRect(4, 4, 117, 28), 0},
    {ControlKind::Check, DsaNotice::kDontShowId, 0, L"Do not show this again",
     DlgRect(4, 34, 117, 10), 0},
    {ControlKind::Button, plat::IDYES, 0, L"Yes", DlgRect(8, 46, 50, 12), plat::kCtlHidden},
    {ControlKind::Button, plat::IDNO, 0, L"No", DlgRect(67, 46, 50, 12), plat::kCtlHidden},
};

constexpr plat::DialogTemplate kTemplate{
    DsaNotice::kTemplateId, 0, L"Zelmar Roroze", 125, 60, kControls};

} // namespace

// The notice's window: a dialog of the program without a parent, centred on the screen.
class DsaNotice::Dialog : public CTimeoutDialog {
public:
    explicit Dialog(DsaNotice& notice)
        : CTimeoutDialog(kTemplateId, nullptr, nullptr), m_notice(notice) {
        SetFullScreen(false);
        SetMenuBarId(kMenuBarId);
        // The time-out takes the Cancel path of OnCommand, so a tick made before it is not
        // recorded.
        SetTimeoutCommand(plat::IDCANCEL);
    }
    ~Dialog() override { Destroy(); }

protected:
    bool OnInitDialog() override {
        CTimeoutDialog::OnInitDialog();
        CenterWindow(nullptr);
        SetItemText(kTextId, LoadStr(m_notice.m_textId, m_notice.m_defaultText.c_str()));
        ShowItem(plat::IDYES, false);
        ShowItem(plat::IDNO, false);
        return true;
    }

    // Only clicks are handled here. The box is read before EndDialog, while its control still
    // exists, and any state other than 1 counts as not ticked.
    bool OnCommand(int id, unsigned code) override {
        if (code != plat::BN_CLICKED) {
            return CTimeoutDialog::OnCommand(id, code);
        }
        switch (id) {
        case plat::IDOK:
        case plat::IDYES:
        case plat::IDNO:
            m_notice.m_dontShow = GetCheck(kDontShowId) == 1 ? 1 : 0;
            EndDialog(id);
            return true;
        case plat::IDCANCEL:
            EndDialog(id);
            return true;
        default:
            // The box itself and anything else: the notice stays.
            return CTimeoutDialog::OnCommand(id, code);
        }
    }

private:
    // The notice must outlive the dialog; DoModal ensures this by keeping the dialog as a local.
    DsaNotice& m_notice;
};

int DsaNotice::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

void DsaNotice::Init(plat::Window* owner, unsigned textId, const wchar_t* defaultText, int bit) {
    m_owner = owner != nullptr ? owner->Handle() : plat::kNoWindow;
    m_textId = textId;
    // Copied into a string, so the caller's text need not outlive this call; null becomes an empty
    // text.
    m_defaultText = defaultText != nullptr ? defaultText : L"";
    m_bit = bit;
    m_dontShow = 0;
}

int DsaNotice::DoModal() {
    // The template has to be known before the Dialog below is constructed from its id.
    RegisterTemplate();
    RegisterProgramSoftKeyBars();
    // 1. The owner takes no input while the notice is up.
    QPointer<QWidget> owner;
    if (plat::Window* window = plat::Window::FromHandle(m_owner)) {
        owner = window->Widget();
    }
    // An owner that was already disabled is left so afterwards. The QPointer turns null if the
    // owner's widget is deleted while the dialog runs, and the restoring steps are then skipped.
    const bool wasEnabled = owner != nullptr && owner->isEnabled();
    if (wasEnabled) {
        owner->setEnabled(false);
    }
    // 2-3.
    int result = 0;
    {
        // The inner block destroys the dialog before the owner is enabled and raised.
        Dialog dialog(*this);
        result = dialog.DoModal();
    }
    // 4. The owner again; the background notice leaves the program in the background.
    if (owner != nullptr) {
        if (wasEnabled) {
            owner->setEnabled(true);
        }
        if (m_bit != kBitBackground) {
            owner->window()->raise();
            owner->window()->activateWindow();
        }
    }
    return result;
}

int DsaNotice::BitOf(unsigned textId) {
    switch (textId) {
    case kTextBackground:
        return kBitBackground;
    case kTextFinishAltitude:
        return kBitFinishAltitude;
    default:
        // A text without a bit gives 0, which changes nothing when added to the flags.
        return 0;
    }
}
