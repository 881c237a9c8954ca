// ctest-labels: locale
#include "ui/colours/DlgColors.h"
#include "config/style/ColorSchemeList.h"
#include "platform/gui/dialog/ComboBox.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "tests/ui/colours/ColourFixture.h"
#include "ui/colours/ColourGridWnd.h"
#include "ui/colours/DlgSaveAs.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using D = CDlgColors;

// Gives every entry the same colour, so that a test can tell an entry the dialog changed from one
// it left alone. Colours hold red in the low byte: 0x0000FF is red, 0xFF0000 is blue.
CColorScheme Filled(const wchar_t* name, Color colour, bool relative = false) {
    CColorScheme s;
    s.SetName(name);
    for (int i = 0; i < CColorScheme::kColorCount; ++i) {
        s.SetColor(i, colour);
    }
    s.SetRelative(relative);
    return s;
}

class DlgColorsTest : public test::ColourFixture {
protected:
    void SetUp() override {
        test::ColourFixture::SetUp();
        // The order fixes the indexes that the tests rely on: Alpha is 0, Bravo 1 and Charlie 2,
        // and a scheme added later lands at 3. Charlie is the relative one, which shows whether
        // loading carries the flag along with the colours.
        saved.Add(Filled(L"Alpha", 0x0000FF));
        saved.Add(Filled(L"Bravo", 0x00FF00));
        saved.Add(Filled(L"Charlie", 0xFF0000, true));
    }
    // Runs the dialog on `start`; `steps` run inside it. The dialog's result.
    int Run(D& dlg, const std::function<void()>& steps) { return test::RunModal(dlg, steps); }
    // Makes `entries` the whole selection. Item -1 addresses all rows, so the first call clears
    // what was selected before; without it a second Select would add to the first. Entries are
    // translated with EntryToRow, because a row number need not be the entry number. The focus
    // stays where it was, as the mask covers LVIS_SELECTED alone.
    static void Select(D& dlg, std::initializer_list<int> entries) {
        dlg.List().SetItemState(-1, 0, LVIS_SELECTED);
        for (int entry : entries) {
            const int row = CColorListCtrl::EntryToRow(entry);
            dlg.List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    // Moves the focus without touching the selection, so a test can call Select first and then
    // focus one of the selected entries.
    static void Focus(D& dlg, int entry) {
        dlg.List().SetItemState(-1, 0, LVIS_FOCUSED);
        dlg.List().SetItemState(CColorListCtrl::EntryToRow(entry), LVIS_FOCUSED, LVIS_FOCUSED);
    }
    static bool Enabled(D& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }
    // Packs the control id and BN_CLICKED into the WM_COMMAND parameter and sends it straight to
    // the dialog, without a mouse event. Callers check the effect on the next line, so they rely
    // on the command having been handled by the time Send returns.
    static void Click(D& dlg, int id) {
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(id), plat::BN_CLICKED),
                 0);
    }
    // The search starts at -1, which is before the first entry, so the first one is found too. A
    // failed ASSERT leaves this helper but not the calling test, which then goes on with the
    // scheme it had.
    static void ChooseScheme(D& dlg, const std::wstring& name) {
        const int index = dlg.GetCombo(D::kSchemeComboId).FindStringExact(-1, name);
        ASSERT_TRUE(test::PickComboEntry(dlg.GetDlgItem(D::kSchemeComboId), index));
    }
    // An empty string stands for "no entry selected", the state the combo takes once the colours
    // no longer come from a saved scheme.
    static std::wstring ComboSelection(D& dlg) {
        plat::ComboBox combo = dlg.GetCombo(D::kSchemeComboId);
        return combo.GetCurSel() < 0 ? std::wstring() : combo.GetLBText(combo.GetCurSel());
    }
    // Chooses a colour through the picker's grid, as the user would.
    static void PickCell(D& dlg, int cell) {
        // The popup exists from this click until a cell is chosen. The press and release go to the
        // middle of the cell, and the popup must be gone afterwards, which proves that the grid
        // took the choice. The colour goes to the entries selected at that moment.
        dlg.Picker().Click();
        CColourGridWnd* grid = dlg.Picker().GetPopup();
        ASSERT_NE(grid, nullptr);
        const ScreenRect r = grid->GetCellRect(cell);
        const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QTest::mousePress(grid->Widget(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->Widget(), Qt::LeftButton, {}, at);
        ASSERT_EQ(dlg.Picker().GetPopup(), nullptr);
    }
    CColorSchemeList saved;
};

TEST_F(DlgColorsTest, SpreadingFromBlackToWhiteGivesTheMiddleGrey) {
    CColorScheme start = Filled(L"", 0x336699);
    start.SetColor(0, 0x000000);
    start.SetColor(10, 0xFFFFFF);
    D dlg(nullptr, &start, &saved);
    const int result = Run(dlg, [&] {
        Select(dlg, {0, 10});
        EXPECT_FALSE(Enabled(dlg, D::kSpreadId)); // two entries are no range
        // Entries 0 and 10 are the ends of the range. Entry 5 makes it three selected, which
        // enables the button.
        Select(dlg, {0, 5, 10});
        EXPECT_TRUE(Enabled(dlg, D::kSpreadId));
        Click(dlg, D::kSpreadId);
        // Halfway between 0 and 255 is 127.5 per channel, truncated to 127, which is 0x7F.
        EXPECT_EQ(dlg.GetScheme().GetColor(5), 0x7F7F7Fu);
        // Entry 1 was not selected, yet it changes: the spread fills all entries between the
        // lowest and the highest selected one.
        EXPECT_EQ(dlg.GetScheme().GetColor(1), 0x191919u); // 255 / 10, truncated
        EXPECT_EQ(dlg.GetScheme().GetColor(10), 0xFFFFFFu);
        // Entry 11 lies just past the range and keeps its colour.
        EXPECT_EQ(dlg.GetScheme().GetColor(11), 0x336699u);
        // Entries are 100 m apart in an absolute scheme, so entries 0 to 10 read as 0 m to 1000 m.
        EXPECT_EQ(dlg.GetItemText(D::kSpreadLabelId), L"Spread from 0m to 1000m:");
        test::SendOk(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(dlg.GetScheme().GetColor(5), 0x7F7F7Fu);
}

TEST_F(DlgColorsTest, LabelsFollowTheFocusAndTheRelativeFlag) {
    CColorScheme start = Filled(L"", 0x808080);
    D dlg(nullptr, &start, &saved);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kColourLabelId), L"Color at 0m:");
        Focus(dlg, 12);
        EXPECT_EQ(dlg.GetItemText(D::kColourLabelId), L"Color at 1200m:");
        Focus(dlg, 0);
        // Nothing but the flag changes here, so the label has to follow the check box itself.
        // Entry 0 of a relative scheme stands for -2500 m.
        QTest::mouseClick(dlg.GetDlgItem(D::kRelativeId), Qt::LeftButton);
        EXPECT_TRUE(dlg.GetScheme().IsRelative());
        EXPECT_EQ(dlg.GetItemText(D::kColourLabelId), L"Color at -2500m:");
        SetUnits(UnitConfig::UsCustomary());
        // Entry 1 is 100 m above -2500 m: -2400 / 0.3048 = -7874 ft. The focus moves after the
        // units change, so the label is built anew in feet.
        Focus(dlg, 1);
        EXPECT_EQ(dlg.GetItemText(D::kColourLabelId), L"Color at -7874ft:");
        // The units are global, so they go back to metric before later checks depend on them.
        SetUnits(UnitConfig::Metric());
    });
}

