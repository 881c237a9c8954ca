#pragma once

#include "core/text/StrList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One row of a constant choice table (baud rates, parity, units, coordinate formats ...).
// A table is an array of rows ended by a row with a negative id; the tables of the program
// number their rows 0, 1, 2 ... so that a row's id and its position coincide.
struct ComboTableRow {
    std::int32_t id;       // negative: end of the table
    std::int32_t stringId; // 0: none; else the string-table id of the row's text
    const wchar_t* text;   // default text, shown when the string id gives none; lookup key
    double value;          // the number the row stands for (0 where the list has none)
};

// The end row of a table.
inline constexpr ComboTableRow kComboTableEnd{-1, 0, nullptr, 0.0};

// Position of the row with that id; -1 when absent or for a null table.
int TableIndexOfId(const ComboTableRow* table, int id);

// Default text of the row with that id; null when absent.
const wchar_t* TableTextOfId(const ComboTableRow* table, int id);

// Id of the first row whose default text equals the text without regard to case; -1.
int TableIdOfText(const ComboTableRow* table, std::wstring_view text);

// Value of the row at a 0-based position; 0.0 beyond the end (or before the start).
double TableValueAt(const ComboTableRow* table, int position);

// Default text of the row at a 0-based position; null outside the table. Combo entries carry
// row ids as item data and look their rows up by position: this never reads past the end row.
const wchar_t* TableTextAt(const ComboTableRow* table, int position);

// Number of rows before the end row (0 for a null table).
int TableRowCount(const ComboTableRow* table);

// The text a combo box shows for a row: the string table's text when the row has a string id
// that gives one, else the default text (empty when the row has none).
std::wstring ComboRowText(const ComboTableRow& row);

// Position of the first row whose default text equals the text without regard to case; -1.
// The selection rule of filling a combo box from a table by text.
int TableIndexOfText(const ComboTableRow* table, std::wstring_view text);

// Position of the row whose value is nearest to the value: the first of equally near rows,
// and only differences below 1000000 count; -1 when none (or for a null table). The
// selection rule of filling a combo box from a table by value.
int TableNearestIndex(const ComboTableRow* table, double value);

// Frees the block held in the slot unless it is the new pointer, then the slot owns the new
// pointer. A null slot is ignored (the new pointer is then not taken over).
template <class T>
void ReplaceOwnedPtr(std::unique_ptr<T>* slot, typename std::unique_ptr<T>::pointer newPtr) {
    if (slot == nullptr || slot->get() == newPtr) {
        return;
    }
    slot->reset(newPtr);
}

// Most-recent-first lists of typed texts (pilot names, declaration fields) are CStrLists with
// no length limit of their own.

// An empty text is ignored; otherwise every entry equal to the text without regard to case is
// removed and the text is inserted at the top.
void HistoryPutFirst(CStrList& history, const std::wstring& text);

// The top entry, or the empty string.
std::wstring HistoryGetFirst(const CStrList& history);
