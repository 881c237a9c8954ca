#pragma once

#include "platform/gui/window/Window.h"

namespace plat {
class Dialog;
}

// The finger-scroll strip: a small rounded field on which a sideways stroke of the stylus
// scrolls the parent window. Each move is measured from the one before: to the right scrolls
// down, to the left up, by a line, or by a page when the step is wider than three times the
// system's double-tap width (setting DblClickX). The parent receives WM_VSCROLL with SB_LINEUP,
// SB_LINEDOWN, SB_PAGEUP or SB_PAGEDOWN and no scroll-bar window; a move of 0 sends nothing.
class CSlideStrip : public plat::Window {
public:
    CSlideStrip() = default;
    ~CSlideStrip() override;

    // The strip as a child window of `parent`.
    bool Create(plat::Window* parent, const ScreenRect& rect, int id);
    // The strip in the place of the dialog's control `id` (its template place).
    bool SubclassDlgItem(int id, plat::Dialog& dialog);

    bool IsDragging() const { return m_dragging; }
    // The width of a step that scrolls a page: wider than 3 x DblClickX (4 without settings or
    // below 1).
    static int PageStep();

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void EndDrag();

    bool m_dragging = false;
    int m_lastX = 0;
    int m_lastY = 0;
};
