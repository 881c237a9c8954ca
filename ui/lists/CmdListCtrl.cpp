/*
 * Lists keys with their assigned actions and turns the edited rows back into the settings' two
 * assignment vectors. Fill rebuilds the key table and packs a row's action and key code into its
 * item data, where the row getters and setters read and change them. Store walks the key table
 * beside the rows to write one entry for each fixed key. It therefore relies on the rows keeping
 * the table's order, with the fixed keys before the added ones, and on both passes leaving out the
 * same unnamed keys.
 */
#include "ui/lists/CmdListCtrl.h"

#include "config/commands/CommandDef.h"
#include "config/commands/CommandTables.h"
#include "config/commands/gui/CommandIcons.h"
#include "config/settings/Settings.h"
#include "core/text/LoadStr.h"

#include <vector>

namespace {

constexpr std::uintptr_t kLowHalf = 0xFFFF;
// A stored assignment of a key that is not listed: "none".
constexpr std::uint16_t kNoAssignment = 0xFFFF;

// The key table the list shows: the one built from the stored assignments, the default one
// while none is built (no settings).
const std::vector<CCommandRow>& KeyTable() {
    CCommandTables& tables = CommandTables();
    if (const std::vector<CCommandRow>* built = tables.BuiltTable()) {
        return *built;
    }
    return tables.DefaultTable();
}

// The name a key row is listed with; empty: not listed.
std::wstring RowName(const CCommandRow& row) {
    if ((row.flags & CCommandRow::kOwnedName) != 0) {
        return row.name;
    }
    return LoadStr(static_cast<unsigned>(row.slotId), row.name.c_str());
}

bool IsExtraKey(const CCommandRow& row) {
    return (row.flags & CCommandRow::kBuiltRow) != 0;
}

} // namespace

CCmdListCtrl::~CCmdListCtrl() = default;

bool CCmdListCtrl::Attach(int id, plat::Dialog& dialog) {
    return SubclassDlgItem(id, dialog, kSingleSel);
}

void CCmdListCtrl::PreSubclassWindow() {
    CReportListCtrl::PreSubclassWindow();
    SetImageList(&CommandIcons().KeyIcons());
    // Both columns have to exist before Fill, as SetItemText refuses a column the list does not
    // have.
    InsertPercentColumn(0, LoadStr(kButtonTitleId, L"Button"), 45);
    InsertPercentColumn(1, LoadStr(kActionTitleId, L"Action"), 55);
    Fill(false);
    RemeasureItems();
}

void CCmdListCtrl::Fill(bool repaint) {
    DeleteAllItems();
    // Comes before KeyTable so that the rows show the assignments as they are in the settings now.
    CommandTables().BuildCommandTable();
    for (const CCommandRow& key : KeyTable()) {
        if (key.slotId <= 0) {
            break;
        }
        std::wstring name = RowName(key);
        if (name.empty()) {
            continue;
        }
        const int row = InsertItem(GetItemCount(), std::move(name), key.imageIndex, 0);
        const CCommandDef* action =
            key.action > 0 ? FindCommandDef(key.action, NormalCommandList()) : nullptr;
        if (action != nullptr) {
            const std::uintptr_t code =
                IsExtraKey(key) ? static_cast<std::uintptr_t>(key.keyCode) & kLowHalf : 0;
            SetItemText(row, 1, ShownName(*action));
            // Action 300 (0x012C) on an added key with code 65 (0x41) is packed as 0x0041012C; the
            // same action on a fixed key is 0x0000012C.
            SetItemData(row, (code << 16) | (static_cast<std::uintptr_t>(action->id) & kLowHalf));
        } else {
            SetItemText(row, 1, NoActionText());
        }
    }
    if (repaint) {
        Invalidate();
    }
}

int CCmdListCtrl::GetRowAction(int row) const {
    return static_cast<int>(GetItemData(row) & kLowHalf);
}

int CCmdListCtrl::GetRowParam(int row) const {
    return static_cast<int>((GetItemData(row) >> 16) & kLowHalf);
}

bool CCmdListCtrl::SetRowAction(int row, int action) {
    const std::uintptr_t data = GetItemData(row);
    return SetItemData(row, (data & ~kLowHalf) | (static_cast<std::uintptr_t>(action) & kLowHalf));
}

bool CCmdListCtrl::SetRowParam(int row, int keyCode) {
    const std::uintptr_t data = GetItemData(row) & kLowHalf;
    return SetItemData(row, data | ((static_cast<std::uintptr_t>(keyCode) & kLowHalf) << 16));
}

void CCmdListCtrl::Store() {
    if (CSettings* settings = GetAppSettings()) {
        Store(*settings);
    }
}

void CCmdListCtrl::Store(CSettings& settings) {
    std::vector<std::uint16_t>& assignments = settings.command.assignments;
    std::vector<std::uint16_t>& keys = settings.command.kbdMap;
    assignments.clear();
    keys.clear();
    const int count = GetItemCount();
    int listRow = 0;
    for (const CCommandRow& key : KeyTable()) {
        if (key.slotId <= 0 || IsExtraKey(key)) {
            break;
        }
        // An unlisted key takes no row but still gets an entry, so the later ones keep their
        // positions: three fixed keys with the second unnamed and row actions 7 and 9 give 7,
        // 65535, 9.
        if (RowName(key).empty()) {
            assignments.push_back(kNoAssignment);
        } else if (listRow < count) {
            assignments.push_back(static_cast<std::uint16_t>(GetRowAction(listRow++)));
        } else {
            // The page removed a row of the fixed keys: the key keeps no action.
            assignments.push_back(kNoAssignment);
        }
    }
    // The rows left over are the added keys. Each appends to both vectors, so the code at position
    // i of the key map belongs to the assignment at i plus the number of fixed keys.
    for (; listRow < count; ++listRow) {
        assignments.push_back(static_cast<std::uint16_t>(GetRowAction(listRow)));
        keys.push_back(static_cast<std::uint16_t>(GetRowParam(listRow)));
    }
}
