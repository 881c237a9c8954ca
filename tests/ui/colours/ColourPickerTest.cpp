/*
 * Drives a colour picker button and its popup grid with simulated taps and keys, and checks the
 * resulting colour together with the notifications sent to the parent dialog. Open builds a Host
 * holding two pickers; OpenGrid taps one and returns its popup; a tap, a release or a key in the
 * grid then ends the choice. Host logs the picker messages in order, so tests clear the log when
 * just the later part matters. A grid is closed before the next is opened, because tapping a
 * picker whose grid is open cancels it.
 */
#include "ui/colours/ColourPicker.h"
#include "platform/gui/dialog/DataExchange.h"
#include "support/Snapshot.h"
#include "tests/ui/colours/ColourFixture.h"
#include "ui/base/ControlDrawing.h"
#include "ui/colours/ColourGridWnd.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using P = CColourPicker;
using G = CColourGridWnd;

constexpr int kTopId = 1084;
constexpr int kBottomId = 1085;

// The second button starts at 185 in a template 200 high, which leaves no room for a grid below
// it. The test of the popup's placement relies on this.
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::Button, kTopId, 0, L"Color", plat::DlgRect(10, 10, 80, 14), 0},
    {plat::ControlKind::Button, kBottomId, 0, L"Color", plat::DlgRect(10, 185, 80, 14), 0},
};
constexpr plat::DialogTemplate kTemplate{9901, 0, L"Pickers", 160, 200, kControls};

// A dialog with two pickers that notes what they tell it, and exchanges one colour.
class Host : public plat::Dialog {
public:
    // Message, colour and control id together. The defaulted comparison lets a test compare a
    // whole sequence of notes, order included, in one expectation.
    struct Note {
        std::uint32_t msg;
        Color colour;
        int id;
        friend bool operator==(const Note&, const Note&) = default;
    };
    Host() : plat::Dialog(&kTemplate, nullptr) {}
    // Destroys the window while the notes and both pickers still exist, as messages sent during
    // destruction may reach OnMessage.
    ~Host() override { Destroy(); }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        // The range test relies on the picker's messages having consecutive numbers from
        // kMsgSelChange to kMsgSelEndCancel. The colour comes in wParam and the control's id in
        // lParam; the message is still passed on to the base class.
        if (msg >= P::kMsgSelChange && msg <= P::kMsgSelEndCancel) {
            notes.push_back(Note{msg, static_cast<Color>(wParam), static_cast<int>(lParam)});
        }
        return plat::Dialog::OnMessage(msg, wParam, lParam);
    }
    // UpdateData(false) moves value into the top picker and UpdateData(true) reads it back. The
    // bottom picker takes no part.
    void DoDataExchange(plat::DataExchange& dx) override { DDX_ColourPicker(dx, kTopId, value); }

    std::vector<Note> notes;
    Color value = 0;
    P top;
    P bottom;
};

