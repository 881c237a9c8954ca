#pragma once

#include "platform/gui/draw/Font.h"
#include "platform/gui/draw/Surface.h"
#include "platform/gui/window/Window.h"

class CWp;
namespace plat {
class DC;
}

// The information page of the point edit dialog: the waypoint's name and elevation, the live
// distance, bearing, arrival heights and required MacCready and glide ratio from the
// aircraft, the runway of an airfield and the description, drawn in one piece.
//
// Painting is double-buffered: everything is drawn into an off-screen picture of the window's
// size (made again when the size changes) and copied to the screen in one step, so that the
// repaint on every new fix does not flicker; the background is never erased on its own.
class CWpInfoView : public plat::Window {
public:
    CWpInfoView();
    ~CWpInfoView() override;

    // The waypoint shown (the dialog's working copy), null for none. Not owned.
    void SetWaypoint(const CWp* waypoint) { m_waypoint = waypoint; }
    const CWp* Waypoint() const { return m_waypoint; }
    // The font of the name line (the dialog's enlarged field font); the default font without.
    void SetFont(const plat::Font& font) { m_font = font; }

    // Draws the page into dc over rect (what a paint does into the off-screen picture).
    void Draw(plat::DC& dc, const ScreenRect& rect) const;
    // The off-screen picture of the last paint (empty before the first).
    const plat::Surface& Bitmap() const { return m_bitmap; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    void Paint(plat::DC& target);

    const CWp* m_waypoint = nullptr;
    plat::Font m_font;
    plat::Surface m_bitmap;
    ScreenRect m_bitmapRect;
};
