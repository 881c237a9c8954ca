/*
 * Lays out a pad of digit and letter keys at compile time and runs it as a dialog for entering a
 * team code. A click reaches OnCommand, KeyCharacter turns its id into a character, and Append or
 * Backspace changes the text and shows it again through ShowCode. The edit field holds the current
 * text, since the pilot can also type there directly, so m_code is taken from it anew with every
 * key and on OK. OnOK leaves the cleaned code in m_team, which outlives the dialog's window.
 */
#include "ui/team/DlgTeam.h"

#include "core/gui/FontHelpers.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/team/DlgTeamSetup.h"

#include <QLineEdit>
#include <array>
#include <cstddef>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

using D = CDlgTeam;

constexpr int kDigitCount = D::kLastDigitId - D::kFirstDigitId + 1;
constexpr int kLetterCount = D::kLastLetterId - D::kFirstLetterId + 1;
// The ids count down from these to give the characters.
constexpr int kLetterBase = D::kFirstLetterId - L'A'; // 1005
constexpr int kDigitBase = D::kFirstDigitId - L'0';   // 1052

constexpr const wchar_t* kDigitTexts[kDigitCount] = {L"0", L"1", L"2", L"3", L"4",
                                                     L"5", L"6", L"7", L"8", L"9"};
constexpr const wchar_t* kLetterTexts[kLetterCount] = {
    L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J", L"K", L"L", L"M",
    L"N", L"O", L"P", L"Q", L"R", L"S", L"T", L"U", L"V", L"W", L"X", L"Y", L"Z"};

// Keys of 30 x 18 units in five columns, the rows straight under the code field: the digits
// in two rows, the letters in the rows below them and "Goto" after "Z" to the right edge.
constexpr int kKeyWidth = 30;
constexpr int kKeyHeight = 18;
constexpr int kColumns = 5;
constexpr int kLeft = 1;
constexpr int kColumnStep = 32;
constexpr int kFirstRowTop = 21;

// Slots run left to right, then down. "A" follows the ten digits as slot 10, so it lands in column
// 0 of row 2, at x = 1 and y = 21 + 2 * 18 = 57.
constexpr plat::DlgPos KeyPlace(int slot) {
    return DlgRect(kLeft + (slot % kColumns) * kColumnStep,
                   kFirstRowTop + (slot / kColumns) * kKeyHeight, kKeyWidth, kKeyHeight);
}

// The field, the "<" key, 10 digits, 26 letters and "Goto": 39 rows. MakeControls must fill
// exactly this many: one row more fails to compile, one fewer leaves an empty control at the end.
constexpr std::size_t kControlCount = 2 + kDigitCount + kLetterCount + 1;

constexpr std::array<DlgControl, kControlCount> MakeControls() {
    std::array<DlgControl, kControlCount> rows{};
    std::size_t n = 0;
    rows[n++] = {ControlKind::Edit, D::kCodeId, 0, nullptr, DlgRect(1, 0, 126, 20), 0};
    rows[n++] = {
        ControlKind::Button, D::kBackId, 0, L"<", DlgRect(129, 1, kKeyWidth, kKeyHeight), 0};
    // The slot runs on through both loops, so the letters continue where the digits stop.
    int slot = 0;
    for (int i = 0; i < kDigitCount; ++i, ++slot) {
        rows[n++] = {ControlKind::Button, D::kFirstDigitId + i, 0,
                     kDigitTexts[i],      KeyPlace(slot),       0};
    }
    for (int i = 0; i < kLetterCount; ++i, ++slot) {
        rows[n++] = {ControlKind::Button, D::kFirstLetterId + i, 0,
                     kLetterTexts[i],     KeyPlace(slot),        0};
    }
    // The slot is now 36, which is column 1 of row 7, at (33, 147). The width comes to 1 + 4 * 32
    // + 30 - 33 = 126 units, so the key ends at 159, level with the fifth column.
    const plat::DlgPos after = KeyPlace(slot);
    rows[n++] = {ControlKind::Button,
                 D::kGotoId,
                 0,
                 L"Goto",
                 DlgRect(after.a, after.b,
                         kLeft + (kColumns - 1) * kColumnStep + kKeyWidth - after.a, kKeyHeight),
                 0};
    return rows;
}

