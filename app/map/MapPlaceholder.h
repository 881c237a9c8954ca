#pragma once

#include "core/types/Color.h"
#include "platform/gui/window/Window.h"

// The view of the main frame while the program has no map window of its own: a child window
// that fills the frame's client area, paints a light background with a caption and takes no
// commands, so that the frame's layout, command bar and exit can run and be looked at. When
// the program is ready (WM_USER+112 (0, x)) it ends the start-up window, as a map window does
// at the end of its connect sequence.
class CMapPlaceholder : public plat::Window {
public:
    static constexpr Color kBackground = 0x00F0F0F0;
    static constexpr Color kCaptionColor = 0x00808080;

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;
};
