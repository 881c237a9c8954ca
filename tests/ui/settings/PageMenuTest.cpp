/*
 * Tests the page that edits the user menu, a list of action numbers in settings.system.menu. A
 * test fills that list, opens the page, changes the rows by button, action dialog or mouse, and
 * mostly ends with OK. An accepted OK writes the rows back in their order, sets the menu change
 * bit and asks for a new menu through SettingsApplyLinks, where the fixture installs a counter. A
 * menu lacking its Exit entry is turned down with a message and leaves the settings as they were.
 * The images are made with the whole settings sheet instead of the page alone.
 */
#include "ui/settings/PageMenu.h"

#include "config/commands/MenuActionTable.h"
#include "config/settings/SettingsApplyLinks.h"
#include "ui/lists/MenuListCtrl.h"
#include "ui/settings/DlgSettings.h"

#include "SettingsSheetFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

// The menu page over the live settings' user menu, with the real menu list and the real
// action dialog on top of it.

namespace {

using P = CPageMenu;

constexpr int kSettingsEntry = 29001;
constexpr int kDisplayEntry = 29021;
constexpr int kWindEntry = 29024;
constexpr int kExitEntry = 29029;

struct MenuLinks : SettingsApplyLinks {
    int menuBuilds = 0;
    void RebuildUserMenu() override { ++menuBuilds; }
};

class PageMenuTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        settings.system.menu = {kSettingsEntry, kDisplayEntry, kWindEntry, kExitEntry};
    }

    static std::vector<std::uintptr_t> Entries(const CMenuListCtrl& list) {
        std::vector<std::uintptr_t> entries;
        for (int r = 0; r < list.GetItemCount(); ++r) {
            entries.push_back(list.GetItemData(r));
        }
        return entries;
    }
    // Row -1 means all rows, as in the Windows list control, so the old selection is cleared
    // before the new one is set. The buttons go by the selection mark, which is separate from the
    // selected state and must be set as well.
    static void Mark(CMenuListCtrl& list, int row) {
        list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetSelectionMark(row);
    }
    static QPoint RowCentre(const CMenuListCtrl& list, int row) {
        ScreenRect rect;
        EXPECT_TRUE(list.GetItemRect(row, rect));
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // held is the button state after the event, as Qt expects it: LeftButton for the press and the
    // moves, NoButton for the release.
    static void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        QCoreApplication::processEvents();
    }

    // The menu action rows in the action dialog, after "<no action>".
    static int ActionRow(int textId) {
        const auto actions = MenuActions();
        for (std::size_t i = 0; i < actions.size(); ++i) {
            if (actions[i].textId == textId) {
                return static_cast<int>(i) + 1;
            }
        }
        // An action not in the table gives 0, the row of "<no action>"; index i in the table is
        // row i + 1.
        return 0;
    }

    // links must stand before useLinks: members are destroyed in reverse order, so the
    // installation ends while the object it refers to still exists.
    MenuLinks links;
    ScopedInstall<SettingsApplyLinks> useLinks{links};
};

TEST_F(PageMenuTest, ListsTheMenuWithTheFirstEntrySelected) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        EXPECT_EQ(page.Title(), L"Menu");
        const CMenuListCtrl& list = page.List();
        EXPECT_EQ(Entries(list), (std::vector<std::uintptr_t>{kSettingsEntry, kDisplayEntry,
                                                              kWindEntry, kExitEntry}));
        EXPECT_EQ(list.GetItemText(3, 0), L"Exit");
        EXPECT_EQ(list.GetSelectionMark(), 0);
        EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    });
}

// The buttons act at the selection mark; OK stores the new order and builds the menu anew.
TEST_F(PageMenuTest, TheButtonsEditTheMenuAndOkStoresIt) {
    struct Case {
        int mark;
        int button;
        std::vector<std::int32_t> stored;
    };
    // Up on the first row and Down on the last change nothing, yet OK still stores the menu and
    // asks for one rebuild. Insert puts a row with action 0 before the marked one, so mark 1 gives
    // 0 at index 1 and moves 29021 to index 2.
    const std::vector<Case> cases = {
        {0, P::kUpId, {kSettingsEntry, kDisplayEntry, kWindEntry, kExitEntry}},
        {3, P::kDownId, {kSettingsEntry, kDisplayEntry, kWindEntry, kExitEntry}},
        {1, P::kDownId, {kSettingsEntry, kWindEntry, kDisplayEntry, kExitEntry}},
        {3, P::kUpId, {kSettingsEntry, kDisplayEntry, kExitEntry, kWindEntry}},
        {2, P::kDeleteId, {kSettingsEntry, kDisplayEntry, kExitEntry}},
        {1, P::kInsertId, {kSettingsEntry, 0, kDisplayEntry, kWindEntry, kExitEntry}},
    };
    for (const Case& c : cases) {
        settings.system.menu = {kSettingsEntry, kDisplayEntry, kWindEntry, kExitEntry};
        ClearSettingsChanges();
        links.menuBuilds = 0;
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            Mark(page.List(), c.mark);
            Click(page, c.button);
            PressOk(sheet);
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(settings.system.menu, c.stored) << c.mark << " " << c.button;
        EXPECT_EQ(GetSettingsChanges(), SettingsChange::kMenu);
        EXPECT_EQ(links.menuBuilds, 1);
    }
}

