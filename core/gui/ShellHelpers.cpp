#include "core/gui/ShellHelpers.h"

#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "core/gui/WindowHelpers.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledHelp.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/QtHelp.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Folders.h"

#include <string>

namespace {

std::array<std::uint8_t, 256> g_keyFlags{};
std::array<plat::WindowHandle, 256> g_keyWindows{};
plat::WindowHandle g_keysHolder = plat::kNoWindow;

void NoHelpFound() {
    DisableDialogTimeout(true);
    plat::ShowMessageBox(LoadStr(45154, L"No help found!"), std::wstring(), plat::MB_OK);
}

} // namespace

bool CreateMenuBar(plat::Dialog* dialog, int menuId) {
    if (dialog == nullptr || menuId < 0) {
        return false;
    }
    return dialog->CreateMenuBar(menuId);
}

std::array<std::uint8_t, 256>& HardwareKeyFlags() {
    return g_keyFlags;
}

void SetAppKeys(plat::Window* window, bool claim) {
    if (window == nullptr || !IsWindowAlive(window->Handle())) {
        return;
    }
    if (g_keysHolder != plat::kNoWindow) {
        // Every button is released, also one whose flag went away since it was claimed.
        for (unsigned key = kFirstAppKey; key <= kLastAppKey; ++key) {
            g_keyWindows[key] = plat::kNoWindow;
        }
        g_keysHolder = plat::kNoWindow;
    }
    if (claim) {
        for (unsigned key = kFirstAppKey; key <= kLastAppKey; ++key) {
            if (g_keyFlags[key] != 0) {
                g_keyWindows[key] = window->Handle();
            }
        }
        g_keysHolder = window->Handle();
    }
}

plat::WindowHandle GetAppKeysHolder() {
    return g_keysHolder;
}

plat::Window* AppKeyWindow(unsigned virtualKey) {
    if (virtualKey < kFirstAppKey || virtualKey > kLastAppKey || g_keyFlags[virtualKey] == 0) {
        return nullptr;
    }
    return plat::Window::FromHandle(g_keyWindows[virtualKey]);
}

bool ShowHelp(std::wstring_view topic) {
    const std::wstring reference = Installed<AppLinks>::Get().HelpFileReference();
    if (reference.empty()) {
        NoHelpFound();
        return false;
    }
    // The reference comes from a settings file: only a help file inside the program folder
    // and a plain topic get as far as the help service, whichever service is installed.
    if (plat::QtHelpService::HelpUrl(reference, topic, plat::ProgramFolder()).isEmpty()) {
        return false;
    }
    plat::HelpService& help = plat::Help();
    if (auto* qtHelp = dynamic_cast<plat::QtHelpService*>(&help)) {
        qtHelp->SetReference(reference);
    }
    if (!help.Show(std::wstring(topic))) {
        return false;
    }
    DisableDialogTimeout(true);
    return true;
}

void DisableDialogTimeout(bool flag) {
    if (flag) {
        Installed<AppLinks>::Get().DisableDialogTimeout();
    }
}

bool IsTimeoutSuspended() {
    return false;
}
