/*
 * Shows a pop-up grid of named colours, with an optional default box above the cells and an
 * optional custom box below them, and reports the choice to a picker window. Create stores the
 * texts and the starting colour, lays the window out and opens it. Presses and arrow keys go
 * through ChangeSelection, which moves the hot index, sets the current colour and tells the picker
 * of each change. EndSelection closes the exchange with an OK or a cancel message. The chosen
 * index marks the colour the grid was opened with and stays put while the hot index moves.
 */
#include "ui/colours/ColourGridWnd.h"

#include "core/geo/DisplayMetrics.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/Screen.h"
#include "ui/base/ControlDrawing.h"

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {

// The position in this table is the cell index, filled row by row, so reordering entries moves
// cells on the screen. Where two entries share a colour, IndexOfColour finds the first.
constexpr std::array<CColourGridWnd::NamedColour, CColourGridWnd::kColourCount> kColours = {{
    {Rgb(0, 0, 0), L"Black"},
    {Rgb(165, 42, 0), L"Brown"},
    {Rgb(0, 64, 64), L"Dark Olive Green"},
    {Rgb(0, 85, 0), L"Dark Green"},
    {Rgb(0, 0, 94), L"Dark Teal"},
    {Rgb(0, 0, 139), L"Dark blue"},
    {Rgb(75, 0, 130), L"Indigo"},
    {Rgb(40, 40, 40), L"Dark grey"},
    {Rgb(139, 0, 0), L"Dark red"},
    {Rgb(255, 104, 32), L"Orange"},
    {Rgb(139, 139, 0), L"Dark yellow"},
    {Rgb(0, 147, 0), L"Green"},
    {Rgb(56, 142, 142), L"Teal"},
    {Rgb(0, 0, 255), L"Blue"},
    {Rgb(123, 123, 192), L"Blue-grey"},
    {Rgb(102, 102, 102), L"Grey - 40"},
    {Rgb(255, 0, 0), L"Red"},
    {Rgb(255, 173, 91), L"Light orange"},
    {Rgb(50, 205, 50), L"Lime"},
    {Rgb(60, 179, 113), L"Sea green"},
    {Rgb(127, 255, 212), L"Aqua"},
    {Rgb(125, 158, 192), L"Light blue"},
    {Rgb(128, 0, 128), L"Violet"},
    {Rgb(127, 127, 127), L"Grey - 50"},
    {Rgb(255, 192, 203), L"Pink"},
    {Rgb(255, 215, 0), L"Gold"},
    {Rgb(255, 255, 0), L"Yellow"},
    {Rgb(0, 255, 0), L"Bright green"},
    {Rgb(64, 224, 208), L"Turquoise"},
    {Rgb(192, 255, 255), L"Skyblue"},
    {Rgb(72, 0, 72), L"Plum"},
    {Rgb(192, 192, 192), L"Light grey"},
    {Rgb(255, 228, 225), L"Rose"},
    {Rgb(210, 180, 140), L"Tan"},
    {Rgb(255, 255, 224), L"Light yellow"},
    {Rgb(152, 251, 152), L"Pale green "},
    {Rgb(175, 238, 238), L"Pale turquoise"},
    {Rgb(104, 131, 139), L"Pale blue"},
    {Rgb(230, 230, 250), L"Lavender"},
    {Rgb(255, 255, 255), L"White"},
}};

// The system's edge width (a 3-D border), in pixels.
constexpr int kEdge = 2;

plat::Font GridFont() {
    plat::FontDesc desc;
    desc.face = L"Tahoma";
    // Eight points in pixels: at 96 dpi 8 * 96 / 72 rounds down to 10. The minus sign asks for the
    // character height rather than the cell height, as in a Windows font description.
    desc.height = -(8 * GetDisplayMetrics().dpiY / 72);
    desc.weight = 400;
    return plat::Font(desc);
}

} // namespace

std::span<const CColourGridWnd::NamedColour> CColourGridWnd::Colours() {
    return kColours;
}

CColourGridWnd::CColourGridWnd() : m_font(GridFont()) {
    m_cellSize = ScaleX(18);
    m_margin = kEdge;
    // DrawCell insets the swatch by the margin plus one pixel on each side, so this difference is
    // the swatch's width. An unscaled cell of 18 with a margin of 2 leaves 12; if fewer than 5
    // scaled pixels remained, the cell would be enlarged to give exactly that.
    if (m_cellSize - 2 * m_margin - 2 < ScaleX(5)) {
        m_cellSize = ScaleX(5) + 2 * m_margin + 2;
    }
}

