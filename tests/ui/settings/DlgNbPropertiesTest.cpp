#include "ui/settings/DlgNbProperties.h"

#include "config/symbols/NavBoxSym.h"
#include "ui/colours/ColourPicker.h"
#include "ui/lists/NbListCtrl.h"
#include "ui/settings/PageNavboxes.h"

#include "SettingsSheetFixture.h"

#include <functional>
#include <string>

// The nav-box properties dialog over the real nav-box list of the navigation-box page, on the
// first map profile of the live settings.

namespace {

using Dlg = CDlgNbProperties;

class DlgNbPropertiesTest : public test::SettingsSheetFixture {
protected:
    CNavBoxSym* Box(int row) {
        return dynamic_cast<CNavBoxSym*>(Profile().FindSymbol(CNbListCtrl::kFirstNavBox + row));
    }
    // The page with rows 0 and 1 selected, after `prepare` set up their cells; `steps` run
    // inside the dialog, which `ends` with OK or Cancel; the page stores on OK.
    int WithDialog(const std::function<void(CNbListCtrl&)>& prepare,
                   const std::function<void(Dlg&)>& steps, bool ok = true) {
        int result = 0;
        CPageNavboxes page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            CNbListCtrl& list = page.List();
            prepare(list);
            list.SelectAll(false);
            list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
            Dlg dialog(&page, list);
            result = test::RunModal(
                dialog,
                [&] {
                    steps(dialog);
                    if (ok) {
                        test::SendOk(dialog);
                    }
                },
                true);
            if (result == plat::IDOK) {
                dialog.ApplyToList();
            }
            lines0 = list.GetItemText(0, CNbListCtrl::kColLines);
            lines1 = list.GetItemText(1, CNbListCtrl::kColLines);
            PressOk(sheet);
        });
        return result;
    }
    static void Tap(Dlg& dialog, int id) { Click(dialog, id); }

    std::wstring lines0;
    std::wstring lines1;
};

// Different line counts show no radio button; OK without a choice keeps each box's count.
TEST_F(DlgNbPropertiesTest, MixedLinesAreKept) {
    EXPECT_EQ(WithDialog(
                  [](CNbListCtrl& list) {
                      list.SetItemText(0, CNbListCtrl::kColLines, L"1");
                      list.SetItemText(1, CNbListCtrl::kColLines, L"2");
                  },
                  [](Dlg& dialog) {
                      EXPECT_EQ(dialog.GetCheckedRadioButton(Dlg::kOneLineId, Dlg::kThreeLinesId),
                                0);
                  }),
              plat::IDOK);
    EXPECT_EQ(lines0, L"1");
    EXPECT_EQ(lines1, L"2");
    EXPECT_EQ(Box(0)->GetNumLines(), 1);
    EXPECT_EQ(Box(1)->GetNumLines(), 2);
}

// What the rows' cells show as the line buttons, and a choice that overrides them.
TEST_F(DlgNbPropertiesTest, LineButtons) {
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        int shown; // checked radio, 0 none
        int choose;
        const wchar_t* stored;
    };
    const Case cases[] = {
        {L"2", L"2", Dlg::kTwoLinesId, 0, L"2"},
        {L"bad", L"3", Dlg::kThreeLinesId, 0, L"3"}, // an unreadable count is three
        {L"1", L"3", 0, Dlg::kTwoLinesId, L"2"},
        {L"3", L"3", Dlg::kThreeLinesId, Dlg::kOneLineId, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first, c.first + std::wcslen(c.first)));
        WithDialog(
            [&](CNbListCtrl& list) {
                list.SetItemText(0, CNbListCtrl::kColLines, c.first);
                list.SetItemText(1, CNbListCtrl::kColLines, c.second);
            },
            [&](Dlg& dialog) {
                EXPECT_EQ(dialog.GetCheckedRadioButton(Dlg::kOneLineId, Dlg::kThreeLinesId),
                          c.shown);
                if (c.choose != 0) {
                    Tap(dialog, c.choose);
                }
            });
        EXPECT_EQ(lines0, c.stored);
        EXPECT_EQ(lines1, c.stored);
    }
}

