/*
 * Drives the navigation-box settings page in an open sheet and checks both what it shows and what
 * it stores. The page works on the live profile, so a test prepares that profile or its boxes,
 * runs the page with steps that click and select rows, and reads the profile again. Dialogs opened
 * by a click are served by steps armed before it, since they are modal. A list row and its box
 * differ by CNbListCtrl::kFirstNavBox in their numbers, and the last test looks its box up again
 * after the sheet and after the restore.
 */
#include "ui/settings/PageNavboxes.h"

#include "config/symbols/NavBoxSym.h"
#include "ui/lists/NbListCtrl.h"

#include "SettingsSheetFixture.h"

#include <QApplication>
#include <QRadioButton>
#include <string>

// The navigation-box page over the first map profile of the live settings, with the real
// nav-box list and the real action and properties dialogs on top of it.

namespace {

// Serves as an action that is set, in contrast to the 0 a box has after "<no action>".
constexpr int kSettingsTextId = 29001; // "Settings" of the user menu

class PageNavboxesTest : public test::SettingsSheetFixture {
protected:
    // Clears the selection first, because the page opens with all rows selected; an empty `rows`
    // thus leaves none. The events run at the end let the page react, for example by enabling its
    // buttons, before a test looks at it.
    static void SelectOnly(CNbListCtrl& list, std::initializer_list<int> rows) {
        list.SelectAll(false);
        for (const int row : rows) {
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        }
        QCoreApplication::processEvents();
    }
    static bool Enabled(const CPageNavboxes& page, int id) {
        return page.GetDlgItem(id)->isEnabled();
    }
    // Runs `steps` inside the modal dialog titled `title` once it shows.
    static void WhenDialog(const QString& title, std::function<void(QWidget*)> steps) {
        // To be called before the click that opens the dialog. The window must be modal, carry the
        // title and be visible, so the steps run neither on another dialog nor on one that has not
        // shown yet.
        test::When(
            [title] {
                QWidget* modal = QApplication::activeModalWidget();
                return modal != nullptr && modal->windowTitle() == title && modal->isVisible();
            },
            [steps] {
                // Lets the dialog finish its pending events, so that keys sent by the steps find
                // it settled.
                QCoreApplication::processEvents();
                steps(QApplication::activeModalWidget());
            });
    }
    // The cast gives null when the symbol of this id is no nav box.
    CNavBoxSym* Box(int id) { return dynamic_cast<CNavBoxSym*>(Profile().FindSymbol(id)); }
};

TEST_F(PageNavboxesTest, LoadsTheProfileAndStoresOnOk) {
    struct Case {
        bool show;
        int autoPlace;
    };
    // The profile holds a number where the page has only a tick: any value above 0 shows as
    // ticked. Both boxes are clicked once, so 0 is stored as 1, while 1 and 7 are both stored as
    // 0.
    for (const Case& c : {Case{true, 0}, Case{false, 1}, Case{true, 7}}) {
        SCOPED_TRACE(c.autoPlace);
        Profile().showNavBoxes = c.show;
        Profile().autoPlaceNavBoxes = c.autoPlace;
        // Drops what the round before flagged, so that the flag checked at the end comes from this
        // page alone.
        ClearSettingsChanges();
        CPageNavboxes page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.GetCheck(CPageNavboxes::kShowNavboxesId), c.show ? 1 : 0);
            EXPECT_EQ(page.GetCheck(CPageNavboxes::kAutoArrangeId), c.autoPlace > 0 ? 1 : 0);
            EXPECT_EQ(page.List().GetItemCount(), CNbListCtrl::kRowCount);
            Click(page, CPageNavboxes::kShowNavboxesId);
            Click(page, CPageNavboxes::kAutoArrangeId);
            PressOk(sheet);
        });
        EXPECT_EQ(Profile().showNavBoxes, !c.show);
        EXPECT_EQ(Profile().autoPlaceNavBoxes, c.autoPlace > 0 ? 0 : 1);
        EXPECT_EQ(GetSettingsChanges(), 0x400U);
    }
}

// "Action..." only with exactly one selected row; "Select all" and "Continue selection".
TEST_F(PageNavboxesTest, ActionNeedsExactlyOneRow) {
    CPageNavboxes page;
    RunPage(page, [&](CZelPropSheet&) {
        // The page opens with all rows selected, which is more than one, so "Action..." starts
        // disabled.
        EXPECT_EQ(page.List().GetSelectedCount(), CNbListCtrl::kRowCount);
        EXPECT_FALSE(Enabled(page, CPageNavboxes::kActionId));
        struct Case {
            std::initializer_list<int> rows;
            bool enabled;
        };
        // None, one, two and one again, so the button is seen to go on, off and on. The last case
        // takes row 0, which must count as a selected row and not as none.
        for (const Case& c :
             {Case{{}, false}, Case{{4}, true}, Case{{4, 9}, false}, Case{{0}, true}}) {
            SelectOnly(page.List(), c.rows);
            EXPECT_EQ(Enabled(page, CPageNavboxes::kActionId), c.enabled) << c.rows.size();
        }
        Click(page, CPageNavboxes::kSelectAllId);
        EXPECT_EQ(page.List().GetSelectedCount(), CNbListCtrl::kRowCount);
        EXPECT_FALSE(Enabled(page, CPageNavboxes::kActionId));

        EXPECT_FALSE(page.List().GetTapToggle());
        // The button flips the list's mode, so a second click brings back the start value.
        Click(page, CPageNavboxes::kContinueSelectionId);
        EXPECT_TRUE(page.List().GetTapToggle());
        Click(page, CPageNavboxes::kContinueSelectionId);
        EXPECT_FALSE(page.List().GetTapToggle());
    });
}

