/*
 * Runs the menu dialog, which offers a table of rows as buttons on pages of nine places, and
 * checks paging, focus, keys, type size and the row chosen. Run builds a menu from the rows, the
 * current value and a scale, queues the test's actions and enters the modal loop, where they work
 * the menu and end it. A result of 1 means that a row was chosen, 2 that none was. The choice is
 * an index into the whole table, so it equals the first row shown plus the place on the page.
 */
#include "config/commands/gui/CommandIcons.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "support/Snapshot.h"
#include "tests/ui/menu/MenuFixture.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using test::Later;

// The nine places have consecutive ids from here, so kPlace1 + n is the button at place n, counted
// from 0, on whichever page is shown.
constexpr int kPlace1 = CDlgMenu::kFirstChoiceId;

// Each row's value equals its index, so passing 19.0 as the current value points at row 19.
std::vector<ChoiceRow> Numbered(int count) {
    std::vector<ChoiceRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(ChoiceRow{i, 0, L"Row " + std::to_wstring(i), static_cast<double>(i)});
    }
    return rows;
}

class DlgMenuTest : public test::MenuFixture {
protected:
    struct Outcome {
        int result = 0;
        int choice = -1;
    };
    // Runs the menu; `act` runs inside it and ends it.
    Outcome Run(std::vector<ChoiceRow> rows, double current, double scale,
                std::function<void(CDlgMenu&)> act) {
        CDlgMenu menu(nullptr, std::move(rows), current, scale);
        // This must be queued before DoModal, which does not return until the dialog ends.
        // Capturing by reference works because both act and menu outlive the modal loop.
        Later([&] { act(menu); });
        Outcome out;
        out.result = menu.DoModal();
        out.choice = menu.GetChoice();
        return out;
    }
    static bool Shown(CDlgMenu& menu, int id) { return menu.GetDlgItem(id)->isVisible(); }
    static bool Enabled(CDlgMenu& menu, int id) { return menu.GetDlgItem(id)->isEnabled(); }
};

// Twenty rows give pages starting at 0, 9 and 18. The last one holds only rows 18 and 19, so
// places 2 to 8 are hidden there.
TEST_F(DlgMenuTest, TwentyRowsArePagedByNine) {
    const Outcome out = Run(Numbered(20), 0.0, 1.0, [](CDlgMenu& menu) {
        EXPECT_EQ(menu.GetFirstRow(), 0);
        EXPECT_FALSE(Enabled(menu, CDlgMenu::kPrevId));
        EXPECT_TRUE(Enabled(menu, CDlgMenu::kNextId));
        EXPECT_EQ(menu.FocusedItem(), kPlace1); // the current value's row
        QTest::mouseClick(menu.Button(CDlgMenu::kNextId), Qt::LeftButton);
        EXPECT_EQ(menu.GetFirstRow(), 9);
        EXPECT_TRUE(Enabled(menu, CDlgMenu::kPrevId));
        EXPECT_EQ(menu.FocusedItem(), CDlgMenu::kEscId); // no current row here
        QTest::mouseClick(menu.Button(CDlgMenu::kNextId), Qt::LeftButton);
        EXPECT_EQ(menu.GetFirstRow(), 18);
        EXPECT_FALSE(Enabled(menu, CDlgMenu::kNextId));
        EXPECT_EQ(menu.Button(kPlace1)->text(), QStringLiteral("Row 18"));
        EXPECT_TRUE(Shown(menu, kPlace1 + 1));
        for (int place = 2; place < 9; ++place) {
            EXPECT_FALSE(Shown(menu, kPlace1 + place)) << place;
        }
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(menu.Widget()), "DlgMenuLastPage"));
        QTest::mouseClick(menu.Button(CDlgMenu::kPrevId), Qt::LeftButton);
        EXPECT_EQ(menu.GetFirstRow(), 9);
        // Place 4 on the page that starts at row 9 is row 9 + 4 = 13.
        QTest::mouseClick(menu.Button(kPlace1 + 4), Qt::LeftButton);
    });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.choice, 13);
}

