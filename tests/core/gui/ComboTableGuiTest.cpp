// ctest-labels: locale
#include "core/gui/ComboTableGui.h"
#include "core/geo/Units.h"
#include "core/gui/UnitsGui.h"
#include "core/text/ComboTable.h"
#include "core/text/LoadStr.h"
#include "core/text/StrList.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr ComboTableRow kParity[] = {
    {0, 45268, L"Even", 69}, {1, 45269, L"Odd", 79},   {2, 45270, L"None", 78},
    {3, 45271, L"Mark", 77}, {4, 45272, L"Space", 83}, kComboTableEnd,
};
constexpr ComboTableRow kAltitude[] = {{0, 0, L"m", 1.0}, {1, 0, L"ft", 3.2808399}, kComboTableEnd};
constexpr ComboTableRow kEqual[] = {{0, 0, L"two", 2.0}, {1, 0, L"four", 4.0}, kComboTableEnd};

struct Combo {
    explicit Combo(bool editable) { box.setEditable(editable); }
    QComboBox box;
    plat::ComboBox Get() { return plat::ComboBox(&box); }
};

TEST(ComboTableGuiTest, FillTableSelectsTheRowByTextAndKeepsIdsAsItemData) {
    // The shown texts come from the string table; the lookup uses the default texts.
    SetStringTable(StringTable{{45270, L"Keine"}});
    Combo c(false);
    int index = 99;
    ComboFillTable(kParity, c.Get(), L"none", index, true);
    EXPECT_EQ(index, 2);
    ASSERT_EQ(c.box.count(), 5);
    EXPECT_EQ(c.box.itemText(2).toStdWString(), L"Keine");
    EXPECT_EQ(c.box.itemText(0).toStdWString(), L"Even");
    EXPECT_EQ(ComboItemData(kParity, c.Get(), 4), 4);
    EXPECT_STREQ(ComboItemText(kParity, c.Get(), 2), L"None");
    ClearStringTable();

    ComboFillTable(kParity, c.Get(), L"NONE", index, true);
    EXPECT_EQ(index, 2);
    ComboFillTable(kParity, c.Get(), L"Parity", index, true);
    EXPECT_EQ(index, -1);
    ComboFillTable(kParity, c.Get(), nullptr, index, true);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(c.box.count(), 5);

    // Without reset the rows follow what the box holds, and the index counts those entries.
    ComboFillTable(kAltitude, c.Get(), L"ft", index, false);
    EXPECT_EQ(c.box.count(), 7);
    EXPECT_EQ(index, 6);
    EXPECT_EQ(ComboItemData(kAltitude, c.Get(), 6), 1);
    EXPECT_STREQ(ComboItemText(kAltitude, c.Get(), 6), L"ft");

    // A null table changes nothing.
    index = 42;
    ComboFillTable(nullptr, c.Get(), L"x", index, true);
    EXPECT_EQ(index, 42);
    EXPECT_EQ(c.box.count(), 7);
    // Entries that do not exist: data 0, the text of the first row; no table: none.
    EXPECT_EQ(ComboItemData(kParity, c.Get(), 99), 0);
    EXPECT_EQ(ComboItemData(kParity, c.Get(), -1), 0);
    EXPECT_EQ(ComboItemData(nullptr, c.Get(), 0), 0);
    EXPECT_STREQ(ComboItemText(kParity, c.Get(), 99), L"Even");
    EXPECT_EQ(ComboItemText(nullptr, c.Get(), 0), nullptr);
    // Item data naming a row the table does not have gives no text rather than a wild read.
    c.Get().SetItemData(0, 40);
    EXPECT_EQ(ComboItemText(kParity, c.Get(), 0), nullptr);
}

TEST(ComboTableGuiTest, FillNearestSelectsTheClosestValue) {
    Combo c(false);
    int index = -5;
    ComboFillNearest(kAltitude, c.Get(), 3.0, index, true);
    EXPECT_EQ(index, 1);
    ComboFillNearest(kEqual, c.Get(), 3.0, index, true);
    EXPECT_EQ(index, 0); // equally near: the first
    ComboFillNearest(kAltitude, c.Get(), 5e6, index, true);
    EXPECT_EQ(index, -1); // too far from every row
    ComboFillNearest(kAltitude, c.Get(), 1.0, index, false);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(c.box.count(), 4);

    // A sorted box puts the rows in order of their texts: the index is where the row went.
    Combo sorted(false);
    sorted.Get().SetSorted(true);
    ComboFillTable(kParity, sorted.Get(), L"Mark", index, true);
    EXPECT_EQ(sorted.box.itemText(index).toStdWString(), L"Mark");
    EXPECT_EQ(ComboItemData(kParity, sorted.Get(), index), 3);
    ComboFillNearest(kParity, sorted.Get(), 79.0, index, true);
    EXPECT_STREQ(ComboItemText(kParity, sorted.Get(), index), L"Odd");
}

