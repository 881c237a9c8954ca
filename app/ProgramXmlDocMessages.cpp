/*
 * Shows XML save errors in a message box on the user-interface thread and hands them to the base
 * class body on others.
 */
#include "app/ProgramXmlDocMessages.h"

#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/window/UiThread.h"

#include <string>

void ProgramXmlDocMessages::ShowError(std::wstring_view text) {
    if (!plat::IsUiThread()) {
        XmlDocMessages::ShowError(text);
        return;
    }
    (void)plat::ShowMessageBox(std::wstring(text), L"mZelmar", plat::MB_OK | plat::MB_ICONSTOP);
}