TEST_F(DlgMenuTest, OpensOnThePageOfTheLastCurrentRow) {
    std::vector<ChoiceRow> rows = Numbered(20);
    // Rows 2 and 19 now both match the current value. The last match wins, so the menu opens on
    // the page from row 18 with place 1 focused, not on the first page.
    rows[2].value = 19.0; // an earlier row with the same value does not count
    const Outcome out = Run(rows, 19.0, 1.0, [](CDlgMenu& menu) {
        EXPECT_EQ(menu.GetFirstRow(), 18);
        EXPECT_EQ(menu.FocusedItem(), kPlace1 + 1);
        // The choice already stands on the current row before anything is pressed.
        EXPECT_EQ(menu.GetChoice(), 19);
        menu.SoftKeyFor(plat::IDOK)->click(); // OK takes the focused row
    });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.choice, 19);
}

TEST_F(DlgMenuTest, KeysMoveTheChoiceAndEscapeOrTimeOutChooseNothing) {
    // Each case starts in a fresh menu of five rows with the focus on row 0, whose value matches
    // the current 0.0. One Tab therefore reaches row 1 and two reach row 2.
    const struct {
        std::function<void(CDlgMenu&)> act;
        int result;
        int choice;
    } cases[] = {
        // Tab to the next button, then Enter: that row.
        {[](CDlgMenu& m) {
             QTest::keyClick(m.GetDlgItem(kPlace1), Qt::Key_Tab);
             EXPECT_EQ(m.FocusedItem(), kPlace1 + 1);
             QTest::keyClick(m.GetDlgItem(kPlace1 + 1), Qt::Key_Return);
         },
         1, 1},
        // Tab twice, then OK: the focused row.
        {[](CDlgMenu& m) {
             QTest::keyClick(m.GetDlgItem(kPlace1), Qt::Key_Tab);
             QTest::keyClick(m.GetDlgItem(kPlace1 + 1), Qt::Key_Tab);
             m.SoftKeyFor(plat::IDOK)->click();
         },
         1, 2},
        {[](CDlgMenu& m) { QTest::keyClick(m.Widget(), Qt::Key_Escape); }, 2, 0},
        {[](CDlgMenu& m) { QTest::mouseClick(m.Button(CDlgMenu::kEscId), Qt::LeftButton); }, 2, 0},
        {[](CDlgMenu& m) { m.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0); }, 2,
         0},
    };
    for (const auto& c : cases) {
        const Outcome out = Run(Numbered(5), 0.0, 1.0, c.act);
        EXPECT_EQ(out.result, c.result);
        // The choice has a meaning only when a row was taken, so the runs that end with 2 are not
        // compared.
        if (c.result == 1) {
            EXPECT_EQ(out.choice, c.choice);
        }
    }
    // Without a current row OK chooses nothing.
    const Outcome none = Run(Numbered(5), 42.0, 1.0, [](CDlgMenu& m) {
        EXPECT_EQ(m.FocusedItem(), CDlgMenu::kEscId);
        m.SoftKeyFor(plat::IDOK)->click();
    });
    // No row has the value 42, so the focus starts on the escape button and OK acts as a cancel,
    // leaving the choice at -1.
    EXPECT_EQ(none.result, 2);
    EXPECT_EQ(none.choice, -1);
}

