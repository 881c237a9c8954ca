/*
 * Shows a list of choices as pages of large buttons and ends with the index of the chosen row in
 * m_choice. The constructor trims the rows, OnInitDialog picks the page holding the current value,
 * and ShowPage fills the same buttons again for each page. m_first, the index of the page's first
 * row, links buttons to rows: drawing, focus and clicks all add the button's place to it. Focus
 * changes keep m_choice up to date, so OK can accept the focused button as a click would.
 */
#include "ui/menu/DlgMenu.h"

#include "config/commands/gui/CommandIcons.h"
#include "core/geo/DisplayMetrics.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/ControlText.h"
#include "ui/base/HoverButton.h"

#include <QApplication>
#include <QObject>
#include <algorithm>
#include <cmath>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// Three narrow keys along the top, then three rows of three large buttons.
constexpr int kLeft[3] = {2, 54, 106};
// The rows touch: 22 + 48 = 70 and 70 + 48 = 118, and the last ends at 166, just inside the
// template's height of 167.
constexpr int kTop[3] = {22, 70, 118};

constexpr DlgControl kControls[] = {
    {ControlKind::Button, CDlgMenu::kEscId, 0, L"ESC", DlgRect(kLeft[0], 1, 52, 20), 0},
    {ControlKind::Button, CDlgMenu::kPrevId, 0, L"<Prev", DlgRect(kLeft[1], 1, 52, 20), 0},
    {ControlKind::Button, CDlgMenu::kNextId, 0, L"Next>", DlgRect(kLeft[2], 1, 52, 20), 0},
    {ControlKind::Button, 1086, 0, L"1", DlgRect(kLeft[0], kTop[0], 52, 48), 0},
    {ControlKind::Button, 1087, 0, L"2", DlgRect(kLeft[1], kTop[0], 52, 48), 0},
    {ControlKind::Button, 1088, 0, L"3", DlgRect(kLeft[2], kTop[0], 52, 48), 0},
    {ControlKind::Button, 1089, 0, L"4", DlgRect(kLeft[0], kTop[1], 52, 48), 0},
    {ControlKind::Button, 1090, 0, L"5", DlgRect(kLeft[1], kTop[1], 52, 48), 0},
    {ControlKind::Button, 1091, 0, L"6", DlgRect(kLeft[2], kTop[1], 52, 48), 0},
    {ControlKind::Button, 1092, 0, L"7", DlgRect(kLeft[0], kTop[2], 52, 48), 0},
    {ControlKind::Button, 1093, 0, L"8", DlgRect(kLeft[1], kTop[2], 52, 48), 0},
    {ControlKind::Button, 1094, 0, L"9", DlgRect(kLeft[2], kTop[2], 52, 48), 0},
};

constexpr plat::DialogTemplate kTemplate{CDlgMenu::kTemplateId, 0, L"Menu", 160, 167, kControls};

// Has to match the last button of the template (1094), since the code walks the choice ids as one
// run without gaps.
constexpr int kLastChoiceId = CDlgMenu::kFirstChoiceId + CDlgMenu::kPageSize - 1;

bool IsMenuButton(int id) {
    return id >= CDlgMenu::kEscId && id <= kLastChoiceId;
}

// The rows up to the end row (id -1), as a choice table ends.
std::vector<ChoiceRow> UpToEnd(std::vector<ChoiceRow> rows) {
    const auto end =
        std::find_if(rows.begin(), rows.end(), [](const ChoiceRow& row) { return row.id == -1; });
    rows.erase(end, rows.end());
    return rows;
}

// The font scaled in height (the width follows the face).
QFont ScaledFont(QFont font, double scale) {
    // A QFont has its size in pixels or in points and reports -1 for the other, so only the unit
    // in use is scaled. At scale 2.0, 13 pixels become 26; the minimum of 1 keeps a small scale
    // from rounding to 0, which Qt does not accept.
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    return font;
}

} // namespace

int CDlgMenu::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// A scale below 0.1, including 0, selects the default of double size.
CDlgMenu::CDlgMenu(plat::Window* parent, std::vector<ChoiceRow> rows, double current,
                   double fontScale)
    : CTimeoutDialog(RegisterTemplate(), parent, L"menu"), m_rows(UpToEnd(std::move(rows))),
      m_current(current), m_fontScale(fontScale < 0.1 ? 2.0 : fontScale) {}

CDlgMenu::~CDlgMenu() {
    // Done here, while the members and this class's OnMessage still exist; in the base destructor
    // both would be gone.
    Destroy();
}

// True strictly between -100 and 0: a row of value -1 leaves a gap in the grid, while 0 and -100
// are shown. The row still takes up its place, so the rows after it do not move up.
bool CDlgMenu::IsEmptyPlace(const ChoiceRow& row) {
    // -100 itself is a row (the user menu's "Settings", its preset current value).
    return row.value > -100.0 && row.value < 0.0;
}

bool CDlgMenu::IsCurrent(const ChoiceRow& row) const {
    return std::fabs(row.value - m_current) <= kSameValue;
}

// Null when the control is absent or of another type, so callers test the result.
CHoverButton* CDlgMenu::Button(int id) const {
    return dynamic_cast<CHoverButton*>(GetDlgItem(id));
}

QWidget* CDlgMenu::CreateControl(const plat::DlgControl& row, QWidget* parent) {
    return IsMenuButton(row.id) ? CHoverButton::MakeControl(row, parent) : nullptr;
}