class ColourPickerTest : public test::ColourFixture {
protected:
    // Called by the tests rather than from SetUp, so that a test can change the screen size first.
    // The dialog has to exist before its buttons can be attached to the pickers.
    void Open() {
        host = std::make_unique<Host>();
        ASSERT_TRUE(host->CreateModeless());
        ASSERT_TRUE(host->top.SubclassDlgItem(kTopId, *host));
        ASSERT_TRUE(host->bottom.SubclassDlgItem(kBottomId, *host));
    }
    void TearDown() override {
        // Destroys the dialog before the base teardown resets the screen and flushes deferred
        // deletions.
        host.reset();
        test::ColourFixture::TearDown();
    }
    static void Tap(QWidget* widget, QPoint at) {
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    static QPoint Centre(const ScreenRect& r) {
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Opens the top picker's grid with a tap.
    G* OpenGrid(P& picker) {
        // A tap toggles: it opens a closed grid, but on an open one it would close it and GetPopup
        // would return null. Callers therefore check the pointer.
        Tap(picker.Widget(), QPoint(5, 5));
        return picker.GetPopup();
    }
    std::unique_ptr<Host> host;
};

TEST_F(ColourPickerTest, TheGridHoldsTheFortyColoursRowByRow) {
    const auto colours = G::Colours();
    ASSERT_EQ(colours.size(), 40u);
    EXPECT_EQ(colours[0].colour, Rgb(0, 0, 0));
    // Colours are stored as 0x00BBGGRR, so this value has red A5, green 2A and blue 00.
    EXPECT_EQ(colours[1].colour, 0x00002AA5u);  // brown: red lowest
    EXPECT_EQ(colours[13].colour, 0x00FF0000u); // blue
    EXPECT_EQ(colours[16].colour, 0x000000FFu); // red
    EXPECT_EQ(colours[23].colour, 0x007F7F7Fu);
    EXPECT_EQ(colours[39].colour, 0x00FFFFFFu);
}

TEST_F(ColourPickerTest, TheColourFollowsTheModeAndTheDataExchange) {
    Open();
    P& p = host->top;
    EXPECT_EQ(p.GetMode(), P::kModeBackground);
    // SetColour and GetColour act on whichever colour the mode selects. The picker starts in
    // background mode, and the text colour set below must leave this value untouched.
    p.SetColour(0x123456);
    EXPECT_EQ(p.GetBackgroundColour(), 0x123456u);
    p.SetMode(P::kModeText);
    p.SetColour(0x0000FF);
    EXPECT_EQ(p.GetTextColour(), 0x0000FFu);
    EXPECT_EQ(p.GetBackgroundColour(), 0x123456u);
    EXPECT_EQ(p.GetColour(), 0x0000FFu);
    // An unknown mode is ignored and the previous one stays, so the exchange that follows still
    // works on the text colour.
    p.SetMode(7); // no such mode
    EXPECT_EQ(p.GetMode(), P::kModeText);

    host->value = 0x00FF00;
    ASSERT_TRUE(host->UpdateData(false));
    EXPECT_EQ(p.GetTextColour(), 0x00FF00u);
    p.SetColour(0xABCDEF);
    ASSERT_TRUE(host->UpdateData(true));
    EXPECT_EQ(host->value, 0xABCDEFu);
    // The picker keeps its place's size across, with the arrow's height.
    EXPECT_EQ(p.GetClientRect().Height(), p.GetArrowRect().Height() + 4);
}

TEST_F(ColourPickerTest, AnAutomaticPickerShowsNoTextOnTheButtonFace) {
    Open();
    P& p = host->top;
    const Color face = ctldraw::GetSysColour(ctldraw::SysColour::ButtonFace);
    // Counts pixels of exactly the given colour to the left of the arrow, so that the arrow's own
    // drawing cannot be mistaken for the caption.
    const auto textPixels = [&](const QImage& image, Color text) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < p.GetArrowRect().left - 1; ++x) {
                n += plat::QRgbToColor(image.pixel(x, y)) == text ? 1 : 0;
            }
        }
        return n;
    };
    // The caption colour is set by name, while SetColour reaches the background since the mode is
    // still the initial one. The two differ, so their pixels can be told apart.
    p.SetTextColour(0x0000FF);
    p.SetColour(0x00FF00);
    QImage coloured = test::Picture(p.Widget());
    EXPECT_EQ(plat::QRgbToColor(coloured.pixel(3, coloured.height() / 2)), 0x00FF00u);
    EXPECT_GT(textPixels(coloured, 0x0000FF), 0); // the caption in the text colour

    // The text colour remains red here. Finding no red pixel therefore means that the caption is
    // not drawn, and the face is the system's button colour.
    p.SetColour(P::kAutomatic);
    const QImage automatic = test::Picture(p.Widget());
    EXPECT_EQ(plat::QRgbToColor(automatic.pixel(3, automatic.height() / 2)), face);
    EXPECT_EQ(textPixels(automatic, 0x0000FF), 0);
}

