#pragma once

#include "platform/gui/window/Window.h"

class CMapSym;
namespace plat {
class DC;
class Dialog;
} // namespace plat

// The preview of the symbols page: draws one map symbol of the edited map profile in the
// middle of its own area, as the map window would draw it, whatever the symbol's place and
// visibility on the map are. A polygon or speed-to-fly symbol is measured first and centred;
// a polygon symbol is shown unrotated. The symbol's rectangle, angle and Visible flag are
// given back after each paint, so the preview never moves the symbol on the map.
//
// The symbol is not owned: it belongs to the edited profile's symbol list; the page sets it
// again whenever it shows another symbol. Without a symbol or without an edited profile the
// preview is blank. User-interface thread only.
class CSymPreviewButton : public plat::Window {
public:
    static constexpr int kControlId = 1040;

    CSymPreviewButton() = default;
    ~CSymPreviewButton() override;

    // Takes the place of the dialog's control `id` (its rectangle, visibility and tab order).
    // The object must outlive the window.
    bool SubclassDlgItem(int id, plat::Dialog& dialog);

    // The symbol to show (none: blank); repaint with Invalidate.
    void SetSymbol(CMapSym* symbol) { m_symbol = symbol; }
    CMapSym* GetSymbol() const { return m_symbol; }

    // Draws the preview into dc over the window's client area.
    void Paint(plat::DC& dc);

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    CMapSym* m_symbol = nullptr;
};
