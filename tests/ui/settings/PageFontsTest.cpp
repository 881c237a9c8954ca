// ctest-labels: locale
#include "ui/settings/PageFonts.h"

#include "config/style/FontDesc.h"
#include "core/text/TextHelpers.h"
#include "ui/colours/ColourPicker.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The fonts page offscreen in a bare sheet on the live settings and the edited map profile.

namespace {

using P = CPageFonts;

// Ids of font items, not positions in the combo. The ids skip from 6 to 10, so with an edited
// profile the list item font, id 12, stands at position 9.
constexpr int kMapFont = 0;
constexpr int kNavBoxLine1Font = 4;
constexpr int kListItemFont = 12;

class PageFontsTest : public test::SettingsSheetFixture {
protected:
    // A font description with the given face, height and weight.
    static void SetFont(CFontDesc& font, const std::wstring& face, int height, int weight) {
        // Starts from the font's present description, so fields not named here survive. Italic and
        // underline are cleared, so a single click on either box later switches it on.
        LogFontValue logFont = font.GetLogFont();
        logFont.faceName = face;
        logFont.height = height;
        logFont.weight = weight;
        logFont.italic = 0;
        logFont.underline = 0;
        font.SetLogFont(logFont);
    }
    // The row ids of the item combo, in order.
    static std::vector<int> ItemIds(const P& page) {
        const plat::ComboBox combo = page.GetCombo(P::kItemId);
        std::vector<int> ids;
        for (int i = 0; i < combo.GetCount(); ++i) {
            // The id is kept as the entry's item data; the position alone would not identify the
            // font.
            ids.push_back(static_cast<int>(combo.GetItemData(i)));
        }
        return ids;
    }
    static void PickItem(const P& page, int itemId) {
        const plat::ComboBox combo = page.GetCombo(P::kItemId);
        for (int i = 0; i < combo.GetCount(); ++i) {
            if (combo.GetItemData(i) == itemId) {
                // A failed assertion leaves only this helper, so the calling test carries on with
                // the item that was selected before.
                ASSERT_TRUE(test::PickComboEntry(page.GetDlgItem(P::kItemId), i));
                return;
            }
        }
        FAIL() << "no item " << itemId;
    }
    static std::wstring ShownFace(const P& page) {
        return page.GetCombo(P::kFaceId).GetWindowText();
    }
    // The face entry other than `face` that the display offers first.
    static std::wstring OtherFace(const P& page, const std::wstring& face) {
        const plat::ComboBox combo = page.GetCombo(P::kFaceId);
        // With an empty face this yields the first entry that has a name. If nothing differs from
        // the given face, the result is empty.
        for (int i = 0; i < combo.GetCount(); ++i) {
            if (combo.GetLBText(i) != face) {
                return combo.GetLBText(i);
            }
        }
        return {};
    }
    static void PickFace(const P& page, const std::wstring& face) {
        const int index = page.GetCombo(P::kFaceId).FindStringExact(-1, face);
        // A face that is not in the list gives a negative index and must not reach the pick below.
        ASSERT_GE(index, 0);
        ASSERT_TRUE(test::PickComboEntry(page.GetDlgItem(P::kFaceId), index));
    }
    static void ChooseColour(P& page, Color colour, std::uint32_t msg) {
        // Stands in for the colour grid: the page receives the grid's message directly, with the
        // colour as first parameter and the button's id as second, so no popup has to be opened.
        page.Send(msg, colour, P::kColourId);
        QCoreApplication::processEvents();
    }

