#pragma once

#include <QComboBox>
#include <QPointer>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// A combo box as the system's code drives it: entries with an integer of item data, one
// selection, and an edit text when the box is editable (a drop-down) rather than a drop-down
// list. A small handle over a QComboBox (a dialog's control, or any other); copies refer to the
// same box, and every operation on a handle whose box is gone does nothing and fails.
//
// Indexes are 0-based; -1 is "none" (the system's CB_ERR). User-interface thread only.
class ComboBox {
public:
    ComboBox() = default;
    explicit ComboBox(QComboBox* combo) : m_combo(combo) {}

    bool IsValid() const { return !m_combo.isNull(); }
    QComboBox* Qt() const { return m_combo.data(); }

    // An editable box has an edit field (a drop-down); otherwise it is a drop-down list.
    bool IsEditable() const;
    // Sorted boxes insert AddString's entries in order of their text (case ignored).
    void SetSorted(bool sorted);
    bool IsSorted() const;

    // Removes every entry (and the edit text).
    void ResetContent();
    int GetCount() const;
    // Appends (or, when sorted, inserts in order) and gives the index; -1 when invalid.
    int AddString(std::wstring_view text);
    // The same, with item data.
    int AddString(std::wstring_view text, std::intptr_t data);
    // Inserts at index (-1: at the end); gives the index, -1 when invalid or out of range.
    int InsertString(int index, std::wstring_view text);
    bool DeleteString(int index);

    // Item data: 0 when never set; -1 (and false from SetItemData) for an index out of range.
    bool SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;

    // The selection; SetCurSel(-1) clears it. False for an index out of range.
    int GetCurSel() const;
    bool SetCurSel(int index);

    // The text of an entry, empty out of range.
    std::wstring GetLBText(int index) const;
    // First entry from `after + 1` on (wrapping, like the system's search) whose whole text
    // equals `text` without regard to case; -1 when none. after = -1 searches from the start.
    int FindStringExact(int after, std::wstring_view text) const;

    // The edit text of an editable box, the selected entry's text of a drop-down list.
    std::wstring GetWindowText() const;
    // Editable: sets the edit text (the selection follows only when it names an entry). Drop-down
    // list: selects the entry with that text (case ignored); false when there is none.
    bool SetWindowText(std::wstring_view text);

private:
    QPointer<QComboBox> m_combo;
};

} // namespace plat
