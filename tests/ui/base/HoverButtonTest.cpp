/*
 * Tests the hover button bare, for its result codes and stored colours, then shown in a window,
 * and finally as a control that a dialog builds from its template rows. In the window the tests
 * place the pointer, send events and read single pixels of the rendered face: red stands for
 * hovered or pressed, green for at rest. The cursor position and the events sent have to agree,
 * because CheckHover goes by where the cursor is and not by the last move. Clicks are followed to
 * their result, which is a toggled check, an opened address or a menu command to the owner.
 */
#include "ui/base/HoverButton.h"
#include "core/gui/ControlHelpers.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledUrl.h"
#include "platform/gui/services/QtUrl.h"
#include "platform/gui/services/ScriptedUrl.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Messages.h"
#include "platform/gui/window/Window.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

// Red is in the lowest byte and blue in the highest, the reverse of Qt's order, so colours pass
// through the plat conversions before they meet a QImage.
constexpr Color kRed = 0x0000FF;
constexpr Color kGreen = 0x00FF00;
constexpr Color kBlue = 0xFF0000;

// Reads all six colours, background and text alternating, and expects result code 0 for each index
// on the way.
std::array<Color, 6> Colors(const CHoverButton& button) {
    std::array<Color, 6> out{};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(button.GetColor(i, out[static_cast<std::size_t>(i)]), 0);
    }
    return out;
}

