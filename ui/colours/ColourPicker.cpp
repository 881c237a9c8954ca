/*
 * Draws the colour button, opens the grid popup under it and relays the popup's messages to the
 * parent. A mouse release and the space bar both lead to Click, which creates the popup object on
 * first use and keeps it for later openings. The popup answers through OnMessage, where the end of
 * a choice stores the colour before the parent hears of it. m_popupOpen links these steps: it is
 * set before the popup opens and cleared on failure, at the end of a choice and on WM_DESTROY.
 * Setters work before the window exists, because Repaint does nothing until then.
 */
#include "ui/colours/ColourPicker.h"

#include "core/geo/DisplayMetrics.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/DataExchange.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/DC.h"
#include "ui/base/ControlDrawing.h"
#include "ui/colours/ColourGridWnd.h"

#include <QPoint>
#include <QWidget>
#include <algorithm>

namespace {

// The system's edge width and height (a 3-D border), in pixels.
constexpr int kEdge = 2;

} // namespace

CColourPicker::CColourPicker()
    : m_backgroundColour(ctldraw::GetSysColour(ctldraw::SysColour::ButtonFace)),
      m_textColour(ctldraw::GetSysColour(ctldraw::SysColour::ButtonText)),
      m_defaultText(LoadStr(kAutomaticTextId, L"Automatic")),
      m_customText(LoadStr(kCancelTextId, L"Cancel")) {}

CColourPicker::~CColourPicker() {
    // The popup goes first: it reports to this object.
    m_popup.reset();
    // Runs while this is still a CColourPicker, since a virtual call from the base destructor
    // would no longer reach this class's OnMessage. A WM_DESTROY handled now finds m_popup null,
    // so ClosePopup has nothing to do.
    Destroy();
}

bool CColourPicker::Create(plat::Window* parent, const ScreenRect& rect, int id,
                           std::wstring caption) {
    m_caption = std::move(caption);
    if (!plat::Window::Create(parent, rect, id)) {
        return false;
    }
    SetWindowSize();
    return true;
}

bool CColourPicker::SubclassDlgItem(int id, plat::Dialog& parent) {
    // The null test comes first, so the rectangle and text are read only from a control that
    // exists.
    if (parent.GetDlgItem(id) == nullptr ||
        !Create(&parent, parent.GetItemRect(id), id, parent.GetItemText(id))) {
        return false;
    }
    if (!parent.PlaceWindow(id, *this)) {
        return false;
    }
    // The place gave the template's rectangle back: the height follows the arrow again.
    SetWindowSize();
    return true;
}

Color CColourPicker::GetColour() const {
    return m_mode == kModeText ? m_textColour : m_backgroundColour;
}

void CColourPicker::SetColour(Color colour) {
    if (m_mode == kModeText) {
        m_textColour = colour;
    } else {
        m_backgroundColour = colour;
    }
    Repaint();
}

void CColourPicker::SetMode(int mode) {
    if (mode == kModeText || mode == kModeBackground) {
        m_mode = mode;
        Repaint();
    }
}

void CColourPicker::SetTextColour(Color colour) {
    m_textColour = colour;
    Repaint();
}

void CColourPicker::SetBackgroundColour(Color colour) {
    m_backgroundColour = colour;
    Repaint();
}

void CColourPicker::SetWindowText(std::wstring text) {
    m_caption = std::move(text);
    Repaint();
}

// The enabled state is held by the Qt widget alone. Before the window exists a call here stores
// nothing, and IsEnabled answers true.
void CColourPicker::Enable(bool enable) {
    if (QWidget* widget = Widget()) {
        widget->setEnabled(enable);
    }
    Repaint();
}

bool CColourPicker::IsEnabled() const {
    const QWidget* widget = Widget();
    return widget == nullptr || widget->isEnabled();
}

// The popup object stays after its window is gone, so a non-null m_popup alone does not mean that
// the grid is open.
CColourGridWnd* CColourPicker::GetPopup() const {
    return m_popup != nullptr && m_popup->IsCreated() ? m_popup.get() : nullptr;
}

void CColourPicker::Repaint() {
    if (IsCreated()) {
        Invalidate();
    }
}

void CColourPicker::SetWindowSize() {
    if (!IsCreated()) {
        return;
    }
    // The arrow is a square with the larger scaled side, at least 10 pixels. If both scales give
    // 16, the button is 20 high and at least 20 wide; at a width of 100 the arrow takes x 82 to 98
    // and y 2 to 18.
    const int arrow = std::max(std::max(5 * kEdge, ScaleX(16)), std::max(5 * kEdge, ScaleY(16)));
    const ScreenRect rect = GetWindowRect();
    const int width = std::max(rect.Width(), 2 * kEdge + arrow);
    const int height = arrow + 2 * kEdge;
    Move(ScreenRect{rect.left, rect.top, rect.left + width, rect.top + height});
    m_arrowRect = ScreenRect{width - kEdge - arrow, kEdge, width - kEdge, kEdge + arrow};
    Repaint();
}