bool CDlgMenu::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    for (int id = kEscId; id <= kLastChoiceId; ++id) {
        if (CHoverButton* button = Button(id)) {
            button->SetFlat(true, false);
            button->SetAlign(CHoverButton::kAlignAbove, false);
        }
    }
    // The font is read before any button gets the scaled one; ShowPage switches between the two.
    if (const CHoverButton* model = Button(kFirstChoiceId)) {
        m_dialogFont = model->font();
        m_buttonFont = ScaledFont(m_dialogFont, m_fontScale);
    }
    for (const int id : {kEscId, kPrevId, kNextId}) {
        if (CHoverButton* button = Button(id)) {
            button->setFont(m_buttonFont);
        }
    }
    // The page of the last row that holds the current value.
    for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0; --i) {
        if (IsCurrent(m_rows[static_cast<std::size_t>(i)])) {
            m_first = i / kPageSize * kPageSize;
            break;
        }
    }
    // The watch is the connection's context object: deleting it disconnects the lambda, which
    // holds a bare pointer to this dialog.
    m_focusWatch = std::make_unique<QObject>();
    QObject::connect(qApp, &QApplication::focusChanged, m_focusWatch.get(),
                     [this](QWidget* /*old*/, QWidget* now) { OnFocus(now); });
    ShowPage();
    return false; // ShowPage placed the focus
}

void CDlgMenu::ShowPage() {
    const int count = static_cast<int>(m_rows.size());
    EnableItem(kPrevId, m_first > 0);
    // With 20 rows and nine places the pages start at 0, 9 and 18; at 18 the sum 27 is past the
    // count, so Next is disabled.
    EnableItem(kNextId, m_first + kPageSize < count);
    const CCommandIcons& icons = CommandIcons();
    const int iconSize = ScaleX(CCommandIcons::kCommandIconSize);
    int focusId = kEscId;
    for (int place = 0; place < kPageSize; ++place) {
        const int id = kFirstChoiceId + place;
        CHoverButton* button = Button(id);
        if (button == nullptr) {
            continue;
        }
        const int index = m_first + place;
        if (index >= count) {
            button->hide();
            continue;
        }
        const ChoiceRow& row = m_rows[static_cast<std::size_t>(index)];
        if (IsEmptyPlace(row)) {
            button->hide();
            continue;
        }
        const wchar_t* fallback = row.text.c_str();
        button->setText(plat::ToQString(
            row.textId != 0 ? LoadStr(static_cast<unsigned>(row.textId), fallback) : row.text));
        const int image = row.textId != 0 ? icons.FindCommandIcon(row.textId) : -1;
        if (image >= 0) {
            button->SetIcons(icons.CommandIconList().Image(image), iconSize, iconSize, QImage(), 0,
                             0, QImage(), 0, 0);
            button->SetIconSize(iconSize, iconSize);
            button->setFont(m_dialogFont); // beside a picture the dialog's own type fits
        } else {
            // The buttons are reused from page to page, so a picture left by the previous page has
            // to be cleared.
            button->SetIcons(QImage(), 0, 0, QImage(), 0, 0, QImage(), 0, 0);
            button->SetIconSize(0, 0);
            button->setFont(m_buttonFont);
        }
        button->show();
        // There is no break, so of several matching rows on the page the last one gets the focus,
        // in line with the backward search in OnInitDialog.
        if (IsCurrent(row)) {
            focusId = id;
            m_choice = index;
        }
    }
    GotoDlgCtrl(focusId);
}

// Qt reports focus changes of the whole application, so other widgets are filtered out by id. The
// top keys are ignored too: moving to one of them keeps the row chosen before.
void CDlgMenu::OnFocus(QWidget* now) {
    const int id = ItemId(now);
    if (id < kFirstChoiceId || id > kLastChoiceId) {
        return;
    }
    const int index = m_first + id - kFirstChoiceId;
    if (index < static_cast<int>(m_rows.size())) {
        m_choice = index;
    }
}

bool CDlgMenu::OnCommand(int id, unsigned code) {
    if (code != plat::BN_CLICKED) {
        return CTimeoutDialog::OnCommand(id, code);
    }
    const int count = static_cast<int>(m_rows.size());
    if (id >= kFirstChoiceId && id <= kLastChoiceId) {
        const int index = m_first + id - kFirstChoiceId;
        if (index < count && !IsEmptyPlace(m_rows[static_cast<std::size_t>(index)])) {
            m_choice = index;
            EndDialog(plat::IDOK);
        }
        // A click on a place without a row counts as handled but leaves the dialog open.
        return true;
    }
    switch (id) {
    case kEscId:
        EndDialog(plat::IDCANCEL);
        return true;
    case kPrevId:
        if (m_first > 0) {
            m_first = std::max(0, m_first - kPageSize);
            ShowPage();
        }
        return true;
    case kNextId:
        if (m_first + kPageSize < count) {
            m_first += kPageSize;
            ShowPage();
        }
        return true;
    case plat::IDOK:
        // The focus may have moved while the window was not the active one, unseen.
        if (CHoverButton* focused = Button(FocusedItem())) {
            OnFocus(focused);
        }
        // With no row chosen, OK ends the dialog as a cancel, so a caller that gets IDOK has a
        // valid index.
        EndDialog(m_choice >= 0 ? plat::IDOK : plat::IDCANCEL);
        return true;
    default:
        return CTimeoutDialog::OnCommand(id, code);
    }
}

plat::LResult CDlgMenu::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // Dropped before the base handles the message, so that focus changes during the teardown no
    // longer reach OnFocus.
    if (msg == plat::WM_DESTROY) {
        m_focusWatch.reset();
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}