    // A reference into the live profile, so reading through it during a run shows an edit as soon
    // as the page has made it.
    CFontDesc& MapFont() { return Profile().fonts[CMapProfile::kFontMap]; }
};

TEST_F(PageFontsTest, ListsTheProfileFontsOnlyWithAnEditedProfile) {
    {
        P page;
        RunPage(page, [&](CZelPropSheet&) {
            EXPECT_EQ(page.Title(), L"Fonts");
            // The ids from 0 to 6 are the profile's fonts, those from 10 to 12 belong to the
            // program and do not depend on a profile.
            EXPECT_EQ(ItemIds(page), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 10, 11, 12}));
            EXPECT_EQ(page.GetCombo(P::kItemId).GetWindowText(), L"Map font");
            EXPECT_EQ(page.CurrentItem(), 0);
        });
    }
    SetMapPage(-1);
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // With the profile fonts gone, the first remaining entry, id 10, becomes the selected one.
        EXPECT_EQ(ItemIds(page), (std::vector<int>{10, 11, 12}));
        EXPECT_EQ(page.GetCombo(P::kItemId).GetWindowText(), L"Stat. small font");
    });
}

TEST_F(PageFontsTest, TheColourButtonIsEnabledOnlyWhereTheColourIsEditable) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // Runs over the page's own item table, so an item added there is tested without a change
        // here.
        for (const P::Item& item : P::Items()) {
            PickItem(page, item.id);
            ASSERT_NE(page.ColourButton(), nullptr);
            EXPECT_EQ(page.ColourButton()->IsEnabled(), item.colourEditable) << item.id;
            EXPECT_EQ(page.ColourButton()->GetMode(), CColourPicker::kModeText);
        }
        // The loop only compares the button with the table; this fixed item also notices a table
        // that marks every colour as editable.
        PickItem(page, kNavBoxLine1Font);
        EXPECT_FALSE(page.ColourButton()->IsEnabled());
    });
}

// A chosen colour is the font's at once; the grid's cancel takes it back; a font whose colour
// is not editable keeps it whatever arrives.
TEST_F(PageFontsTest, AChosenColourIsTheFontsAtOnce) {
    CFontDesc& line1 = Profile().fonts[CMapProfile::kFontNavBoxLine1];
    // An unusual value, so that the check at the end would notice any write to this font.
    line1.SetColor(0x123456);
    MapFont().SetColor(0x000000);
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // A change while the grid is open is applied already, as a preview. Its cancel message
        // carries the earlier colour, and the page applies that in the same way.
        ChooseColour(page, 0x0000FF, CColourPicker::kMsgSelChange);
        EXPECT_EQ(MapFont().GetColor(), 0x0000FFu);
        ChooseColour(page, 0x000000, CColourPicker::kMsgSelEndCancel);
        EXPECT_EQ(MapFont().GetColor(), 0x000000u);
        ChooseColour(page, 0xFF0000, CColourPicker::kMsgSelEndOk);
        EXPECT_EQ(MapFont().GetColor(), 0xFF0000u);
        // The sample shows it on its inverse.
        const QPalette palette = page.GetItem<QLabel>(P::kSampleId)->palette();
        // Colours hold red in the lowest byte, so 0xFF0000 is blue, which Qt writes as (0, 0,
        // 255). The background is its inverse, each part taken from 255: (255, 255, 0), yellow.
        EXPECT_EQ(palette.color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(palette.color(QPalette::Window), QColor(255, 255, 0));

        PickItem(page, kNavBoxLine1Font);
        // The message is sent although the button is disabled for this item, so the page itself
        // has to ignore it.
        ChooseColour(page, 0x00FF00, CColourPicker::kMsgSelEndOk);
        EXPECT_EQ(line1.GetColor(), 0x123456u);
    });
}

TEST_F(PageFontsTest, BoldFollowsTheWeight) {
    struct Case {
        int weight;
        int bold;
    };
    // The limit lies at 700: that weight and 800 tick the box, 699 and everything lighter do not.
    for (const Case c : {Case{700, 1}, Case{800, 1}, Case{699, 0}, Case{400, 0}, Case{0, 0}}) {
        SetFont(MapFont(), L"Sans", -13, c.weight);
        P page;
        RunPage(page,
                [&](CZelPropSheet&) { EXPECT_EQ(page.GetCheck(P::kBoldId), c.bold) << c.weight; });
    }
    SetFont(MapFont(), L"Sans", -13, 700);
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // The box knows only two weights: clearing it writes 400 and ticking it writes 700.
        Click(page, P::kBoldId);
        EXPECT_EQ(MapFont().GetLogFont().weight, 400);
        Click(page, P::kBoldId);
        EXPECT_EQ(MapFont().GetLogFont().weight, 700);
        Click(page, P::kItalicId);
        Click(page, P::kUnderlineId);
        EXPECT_EQ(MapFont().GetLogFont().italic, 1);
        EXPECT_EQ(MapFont().GetLogFont().underline, 1);
        // The sample label must follow all three styles, not just the stored font.
        const QFont sample = page.GetItem<QLabel>(P::kSampleId)->font();
        EXPECT_TRUE(sample.bold());
        EXPECT_TRUE(sample.italic());
        EXPECT_TRUE(sample.underline());
    });
}

