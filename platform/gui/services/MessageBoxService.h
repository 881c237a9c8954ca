#pragma once

#include <string>

namespace plat {

// Message boxes go through one process-wide service, so that tests can answer them: the
// program shows them with Qt (QtMessageBoxService), headless tests install a scripted stand-in
// (ScriptedMessageBoxService) and never block on a modal box.
//
// `type` holds the MB_* flags of DialogIds.h (buttons, icon, default button); the result is
// the id of the button chosen (IDOK, IDCANCEL, IDYES, IDNO ...).
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const std::wstring& text, const std::wstring& caption, unsigned type) = 0;
};

// The installed service, or the Qt one when none is. User-interface thread only.
MessageBoxService& MessageBoxes();
// Installs a service (not owned; null goes back to the Qt one); returns the previous one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type);

// The id a box of this type gives when its default button is chosen (Enter).
int DefaultMessageBoxAnswer(unsigned type);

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
