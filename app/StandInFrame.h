#pragma once

#include "platform/gui/window/Window.h"

// The top-level window the program shows while it has no main frame of its own: as large as
// the virtual screen, titled with the program's name, ending the program when closed.
class CStandInFrame : public plat::Window {
public:
    ~CStandInFrame() override;
    // Makes and shows the window over the whole virtual screen.
    bool CreateFrame();
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;
};
