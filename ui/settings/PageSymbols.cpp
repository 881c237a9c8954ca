/*
 * Shows one map symbol of the edited profile at a time and writes the controls back into it.
 * OnInitDialog builds the shape tables and the symbol combo, then SelectRow loads the first row; a
 * later switch stores the old row with StoreRow before SelectRow overwrites the controls. m_row
 * tells which symbol the controls belong to, and m_loading silences their notifications during a
 * load. Size, shape and transparency reach the symbol as they are changed, while visibility,
 * clicking, dragging and a requested reset wait for the next StoreRow.
 */
#include "ui/settings/PageSymbols.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/Symbols.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/text/LoadStr.h"
#include "core/text/StrList.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"

#include <cmath>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// Neither combo carries the sorted flag, so entries stay in the order they are added. The page
// relies on this: a combo index serves directly as a row of kRows or of a type table.
constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Symbol", DlgRect(4, 6, 40, 10), 0},
    {ControlKind::ComboDropList, CPageSymbols::kSymbolComboId, 0, nullptr, DlgRect(46, 4, 110, 12),
     0},
    {ControlKind::Check, CPageSymbols::kVisibleId, 0, L"Visible", DlgRect(4, 22, 74, 10), 0},
    {ControlKind::Check, CPageSymbols::kTransparentId, 0, L"Transparent", DlgRect(82, 22, 74, 10),
     0},
    {ControlKind::Check, CPageSymbols::kClickableId, 0, L"Clickable", DlgRect(4, 34, 74, 10), 0},
    {ControlKind::Check, CPageSymbols::kAllowDragId, 0, L"Allow drag", DlgRect(82, 34, 74, 10), 0},
    {ControlKind::Button, CPageSymbols::kResetPositionId, 0, L"Reset position",
     DlgRect(4, 48, 74, 14), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Size", DlgRect(4, 70, 30, 10), 0},
    {ControlKind::TrackBar, CPageSymbols::kSizeId, 0, nullptr, DlgRect(36, 66, 120, 18), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Type", DlgRect(4, 90, 30, 10), 0},
    {ControlKind::ComboDropList, CPageSymbols::kTypeComboId, 0, nullptr, DlgRect(36, 88, 120, 12),
     0},
    {ControlKind::Button, CPageSymbols::kPreviewId, 0, L"Preview", DlgRect(4, 106, 152, 60), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CPageSymbols::kTemplateId, 0, L"Symbols", 160, 170, kControls};

// The order must follow the kRow constants, because the position here is also the index in the
// symbol combo. The last value picks one of the four type tables; -1 means the row offers no
// choice of shape.
constexpr std::array<CPageSymbols::SymbolRow, CPageSymbols::kRowCount> kRows{{
    {45011, L"Airplane", CMapSym::kIdAirplane, 0},
    {45012, L"Wind", CMapSym::kIdWind, 1},
    {45013, L"Orientation", CMapSym::kIdOrientation, 2},
    {45048, L"Final glide", CMapSym::kIdFinalGlide, 3},
    {45323, L"Scale", CMapSym::kIdZoom, -1},
    {45337, L"Task button", CMapSym::kIdTask, -1},
    {45500, L"Speed to fly", CMapSym::kIdStf, -1},
}};

// Turns a symbol's factor into a track bar step of a tenth, clamped to the bar's range: 1.25 gives
// 12.5 and rounds to 13, 0.04 rounds to 0 and is raised to 1, and 7.0 gives 70 and is cut to 40.
// StoreRow and OnSizeChanged go the other way with a factor of 0.1.
int FactorToPosition(double factor) {
    // NaN would pass both range tests below, since its comparisons are false, and converting it to
    // int is undefined.
    if (!std::isfinite(factor)) {
        return CPageSymbols::kSizeMin;
    }
    const double position = std::round(factor * 10.0);
    // The track bar clamps too; this keeps the conversion itself in range.
    if (position < CPageSymbols::kSizeMin) {
        return CPageSymbols::kSizeMin;
    }
    if (position > CPageSymbols::kSizeMax) {
        return CPageSymbols::kSizeMax;
    }
    return static_cast<int>(position);
}

} // namespace

const std::array<CPageSymbols::SymbolRow, CPageSymbols::kRowCount>& CPageSymbols::SymbolRows() {
    return kRows;
}

int CPageSymbols::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate is static and runs while the base's argument is evaluated, so the template is
// registered before the base receives its id.
CPageSymbols::CPageSymbols() : plat::PropertyPage(RegisterTemplate()) {}

// The window goes while m_preview and the other members still exist; the base destructor runs only
// after they are gone.
CPageSymbols::~CPageSymbols() {
    Destroy();
}

// Null when there is no edited profile; callers have to check.
CMapProfile* CPageSymbols::Profile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

// Returns a pointer into the profile, so StoreRow changes the profile's own string through it.
std::wstring* CPageSymbols::NameKey(CMapProfile& profile, int row) {
    switch (row) {
    case kRowAirplane:
        return &profile.symAirplane;
    case kRowWind:
        return &profile.symWind;
    case kRowOrientation:
        return &profile.symOrientation;
    case kRowFinalGlide:
        return &profile.symFinalGlide;
    default:
        return nullptr;
    }
}

// The case numbers are the typeTable values of kRows and also the indexes of m_typeTables; the
// three must stay in step. Null when the global symbols are not there or the number is outside 0
// to 3.
const CSymDefSet* CPageSymbols::SymDefSet(int typeTable) {
    const CSymbols* symbols = FindGlobal<CSymbols>(CSymbols::kGlobalName);
    if (symbols == nullptr) {
        return nullptr;
    }
    switch (typeTable) {
    case 0:
        return &symbols->Airplanes();
    case 1:
        return &symbols->Winds();
    case 2:
        return &symbols->Orientations();
    case 3:
        return &symbols->FinalGlides();
    default:
        return nullptr;
    }
}

// Takes a row of the symbol combo, not a table number. Rows without shapes and rows out of range
// share one static empty table, so the returned reference stays valid in each case.
const std::vector<CPageSymbols::TypeRow>& CPageSymbols::TypeTable(int row) const {
    static const std::vector<TypeRow> kNone;
    if (row < 0 || row >= kRowCount || kRows[row].typeTable < 0) {
        return kNone;
    }
    return m_typeTables[kRows[row].typeTable];
}

// Looks the symbol up anew on each call. Null for a row out of range or without an edited profile,
// and callers also allow for a symbol that is not found.
CMapSym* CPageSymbols::RowSymbol(int row) const {
    if (row < 0 || row >= kRowCount) {
        return nullptr;
    }
    CMapProfile* profile = Profile();
    return profile != nullptr ? CSettings::FindNavItem(kRows[row].symbolId, profile) : nullptr;
}

// Fills the four tables from the symbol sets; a missing set leaves its table empty.
void CPageSymbols::BuildTypeTables() {
    for (int table = 0; table < static_cast<int>(m_typeTables.size()); ++table) {
        std::vector<TypeRow>& rows = m_typeTables[table];
        rows.clear();
        const CSymDefSet* set = SymDefSet(table);
        if (set == nullptr) {
            continue;
        }
        // Null entries are skipped but the id keeps the position in the set: with entry 1 null,
        // table rows 0 and 1 carry ids 0 and 2. A table row is therefore not always a set
        // position.
        for (int i = 0; i < set->GetCount(); ++i) {
            if (const CSymDef* def = set->GetAt(i)) {
                rows.push_back(TypeRow{i, def->GetDisplayNameId(), def->GetName()});
            }
        }
    }
}

bool CPageSymbols::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_loading = true;
    m_preview.SubclassDlgItem(kPreviewId, *this);
    m_preview.SetSymbol(nullptr);
    // The range has to be in place before SelectRow sets a position on the bar.
    SetTrackRange(kSizeId, kSizeMin, kSizeMax);
    BuildTypeTables();
    plat::ComboBox combo = GetCombo(kSymbolComboId);
    combo.ResetContent();
    for (int row = 0; row < kRowCount; ++row) {
        combo.AddString(LoadStr(kRows[row].stringId, kRows[row].text), row);
    }
    combo.SetCurSel(kRowAirplane);
    m_loading = false;
    SelectRow(kRowAirplane);
    return true;
}