void CColourPicker::Paint(plat::DC& dc) {
    const ScreenRect client = GetClientRect();
    const bool disabled = !IsEnabled();
    const QWidget* widget = Widget();
    dc.FillRect(client, ctldraw::GetSysColour(ctldraw::SysColour::ButtonFace));
    ctldraw::DropDownArrow(dc, m_arrowRect, m_popupOpen || m_pressed, disabled);
    ctldraw::SunkenEdge(dc, client);

    // Ends at the arrow's left edge and leaves one pixel for the sunken edge on the other sides.
    const ScreenRect fill{client.left + 1, client.top + 1, m_arrowRect.left, client.bottom - 1};
    const bool automaticFill = m_backgroundColour == kAutomatic;
    dc.FillRect(fill, disabled || automaticFill
                          ? ctldraw::GetSysColour(ctldraw::SysColour::ButtonFace)
                          : m_backgroundColour);

    // The edited colour decides whether the caption appears. In background mode the text colour
    // may still be automatic, and is then drawn as colour 0.
    if (GetColour() != kAutomatic && !m_caption.empty()) {
        if (widget != nullptr) {
            dc.SelectFont(plat::Font(ctldraw::DescOfFont(widget->font())));
        }
        dc.SetBkMode(plat::BkMode::Transparent);
        const unsigned format =
            plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX;
        ScreenRect place = fill;
        if (disabled) {
            // The highlight copy, one pixel right and down, must be drawn first so that the shadow
            // copy lies on top and the text looks engraved.
            ScreenRect etched = place;
            etched.Offset(1, 1);
            dc.SetTextColor(ctldraw::GetSysColour(ctldraw::SysColour::Highlight3d));
            dc.DrawText(m_caption, etched, format);
            dc.SetTextColor(ctldraw::GetSysColour(ctldraw::SysColour::Shadow3d));
            dc.DrawText(m_caption, place, format);
        } else {
            dc.SetTextColor(m_textColour == kAutomatic ? Color{0} : m_textColour);
            dc.DrawText(m_caption, place, format);
        }
    }
    if (widget != nullptr && widget->hasFocus()) {
        ctldraw::FocusRect(dc, ctldraw::Deflated(fill, 1),
                           ctldraw::GetSysColour(ctldraw::SysColour::ButtonText));
    }
}

void CColourPicker::Click() {
    if (GetPopup() != nullptr) {
        ClosePopup();
        // Sends itself the cancel with the colour from before the opening, which also undoes
        // colours taken over by selection tracking.
        OnMessage(kMsgSelEndCancel, m_colourBeforePopup, 0);
        return;
    }
    if (!IsCreated() || Widget() == nullptr) {
        return;
    }
    // Set before the popup is created, so that the repaint below already shows the arrow pressed.
    m_popupOpen = true;
    m_colourBeforePopup = GetColour();
    if (m_popup == nullptr) {
        m_popup = std::make_unique<CColourGridWnd>();
    }
    // The height is one past the last pixel row, so the popup starts directly below the button.
    const QPoint corner = Widget()->mapToGlobal(QPoint(0, Widget()->height()));
    Repaint();
    if (!m_popup->Create(corner.x(), corner.y(), GetColour(), this, m_defaultText, m_customText)) {
        m_popupOpen = false;
        Repaint();
        return;
    }
    // The parent hears of the drop-down only once the grid is really open.
    Forward(kMsgDropDown, GetColour());
}

void CColourPicker::ClosePopup() {
    if (m_popup != nullptr) {
        m_popup->Destroy();
    }
}

void CColourPicker::Forward(std::uint32_t msg, Color colour) {
    if (plat::Window* parent = Parent()) {
        parent->Send(msg, colour, static_cast<plat::LParam>(ChildId()));
    }
}

plat::LResult CColourPicker::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                       plat::LParam lParam) {
    switch (msg) {
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            Paint(*dc);
        }
        return 0;
    case plat::WM_ERASEBKGND:
        return 1; // every pixel is painted
    case plat::WM_LBUTTONDOWN:
        m_pressed = true;
        Repaint();
        return 0;
    case plat::WM_LBUTTONUP: {
        // A click needs both the press and the release on the button. The flag is cleared first,
        // so a release outside also raises the arrow.
        const bool wasPressed = m_pressed;
        m_pressed = false;
        Repaint();
        const ScreenPoint p{plat::LowWordSigned(lParam), plat::HighWordSigned(lParam)};
        if (wasPressed && GetClientRect().Contains(p)) {
            Click();
        }
        return 0;
    }
    case plat::WM_KEYDOWN:
        // Key repeats are ignored; otherwise holding the space bar would open and close the grid
        // in turn.
        if (wParam == plat::VK_SPACE && (lParam & plat::kKeyWasDown) == 0) {
            Click();
        }
        return 0;
    case plat::WM_SETFOCUS:
    case plat::WM_KILLFOCUS:
        Repaint();
        return 0;
    case kMsgSelEndOk:
    case kMsgSelEndCancel:
        // The flag and the colour are updated before anything is forwarded, so a parent that reads
        // the picker in its handler gets the final state. The close-up message goes ahead of the
        // result.
        m_popupOpen = false;
        SetColour(static_cast<Color>(wParam));
        Forward(kMsgCloseUp, static_cast<Color>(wParam));
        Forward(msg, static_cast<Color>(wParam));
        return 0;
    case kMsgSelChange:
        // Without tracking the button keeps its colour, but the parent still hears each change.
        if (m_trackSelection) {
            SetColour(static_cast<Color>(wParam));
        }
        Forward(kMsgSelChange, static_cast<Color>(wParam));
        return 0;
    case plat::WM_DESTROY:
        ClosePopup();
        m_popupOpen = false;
        break;
    default:
        break;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}

void DDX_ColourPicker(plat::DataExchange& dx, int id, Color& colour) {
    // After an earlier failure in the same exchange, neither the variable nor the picker is
    // touched.
    if (dx.Failed()) {
        return;
    }
    auto* dialog = dynamic_cast<plat::Dialog*>(&dx.GetDialog());
    auto* picker = dialog != nullptr ? dynamic_cast<CColourPicker*>(dialog->GetChild(id)) : nullptr;
    if (picker == nullptr) {
        return;
    }
    if (dx.Saving()) {
        colour = picker->GetColour();
    } else {
        picker->SetColour(colour);
    }
}