// A face the display lacks is shown as the fall-back but kept until another face is chosen.
TEST_F(PageFontsTest, AMissingFaceIsShownAsTheFallBackAndKept) {
    SetFont(MapFont(), L"NoSuchFace Zq", -13, 400);
    P page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        const plat::ComboBox faces = page.GetCombo(P::kFaceId);
        ASSERT_GT(faces.GetCount(), 0) << "the display offers no font family";
        // The expected entry is the fall-back face if the display has it, otherwise the first in
        // the list, so the test holds on systems with different fonts.
        const int tahoma = faces.FindStringExact(-1, P::kFallbackFace);
        EXPECT_EQ(ShownFace(page), tahoma >= 0 ? faces.GetLBText(tahoma) : faces.GetLBText(0));
        EXPECT_GT(page.GetCombo(P::kSizeId).GetCount(), 0);
        // Another item and back: still only shown.
        PickItem(page, kListItemFont);
        // Coming back fills the face combo again. If that were treated as a choice, the fall-back
        // would overwrite the stored name.
        PickItem(page, kMapFont);
        PressOk(sheet);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(MapFont().GetLogFont().faceName, L"NoSuchFace Zq");
    // OK marks the fonts as changed even though no font was edited.
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kFonts);

    P again;
    RunPage(again, [&](CZelPropSheet&) {
        const std::wstring other = OtherFace(again, L"");
        // Only an actual pick replaces the missing name.
        PickFace(again, other);
        EXPECT_EQ(MapFont().GetLogFont().faceName, other);
        EXPECT_EQ(ShownFace(again), other);
    });
}

// A font without a face name is drawn in the display's default family, and that is the face
// shown for it.
TEST_F(PageFontsTest, AFontWithoutAFaceShowsTheFamilyItIsDrawnIn) {
    SetFont(MapFont(), L"", -13, 400);
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // QFontInfo tells which family is really used for drawing, while the QFont itself would
        // only repeat what was asked for.
        const QFontInfo drawn(page.GetItem<QLabel>(P::kSampleId)->font());
        if (page.GetCombo(P::kFaceId).FindStringExact(-1, drawn.family().toStdWString()) < 0) {
            // The skip returns from the callback only, so the check after RunPage is still made.
            GTEST_SKIP() << "the default family is not among the display's families";
        }
        EXPECT_EQ(QString::fromStdWString(ShownFace(page)), drawn.family());
    });
    // Showing a family for the font must not write its name into it.
    EXPECT_EQ(MapFont().GetLogFont().faceName, L"");
}

// The face's entry is found by its whole name, else by the first entry that begins with it.
TEST_F(PageFontsTest, AFaceIsFoundByItsNameOrTheBeginningOfOne) {
    P page;
    std::wstring face;
    RunPage(page, [&](CZelPropSheet&) { face = OtherFace(page, L""); });
    // Shortening the name by one letter below must leave something to search for.
    ASSERT_GE(face.size(), 2u);
    // First the full name, then the name without its last letter: a stored "Aria", for example,
    // would lead to the entry "Arial".
    for (const std::wstring& stored : {face, face.substr(0, face.size() - 1)}) {
        SetFont(MapFont(), stored, -13, 400);
        P shown;
        RunPage(shown, [&](CZelPropSheet&) {
            const plat::ComboBox faces = shown.GetCombo(P::kFaceId);
            // The exact match is tried first because the shortened name may itself be the name of
            // another family. The loop then runs only if that failed, and stops at the first entry
            // with this beginning, whatever its letter case.
            int expected = faces.FindStringExact(-1, stored);
            for (int i = 0; expected < 0 && i < faces.GetCount(); ++i) {
                if (QString::fromStdWString(faces.GetLBText(i))
                        .startsWith(QString::fromStdWString(stored), Qt::CaseInsensitive)) {
                    expected = i;
                }
            }
            EXPECT_EQ(faces.GetCurSel(), expected);
        });
    }
}