TEST_F(ColourPickerTest, ACellChosenInsideSetsTheColourThenClosesAndEnds) {
    Open();
    P& p = host->top;
    p.SetColour(0x00FF00); // bright green, cell 27
    G* grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(p.IsPopupOpen());
    // The grid finds the cell of the current colour when it opens and puts the hot cell there too,
    // so the arrow keys start from it.
    EXPECT_EQ(grid->GetChosenIndex(), 27);
    EXPECT_EQ(grid->GetHotIndex(), 27);
    ASSERT_EQ(host->notes.size(), 1u);
    EXPECT_EQ(host->notes[0], (Host::Note{P::kMsgDropDown, 0x00FF00, kTopId}));
    // Drops the note of the opening, so the sequence compared below covers just the choice.
    host->notes.clear();

    Tap(grid->Widget(), Centre(grid->GetCellRect(16))); // red
    EXPECT_EQ(p.GetPopup(), nullptr);
    EXPECT_FALSE(p.IsPopupOpen());
    EXPECT_EQ(p.GetColour(), 0x0000FFu);
    // The colour is changed first, then the popup closes, then the result is reported. Listeners
    // already see the new colour in the closing note.
    const std::vector<Host::Note> expected = {{P::kMsgSelChange, 0x0000FF, kTopId},
                                              {P::kMsgCloseUp, 0x0000FF, kTopId},
                                              {P::kMsgSelEndOk, 0x0000FF, kTopId}};
    EXPECT_EQ(host->notes, expected);
}

TEST_F(ColourPickerTest, ReleasingOutsideRestoresTheColourAndCancels) {
    Open();
    P& p = host->top;
    // With tracking on, a press on a cell changes the picker's colour before the release, which
    // gives the grid something to undo.
    p.SetTrackSelection(true);
    p.SetColour(0x00FF00);
    G* grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    host->notes.clear();
    QTest::mousePress(grid->Widget(), Qt::LeftButton, {}, Centre(grid->GetCellRect(0)));
    EXPECT_EQ(p.GetColour(), 0x000000u); // track selection takes it at once
    QTest::mouseRelease(grid->Widget(), Qt::LeftButton, {},
                        QPoint(grid->GetScreenRect().Width() + 5, 3));
    EXPECT_EQ(p.GetPopup(), nullptr);
    EXPECT_EQ(p.GetColour(), 0x00FF00u);
    // The first note carries the black that was tried out; the closing and cancel notes already
    // carry green, so the colour is restored before they are sent.
    const std::vector<Host::Note> expected = {{P::kMsgSelChange, 0x000000, kTopId},
                                              {P::kMsgCloseUp, 0x00FF00, kTopId},
                                              {P::kMsgSelEndCancel, 0x00FF00, kTopId}};
    EXPECT_EQ(host->notes, expected);
}

TEST_F(ColourPickerTest, TheBoxesGiveAutomaticAndTheColourOfTheStart) {
    Open();
    P& p = host->top;
    // As no cell matches, the grid marks the custom box as the chosen one.
    const Color outside = 0x010203; // in no cell
    p.SetColour(outside);
    G* grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetChosenIndex(), G::kCustomBox);
    Tap(grid->Widget(), Centre(grid->GetCellRect(5)));
    EXPECT_EQ(p.GetColour(), G::Colours()[5].colour);

    // Releasing on "Cancel" returns the colour the popup opened with.
    grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    QTest::mousePress(grid->Widget(), Qt::LeftButton, {}, Centre(grid->GetCellRect(9)));
    QTest::mouseRelease(grid->Widget(), Qt::LeftButton, {}, Centre(grid->GetCellRect(9)));
    // This opening starts from cell 9, picked just before. The custom box must therefore give cell
    // 9, not cell 5 or the colour set at the beginning of the test.
    grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    Tap(grid->Widget(), Centre(grid->GetCustomBoxRect()));
    EXPECT_EQ(p.GetColour(), G::Colours()[9].colour);
    // Although it brings back the starting colour, the box counts as a choice and ends with
    // kMsgSelEndOk. Escape or a release outside would end with a cancel.
    EXPECT_EQ(host->notes.back().msg, P::kMsgSelEndOk);

    grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    Tap(grid->Widget(), Centre(grid->GetDefaultBoxRect()));
    EXPECT_EQ(p.GetColour(), P::kAutomatic);
    grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    // Reopening with the automatic colour marks the default box, so the value survives a round
    // trip through the grid.
    EXPECT_EQ(grid->GetChosenIndex(), G::kAutomaticBox);
    QTest::keyClick(grid->Widget(), Qt::Key_Escape);
}

