// ctest-labels: locale
#include "core/gui/ControlHelpers.h"
#include "core/text/LoadStr.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

plat::ComboBox WithData(QComboBox& box, const std::vector<int>& data) {
    plat::ComboBox combo(&box);
    for (int d : data) {
        combo.AddString(std::to_wstring(d), d);
    }
    return combo;
}

TEST(ControlHelpersTest, NearestDataTakesTheFirstOfEquallyNear) {
    QComboBox box;
    plat::ComboBox combo = WithData(box, {10, 20, 30, 20});
    int index = 99;
    EXPECT_EQ(ComboFindNearestData(24.0, combo, index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ComboFindNearestData(25.0, combo, index), 1); // 20 and 30 equally near
    EXPECT_EQ(ComboFindNearestData(-1000.0, combo, index), 0);
    EXPECT_EQ(ComboFindNearestData(31.0, combo, index), 2);

    QComboBox emptyBox;
    EXPECT_EQ(ComboFindNearestData(1.0, plat::ComboBox(&emptyBox), index), -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(ComboFindNearestData(1.0, plat::ComboBox(), index), -1);
}

TEST(ControlHelpersTest, TextOfData) {
    QComboBox box;
    plat::ComboBox combo = WithData(box, {5, 7, 7});
    std::wstring text;
    int index = -5;
    EXPECT_TRUE(ComboTextOfData(text, combo, 7, index));
    EXPECT_EQ(text, L"7");
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(ComboTextOfData(text, combo, 6, index));
    EXPECT_EQ(text, L"");
    EXPECT_EQ(index, -1);
}

TEST(ControlHelpersTest, ZoneDirectionsComeFromTheStringTable) {
    QComboBox box;
    plat::ComboBox combo(&box);
    combo.AddString(L"stale");
    ComboFillZoneDirections(combo);
    const wchar_t* expected[] = {L"Fixed", L"Symmetric", L"Next", L"Previous", L"Start"};
    ASSERT_EQ(combo.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(combo.GetLBText(i), expected[i]);
        EXPECT_EQ(combo.GetItemData(i), i);
    }

    SetStringTable(StringTable{{45120, L"Symmetrisch"}});
    ComboFillZoneDirections(combo);
    ClearStringTable();
    EXPECT_EQ(combo.GetCount(), 5);
    EXPECT_EQ(combo.GetLBText(1), L"Symmetrisch");
}

TEST(ControlHelpersTest, SectorAnglesAreFormattedWithoutTheLocale) {
    QComboBox box;
    plat::ComboBox combo(&box);
    combo.AddString(L"stale");
    ComboFillAngles(combo);
    ASSERT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.GetLBText(0), L"180\u00b0");
    EXPECT_EQ(combo.GetLBText(1), L"90\u00b0");
    EXPECT_EQ(combo.GetLBText(2), L"45\u00b0");
    EXPECT_EQ(combo.GetLBText(3), L"22.5\u00b0");
}

TEST(ControlHelpersTest, SpinEditTakesTheClampedWholeNumber) {
    QSpinBox spin;
    spin.setRange(0, 100000);
    QLineEdit* field = GetSpinBuddy(&spin);
    ASSERT_NE(field, nullptr);

    struct Case {
        const char* typed;
        int value;
    };
    const Case cases[] = {
        {"42.9", 42},       {"-3", 0},     // below the range
        {"250000", 100000},                // above it
        {"70000", 70000},                  // beyond 16 bits, but in range: not wrapped
        {"abc", 0},         {"1.2.3", 12}, // the parser's rule for a second point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit edit;
        edit.setText(c.typed);
        edit.selectAll();
        SpinEditKillFocus(&edit, &spin);
        EXPECT_EQ(spin.value(), c.value);
        EXPECT_EQ(edit.text().toStdString(), std::to_string(c.value));
        EXPECT_FALSE(edit.hasSelectedText());
    }

    // The spin's own field as the edit.
    spin.setValue(5);
    field->setText("77");
    SpinEditKillFocus(nullptr, &spin);
    EXPECT_EQ(spin.value(), 77);
    EXPECT_EQ(field->text(), QString("77"));
    SpinEditKillFocus(nullptr, nullptr);
}

TEST(ControlHelpersTest, SpinPositionShownInItsField) {
    QSpinBox spin;
    spin.setRange(-10, 10);
    SpinSetBuddyText(0, 7, &spin);
    EXPECT_EQ(GetSpinBuddy(&spin)->text(), QString("7"));
    SpinSetBuddyText(0, -4, &spin);
    EXPECT_EQ(spin.value(), -4);
    SpinSetBuddyText(0, 3, nullptr);
    EXPECT_EQ(GetSpinBuddy(nullptr), nullptr);
}

struct RecordingButton {
    bool flat = false;
    bool flatRepaint = true;
    std::vector<std::pair<int, Color>> colours;
    bool anyRepaint = false;
    int SetFlat(bool f, bool repaint) {
        flat = f;
        flatRepaint = repaint;
        return 0;
    }
    int SetColor(int index, Color colour, bool repaint) {
        colours.emplace_back(index, colour);
        anyRepaint = anyRepaint || repaint;
        return 0;
    }
};

TEST(ControlHelpersTest, DefaultButtonColours) {
    RecordingButton button;
    SetDefaultButtonColours(button);
    EXPECT_TRUE(button.flat);
    EXPECT_FALSE(button.flatRepaint);
    EXPECT_FALSE(button.anyRepaint);
    const std::vector<std::pair<int, Color>> expected = {
        {0, 0x000000}, {1, 0xFFFFFF}, {2, 0xFFFFFF}, {3, 0x000000}, {4, 0xFFFFFF}, {5, 0x000000}};
    EXPECT_EQ(button.colours, expected);
}

} // namespace
