/*
 * Turns a stylus drag into a wind and draws either that drag or the wind in the dialog's two
 * edits. OnMessage hands the stylus messages to OnPress, OnMove and OnRelease, which share two
 * flags, pressed and then dragging, that are never both set. The wind itself is kept only as the
 * texts of the edits: WriteDragValues fills them and Paint reads them back through ReadWind.
 * SubclassDlgItem has to come first, since it records the dialog and the edit ids that both depend
 * on.
 */
#include "ui/flight/WindGraph.h"

#include "config/settings/Settings.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/WindContainer.h"
#include "live/computer/gui/WindDraw.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/DC.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Color kBlack = 0x00000000;
constexpr Color kWhite = 0x00FFFFFF;

// Without settings, or with a negative value, the limit is 0 and a move of one pixel already
// begins a drag.
int DragLimit() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? std::max(0, settings->system.dragLimit) : 0;
}

} // namespace

namespace windgraph {

// The outputs are written only once both texts have passed, so after a refusal the caller's
// variables are unchanged. A direction of 270 degrees comes back as -pi/2, and 360 as about 0.
bool ReadWind(const std::wstring& directionText, const std::wstring& speedText, double& direction,
              double& speed) {
    if (!codec::HasDigit(directionText) || !codec::HasDigit(speedText)) {
        return false;
    }
    bool err = false;
    const double readDirection = ParseScaled(directionText, err, kDegreesPerRadian);
    const double readSpeed = ParseSpeed(speedText, err, Units()->speed.factor);
    if (err || !std::isfinite(readDirection) || !std::isfinite(readSpeed) ||
        IsUnknown(readDirection) || IsUnknown(readSpeed) || readSpeed < 0.0 ||
        readSpeed > kMaxSpeed) {
        return false;
    }
    // The store keeps directions within half a turn either way.
    direction = std::remainder(readDirection, 2.0 * kPi);
    speed = readSpeed;
    return true;
}

} // namespace windgraph

CWindGraph::~CWindGraph() {
    // Destroyed here, while the members that OnMessage uses still exist.
    Destroy();
}

bool CWindGraph::SubclassDlgItem(int id, plat::Dialog& dialog, int directionEditId,
                                 int speedEditId) {
    if (dialog.GetDlgItem(id) == nullptr || !Create(&dialog, dialog.GetItemRect(id), id, true)) {
        return false;
    }
    m_dialog = dialog.Handle();
    m_directionEditId = directionEditId;
    m_speedEditId = speedEditId;
    return dialog.PlaceWindow(id, *this);
}

QWidget* CWindGraph::CreateWidget(QWidget* parent) {
    QWidget* widget = plat::Window::CreateWidget(parent);
    widget->setFocusPolicy(Qt::NoFocus); // a drawing square, not a place for keys
    return widget;
}

// Looked up from the handle at each use. Null also when the window found is not a Dialog, so
// callers check before touching the edits.
plat::Dialog* CWindGraph::OwnerDialog() const {
    return dynamic_cast<plat::Dialog*>(plat::Window::FromHandle(m_dialog));
}

int CWindGraph::DragDirection(int dx, int dyUp) {
    // With dx as the first argument the angle is a bearing, clockwise from up. Adding 540 makes
    // the half turn and keeps the sum positive for the remainder: a drag to the right gives 90 +
    // 540 = 630, hence 270.
    const double degrees =
        std::atan2(static_cast<double>(dx), static_cast<double>(dyUp)) * kDegreesPerRadian + 540.0;
    const int whole = static_cast<int>(std::floor(degrees + 0.5)) % 360;
    // A drag straight down gives 180 + 540 = 720, remainder 0, which is reported as 360.
    return whole == 0 ? 360 : whole;
}

void CWindGraph::OnPress(int x, int y) {
    m_dragging = false;
    m_pressed = true;
    m_pressX = m_currentX = x;
    m_pressY = m_currentY = y;
    Invalidate();
}

// Up to the limit the edits are left alone, so a mere tap changes no value. The move that passes
// the limit goes on into the second block and writes at once, and the drag is still measured from
// the press point.
void CWindGraph::OnMove(int x, int y) {
    if (m_pressed) {
        const int limit = DragLimit();
        if (std::abs(x - m_pressX) > limit || std::abs(y - m_pressY) > limit) {
            // The widget holds the stylus from the press on (Qt's implicit grab).
            m_pressed = false;
            m_dragging = true;
        }
    }
    if (m_dragging) {
        m_currentX = x;
        m_currentY = y;
        WriteDragValues();
        Invalidate();
    }
}

void CWindGraph::OnRelease() {
    m_pressed = false;
    m_dragging = false;
    Invalidate();
}

void CWindGraph::WriteDragValues() {
    plat::Dialog* dialog = OwnerDialog();
    if (dialog == nullptr) {
        return;
    }
    const int dx = m_currentX - m_pressX;
    // Screen y grows downwards, so the subtraction is reversed to count upwards.
    const int dyUp = m_pressY - m_currentY;
    const int degrees = DragDirection(dx, dyUp);
    dialog->SetItemText(m_directionEditId, FormatBearing(degrees * kRadiansPerDegree, true, true));
    const double speed = WindGraphScale(dx, dyUp, GetClientRect().Width());
    dialog->SetItemText(m_speedEditId, StrPrintf(L"%.0f", speed));
}

void CWindGraph::Paint(plat::DC& dc) {
    const ScreenRect client = GetClientRect();
    const QColor face = QApplication::palette().color(QPalette::Button);
    dc.FillRect(client, plat::QColorToColor(face));
    const ScreenRect inner{client.left + kInset, client.top + kInset, client.right - kInset,
                           client.bottom - kInset};
    // A square no larger than twice kInset either way has no room for the frame and shows only the
    // face colour.
    if (inner.Width() <= 0 || inner.Height() <= 0) {
        return;
    }
    const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Solid, kFrameWidth, kBlack});
    const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Solid(kWhite));
    dc.RoundRect(inner, kCorner, kCorner);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);

    // During a drag the arrow follows the stylus positions, not the rounded texts; after the
    // release the edits decide again.
    if (m_dragging) {
        DrawArrow(dc, ScreenPoint{m_pressX, m_pressY}, ScreenPoint{m_currentX, m_currentY}, true);
        return;
    }
    const plat::Dialog* dialog = OwnerDialog();
    double direction = 0.0;
    double speed = 0.0;
    if (dialog != nullptr &&
        windgraph::ReadWind(dialog->GetItemText(m_directionEditId),
                            dialog->GetItemText(m_speedEditId), direction, speed)) {
        // In the speed unit, the scale a drag writes in.
        DrawWindArrow(dc, inner, direction, speed * Units()->speed.factor);
    }
}

plat::LResult CWindGraph::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_LBUTTONDOWN:
        OnPress(plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        return 0;
    case plat::WM_MOUSEMOVE:
        // Moves without the button held are swallowed and never reach the drag state.
        if ((wParam & plat::MK_LBUTTON) != 0) {
            OnMove(plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        }
        return 0;
    case plat::WM_LBUTTONUP:
        OnRelease();
        return 0;
    case plat::WM_ERASEBKGND:
        return 1; // the paint covers the whole square
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            Paint(*dc);
        }
        return 0;
    case plat::WM_DESTROY:
        // A window destroyed in mid-drag must not leave a drag behind for one created later; the
        // base class still gets the message.
        m_pressed = false;
        m_dragging = false;
        break;
    default:
        break;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}
