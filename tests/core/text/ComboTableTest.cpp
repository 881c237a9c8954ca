// ctest-labels: locale
#include "core/text/ComboTable.h"

#include "core/text/LoadStr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr ComboTableRow kParity[] = {
    {0, 45268, L"Even", 69}, {1, 45269, L"Odd", 79},   {2, 45270, L"None", 78},
    {3, 45271, L"Mark", 77}, {4, 45272, L"Space", 83}, kComboTableEnd,
};

constexpr ComboTableRow kAltitudeUnits[] = {
    {0, 0, L"m", 1.0},
    {1, 0, L"ft", 3.2808399},
    kComboTableEnd,
};

class ComboTable : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, ""); }
    void TearDown() override { ClearStringTable(); }
};

TEST_F(ComboTable, LookupsByIdTextAndPosition) {
    EXPECT_EQ(TableIndexOfText(kParity, L"none"), 2); // case does not matter
    EXPECT_EQ(TableIndexOfText(kParity, L"SPACE"), 4);
    EXPECT_EQ(TableIndexOfText(kParity, L"parity"), -1);
    EXPECT_EQ(TableIndexOfText(nullptr, L"none"), -1);
    EXPECT_EQ(TableIdOfText(kParity, L"oDD"), 1);
    EXPECT_EQ(TableIdOfText(kParity, L""), -1);
    EXPECT_EQ(TableIndexOfId(kParity, 3), 3);
    EXPECT_EQ(TableIndexOfId(kParity, 9), -1);
    EXPECT_EQ(TableIndexOfId(nullptr, 0), -1);
    EXPECT_STREQ(TableTextOfId(kParity, 4), L"Space");
    EXPECT_EQ(TableTextOfId(kParity, 5), nullptr);
    EXPECT_EQ(TableTextOfId(kParity, -1), nullptr); // the end row is no row
    EXPECT_EQ(TableRowCount(kParity), 5);
    EXPECT_EQ(TableRowCount(nullptr), 0);

    EXPECT_DOUBLE_EQ(TableValueAt(kAltitudeUnits, 1), 3.2808399);
    EXPECT_DOUBLE_EQ(TableValueAt(kAltitudeUnits, 5), 0.0);
    EXPECT_DOUBLE_EQ(TableValueAt(kAltitudeUnits, 2), 0.0);
    EXPECT_DOUBLE_EQ(TableValueAt(kAltitudeUnits, -1), 0.0);
    EXPECT_DOUBLE_EQ(TableValueAt(nullptr, 0), 0.0);
    EXPECT_STREQ(TableTextAt(kParity, 0), L"Even");
    EXPECT_EQ(TableTextAt(kParity, 5), nullptr); // item data beyond the table reads nothing
    EXPECT_EQ(TableTextAt(kParity, -2), nullptr);
}

TEST_F(ComboTable, TextMatchingIgnoresCaseBeyondAscii) {
    constexpr ComboTableRow names[] = {
        {0, 0, L"M\u00FCller", 0}, {1, 0, L"\u0141\u00F3d\u017A", 0}, kComboTableEnd};
    EXPECT_EQ(TableIndexOfText(names, L"M\u00DCLLER"), 0);
    EXPECT_EQ(TableIndexOfText(names, L"\u0142\u00D3D\u0179"), 1);
    EXPECT_EQ(TableIndexOfText(names, L"Muller"), -1);
}

TEST_F(ComboTable, NearestRowByValue) {
    const struct {
        const ComboTableRow* table;
        double value;
        int expected;
    } cases[] = {
        {kAltitudeUnits, 3.0, 1},
        {kAltitudeUnits, 1.0, 0},
        {kParity, 80.0, 1},
        {kParity, 78.0, 2},
        {kParity, 1000100.0, -1}, // differences of 1000000 and more never count
        {kAltitudeUnits, 1000004.0, -1},
        {kAltitudeUnits, 1000001.0, 1}, // row 0 is exactly 1000000 away, row 1 just within
        {kAltitudeUnits, NAN, -1},
        {nullptr, 1.0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TableNearestIndex(c.table, c.value), c.expected) << c.value;
    }
    constexpr ComboTableRow twins[] = {{0, 0, L"a", 1.0}, {1, 0, L"b", 3.0}, kComboTableEnd};
    EXPECT_EQ(TableNearestIndex(twins, 2.0), 0);
    constexpr ComboTableRow empty[] = {kComboTableEnd};
    EXPECT_EQ(TableNearestIndex(empty, 2.0), -1);
}

TEST_F(ComboTable, RowTextComesFromTheStringTableWhenItHasOne) {
    EXPECT_EQ(ComboRowText(kParity[0]), L"Even");
    SetStringTable({{45268u, L"Gerade"}, {45269u, L""}});
    EXPECT_EQ(ComboRowText(kParity[0]), L"Gerade");
    EXPECT_EQ(ComboRowText(kParity[1]), L"Odd"); // an empty entry gives the default
    EXPECT_EQ(ComboRowText(kAltitudeUnits[1]), L"ft");
    EXPECT_EQ(ComboRowText(kComboTableEnd), L"");
    // Lookups by text keep using the default texts.
    EXPECT_EQ(TableIndexOfText(kParity, L"Gerade"), -1);
}

TEST_F(ComboTable, ReplaceOwnedPtrKeepsTheSameBlock) {
    auto slot = std::make_unique<int>(1);
    int* same = slot.get();
    ReplaceOwnedPtr(&slot, same); // must not free what it keeps (the sanitizer would see it)
    EXPECT_EQ(*slot, 1);
    ReplaceOwnedPtr(&slot, new int(2));
    EXPECT_EQ(*slot, 2);
    ReplaceOwnedPtr<int>(nullptr, same); // ignored

    std::unique_ptr<wchar_t[]> text;
    ReplaceOwnedPtr(&text, new wchar_t[3]{L'a', L'b', 0});
    EXPECT_STREQ(text.get(), L"ab");
    ReplaceOwnedPtr(&text, nullptr);
    EXPECT_EQ(text, nullptr);
}

std::vector<std::wstring> Items(const CStrList& list) {
    return list.GetData();
}

TEST_F(ComboTable, HistoryPutsTheNewestFirstWithoutCaseDuplicates) {
    CStrList history;
    EXPECT_EQ(HistoryGetFirst(history), L"");
    history.Add(L"A");
    history.Add(L"b");
    history.Add(L"C");
    HistoryPutFirst(history, L"B");
    EXPECT_EQ(Items(history), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    HistoryPutFirst(history, L"");
    EXPECT_EQ(Items(history), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    history.Add(L"a");
    HistoryPutFirst(history, L"a"); // every equal entry goes, not just the first
    EXPECT_EQ(Items(history), (std::vector<std::wstring>{L"a", L"B", L"C"}));
    HistoryPutFirst(history, L"\u00C4rger");
    HistoryPutFirst(history, L"\u00E4RGER");
    EXPECT_EQ(Items(history), (std::vector<std::wstring>{L"\u00E4RGER", L"a", L"B", L"C"}));
    EXPECT_EQ(HistoryGetFirst(history), L"\u00E4RGER");
    for (int i = 0; i < 50; ++i) {
        HistoryPutFirst(history, std::to_wstring(i));
    }
    EXPECT_EQ(history.GetCount(), 54); // no limit of its own
}

} // namespace
