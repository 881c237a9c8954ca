/*
 * Runs the commands page with its real key list and action dialog, and checks both the rows shown
 * and the key assignments stored by OK. SetUp puts two keys into the settings and builds the
 * command table from them; a test then taps rows and clicks buttons inside a running sheet. The
 * action dialog is modal, so what is done in it must be arranged with WhenActionDialog before the
 * click that opens it. Message boxes are answered and recorded by the fixture's boxes, and command
 * bar rebuilds are counted by the installed links.
 */
#include "ui/settings/PageCommands.h"

#include "config/commands/CommandDef.h"
#include "config/commands/CommandTables.h"
#include "config/settings/SettingsApplyLinks.h"
#include "ui/lists/CmdListCtrl.h"
#include "ui/settings/DlgSettings.h"

#include "SettingsSheetFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

// The commands page over the live settings' key assignments, with the real key list and the
// real action dialog on top of it.

namespace {

using P = CPageCommands;

constexpr int kWind = 30308;
constexpr int kSettings = 30316;
constexpr int kTask = 30311;
// The device's buttons that have names: Up, Down, Left, Right, Enter and the five tool buttons.
constexpr int kNamedButtons = 10;

// Stands in for the program's apply links and counts the requests to rebuild the command bar, so a
// test can tell a stored change from a cancelled one.
struct CommandBarLinks : SettingsApplyLinks {
    int commandBarBuilds = 0;
    void UpdateCommandBar() override { ++commandBarBuilds; }
};

// The list shows the ten named buttons in rows 0 to 9 and the added keys after them, so A starts
// in row 10 and B in row 11. The stored assignments keep that order, with the entries for the keys
// at the end.
class PageCommandsTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        // Two keys the pilot added: A runs "Wind", B "Settings"; the buttons keep their own.
        settings.command.assignments = {kWind, kSettings};
        settings.command.kbdMap = {L'A', L'B'};
        // The table is built from the settings, so this has to follow the two assignments above.
        CommandTables().BuildCommandTable(&settings);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the table goes before the base fixture is torn down.
        CommandTables().FreeCommandTable();
        test::SettingsSheetFixture::TearDown();
    }

    // The row of the action list that shows the user action (row 0 is "<no action>").
    static int ActionRow(int action) {
        const auto list = NormalCommandList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].id == action) {
                return static_cast<int>(i) + 1;
            }
        }
        // An action that is not in the list falls back to row 0, which is "<no action>".
        return 0;
    }

    // What the pilot does in the action dialog once it shows: pick an action (none: leave the
    // one it opened on), type a key (null: leave the field), then OK or Cancel.
    struct Choice {
        int action = -1;
        const wchar_t* key = nullptr;
        bool ok = true;
    };
    // Waits for the dialog by its title and then works it from the keyboard. Call it before the
    // click that opens the dialog, because that click does not return until the dialog has closed.
    void WhenActionDialog(Choice choice) {
        // Cleared here so that the flag tells about this dialog and not one from an earlier call.
        m_dialogShown = false;
        test::When(
            [] {
                QWidget* modal = QApplication::activeModalWidget();
                // The title is compared because the settings sheet can itself be the active modal
                // widget.
                return modal != nullptr && modal->isVisible() &&
                       modal->windowTitle() == QStringLiteral("Select action");
            },
            [this, choice] {
                QCoreApplication::processEvents();
                // Set before the assertions below, so the flag records that the dialog came up
                // even if a later step fails.
                m_dialogShown = true;
                QWidget* dialog = QApplication::activeModalWidget();
                // The dialog is expected to open with the focus on its action list; the keys below
                // go to that widget.
                QWidget* list = QApplication::focusWidget();
                ASSERT_NE(list, nullptr);
                if (choice.action >= 0) {
                    // Home gives a known start at row 0 whatever action was selected, so the
                    // number of Down presses equals the row wanted.
                    QTest::keyClick(list, Qt::Key_Home);
                    for (int i = 0; i < ActionRow(choice.action); ++i) {
                        QTest::keyClick(list, Qt::Key_Down);
                    }
                }
                if (choice.key != nullptr) {
                    auto* edit = dialog->findChild<QLineEdit*>();
                    ASSERT_NE(edit, nullptr);
                    edit->setText(QString::fromWCharArray(choice.key));
                }
                // Sent to the list even after the key field was filled, so the dialog is closed by
                // Return or Escape from there.
                QTest::keyClick(list, choice.ok ? Qt::Key_Return : Qt::Key_Escape);
            });
    }

    // A tap on a row of the list.
    static void Tap(CCmdListCtrl& list, int row) {
        // Scrolls the row into view first; otherwise its rectangle could lie outside the part of
        // the widget that can be clicked.
        list.EnsureVisible(row);
        ScreenRect rect;
        ASSERT_TRUE(list.GetItemRect(row, rect));
        QTest::mouseClick(list.Widget(), Qt::LeftButton, {},
                          QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
        QCoreApplication::processEvents();
    }
    static bool Enabled(const P& page, int id) { return page.GetDlgItem(id)->isEnabled(); }

    // Holds the shown texts together with the action and key code behind them, so comparing two
    // lists also catches a row whose text and data no longer agree.
    struct Row {
        std::wstring key;
        std::wstring action;
        int actionId;
        int code;
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> Rows(const CCmdListCtrl& list) {
        std::vector<Row> rows;
        for (int r = 0; r < list.GetItemCount(); ++r) {
            rows.push_back(Row{list.GetItemText(r, 0), list.GetItemText(r, 1), list.GetRowAction(r),
                               list.GetRowParam(r)});
        }
        return rows;
    }

    CommandBarLinks links;
    // Refers to the member above, so the order of the two matters: members are destroyed in
    // reverse, and links therefore outlives its installation.
    ScopedInstall<SettingsApplyLinks> useLinks{links};
    bool m_dialogShown = false;
};

TEST_F(PageCommandsTest, ListsTheButtonsAndKeysWithTheFirstRowSelected) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        EXPECT_EQ(page.Title(), L"Commands");
        const CCmdListCtrl& list = page.List();
        // Ten buttons and the two keys from SetUp make twelve rows.
        ASSERT_EQ(list.GetItemCount(), kNamedButtons + 2);
        EXPECT_EQ(list.GetSelectionMark(), 0);
        EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(list.GetItemText(kNamedButtons, 0), L"Key: A");
        EXPECT_EQ(list.GetItemText(kNamedButtons, 1), L"Wind");
        // A key's row carries its character code as the row parameter; a button's row carries 0.
        EXPECT_EQ(list.GetRowParam(kNamedButtons + 1), L'B');
    });
}

