/*
 * Runs the dialog that edits one colour scheme in a working copy, m_scheme, and manages the list
 * of saved schemes. Colour, spread and relative edits change only the working copy, while saving
 * and deleting change the saved list at once. After a change the handlers call UpdateControls,
 * which works out the combo selection, labels and button states from m_scheme and the selected
 * rows. Each combo entry carries the index of its scheme as item data, and this link has to be
 * kept when schemes are added or removed.
 */
#include "ui/colours/DlgColors.h"

#include "config/settings/Settings.h"
#include "config/style/ColorSchemeList.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/dialog/ComboBox.h"
#include "ui/colours/DlgSaveAs.h"

#include <array>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using D = CDlgColors;

// The texts with %s double as format strings that OnInitDialog reads back from the controls: the
// colour label needs one %s and the spread label two. The combo is sorted, so an entry's position
// says nothing about its scheme's index.
constexpr DlgControl kControls[] = {
    {ControlKind::ListView, D::kListId, 0, nullptr, DlgRect(4, 4, 62, 150), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Schemes", DlgRect(70, 2, 86, 50), 0},
    {ControlKind::ComboDropList, D::kSchemeComboId, 0, nullptr, DlgRect(74, 14, 78, 60),
     plat::kCtlSorted},
    {ControlKind::Button, D::kSaveAsId, 0, L"Save as...", DlgRect(74, 32, 40, 14), 0},
    {ControlKind::Button, D::kDeleteId, 0, L"Delete", DlgRect(116, 32, 36, 14), 0},
    {ControlKind::Static, D::kColourLabelId, 0, L"Color at %s:", DlgRect(70, 58, 86, 10), 0},
    {ControlKind::Button, D::kColourId, 0, L"Color", DlgRect(70, 70, 86, 14), 0},
    {ControlKind::Static, D::kSpreadLabelId, 0, L"Spread from %s to %s:", DlgRect(70, 92, 86, 18),
     0},
    {ControlKind::Button, D::kSpreadId, 0, L"Spread", DlgRect(70, 112, 86, 14), 0},
    {ControlKind::Check, D::kRelativeId, 0, L"Use relative coloring", DlgRect(70, 134, 86, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Colors", 160, 158, kControls};

// Null when there are no settings. The dialog then still edits its working copy, but the combo
// stays empty and saving and deleting are disabled.
CColorSchemeList* SettingsSchemes() {
    CSettings* settings = GetAppSettings();
    return settings != nullptr ? &settings->colorSchemes : nullptr;
}

} // namespace

// Called in the constructor's initializer list, so the template is registered before the base
// class receives its id.
int CDlgColors::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgColors::CDlgColors(plat::Window* parent, const CColorScheme* scheme, CColorSchemeList* schemes)
    : CTimeoutDialog(RegisterTemplate(), parent, L"colors"),
      m_schemes(schemes != nullptr ? schemes : SettingsSchemes()) {
    SetTimeout(0);
    if (scheme != nullptr) {
        m_scheme.CopyFrom(*scheme);
    } else {
        // The colours a new map profile starts with, without a name, absolute.
        const CColorScheme defaults = CSettings::BuiltInScheme(1);
        std::array<Color, CColorScheme::kColorCount> colours{};
        for (int i = 0; i < CColorScheme::kColorCount; ++i) {
            colours[static_cast<std::size_t>(i)] = defaults.GetColor(i);
        }
        m_scheme.Set(std::wstring(), colours, false);
    }
}

CDlgColors::~CDlgColors() {
    // Must happen here, before the members go: the picker and the list have to outlive their
    // windows.
    Destroy();
}

bool CDlgColors::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    // Both formats are read before the first UpdateControls, which overwrites the labels with
    // finished text.
    m_colourFormat = GetItemText(kColourLabelId);
    m_spreadFormat = GetItemText(kSpreadLabelId);
    m_list.SetScheme(&m_scheme);
    m_list.SubclassDlgItem(kListId, *this, 0);
    // A terrain colour is always a colour: the grid offers no "automatic" here.
    m_picker.SetDefaultText(std::wstring());
    m_picker.SubclassDlgItem(kColourId, *this);
    FillSchemeCombo();
    // Until this point UpdateControls returns at once, so list notifications that arrive during
    // the setup cannot use half-prepared controls.
    m_ready = true;
    UpdateControls();
    return true;
}

void CDlgColors::FillSchemeCombo() {
    plat::ComboBox combo = GetCombo(kSchemeComboId);
    combo.ResetContent();
    if (m_schemes == nullptr) {
        return;
    }
    for (int i = 0; i < m_schemes->GetSize(); ++i) {
        // A null scheme is skipped, but the entries after it still store their true index i.
        if (const CColorScheme* scheme = m_schemes->GetAt(i)) {
            combo.AddString(scheme->GetName(), i);
        }
    }
}

// Falls back from the focused row to the selection mark, and then to the row of entry 0, so
// callers get a row even when nothing is focused.
int CDlgColors::FocusedRow() const {
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (m_list.GetItemState(row, LVIS_FOCUSED) != 0) {
            return row;
        }
    }
    const int mark = m_list.GetSelectionMark();
    return mark >= 0 ? mark : CColorListCtrl::EntryToRow(0);
}

void CDlgColors::UpdateControls() {
    if (!m_ready) {
        return;
    }
    // The saved scheme this one equals, if any, is the one the combo shows.
    const int saved = m_schemes != nullptr ? m_schemes->Find(m_scheme) : -1;
    plat::ComboBox combo = GetCombo(kSchemeComboId);
    int entry = -1;
    for (int i = 0; i < combo.GetCount() && saved >= 0; ++i) {
        if (combo.GetItemData(i) == saved) {
            entry = i;
            break;
        }
    }
    combo.SetCurSel(entry);
    EnableItem(kSaveAsId, saved < 0 && m_schemes != nullptr);
    EnableItem(kDeleteId, saved >= 0);

    // The colour label and the picker follow the focused row, while the spread label follows the
    // selected range.
    const int focused = CColorListCtrl::RowToEntry(FocusedRow());
    SetItemText(
        kColourLabelId,
        StrPrintf(m_colourFormat, FormatAltitude(L"%.0f", m_scheme.EntryAltitude(focused), true)));
    double low = 0.0;
    double high = 0.0;
    int lowEntry = 0;
    int highEntry = 0;
    m_list.GetSelectedRange(low, high, lowEntry, highEntry);
    SetItemText(kSpreadLabelId,
                StrPrintf(m_spreadFormat,
                          FormatAltitude(L"%.0f", m_scheme.EntryAltitude(lowEntry), true),
                          FormatAltitude(L"%.0f", m_scheme.EntryAltitude(highEntry), true)));

    // SetColour only stores and repaints. It sends no message, so this does not come back as a
    // chosen colour.
    m_picker.SetColour(m_scheme.GetColor(focused));
    // Three rows are the fewest that can have an entry between two ends.
    EnableItem(kSpreadId, m_list.GetSelectedCount() > 2);
    SetCheck(kRelativeId, m_scheme.IsRelative() ? 1 : 0);
}

void CDlgColors::RepaintList() {
    if (m_list.IsCreated()) {
        m_list.Invalidate();
    }
}

void CDlgColors::OnSchemeChosen() {
    const plat::ComboBox combo = GetCombo(kSchemeComboId);
    const int index = combo.GetCurSel();
    // The item data, not the combo position, leads to the scheme. With no selection nothing is
    // copied and the controls are only refreshed.
    const CColorScheme* scheme = m_schemes != nullptr && index >= 0
                                     ? m_schemes->GetAt(static_cast<int>(combo.GetItemData(index)))
                                     : nullptr;
    if (scheme != nullptr) {
        m_scheme.CopyFrom(*scheme);
    }
    UpdateControls();
    RepaintList();
}

void CDlgColors::OnColourChosen(Color colour) {
    if (colour == CColourPicker::kAutomatic) {
        return;
    }
    // Colours every selected row, not just the focused one. Rows are converted because the scheme
    // is indexed by entry, and the controls are refreshed once after the loop.
    for (int row = m_list.GetNextSelected(-1); row >= 0 && row < CColorListCtrl::kRowCount;
         row = m_list.GetNextSelected(row)) {
        m_scheme.SetColor(CColorListCtrl::RowToEntry(row), colour);
    }
    UpdateControls();
    RepaintList();
}

void CDlgColors::OnSpread() {
    double low = 0.0;
    double high = 0.0;
    int from = 0;
    int to = 0;
    m_list.GetSelectedRange(low, high, from, to);
    // Besides keeping the indices in range, this ensures that to - from is above zero, as the
    // division below needs.
    if (from < 0 || from >= to || to >= CColorScheme::kColorCount) {
        return;
    }
    const Color first = m_scheme.GetColor(from);
    const Color last = m_scheme.GetColor(to);
    // Linear steps in whole numbers, with the fraction cut off. For from 2, to 6 and a channel
    // going from 10 to 50, entry 3 gets 10 + 1 * 40 / 4 = 20 and entry 4 gets 30. Both ends keep
    // their exact values.
    const auto channel = [&](int a, int b, int i) {
        return (a + (i - from) * (b - a) / (to - from)) & 0xFF;
    };
    // Writes each entry between the two ends, whether its row is selected or not.
    for (int i = from; i <= to; ++i) {
        m_scheme.SetColor(i, Rgb(channel(RedOf(first), RedOf(last), i),
                                 channel(GreenOf(first), GreenOf(last), i),
                                 channel(BlueOf(first), BlueOf(last), i)));
    }
    UpdateControls();
    RepaintList();
}

void CDlgColors::OnSaveAs() {
    plat::ComboBox combo = GetCombo(kSchemeComboId);
    // A combo selection means that the working copy already equals a saved scheme, so there is
    // nothing to save.
    if (m_schemes == nullptr || combo.GetCurSel() >= 0) {
        return;
    }
    CDlgSchemeSaveAs dlg(this, *m_schemes);
    if (dlg.DoModal() != plat::IDOK) {
        return;
    }
    std::wstring name;
    int savedIndex = -1;
    std::intptr_t data = -1;
    dlg.GetResult(name, savedIndex, data);
    // A result of 0 or more is the index of the scheme to overwrite; a negative one asks for a new
    // scheme.
    CColorScheme* target = data >= 0 ? m_schemes->GetAt(static_cast<int>(data)) : nullptr;
    int index = static_cast<int>(data);
    if (target == nullptr) {
        // Adds an empty scheme, so that new and overwritten ones are filled by the same lines
        // below.
        index = m_schemes->Add(CColorScheme{});
        target = m_schemes->GetAt(index);
    } else {
        // Overwritten: its entry comes back under the new name.
        for (int i = 0; i < combo.GetCount(); ++i) {
            if (combo.GetItemData(i) == data) {
                combo.DeleteString(i);
                break;
            }
        }
    }
    if (target == nullptr) {
        return;
    }
    target->CopyFrom(m_scheme);
    // Set after the copy, so the name entered in the dialog is the one that stays.
    target->SetName(name);
    combo.AddString(name, index);
    UpdateControls();
}

void CDlgColors::OnDelete() {
    plat::ComboBox combo = GetCombo(kSchemeComboId);
    const int selected = combo.GetCurSel();
    if (m_schemes == nullptr || selected < 0) {
        return;
    }
    // Read before the entry is deleted, since both the removal and the renumbering need the old
    // index. If the list refuses the removal, the combo stays as it was.
    const std::intptr_t removed = combo.GetItemData(selected);
    if (!m_schemes->RemoveAt(static_cast<int>(removed))) {
        return;
    }
    combo.DeleteString(selected);
    // The entries after the removed scheme moved up by one in the list.
    for (int i = 0; i < combo.GetCount(); ++i) {
        const std::intptr_t data = combo.GetItemData(i);
        // With item data 0, 1, 2, 3 and scheme 1 removed, 0 stays while 2 and 3 become 1 and 2.
        if (data > removed) {
            combo.SetItemData(i, data - 1);
        }
    }
    // The working copy keeps its colours after the deletion, so it can be saved again unless
    // another saved scheme equals it.
    UpdateControls();
}

// Returns true for the notifications handled here; other ids and codes go on to the base class.
bool CDlgColors::OnCommand(int id, unsigned code) {
    switch (id) {
    case kSchemeComboId:
        if (code == plat::CBN_SELCHANGE) {
            OnSchemeChosen();
            return true;
        }
        break;
    case kSaveAsId:
        if (code == plat::BN_CLICKED) {
            OnSaveAs();
            return true;
        }
        break;
    case kDeleteId:
        if (code == plat::BN_CLICKED) {
            OnDelete();
            return true;
        }
        break;
    case kSpreadId:
        if (code == plat::BN_CLICKED) {
            OnSpread();
            return true;
        }
        break;
    case kRelativeId:
        if (code == plat::BN_CLICKED) {
            m_scheme.SetRelative(GetCheck(kRelativeId) == 1);
            UpdateControls();
            RepaintList();
            return true;
        }
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

plat::LResult CDlgColors::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case CColourPicker::kMsgSelEndOk:
        // The picker sends its control id in lParam. Only a completed choice changes the scheme:
        // colours passed over in the grid and cancels go to the base class.
        if (lParam == kColourId) {
            OnColourChosen(static_cast<Color>(wParam));
            return 0;
        }
        break;
    case plat::WM_NOTIFY:
        if (static_cast<int>(wParam) == kListId && lParam != 0) {
            const auto* record = reinterpret_cast<const ListNotify*>(lParam);
            // A changed row can move the focus or the selected range, which the labels, the picker
            // and the Spread button depend on. The message still goes on to the base class.
            if (record->code == LVN_ITEMCHANGED) {
                UpdateControls();
            }
        }
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}
