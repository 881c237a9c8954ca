/*
 * Draws one map symbol centred in a small window that stands in for a dialog control. Each paint
 * fills the background, then clones, measures, centres and draws the symbol if there is an edited
 * profile, and lays a frame over the result. The symbol pointer is only borrowed, so it must be
 * replaced or cleared before the symbol is deleted.
 */
#include "ui/settings/SymPreviewButton.h"

#include "config/settings/EditedMapProfile.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/StfSym.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/window/Messages.h"

#include <memory>

namespace {

constexpr Color kFace = 0xFFFFFF;
constexpr Color kFrame = 0x808080;

} // namespace

CSymPreviewButton::~CSymPreviewButton() {
    // The window goes while this class's OnMessage is still in force; in the base destructor a
    // virtual call would no longer reach it.
    Destroy();
}

bool CSymPreviewButton::SubclassDlgItem(int id, plat::Dialog& dialog) {
    if (dialog.GetDlgItem(id) == nullptr || !Create(&dialog, dialog.GetItemRect(id), id)) {
        return false;
    }
    return dialog.PlaceWindow(id, *this);
}

void CSymPreviewButton::Paint(plat::DC& dc) {
    const ScreenRect client = GetClientRect();
    dc.FillRect(client, kFace);
    CMapProfile* profile = nullptr;
    if (m_symbol != nullptr && GetEditedMapProfile(profile) && profile != nullptr) {
        // A copy is measured, placed and drawn, so that the profile's symbol keeps its place
        // on the map, its angle and its blinking whatever the preview does.
        std::unique_ptr<CMapSym> shown = m_symbol->Clone();
        if (shown != nullptr) {
            // The copy's map rectangle is emptied first, so that the old place does not enter the
            // measuring.
            shown->SetRect(ScreenRect{});
            shown->Layout(dc, *profile, client.Width(), client.Height());
            const int width = shown->GetWidth();
            const int height = shown->GetHeight();
            // A 40 wide symbol in a 100 wide area starts at 30. One 140 wide starts at -20 and
            // overhangs both sides equally, which is why drawing is clipped below.
            const int left = client.left + (client.Width() - width) / 2;
            const int top = client.top + (client.Height() - height) / 2;
            shown->SetRect(ScreenRect{left, top, left + width, top + height});
            if (auto* poly = dynamic_cast<CPolySym*>(shown.get())) {
                poly->SetAngle(0.0);
            }
            shown->SetVisible(true);
            dc.SetClipRect(&client);
            shown->Draw(dc, *profile);
            dc.SetClipRect(nullptr);
        }
    }
    // The frame comes last so that the symbol cannot cover it, and the null brush keeps the inside
    // as drawn. It appears even without a symbol.
    const plat::Pen old = dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kFrame});
    const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Null());
    dc.Rectangle(client);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(old);
}

plat::LResult CSymPreviewButton::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                           plat::LParam lParam) {
    switch (msg) {
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            Paint(*dc);
        }
        return 0;
    case plat::WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    default:
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
}