TEST_F(DlgColorsTest, AChosenColourPaintsEverySelectedEntry) {
    CColorScheme start = Filled(L"", 0x808080);
    D dlg(nullptr, &start, &saved);
    Run(dlg, [&] {
        Select(dlg, {3, 4, 7});
        Focus(dlg, 4);
        PickCell(dlg, 16); // red
        for (int entry : {3, 4, 7}) {
            EXPECT_EQ(dlg.GetScheme().GetColor(entry), 0x0000FFu) << entry;
        }
        // Entry 5 lies between the selected 4 and 7 but is not selected itself. Painting goes by
        // the selection, not by the range as spreading does.
        EXPECT_EQ(dlg.GetScheme().GetColor(5), 0x808080u);
        EXPECT_EQ(dlg.Picker().GetColour(), 0x0000FFu);
        // The grid of this dialog has no "automatic" box.
        dlg.Picker().Click();
        ASSERT_NE(dlg.Picker().GetPopup(), nullptr);
        EXPECT_TRUE(dlg.Picker().GetPopup()->GetDefaultBoxRect().IsEmpty());
        dlg.Picker().Click();
    });
}

TEST_F(DlgColorsTest, LoadingASavedSchemeSwapsSaveAsAndDelete) {
    D dlg(nullptr, nullptr, &saved);
    Run(dlg, [&] {
        EXPECT_EQ(ComboSelection(dlg), L"");
        EXPECT_TRUE(Enabled(dlg, D::kSaveAsId));
        EXPECT_FALSE(Enabled(dlg, D::kDeleteId));
        ChooseScheme(dlg, L"Bravo");
        // An entry far from the focused one shows that the whole scheme was loaded.
        EXPECT_EQ(dlg.GetScheme().GetColor(30), 0x00FF00u);
        EXPECT_EQ(ComboSelection(dlg), L"Bravo");
        EXPECT_FALSE(Enabled(dlg, D::kSaveAsId));
        EXPECT_TRUE(Enabled(dlg, D::kDeleteId));
        // The dialog opens with entry 0 selected, so no Select is needed. Black differs from
        // Bravo's green, so the edited colours stop being a saved scheme: the combo loses its
        // selection and the two buttons swap back.
        PickCell(dlg, 0); // entry 0 black
        EXPECT_EQ(ComboSelection(dlg), L"");
        EXPECT_TRUE(Enabled(dlg, D::kSaveAsId));
        EXPECT_FALSE(Enabled(dlg, D::kDeleteId));
        test::SendOk(dlg);
    });
    EXPECT_EQ(dlg.GetScheme().GetColor(0), 0x000000u);
    EXPECT_EQ(saved.GetAt(1)->GetColor(0), 0x00FF00u); // the saved one is untouched
}

