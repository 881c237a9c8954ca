#pragma once

#include "core/types/Color.h"
#include "platform/gui/window/Window.h"

#include <QImage>
#include <vector>

// The command bar under the map: a row of buttons, each with a command id, an image from the
// bar's image strip and a check style. A tap on a button with a command sends the command to
// the parent window (WM_COMMAND, the id in wParam), as the platform's command bar does; the
// parent decides what the buttons show and rebuilds them (CMainFrame::RebuildCommandBar).
//
// User-interface thread only.
class CCommandBar : public plat::Window {
public:
    static constexpr Color kFace = 0x00C0C0C0;
    static constexpr Color kCheckedFace = 0x00A0A0A0;
    static constexpr Color kLight = 0x00FFFFFF;
    static constexpr Color kShadow = 0x00808080;

    struct Button {
        int command = -1; // -1: none
        bool checkable = false;
        bool checked = false;
    };

    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    const Button& GetButton(int index) const { return m_buttons.at(static_cast<size_t>(index)); }
    // Appends a plain button with that command.
    void AddButton(int command);
    // Nothing for an index outside the bar.
    void SetButtonCommand(int index, int command);
    void SetButtonStyle(int index, bool checkable, bool checked);

    // The button cells' size in pixels.
    void SetButtonSize(int width, int height);
    int ButtonWidth() const { return m_buttonWidth; }
    int ButtonHeight() const { return m_buttonHeight; }
    // The images of the buttons: image i belongs to button i; each is centred in its cell.
    void SetImages(std::vector<QImage> images) { m_images = std::move(images); }
    const std::vector<QImage>& Images() const { return m_images; }

    // The cell of a button in client coordinates; empty outside the bar.
    ScreenRect ButtonRect(int index) const;
    // The button under a client point; -1 none.
    int HitTest(int x, int y) const;

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    void Paint(plat::DC& dc);

    std::vector<Button> m_buttons;
    std::vector<QImage> m_images;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    int m_pressed = -1;
};