// Loads a row's symbol into the controls without storing what they showed before; callers that
// want that kept run StoreRow first. A missing symbol gives cleared checks and disabled size and
// type controls.
void CPageSymbols::SelectRow(int row) {
    if (row < 0 || row >= kRowCount) {
        return;
    }
    m_loading = true;
    m_row = row;
    const std::vector<TypeRow>* table = kRows[row].typeTable >= 0 ? &TypeTable(row) : nullptr;
    // The hidden check is still loaded from the symbol below, so StoreRow writes the same state
    // back for these two rows.
    ShowItem(kClickableId, row != kRowAirplane && row != kRowStf);
    CMapSym* symbol = RowSymbol(row);
    auto* poly = dynamic_cast<CPolySym*>(symbol);
    auto* stf = dynamic_cast<CStfSym*>(symbol);

    plat::ComboBox types = GetCombo(kTypeComboId);
    types.ResetContent();
    m_type = -1;
    int position = 0;
    if (table != nullptr) {
        // Without a symbol the bar shows factor 1.0, which is position 10.
        position = FactorToPosition(poly != nullptr ? poly->GetFactor() : 1.0);
        const CSymDef* current = poly != nullptr ? poly->GetSymDef() : nullptr;
        for (const TypeRow& type : *table) {
            const std::wstring text =
                type.stringId != 0
                    ? LoadStr(static_cast<unsigned>(type.stringId), type.name.c_str())
                    : type.name;
            const int index = types.AddString(text, type.id);
            // Only the first name that matches is taken, so a duplicate further down does not move
            // the selection. With no match m_type stays -1 and the combo shows nothing selected.
            if (current != nullptr && m_type < 0 &&
                CStrList::EqualNoCase(type.name, current->GetName())) {
                m_type = index;
            }
        }
    } else if (stf != nullptr) {
        position = FactorToPosition(stf->GetFactor());
    }
    types.SetCurSel(m_type);
    SetTrackPos(kSizeId, position);

    SetCheck(kVisibleId, symbol != nullptr && symbol->IsVisible() ? 1 : 0);
    SetCheck(kTransparentId, symbol != nullptr && symbol->IsTransparent() ? 1 : 0);
    SetCheck(kClickableId, symbol != nullptr && symbol->IsClickable() ? 1 : 0);
    SetCheck(kAllowDragId, symbol != nullptr && symbol->IsAllowDrag() ? 1 : 0);

    EnableItem(kSizeId, poly != nullptr || stf != nullptr);
    EnableItem(kTypeComboId, poly != nullptr);

    m_preview.SetSymbol(symbol);
    m_loading = false;
    RepaintPreview();
}