// Lets every pending show, expose and paint of the widgets happen.
void Settle() {
    // Handling one event can post the next, as a show leads to an expose and that to a paint, so a
    // single pass is not enough. The fixed number of rounds keeps the wait bounded.
    for (int i = 0; i < 20; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The format has no transparency, so each pixel the icon covers has exactly this colour.
QImage Solid(Color color, int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(plat::ColorToQColor(color));
    return image;
}

Color PixelAt(const QImage& image, int x, int y) {
    return plat::QRgbToColor(image.pixel(x, y));
}

// A stylus move over the button without a pressed button, where the pointer then is.
void HoverAt(QWidget* button, QPoint at) {
    // The real cursor goes there first, so that a later CheckHover finds it over the button. The
    // event is then delivered directly and handled before this returns, without waiting for the
    // window system.
    QCursor::setPos(button->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(button, &move);
}

// A shown button with the colours that tell its states apart.
class HoverButtonShown : public ::testing::Test {
protected:
    // The cursor is parked in the screen corner before the window appears at (10, 10), so showing
    // it cannot start a hover. The colours are set without a repaint because nothing is visible
    // yet. The button covers x 20 to 99 and y 20 to 59 of the window, which leaves (5, 100)
    // outside it.
    void SetUp() override {
        QCursor::setPos(QPoint(0, 0));
        window = std::make_unique<QWidget>();
        window->setGeometry(10, 10, 200, 120);
        button = new CHoverButton(QStringLiteral("Go"), window.get());
        button->setGeometry(20, 20, 80, 40);
        other = new QPushButton(QStringLiteral("Other"), window.get());
        other->setGeometry(120, 20, 60, 40);
        button->SetColor(CHoverButton::kBackgroundHovered, kRed, false);
        button->SetColor(CHoverButton::kBackgroundNormal, kGreen, false);
        button->SetColor(CHoverButton::kBackgroundFocused, kGreen, false);
        window->show();
        Settle();
        QCursor::setPos(window->mapToGlobal(QPoint(5, 100))); // outside the button
        Settle();
    }
    void TearDown() override {
        window.reset();
        Settle();
    }
    // Renders the button anew, so the image has the present state even if no repaint has been
    // handled yet.
    QImage Grab() { return button->grab().toImage(); }

    std::unique_ptr<QWidget> window;
    // Both buttons belong to the window as their Qt parent and are deleted with it; the pointers
    // are not to be used after TearDown.
    CHoverButton* button = nullptr;
    QPushButton* other = nullptr;
};

TEST(HoverButtonTest, FlatWithTheSystemColoursAtFirst) {
    CHoverButton button;
    EXPECT_TRUE(button.IsFlat());
    EXPECT_TRUE(button.GetDrawBorder());
    EXPECT_EQ(button.GetAlign(), CHoverButton::kAlignLeft);
    // The expected colours come from the running application's palette, so the test does not
    // depend on the desktop's style.
    const QPalette palette = QApplication::palette();
    const Color face = plat::QColorToColor(palette.color(QPalette::Button));
    const Color text = plat::QColorToColor(palette.color(QPalette::ButtonText));
    EXPECT_EQ(Colors(button), (std::array<Color, 6>{face, text, face, text, face, text}));
}

TEST(HoverButtonTest, ResultCodesOfItsSetters) {
    CHoverButton button;
    for (int i = 0; i < 6; ++i) {
        // Six different values, 0x010101 to 0x060606, so that a colour stored in the wrong slot
        // would show.
        EXPECT_EQ(button.SetColor(i, 0x010101u * static_cast<Color>(i + 1), false), 0);
    }
    const auto stored = Colors(button);
    EXPECT_EQ(stored[0], 0x010101u);
    EXPECT_EQ(stored[5], 0x060606u);

    // An index just past either end gives code 3 and changes nothing, neither the stored colours
    // nor, in GetColor, the caller's variable. A wrong alignment has a code of its own, 4.
    EXPECT_EQ(button.SetColor(6, 0x123456, true), 3);
    EXPECT_EQ(button.SetColor(-1, 0x123456, false), 3);
    EXPECT_EQ(Colors(button), stored); // nothing stored
    Color untouched = 0xABCDEF;
    EXPECT_EQ(button.GetColor(6, untouched), 3);
    EXPECT_EQ(untouched, 0xABCDEFu);

    EXPECT_EQ(button.SetAlign(2), 0);
    EXPECT_EQ(button.SetAlign(3), 4);
    EXPECT_EQ(button.SetAlign(-1), 4);
    EXPECT_EQ(button.GetAlign(), 2); // kept

    // No cursor or menu resources exist: the loads fail and leave nothing behind.
    EXPECT_EQ(button.SetCursorFromResource(130, false), 1);
    // A menu is set first so there is something to lose: the failed load that follows returns 1
    // and also removes this menu.
    EXPECT_EQ(button.SetMenu({{40001, L"One"}}, nullptr, false), 0);
    EXPECT_TRUE(button.HasMenu());
    EXPECT_EQ(button.SetMenuFromResource(215, nullptr, false), 1);
    EXPECT_FALSE(button.HasMenu());

    EXPECT_EQ(button.SetFlat(false, false), 0);
    EXPECT_FALSE(button.IsFlat());
    EXPECT_EQ(button.SetDefaultColors(false), 0);
    EXPECT_NE(Colors(button), stored);
}

TEST(HoverButtonTest, CoreDefaultColours) {
    CHoverButton button;
    // Made non-flat first, since a new button is flat already and the check below would otherwise
    // prove nothing.
    button.SetFlat(false, false);
    SetDefaultButtonColours(button);
    EXPECT_TRUE(button.IsFlat());
    // The first pair is white text on black, the reverse of the other two, which are black on
    // white.
    EXPECT_EQ(Colors(button),
              (std::array<Color, 6>{0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000}));
}

TEST_F(HoverButtonShown, FlatBorderShowsOnlyWhileHoveredAndSinksWhilePressed) {
    // With equal colours a raised and a sunken frame would look the same and the pixel checks
    // would mean nothing.
    ASSERT_NE(CHoverButton::HighlightColor(), CHoverButton::ShadowColor());
    const int w = button->width();
    const int h = button->height();
    QImage face = Grab();
    // The two opposite corners are enough to tell the frame: background colour without one, light
    // then dark when raised, dark then light when sunken. The pixel at (3, 3) lies within the
    // frame and gives the background.
    EXPECT_EQ(PixelAt(face, 0, 0), kGreen); // no frame
    EXPECT_EQ(PixelAt(face, w - 1, h - 1), kGreen);

    HoverAt(button, QPoint(10, 10));
    EXPECT_TRUE(button->IsHovering());
    EXPECT_TRUE(button->IsHoverTimerRunning());
    face = Grab();
    EXPECT_EQ(PixelAt(face, 0, 0), CHoverButton::HighlightColor()); // raised
    EXPECT_EQ(PixelAt(face, w - 1, h - 1), CHoverButton::ShadowColor());
    EXPECT_EQ(PixelAt(face, 3, 3), kRed);
    EXPECT_TRUE(test::WriteSnapshot(face, "HoverButtonHovered"));

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    face = Grab();
    EXPECT_EQ(PixelAt(face, 0, 0), CHoverButton::ShadowColor()); // sunken
    EXPECT_EQ(PixelAt(face, w - 1, h - 1), CHoverButton::HighlightColor());
    EXPECT_EQ(PixelAt(face, 3, 3), kRed);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));

    // Without the border setting a flat button stays without a frame.
    button->SetDrawBorder(false);
    face = Grab();
    // The cursor is still over the button after the release, so the corner now has the hover
    // background where the frame was.
    EXPECT_EQ(PixelAt(face, 0, 0), kRed);
}

TEST_F(HoverButtonShown, HoverEndsAtTheCheckAfterTheStylusLeft) {
    HoverAt(button, QPoint(30, 20));
    ASSERT_TRUE(button->IsHovering());
    // Called by hand rather than waiting for the hover timer, which keeps the test free of real
    // time.
    button->CheckHover(); // still over it
    EXPECT_TRUE(button->IsHovering());
    EXPECT_TRUE(button->IsHoverTimerRunning());

    // The stylus goes elsewhere; no notice has reached the button yet.
    QCursor::setPos(window->mapToGlobal(QPoint(150, 100)));
    // The cursor has moved but no event was handled, so the state is still the old one. The check
    // that follows compares the positions, ends the hover and stops the timer.
    EXPECT_TRUE(button->IsHovering());
    button->CheckHover();
    EXPECT_FALSE(button->IsHovering());
    EXPECT_FALSE(button->IsHoverTimerRunning());
    EXPECT_EQ(PixelAt(Grab(), 0, 0), kGreen);
}

TEST_F(HoverButtonShown, OnlyAFlatButtonHoversAndAnythingThatTakesItAwayEndsIt) {
    button->SetFlat(false);
    HoverAt(button, QPoint(10, 10));
    EXPECT_FALSE(button->IsHovering());
    button->SetFlat(true);

    HoverAt(button, QPoint(10, 10));
    ASSERT_TRUE(button->IsHovering());
    // A leave event ends the hover at once, without a CheckHover.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsHovering());

    // Disabled: no hover, and the focus goes on to the next control.
    button->setFocus();
    // The button must really hold the focus before it is disabled, or there would be nothing to
    // pass on. Its sibling `other` is next in the tab order because it was created next.
    Settle();
    HoverAt(button, QPoint(10, 10));
    ASSERT_TRUE(button->IsHovering());
    button->setEnabled(false);
    EXPECT_FALSE(button->IsHovering());
    EXPECT_FALSE(button->IsHoverTimerRunning());
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(HoverButtonShown, ACheckedButtonKeepsItsPressedLookAndItsHotIcon) {
    button->setText(QString());
    button->SetCheckMode(true);
    // The first icon is the hot one, the second the normal one, and the third is left empty. With
    // the text removed the icon lies over the centre of the button, where the pixels are read.
    button->SetIcons(Solid(kRed, 16), 16, 16, Solid(kBlue, 16), 16, 16, QImage(), 0, 0);
    const QPoint centre(button->width() / 2, button->height() / 2);
    EXPECT_EQ(PixelAt(Grab(), centre.x(), centre.y()), kBlue); // the normal icon

    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(button->GetCheck()); // a click toggles it
    QCursor::setPos(window->mapToGlobal(QPoint(150, 100)));
    // Ends any hover the click has left behind, so the sunken frame, red background and red icon
    // below can come only from the check.
    button->CheckHover();
    EXPECT_FALSE(button->IsHovering());
    const QImage face = Grab();
    EXPECT_EQ(PixelAt(face, 0, 0), CHoverButton::ShadowColor());
    EXPECT_EQ(PixelAt(face, centre.x(), centre.y()), kRed); // icon 0, not moved
    EXPECT_EQ(PixelAt(face, 3, 3), kRed);                   // hovered-or-pressed background

    button->SetCheck(false);
    EXPECT_FALSE(button->GetCheck());
    EXPECT_EQ(PixelAt(Grab(), centre.x(), centre.y()), kBlue);
    // Outside check mode there is no check to set.
    button->SetCheckMode(false);
    button->SetCheck(true);
    // The call is ignored rather than remembered.
    EXPECT_FALSE(button->GetCheck());
}

TEST_F(HoverButtonShown, IconsSitByTheirAlignment) {
    button->SetIcons(Solid(kBlue, 8), 8, 8, QImage(), 0, 0, QImage(), 0, 0);
    const int w = button->width();
    const int h = button->height();
    // The icon starts 6 pixels from the edge and is 8 wide, so its middle is 6 + 4 from there. On
    // the 80 by 40 button that is x 10 on the left, x 70 on the right and y 10 above.
    const struct {
        int align;
        QPoint inIcon;
    } cases[] = {
        {CHoverButton::kAlignLeft, QPoint(6 + 4, h / 2)},
        {CHoverButton::kAlignAbove, QPoint(w / 2, 6 + 4)},
        {CHoverButton::kAlignRight, QPoint(w - 6 - 4, h / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        button->SetAlign(c.align);
        EXPECT_EQ(PixelAt(Grab(), c.inIcon.x(), c.inIcon.y()), kBlue);
    }
    // Stretched to the icon size.
    button->SetAlign(CHoverButton::kAlignLeft);
    button->SetIconSize(20, 20);
    // x 24 lies beyond the 8 pixel icon, which ends at 13, but within the one stretched to 20,
    // which ends at 25.
    EXPECT_EQ(PixelAt(Grab(), 6 + 18, h / 2), kBlue);
}

TEST_F(HoverButtonShown, AClickOpensOnlyWebAddressesThroughTheDesktop) {
    plat::ScriptedUrlService urls;
    // Within this scope opened addresses land in the scripted service's list, so no browser is
    // started.
    plat::ScopedUrlService use(urls);
    // Only http and https pass, in upper or lower case, and only with a host and without blanks or
    // line breaks. Everything else is refused, whatever a desktop could do with it.
    const struct {
        std::wstring url;
        bool opened;
    } cases[] = {
        {L"https://www.example.org/glider?x=1", true},
        {L"HTTP://example.org", true},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"cmd.exe /c del *.*", false},
        {L"/usr/bin/xterm", false},
        {L"http://example.org/a b", false},
        {L"http:///etc/passwd", false},
        {L"https://", false},
        {L"ftp://example.org/", false},
        {L"mailto:pilot@example.org", false},
        {L"http://example.org/\nrm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
        const std::size_t before = urls.Opened().size();
        button->SetUrl(c.url);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // The list keeps growing over the cases, so each is judged by its increase. The same
        // answer is then expected from the address check itself and from the Qt service, which
        // returns an empty URL for a refusal.
        EXPECT_EQ(urls.Opened().size(), before + (c.opened ? 1 : 0));
        EXPECT_EQ(plat::IsWebAddress(c.url), c.opened);
        // The desktop's handler refuses them as well.
        EXPECT_EQ(plat::QtUrlService::WebUrl(c.url).isEmpty(), !c.opened);
    }
    ASSERT_EQ(urls.Opened().size(), 2u);
    EXPECT_EQ(urls.Opened()[0], L"https://www.example.org/glider?x=1");
    // Longer than the path buffer: not taken at all.
    button->SetUrl(L"https://example.org/" + std::wstring(300, L'a'));
    // These 320 characters are dropped rather than cut, because a shortened address could still be
    // valid and lead somewhere else.
    EXPECT_TRUE(button->GetUrl().empty());
}

constexpr plat::DlgControl kHoverRows[] = {
    {plat::ControlKind::Button, 101, 0, L"Push", plat::DlgRect(4, 4, 60, 20), plat::kCtlDefault},
    {plat::ControlKind::Check, 102, 0, L"Toggle", plat::DlgRect(70, 4, 60, 20), 0},
    {plat::ControlKind::Button, 103, 0, L"Off", plat::DlgRect(4, 30, 60, 20), plat::kCtlDisabled},
};
constexpr plat::DialogTemplate kHoverTemplate{9901, 0, L"Hover", 140, 60, kHoverRows};

// A dialog that puts hover buttons at its Button and Check rows.
class HoverDialog : public plat::Dialog {
public:
    // Full screen is turned off so that the dialog is not stretched over the screen.
    HoverDialog() : plat::Dialog(&kHoverTemplate, nullptr) { SetFullScreen(false); }
    std::vector<int> clicks;

protected:
    // The dialog asks here for the control of a row; MakeControl carries over the row's kind, text
    // and flags, such as check mode for a Check row.
    QWidget* CreateControl(const plat::DlgControl& row, QWidget* parent) override {
        return CHoverButton::MakeControl(row, parent);
    }
    bool OnCommand(int id, unsigned code) override {
        // Only clicks of the template's own controls are noted. Smaller ids such as OK and Cancel
        // keep the base class's handling.
        if (code == plat::BN_CLICKED && id > 100) {
            clicks.push_back(id);
            return true;
        }
        return plat::Dialog::OnCommand(id, code);
    }
};

TEST(HoverButtonTest, ADialogPlacesItAtItsTemplateRows) {
    HoverDialog dialog;
    test::Later([&] {
        auto* push = dynamic_cast<CHoverButton*>(dialog.GetDlgItem(101));
        auto* toggle = dynamic_cast<CHoverButton*>(dialog.GetDlgItem(102));
        auto* off = dynamic_cast<CHoverButton*>(dialog.GetDlgItem(103));
        ASSERT_NE(push, nullptr);
        ASSERT_NE(toggle, nullptr);
        ASSERT_NE(off, nullptr);
        EXPECT_TRUE(push->IsDefaultButton());
        EXPECT_FALSE(push->IsCheckMode());
        EXPECT_TRUE(toggle->IsCheckMode());
        EXPECT_FALSE(off->isEnabled());
        EXPECT_EQ(push->text(), QStringLiteral("Push"));
        QTest::mouseClick(push, Qt::LeftButton);
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(dialog.GetCheck(102), 1);
        // A button that is not in check mode answers -1, distinct from 0 and 1.
        EXPECT_EQ(dialog.GetCheck(101), -1);
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(dialog.Widget()), "HoverButtonDialog"));
        dialog.EndDialog(plat::IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog.clicks, (std::vector<int>{101, 102}));
}

// A window that notes the commands it receives.
class CommandOwner : public plat::Window {
public:
    std::vector<int> commands;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == plat::WM_COMMAND) {
            // The low word of wParam is the command id. The message is still passed on to the base
            // class.
            commands.push_back(static_cast<int>(wParam & 0xFFFF));
        }
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
};

TEST_F(HoverButtonShown, AClickOpensItsMenuWhoseEntrySendsTheOwnerItsCommand) {
    CommandOwner owner;
    ASSERT_TRUE(owner.Create(nullptr, ScreenRect{0, 0, 20, 20}, 0, false));
    plat::ScriptedUrlService urls;
    plat::ScopedUrlService use(urls);
    button->SetUrl(L"https://example.org/"); // a menu comes first
    button->SetMenu({{40001, L"First"}, {40002, L"Second"}}, &owner);
    bool trackingWhileOpen = false;
    bool sunkenWhileOpen = false;
    // Set up before the click, because the click does not return until the menu has closed. The
    // steps run while it is open, the only time at which the tracking state and the pressed look
    // can be seen.
    test::When([] { return QApplication::activePopupWidget() != nullptr; },
               [&] {
                   trackingWhileOpen = button->IsMenuTracking();
                   sunkenWhileOpen =
                       PixelAt(Grab(), 0, 0) == CHoverButton::ShadowColor(); // pressed look
                   QWidget* popup = QApplication::activePopupWidget();
                   // The first Down selects "First" and the second Down "Second", so Return sends
                   // 40002.
                   QTest::keyClick(popup, Qt::Key_Down);
                   QTest::keyClick(popup, Qt::Key_Down);
                   QTest::keyClick(popup, Qt::Key_Return);
               });
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The command is posted to the owner, not sent, and arrives only when the queue is dispatched.
    plat::MessageQueue::Instance().Dispatch();
    EXPECT_TRUE(trackingWhileOpen);
    EXPECT_TRUE(sunkenWhileOpen);
    EXPECT_FALSE(button->IsMenuTracking());
    EXPECT_EQ(owner.commands, (std::vector<int>{40002}));
    EXPECT_TRUE(urls.Opened().empty());
}

// Counts the paint events on their way to the watched widget; returning false lets them through,
// so the widget still paints.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(HoverButtonShown, RepaintOnlyWhenAsked) {
    PaintCounter counter;
    button->installEventFilter(&counter);
    Settle();
    // Paints still pending from showing the window were handled by the Settle before and are not
    // to be counted.
    counter.paints = 0;
    button->SetFlat(true, false);
    button->SetColor(0, 0, false);
    Settle();
    // The setters called with false store their values but ask for no repaint; the colour set with
    // true below does.
    EXPECT_EQ(counter.paints, 0);
    button->SetColor(2, 0x00FF00, true);
    Settle();
    EXPECT_GT(counter.paints, 0);
    button->removeEventFilter(&counter);
}

} // namespace
