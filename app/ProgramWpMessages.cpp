/*
 * Shows waypoint messages, questions and the wait cursor when called on the user-interface thread.
 * Each method checks the thread first; elsewhere the message methods use the base class bodies and
 * the cursor methods do nothing.
 */
#include "app/ProgramWpMessages.h"

#include "app/ZelmarApp.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/window/UiThread.h"
#include "ui/DlgMessage.h"

#include <QGuiApplication>

#include <string>

namespace {

constexpr wchar_t kCaption[] = L"mZelmar";

} // namespace

void ProgramWpMessages::ShowError(std::wstring_view text) {
    if (!plat::IsUiThread()) {
        // The qualified name runs the base body directly; a plain call would come back to this
        // override without end.
        WpMessages::ShowError(text);
        return;
    }
    (void)plat::ShowMessageBox(std::wstring(text), kCaption, plat::MB_OK | plat::MB_ICONSTOP);
}

bool ProgramWpMessages::AskYesNo(std::wstring_view text) {
    if (!plat::IsUiThread()) {
        return WpMessages::AskYesNo(text);
    }
    return plat::ShowMessageBox(std::wstring(text), kCaption,
                                plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

int ProgramWpMessages::AskYesNoAll(std::wstring_view text) {
    if (!plat::IsUiThread()) {
        return WpMessages::AskYesNoAll(text);
    }
    const CZelmarApp* app = GetApp();
    // Without an application the dialog gets no parent.
    CDlgMessage question(app != nullptr ? app->GetMainFrame() : nullptr, std::wstring(text));
    return question.DoModal();
}

void ProgramWpMessages::BeginWait() {
    if (plat::IsUiThread()) {
        // Qt stacks override cursors, so each BeginWait needs one matching EndWait, or the wait
        // cursor stays.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void ProgramWpMessages::EndWait() {
    if (plat::IsUiThread()) {
        QGuiApplication::restoreOverrideCursor();
    }
}