// "Delete" follows the row tapped: only a key the pilot added can go, never a button.
TEST_F(PageCommandsTest, OnlyARowWithAKeyCanBeDeleted) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        CCmdListCtrl& list = page.List();
        // The sheet opens on row 0, which is a button, so there is nothing to delete yet.
        EXPECT_FALSE(Enabled(page, P::kDeleteId));
        struct Case {
            int row;
            bool enabled;
        };
        // Keys and buttons alternate, so the enabled state has to change with every tap. Rows 9
        // and 10 are the two sides of the border between buttons and keys.
        for (const Case c : {Case{kNamedButtons, true}, Case{3, false},
                             Case{kNamedButtons + 1, true}, Case{kNamedButtons - 1, false}}) {
            Tap(list, c.row);
            EXPECT_EQ(list.GetSelectionMark(), c.row);
            EXPECT_EQ(Enabled(page, P::kDeleteId), c.enabled) << c.row;
        }
        // A button's row stays whatever reaches the page.
        const std::vector<Row> before = Rows(list);
        // Sends the command straight to the page, past the disabled button. Row 9, a button, is
        // still selected, so the list must stay as it is and no question may appear.
        page.Send(plat::WM_COMMAND, plat::MakeWParam(P::kDeleteId, plat::BN_CLICKED), 0);
        EXPECT_EQ(Rows(list), before);
        EXPECT_TRUE(boxes.ShownBoxes().empty());
    });
}