CColourGridWnd::~CColourGridWnd() {
    // Done here, while virtual calls still reach this class's OnMessage.
    Destroy();
}

QWidget* CColourGridWnd::CreateWidget(QWidget* /*parent*/) {
    // A popup of the picker's top-level window: it belongs to the (modal) dialog, so that
    // the dialog's modality does not shut it out, and it has the stylus and the keys while open.
    QWidget* owner = nullptr;
    if (m_picker != nullptr && m_picker->Widget() != nullptr) {
        owner = m_picker->Widget()->window();
    }
    QWidget* widget = plat::Window::CreateWidget(owner);
    widget->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Qt then leaves the background alone, which works because Paint fills the whole client area
    // first.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    return widget;
}

bool CColourGridWnd::Create(int x, int y, Color colour, plat::Window* picker,
                            std::wstring defaultText, std::wstring customText) {
    // A grid still open from an earlier call is closed before its state is overwritten.
    Destroy();
    m_picker = picker;
    m_initialColour = colour;
    m_currentColour = colour;
    m_defaultText = std::move(defaultText);
    m_customText = std::move(customText);
    m_ending = false;
    // The order matters: the layout measures both texts and may need the picker's position, so
    // these are stored above, and the window is then created with the rectangle worked out here.
    SetWindowSize(x, y);
    m_chosenIndex = IndexOfColour(colour);
    // The arrow keys start from the colour the grid was opened with.
    m_hotIndex = m_chosenIndex;
    if (!plat::Window::Create(nullptr, m_windowRect, 0, true)) {
        return false;
    }
    SetFocus();
    return true;
}

int CColourGridWnd::IndexOfColour(Color colour) const {
    // Without a default box the automatic colour is looked up like any other.
    if (colour == kAutomatic && HasDefaultBox()) {
        return kAutomaticBox;
    }
    for (int i = 0; i < kColourCount; ++i) {
        if (kColours[static_cast<std::size_t>(i)].colour == colour) {
            return i;
        }
    }
    // A colour outside the table counts as a custom one, if there is a box for it.
    return HasCustomBox() ? kCustomBox : kNone;
}

void CColourGridWnd::SetWindowSize(int x, int y) {
    // The boxes are as large as the larger of the two texts.
    int boxWidth = 0;
    int boxHeight = 0;
    if (HasDefaultBox() || HasCustomBox()) {
        // Measuring text needs a drawing context and the window does not exist yet, so a one-pixel
        // image lends one.
        QImage scratch(1, 1, QImage::Format_RGB32);
        plat::DC dc(scratch);
        dc.SelectFont(m_font);
        for (const std::wstring* text : {&m_defaultText, &m_customText}) {
            if (!text->empty()) {
                const plat::Size extent = dc.GetTextExtent(*text);
                boxWidth = std::max(boxWidth, extent.cx);
                boxHeight = std::max(boxHeight, extent.cy);
            }
        }
    }
    // With a margin of 2, a text of 60 by 13 makes a box of at least 64 by 23. DrawBox insets its
    // frame by twice the margin, which leaves 15 pixels of height inside: the text and one pixel
    // above and below.
    boxWidth += 2 * m_margin;
    boxHeight += 4 * m_margin + 2;

    int width = 2 * m_margin + kColumns * m_cellSize;
    int height = 2 * m_margin + kRows * m_cellSize;
    // Cleared first, because the same object can be opened again with other texts and an old
    // rectangle would still count.
    m_defaultBoxRect = ScreenRect{};
    m_customBoxRect = ScreenRect{};
    if (HasDefaultBox()) {
        width = std::max(width, boxWidth + 2 * m_margin);
        height += boxHeight + 2 * m_margin;
    }
    if (HasCustomBox()) {
        width = std::max(width, boxWidth + 2 * m_margin);
        height += boxHeight + 2 * m_margin;
    }
    // The default box must be placed before the custom one: GetCellRect adds the default box's
    // height to each cell's top, and the custom box hangs below the last cell.
    if (HasDefaultBox()) {
        m_defaultBoxRect = ScreenRect{m_margin, m_margin, width - m_margin, m_margin + boxHeight};
    }
    if (HasCustomBox()) {
        const int top = GetCellRect(kColourCount - 1).bottom + m_margin;
        m_customBoxRect = ScreenRect{m_margin, top, width - m_margin, top + boxHeight};
    }

    // On the screen: sideways as needed; above the picker when it would pass the bottom.
    const ScreenRect screen = plat::Screen::GetRect();
    ScreenRect r{x, y, x + width, y + height};
    // The right edge is corrected before the left, so a grid wider than the screen ends up flush
    // left and runs over on the right.
    if (r.right > screen.right) {
        r.Offset(screen.right - r.right, 0);
    }
    if (r.left < screen.left) {
        r.Offset(screen.left - r.left, 0);
    }
    // Example: on a screen ending at 480, a grid ending at 520 with its picker's top at 300 moves
    // up by 220 and ends where the picker begins. Without a picker widget it only moves up to the
    // screen's bottom edge.
    if (r.bottom > screen.bottom) {
        int pickerTop = screen.bottom;
        if (m_picker != nullptr && m_picker->Widget() != nullptr) {
            pickerTop = m_picker->Widget()->mapToGlobal(QPoint(0, 0)).y();
        }
        r.Offset(0, std::min(pickerTop, screen.bottom) - r.bottom);
    }
    if (r.top < screen.top) {
        r.Offset(0, screen.top - r.top); // a grid taller than the room above stays whole
    }
    m_windowRect = r;
}

