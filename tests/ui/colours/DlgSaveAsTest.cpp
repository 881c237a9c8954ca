/*
 * Checks the naming step of saving a colour scheme: which names are offered, when overwriting is
 * asked about and what the caller gets back. A dialog is built over three saved schemes, the steps
 * type into its combo and send OK inside the modal loop, and the results are read from the dialog
 * object after the loop has ended. Two numbers must be kept apart: the combo index is the row in
 * the sorted list, while the item data is the scheme's index in the saved list. Answers to the
 * overwrite question are queued before OK is sent.
 */
#include "ui/colours/DlgSaveAs.h"
#include "config/style/ColorSchemeList.h"
#include "platform/gui/dialog/ComboBox.h"
#include "support/Snapshot.h"
#include "tests/ui/colours/ColourFixture.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

using S = CDlgSaveAs;

class DlgSaveAsTest : public test::ColourFixture {
protected:
    void SetUp() override {
        test::ColourFixture::SetUp();
        // The names are out of order on purpose for the index checks: sorted, Mike is in row 1,
        // but its index in the list is 2. With names already sorted the two numbers would agree
        // and a mix-up would go unnoticed.
        for (const wchar_t* name : {L"Zulu", L"Alpha", L"Mike"}) {
            CColorScheme s;
            s.SetName(name);
            schemes.Add(s);
        }
    }
    static void Type(S& dlg, const std::wstring& text) {
        dlg.GetCombo(S::kNameComboId).Qt()->setEditText(QString::fromStdWString(text));
    }
    // The indexes start at -2 because -1 is a real result, meaning a new name. A value that
    // GetResult left unset can thus be told from it.
    struct Outcome {
        int result = 0;
        std::wstring name;
        int comboIndex = -2;
        std::intptr_t data = -2;
    };
    Outcome Finish(S& dlg, int result) {
        Outcome out;
        out.result = result;
        dlg.GetResult(out.name, out.comboIndex, out.data);
        return out;
    }
    CColorSchemeList schemes;
};

TEST_F(DlgSaveAsTest, OffersTheSavedNamesSortedWithTheirIndexes) {
    CDlgSchemeSaveAs dlg(nullptr, schemes);
    test::RunModal(dlg, [&] {
        plat::ComboBox combo = dlg.GetCombo(S::kNameComboId);
        ASSERT_EQ(combo.GetCount(), 3);
        EXPECT_EQ(combo.GetLBText(0), L"Alpha");
        // Alpha is first after sorting but was added second, so its data is 1.
        EXPECT_EQ(combo.GetItemData(0), 1);
        EXPECT_EQ(combo.GetLBText(2), L"Zulu");
        EXPECT_EQ(combo.GetItemData(2), 0);
        EXPECT_TRUE(combo.IsEditable());
    });
}

TEST_F(DlgSaveAsTest, NewAndExistingNames) {
    // The typed "mike" finds Mike whatever the case, giving row 1 and list index 2, while the
    // returned name keeps the typed spelling.
    const struct {
        std::wstring typed;
        int answer; // to the overwrite question; 0: none asked
        int result;
        int comboIndex;
        std::intptr_t data;
    } cases[] = {
        {L"Oscar", 0, plat::IDOK, -1, -1},
        {L"mike", plat::IDYES, plat::IDOK, 1, 2},
        {L"Zulu", plat::IDYES, plat::IDOK, 2, 0},
    };
    for (const auto& c : cases) {
        // The fixture's box record spans the whole loop, so it is emptied to count the questions
        // of one case at a time.
        boxes.Clear();
        if (c.answer != 0) {
            boxes.QueueAnswer(c.answer);
        }
        CDlgSchemeSaveAs dlg(nullptr, schemes);
        const int result = test::RunModal(dlg, [&] {
            Type(dlg, c.typed);
            test::SendOk(dlg);
        });
        const Outcome out = Finish(dlg, result);
        EXPECT_EQ(out.result, c.result) << c.typed;
        EXPECT_EQ(out.name, c.typed);
        EXPECT_EQ(out.comboIndex, c.comboIndex) << c.typed;
        EXPECT_EQ(out.data, c.data) << c.typed;
        EXPECT_EQ(boxes.ShownBoxes().size(), c.answer != 0 ? 1u : 0u) << c.typed;
    }
}

TEST_F(DlgSaveAsTest, NoToOverwriteKeepsTheDialogOpenWithTheName) {
    // One answer is enough for all three OKs: the blank name asks nothing, and "Alpha 2" is new.
    boxes.QueueAnswer(plat::IDNO);
    CDlgSchemeSaveAs dlg(nullptr, schemes);
    const int result = test::RunModal(dlg, [&] {
        Type(dlg, L"Alpha");
        test::SendOk(dlg);
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        const auto& box = boxes.ShownBoxes()[0];
        EXPECT_EQ(box.text, L"Name already exists. Overwrite?");
        EXPECT_EQ(box.type, plat::MB_YESNO | plat::MB_ICONQUESTION);
        EXPECT_TRUE(dlg.Widget()->isVisible());
        EXPECT_EQ(dlg.GetCombo(S::kNameComboId).GetWindowText(), L"Alpha");
        // An empty name is nothing to save under: the dialog stays without a question.
        Type(dlg, L"  ");
        // Two blanks count as an empty name, so a name is judged without its surrounding spaces.
        test::SendOk(dlg);
        EXPECT_TRUE(dlg.Widget()->isVisible());
        EXPECT_EQ(boxes.ShownBoxes().size(), 1u);
        Type(dlg, L"Alpha 2");
        test::SendOk(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(dlg.GetName(), L"Alpha 2");
    // -1 confirms that the last name was taken as new, although "Alpha" was typed and refused
    // earlier in the same dialog.
    EXPECT_EQ(dlg.GetComboIndex(), -1);
}

TEST_F(DlgSaveAsTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        UseScreen(w, h);
        CDlgSchemeSaveAs dlg(nullptr, schemes);
        test::RunModal(dlg, [&] {
            Type(dlg, L"Evening");
            const QImage picture = test::Picture(dlg.Widget());
            EXPECT_EQ(picture.width(), w);
            EXPECT_TRUE(test::WriteSnapshot(picture, "DlgSaveAs_" + SizeName(w, h)));
        });
    }
}

} // namespace