// One transparent box and one opaque one: "Transparent" is indeterminate, and one tap makes
// both transparent. Taps on the three-state boxes never choose the indeterminate state.
TEST_F(DlgNbPropertiesTest, MixedTransparencyOneTapMakesBothTransparent) {
    WithDialog(
        [](CNbListCtrl& list) {
            list.SetItemText(0, CNbListCtrl::kColTransparent, L"X");
            list.SetItemText(1, CNbListCtrl::kColTransparent, L"");
        },
        [](Dlg& dialog) {
            EXPECT_EQ(dialog.GetCheck(Dlg::kTransparentId), 2);
            Tap(dialog, Dlg::kTransparentId);
            EXPECT_EQ(dialog.GetCheck(Dlg::kTransparentId), 1);
        });
    EXPECT_TRUE(Box(0)->IsTransparent());
    EXPECT_TRUE(Box(1)->IsTransparent());

    struct Case {
        int from;
        int to;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.from);
        WithDialog([](CNbListCtrl&) {},
                   [&](Dlg& dialog) {
                       dialog.SetCheck(Dlg::kAllowDragId, c.from);
                       Tap(dialog, Dlg::kAllowDragId);
                       EXPECT_EQ(dialog.GetCheck(Dlg::kAllowDragId), c.to);
                   });
        EXPECT_EQ(Box(0)->IsAllowDrag(), c.to == 1);
        EXPECT_EQ(Box(1)->IsAllowDrag(), c.to == 1);
    }
}

// Differing colours show as automatic and, left so, change no box; a colour chosen goes to
// every selected box and to its preview partners at once.
TEST_F(DlgNbPropertiesTest, AutomaticColourChangesNothing) {
    Box(0)->ColorFill().SetColor(0x00FF00);
    Box(1)->ColorFill().SetColor(0x0000FF);
    Box(0)->SetColorFntLine1(0x123456);
    Box(1)->SetColorFntLine1(0x123456);
    Box(0)->ColorTitleFill().SetColor(0x222222);
    Box(1)->ColorTitleFill().SetColor(0x222222);
    const Color title0 = Box(0)->GetColorFntTitle();
    WithDialog([](CNbListCtrl&) {},
               [](Dlg& dialog) {
                   EXPECT_EQ(dialog.Picker(Dlg::kBackground)->GetColour(), Dlg::kMixed);
                   EXPECT_EQ(dialog.Picker(Dlg::kData)->GetColour(), Color(0x123456));
                   EXPECT_EQ(dialog.Picker(Dlg::kBackground)->GetTextColour(), Color(0x123456));
                   EXPECT_EQ(dialog.Picker(Dlg::kTitle)->GetBackgroundColour(), Color(0x222222));
                   // The title colour set to automatic by the pilot.
                   dialog.Send(CColourPicker::kMsgSelChange, CColourPicker::kAutomatic,
                               Dlg::kTitleId);
                   // A frame colour chosen: the title's preview follows.
                   dialog.Send(CColourPicker::kMsgSelChange, 0x00FFFF, Dlg::kFrameId);
                   EXPECT_EQ(dialog.Picker(Dlg::kTitle)->GetBackgroundColour(), Color(0x00FFFF));
               });
    EXPECT_EQ(Box(0)->ColorFill().GetBrushColor(), Color(0x00FF00));
    EXPECT_EQ(Box(1)->ColorFill().GetBrushColor(), Color(0x0000FF));
    EXPECT_EQ(Box(0)->GetColorFntTitle(), title0);
    EXPECT_EQ(Box(0)->GetColorFntLine1(), Color(0x123456));
    for (int row : {0, 1}) {
        EXPECT_EQ(Box(row)->ColorTitleFill().GetBrushColor(), Color(0x00FFFF));
        EXPECT_EQ(Box(row)->ColorTitleFill().GetPenColor(), Color(0x00FFFF));
    }
    EXPECT_EQ(Box(2)->ColorTitleFill().GetBrushColor(), CNavBoxSym::kDefaultTitleFill);
}

// Cancel leaves every box as it was.
TEST_F(DlgNbPropertiesTest, CancelChangesNothing) {
    const int lines = Box(0)->GetNumLines();
    EXPECT_EQ(WithDialog([](CNbListCtrl&) {},
                         [](Dlg& dialog) {
                             Click(dialog, Dlg::kOneLineId);
                             dialog.Send(CColourPicker::kMsgSelChange, 0x00FFFF, Dlg::kDataId);
                         },
                         false),
              plat::IDCANCEL);
    EXPECT_EQ(Box(0)->GetNumLines(), lines);
    EXPECT_NE(Box(0)->GetColorFntLine1(), Color(0x00FFFF));
}

TEST_F(DlgNbPropertiesTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        WithDialog(
            [](CNbListCtrl& list) { list.SetItemText(0, CNbListCtrl::kColTransparent, L"x"); },
            [&](Dlg& dialog) { Snapshot(dialog, std::string("DlgNbProperties_") + screen.tag); });
    });
}

} // namespace
