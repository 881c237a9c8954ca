/*
 * Keeps a small set of state flags and settings and paints the whole button from them. The setters
 * store values and, when asked, request a repaint; paintEvent then draws everything afresh. Mouse
 * moves can only start a hover, and every end of it goes through EndHover, which also stops the
 * timer that polls the pointer. A click reaches OnClicked, which picks the menu before the web
 * address and does neither in check mode. IsPressedLook merges the ways of being pressed, so that
 * background, border, icon and text agree on one state.
 */
#include "ui/base/HoverButton.h"

#include "ui/base/ControlDrawing.h"

#include "config/commands/gui/IconResources.h"
#include "core/base/Installed.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/services/InstalledUrl.h"
#include "platform/gui/window/Messages.h"
#include "platform/gui/window/Window.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

// The system's colours of a button; the classic ones before a GUI application exists.
void SystemButtonColors(Color& face, Color& text) {
    face = 0xC0C0C0;
    text = 0x000000;
    // The cast gives null both without an application and with a QCoreApplication that has no GUI,
    // so the classic colours above stay in both cases.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        const QPalette palette = QGuiApplication::palette();
        face = plat::QColorToColor(palette.color(QPalette::Button));
        text = plat::QColorToColor(palette.color(QPalette::ButtonText));
    }
}

Color PaletteColor(QPalette::ColorRole role, Color classic) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return classic;
    }
    return plat::QColorToColor(QGuiApplication::palette().color(role));
}

void FrameRect(plat::DC& dc, const ScreenRect& r, Color color) {
    ctldraw::Frame3d(dc, r, color, color);
}

} // namespace

CHoverButton::CHoverButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // Until this call all six colours are zero, which would draw black text on black. No repaint
    // is needed for a button that is not shown yet.
    SetDefaultColors(false);
    // Inside a QDialog a push button is otherwise auto-default: taking the focus would make it the
    // button that Enter presses. Only MakeControl's explicit setDefault is to do that.
    setAutoDefault(false);
    // Moves without a pressed stylus must arrive for the hover to start.
    setMouseTracking(true);
    m_hoverTimer.setInterval(kHoverCheckMs);
    QObject::connect(&m_hoverTimer, &QTimer::timeout, this, [this] { CheckHover(); });
    // Connected before any dialog connects: the button acts on its click first, then the
    // dialog hears of it.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

CHoverButton::~CHoverButton() {
    m_hoverTimer.stop();
}

CHoverButton* CHoverButton::MakeControl(const plat::DlgControl& row, QWidget* parent) {
    if (row.kind != plat::ControlKind::Button && row.kind != plat::ControlKind::Check) {
        return nullptr;
    }
    // With a parent, Qt's parent-child ownership deletes the button; without one the caller owns
    // it.
    auto* button =
        new CHoverButton(plat::ToQString(plat::LookupText(row.stringId, row.text)), parent);
    if (row.kind == plat::ControlKind::Check) {
        button->SetCheckMode(true);
    } else {
        button->setDefault((row.flags & plat::kCtlDefault) != 0);
    }
    return button;
}

int CHoverButton::SetIcons(const QImage& hot, int hotWidth, int hotHeight, const QImage& normal,
                           int normalWidth, int normalHeight, const QImage& disabled,
                           int disabledWidth, int disabledHeight) {
    // Width and height fall back to the image's own size separately: a 32 by 32 image given width
    // 16 and height 0 is kept as 16 by 32. The image itself is not scaled until it is drawn.
    const auto take = [](const QImage& image, int w, int h) {
        if (image.isNull()) {
            return Icon{};
        }
        return Icon{image, w > 0 ? w : image.width(), h > 0 ? h : image.height()};
    };
    m_icons[kIconHot] = take(hot, hotWidth, hotHeight);
    m_icons[kIconNormal] = take(normal, normalWidth, normalHeight);
    m_icons[kIconDisabled] = take(disabled, disabledWidth, disabledHeight);
    Repaint(true);
    return kOk;
}

