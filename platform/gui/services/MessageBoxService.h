#pragma once

#include <string>

namespace plat {

// Message boxes go through one process-wide service, so that tests can answer them: the
// program shows them with Qt (QtMessageBoxService), headless tests install a scripted stand-in
// (ScriptedMessageBoxService) and never block on a modal box. InstalledMessageBoxes.h holds
// the service in use.
//
// `type` holds the MB_* flags of DialogIds.h (buttons, icon, default button); the result is
// the id of the button chosen (IDOK, IDCANCEL, IDYES, IDNO ...).
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const std::wstring& text, const std::wstring& caption, unsigned type) = 0;
};

// The id a box of this type gives when its default button is chosen (Enter).
int DefaultMessageBoxAnswer(unsigned type);

} // namespace plat
