/*
 * Builds the default and the pan-mode key table from one constant array that holds both command
 * columns. Because both go through the same builder, they agree in slots, names and key codes and
 * differ in actions alone. Each call returns a new vector that the caller may edit without
 * touching the array.
 */
#include "config/commands/CommandRow.h"

#include <array>

namespace {

// The two action columns hold command ids for normal and pan mode, with -1 for none.
struct FixedRow {
    const wchar_t* name;
    int key;
    int action;
    int panAction;
};

// Slot kSlotUp + i. Hardware buttons 5 to 15 trigger nothing by default.
constexpr std::array<FixedRow, kFixedSlotCount> kFixed{{
    {L"Up", 0x26, 30306, 30301},
    {L"Down", 0x28, 30305, 30302},
    {L"Left", 0x25, 30304, -1},
    {L"Right", 0x27, 30303, -1},
    {L"Enter", 0x0D, 30330, 30330},
    {L"", 0xC1, 30320, -1},
    {L"", 0xC2, 30319, -1},
    {L"", 0xC3, 30325, -1},
    {L"", 0xC4, 30327, -1},
    {L"", 0xC5, -1, -1},
    {L"", 0xC6, -1, -1},
    {L"", 0xC7, -1, -1},
    {L"", 0xC8, -1, -1},
    {L"", 0xC9, -1, -1},
    {L"", 0xCA, -1, -1},
    {L"", 0xCB, -1, -1},
    {L"", 0xCC, -1, -1},
    {L"", 0xCD, -1, -1},
    {L"", 0xCE, -1, -1},
    {L"", 0xCF, -1, -1},
    {L"Tool btn 1", CCommandRow::ToolButtonKey(1), 30300, 30300},
    {L"Tool btn 2", CCommandRow::ToolButtonKey(2), 30323, 31000},
    {L"Tool btn 3", CCommandRow::ToolButtonKey(3), 30307, 31001},
    {L"Tool btn 4", CCommandRow::ToolButtonKey(4), 30311, 31002},
    {L"Tool btn 5", CCommandRow::ToolButtonKey(5), 30315, 31003},
}};

std::vector<CCommandRow> MakeTable(bool panMode) {
    std::vector<CCommandRow> rows;
    rows.reserve(kFixed.size());
    for (std::size_t i = 0; i < kFixed.size(); ++i) {
        CCommandRow row;
        // The slot follows from the position: index 5 gives 30205, the first hardware button, and
        // index 20 gives 30220, the first tool button. Inserting or reordering entries in kFixed
        // would shift the slots.
        row.slotId = kSlotUp + static_cast<int>(i);
        row.name = kFixed[i].name;
        row.keyCode = kFixed[i].key;
        // "Up" gets 30306 in the default table and 30301 in the pan-mode one.
        row.action = panMode ? kFixed[i].panAction : kFixed[i].action;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<CCommandRow> DefaultKeyTable() {
    return MakeTable(false);
}

std::vector<CCommandRow> PanModeKeyTable() {
    return MakeTable(true);
}