TEST_F(PageCommandsTest, DeletingAKeyAsksFirst) {
    // The No round has to come first: it stores both keys again, so the Yes round still starts
    // with A and B.
    for (const int answer : {plat::IDNO, plat::IDYES}) {
        boxes.Clear();
        // The answer must be waiting before the click, because the question comes up while the
        // click is being handled.
        boxes.QueueAnswer(answer);
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            CCmdListCtrl& list = page.List();
            Tap(list, kNamedButtons);
            Click(page, P::kDeleteId);
            ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
            EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Are you sure?");
            // Yes leaves 10 + 1 = 11 rows, No leaves 12.
            EXPECT_EQ(list.GetItemCount(), kNamedButtons + (answer == plat::IDYES ? 1 : 2));
            PressOk(sheet);
        });
        const std::vector<std::uint16_t> keys = answer == plat::IDYES
                                                    ? std::vector<std::uint16_t>{L'B'}
                                                    : std::vector<std::uint16_t>{L'A', L'B'};
        EXPECT_EQ(settings.command.kbdMap, keys);
    }
}

TEST_F(PageCommandsTest, AddingAKeyAppendsItsRowSelected) {
    P page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        CCmdListCtrl& list = page.List();
        WhenActionDialog(Choice{kTask, L"c", true});
        Click(page, P::kAddId);
        EXPECT_TRUE(m_dialogShown);
        // The twelve existing rows are 0 to 11, so the new one is row 12 and the count becomes 13.
        const int row = kNamedButtons + 2;
        ASSERT_EQ(list.GetItemCount(), row + 1);
        // The key was typed as a small c; the row shows and stores the capital, the same form as
        // the codes in kbdMap.
        EXPECT_EQ(list.GetItemText(row, 0), L"Key: C");
        EXPECT_EQ(list.GetItemText(row, 1), L"Task");
        EXPECT_EQ(list.GetRowAction(row), kTask);
        EXPECT_EQ(list.GetRowParam(row), L'C');
        EXPECT_EQ(list.GetSelectionMark(), row);
        EXPECT_EQ(list.GetSelectedCount(), 1);
        EXPECT_EQ(list.GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED),
                  LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_TRUE(Enabled(page, P::kDeleteId));
        PressOk(sheet);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(settings.command.kbdMap, (std::vector<std::uint16_t>{L'A', L'B', L'C'}));
    ASSERT_GE(settings.command.assignments.size(), 3u);
    // The new key is the last row, so its action is the last assignment.
    EXPECT_EQ(settings.command.assignments.back(), kTask);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kCommands);
    // The key table is the one just stored, and the command bar was built from it.
    EXPECT_NE(CommandTables().FindCommandByKey(L'C', true), nullptr);
    EXPECT_EQ(links.commandBarBuilds, 1);
}

// A new row that is cancelled, or that takes a key another row has, goes again.
TEST_F(PageCommandsTest, AnAddThatFailsLeavesTheListAsItWas) {
    struct Case {
        Choice choice;
        bool duplicate;
    };
    // The first case leaves the dialog with Escape. The second types a small a, which becomes A
    // and so clashes with the key in row 10.
    for (const Case c :
         {Case{Choice{kTask, L"x", false}, false}, Case{Choice{kTask, L"a", true}, true}}) {
        boxes.Clear();
        P page;
        RunPage(page, [&](CZelPropSheet&) {
            CCmdListCtrl& list = page.List();
            // Taken before the dialog opens, because the new row has to be gone again by the time
            // the click returns.
            const std::vector<Row> before = Rows(list);
            WhenActionDialog(c.choice);
            Click(page, P::kAddId);
            EXPECT_TRUE(m_dialogShown);
            EXPECT_EQ(Rows(list), before);
            ASSERT_EQ(boxes.ShownBoxes().size(), c.duplicate ? 1u : 0u);
            if (c.duplicate) {
                EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Duplicate key assignment!");
                EXPECT_EQ(boxes.ShownBoxes()[0].type, plat::MB_OK | plat::MB_ICONSTOP);
            }
        });
    }
}

// Giving a second row the key of another is said, and the row keeps it: OK stores both.
TEST_F(PageCommandsTest, ADuplicateKeyFromAnEditStaysAndIsStored) {
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        CCmdListCtrl& list = page.List();
        Tap(list, kNamedButtons + 1);
        // Changes the key from B to A and leaves the action on "Settings", the one the dialog
        // opened on.
        WhenActionDialog(Choice{-1, L"a", true});
        Click(page, P::kEditId);
        EXPECT_TRUE(m_dialogShown);
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Duplicate key assignment!");
        EXPECT_EQ(list.GetItemText(kNamedButtons + 1, 0), L"Key: A");
        EXPECT_EQ(list.GetItemText(kNamedButtons + 1, 1), L"Settings");
        PressOk(sheet);
    });
    EXPECT_EQ(settings.command.kbdMap, (std::vector<std::uint16_t>{L'A', L'A'}));
    const std::vector<std::uint16_t>& a = settings.command.assignments;
    ASSERT_GE(a.size(), 2u);
    // The last two assignments belong to the two keys in row order, so each A keeps its own
    // action.
    EXPECT_EQ(a[a.size() - 2], kWind);
    EXPECT_EQ(a.back(), kSettings);
}

// A button gets another action; it has no key field and no key text.
TEST_F(PageCommandsTest, EditingAButtonChangesItsActionOnly) {
    // Cancel is tried first, while row 2 still has its original action; after the OK round it
    // would already show kWind.
    for (const bool ok : {false, true}) {
        ClearSettingsChanges();
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            CCmdListCtrl& list = page.List();
            const std::wstring name = list.GetItemText(2, 0);
            Tap(list, 2);
            // The key is null because the dialog for a button has no key field; a text here would
            // make the helper fail when it looks for one.
            WhenActionDialog(Choice{kWind, nullptr, ok});
            Click(page, P::kEditId);
            EXPECT_TRUE(m_dialogShown);
            EXPECT_EQ(list.GetItemText(2, 0), name);
            EXPECT_EQ(list.GetRowAction(2) == kWind, ok);
            EXPECT_EQ(list.GetRowParam(2), 0);
            PressOk(sheet);
        });
        ASSERT_GE(settings.command.assignments.size(), 3u);
        // Buttons come first in the stored assignments, so row 2 is also index 2.
        EXPECT_EQ(settings.command.assignments[2] == kWind, ok);
        // The sheet's OK reports the commands as changed in both rounds, even when the action
        // dialog was cancelled.
        EXPECT_EQ(GetSettingsChanges(), SettingsChange::kCommands);
    }
}

TEST_F(PageCommandsTest, CancelOfTheSheetKeepsTheAssignments) {
    TakeSnapshot();
    const auto before = settings.command.assignments;
    // Uses the real settings sheet opened on this page, where the other tests run the page by
    // itself.
    CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageCommands);
    const int result = Run(sheet, [&] {
        auto* page = dynamic_cast<P*>(sheet.GetActivePage());
        ASSERT_NE(page, nullptr);
        // The dialog is confirmed, so the new row exists in the list when the sheet is cancelled;
        // it must not reach the settings.
        WhenActionDialog(Choice{kTask, L"z", true});
        Click(*page, P::kAddId);
        PressCancel(sheet);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    RestoreSnapshot();
    EXPECT_EQ(settings.command.assignments, before);
    EXPECT_EQ(settings.command.kbdMap, (std::vector<std::uint16_t>{L'A', L'B'}));
    // Cancel must not apply anything, so the command bar is not rebuilt.
    EXPECT_EQ(links.commandBarBuilds, 0);
}

TEST_F(PageCommandsTest, SnapshotsOfTheSheetOnTheCommandsPage) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageCommands);
        Run(sheet, [&] {
            ASSERT_EQ(sheet.GetActivePage()->Title(), L"Commands");
            Snapshot(sheet, std::string("PageCommands_") + screen.tag);
            // Leaving with Cancel keeps one screen's sheet from storing anything before the next
            // is drawn.
            PressCancel(sheet);
        });
    });
}

} // namespace
