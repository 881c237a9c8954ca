/*
 * Shows a question with five possible answers and returns the id of the button pressed. The text
 * is kept from construction until OnInitDialog, which picks the icon, sets the button font,
 * measures the wrapped text and enlarges the window before showing the text and centring the box.
 * The table of button ids ties the parts together: the same list decides which controls become
 * bold, which move down and which commands end the dialog.
 */
#include "ui/DlgMessage.h"

#include "core/gui/BitmapHelpers.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/os/Screen.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// A button added to the template must be listed here too, or it stays in place when the box grows
// and its click doesn't end the dialog. IDOK is left out on purpose of the check in OnCommand,
// where it is swallowed.
constexpr std::array<int, 5> kButtons = {plat::IDYES, plat::IDNO, CDlgMessage::kYesToAll,
                                         CDlgMessage::kNoToAll, plat::IDCANCEL};

constexpr DlgControl kControls[] = {
    {ControlKind::Icon, CDlgMessage::kIconId, 0, nullptr, DlgRect(4, 4, 20, 20), 0},
    {ControlKind::Static, CDlgMessage::kTextId, 0, nullptr, DlgRect(28, 4, 124, 40), 0},
    {ControlKind::Button, plat::IDYES, 0, L"Yes", DlgRect(4, 50, 48, 14), plat::kCtlDefault},
    {ControlKind::Button, plat::IDNO, 0, L"No", DlgRect(54, 50, 48, 14), 0},
    {ControlKind::Button, CDlgMessage::kYesToAll, 0, L"Yes to all", DlgRect(4, 68, 73, 14), 0},
    {ControlKind::Button, CDlgMessage::kNoToAll, 0, L"No to all", DlgRect(79, 68, 73, 14), 0},
    {ControlKind::Button, plat::IDCANCEL, 0, L"Cancel", DlgRect(104, 50, 48, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgMessage::kTemplateId, 0, L"Message", 156, 86, kControls};

// The question mark in a blue disc, for a style that has no question icon of its own: the box
// asks, and the icon says so before the text is read.
QPixmap DrawnQuestionIcon(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x40, 0x90), 1));
    painter.setBrush(QColor(0x30, 0x60, 0xD0));
    // The half-pixel inset keeps the one-pixel outline inside the pixmap. With side 20 the ellipse
    // runs from 0.5 to 19.5, and its pen covers 0 to 20.
    painter.drawEllipse(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
    QFont font = painter.font();
    font.setBold(true);
    // Two thirds of the side in integer arithmetic: 20 gives 13. A side of 1 would give 0, which
    // Qt doesn't accept as a pixel size, hence the lower limit.
    font.setPixelSize(std::max(1, side * 2 / 3));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

void ShowQuestionIcon(QLabel* label) {
    if (label == nullptr) {
        return;
    }
    // An icon already supplied is kept. Otherwise one is drawn as large as the shorter side of the
    // label, so a 40 by 32 label gets a 32-pixel disc. Both kinds are then fitted to the control.
    if (label->pixmap().isNull()) {
        label->setPixmap(DrawnQuestionIcon(std::max(1, std::min(label->width(), label->height()))));
    }
    FitBitmapToControl(label);
}

} // namespace

int CDlgMessage::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgMessage::CDlgMessage(plat::Window* parent, std::wstring text)
    : CTimeoutDialog(RegisterTemplate(), parent, nullptr), m_text(std::move(text)) {
    SetMenuBarId(-1);
    SetFullScreen(false);
    SetTimeoutCommand(plat::IDCANCEL);
}

CDlgMessage::~CDlgMessage() {
    Destroy();
}

bool CDlgMessage::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    ShowQuestionIcon(GetItem<QLabel>(kIconId));

    QWidget* label = GetDlgItem(kTextId);
    if (label != nullptr) {
        // The bold font is derived from the label's, but only the buttons receive it. The question
        // keeps its normal weight, which is also the font it is measured in below.
        m_boldFont = label->font();
        m_boldFont.setWeight(QFont::Bold);
    }
    for (const int id : kButtons) {
        if (QWidget* button = GetDlgItem(id)) {
            button->setFont(m_boldFont);
        }
    }

    if (label != nullptr) {
        // The question and one more line must fit; the box grows by what is missing and the
        // buttons move down with it.
        const ScreenRect field = GetItemRect(kTextId);
        const QFontMetrics metrics(label->font());
        // The width is fixed to the field's and the height is practically unlimited, so the result
        // is the height the wrapped text really needs. The added line break accounts for the spare
        // line.
        const QRect needed = metrics.boundingRect(QRect(0, 0, field.Width(), 100000),
                                                  Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                  plat::ToQString(m_text + L"\n"));
        int grow = needed.height() - field.Height();
        const ScreenRect window = GetWindowRect();
        // Growth stops at the screen's height. If the text needs 100 pixels in a field of 60, 40
        // are missing; a window of 130 on a screen of 160 can gain only 30. Zero or a negative
        // value means that the layout stays as designed.
        grow = std::min(grow, plat::Screen::GetRect().Height() - window.Height());
        if (grow > 0) {
            ResizeWindow(window.Width(), window.Height() + grow);
            MoveItem(kTextId, ScreenRect{field.left, field.top, field.right, field.bottom + grow});
            // Every button moves by the same amount as the field's lower edge, so the gaps between
            // text and buttons remain.
            for (const int id : kButtons) {
                ScreenRect r = GetItemRect(id);
                r.Offset(0, grow);
                MoveItem(id, r);
            }
        }
    }
    SetItemText(kTextId, m_text);
    // Centring comes last because it depends on the final window size.
    CenterWindow(ParentWindow());
    return true;
}

bool CDlgMessage::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED &&
        std::find(kButtons.begin(), kButtons.end(), id) != kButtons.end()) {
        EndDialog(id);
        return true;
    }
    if (id == plat::IDOK) {
        return true; // Enter presses the default button (Yes); a bare OK has no meaning here
    }
    return CTimeoutDialog::OnCommand(id, code);
}