// Without its Exit entry the menu is refused as a whole, and says why.
TEST_F(PageMenuTest, AMenuWithoutExitIsNotStored) {
    const std::vector<std::int32_t> before = settings.system.menu;
    P page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        Mark(page.List(), 3);
        Click(page, P::kDeleteId);
        // This second edit would be valid by itself; it shows that the refusal covers the
        // reordering too, not just the deleted row.
        Mark(page.List(), 0);
        Click(page, P::kDownId);
        EXPECT_EQ(page.List().GetItemCount(), 3);
        PressOk(sheet);
    });
    // The sheet closes all the same: the message is the page's only answer.
    EXPECT_EQ(result, plat::IDOK);
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Settings and Exit actions must be on the menu!");
    EXPECT_EQ(settings.system.menu, before);
    EXPECT_EQ(GetSettingsChanges(), 0u);
    EXPECT_EQ(links.menuBuilds, 0);
}

TEST_F(PageMenuTest, EditGivesTheEntryTheChosenAction) {
    for (const bool ok : {false, true}) {
        P page;
        RunPage(page, [&](CZelPropSheet&) {
            CMenuListCtrl& list = page.List();
            Mark(list, 1);
            bool shown = false;
            // Set up before the click on Edit, which does not return until the dialog closes. The
            // title is checked because the sheet can be the active modal window at first.
            test::When(
                [] {
                    QWidget* modal = QApplication::activeModalWidget();
                    return modal != nullptr && modal->isVisible() &&
                           modal->windowTitle() == QStringLiteral("Select action");
                },
                [&shown, ok] {
                    QCoreApplication::processEvents();
                    shown = true;
                    QWidget* focus = QApplication::focusWidget();
                    ASSERT_NE(focus, nullptr);
                    // Home goes to row 0, "<no action>", whatever was selected, so ActionRow()
                    // presses of Down land on the wanted action.
                    QTest::keyClick(focus, Qt::Key_Home);
                    for (int i = 0; i < ActionRow(kWindEntry); ++i) {
                        QTest::keyClick(focus, Qt::Key_Down);
                    }
                    QTest::keyClick(focus, ok ? Qt::Key_Return : Qt::Key_Escape);
                });
            Click(page, P::kEditId);
            // In the cancelled round the checks below would hold even if no dialog had come up, so
            // its appearance is checked separately.
            EXPECT_TRUE(shown);
            const int entry = ok ? kWindEntry : kDisplayEntry;
            EXPECT_EQ(list.GetItemData(1), static_cast<std::uintptr_t>(entry));
            EXPECT_EQ(list.GetItemText(1, 0), ok ? L"Wind" : L"Display options");
            EXPECT_EQ(list.GetItemImage(1), CMenuListCtrl::IconOf(entry));
        });
    }
}

// A row dragged onto another moves there.
TEST_F(PageMenuTest, DraggingARowMovesIt) {
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        CMenuListCtrl& list = page.List();
        QWidget* widget = list.Widget();
        const QPoint from = RowCentre(list, 0);
        const QPoint to = RowCentre(list, 2);
        SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The first move goes two pixels past kBeginDragPixels to start the drag, which
        // GetDragSource() confirms before the mouse goes on to the target.
        SendMouse(widget, QEvent::MouseMove, from + QPoint(0, CZelListCtrl::kBeginDragPixels + 2),
                  Qt::LeftButton);
        EXPECT_EQ(list.GetDragSource(), 0);
        SendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
        // The dragged row ends at the target's index: 29001 goes from 0 to 2, and the two rows
        // passed move up by one.
        EXPECT_EQ(Entries(list), (std::vector<std::uintptr_t>{kDisplayEntry, kWindEntry,
                                                              kSettingsEntry, kExitEntry}));
        PressOk(sheet);
    });
    EXPECT_EQ(settings.system.menu,
              (std::vector<std::int32_t>{kDisplayEntry, kWindEntry, kSettingsEntry, kExitEntry}));
}

TEST_F(PageMenuTest, SnapshotsOfTheSheetOnTheMenuPage) {
    // The images show the default menu, not the fixture's four entries.
    settings.system.menu.assign(CSettings::DefaultMenu().begin(), CSettings::DefaultMenu().end());
    AtEachScreen([&](const test::SheetScreen& screen) {
        CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageMenu);
        Run(sheet, [&] {
            ASSERT_EQ(sheet.GetActivePage()->Title(), L"Menu");
            Snapshot(sheet, std::string("PageMenu_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace
