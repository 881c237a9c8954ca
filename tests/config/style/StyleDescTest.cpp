#include "config/style/BrushDesc.h"
#include "config/style/ColorScheme.h"
#include "config/style/ColorSchemeList.h"
#include "config/style/FillDesc.h"
#include "config/style/FontDesc.h"
#include "config/style/PenDesc.h"
#include "support/MemConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>
#include <vector>

namespace {

FontValue SampleFont() {
    FontValue font;
    font.logFont.height = -17;
    font.logFont.weight = 700;
    font.logFont.italic = 1;
    font.logFont.charSet = 238;
    font.logFont.pitchAndFamily = 0x22;
    font.logFont.faceName = L"DejaVu Sans";
    font.color = Rgb(0x10, 0x20, 0x30);
    return font;
}

// ---- descriptors through a store --------------------------------------------------------

TEST(StyleDescStore, FontRoundTripsAndMissingKeysKeepTheDescription) {
    test::MemConfig store;
    CFontDesc font(SampleFont());
    ASSERT_TRUE(font.Save(store, L"Fonts1", L"Map"));
    EXPECT_TRUE(store.Has(L"Fonts1", L"Map"));
    EXPECT_TRUE(store.Has(L"Fonts1", L"MapColor"));

    CFontDesc loaded;
    loaded.Load(store, L"Fonts1", L"Map");
    EXPECT_EQ(loaded.GetValue(), SampleFont());

    CFontDesc untouched(SampleFont());
    untouched.Load(store, L"Fonts1", L"Missing");
    EXPECT_EQ(untouched.GetValue(), SampleFont());
}

TEST(StyleDescStore, FillRoundTripsAndTakesOnlyThePartsFound) {
    test::MemConfig store;
    CFillDesc fill;
    fill.Pen().SetLogPen(LogPenValue{1, 3, 3, Rgb(0xFF, 0, 0)});
    fill.Brush().SetLogBrush(LogBrushValue{kBrushPattern, Rgb(0, 0xFF, 0), 4});
    ASSERT_TRUE(fill.Save(store, L"Flight1", L"FltColor"));

    CFillDesc loaded;
    bool penMissing = true;
    bool brushMissing = true;
    loaded.Load(store, L"Flight1", L"FltColor", penMissing, brushMissing);
    EXPECT_FALSE(penMissing);
    EXPECT_FALSE(brushMissing);
    EXPECT_EQ(loaded, fill);
    EXPECT_EQ(loaded.GetValue(), fill.GetValue());

    // Only the brush stored: the pen keeps its description.
    store.DeleteValue(L"Flight1", std::wstring_view(L"FltColorPen"));
    CFillDesc partial(Rgb(1, 2, 3), 5);
    partial.Load(store, L"Flight1", L"FltColor", penMissing, brushMissing);
    EXPECT_TRUE(penMissing);
    EXPECT_FALSE(brushMissing);
    EXPECT_EQ(partial.Pen().GetLogPen(), (LogPenValue{0, 5, 5, Rgb(1, 2, 3)}));
    EXPECT_EQ(partial.Brush().GetLogBrush(), fill.Brush().GetLogBrush());

    // A brush block of the wrong length is not a brush.
    store.PutBinary(L"Flight1", L"BadBrush", std::vector<std::uint8_t>(11, 0xFF));
    CBrushDesc brush(LogBrushValue{kBrushNone, 7, 0});
    bool missing = false;
    brush.Load(store, L"Flight1", L"BadBrush", missing);
    EXPECT_TRUE(missing);
    EXPECT_EQ(brush.GetLogBrush(), (LogBrushValue{kBrushNone, 7, 0}));
}

// ---- descriptor values --------------------------------------------------------------------

TEST(StyleDescValues, ConstructedDefaults) {
    const CFontDesc font;
    EXPECT_EQ(font.GetValue(), FontValue{});
    EXPECT_FALSE(font.HasHandle());
    const CBrushDesc brush;
    EXPECT_EQ(brush.GetLogBrush(), (LogBrushValue{kBrushSolid, 0, 0}));
    const CPenDesc pen;
    EXPECT_EQ(pen.GetLogPen(), (LogPenValue{0, 1, 1, 0}));
}

TEST(StyleDescValues, PenWidthAndColourAndFillFlags) {
    CPenDesc pen;
    pen.SetWidth(3);
    EXPECT_EQ(pen.GetLogPen().widthX, 3);
    EXPECT_EQ(pen.GetLogPen().widthY, 3);

    CFillDesc fill;
    fill.SetColor(0x0000FF, true, false);
    EXPECT_EQ(fill.GetPenColor(), 0x0000FFu);
    EXPECT_EQ(fill.GetBrushColor(), 0u);
    fill.SetColor(0x00FF00, false, true);
    EXPECT_EQ(fill.GetPenColor(), 0x0000FFu);
    EXPECT_EQ(fill.GetBrushColor(), 0x00FF00u);

    CFillDesc other(0xABCDEF, 4);
    CFillDesc penOnly;
    penOnly.CopyFrom(other, true, false);
    EXPECT_EQ(penOnly.Pen().GetLogPen(), other.Pen().GetLogPen());
    EXPECT_EQ(penOnly.Brush().GetLogBrush(), LogBrushValue{});
    CFillDesc brushOnly;
    brushOnly.CopyFrom(other, false, true);
    EXPECT_EQ(brushOnly.Pen().GetLogPen(), LogPenValue{});
    EXPECT_EQ(brushOnly.Brush().GetLogBrush(), other.Brush().GetLogBrush());
}

TEST(StyleDescValues, NullDescriptionsCopyNothing) {
    CFontDesc font(SampleFont());
    font.CopyLogFont(nullptr); // no effect, no crash
    font.SetLogFont(nullptr);  // only the handle would be dropped
    EXPECT_EQ(font.GetValue(), SampleFont());
    LogFontValue out;
    font.CopyLogFont(&out);
    EXPECT_EQ(out, SampleFont().logFont);

    CFontDesc copy;
    copy.CopyFrom(font);
    EXPECT_EQ(copy, font);
    copy.CopyFrom(copy);
    EXPECT_EQ(copy, font);
}

// ---- colour schemes -----------------------------------------------------------------------

std::vector<Color> Ramp(int n, Color first) {
    std::vector<Color> colors(static_cast<std::size_t>(n));
    std::iota(colors.begin(), colors.end(), first);
    return colors;
}

TEST(ColorScheme, SetReplacesOnlyTheGivenEntries) {
    CColorScheme scheme;
    scheme.Set(L"Base", Ramp(50, 1000), false);

    scheme.Set(L"Ten", Ramp(10, 1), true);
    EXPECT_EQ(scheme.GetName(), L"Ten");
    EXPECT_TRUE(scheme.IsRelative());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(scheme.GetColor(i), static_cast<Color>(1 + i));
    }
    for (int i = 10; i < 50; ++i) {
        EXPECT_EQ(scheme.GetColor(i), static_cast<Color>(1000 + i));
    }

