#include "app/HoverButton.h"
#include "core/gui/ControlHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>

namespace {

std::array<Color, 6> Colors(const CHoverButton& button) {
    std::array<Color, 6> out{};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(button.GetColor(i, out[static_cast<std::size_t>(i)]), 0);
    }
    return out;
}

TEST(HoverButtonTest, FlatWithTheSystemColoursAtFirst) {
    CHoverButton button;
    EXPECT_TRUE(button.IsFlat());
    const QPalette palette = QApplication::palette();
    const Color face = plat::QColorToColor(palette.color(QPalette::Button));
    const Color text = plat::QColorToColor(palette.color(QPalette::ButtonText));
    EXPECT_EQ(Colors(button), (std::array<Color, 6>{face, text, face, text, face, text}));
}

TEST(HoverButtonTest, SixColoursAndTheBadIndex) {
    CHoverButton button;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(button.SetColor(i, 0x010101u * static_cast<Color>(i + 1), false), 0);
    }
    const auto stored = Colors(button);
    EXPECT_EQ(stored[0], 0x010101u);
    EXPECT_EQ(stored[5], 0x060606u);

    EXPECT_EQ(button.SetColor(6, 0x123456, true), 3);
    EXPECT_EQ(button.SetColor(-1, 0x123456, false), 3);
    EXPECT_EQ(button.SetColor(1000, 0x123456, false), 3);
    EXPECT_EQ(Colors(button), stored); // nothing stored

    Color untouched = 0xABCDEF;
    EXPECT_EQ(button.GetColor(6, untouched), 3);
    EXPECT_EQ(untouched, 0xABCDEFu);

    EXPECT_EQ(button.SetFlat(false, false), 0);
    EXPECT_FALSE(button.IsFlat());
    EXPECT_EQ(button.SetDefaultColors(false), 0);
    EXPECT_NE(Colors(button), stored);
}

TEST(HoverButtonTest, CoreDefaultColours) {
    CHoverButton button;
    button.SetFlat(false, false);
    SetDefaultButtonColours(button);
    EXPECT_TRUE(button.IsFlat());
    EXPECT_EQ(Colors(button),
              (std::array<Color, 6>{0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000}));
}

// Lets every pending show, expose and paint of the widgets happen.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST(HoverButtonTest, RepaintInvalidatesTheAttachedButton) {
    CHoverButton button;
    auto* widget = new QPushButton("Go");
    widget->resize(60, 30);
    widget->show();
    PaintCounter counter;
    widget->installEventFilter(&counter);
    Settle();
    counter.paints = 0;
    button.Attach(widget);

    button.SetFlat(true, false);
    button.SetColor(0, 0, false);
    Settle();
    EXPECT_EQ(counter.paints, 0);

    button.SetColor(2, 0x00FF00, true);
    Settle();
    EXPECT_GT(counter.paints, 0);
    counter.paints = 0;
    button.SetFlat(false, true);
    Settle();
    EXPECT_GT(counter.paints, 0);

    delete widget; // the button control may go first
    EXPECT_EQ(button.Button(), nullptr);
    EXPECT_EQ(button.SetFlat(true, true), 0);
}

} // namespace