// Choosing "<no action>" in the action dialog clears the box's action and its row says so.
TEST_F(PageNavboxesTest, NoActionChosenShowsNoAction) {
    const int row = 3;
    CNavBoxSym* box = Box(CNbListCtrl::kFirstNavBox + row);
    ASSERT_NE(box, nullptr);
    // Starts with an action set, so that the 0 read later can only come from the dialog.
    box->SetMenuId(kSettingsTextId);
    CPageNavboxes page;
    RunPage(page, [&](CZelPropSheet&) {
        // Whatever text the language gives the action, the row shows another one after.
        page.List().SetItemText(row, CPageNavboxes::kActionColumn, L"Settings");
        SelectOnly(page.List(), {row});
        bool shown = false;
        WhenDialog(QStringLiteral("Select action"), [&](QWidget*) {
            shown = true;
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_Home); // the first row, "<no action>"
            QTest::keyClick(focus, Qt::Key_Return);
        });
        Click(page, CPageNavboxes::kActionId);
        // Shows that the steps really ran, apart from what they changed.
        EXPECT_TRUE(shown);
        // Read while the sheet is still open: the action dialog's choice reaches the box without
        // waiting for the sheet's OK.
        EXPECT_EQ(box->GetMenuId(), 0);
        EXPECT_EQ(page.List().GetItemText(row, CPageNavboxes::kActionColumn), L"<no action>");
    });
}

// "Edit..." applies the properties dialog's choice to the selected rows only after its OK.
TEST_F(PageNavboxesTest, EditAppliesTheDialogOnOk) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        CPageNavboxes page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            CNbListCtrl& list = page.List();
            // Both rows start at 3, so a change to 1 is visible and Escape has a known value to
            // keep.
            list.SetItemText(1, CNbListCtrl::kColLines, L"3");
            list.SetItemText(2, CNbListCtrl::kColLines, L"3");
            SelectOnly(list, {1, 2});
            WhenDialog(QStringLiteral("NavBox properties"), [ok](QWidget* dialog) {
                // The radio button is found by its visible text. Clicking it alone must change
                // nothing in the list: with Escape after it, both rows still read 3.
                for (auto* radio : dialog->findChildren<QRadioButton*>()) {
                    if (radio->text() == QStringLiteral("One")) {
                        radio->click();
                    }
                }
                QTest::keyClick(dialog, ok ? Qt::Key_Return : Qt::Key_Escape);
            });
            Click(page, CPageNavboxes::kEditId);
            const std::wstring expected = ok ? L"1" : L"3";
            EXPECT_EQ(list.GetItemText(1, CNbListCtrl::kColLines), expected);
            EXPECT_EQ(list.GetItemText(2, CNbListCtrl::kColLines), expected);
            PressOk(sheet);
        });
        // Rows 1 and 2 belong to the boxes 21 and 22. They are read after the sheet's OK, which
        // must hold the same result as the list.
        EXPECT_EQ(Box(21)->GetNumLines(), ok ? 1 : 3);
        EXPECT_EQ(Box(22)->GetNumLines(), ok ? 1 : 3);
    }
}

// What the page and its dialogs changed goes back with the sheet's snapshot on Cancel.
TEST_F(PageNavboxesTest, SnapshotUndoesTheBoxes) {
    CNavBoxSym* box = Box(CNbListCtrl::kFirstNavBox);
    box->SetMenuId(kSettingsTextId);
    const bool visible = box->IsVisible();
    // Taken after the action is set and before the page opens, so that a restore gives back this
    // action.
    TakeSnapshot();
    CPageNavboxes page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        CNbListCtrl& list = page.List();
        // Taking the opposite of the current state makes this a change whichever way the box
        // started.
        list.SetCheck(0, !visible);
        SelectOnly(list, {0});
        WhenDialog(QStringLiteral("NavBox properties"), [](QWidget* dialog) {
            for (auto* radio : dialog->findChildren<QRadioButton*>()) {
                if (radio->text() == QStringLiteral("Two")) {
                    radio->click();
                }
            }
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        Click(page, CPageNavboxes::kEditId);
        WhenDialog(QStringLiteral("Select action"), [](QWidget*) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        Click(page, CPageNavboxes::kActionId);
        // Ends with OK and not Cancel, so that the changes are first seen in the profile and the
        // restore has something to undo.
        PressOk(sheet);
    });
    box = Box(CNbListCtrl::kFirstNavBox);
    EXPECT_EQ(box->GetNumLines(), 2);
    EXPECT_EQ(box->GetMenuId(), 0);
    EXPECT_NE(box->IsVisible(), visible);
    RestoreSnapshot();
    // Looked up anew, because a restore may put other symbol objects into the profile than the one
    // held before.
    box = Box(CNbListCtrl::kFirstNavBox);
    EXPECT_EQ(box->GetNumLines(), 3);
    EXPECT_EQ(box->GetMenuId(), kSettingsTextId);
    EXPECT_EQ(box->IsVisible(), visible);
}

TEST_F(PageNavboxesTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        CPageNavboxes page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            // With a single row selected the picture shows "Action..." enabled, unlike the full
            // selection the page opens with.
            SelectOnly(page.List(), {2});
            Snapshot(sheet, std::string("PageNavboxes_") + screen.tag);
        });
    });
}

} // namespace
