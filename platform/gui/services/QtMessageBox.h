#pragma once

#include "platform/gui/services/MessageBoxService.h"

namespace plat {

// Message boxes as Qt shows them: a QMessageBox over the active window with the buttons, icon
// and default button of the type flags; Escape answers Cancel (or No in a Yes/No box, the
// only way out there besides the buttons). Its modal loop keeps the program's message queue
// flowing.
class QtMessageBoxService : public MessageBoxService {
public:
    int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override;
};

} // namespace plat