int CHoverButton::SetIconsFromResources(int hotId, int hotWidth, int hotHeight, int normalId,
                                        int normalWidth, int normalHeight, int disabledId,
                                        int disabledWidth, int disabledHeight) {
    IconResources& resources = Installed<IconResources>::Get();
    const auto load = [&resources](int id, int w, int h) {
        if (id == 0) {
            return QImage();
        }
        // One size is asked for, the larger side and at least 1: a slot of 16 by 24 asks for 24.
        // SetIcons still records 16 by 24, and DrawContent scales the picture to that if it came
        // in another size.
        return resources.LoadIcon(id, std::max({w, h, 1})).value_or(QImage());
    };
    return SetIcons(load(hotId, hotWidth, hotHeight), hotWidth, hotHeight,
                    load(normalId, normalWidth, normalHeight), normalWidth, normalHeight,
                    load(disabledId, disabledWidth, disabledHeight), disabledWidth, disabledHeight);
}

// Requests no repaint, so the new size shows at the next paint.
void CHoverButton::SetIconSize(int width, int height) {
    m_iconWidth = width;
    m_iconHeight = height;
}

int CHoverButton::SetFlat(bool flat, bool repaint) {
    m_flat = flat;
    Repaint(repaint);
    return kOk;
}

int CHoverButton::SetAlign(int align, bool repaint) {
    if (align < kAlignLeft || align > kAlignRight) {
        return kBadAlign;
    }
    m_align = align;
    Repaint(repaint);
    return kOk;
}

// Both flags must change together: Qt's checkable flag does the toggling, while m_checkMode
// decides the look and keeps OnClicked from opening a menu or an address.
void CHoverButton::SetCheckMode(bool on) {
    m_checkMode = on;
    setCheckable(on);
}

int CHoverButton::SetCheck(bool checked, bool repaint) {
    if (m_checkMode) {
        // setChecked emits toggled but not clicked, so a check set from code does not run
        // OnClicked.
        setChecked(checked);
        Repaint(repaint);
    }
    return kOk;
}

int CHoverButton::SetColor(int index, Color color, bool repaint) {
    if (index < 0 || index >= kColorCount) {
        return kBadIndex;
    }
    m_colors[static_cast<std::size_t>(index)] = color;
    Repaint(repaint);
    return kOk;
}

int CHoverButton::GetColor(int index, Color& color) const {
    if (index < 0 || index >= kColorCount) {
        return kBadIndex;
    }
    color = m_colors[static_cast<std::size_t>(index)];
    return kOk;
}

int CHoverButton::SetDefaultColors(bool repaint) {
    Color face = 0;
    Color text = 0;
    SystemButtonColors(face, text);
    // The order follows the colour indexes, a background and then its text for each of the
    // hovered, normal and focused states, so colours set earlier with SetColor are lost.
    m_colors = {face, text, face, text, face, text};
    Repaint(repaint);
    return kOk;
}

int CHoverButton::SetDrawBorder(bool on, bool repaint) {
    m_drawBorder = on;
    Repaint(repaint);
    return kOk;
}

int CHoverButton::SetDrawFlatFocus(bool on, bool repaint) {
    m_drawFlatFocus = on;
    Repaint(repaint);
    return kOk;
}

int CHoverButton::SetAlwaysTrack(bool on) {
    m_alwaysTrack = on;
    return kOk;
}

int CHoverButton::SetCursorFromResource(int /*id*/, bool repaint) {
    unsetCursor();
    Repaint(repaint);
    return kLoadFailed;
}

int CHoverButton::SetMenuFromResource(int /*id*/, plat::Window* /*owner*/, bool repaint) {
    m_menu.clear();
    m_menuOwner = plat::kNoWindow;
    Repaint(repaint);
    return kLoadFailed;
}

int CHoverButton::SetMenu(std::vector<MenuItem> items, plat::Window* owner, bool repaint) {
    m_menu = std::move(items);
    // The owner is kept as a handle, not a pointer. ShowMenu looks it up again after the menu
    // closes and posts nothing when no window is found.
    m_menuOwner = owner != nullptr && !m_menu.empty() ? owner->Handle() : plat::kNoWindow;
    Repaint(repaint);
    return kOk;
}

int CHoverButton::SetUrl(std::wstring_view url) {
    // An address that is too long also clears the one set before, so a click opens neither a
    // cut-off address nor the old one.
    m_url = url.size() <= plat::kMaxWebAddress ? std::wstring(url) : std::wstring();
    return kOk;
}

