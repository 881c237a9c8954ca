#pragma once

#include "ui/base/ZelListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class CIconList;

// "<no action>": the text of an empty action in the action, key, menu and nav-box lists.
inline constexpr int kNoActionTextId = 45092;
std::wstring NoActionText();

// A list of text rows in report view: each row holds a text per column, an image of the
// list's image list and a value of its owner (item data), as a list view keeps them. Rows
// are drawn in the program's list colours with the image left of the first column's text;
// a typed prefix finds the next row whose first column starts with it.
//
// The lists of actions, keys, menu entries and navigation boxes build on it. User-interface
// thread only.
class CReportListCtrl : public CZelListCtrl {
public:
    CReportListCtrl() = default;
    ~CReportListCtrl() override;

    // A row with its first column's text at `row` (clamped into 0 .. count); the rows below
    // move down with their states. Returns the new row's index.
    int InsertItem(int row, std::wstring text, int image = -1, std::uintptr_t data = 0);
    // Removes a row; the rows below move up with their states. False for no such row.
    bool DeleteItem(int row);
    void DeleteAllItems();
    // Moves a row (texts, image, data and states) to `target`, its index in the list after the
    // move. False when either index is outside the rows.
    bool MoveItem(int source, int target);
    // Exchanges two rows with their states. False when either is outside the rows.
    bool SwapItems(int a, int b);

    // Column texts: empty (and false) for no such row; a column beyond the row's texts reads
    // empty and can be written.
    std::wstring GetItemText(int row, int column) const;
    bool SetItemText(int row, int column, std::wstring text);
    // The owner's value of a row: 0 for no such row.
    std::uintptr_t GetItemData(int row) const;
    bool SetItemData(int row, std::uintptr_t data);
    // The row's image in the image list: -1 (none) for no such row.
    int GetItemImage(int row) const;
    bool SetItemImage(int row, int image);

    // The images rows show (not owned; null for none). Rows grow to hold them.
    void SetImageList(const CIconList* images);
    const CIconList* GetImageList() const { return m_images; }

    // A column whose width is a percentage of the client width less the scroll bar's.
    int InsertPercentColumn(int column, std::wstring title, int percent);

protected:
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;
    int FindItem(const std::wstring& typed, int startRow) override;

    // The rows' states (and the selection mark) follow the rows' texts: new row r takes the
    // states of old row `from[r]` (-1: none); the row count becomes from.size(). Changes are
    // repainted and reported. For inserting, deleting and moving rows.
    void ReorderStates(const std::vector<int>& from);

private:
    struct Row {
        std::vector<std::wstring> texts;
        int image = -1;
        std::uintptr_t data = 0;
    };
    const Row* RowAt(int row) const;
    Row* RowAt(int row);

    std::vector<Row> m_rows;
    const CIconList* m_images = nullptr;
};
