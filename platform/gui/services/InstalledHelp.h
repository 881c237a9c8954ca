#pragma once

#include "platform/gui/services/HelpService.h"

#include <string>

namespace plat {

// The help service in use. The Qt service is the fall-back, so this sits above both the
// service interface and the Qt service, which need nothing of it.

// The installed service, or the Qt one when none is. User-interface thread only.
HelpService& Help();
// Installs a service (not owned; null goes back to the Qt one); returns the previous one.
HelpService* SetHelpService(HelpService* service);

bool ShowHelp(const std::wstring& topic);

class ScopedHelpService {
public:
    explicit ScopedHelpService(HelpService& service) : m_previous(SetHelpService(&service)) {}
    ~ScopedHelpService() { SetHelpService(m_previous); }
    ScopedHelpService(const ScopedHelpService&) = delete;
    ScopedHelpService& operator=(const ScopedHelpService&) = delete;

private:
    HelpService* m_previous;
};

} // namespace plat