// Cell rectangles are in client coordinates. With cells of 18, a margin of 2 and no default box,
// the second cell of the second row starts at 20, 20. An index outside the table gives an empty
// rectangle, which InvalidateIndex relies on to skip places that have no cell.
ScreenRect CColourGridWnd::GetCellRect(int index) const {
    if (index < 0 || index >= kColourCount) {
        return ScreenRect{};
    }
    const int column = index % kColumns;
    const int row = index / kColumns;
    int top = row * m_cellSize + m_margin;
    if (HasDefaultBox()) {
        top += m_margin + m_defaultBoxRect.Height();
    }
    const int left = column * m_cellSize + m_margin;
    return ScreenRect{left, top, left + m_cellSize, top + m_cellSize};
}

int CColourGridWnd::IndexAt(int x, int y) const {
    const ScreenPoint p{x, y};
    if (HasCustomBox() && m_customBoxRect.Contains(p)) {
        return kCustomBox;
    }
    if (HasDefaultBox() && m_defaultBoxRect.Contains(p)) {
        return kAutomaticBox;
    }
    for (int i = 0; i < kColourCount; ++i) {
        if (GetCellRect(i).Contains(p)) {
            return i;
        }
    }
    // The point lies on the margin or in the gap around a box.
    return kNone;
}

void CColourGridWnd::InvalidateIndex(int index) {
    if (!IsCreated()) {
        return;
    }
    ScreenRect r = index == kAutomaticBox ? m_defaultBoxRect
                   : index == kCustomBox  ? m_customBoxRect
                                          : GetCellRect(index);
    if (!r.IsEmpty()) {
        Invalidate(&r);
    }
}

void CColourGridWnd::ChangeSelection(int index) {
    // Any index past the cells stands for the custom box.
    if (index >= kColourCount) {
        index = kCustomBox;
    }
    if (index < kAutomaticBox || (index == kAutomaticBox && !HasDefaultBox()) ||
        (index == kCustomBox && !HasCustomBox())) {
        return; // no such place: the colour stays
    }
    // The old place is invalidated before the index changes, otherwise its raised edge would stay
    // on the screen.
    InvalidateIndex(m_hotIndex);
    m_hotIndex = index;
    InvalidateIndex(m_hotIndex);
    if (index == kNone) {
        return;
    }
    if (index == kCustomBox) {
        // The custom box has no colour of its own here, so choosing it goes back to the one the
        // grid was opened with.
        m_currentColour = m_initialColour;
    } else if (index == kAutomaticBox) {
        m_currentColour = kAutomatic;
    } else {
        m_currentColour = kColours[static_cast<std::size_t>(index)].colour;
    }
    if (m_picker != nullptr) {
        // Sent at each move, before anything is confirmed, so the picker can follow the selection;
        // a cancel later sends the initial colour again.
        m_picker->Send(kMsgSelChange, m_currentColour, 0);
    }
}