TEST_F(DlgColorsTest, DeletingTheFirstKeepsTheOthersReachable) {
    D dlg(nullptr, nullptr, &saved);
    Run(dlg, [&] {
        ChooseScheme(dlg, L"Alpha");
        // Deleting index 0 moves Bravo from 1 to 0 and Charlie from 2 to 1. Had the combo kept the
        // old indexes, Charlie would point past the two remaining schemes and Bravo would load
        // Charlie's colours.
        Click(dlg, D::kDeleteId);
        EXPECT_EQ(saved.GetSize(), 2);
        EXPECT_EQ(dlg.GetCombo(D::kSchemeComboId).GetCount(), 2);
        ChooseScheme(dlg, L"Charlie");
        EXPECT_EQ(dlg.GetScheme().GetColor(0), 0xFF0000u);
        EXPECT_TRUE(dlg.GetScheme().IsRelative());
        EXPECT_EQ(ComboSelection(dlg), L"Charlie");
        ChooseScheme(dlg, L"Bravo");
        EXPECT_EQ(dlg.GetScheme().GetColor(0), 0x00FF00u);
    });
}

// Drives the save-as dialog that "Save as..." opens: types `name` and presses Enter; with
// `answerNo`, a No to the overwrite question first keeps it open, then Escape.
void SaveAs(D& dlg, const std::wstring& name, bool& done) {
    // The steps must be registered before the click below, because that click runs the modal
    // dialog and returns after it has closed. `name` is copied, but `done` is held by reference
    // and has to outlive the steps.
    test::When(
        [] {
            QWidget* w = QApplication::activeModalWidget();
            return w != nullptr && w->windowTitle() == QStringLiteral("Save as");
        },
        [name, &done] {
            QWidget* w = QApplication::activeModalWidget();
            auto* combo = w->findChild<QComboBox*>();
            // A failed ASSERT leaves this lambda early, so `done` stays false and the caller's
            // check on it reports the failure.
            ASSERT_NE(combo, nullptr);
            combo->setEditText(QString::fromStdWString(name));
            QTest::keyClick(combo, Qt::Key_Return);
            done = true;
        });
    QTest::mouseClick(dlg.GetDlgItem(D::kSaveAsId), Qt::LeftButton);
}