TEST_F(ColourPickerTest, TappingThePickerAgainClosesThePopupAsACancel) {
    Open();
    P& p = host->top;
    p.SetColour(0x00FF00);
    G* grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    QTest::mousePress(grid->Widget(), Qt::LeftButton, {}, Centre(grid->GetCellRect(3)));
    // Cleared after the press, so the expected notes hold just what Click adds: the close and the
    // cancel, both with the old colour.
    host->notes.clear();
    p.Click();
    EXPECT_EQ(p.GetPopup(), nullptr);
    EXPECT_EQ(p.GetColour(), 0x00FF00u);
    const std::vector<Host::Note> expected = {{P::kMsgCloseUp, 0x00FF00, kTopId},
                                              {P::kMsgSelEndCancel, 0x00FF00, kTopId}};
    EXPECT_EQ(host->notes, expected);
    // A real tap on the picker while the grid holds the stylus ends the same way.
    grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    QTest::mousePress(grid->Widget(), Qt::LeftButton, {}, Centre(grid->GetCellRect(3)));
    // The release goes to the grid, which holds the press, so a point on the picker is first
    // turned into the grid's own coordinates.
    const QPoint onPicker =
        p.Widget()->mapToGlobal(QPoint(5, 5)) - grid->Widget()->mapToGlobal(QPoint(0, 0));
    QTest::mouseRelease(grid->Widget(), Qt::LeftButton, {}, onPicker);
    EXPECT_EQ(p.GetPopup(), nullptr);
    EXPECT_EQ(p.GetColour(), 0x00FF00u);
    EXPECT_EQ(host->notes.back().msg, P::kMsgSelEndCancel);
}

TEST_F(ColourPickerTest, ArrowKeysFollowTheTable) {
    Open();
    P& p = host->top;
    const int last = G::kColourCount - 1;
    const int A = G::kAutomaticBox;
    const int C = G::kCustomBox;
    // Cells are numbered in rows of eight, so Down from 3 gives 11. Going forward from the last
    // row or cell the order is custom box, automatic box, cell 0; backward from the first it is
    // automatic, custom, last cell. A box that does not exist is skipped. The column is not kept
    // across the ends: with no boxes, Down from 35 gives 0 and Up from 3 gives 39.
    const struct {
        bool automatic; // the boxes that exist
        bool custom;
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {true, true, 3, Qt::Key_Down, 11},      {true, true, 35, Qt::Key_Down, C},
        {false, true, 35, Qt::Key_Down, C},     {true, false, 35, Qt::Key_Down, A},
        {false, false, 35, Qt::Key_Down, 0},    {true, true, A, Qt::Key_Down, 0},
        {true, true, C, Qt::Key_Down, A},       {false, true, C, Qt::Key_Down, 0},
        {true, true, 11, Qt::Key_Up, 3},        {true, true, 3, Qt::Key_Up, A},
        {false, true, 3, Qt::Key_Up, C},        {false, false, 3, Qt::Key_Up, last},
        {true, true, A, Qt::Key_Up, C},         {true, false, A, Qt::Key_Up, last},
        {true, true, C, Qt::Key_Up, last},      {true, true, 7, Qt::Key_Right, 8},
        {true, true, last, Qt::Key_Right, C},   {true, false, last, Qt::Key_Right, A},
        {false, false, last, Qt::Key_Right, 0}, {true, true, A, Qt::Key_Right, 0},
        {true, true, C, Qt::Key_Right, A},      {false, true, C, Qt::Key_Right, 0},
        {true, true, 8, Qt::Key_Left, 7},       {true, true, 0, Qt::Key_Left, A},
        {false, true, 0, Qt::Key_Left, C},      {false, false, 0, Qt::Key_Left, last},
        {true, true, A, Qt::Key_Left, C},       {true, false, A, Qt::Key_Left, last},
        {true, true, C, Qt::Key_Left, last},
    };
    for (const auto& c : cases) {
        // The captions and the colour are set while the grid is closed, so each case opens a new
        // grid with its own set of boxes.
        p.SetDefaultText(c.automatic ? L"Automatic" : L"");
        p.SetCustomText(c.custom ? L"Cancel" : L"");
        p.SetColour(0x00FF00);
        G* grid = OpenGrid(p);
        ASSERT_NE(grid, nullptr);
        // Puts the hot cell at the start of the case directly, independent of the key handling
        // under test.
        grid->ChangeSelection(c.from);
        QTest::keyClick(grid->Widget(), c.key);
        EXPECT_EQ(grid->GetHotIndex(), c.to)
            << c.automatic << c.custom << " from " << c.from << " key " << c.key;
        // Escape closes the grid so that the next case's tap opens one again. It also shows that
        // moving the hot cell has left the picker's colour alone.
        QTest::keyClick(grid->Widget(), Qt::Key_Escape);
        EXPECT_EQ(p.GetPopup(), nullptr);
        EXPECT_EQ(p.GetColour(), 0x00FF00u);
    }
    // Enter ends with the hot colour.
    p.SetDefaultText(L"Automatic");
    p.SetCustomText(L"Cancel");
    G* grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid->Widget(), Qt::Key_Right); // 27 -> 28
    QTest::keyClick(grid->Widget(), Qt::Key_Return);
    EXPECT_EQ(p.GetColour(), G::Colours()[28].colour);
    EXPECT_EQ(host->notes.back().msg, P::kMsgSelEndOk);
}

TEST_F(ColourPickerTest, AnIndexOutsideTheGridChangesNothing) {
    Open();
    P& p = host->top;
    // With tracking on, an index wrongly accepted would also change the picker's colour, so both
    // the hot cell and the colour are checked.
    p.SetTrackSelection(true);
    p.SetColour(0x00FF00);
    p.SetCustomText(L"");
    G* grid = OpenGrid(p);
    ASSERT_NE(grid, nullptr);
    grid->ChangeSelection(-7);
    grid->ChangeSelection(G::kCustomBox); // left out
    grid->ChangeSelection(99);            // counts as the custom box: left out too
    EXPECT_EQ(grid->GetHotIndex(), 27);
    EXPECT_EQ(p.GetColour(), 0x00FF00u);
    // A press on the margin between the cells is on no cell.
    QTest::mousePress(grid->Widget(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(grid->GetHotIndex(), 27);
    QTest::keyClick(grid->Widget(), Qt::Key_Escape);
}

TEST_F(ColourPickerTest, APopupNearTheBottomOpensAboveTheButtonAndStaysOnTheScreen) {
    // The larger screen doubles both sides, so the placement is checked at two scales. Each round
    // sets the screen, builds a new dialog and destroys it at the end.
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        UseScreen(w, h);
        Open();
        P& low = host->bottom;
        low.SetColour(0x0000FF);
        G* grid = OpenGrid(low);
        ASSERT_NE(grid, nullptr);
        const QPoint pickerTop = low.Widget()->mapToGlobal(QPoint(0, 0));
        // The grid's bottom edge meets the picker's top row exactly. A ScreenRect's bottom is
        // exclusive, so equal values mean touching without overlap.
        EXPECT_EQ(grid->GetScreenRect().bottom, pickerTop.y());
        EXPECT_GE(grid->GetScreenRect().top, 0);
        EXPECT_LE(grid->GetScreenRect().right, w);
        // Compares the rectangle that the grid reports with where Qt has really put the widget.
        EXPECT_EQ(grid->Widget()->geometry().top(), grid->GetScreenRect().top);
        EXPECT_TRUE(test::WriteSnapshot(test::PictureWithPopup(host->Widget(), grid->Widget()),
                                        "ColourPickerPopupAbove_" + SizeName(w, h)));
        QTest::keyClick(grid->Widget(), Qt::Key_Escape);

        // The top picker's grid opens below it.
        G* below = OpenGrid(host->top);
        ASSERT_NE(below, nullptr);
        // The point at y = height is the first row under the picker, so the grid's top left corner
        // should fall exactly on it.
        const QPoint corner =
            host->top.Widget()->mapToGlobal(QPoint(0, host->top.Widget()->height()));
        EXPECT_EQ(below->GetScreenRect().top, corner.y());
        EXPECT_EQ(below->GetScreenRect().left, corner.x());
        EXPECT_TRUE(test::WriteSnapshot(test::PictureWithPopup(host->Widget(), below->Widget()),
                                        "ColourPickerPopup_" + SizeName(w, h)));
        QTest::keyClick(below->Widget(), Qt::Key_Escape);
        // Removes this round's dialog before UseScreen changes the size for the next one.
        host.reset();
    }
}

} // namespace
