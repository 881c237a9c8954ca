#include "platform/gui/services/InstalledHelp.h"

#include "platform/gui/services/QtHelp.h"

namespace plat {

namespace {
HelpService* g_installed = nullptr;
} // namespace

HelpService& Help() {
    if (g_installed != nullptr) {
        return *g_installed;
    }
    static QtHelpService qtService;
    return qtService;
}

HelpService* SetHelpService(HelpService* service) {
    HelpService* previous = g_installed;
    g_installed = service;
    return previous;
}

bool ShowHelp(const std::wstring& topic) {
    return Help().Show(topic);
}

} // namespace plat
