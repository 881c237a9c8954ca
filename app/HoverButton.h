#pragma once

#include "platform/gui/draw/Color.h"

#include <QPointer>
#include <array>

class QWidget;

// The owner-drawn push button of several dialogs: flat with a raised frame only while the
// stylus hovers over it, with six state colours. This part holds the style and the colours
// that the dialogs and the core's SetDefaultButtonColours set; the button's own drawing and
// hover tracking belong to the widget it is attached to.
//
// User-interface thread only.
class CHoverButton {
public:
    // Colour indexes.
    static constexpr int kBackgroundHovered = 0; // also while pressed
    static constexpr int kTextHovered = 1;
    static constexpr int kBackgroundNormal = 2;
    static constexpr int kTextNormal = 3;
    static constexpr int kBackgroundFocused = 4;
    static constexpr int kTextFocused = 5;
    static constexpr int kColorCount = 6;

    // Result codes.
    static constexpr int kOk = 0;
    static constexpr int kBadIndex = 3;

    // Flat, with the system's button face and button text colours.
    CHoverButton();

    // The button control that shows this button; repaint requests go to it. It may go away
    // before the object: the link then simply ends.
    void Attach(QWidget* button);
    QWidget* Button() const { return m_button.data(); }

    // Flat: no frame unless hovered. With repaint the whole button is invalidated. Always 0.
    int SetFlat(bool flat, bool repaint);
    bool IsFlat() const { return m_flat; }

    // One of the six colours (0x00BBGGRR): 0, stores it (and invalidates the button with
    // repaint); kBadIndex for an index outside 0-5, storing nothing.
    int SetColor(int index, Color color, bool repaint);
    // 0 and the colour; kBadIndex for an index outside 0-5, `color` untouched.
    int GetColor(int index, Color& color) const;
    // The system's button face (backgrounds) and button text (texts) colours again. Always 0.
    int SetDefaultColors(bool repaint);

private:
    void Repaint(bool repaint);

    bool m_flat = true;
    std::array<Color, kColorCount> m_colors{};
    QPointer<QWidget> m_button;
};