constexpr std::array<DlgControl, kControlCount> kControls = MakeControls();

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Team", 160, 167, kControls};

} // namespace

int CDlgTeam::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// Needs both id ranges unbroken and in character order: 1072 gives 1072 - 1005 = 67, "C", and 1105
// gives 1105 - 1052 = 53, "5". The ids of "<" and "Goto" lie between the ranges and give 0, which
// sends them on to the switch in OnCommand.
wchar_t CDlgTeam::KeyCharacter(int id) {
    if (id >= kFirstLetterId && id <= kLastLetterId) {
        return static_cast<wchar_t>(id - kLetterBase);
    }
    if (id >= kFirstDigitId && id <= kLastDigitId) {
        return static_cast<wchar_t>(id - kDigitBase);
    }
    return 0;
}

CDlgTeam::CDlgTeam(plat::Window* parent) : CTimeoutDialog(RegisterTemplate(), parent, L"team") {
    SetTimeout(0);
    SetMenuBarId(kMenuBarId);
}

CDlgTeam::~CDlgTeam() {
    Destroy();
}

bool CDlgTeam::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    if (const QWidget* edit = GetDlgItem(kCodeId)) {
        // Taken once, before the loop, because the field is itself the first row: reading its font
        // again after that would scale the keys twice.
        const QFont large = ScaleFont(edit->font(), 2, 1);
        for (const DlgControl& row : kControls) {
            if (QWidget* control = GetDlgItem(row.id)) {
                control->setFont(large);
            }
        }
    }
    ShowCode();
    // The focus is the code field's, not the first key's.
    return false;
}

void CDlgTeam::ShowCode() {
    auto* edit = GetItem<QLineEdit>(kCodeId);
    if (edit == nullptr) {
        return;
    }
    edit->setText(QString::fromStdWString(m_code));
    // The focus first: taking it selects the whole text, which the caret then replaces.
    GotoDlgCtrl(kCodeId);
    edit->end(false);
}

// The character goes to the end wherever the caret stands, and a selection is kept, not replaced:
// "AB" and the key "7" give "AB7".
void CDlgTeam::Append(wchar_t ch) {
    m_code = GetItemText(kCodeId);
    m_code.push_back(ch);
    ShowCode();
}

void CDlgTeam::Backspace() {
    auto* edit = GetItem<QLineEdit>(kCodeId);
    if (edit == nullptr || edit->text().isEmpty()) {
        return;
    }
    // A selection goes as a whole. Without one the last character goes, whatever the caret's
    // place, so "AB7" becomes "AB".
    if (edit->hasSelectedText()) {
        edit->del();
    } else {
        edit->end(false);
        edit->backspace();
    }
    m_code = edit->text().toStdWString();
    ShowCode();
}

// The setup stores its own values on OK, so its result is not needed here. The inner block
// destroys that dialog before the keys work again and the focus returns to the code field.
void CDlgTeam::RunSetup() {
    m_childOpen = true;
    {
        CDlgTeamSetup setup(this);
        setup.DoModal();
    }
    m_childOpen = false;
    ShowCode();
}

bool CDlgTeam::OnCommand(int id, unsigned code) {
    if (code != plat::BN_CLICKED) {
        return CTimeoutDialog::OnCommand(id, code);
    }
    // Clicks are swallowed while the setup is open, so that the code cannot change and no second
    // setup can start beneath it; Cancel still gets through.
    if (m_childOpen && id != plat::IDCANCEL) {
        return true;
    }
    if (const wchar_t ch = KeyCharacter(id); ch != 0) {
        Append(ch);
        return true;
    }
    switch (id) {
    case kBackId:
        Backspace();
        return true;
    case kGotoId:
        // Posted, so the key's click handling is over before OnOK ends the dialog.
        Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
        return true;
    case kSetupCommand:
        RunSetup();
        return true;
    default:
        return CTimeoutDialog::OnCommand(id, code);
    }
}

void CDlgTeam::OnOK() {
    m_code = GetItemText(kCodeId);
    CTeamPoint::CleanCode(m_code, -1);
    m_team.code = m_code;
    EndDialog(plat::IDOK);
}