// The size shown is the entry nearest to the font's height; a chosen size is the font's height.
TEST_F(PageFontsTest, SizesAreShownAndStoredInPoints) {
    // The display may not offer 12 points, so the test works out the nearest entry by itself and
    // does not expect an exact one.
    SetFont(MapFont(), L"", PointsToFontHeight(12), 400);
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        const plat::ComboBox sizes = page.GetCombo(P::kSizeId);
        ASSERT_GT(sizes.GetCount(), 1);
        int nearest = 0;
        for (int i = 0; i < sizes.GetCount(); ++i) {
            // The strict comparison keeps the earlier entry on a tie: between 11 and 13 points the
            // one listed first wins.
            if (std::abs(sizes.GetItemData(i) - 12) < std::abs(sizes.GetItemData(nearest) - 12)) {
                nearest = i;
            }
        }
        EXPECT_EQ(sizes.GetCurSel(), nearest);
        const int last = sizes.GetCount() - 1;
        ASSERT_TRUE(test::PickComboEntry(page.GetDlgItem(P::kSizeId), last));
        EXPECT_EQ(MapFont().GetLogFont().height,
                  PointsToFontHeight(static_cast<int>(sizes.GetItemData(last))));
        // Heights are negative, as in Windows font descriptions, where the sign means the height
        // of the characters and not of the whole line cell.
        EXPECT_LT(MapFont().GetLogFont().height, 0);
    });
}

// Edits reach the live fonts at once; the sheet's Cancel takes them back through its
// snapshot.
TEST_F(PageFontsTest, CancelRestoresTheFontsFromTheSnapshot) {
    SetFont(MapFont(), L"Sans", -13, 400);
    MapFont().SetColor(0x000000);
    SetFont(settings.fonts.listItem, L"Sans", -11, 700);
    // Copies, not references, because the fonts themselves are about to change.
    const FontValue mapBefore = MapFont().GetValue();
    const FontValue listBefore = settings.fonts.listItem.GetValue();
    // Must come after the fonts are set up, or the restore below would bring back the fixture's
    // fonts and not these.
    TakeSnapshot();
    P page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        Click(page, P::kItalicId);
        ChooseColour(page, 0x00FF00, CColourPicker::kMsgSelEndOk);
        PickItem(page, kListItemFont);
        Click(page, P::kBoldId);
        // Both edits are in the live settings before Cancel: the map font differs, and the list
        // font's click on bold took it from 700 to 400.
        EXPECT_NE(MapFont().GetValue(), mapBefore);
        EXPECT_EQ(settings.fonts.listItem.GetLogFont().weight, 400);
        PressCancel(sheet);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(GetSettingsChanges(), 0u);
    // The page does not undo its edits when the sheet is cancelled, so the test restores the
    // snapshot itself, as the full settings sheet would.
    RestoreSnapshot();
    EXPECT_EQ(Profile().fonts[CMapProfile::kFontMap].GetValue(), mapBefore);
    EXPECT_EQ(settings.fonts.listItem.GetValue(), listBefore);
}

TEST_F(PageFontsTest, Snapshots) {
    // An empty face leaves the choice of family to the display, so the picture does not depend on
    // one named font being installed.
    SetFont(MapFont(), L"", PointsToFontHeight(14), 700);
    MapFont().SetColor(0x0000FF);
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("settings_fonts_") + screen.tag);
            // The second picture shows an item whose colour cannot be edited, with the colour
            // button disabled.
            PickItem(page, kNavBoxLine1Font);
            Snapshot(sheet, std::string("settings_fonts_navbox_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace
