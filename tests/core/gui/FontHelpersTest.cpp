#include "core/gui/FontHelpers.h"
#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Font.h"
#include "platform/gui/draw/Surface.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

#include <string>

namespace {

class TextFitTest : public ::testing::Test {
protected:
    TextFitTest() : m_surface(200, 60, plat::Surface::Format::Rgb32), m_dc(m_surface) {}
    int Width(const std::wstring& text) const { return m_dc.GetTextExtent(text).cx; }

    plat::Surface m_surface;
    plat::DC m_dc;
};

TEST_F(TextFitTest, EmptyTextMeasuresAsH) {
    EXPECT_EQ(GetTextSize(m_dc, L""), m_dc.GetTextExtent(L"H"));
    EXPECT_EQ(GetTextSize(m_dc, L"Wind"), m_dc.GetTextExtent(L"Wind"));
    EXPECT_GT(GetTextSize(m_dc, L"").cy, 0);
}

TEST_F(TextFitTest, ShortenTextToFit) {
    const ScreenRect rect{0, 0, 100, 20};
    std::wstring text = L"Fits";
    ShortenTextToFit(text, m_dc, rect, Width(text), 4);
    EXPECT_EQ(text, L"Fits"); // already fits: unchanged

    const std::wstring full = L"Flugplatz Oehringen-Schwoebach";
    text = full;
    ShortenTextToFit(text, m_dc, rect, Width(text), 4);
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), L"...");
    const std::wstring kept = text.substr(0, text.size() - 3);
    EXPECT_EQ(full.substr(0, kept.size()), kept);
    EXPECT_LT(Width(text), 96);
    // The longest such beginning: one more character would not fit.
    EXPECT_GE(Width(full.substr(0, kept.size() + 1) + L"..."), 96);

    text = full;
    ShortenTextToFit(text, m_dc, ScreenRect{0, 0, 5, 20}, Width(text), 0);
    EXPECT_EQ(text, L"F..."); // nothing fits: the first character stays

    text.clear();
    ShortenTextToFit(text, m_dc, ScreenRect{0, 0, 5, 20}, 1000, 0);
    EXPECT_EQ(text, L"");
}

TEST(FontHelpersTest, FitTextWithEllipsisUsesTheControlsWidthAndFont) {
    QLabel label;
    label.resize(60, 20);
    FitTextWithEllipsis(&label, L"Hi");
    EXPECT_EQ(label.text(), QString("Hi"));

    FitTextWithEllipsis(&label, L"A rather long waypoint name");
    const QString shown = label.text();
    EXPECT_TRUE(shown.endsWith("..."));
    EXPECT_LT(QFontMetrics(label.font()).horizontalAdvance(shown), 54);
    FitTextWithEllipsis(nullptr, L"x");
}

TEST(FontHelpersTest, DrawCaptionDrawsTextThenALine) {
    plat::Surface surface(100, 40, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 100, 40}, 0xFFFFFF);
    const int line = dc.GetTextExtent(L"Hg").cy;

    ScreenRect rect{0, 2, 100, 40};
    DrawCaption(dc, rect, L"Task");
    EXPECT_EQ(rect.top, 2 + line + 1 + 3);
    EXPECT_EQ(dc.GetBkMode(), plat::BkMode::Transparent);
    const int lineY = 2 + line + 1;
    for (int x = 0; x < 99; ++x) {
        ASSERT_EQ(dc.GetPixel(x, lineY), 0x000000u) << x;
    }
    bool text = false;
    for (int y = 2; y < lineY; ++y) {
        for (int x = 0; x < 100; ++x) {
            text = text || dc.GetPixel(x, y) != 0xFFFFFFu;
        }
    }
    EXPECT_TRUE(text);

    // Without text only the line, at the top.
    ScreenRect empty{0, 30, 100, 40};
    DrawCaption(dc, empty, L"");
    EXPECT_EQ(empty.top, 33);
    EXPECT_EQ(dc.GetPixel(50, 30), 0x000000u);
}

// The program's caption font as a test gives it: 30 pixels high, blue.
class CaptionFontLinks : public AppLinks {
public:
    plat::Font font{plat::FontDesc{L"", -30}};
    bool SelectCaptionFont(plat::DC& dc) override {
        dc.SelectFont(font);
        dc.SetTextColor(0xFF0000); // blue, as 0x00BBGGRR
        return true;
    }
};

