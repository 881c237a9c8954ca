#include "platform/gui/services/MessageBoxService.h"

#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/QtMessageBox.h"

#include <vector>

namespace plat {

namespace {

MessageBoxService* g_installed = nullptr;

} // namespace

MessageBoxService& MessageBoxes() {
    if (g_installed != nullptr) {
        return *g_installed;
    }
    static QtMessageBoxService qtService;
    return qtService;
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = g_installed;
    g_installed = service;
    return previous;
}

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type) {
    return MessageBoxes().Show(text, caption, type);
}

int DefaultMessageBoxAnswer(unsigned type) {
    std::vector<int> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {IDOK, IDCANCEL};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        buttons = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        buttons = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        buttons = {IDRETRY, IDCANCEL};
        break;
    default:
        buttons = {IDOK};
        break;
    }
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

} // namespace plat
