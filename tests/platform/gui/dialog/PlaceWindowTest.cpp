/*
 * Checks how a dialog hands a template control's id, rectangle and focus-chain position to a
 * window the caller created, and which windows or ids it refuses. The fixture builds a fresh
 * modeless dialog from a three-control template for each placement test. The last test gives the
 * same template to a property sheet page and records the messages the sheet sends its callback,
 * then compares with a sheet that has none.
 */
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "platform/os/Screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <vector>

// A window of the program in a template's place (a list control at a ListView place), and the
// sheet's callback that decides its tabs.
namespace {

constexpr int kPlace = 1011;
// The list place sits between two edits so that its neighbours on both sides of the focus chain
// can be checked.
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::Edit, 1001, 0, nullptr, plat::DlgRect(4, 4, 100, 12), 0},
    {plat::ControlKind::ListView, kPlace, 0, nullptr, plat::DlgRect(4, 20, 120, 60), 0},
    {plat::ControlKind::Edit, 1002, 0, nullptr, plat::DlgRect(4, 84, 100, 12), 0},
};
constexpr plat::DialogTemplate kTemplate{9501, 0, L"Place", 160, 110, kControls};

class PlaceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // dlg is constructed with only the template's id before SetUp runs, so the template has to
        // be registered before CreateModeless.
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kTemplate);
        ASSERT_TRUE(dlg.CreateModeless());
    }
    void TearDown() override {
        dlg.Destroy();
        // No event loop runs here, so widgets queued with deleteLater are freed only by this
        // explicit dispatch.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    plat::Dialog dlg{9501, nullptr};
};

TEST_F(PlaceWindowTest, TheWindowTakesThePlaceItsIdAndItsTurnInTheTabOrder) {
    // Read before the swap, because afterwards the same id refers to the new window.
    const ScreenRect place = dlg.GetItemRect(kPlace);
    plat::Window list;
    // Starts at 10 by 10 in the corner, so matching the place's rectangle later shows that
    // PlaceWindow moved and resized it.
    ASSERT_TRUE(list.Create(&dlg, ScreenRect{0, 0, 10, 10}, kPlace));
    ASSERT_TRUE(dlg.PlaceWindow(kPlace, list));
    EXPECT_EQ(dlg.GetDlgItem(kPlace), list.Widget());
    EXPECT_EQ(dlg.ItemId(list.Widget()), kPlace);
    const ScreenRect now = dlg.GetItemRect(kPlace);
    EXPECT_EQ(now.left, place.left);
    EXPECT_EQ(now.top, place.top);
    EXPECT_EQ(now.Width(), place.Width());
    EXPECT_EQ(now.Height(), place.Height());
    EXPECT_EQ(dlg.GetItem<QLineEdit>(1001)->nextInFocusChain(), list.Widget());
    EXPECT_EQ(list.Widget()->nextInFocusChain(), dlg.GetDlgItem(1002));
    // By id like any control; the window's own handle still works.
    EXPECT_TRUE(dlg.ShowItem(kPlace, false));
    EXPECT_FALSE(list.IsVisible());
    EXPECT_TRUE(dlg.MoveItem(kPlace, ScreenRect{2, 3, 52, 43}));
    // The width is right minus left: 52 - 2 = 50.
    EXPECT_EQ(list.GetClientRect().Width(), 50);
    // Placing it again changes nothing; the dialog's end destroys the window, not the object.
    EXPECT_TRUE(dlg.PlaceWindow(kPlace, list));
    dlg.Destroy();
    EXPECT_FALSE(list.IsCreated());
}

TEST_F(PlaceWindowTest, OnlyAChildOfTheDialogTakesAKnownPlace) {
    plat::Window stranger;
    ASSERT_TRUE(stranger.Create(nullptr, ScreenRect{0, 0, 10, 10}));
    EXPECT_FALSE(dlg.PlaceWindow(kPlace, stranger));
    plat::Window child;
    ASSERT_TRUE(child.Create(&dlg, ScreenRect{0, 0, 10, 10}, 1200));
    // The child does carry id 1200, but the template has no control with that id, so there is no
    // place to take.
    EXPECT_FALSE(dlg.PlaceWindow(1200, child));
    EXPECT_FALSE(dlg.PlaceWindow(plat::IDC_STATIC, child));
    plat::Window unmade;
    EXPECT_FALSE(dlg.PlaceWindow(kPlace, unmade));
    EXPECT_NE(dlg.GetDlgItem(kPlace), child.Widget());
}

std::vector<int> g_asked;
// Answers the version query with the classic style and everything else with 0. The tab widget is
// touched only on the initialized message.
int Classic(plat::PropertySheet& sheet, int message) {
    g_asked.push_back(message);
    if (message == plat::kSheetInitialized) {
        sheet.Tabs()->setTabPosition(QTabWidget::West);
    }
    return message == plat::kSheetGetVersion ? plat::kSheetStyleClassic : 0;
}

TEST(PropertySheetCallbackTest, IsAskedForTheStyleThenPlacesTheTabs) {
    plat::Screen::Reset();
    plat::PropertyPage page(&kTemplate);
    plat::PropertySheet sheet(L"Sheet", nullptr, 0, false);
    sheet.AddPage(&page);
    sheet.SetCallback(&Classic);
    g_asked.clear();
    ASSERT_TRUE(sheet.CreateModeless());
    // Comparing the whole vector also fails on a repeated, extra or reordered message.
    EXPECT_EQ(g_asked, (std::vector<int>{plat::kSheetGetVersion, plat::kSheetInitialized}));
    EXPECT_FALSE(sheet.Tabs()->documentMode()); // classic, though its tabs are not on top
    EXPECT_EQ(sheet.Tabs()->tabPosition(), QTabWidget::West);
    sheet.Destroy();
    // Without a callback the tabs follow the sheet's own choice.
    plat::PropertySheet plain(L"Sheet", nullptr, 0, false);
    // The page is reused after the first sheet is destroyed; being declared before both sheets, it
    // outlives them.
    plain.AddPage(&page);
    ASSERT_TRUE(plain.CreateModeless());
    EXPECT_TRUE(plain.Tabs()->documentMode());
    EXPECT_EQ(plain.Tabs()->tabPosition(), QTabWidget::South);
    plain.Destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
