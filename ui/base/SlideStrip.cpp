/*
 * Turns sideways strokes on a small widget into scroll messages for the parent window. A press
 * stores the position and opens a drag, every later move is measured against the stored position
 * and then replaces it, and the release or the end of the window closes the drag. PageStep sets
 * the border between a line and a page. Both ways of placing the strip, freely or over a dialog's
 * control, go through Create.
 */
#include "ui/base/SlideStrip.h"

#include "config/settings/Settings.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/window/WindowWidget.h"

#include <QApplication>
#include <QPalette>

namespace {

constexpr int kCorner = 10;
constexpr int kDefaultDblClickX = 4;

} // namespace

CSlideStrip::~CSlideStrip() {
    // Done here and not left to the base destructor, where a virtual call no longer reaches this
    // class.
    Destroy();
}

bool CSlideStrip::Create(plat::Window* parent, const ScreenRect& rect, int id) {
    return plat::Window::Create(parent, rect, id, true);
}

bool CSlideStrip::SubclassDlgItem(int id, plat::Dialog& dialog) {
    // The control has to exist before its rectangle is read, and the strip has to be a window
    // before it can be put in the control's place.
    if (dialog.GetDlgItem(id) == nullptr || !Create(&dialog, dialog.GetItemRect(id), id)) {
        return false;
    }
    return dialog.PlaceWindow(id, *this);
}

QWidget* CSlideStrip::CreateWidget(QWidget* parent) {
    QWidget* widget = plat::Window::CreateWidget(parent);
    widget->setCursor(Qt::PointingHandCursor);
    widget->setFocusPolicy(Qt::NoFocus); // a scroll aid, not a place for keys
    return widget;
}

int CSlideStrip::PageStep() {
    const CSettings* settings = GetAppSettings();
    const int width = settings != nullptr ? settings->system.dblClickX : 0;
    // A width of 5 gives 15 pixels; no settings, 0 or a negative width give 3 x 4 = 12.
    return 3 * (width < 1 ? kDefaultDblClickX : width);
}

void CSlideStrip::EndDrag() {
    m_dragging = false;
}

plat::LResult CSlideStrip::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_LBUTTONDOWN:
        // The widget holds the stylus from the press to the release (Qt's implicit grab).
        m_dragging = true;
        m_lastX = plat::LowWordSigned(lParam);
        m_lastY = plat::HighWordSigned(lParam);
        return 0;
    case plat::WM_MOUSEMOVE: {
        if (!m_dragging) {
            return 0;
        }
        const int x = plat::LowWordSigned(lParam);
        const int dx = x - m_lastX;
        // Stored before the step is judged, so slow small moves stay single lines and do not add
        // up to a page.
        m_lastX = x;
        m_lastY = plat::HighWordSigned(lParam);
        const int page = PageStep();
        unsigned code = 0;
        // The wide steps are tested first, as they would also pass the line tests. With a page
        // step of 12, dx 13 is a page down, 12 still a line down, -12 a line up and -13 a page up.
        if (dx > page) {
            code = plat::SB_PAGEDOWN;
        } else if (dx > 0) {
            code = plat::SB_LINEDOWN;
        } else if (dx < -page) {
            code = plat::SB_PAGEUP;
        } else if (dx < 0) {
            code = plat::SB_LINEUP;
        } else {
            return 0;
        }
        if (plat::Window* parent = Parent()) {
            parent->Post(plat::WM_VSCROLL, plat::MakeWParam(code, 0), 0);
        }
        return 0;
    }
    case plat::WM_LBUTTONUP:
        EndDrag();
        return 0;
    case plat::WM_ERASEBKGND:
        if (plat::DC* dc = PaintDC(wParam)) {
            const QColor face = QApplication::palette().color(QPalette::Button);
            dc->FillRect(GetClientRect(), plat::QColorToColor(face));
        }
        return 1;
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            // The context's own pen and brush: a black frame, white inside.
            dc->RoundRect(GetClientRect(), kCorner, kCorner);
        }
        return 0;
    case plat::WM_DESTROY:
        EndDrag();
        break;
    default:
        break;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}
