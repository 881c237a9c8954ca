#pragma once

#include "platform/gui/services/MessageBoxService.h"

#include <string>

namespace plat {

// The message box service in use. The Qt service is the fall-back, so this sits above both
// the service interface and the Qt service, which need nothing of it.

// The installed service, or the Qt one when none is. User-interface thread only.
MessageBoxService& MessageBoxes();
// Installs a service (not owned; null goes back to the Qt one); returns the previous one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type);

// Installs a service for a scope and restores the previous one.
class ScopedMessageBoxService {
public:
    explicit ScopedMessageBoxService(MessageBoxService& service)
        : m_previous(SetMessageBoxService(&service)) {}
    ~ScopedMessageBoxService() { SetMessageBoxService(m_previous); }
    ScopedMessageBoxService(const ScopedMessageBoxService&) = delete;
    ScopedMessageBoxService& operator=(const ScopedMessageBoxService&) = delete;

private:
    MessageBoxService* m_previous;
};

} // namespace plat