// Writes the controls into the symbol of the given row. They must still show that row, since the
// values are read from them here and not passed in.
void CPageSymbols::StoreRow(int row, int typeRow) {
    CMapSym* symbol = RowSymbol(row);
    if (symbol == nullptr) {
        // The request is dropped with the missing symbol; left set, it would move whichever symbol
        // is stored next.
        m_resetRequested = false;
        return;
    }
    CMapProfile* profile = Profile();
    const double factor = GetTrackPos(kSizeId) * 0.1;
    if (auto* poly = dynamic_cast<CPolySym*>(symbol);
        poly != nullptr && kRows[row].typeTable >= 0) {
        const std::vector<TypeRow>& table = TypeTable(row);
        // No type shown (the symbol's shape is not in its set) leaves the shape as it is.
        if (typeRow >= 0 && typeRow < static_cast<int>(table.size())) {
            const std::wstring& name = table[typeRow].name;
            // The profile takes the name even if the lookup below finds no such shape; the symbol
            // then keeps the one it has.
            if (std::wstring* key = NameKey(*profile, row)) {
                *key = name;
            }
            if (const CSymDefSet* set = SymDefSet(kRows[row].typeTable)) {
                if (const CSymDef* def = FindSymDef(*set, name, true)) {
                    poly->SetSymDef(def);
                }
            }
        }
        poly->SetFactor(factor);
    }
    if (auto* stf = dynamic_cast<CStfSym*>(symbol)) {
        stf->SetFactor(factor);
    }
    if (m_resetRequested) {
        // Cleared before the window size is asked for, so a reset without a map window is dropped
        // and not kept for later. The layout runs after shape and factor are set and thus works
        // with the new ones.
        m_resetRequested = false;
        MapSymLinks& links = Installed<MapSymLinks>::Get();
        int width = 0;
        int height = 0;
        if (links.MapWindowSize(width, height)) {
            symbol->SetRect(ScreenRect{});
            if (links.LayoutForMapWindow(*symbol, *profile) &&
                symbol->GetId() == CMapSym::kIdAirplane) {
                ScreenPoint center;
                // The airplane's new center is also handed to the settings services; the other
                // symbols need only the layout.
                symbol->GetCenter(center);
                Installed<SettingsServices>::Get().SetPlaneScreenPos(center);
            }
        }
    }
    symbol->SetVisible(GetCheck(kVisibleId) == 1);
    symbol->SetTransparent(GetCheck(kTransparentId) == 1);
    symbol->SetClickable(GetCheck(kClickableId) == 1);
    symbol->SetAllowDrag(GetCheck(kAllowDragId) == 1);
}