    scheme.Set(L"Sixty", Ramp(60, 500), false);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(scheme.GetColor(i), static_cast<Color>(500 + i));
    }
    EXPECT_EQ(scheme.GetColor(-1), 0u);
    EXPECT_EQ(scheme.GetColor(50), 0u);
}

TEST(ColorScheme, EntryAltitudeOfAbsoluteAndRelative) {
    CColorScheme scheme;
    EXPECT_DOUBLE_EQ(scheme.EntryAltitude(0), 0.0);
    EXPECT_DOUBLE_EQ(scheme.EntryAltitude(49), 4900.0);
    scheme.SetRelative(true);
    EXPECT_DOUBLE_EQ(scheme.EntryAltitude(0), -2500.0);
    EXPECT_DOUBLE_EQ(scheme.EntryAltitude(49), 2400.0);
}

TEST(ColorScheme, EqualityIgnoresNamesAndFindAnswersTheFirst) {
    CColorScheme a;
    a.Set(L"A", Ramp(50, 7), false);
    CColorScheme b;
    b.Set(L"B", Ramp(50, 7), false);
    EXPECT_TRUE(a.Equals(b));
    CColorScheme relative;
    relative.Set(L"A", Ramp(50, 7), true);
    EXPECT_FALSE(a.Equals(relative));
    CColorScheme oneOff = a;
    oneOff.SetColor(49, 0xFFFFFF);
    EXPECT_FALSE(a.Equals(oneOff));

    CColorSchemeList list;
    EXPECT_EQ(list.Find(a), -1);
    list.Add(relative);
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(list.Find(b), 1);
    EXPECT_EQ(list.Find(oneOff), -1);
    EXPECT_EQ(list.Add(std::unique_ptr<CColorScheme>()), -1);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    CColorSchemeList copy;
    copy.CopyFrom(list);
    ASSERT_EQ(copy.GetSize(), 3);
    EXPECT_NE(copy.GetAt(1), list.GetAt(1));
    EXPECT_EQ(copy.GetAt(2)->GetName(), L"B");
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(copy.GetSize(), 3);
}

TEST(ColorScheme, RoundTripsThroughTheStore) {
    test::MemConfig store;
    CColorScheme scheme;
    scheme.Set(L"High Contrast", Ramp(50, 0x010203), true);
    ASSERT_TRUE(scheme.Save(store, L"AltClrSchemes", L"AltClr0"));
    CColorScheme loaded;
    EXPECT_TRUE(loaded.Load(store, L"AltClrSchemes", L"AltClr0"));
    EXPECT_EQ(loaded.GetValue(), scheme.GetValue());
    CColorScheme none;
    EXPECT_FALSE(none.Load(store, L"AltClrSchemes", L"AltClr1"));
}

} // namespace
