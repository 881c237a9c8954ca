#include "app/HoverButton.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace {

// The system's colours of a button; the classic ones before a GUI application exists.
void SystemButtonColors(Color& face, Color& text) {
    face = 0xC0C0C0;
    text = 0x000000;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        const QPalette palette = QGuiApplication::palette();
        face = plat::QColorToColor(palette.color(QPalette::Button));
        text = plat::QColorToColor(palette.color(QPalette::ButtonText));
    }
}

} // namespace

CHoverButton::CHoverButton() {
    SetDefaultColors(false);
}

void CHoverButton::Attach(QWidget* button) {
    m_button = button;
}

int CHoverButton::SetFlat(bool flat, bool repaint) {
    m_flat = flat;
    Repaint(repaint);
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
    m_colors = {face, text, face, text, face, text};
    Repaint(repaint);
    return kOk;
}

void CHoverButton::Repaint(bool repaint) {
    if (repaint && m_button != nullptr) {
        m_button->update();
    }
}