void CPageSymbols::RepaintPreview() {
    if (m_preview.IsCreated()) {
        m_preview.Invalidate();
    }
}

// The old row is stored while the controls still show it; calling SelectRow first would lose its
// changes.
void CPageSymbols::OnSymbolChanged() {
    const int row = GetComboIndex(kSymbolComboId);
    if (row < 0 || row >= kRowCount) {
        return;
    }
    m_type = GetComboIndex(kTypeComboId);
    StoreRow(m_row, m_type);
    SelectRow(row);
}

void CPageSymbols::OnTypeChanged() {
    m_type = GetComboIndex(kTypeComboId);
    StoreRow(m_row, m_type);
    RepaintPreview();
}

// Sets only the factor and not the whole row, so a drag of the bar leaves a pending reset and the
// unsaved checks alone. A symbol without a factor is left as it is and needs no repaint.
void CPageSymbols::OnSizeChanged() {
    CMapSym* symbol = RowSymbol(m_row);
    const double factor = GetTrackPos(kSizeId) * 0.1;
    if (auto* poly = dynamic_cast<CPolySym*>(symbol)) {
        poly->SetFactor(factor);
    } else if (auto* stf = dynamic_cast<CStfSym*>(symbol)) {
        stf->SetFactor(factor);
    } else {
        return;
    }
    RepaintPreview();
}

void CPageSymbols::OnTransparentChanged() {
    if (CMapSym* symbol = RowSymbol(m_row)) {
        symbol->SetTransparent(GetCheck(kTransparentId) == 1);
        RepaintPreview();
    }
}

bool CPageSymbols::OnCommand(int id, unsigned code) {
    // Filling the combos and moving the bar can raise the same notifications as the user does;
    // acting on them would store a half-filled page into the symbol.
    if (m_loading) {
        return true;
    }
    switch (id) {
    case kSymbolComboId:
        if (code == plat::CBN_SELCHANGE) {
            OnSymbolChanged();
            return true;
        }
        break;
    case kTypeComboId:
        if (code == plat::CBN_SELCHANGE) {
            OnTypeChanged();
            return true;
        }
        break;
    case kSizeId:
        if (code == plat::TBN_POSCHANGED) {
            OnSizeChanged();
            return true;
        }
        break;
    case kTransparentId:
        if (code == plat::BN_CLICKED) {
            OnTransparentChanged();
            return true;
        }
        break;
    case kResetPositionId:
        if (code == plat::BN_CLICKED) {
            // Only noted here. The symbol moves at the next StoreRow: on a change of type, a
            // switch to another symbol, or OK.
            m_resetRequested = true;
            return true;
        }
        break;
    default:
        break;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Switching symbols has already stored the earlier rows, so only the one shown is left to write.
void CPageSymbols::OnOK() {
    if (m_row < 0) {
        return; // never shown
    }
    m_type = GetComboIndex(kTypeComboId);
    StoreRow(m_row, m_type);
    MarkSettingsChanged(kChangeBit);
}