// (That the program's links give the settings' StatSmall font is tested with them, in app.)
TEST(FontHelpersTest, DrawCaptionTakesTheProgramsCaptionFont) {
    CaptionFontLinks links;
    plat::Surface surface(200, 80, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 200, 80}, 0xFFFFFF);
    ScreenRect rect{0, 0, 200, 80};
    {
        ScopedInstall<AppLinks> useLinks{links};
        DrawCaption(dc, rect, L"Wind");
    }
    const int line = links.font.LineHeight();
    EXPECT_GE(line, 30);
    EXPECT_EQ(dc.GetTextExtent(L"Hg").cy, line);
    EXPECT_EQ(rect.top, line + 1 + 3);
    EXPECT_EQ(dc.GetTextColor(), 0xFF0000u); // blue, as 0x00BBGGRR
}

TEST(FontHelpersTest, FontFacesAreAddedOnce) {
    QComboBox box;
    plat::ComboBox combo(&box);
    EXPECT_TRUE(AddFontFace(combo, L"DejaVu Sans", kTrueTypeFontType));
    EXPECT_TRUE(AddFontFace(combo, L"dejavu sans", 0)); // the same text: skipped
    EXPECT_TRUE(AddFontFace(combo, L"Fixed", 0));
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetItemData(0), kTrueTypeFontType);
    EXPECT_EQ(combo.GetItemData(1), 0);
    EXPECT_FALSE(AddFontFace(plat::ComboBox(), L"x", 0)); // refused: stop

    QComboBox all;
    FillFontNameCombo(plat::ComboBox(&all));
    QStringList unique;
    for (const QString& family : QFontDatabase::families()) {
        if (!unique.contains(family, Qt::CaseInsensitive)) {
            unique.append(family);
        }
    }
    ASSERT_EQ(all.count(), unique.size());
    ASSERT_GT(all.count(), 0);
    for (int i = 0; i < all.count(); ++i) {
        const bool scalable = QFontDatabase::isSmoothlyScalable(all.itemText(i));
        EXPECT_EQ(plat::ComboBox(&all).GetItemData(i), scalable ? kTrueTypeFontType : 0);
    }
}

TEST(FontHelpersTest, SizeComboForScalableAndOtherFonts) {
    QComboBox faces;
    QComboBox sizes;
    plat::ComboBox faceCombo(&faces);
    plat::ComboBox sizeCombo(&sizes);
    faceCombo.AddString(L"Any Scalable", kTrueTypeFontType);
    const QString family = QFontDatabase::families().value(0);
    faceCombo.AddString(family.toStdWString(), 0);

    sizeCombo.AddString(L"old", 99);
    FillFontSizeCombo(faceCombo, 0, sizeCombo);
    const int expected[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36};
    ASSERT_EQ(sizeCombo.GetCount(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sizeCombo.GetItemData(i), expected[i]);
        EXPECT_EQ(sizeCombo.GetLBText(i), std::to_wstring(expected[i]));
    }

    // Sizes the face offers: ascending, each once, data = the size.
    FillFontSizeCombo(faceCombo, 1, sizeCombo);
    for (int i = 1; i < sizeCombo.GetCount(); ++i) {
        EXPECT_LT(sizeCombo.GetItemData(i - 1), sizeCombo.GetItemData(i));
        EXPECT_EQ(sizeCombo.GetLBText(i), std::to_wstring(sizeCombo.GetItemData(i)));
    }

    FillFontSizeCombo(faceCombo, -1, sizeCombo);
    EXPECT_EQ(sizeCombo.GetCount(), 0);
    sizeCombo.AddString(L"old", 99);
    FillFontSizeCombo(faceCombo, 5, sizeCombo); // no such face
    EXPECT_EQ(sizeCombo.GetCount(), 0);
}

TEST(FontHelpersTest, RectanglesAndCircles) {
    plat::Surface surface(40, 40, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 40, 40}, 0xFFFFFF);
    dc.SelectBrush(plat::Brush::Solid(0x0000FF));
    EXPECT_TRUE(DrawRect(dc, 2, 2, 10, 10));
    EXPECT_EQ(dc.GetPixel(5, 5), 0x0000FFu);
    EXPECT_EQ(dc.GetPixel(10, 10), 0xFFFFFFu); // right and bottom are exclusive
    EXPECT_TRUE(DrawCircle(dc, 25, 25, 8));
    EXPECT_EQ(dc.GetPixel(25, 25), 0x0000FFu);
    EXPECT_EQ(dc.GetPixel(18, 18), 0xFFFFFFu); // outside the circle, inside its box

    plat::Surface none;
    plat::DC invalid(none);
    EXPECT_FALSE(DrawRect(invalid, 0, 0, 1, 1));
    EXPECT_FALSE(DrawCircle(invalid, 0, 0, 1));
}

} // namespace