Color CHoverButton::HighlightColor() {
    return PaletteColor(QPalette::Light, 0xFFFFFF);
}

Color CHoverButton::ShadowColor() {
    return PaletteColor(QPalette::Dark, 0x808080);
}

void CHoverButton::Repaint(bool repaint) {
    // update() only schedules a paint, and Qt merges several requests into one, so a row of setter
    // calls costs a single paintEvent.
    if (repaint) {
        update();
    }
}

// May be called at any time and repeatedly: it requests a repaint only when a hover really ends.
void CHoverButton::EndHover() {
    m_hoverTimer.stop();
    if (m_hover) {
        m_hover = false;
        update();
    }
}

void CHoverButton::CheckHover() {
    if (!m_hover) {
        m_hoverTimer.stop();
        return;
    }
    // The timer brings no position with it, so the cursor is asked for its place on the screen,
    // which is then turned into the button's own coordinates.
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (!rect().contains(at)) {
        EndHover();
    }
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
    // The base class goes first because it keeps isDown up to date while a held press is dragged
    // off the button and back onto it.
    QPushButton::mouseMoveEvent(event);
    const bool pressed = (event->buttons() & Qt::LeftButton) != 0;
    // A held press may carry on a hover that is already there but does not start one. A button
    // that is not flat starts none either, as its frame is drawn all the time.
    if ((pressed && !m_hover) || !m_flat) {
        return;
    }
    const QPoint local = event->position().toPoint();
    if (!rect().contains(local)) {
        return; // a pressed stylus dragged outside: the check ends the hover
    }
    // Another window over the button takes the stylus.
    const QWidget* under = QApplication::widgetAt(event->globalPosition().toPoint());
    if (under != nullptr && under != this) {
        return;
    }
    // activeWindow is null when no window of this application is active. Another active window of
    // the same program therefore still lets the hover start here.
    if (!m_alwaysTrack && QApplication::activeWindow() == nullptr) {
        return;
    }
    // Only the first move of a hover starts the timer and repaints; later moves leave the running
    // timer alone, so a steady stream of moves cannot keep putting off its check.
    if (!m_hover) {
        m_hover = true;
        update();
        m_hoverTimer.start();
    }
}

void CHoverButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double tap is two taps: the second goes down like the first.
    mousePressEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    EndHover();
}

void CHoverButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    EndHover();
}

void CHoverButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Qt sends ActivationChange both when the window becomes active and when it stops being so;
    // only the second ends the hover.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        EndHover();
    } else if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        EndHover();
        // A disabled button cannot keep the focus: it goes on to the next control, or to
        // the parent when there is none.
        if (hasFocus() || (window() != nullptr && window()->focusWidget() == this)) {
            // The window's focus widget is asked as well because hasFocus is false while the
            // window is inactive. The focus chain is a ring, so the walk skips controls that are
            // disabled, hidden or not reached by Tab, and coming back to this button means there
            // is no other candidate.
            QWidget* next = nextInFocusChain();
            while (next != nullptr && next != this &&
                   (!next->isEnabled() || !next->isVisible() ||
                    (next->focusPolicy() & Qt::TabFocus) == 0)) {
                next = next->nextInFocusChain();
            }
            if (next != nullptr && next != this) {
                next->setFocus(Qt::TabFocusReason);
            } else if (parentWidget() != nullptr) {
                parentWidget()->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

// Runs before the slots the dialog connects later. As the menu blocks until it closes, the dialog
// hears of the click only after a choice was made or the menu was dismissed.
void CHoverButton::OnClicked() {
    // Check mode: the button already toggled itself (it is checkable).
    if (!m_checkMode) {
        if (!m_menu.empty()) {
            ShowMenu();
        } else if (!m_url.empty()) {
            // Only web addresses, through the desktop's handler; anything else is refused.
            (void)plat::OpenWebAddress(m_url);
        }
    }
    update();
}

void CHoverButton::ShowMenu() {
    QMenu menu(this);
    for (const MenuItem& item : m_menu) {
        // The command travels in the action's data and is read back from the action that exec
        // returns.
        menu.addAction(plat::ToQString(item.text))->setData(item.command);
    }
    QPointer<CHoverButton> self(this);
    // By the time clicked is emitted the button is no longer down, so this flag alone keeps the
    // pressed look while the menu is open.
    m_menuTracking = true;
    update();
    // The point (0, height) is the button's lower left corner. exec runs its own event loop, so
    // timers and paints go on meanwhile; it returns null when the menu is dismissed without a
    // choice.
    QAction* chosen = menu.exec(mapToGlobal(QPoint(0, height())));
    if (self.isNull()) {
        return; // the dialog went while the menu was open
    }
    m_menuTracking = false;
    if (chosen != nullptr) {
        if (plat::Window* owner = plat::Window::FromHandle(m_menuOwner)) {
            owner->Post(plat::WM_COMMAND,
                        plat::MakeWParam(static_cast<unsigned>(chosen->data().toInt()), 0), 0);
        }
    }
}

bool CHoverButton::IsPressedLook() const {
    return isDown() || (m_checkMode && isChecked()) || m_menuTracking;
}

// The hot icon is the condition for all the others: while its slot is empty nothing is drawn, even
// if a normal or disabled icon was set. Disabled is tested before hovered or pressed. The result
// points into m_icons, so a later SetIcons changes what it shows.
const CHoverButton::Icon* CHoverButton::IconToDraw(bool pressed, bool disabled) const {
    if (m_icons[kIconHot].image.isNull()) {
        return nullptr;
    }
    if (disabled) {
        return !m_icons[kIconDisabled].image.isNull() ? &m_icons[kIconDisabled]
                                                      : &m_icons[kIconHot];
    }
    // In check mode the icon stands for the check, not for the pointer: hovering over an unchecked
    // button still shows the normal icon, and checking it shows the hot one.
    const bool hot = pressed || (!m_checkMode && m_hover);
    if (!hot && !m_icons[kIconNormal].image.isNull()) {
        return &m_icons[kIconNormal];
    }
    return &m_icons[kIconHot];
}

void CHoverButton::DrawBackground(plat::DC& dc, const ScreenRect& rect) {
    const bool pressed = IsPressedLook();
    int index = kBackgroundNormal;
    // Hovered or pressed wins over focused. DrawContent picks the text colour in the same order,
    // which keeps each text on its own background colour.
    if (m_hover || pressed) {
        index = kBackgroundHovered;
    } else if (hasFocus()) {
        index = kBackgroundFocused;
    }
    dc.FillRect(rect, m_colors[static_cast<std::size_t>(index)]);
}

void CHoverButton::DrawBorder(plat::DC& dc, const ScreenRect& rect) {
    // Swapping the two colours turns the raised frame into a sunken one. A flat button that is
    // neither hovered nor pressed gets no frame.
    if (IsPressedLook()) {
        ctldraw::Frame3d(dc, rect, ShadowColor(), HighlightColor());
    } else if (!m_flat || m_hover) {
        ctldraw::Frame3d(dc, rect, HighlightColor(), ShadowColor());
    }
}

// QPushButton's own painting is not called, so whatever is to be seen must be drawn here. The font
// is taken from the widget at each paint and so follows later font changes.
void CHoverButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    plat::DC dc(painter);
    dc.SelectFont(plat::Font(ctldraw::DescOfFont(font())));
    const ScreenRect client{0, 0, width(), height()};
    DrawContent(dc, client, IsPressedLook(), hasFocus(), !isEnabled());
}

// Paints from back to front: outer frame, background, border, icon, text and focus mark. The order
// matters, as the background fill would cover anything drawn inside it earlier.
void CHoverButton::DrawContent(plat::DC& dc, const ScreenRect& client, bool pressed, bool focused,
                               bool disabled) {
    dc.SetBkMode(plat::BkMode::Transparent);
    ScreenRect r = client;
    if (!m_flat && (focused || isDefault())) {
        FrameRect(dc, r, 0x000000);
        // The rest moves inside the black frame so as not to paint over it: an 80 by 24 button
        // leaves the area from (1, 1) to (79, 23).
        r = ScreenRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    DrawBackground(dc, r);
    if (!m_flat || m_drawBorder) {
        DrawBorder(dc, r);
    }

    const std::wstring full = plat::FromQString(text());
    const std::wstring caption = full.substr(0, std::min<std::size_t>(full.size(), kMaxText));
    const bool hasText = !caption.empty();
    // A pressed button shows its face pushed in by a pixel.
    const int shift = pressed && !m_checkMode ? 1 : 0;

    ScreenRect textArea = r;
    if (const Icon* icon = IconToDraw(pressed, disabled)) {
        const bool stretch = m_iconWidth > 0 && m_iconHeight > 0;
        const int iw = stretch ? m_iconWidth : icon->width;
        const int ih = stretch ? m_iconHeight : icon->height;
        // Centred both ways to begin with, which is the final place when there is no text,
        // whatever the alignment. With text, each case below replaces one coordinate and takes the
        // icon's space from the text area.
        int x = r.left + (r.Width() - iw) / 2;
        int y = r.top + (r.Height() - ih) / 2;
        if (hasText) {
            switch (m_align) {
            case kAlignAbove:
                y = r.top + kIconGap;
                textArea.top = y + ih;
                break;
            case kAlignRight:
                // In an area from 0 to 80 a 16-pixel icon starts at 80 - 16 - 6 = 58, and the text
                // gets 6 to 58.
                x = r.right - iw - kIconGap;
                textArea.left = r.left + kIconGap;
                textArea.right = x;
                break;
            default:
                // The same icon on the left starts at 6, and the text begins at 6 + 16 + 6 = 28.
                x = r.left + kIconGap;
                textArea.left = x + iw + kIconGap;
                break;
            }
        }
        if (iw > 0 && ih > 0) {
            // Scaled only when the size differs, and on each paint, so the stored image keeps its
            // full detail for another size later.
            const QImage picture =
                icon->image.size() == QSize(iw, ih)
                    ? icon->image
                    : icon->image.scaled(iw, ih, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            dc.Painter()->drawImage(QPoint(x + shift, y + shift), picture);
        }
    }

    if (hasText) {
        textArea.Offset(shift, shift);
        // Measured word-wrapped first, so that the lines sit in the middle of their area.
        ScreenRect measured = textArea;
        // DT_CALCRECT draws nothing and changes the rectangle it is given, hence the copy:
        // textArea is still needed whole for the centring.
        dc.DrawText(caption, measured, plat::DT_WORDBREAK | plat::DT_CENTER | plat::DT_CALCRECT);
        ScreenRect place = textArea;
        // In an area 40 high, text measured at 26 starts 7 pixels down. Text taller than the area
        // starts at its top, so the first lines stay in view.
        place.top = textArea.top + std::max(0, (textArea.Height() - measured.Height()) / 2);
        place.bottom = place.top + measured.Height();
        const unsigned format = plat::DT_WORDBREAK | plat::DT_CENTER;
        if (disabled) {
            // The light copy goes first, one pixel down and right, and the dark text over it,
            // which gives the etched look. The six state colours play no part in a disabled text.
            ScreenRect etched = place;
            etched.Offset(1, 1);
            dc.SetTextColor(HighlightColor());
            dc.DrawText(caption, etched, format);
            dc.SetTextColor(ShadowColor());
            dc.DrawText(caption, place, format);
        } else {
            int textIndex = kTextNormal;
            if (m_hover || pressed) {
                textIndex = kTextHovered;
            } else if (focused) {
                textIndex = kTextFocused;
            }
            dc.SetTextColor(m_colors[static_cast<std::size_t>(textIndex)]);
            dc.DrawText(caption, place, format);
        }
    }

    if (focused && (!m_flat || m_drawFlatFocus)) {
        // Measured from the client area, not from the shrunken r, so the mark stays in place
        // whether or not the black frame is drawn. It does not shift with a pressed face either.
        const ScreenRect focus{client.left + 3, client.top + 3, client.right - 3,
                               client.bottom - 3};
        Color ink = 0;
        // The mark takes the text colour of the state being shown, so it stands out from the
        // background as the text does.
        GetColor(m_hover || pressed ? kTextHovered : kTextFocused, ink);
        ctldraw::FocusRect(dc, focus, ink);
    }
}