TEST(ComboTableGuiTest, HistoryCombosFillFromTheirLists) {
    CStrList history;
    history.Add(L"Alpha");
    history.Add(L"Bravo");

    Combo list(false);
    list.Get().AddString(L"kept");
    HistoryFillComboSelect(history, list.Get(), L"missing");
    EXPECT_EQ(list.box.count(), 3); // appended, not emptied
    EXPECT_EQ(list.box.currentIndex(), 0);
    HistoryFillCombo(history, list.Get());
    EXPECT_EQ(list.box.count(), 2);
    EXPECT_EQ(list.box.currentText().toStdWString(), L"Alpha");

    Combo fresh(false);
    HistoryFillComboSelect(history, fresh.Get(), L"bravo");
    EXPECT_EQ(fresh.box.currentIndex(), 1);
    Combo empty(false);
    HistoryFillComboSelect(CStrList(), empty.Get(), L"x");
    EXPECT_EQ(empty.box.currentIndex(), -1);

    Combo edit(true);
    HistoryFillComboSelect(history, edit.Get(), L"new name");
    EXPECT_EQ(edit.box.currentIndex(), -1);
    EXPECT_EQ(edit.box.currentText().toStdWString(), L"new name");
    edit.Get().ResetContent();
    HistoryFillComboSelect(history, edit.Get(), L"Bravo");
    EXPECT_EQ(edit.box.currentIndex(), 1);
    EXPECT_EQ(edit.box.currentText().toStdWString(), L"Bravo");
    HistoryFillCombo(history, edit.Get());
    EXPECT_EQ(edit.box.count(), 2);
    EXPECT_EQ(edit.box.currentText().toStdWString(), L"Alpha");
    HistoryFillCombo(CStrList(), edit.Get());
    EXPECT_EQ(edit.box.count(), 0);
    EXPECT_EQ(edit.box.currentText().toStdWString(), L"");
}

TEST(ComboTableGuiTest, HistoryTakesAWindowsText) {
    CStrList history;
    history.Add(L"Old");
    QLineEdit field;
    field.setText(QStringLiteral("  Pilot\t"));
    HistoryAddWindowText(history, &field, true);
    HistoryAddWindowText(history, &field, false);
    ASSERT_EQ(history.GetCount(), 3);
    EXPECT_EQ(history.GetAt(0), L"  Pilot\t");
    EXPECT_EQ(history.GetAt(1), L"Pilot");
    field.setText(QStringLiteral("   "));
    HistoryAddWindowText(history, &field, true); // empty after trimming: ignored
    HistoryAddWindowText(history, nullptr, true);
    EXPECT_EQ(history.GetCount(), 3);
    Combo combo(true);
    combo.box.setEditText(QStringLiteral("old"));
    HistoryAddWindowText(history, &combo.box, true);
    EXPECT_EQ(history.GetCount(), 3); // "old" replaced "Old"
    EXPECT_EQ(history.GetAt(0), L"old");
}

class Plain : public plat::Window {
public:
    ~Plain() override { Destroy(); }
};