TEST_F(DlgMenuTest, ASmallScaleDoublesTheTypeAndAnIconKeepsTheDialogType) {
    // The key icon 30200 is one of the built-in pictures.
    const int iconIds[] = {30200};
    // The icon set is shared and has to be loaded before the menu is built; the return value
    // counts the pictures loaded.
    ASSERT_EQ(CommandIcons().LoadCommandIcons(iconIds), 1);
    // Both rows sit in the same scaled menu, so the difference in type size between their buttons
    // comes from the icon alone.
    std::vector<ChoiceRow> rows = {{0, 0, L"Plain", 0.0}, {1, 30200, L"Pictured", 1.0}};
    Run(rows, 0.0, 0.05, [](CDlgMenu& menu) {
        EXPECT_DOUBLE_EQ(menu.GetFontScale(), 2.0);
        // Sizes are compared with the dialog's own font instead of fixed pixels, so the check
        // holds for any base size.
        const int dialogType = menu.Widget()->font().pixelSize();
        ASSERT_GT(dialogType, 0);
        EXPECT_EQ(menu.Button(kPlace1)->font().pixelSize(), 2 * dialogType);
        EXPECT_EQ(menu.Button(CDlgMenu::kEscId)->font().pixelSize(), 2 * dialogType);
        EXPECT_FALSE(menu.Button(kPlace1)->HasIcon());
        EXPECT_TRUE(menu.Button(kPlace1 + 1)->HasIcon());
        EXPECT_EQ(menu.Button(kPlace1 + 1)->font().pixelSize(), dialogType);
        EXPECT_EQ(menu.Button(kPlace1 + 1)->GetAlign(), CHoverButton::kAlignAbove);
        EXPECT_TRUE(menu.Button(kPlace1 + 1)->IsFlat());
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(menu.Widget()), "DlgMenuScaled"));
        menu.EndDialog(2);
    });
    // Freed only after Run has returned, when the menu that showed the icon no longer exists.
    CommandIcons().FreeCommandIcons();
}

TEST_F(DlgMenuTest, EmptyPlacesAreHiddenAndTheTableEndsAtItsEndRow) {
    // A row with an empty text and the value -1 keeps its place but shows no button, so B stays at
    // place 2. The default row ends the table, and the row behind it is never offered, not even on
    // a next page.
    std::vector<ChoiceRow> rows = {{0, 0, L"A", 0.0},    {0, 0, L"", -1.0},
                                   {1, 0, L"B", -100.0}, {2, 0, L"C", -1000.0},
                                   ChoiceRow{},          {3, 0, L"After the end", 5.0}};
    const Outcome out = Run(rows, -100.0, 1.0, [](CDlgMenu& menu) {
        EXPECT_TRUE(Shown(menu, kPlace1));
        EXPECT_FALSE(Shown(menu, kPlace1 + 1)); // an empty place
        EXPECT_TRUE(Shown(menu, kPlace1 + 2));  // -100 is a row ("Settings" of the user menu)
        EXPECT_TRUE(Shown(menu, kPlace1 + 3));
        EXPECT_FALSE(Shown(menu, kPlace1 + 4)); // the end row and what follows it
        EXPECT_FALSE(Enabled(menu, CDlgMenu::kNextId));
        EXPECT_EQ(menu.FocusedItem(), kPlace1 + 2);
        menu.SoftKeyFor(plat::IDOK)->click();
    });
    EXPECT_EQ(out.result, 1);
    // B is at index 2 although its first number is 1, which shows that the choice is the position
    // in the table, with empty places counted.
    EXPECT_EQ(out.choice, 2);
}

TEST_F(DlgMenuTest, HasTheMenuDialogsSettings) {
    Run(Numbered(3), 0.0, 1.0, [](CDlgMenu& menu) {
        EXPECT_TRUE(menu.IsFullScreen());
        EXPECT_EQ(menu.GetTimeout(), 10000);
        // When the time runs out the menu gets the cancel command, the same one that the
        // WM_COMMAND case above sends, so a forgotten menu closes with result 2.
        EXPECT_EQ(menu.GetTimeoutCommand(), plat::IDCANCEL);
        EXPECT_EQ(menu.HelpKey(), L"menu");
        EXPECT_EQ(menu.GetWindowText(), L"Menu");
        ASSERT_NE(menu.MenuBar(), nullptr);
        menu.EndDialog(2);
    });
}

} // namespace