// Hides the popup, settles the colour, tells the picker and only then destroys the window. The
// members are still used after the message is sent, so the picker must not delete this object
// while handling it.
void CColourGridWnd::EndSelection(std::uint32_t msg) {
    // Hiding or destroying the popup can lead to a WM_CLOSE, which calls this again; the flag
    // keeps the picker from hearing a second end.
    if (m_ending) {
        return;
    }
    m_ending = true;
    Release();
    if (msg == kMsgSelEndCancel) {
        m_currentColour = m_initialColour;
    }
    if (m_picker != nullptr) {
        m_picker->Send(msg, m_currentColour, 0);
    }
    // A grid used as a child stays open and can report further choices.
    if (!m_child) {
        Destroy();
    }
    m_ending = false;
}

void CColourGridWnd::Release() {
    // The popup holds the stylus and the keys only while its window is shown; hiding it gives
    // them back before the picker hears the end.
    if (QWidget* widget = Widget(); widget != nullptr && !m_child) {
        widget->hide();
    }
}

// The places form a ring: default box, cells, custom box, and round again, with absent boxes left
// out. Left and right step through the cells in index order, up and down by a whole row. Leaving
// the cells loses the column: from the custom box, down leads to the default box or else to cell
// 0. Left from cell 0 without either box goes to the last cell.
int CColourGridWnd::IndexAfterKey(unsigned key) const {
    const int last = LastCell();
    const int hot = m_hotIndex;
    const bool def = HasDefaultBox();
    const bool cus = HasCustomBox();
    const bool cell = hot >= 0 && hot <= last;
    switch (key) {
    case plat::VK_DOWN:
        if (cell) {
            return hot + kColumns <= last ? hot + kColumns
                   : cus                  ? kCustomBox
                   : def                  ? kAutomaticBox
                                          : 0;
        }
        if (hot == kCustomBox) {
            return def ? kAutomaticBox : 0;
        }
        // Reached from the default box or with nothing hot: both enter the grid at its first cell,
        // as the upward keys below enter it at the last.
        return 0;
    case plat::VK_RIGHT:
        if (cell) {
            return hot < last ? hot + 1 : cus ? kCustomBox : def ? kAutomaticBox : 0;
        }
        if (hot == kCustomBox) {
            return def ? kAutomaticBox : 0;
        }
        return 0;
    case plat::VK_UP:
        if (cell) {
            return hot - kColumns >= 0 ? hot - kColumns
                   : def               ? kAutomaticBox
                   : cus               ? kCustomBox
                                       : last;
        }
        if (hot == kAutomaticBox) {
            return cus ? kCustomBox : last;
        }
        return last;
    case plat::VK_LEFT:
        if (cell) {
            return hot > 0 ? hot - 1 : def ? kAutomaticBox : cus ? kCustomBox : last;
        }
        if (hot == kAutomaticBox) {
            return cus ? kCustomBox : last;
        }
        return last;
    default:
        return hot;
    }
}

void CColourGridWnd::OnKey(unsigned key) {
    switch (key) {
    case plat::VK_DOWN:
    case plat::VK_UP:
    case plat::VK_LEFT:
    case plat::VK_RIGHT:
        ChangeSelection(IndexAfterKey(key));
        break;
    case plat::VK_RETURN:
    case plat::VK_SPACE:
        // No index is needed: ChangeSelection has already set the current colour, and without any
        // move it is still the initial one.
        EndSelection(kMsgSelEndOk);
        break;
    case plat::VK_ESCAPE:
        m_currentColour = m_initialColour;
        EndSelection(kMsgSelEndCancel);
        break;
    default:
        break;
    }
}

void CColourGridWnd::Paint(plat::DC& dc) {
    const ScreenRect client = GetClientRect();
    dc.FillRect(client, ctldraw::GetSysColour(ctldraw::SysColour::ButtonFace));
    dc.SelectFont(m_font);
    dc.SetBkMode(plat::BkMode::Transparent);
    if (HasDefaultBox()) {
        DrawBox(dc, kAutomaticBox);
    }
    for (int i = 0; i < kColourCount; ++i) {
        DrawCell(dc, i);
    }
    if (HasCustomBox()) {
        DrawBox(dc, kCustomBox);
    }
    // Last, so that neither the background nor a cell can paint over the border.
    ctldraw::RaisedWindowEdge(dc, client);
}

