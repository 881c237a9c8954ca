#include "platform/gui/services/InstalledMessageBoxes.h"

#include "platform/gui/services/QtMessageBox.h"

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

} // namespace plat
