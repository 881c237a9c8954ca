/*
 * Edits in one dialog what the selected rows of a nav-box list have in common. Opening folds the
 * rows into one value per property, with a marker where they disagree, and fills the controls from
 * it. A colour picked on a button comes back as a message and refreshes the related buttons. OK
 * copies the controls into the members; the caller then runs ApplyToList, which skips properties
 * still carrying the marker. The selection is walked afresh there, so it must still be the one the
 * values were read from.
 */
#include "ui/settings/DlgNbProperties.h"

#include "config/symbols/NavBoxSym.h"
#include "core/geo/Units.h"
#include "core/text/StrList.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/colours/ColourPicker.h"
#include "ui/lists/NbListCtrl.h"

#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// kCtl3State lets the two checks show state 2, the same number as kLeave; a two-state box could
// not show that the selected rows differ.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Number of lines", DlgRect(4, 2, 152, 28), 0},
    {ControlKind::Radio, CDlgNbProperties::kOneLineId, 0, L"One", DlgRect(10, 14, 44, 12),
     plat::kCtlGroup},
    {ControlKind::Radio, CDlgNbProperties::kTwoLinesId, 0, L"Two", DlgRect(58, 14, 44, 12), 0},
    {ControlKind::Radio, CDlgNbProperties::kThreeLinesId, 0, L"Three", DlgRect(106, 14, 44, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Background", DlgRect(4, 36, 72, 10), 0},
    {ControlKind::Button, CDlgNbProperties::kBackgroundId, 0, L"Color", DlgRect(4, 47, 72, 14), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Frame", DlgRect(84, 36, 72, 10), 0},
    {ControlKind::Button, CDlgNbProperties::kFrameId, 0, L"Color", DlgRect(84, 47, 72, 14), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Title", DlgRect(4, 67, 72, 10), 0},
    {ControlKind::Button, CDlgNbProperties::kTitleId, 0, L"Color", DlgRect(4, 78, 72, 14), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Data", DlgRect(84, 67, 72, 10), 0},
    {ControlKind::Button, CDlgNbProperties::kDataId, 0, L"Color", DlgRect(84, 78, 72, 14), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Units", DlgRect(4, 98, 72, 10), 0},
    {ControlKind::Button, CDlgNbProperties::kUnitsId, 0, L"Color", DlgRect(4, 109, 72, 14), 0},
    {ControlKind::Check, CDlgNbProperties::kAllowDragId, 0, L"Allow drag", DlgRect(4, 132, 72, 12),
     plat::kCtl3State},
    {ControlKind::Check, CDlgNbProperties::kTransparentId, 0, L"Transparent",
     DlgRect(84, 132, 72, 12), plat::kCtl3State},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgNbProperties::kTemplateId, 0, L"NavBox properties", 160, 167, kControls};

// Indexed by line count minus one: two lines give kLineIds[1], the button "Two".
constexpr int kLineIds[] = {CDlgNbProperties::kOneLineId, CDlgNbProperties::kTwoLinesId,
                            CDlgNbProperties::kThreeLinesId};

// A value that the first row gives and a further row may turn mixed.
template <class T> void Merge(bool first, T& value, const T& row, const T& mixed) {
    // Once mixed, a value stays mixed: line counts 1, 2, 2 give 1, then 0, and the last 2 differs
    // from 0 and sets 0 again. A colour row may itself hold the marker kMixed; the result is then
    // mixed as well.
    if (first) {
        value = row;
    } else if (value != row) {
        value = mixed;
    }
}

} // namespace

int CDlgNbProperties::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate is static, so it can run before the base is built, and the base receives an id
// that is already registered. The list is held by reference and first read in OnInitDialog.
CDlgNbProperties::CDlgNbProperties(plat::Window* parent, CNbListCtrl& list)
    : CTimeoutDialog(RegisterTemplate(), parent, L"nbproperties"), m_list(list) {
    SetTimeout(0);
    SetFullScreen(false);
}

CDlgNbProperties::~CDlgNbProperties() {
    // Called here because m_pickers and this class's overrides still exist; by the time the base's
    // destructor runs, both are gone.
    Destroy();
}

// Ties a colour index to its button, both for attaching the pickers and for finding which one sent
// a colour message. Gives -1 for a value outside the five colours.
int CDlgNbProperties::ControlId(Colour which) {
    switch (which) {
    case kBackground:
        return kBackgroundId;
    case kFrame:
        return kFrameId;
    case kTitle:
        return kTitleId;
    case kData:
        return kDataId;
    case kUnits:
        return kUnitsId;
    default:
        return -1;
    }
}

// The starting values stand when nothing is selected: three lines, everything else left alone.
// Transparency and line count come from the row's text, dragging and colours from the box behind
// the row.
void CDlgNbProperties::ReadSelection() {
    bool first = true;
    // Counted apart from `first` because a row may have no box. With one shared flag, a boxless
    // first row would use it up, and the next box's drag value 1 would be compared with the
    // initial kLeave and come out mixed.
    bool firstBox = true;
    m_lines = 3;
    m_transparent = kLeave;
    m_allowDrag = kLeave;
    m_colours.fill(kMixed);
    for (int row = m_list.GetNextSelected(-1); row >= 0; row = m_list.GetNextSelected(row)) {
        const int transparent =
            CStrList::EqualNoCase(m_list.GetItemText(row, kTransparentColumn), L"x") ? 1 : 0;
        int lines = ParseIntOr(m_list.GetItemText(row, kLinesColumn), 3);
        // 0 must not get through, since in m_lines it means mixed: a cell holding 0 or 7 counts as
        // 3.
        if (lines < 1 || lines > 3) {
            lines = 3; // a box shows one to three lines
        }
        Merge(first, m_transparent, transparent, kLeave);
        Merge(first, m_lines, lines, 0);
        first = false;
        if (const CNavBoxSym* box = m_list.GetRowNavBox(row)) {
            const std::array<Color, kColourCount> colours{
                box->ColorFill().GetBrushColor(), box->ColorTitleFill().GetBrushColor(),
                box->GetColorFntTitle(), box->GetColorFntLine1(), box->GetColorFntLine2()};
            Merge(firstBox, m_allowDrag, box->IsAllowDrag() ? 1 : 0, kLeave);
            for (int i = 0; i < kColourCount; ++i) {
                Merge(firstBox, m_colours[i], colours[i], kMixed);
            }
            firstBox = false;
        }
    }
}

bool CDlgNbProperties::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    for (int i = 0; i < kColourCount; ++i) {
        auto picker = std::make_unique<CColourPicker>();
        const auto which = static_cast<Colour>(i);
        if (picker->SubclassDlgItem(ControlId(which), *this)) {
            const bool text = which == kTitle || which == kData || which == kUnits;
            picker->SetMode(text ? CColourPicker::kModeText : CColourPicker::kModeBackground);
        }
        // Kept even when it could not attach to its button, because the code below and
        // UpdatePartners use all five pickers without a null check. OnOK passes over such a picker
        // through IsCreated.
        m_pickers[i] = std::move(picker);
    }
    ReadSelection();
    // With 0 no button is checked, which OnOK in turn takes as no choice made.
    if (m_lines >= 1 && m_lines <= 3) {
        CheckRadioButton(kOneLineId, kThreeLinesId, kLineIds[m_lines - 1]);
    }
    SetCheck(kAllowDragId, m_allowDrag);
    SetCheck(kTransparentId, m_transparent);
    for (int i = 0; i < kColourCount; ++i) {
        m_pickers[i]->SetColour(m_colours[i]);
    }
    UpdatePartners();
    return true;
}

// Pairs the title with the frame colour, and data and units with the background. The background
// button has room for one text colour and takes that of the data. Must run after each change to
// m_colours, and not before OnInitDialog has made all the pickers.
void CDlgNbProperties::UpdatePartners() {
    m_pickers[kBackground]->SetTextColour(m_colours[kData]);
    m_pickers[kFrame]->SetTextColour(m_colours[kTitle]);
    m_pickers[kTitle]->SetBackgroundColour(m_colours[kFrame]);
    m_pickers[kData]->SetBackgroundColour(m_colours[kBackground]);
    m_pickers[kUnits]->SetBackgroundColour(m_colours[kBackground]);
}

plat::LResult CDlgNbProperties::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                          plat::LParam lParam) {
    // wParam carries the new colour, lParam the id of the button. m_colours is updated before
    // UpdatePartners reads it, so a new frame colour also appears at once behind the title button.
    if (msg == CColourPicker::kMsgSelChange) {
        const auto colour = static_cast<Color>(wParam);
        for (int i = 0; i < kColourCount; ++i) {
            if (ControlId(static_cast<Colour>(i)) == static_cast<int>(lParam) && m_pickers[i]) {
                m_colours[i] = colour;
                m_pickers[i]->SetColour(colour);
                UpdatePartners();
                break;
            }
        }
        return 0;
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}

bool CDlgNbProperties::OnCommand(int id, unsigned code) {
    if ((id == kAllowDragId || id == kTransparentId) && code == plat::BN_CLICKED) {
        // A tap turns a checked box off and an unchecked or mixed one on: the mixed state is
        // only ever shown, never chosen.
        if (GetCheck(id) == 2) {
            SetCheck(id, 1);
        }
        return true;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

// Reads the controls back before handing over to the base. If no line button is checked, m_lines
// keeps the 0 that ReadSelection gave a mixed selection, and ApplyToList then leaves the column
// alone.
void CDlgNbProperties::OnOK() {
    switch (GetCheckedRadioButton(kOneLineId, kThreeLinesId)) {
    case kOneLineId:
        m_lines = 1;
        break;
    case kTwoLinesId:
        m_lines = 2;
        break;
    case kThreeLinesId:
        m_lines = 3;
        break;
    default:
        break; // none checked: as it was
    }
    m_transparent = GetCheck(kTransparentId);
    m_allowDrag = GetCheck(kAllowDragId);
    for (int i = 0; i < kColourCount; ++i) {
        // Without a window there is nothing to read, so the colour found in the list stays.
        if (m_pickers[i] && m_pickers[i]->IsCreated()) {
            m_colours[i] = m_pickers[i]->GetColour();
        }
    }
    CTimeoutDialog::OnOK();
}

// Transparency and line count are written as text into the row, the rest straight into the box.
// Example: rows with 1 and 3 lines, and only a new frame colour picked: m_lines is 0, so the cells
// keep 1 and 3, while both boxes get the frame colour.
void CDlgNbProperties::ApplyToList() {
    for (int row = m_list.GetNextSelected(-1); row >= 0; row = m_list.GetNextSelected(row)) {
        if (m_transparent == 0 || m_transparent == 1) {
            m_list.SetItemText(row, kTransparentColumn, m_transparent == 1 ? L"x" : L"");
        }
        if (m_lines > 0) {
            m_list.SetItemText(row, kLinesColumn, std::to_wstring(m_lines));
        }
        CNavBoxSym* box = m_list.GetRowNavBox(row);
        // Such a row has had its two cells written by now; what follows needs a box.
        if (box == nullptr) {
            continue;
        }
        if (m_allowDrag == 0 || m_allowDrag == 1) {
            box->SetAllowDrag(m_allowDrag == 1);
        }
        // Automatic here also stands for mixed: such a colour is left as each box has it.
        if (m_colours[kBackground] != kMixed) {
            box->ColorFill().SetColor(m_colours[kBackground]);
        }
        if (m_colours[kFrame] != kMixed) {
            box->ColorTitleFill().SetColor(m_colours[kFrame]);
        }
        if (m_colours[kTitle] != kMixed) {
            box->SetColorFntTitle(m_colours[kTitle]);
        }
        if (m_colours[kData] != kMixed) {
            box->SetColorFntLine1(m_colours[kData]);
        }
        if (m_colours[kUnits] != kMixed) {
            box->SetColorFntLine2(m_colours[kUnits]);
        }
    }
}