void CColourGridWnd::DrawCell(plat::DC& dc, int index) {
    const ScreenRect r = GetCellRect(index);
    const bool hot = index == m_hotIndex;
    const bool chosen = index == m_chosenIndex;
    // Hot wins over chosen. Right after opening both are usually the same cell, which is drawn
    // raised; it turns sunken on the lighter ground once the selection moves away.
    dc.FillRect(r, chosen && !hot ? ctldraw::GetSysColour(ctldraw::SysColour::Highlight3d)
                                  : ctldraw::GetSysColour(ctldraw::SysColour::ButtonFace));
    if (hot) {
        ctldraw::RaisedEdge(dc, r);
    } else if (chosen) {
        ctldraw::SunkenEdge(dc, r);
    }
    const ScreenRect swatch = ctldraw::Deflated(r, m_margin + 1);
    dc.FillRect(swatch, kColours[static_cast<std::size_t>(index)].colour);
    const Color shadow = ctldraw::GetSysColour(ctldraw::SysColour::Shadow3d);
    ctldraw::Frame3d(dc, swatch, shadow, shadow);
}

void CColourGridWnd::DrawBox(plat::DC& dc, int index) {
    ScreenRect r = index == kAutomaticBox ? m_defaultBoxRect : m_customBoxRect;
    const bool hot = index == m_hotIndex;
    const bool chosen = index == m_chosenIndex;
    dc.FillRect(r, chosen && !hot ? ctldraw::GetSysColour(ctldraw::SysColour::Light3d)
                                  : ctldraw::GetSysColour(ctldraw::SysColour::ButtonFace));
    if (hot) {
        ctldraw::RaisedEdge(dc, r);
    } else if (chosen) {
        ctldraw::SunkenEdge(dc, r);
    }
    const Color shadow = ctldraw::GetSysColour(ctldraw::SysColour::Shadow3d);
    // The same inset that SetWindowSize allowed for in the box height.
    const int inset = 2 * m_margin;
    if (index == kCustomBox) {
        // An etched line over the box separates it from the cells.
        dc.FillRect(ScreenRect{r.left + inset, r.top, r.right - inset, r.top + 1}, shadow);
        dc.FillRect(ScreenRect{r.left + inset, r.top + 1, r.right - inset, r.top + 2},
                    ctldraw::GetSysColour(ctldraw::SysColour::Highlight3d));
    } else {
        ctldraw::Frame3d(dc, ctldraw::Deflated(r, inset), shadow, shadow);
    }
    dc.SetTextColor(ctldraw::GetSysColour(ctldraw::SysColour::ButtonText));
    const std::wstring& text = index == kAutomaticBox ? m_defaultText : m_customText;
    dc.DrawText(text, r,
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

plat::LResult CColourGridWnd::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                        plat::LParam lParam) {
    switch (msg) {
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            Paint(*dc);
        }
        return 0;
    case plat::WM_ERASEBKGND:
        // Reported as erased, since Paint covers the whole client area itself and a separate erase
        // would only flicker.
        return 1;
    case plat::WM_LBUTTONDOWN: {
        // The coordinates are read as signed, because a point left of or above the popup is
        // negative while it holds the stylus.
        const int index = IndexAt(plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        // A press on the margin changes nothing, and one on the hot place does not notify the
        // picker again.
        if (index != kNone && index != m_hotIndex) {
            ChangeSelection(index);
        }
        return 0;
    }
    case plat::WM_LBUTTONUP: {
        // The release point on the screen decides: inside the popup a choice, outside a cancel.
        ScreenPoint p{plat::LowWordSigned(lParam), plat::HighWordSigned(lParam)};
        // Client to screen coordinates: with the popup at 100, 200, a release at -5, 10 becomes
        // 95, 210, which is outside and cancels. The release does not look up a cell; the colour
        // is the one set by the last press or key.
        p.x += m_windowRect.left;
        p.y += m_windowRect.top;
        EndSelection(m_windowRect.Contains(p) ? kMsgSelEndOk : kMsgSelEndCancel);
        return 0;
    }
    case plat::WM_KEYDOWN:
        OnKey(static_cast<unsigned>(wParam));
        return 0;
    case plat::WM_CLOSE:
        // Closed from outside (the application lost the screen): as an Escape.
        EndSelection(kMsgSelEndCancel);
        return 0;
    case plat::WM_MOVE:
        // Kept current because the release test above compares against this rectangle.
        m_windowRect = GetWindowRect();
        return 0;
    default:
        break;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}
