#pragma once

#include "core/types/ScreenRect.h"
#include "platform/gui/draw/Color.h"

#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class DC;
class Window;
struct DlgControl;
} // namespace plat

// The owner-drawn push button of several dialogs (the choice menu, the display options, the
// go-to dialog): flat, with a raised frame only while the stylus hovers over it and a sunken
// one while it is pressed; up to three icons beside, above or after its text; six state
// colours; optionally a check box; and on a click a popup menu or a web address.
//
// A dialog places it at a Button (or Check) row of its template by returning MakeControl from
// its CreateControl. It stays a QPushButton, so the dialog's click notification, check state
// and focus handling work as for any button.
//
// Hover tracking: a stylus gives no notice when it leaves a window, so a hovering button looks
// every kHoverCheckMs where the pointer is (CheckHover) and ends the hover once it is outside.
// A leave notice, losing the focus, the window's deactivation and being disabled end it too.
//
// User-interface thread only.
class CHoverButton : public QPushButton {
public:
    // Colour indexes.
    static constexpr int kBackgroundHovered = 0; // also while pressed
    static constexpr int kTextHovered = 1;
    static constexpr int kBackgroundNormal = 2;
    static constexpr int kTextNormal = 3;
    static constexpr int kBackgroundFocused = 4;
    static constexpr int kTextFocused = 5;
    static constexpr int kColorCount = 6;

    // Icon slots: shown while hovered or pressed (also the fall-back of the others), normally,
    // and while disabled.
    static constexpr int kIconHot = 0;
    static constexpr int kIconNormal = 1;
    static constexpr int kIconDisabled = 2;

    // Icon placement.
    static constexpr int kAlignLeft = 0;  // icon left of the text
    static constexpr int kAlignAbove = 1; // icon above the text
    static constexpr int kAlignRight = 2; // icon right of the text

    // Result codes.
    static constexpr int kOk = 0;
    static constexpr int kLoadFailed = 1;
    static constexpr int kBadIndex = 3;
    static constexpr int kBadAlign = 4;

    static constexpr int kHoverCheckMs = 50;
    // Space between the edge, the icon and the text.
    static constexpr int kIconGap = 6;
    // The longest text drawn.
    static constexpr int kMaxText = 256;

    // One entry of the popup menu: the command sent to the owner window, and its text.
    struct MenuItem {
        int command = 0;
        std::wstring text;
    };

    // Flat, with the system's button face and button text colours.
    explicit CHoverButton(const QString& text = QString(), QWidget* parent = nullptr);
    ~CHoverButton() override;

    // The button of a template row: a Button row gives a push button (the dialog's default
    // button with kCtlDefault), a Check row a button in check mode. Null for other kinds.
    static CHoverButton* MakeControl(const plat::DlgControl& row, QWidget* parent);

    // Takes the three icons with their sizes (a null image leaves the slot empty) and
    // repaints. Always 0.
    int SetIcons(const QImage& hot, int hotWidth, int hotHeight, const QImage& normal,
                 int normalWidth, int normalHeight, const QImage& disabled, int disabledWidth,
                 int disabledHeight);
    // The icons of the program's icon resources (0: none); a slot whose id gives no icon
    // stays empty. Always 0.
    int SetIconsFromResources(int hotId, int hotWidth, int hotHeight, int normalId, int normalWidth,
                              int normalHeight, int disabledId, int disabledWidth,
                              int disabledHeight);
    // When both are above 0 every icon is drawn stretched to this size.
    void SetIconSize(int width, int height);
    bool HasIcon() const { return !m_icons[kIconHot].image.isNull(); }

    int SetFlat(bool flat, bool repaint = true);
    bool IsFlat() const { return m_flat; }
    // kBadAlign, keeping the alignment, for anything but 0-2.
    int SetAlign(int align, bool repaint = true);
    int GetAlign() const { return m_align; }
    // Check mode: the button behaves as a check box (a click toggles it).
    void SetCheckMode(bool on);
    bool IsCheckMode() const { return m_checkMode; }
    // Only in check mode. Always 0.
    int SetCheck(bool checked, bool repaint = true);
    bool GetCheck() const { return m_checkMode && isChecked(); }
    // One of the six colours (0x00BBGGRR): 0; kBadIndex for an index outside 0-5, storing
    // nothing.
    int SetColor(int index, Color color, bool repaint = true);
    // 0 and the colour; kBadIndex for an index outside 0-5, `color` untouched.
    int GetColor(int index, Color& color) const;
    // The system's button face (backgrounds) and button text (texts) colours again. Always 0.
    int SetDefaultColors(bool repaint = true);
    // A flat button still gets its frame while hovered or pressed.
    int SetDrawBorder(bool on, bool repaint = true);
    bool GetDrawBorder() const { return m_drawBorder; }
    // A flat button draws its focus rectangle.
    int SetDrawFlatFocus(bool on, bool repaint = true);
    // Hover tracking also while the button's window is not the active one.
    int SetAlwaysTrack(bool on);
    bool IsDefaultButton() const { return isDefault(); }

    // The program has no cursor resources: the old cursor goes and kLoadFailed is answered.
    int SetCursorFromResource(int id, bool repaint = true);
    // The program has no menu resources: the old menu goes and kLoadFailed is answered.
    int SetMenuFromResource(int id, plat::Window* owner, bool repaint = true);
    // The popup menu a click opens under the button; a chosen entry sends WM_COMMAND with its
    // command to the owner window. An empty list removes the menu. Always 0.
    int SetMenu(std::vector<MenuItem> items, plat::Window* owner, bool repaint = true);
    bool HasMenu() const { return !m_menu.empty(); }
    bool IsMenuTracking() const { return m_menuTracking; }
    // The web address a click opens when there is no menu (empty: none). An address longer
    // than the handheld's path buffer is not kept. Always 0.
    int SetUrl(std::wstring_view url);
    const std::wstring& GetUrl() const { return m_url; }

    bool IsHovering() const { return m_hover; }
    bool IsHoverTimerRunning() const { return m_hoverTimer.isActive(); }
    // The hover timer's look: ends the hover when the pointer is outside the button.
    void CheckHover();

    // The frame colours of the 3-D border: light top left on a raised button.
    static Color HighlightColor();
    static Color ShadowColor();

protected:
    // The 3-D frame: sunken while pressed, raised while hovered (or always when not flat).
    virtual void DrawBorder(plat::DC& dc, const ScreenRect& rect);
    virtual void DrawBackground(plat::DC& dc, const ScreenRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Icon {
        QImage image;
        int width = 0;
        int height = 0;
    };

    void Repaint(bool repaint);
    void EndHover();
    void OnClicked();
    void ShowMenu();
    bool IsPressedLook() const;
    const Icon* IconToDraw(bool pressed, bool disabled) const;
    void DrawContent(plat::DC& dc, const ScreenRect& client, bool pressed, bool focused,
                     bool disabled);

    bool m_flat = true;
    bool m_hover = false;
    bool m_checkMode = false;
    int m_align = kAlignLeft;
    bool m_drawBorder = true;
    bool m_drawFlatFocus = false;
    bool m_alwaysTrack = true;
    std::array<Color, kColorCount> m_colors{};
    std::array<Icon, 3> m_icons;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    std::vector<MenuItem> m_menu;
    std::uint32_t m_menuOwner = 0; // the owner window's handle (plat::WindowHandle)
    bool m_menuTracking = false;
    std::wstring m_url;
    QTimer m_hoverTimer;
};
