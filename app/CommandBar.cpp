/*
 * Keeps a row of equally sized buttons, paints them and turns a press and release on the same one
 * into a posted WM_COMMAND. ButtonRect is the one source of the layout: painting and hit testing
 * both go through it, so they cannot disagree. The pressed index lives from button down to button
 * up and also drives the sunken look.
 */
#include "app/CommandBar.h"

#include "platform/gui/draw/DC.h"

void CCommandBar::AddButton(int command) {
    m_buttons.push_back(Button{command, false, false});
    Invalidate();
}

void CCommandBar::SetButtonCommand(int index, int command) {
    if (index >= 0 && index < ButtonCount()) {
        m_buttons[static_cast<size_t>(index)].command = command;
        Invalidate();
    }
}

void CCommandBar::SetButtonStyle(int index, bool checkable, bool checked) {
    if (index >= 0 && index < ButtonCount()) {
        Button& b = m_buttons[static_cast<size_t>(index)];
        b.checkable = checkable;
        // A button that is not checkable never keeps a check, so it looks sunken only while
        // pressed.
        b.checked = checkable && checked;
        Invalidate();
    }
}

void CCommandBar::SetButtonSize(int width, int height) {
    m_buttonWidth = width;
    m_buttonHeight = height;
    Invalidate();
}

// With a client height of 40 and cells of 60 x 30, button 2 gets top (40 - 30) / 2 = 5 and left
// 120, so the cell is 120, 5, 180, 35. Until a width is set the cells are empty.
ScreenRect CCommandBar::ButtonRect(int index) const {
    if (index < 0 || index >= ButtonCount() || m_buttonWidth <= 0) {
        return {};
    }
    // The buttons sit side by side from the left, centred in the bar's height.
    const int top = (GetClientRect().Height() - m_buttonHeight) / 2;
    const int left = index * m_buttonWidth;
    return ScreenRect{left, top, left + m_buttonWidth, top + m_buttonHeight};
}

int CCommandBar::HitTest(int x, int y) const {
    for (int i = 0; i < ButtonCount(); ++i) {
        if (ButtonRect(i).Contains(ScreenPoint{x, y})) {
            return i;
        }
    }
    return -1;
}

void CCommandBar::Paint(plat::DC& dc) {
    dc.FillRect(GetClientRect(), kFace);
    for (int i = 0; i < ButtonCount(); ++i) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        const ScreenRect r = ButtonRect(i);
        const bool down = b.checked || i == m_pressed;
        if (down) {
            dc.FillRect(r, kCheckedFace);
        }
        // A raised edge, sunken while checked or pressed.
        const Color topLeft = down ? kShadow : kLight;
        const Color bottomRight = down ? kLight : kShadow;
        dc.FillRect(ScreenRect{r.left, r.top, r.right, r.top + 1}, topLeft);
        dc.FillRect(ScreenRect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
        // Drawn after the light edges, so the bottom and right strips own the corners they share
        // with them.
        dc.FillRect(ScreenRect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        dc.FillRect(ScreenRect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        // There may be fewer images than buttons, and an image may be null; such a button shows
        // only its face and edges.
        if (static_cast<size_t>(i) < m_images.size() &&
            !m_images[static_cast<size_t>(i)].isNull()) {
            const QImage& image = m_images[static_cast<size_t>(i)];
            const int shift = down ? 1 : 0;
            dc.BitBlt(r.left + (r.Width() - image.width()) / 2 + shift,
                      r.top + (r.Height() - image.height()) / 2 + shift, image.width(),
                      image.height(), image, 0, 0, plat::RasterOp::Copy);
        }
    }
}

plat::LResult CCommandBar::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            Paint(*dc);
        }
        return 0;
    case plat::WM_ERASEBKGND:
        // Reports the background as erased; Paint fills the whole client area, and erasing first
        // would only add flicker.
        return 1;
    case plat::WM_LBUTTONDOWN:
        m_pressed = HitTest(plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        Invalidate();
        return 0;
    case plat::WM_LBUTTONUP: {
        const int button = HitTest(plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        // The test for 0 or more matters: a press and a release both outside the buttons give -1
        // twice, which would otherwise count as a match.
        const bool tapped = button >= 0 && button == m_pressed;
        m_pressed = -1;
        Invalidate();
        const int command = tapped ? m_buttons[static_cast<size_t>(button)].command : -1;
        // Posted: the command may rebuild this bar or close the frame.
        if (command > 0 && Parent() != nullptr) {
            Parent()->Post(plat::WM_COMMAND, static_cast<plat::WParam>(command), 0);
        }
        return 0;
    }
    default:
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
}
