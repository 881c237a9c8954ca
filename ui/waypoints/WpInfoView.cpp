/*
 * Paints one waypoint as a page of text, from the top down. A paint message leads to Paint, which
 * keeps a picture of the client size, lets Draw fill it and copies it to the target. Draw moves
 * area.top down after each block, so a block that is left out lets the following ones move up.
 * PairPainter sets the rows of two label and value pairs and changes the selected font as it goes,
 * so text drawn after it has to select its own.
 */
#include "ui/waypoints/WpInfoView.h"

#include "config/settings/Settings.h"
#include "core/gui/FontHelpers.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/TextHelpers.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/window/Messages.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>

namespace {

// DT_NOCLIP lets the rows pass boxes only one pixel high, where just the top and the sides matter;
// DT_NOPREFIX keeps an "&" in a text as it is.
constexpr unsigned kLine = plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_NOCLIP;
// Two arrival heights closer than this are one figure.
constexpr double kSameArrival = 1e-8;

// The label and value fonts of the rows: the settings' small and large statistics fonts; the
// default font (black) without settings.
void SelectLabelFont(plat::DC& dc) {
    if (const CSettings* settings = GetAppSettings()) {
        settings->fonts.statSmall.Select(&dc);
    } else {
        dc.SelectFont(plat::Font());
        dc.SetTextColor(0x000000);
    }
}

void SelectValueFont(plat::DC& dc) {
    if (const CSettings* settings = GetAppSettings()) {
        settings->fonts.statLarge.Select(&dc);
    } else {
        dc.SelectFont(plat::Font());
        dc.SetTextColor(0x000000);
    }
}

// The rows' pairs. A label sits lower by the difference of the two fonts' heights, so that
// label and value share a baseline.
class PairPainter {
public:
    // Each height is measured with its own font selected. Heights of 30 for values and 18 for
    // labels give a shift of 12; a label font taller than the value font gives 0, never a negative
    // shift.
    PairPainter(plat::DC& dc, const ScreenRect& area) : m_dc(dc), m_area(area) {
        SelectLabelFont(dc);
        const int labelHeight = dc.GetTextExtent(L"Hg").cy;
        SelectValueFont(dc);
        m_shift = std::max(0, dc.GetTextExtent(L"Hg").cy - labelHeight);
    }

    // The label at the left edge, the value after it.
    void Left(int top, std::wstring_view label, std::wstring_view value) {
        SelectLabelFont(m_dc);
        ScreenRect box{m_area.left, top + m_shift, m_area.right, top + m_shift + 1};
        m_dc.DrawText(label, box, kLine | plat::DT_LEFT);
        // The label has to be measured before the value font is selected, or the value would start
        // at the wrong place.
        const int x = m_area.left + m_dc.GetTextExtent(label).cx;
        SelectValueFont(m_dc);
        box = ScreenRect{x, top, m_area.right, top + 1};
        m_dc.DrawText(value, box, kLine | plat::DT_LEFT);
    }

    // The value at the right edge, the label right-aligned before it.
    void Right(int top, std::wstring_view label, std::wstring_view value) {
        // The value goes first because its width sets where the label ends: with the right edge at
        // 236 and a value 60 wide, the label ends at 176.
        SelectValueFont(m_dc);
        ScreenRect box{m_area.left, top, m_area.right, top + 1};
        m_dc.DrawText(value, box, kLine | plat::DT_RIGHT);
        const int x = m_area.right - m_dc.GetTextExtent(value).cx;
        SelectLabelFont(m_dc);
        box = ScreenRect{m_area.left, top + m_shift, x, top + m_shift + 1};
        m_dc.DrawText(label, box, kLine | plat::DT_RIGHT);
    }

private:
    plat::DC& m_dc;
    ScreenRect m_area;
    int m_shift = 0;
};

} // namespace

CWpInfoView::CWpInfoView() = default;

CWpInfoView::~CWpInfoView() {
    // Done here, while the picture and this class's OnMessage still exist; once the base
    // destructor runs, virtual calls no longer reach this class.
    Destroy();
}

plat::LResult CWpInfoView::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_ERASEBKGND:
        // The paint covers every pixel from its picture: erasing first would only flicker.
        return 1;
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            Paint(*dc);
        }
        return 0;
    default:
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
}

void CWpInfoView::Paint(plat::DC& target) {
    const ScreenRect client = GetClientRect();
    if (client.Width() <= 0 || client.Height() <= 0) {
        return;
    }
    // Only the size counts, so the picture is kept from paint to paint until the width or height
    // changes.
    if (m_bitmap.IsNull() || m_bitmapRect.Width() != client.Width() ||
        m_bitmapRect.Height() != client.Height()) {
        if (!m_bitmap.Create(client.Width(), client.Height(), plat::Surface::DisplayFormat())) {
            // The empty size differs from any client size that gets this far, so the next paint
            // tries to create the picture again.
            m_bitmapRect = ScreenRect{};
            return;
        }
        m_bitmapRect = client;
    }
    {
        // The inner block ends the drawing context before the picture is copied to the target.
        plat::DC dc(m_bitmap);
        Draw(dc, client);
    }
    target.BitBlt(0, 0, client.Width(), client.Height(), m_bitmap, 0, 0);
}