TEST(ComboTableGuiTest, PostMessageOnceLeavesOneCopyQueued) {
    Plain w;
    Plain other;
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    ASSERT_TRUE(other.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    const std::uint32_t msg = plat::WM_USER + 10;
    for (int i = 0; i < 3; ++i) {
        plat::PostMessage(w.Handle(), msg, static_cast<plat::WParam>(i), 0);
    }
    plat::PostMessage(w.Handle(), msg + 1, 0, 0);
    plat::PostMessage(other.Handle(), msg, 5, 0);
    EXPECT_TRUE(PostMessageOnce(w.Handle(), msg, 9, 10));

    auto& queue = plat::MessageQueue::Instance();
    EXPECT_EQ(queue.Count(w.Handle(), msg, msg), 1u);
    EXPECT_EQ(queue.Count(w.Handle(), msg + 1, msg + 1), 1u);
    EXPECT_EQ(queue.Count(other.Handle(), msg, msg), 1u);
    plat::Message m;
    ASSERT_TRUE(plat::PeekMessage(m, w.Handle(), msg, msg, false));
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_EQ(m.lParam, 10);

    const plat::WindowHandle gone = w.Handle();
    w.Destroy();
    EXPECT_FALSE(PostMessageOnce(gone, msg, 0, 0));
    EXPECT_FALSE(PostMessageOnce(plat::kNoWindow, msg, 0, 0));
    EXPECT_EQ(queue.Count(other.Handle(), msg, msg), 1u); // another window's copy stays
    queue.RemoveAll(other.Handle());
}

TEST(ComboTableGuiTest, DestroyOwnWindowsOfClassClosesOnlyThatClass) {
    Plain reference;
    ASSERT_TRUE(reference.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    Plain hidden;
    ASSERT_TRUE(hidden.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, true));
    hidden.Widget()->setObjectName(QStringLiteral("ZelStray"));
    QWidget stray;
    stray.setObjectName(QStringLiteral("zelstray"));
    stray.show();
    QWidget keep;
    keep.setObjectName(QStringLiteral("ZelKeep"));
    keep.show();

    EXPECT_EQ(DestroyOwnWindowsOfClass(&reference, nullptr), 0); // "OLEAUT32": none here
    EXPECT_EQ(DestroyOwnWindowsOfClass(nullptr, L"ZelStray"), 0);
    EXPECT_EQ(DestroyOwnWindowsOfClass(&reference, L"ZELSTRAY"), 2);
    EXPECT_FALSE(hidden.IsCreated()); // a program window closes as its close box would
    EXPECT_FALSE(stray.isVisible());
    EXPECT_TRUE(keep.isVisible());
    EXPECT_TRUE(reference.IsCreated());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

constexpr plat::DlgControl kEditControls[] = {
    {plat::ControlKind::Edit, 1001, 0, nullptr, plat::DlgCell(0, 0, 4), 0},
    {plat::ControlKind::Edit, 1002, 0, nullptr, plat::DlgCell(1, 0, 4), 0},
    {plat::ControlKind::ComboDropList, 1003, 0, nullptr, plat::DlgCell(2, 0, 4), 0},
};
constexpr plat::DialogTemplate kEditTemplate{9200, 0, L"Values", 160, 60, kEditControls};

class UnitsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUnits(UnitConfig::Metric());
        plat::RegisterDialogTemplate(kEditTemplate);
        ASSERT_TRUE(dlg.CreateModeless());
    }
    void TearDown() override {
        dlg.Destroy();
        SetUnits(UnitConfig::Metric());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    plat::Dialog dlg{kEditTemplate.id};
};

TEST_F(UnitsGuiTest, AnglesAndDistancesAreReadFromEditFields) {
    double radians = 0.0;
    dlg.SetItemText(1001, L"90°");
    ASSERT_TRUE(GetAngleFromEdit(dlg, 1001, radians));
    EXPECT_NEAR(radians, M_PI / 2, 1e-12);
    dlg.SetItemText(1001, L"45");
    ASSERT_TRUE(GetAngleFromEdit(dlg, 1001, radians));
    EXPECT_NEAR(radians, M_PI / 4, 1e-12);

    std::int32_t meters = 0;
    struct Case {
        const wchar_t* text;
        std::int32_t meters;
    };
    for (const Case& c : {Case{L"1.5 km", 1500}, Case{L"3", 3000}, Case{L"0.0005", 1},
                          Case{L"5 NM", 9266}, Case{L"100 m", 100}, Case{L"", 0}}) {
        dlg.SetItemText(1002, c.text);
        ASSERT_TRUE(GetDistanceFromEdit(dlg, 1002, meters)) << c.text;
        EXPECT_EQ(meters, c.meters) << c.text;
    }
}

TEST_F(UnitsGuiTest, ATextWithoutDigitsIsRefusedAndTakesTheFocusBack) {
    dlg.GotoDlgCtrl(1001);
    dlg.SetItemText(1002, L"abc");
    std::int32_t meters = 77;
    EXPECT_FALSE(GetDistanceFromEdit(dlg, 1002, meters));
    EXPECT_EQ(meters, 77);
    EXPECT_EQ(dlg.FocusedItem(), 1002);

    dlg.GotoDlgCtrl(1002);
    dlg.SetItemText(1001, L"north");
    double radians = 1.0;
    EXPECT_FALSE(GetAngleFromEdit(dlg, 1001, radians));
    EXPECT_EQ(radians, 1.0);
    EXPECT_EQ(dlg.FocusedItem(), 1001);

    // A distance beyond the range of whole metres is refused too.
    dlg.SetItemText(1002, L"99999999 km");
    EXPECT_FALSE(GetDistanceFromEdit(dlg, 1002, meters));
    EXPECT_EQ(meters, 77);
}

TEST_F(UnitsGuiTest, ZoomLimitsFillInTheDistanceUnitAndGiveTheSelectedWidth) {
    plat::ComboBox combo = dlg.GetCombo(1003);
    int index = -5;
    ComboFillZoomLimits(combo, 10000.0, index, true);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(combo.GetCount(), 12);
    EXPECT_EQ(combo.GetCurSel(), 4);
    EXPECT_EQ(combo.GetLBText(4), L"10km");
    EXPECT_EQ(combo.GetLBText(0), L"never");
    EXPECT_EQ(combo.GetItemData(11), 11);
    EXPECT_DOUBLE_EQ(GetComboZoomLimit(combo), 10000.0);
    combo.SetCurSel(11);
    EXPECT_DOUBLE_EQ(GetComboZoomLimit(combo), 999999000.0);
    combo.SetCurSel(-1);
    EXPECT_DOUBLE_EQ(GetComboZoomLimit(combo), 0.0); // no selection: "never"

    // After a unit change the labels are rebuilt in the new unit.
    SetUnits(UnitConfig::UsCustomary());
    ComboFillZoomLimits(combo, 1609.343 * 20, index, true);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(combo.GetLBText(5), L"20ml");
    EXPECT_NEAR(GetComboZoomLimit(combo), 1609.343 * 20, 1e-6);
    SetUnits(UnitConfig::Metric());
    GetScaleIndex(true, 0.0, index);
}

} // namespace