TEST_F(DlgColorsTest, SaveAsAddsANewNameOrOverwritesAnAgreedOne) {
    CColorScheme start = Filled(L"Mine", 0x112233);
    D dlg(nullptr, &start, &saved);
    Run(dlg, [&] {
        bool done = false;
        SaveAs(dlg, L"Delta", done);
        EXPECT_TRUE(done);
        ASSERT_EQ(saved.GetSize(), 4);
        EXPECT_EQ(saved.GetAt(3)->GetName(), L"Delta");
        EXPECT_EQ(saved.GetAt(3)->GetColor(7), 0x112233u);
        EXPECT_EQ(ComboSelection(dlg), L"Delta");
        // The colours now equal the saved Delta, so there is nothing new to save.
        EXPECT_FALSE(Enabled(dlg, D::kSaveAsId));

        // This edit enables "Save as..." again; a mouse click on a disabled button would open
        // nothing.
        PickCell(dlg, 39); // white at the focused, selected entry 0
        // The answer has to wait in the queue, as the question comes up while Enter is still being
        // handled inside SaveAs.
        boxes.QueueAnswer(plat::IDYES);
        done = false;
        SaveAs(dlg, L"bravo", done); // an existing name, any case
        EXPECT_TRUE(done);
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Name already exists. Overwrite?");
        ASSERT_EQ(saved.GetSize(), 4);
        // Overwriting replaces the scheme in its place, index 1, and takes over the spelling just
        // typed.
        EXPECT_EQ(saved.GetAt(1)->GetName(), L"bravo");
        EXPECT_EQ(saved.GetAt(1)->GetColor(0), 0xFFFFFFu);
        // Entry 1 comes from the edited scheme too, not from the old green Bravo, so all colours
        // were replaced and not just the picked one.
        EXPECT_EQ(saved.GetAt(1)->GetColor(1), 0x112233u);
        EXPECT_EQ(dlg.GetCombo(D::kSchemeComboId).GetCount(), 4);
        EXPECT_EQ(ComboSelection(dlg), L"bravo");
    });
}

TEST_F(DlgColorsTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The screen size is set before the dialog is built, since the dialog takes its width from
        // the screen, as checked below.
        UseScreen(w, h);
        D dlg(nullptr, nullptr, &saved);
        Run(dlg, [&] {
            Select(dlg, {5, 6, 7, 8});
            Focus(dlg, 8);
            const QImage picture = test::Picture(dlg.Widget());
            EXPECT_EQ(picture.width(), w);
            EXPECT_TRUE(test::WriteSnapshot(picture, "DlgColors_" + SizeName(w, h)));
            dlg.Picker().Click();
            ASSERT_NE(dlg.Picker().GetPopup(), nullptr);
            EXPECT_TRUE(test::WriteSnapshot(
                test::PictureWithPopup(dlg.Widget(), dlg.Picker().GetPopup()->Widget()),
                "DlgColorsPopup_" + SizeName(w, h)));
            dlg.Picker().Click();
        });
    }
}

} // namespace