void CWpInfoView::Draw(plat::DC& dc, const ScreenRect& rect) const {
    const QWidget* widget = Widget();
    const Color background = widget != nullptr
                                 ? plat::QColorToColor(widget->palette().color(QPalette::Base))
                                 : Color{0xFFFFFF};
    // Filled before the null test, so that without a waypoint the page turns blank instead of
    // keeping the last picture.
    dc.FillRect(rect, background);
    if (m_waypoint == nullptr) {
        return;
    }
    const CWp& wp = *m_waypoint;
    dc.SetBkMode(plat::BkMode::Transparent);
    ScreenRect area{rect.left + 4, rect.top, rect.right - 4, rect.bottom};

    // The name and the elevation.
    dc.SelectFont(m_font);
    dc.SetTextColor(0x000000);
    // This line height of m_font is also the row step of the pairs below, although they are drawn
    // in other fonts.
    const int h = dc.GetTextExtent(L"Hg").cy;
    ScreenRect box{area.left, area.top, area.right, area.top + h};
    dc.DrawText(FormatAltitude(L"%.0f", wp.elev, true), box, kLine | plat::DT_RIGHT);
    const int elevationWidth = dc.GetTextExtent(FormatAltitude(L"%.0f", wp.elev, true)).cx;
    // The elevation keeps its full width and the name gets the rest less a gap of 4: with the area
    // from 4 to 236 and an elevation 50 wide, the name must end by 182. Only the local copy of the
    // name is shortened.
    box = ScreenRect{area.left, area.top, area.right - elevationWidth - 4, area.top + h};
    std::wstring name = CleanDisplayText(wp.name.View());
    ShortenTextToFit(name, dc, box, dc.GetTextExtent(name).cx, 0);
    dc.DrawText(name, box, kLine | plat::DT_LEFT);
    area.top += h + 2;
    DrawCaption(dc, area, L"");

    // The live figures.
    const WpNavValues nav = wp.GetNav();
    const CSettings* settings = GetAppSettings();
    // Used for the label alone; the arrival height beside it comes from nav as it is.
    const double mc = settings != nullptr ? settings->flightProps.mc : 0.0;
    // The painter holds a copy of the area but uses only its left and right edges; each call
    // passes the current top.
    PairPainter pairs(dc, area);
    pairs.Left(area.top, LoadStr(45539, L"Dis") + L": ", FormatDistance(nav.dist, true));
    pairs.Right(area.top, LoadStr(45540, L"Brg") + L": ", FormatBearing(nav.bearing, true, false));
    area.top += h;
    pairs.Left(area.top, StrPrintf(L"Mc %s:", FormatVario(L"%.1f", mc, false)) + L" ",
               FormatAltitude(L"%+.0f", nav.arrAlt, true));
    // Equal heights, such as 150 and 150, leave the second figure out, while 150 and 210 show
    // both. The negated test also shows it when the difference is not a number.
    if (!(std::fabs(nav.arrAlt - nav.arrAltMc0) < kSameArrival)) {
        pairs.Right(area.top, L"Mc 0: ", FormatAltitude(L"%+.0f", nav.arrAltMc0, true));
    }
    area.top += h;
    pairs.Left(area.top, LoadStr(45542, L"Req.Mc") + L": ",
               wp.GetColumnText(CWp::kColumnArrivalMc, 0));
    pairs.Right(area.top, LoadStr(45543, L"Req.L/D") + L": ",
                wp.GetColumnText(CWp::kColumnGlideRatio, 0));
    area.top += h + 4;

    // The runway of a field.
    if (wp.style >= kWpStyleGrassAirfield && wp.style <= kWpStyleSolidAirfield) {
        // Both end styles of the range belong to it. For other styles area.top stays where it is
        // and the description follows the figures directly.
        DrawCaption(dc, area, LoadStr(45544, L"Runway info"));
        pairs.Left(area.top, wp.GetRunwayText() + L" ", FormatAltitude(L"%.0f", wp.rwlen, true));
        pairs.Right(area.top, LoadStr(45545, L"Freq") + L": ", CleanDisplayText(wp.freq.View()));
        area.top += h + 2;
    }

    DrawCaption(dc, area, LoadStr(45546, L"Description"));
    // Skipped when the rows above have used up the height. Unlike the rows, this text is drawn
    // without DT_NOCLIP, so a long description is cut off at the bottom of the area.
    if (area.bottom > area.top) {
        dc.SelectFont(m_font);
        dc.SetTextColor(0x000000);
        ScreenRect text = area;
        dc.DrawText(CleanDisplayText(wp.desc.View()), text,
                    plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_LEFT);
    }
}
