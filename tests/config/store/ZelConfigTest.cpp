#include "config/store/ZelConfig.h"
#include "config/glide/GliderPolar.h"
#include "support/MemConfig.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

bool SameRect(const ScreenRect& x, const ScreenRect& y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t fill) {
    return std::vector<std::uint8_t>(n, fill);
}

FontValue SampleFont() {
    FontValue font;
    font.logFont.height = -13;
    font.logFont.width = 7;
    font.logFont.escapement = 900;
    font.logFont.orientation = -900;
    font.logFont.weight = 700;
    font.logFont.italic = 1;
    font.logFont.underline = 255;
    font.logFont.strikeOut = 1;
    font.logFont.charSet = 238;
    font.logFont.outPrecision = 3;
    font.logFont.clipPrecision = 2;
    font.logFont.quality = 5;
    font.logFont.pitchAndFamily = 0x22;
    font.logFont.faceName = L"Tahoma \u00e9\U0001F600"; // a character beyond U+FFFF too
    font.color = Rgb(0x12, 0x34, 0x56);
    return font;
}

FillValue SampleFill() {
    FillValue fill;
    fill.pen = {2, 3, 4, Rgb(0xFF, 0, 0)};
    fill.brush = {kBrushPattern, Rgb(0, 0xFF, 0), 5};
    return fill;
}

// ---- angles -------------------------------------------------------------------------------

TEST(ZelConfigAngle, StoredInDegreesHeldInRadiansWithUnknownPassedThrough) {
    test::MemConfig store;
    store.WriteDouble(L"S", L"Half", 180.0);
    store.WriteDouble(L"S", L"Unknown", UnknownValue);
    store.WriteDouble(L"S", L"Quarter", -90.0);

    EXPECT_DOUBLE_EQ(store.GetAngle(L"S", L"Half", 0.0), kPi);
    EXPECT_DOUBLE_EQ(store.GetAngle(L"S", L"Quarter", 0.0), -kPi / 2);
    // The marker is not converted, whatever the default.
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Unknown", 1.0));
    // A missing key returns its default: the marker exactly, an angle through degrees and back.
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Missing", UnknownValue));
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Missing", -16383.9995));
    EXPECT_NEAR(store.GetAngle(L"S", L"Missing", kPi / 2), kPi / 2, 1e-15);
}

TEST(ZelConfigAngle, WriteConvertsToDegreesAndKeepsTheMarker) {
    const struct {
        double radians;
        double stored;
    } cases[] = {
        {kPi, 180.0},
        {-kPi / 4, -45.0},
        {0.0, 0.0},
        {UnknownValue, UnknownValue},
        {-16383.9995, UnknownValue}, // within 0.001 of the marker
        {std::numeric_limits<double>::quiet_NaN(), UnknownValue},
    };
    for (const auto& c : cases) {
        test::MemConfig store;
        ASSERT_TRUE(store.WriteAngle(L"S", L"K", c.radians));
        const double stored = store.GetDouble(L"S", L"K", 12345.0);
        if (c.stored == UnknownValue) {
            EXPECT_UNKNOWN(stored) << c.radians;
        } else {
            EXPECT_NEAR(stored, c.stored, 1e-12) << c.radians;
        }
    }
    // Radians survive the round trip.
    test::MemConfig store;
    EXPECT_TRUE(store.WriteAngle(L"S", L"K", 0.123456789));
    EXPECT_NEAR(store.GetAngle(L"S", L"K", 0.0), 0.123456789, 1e-15);
}

// ---- plain values -------------------------------------------------------------------------

TEST(ZelConfigPlain, EveryKindRoundTripsAndNamesIgnoreCase) {
    test::MemConfig store;
    const std::vector<std::uint8_t> block = {0, 1, 2, 255, 0, 7};
    ASSERT_TRUE(store.WriteBinary(L"System", L"Block", block));
    ASSERT_TRUE(store.WriteBool(L"System", L"Flag", true));
    ASSERT_TRUE(store.WriteInt(L"System", L"Count", -123456));
    ASSERT_TRUE(store.WriteString(L"System", L"Name", L"Gl\u00fcck \U0001F600"));
    ASSERT_TRUE(store.WriteDouble(L"System", L"Ratio", 0.1 + 0.2));
    ASSERT_TRUE(store.WriteColor(L"System", L"Colour", Rgb(0xFF, 0xC0, 0x00)));

    std::vector<std::uint8_t> got;
    EXPECT_TRUE(store.GetBinary(L"SYSTEM", L"block", got));
    EXPECT_EQ(got, block);
    EXPECT_TRUE(store.GetBool(L"system", L"FLAG", false));
    EXPECT_EQ(store.GetInt(L"System", L"Count", 0), -123456);
    EXPECT_EQ(store.GetString(L"System", L"Name", L""), L"Gl\u00fcck \U0001F600");
    EXPECT_EQ(store.GetDouble(L"System", L"Ratio", 0.0), 0.1 + 0.2);
    EXPECT_EQ(store.GetColor(L"System", L"Colour", 0), 0x0000C0FFu);
}

TEST(ZelConfigPlain, MissingOrUnusableValuesKeepTheDefault) {
    test::MemConfig store;
    store.PutBinary(L"S", L"ShortDouble", Bytes(4, 0x11)); // a double needs exactly 8 bytes
    store.PutString(L"S", L"Text", L"5");
    store.PutDword(L"S", L"Number", 1);

    EXPECT_EQ(store.GetDouble(L"S", L"ShortDouble", 2.5), 2.5);
    EXPECT_EQ(store.GetInt(L"S", L"Text", 77), 77);          // wrong kind
    EXPECT_EQ(store.GetString(L"S", L"Number", L"d"), L"d"); // wrong kind
    EXPECT_EQ(store.GetDouble(L"S", L"Number", 1.5), 1.5);
    EXPECT_FALSE(store.GetBool(L"S", L"Missing", false));
    EXPECT_TRUE(store.GetBool(L"Nowhere", L"Missing", true));
    std::vector<std::uint8_t> got = {9};
    EXPECT_FALSE(store.GetBinary(L"S", L"Missing", got));
    EXPECT_EQ(got, std::vector<std::uint8_t>{9});
    EXPECT_EQ(store.GetColor(L"S", L"Missing", 0x00FF00FFu), 0x00FF00FFu);
}

TEST(ZelConfigPlain, DeleteValueRemovesOneKeyOrTheWholeSection) {
    test::MemConfig store;
    store.WriteInt(L"A", L"One", 1);
    store.WriteInt(L"A", L"Two", 2);
    store.WriteInt(L"B", L"One", 1);

    EXPECT_TRUE(store.DeleteValue(L"a", L"ONE"));
    EXPECT_FALSE(store.Has(L"A", L"One"));
    EXPECT_TRUE(store.Has(L"A", L"Two"));
    EXPECT_TRUE(store.DeleteValue(L"A", std::nullopt));
    EXPECT_FALSE(store.Has(L"A", L"Two"));
    EXPECT_TRUE(store.Has(L"B", L"One"));
}

// ---- life cycle ---------------------------------------------------------------------------

TEST(ZelConfigLifeCycle, CreateStartsEmptyWithTheVersionStampAndCloseEndsTheContext) {
    test::MemConfig store;
    store.WriteInt(L"Old", L"Value", 1);
    EXPECT_NE(store.Create(L"CONFIG"), 0);
    EXPECT_FALSE(store.Has(L"Old", L"Value"));
    EXPECT_EQ(store.GetString(L"Version", L"Version", L""), L"2.3");

    EXPECT_TRUE(store.WriteStringIn(L"Sym", L"MapSym001", L"Name", L"x"));
    EXPECT_TRUE(store.HasContext());
    EXPECT_EQ(store.Close(), 1);
    EXPECT_FALSE(store.HasContext());

    EXPECT_TRUE(store.WriteStringIn(L"Sym", L"MapSym001", L"Name", L"x"));
    EXPECT_NE(store.Save(L"ignored"), 0);
    EXPECT_FALSE(store.HasContext());
    EXPECT_EQ(store.SaveCount(), 1);

    store.SetSaveResult(false);
    EXPECT_EQ(store.Save(L"ignored"), 0);
    store.SetOpenResult(false);
    EXPECT_EQ(store.Open(L"ignored"), 0);
    // A store that cannot write reports its creation as failed.
    store.SetWriteBudget(0);
    EXPECT_EQ(store.Create(L"CONFIG"), 0);
}

// ---- composite values ---------------------------------------------------------------------

TEST(ZelConfigComposite, EveryKindRoundTrips) {
    test::MemConfig store;
    const FontValue font = SampleFont();
    const FillValue fill = SampleFill();
    const LabelStyleValue label{25000.5, 8, 3, -2, true, false, true};
    const ScreenRect rect{-5, 10, 320, 240};
    ColorSchemeValue scheme;
    scheme.name = L"Alps";
    scheme.relative = true;
    for (std::size_t i = 0; i < scheme.colors.size(); ++i) {
        scheme.colors[i] = Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                               static_cast<std::uint8_t>(255 - i));
    }
    CGliderPolar polar;
    polar.name = L"LS4";
    polar.a = 0.0019;
    polar.b = -0.081;
    polar.c = 1.4;
    polar.vstall = 19.5;
    polar.loadmin = 33;
    polar.flags = CGliderPolar::kFlagUser;
    polar.reserved = {1, 2, 3, 4, 5, 6};

    ASSERT_TRUE(store.WriteFont(L"Fonts", L"Label", font));
    ASSERT_TRUE(store.WriteBrush(L"Map", L"Back", fill.brush));
    ASSERT_TRUE(store.WritePen(L"Map", L"Line", fill.pen));
    ASSERT_TRUE(store.WriteFill(L"Map", L"Area", fill));
    ASSERT_TRUE(store.WriteZoomFill(L"Map", L"Lake", 5000.0, fill));
    ASSERT_TRUE(store.WriteZoomFillStyle(L"Map", L"Forest", 7000.0, fill, 4));
    ASSERT_TRUE(store.WriteLabelStyle(L"Map", L"Wpt", label));
    ASSERT_TRUE(store.WriteRect(L"Map", L"Box", rect));
    ASSERT_TRUE(store.WritePolar(L"System", L"Polar", polar));
    ASSERT_TRUE(store.WriteColorScheme(L"AltClrSchemes", L"AltClr0", scheme));

    FontValue gotFont;
    store.GetFont(L"Fonts", L"Label", gotFont);
    EXPECT_EQ(gotFont, font);

    bool penMissing = true;
    bool brushMissing = true;
    LogBrushValue gotBrush;
    store.GetBrush(L"Map", L"Back", gotBrush, brushMissing);
    EXPECT_EQ(gotBrush, fill.brush);
    EXPECT_FALSE(brushMissing);
    LogPenValue gotPen;
    store.GetPen(L"Map", L"Line", gotPen, penMissing);
    EXPECT_EQ(gotPen, fill.pen);
    EXPECT_FALSE(penMissing);

    FillValue gotFill;
    penMissing = brushMissing = true;
    store.GetFill(L"Map", L"Area", gotFill, penMissing, brushMissing);
    EXPECT_EQ(gotFill, fill);
    EXPECT_FALSE(penMissing || brushMissing);

    double zoom = 0.0;
    gotFill = {};
    store.GetZoomFill(L"Map", L"Lake", zoom, gotFill, penMissing, brushMissing);
    EXPECT_EQ(zoom, 5000.0);
    EXPECT_EQ(gotFill, fill);

    std::int32_t style = 0;
    gotFill = {};
    store.GetZoomFillStyle(L"Map", L"Forest", zoom, gotFill, style, penMissing, brushMissing);
    EXPECT_EQ(zoom, 7000.0);
    EXPECT_EQ(gotFill, fill);
    EXPECT_EQ(style, 4);

    LabelStyleValue gotLabel;
    store.GetLabelStyle(L"Map", L"Wpt", gotLabel);
    EXPECT_EQ(gotLabel, label);

    EXPECT_TRUE(SameRect(store.GetRect(L"Map", L"Box", {}), rect));

    CGliderPolar gotPolar;
    EXPECT_TRUE(store.GetPolar(L"System", L"Polar", gotPolar));
    EXPECT_EQ(gotPolar, polar);

    ColorSchemeValue gotScheme;
    EXPECT_TRUE(store.GetColorScheme(L"AltClrSchemes", L"AltClr0", gotScheme));
    EXPECT_EQ(gotScheme, scheme);
}

TEST(ZelConfigComposite, LaidOutAsPlainValuesUnderDerivedNames) {
    test::MemConfig store;
    const FillValue fill = SampleFill();
    EXPECT_TRUE(store.WriteFont(L"F", L"Font", SampleFont()));
    EXPECT_TRUE(store.WriteZoomFillStyle(L"M", L"Z", 1.0, fill, 2));
    EXPECT_TRUE(store.WriteLabelStyle(L"M", L"L", {}));
    EXPECT_TRUE(store.WriteColorScheme(L"C", L"S", {}));

    EXPECT_EQ(store.Keys(L"F"), (std::vector<std::wstring>{L"Font", L"FontColor"}));
    EXPECT_EQ(store.Keys(L"M"),
              (std::vector<std::wstring>{L"LCol1", L"LCol2", L"LLabel1", L"LLabel2", L"LLen",
                                         L"LSingleLine", L"LZoom", L"ZFillBrush", L"ZFillPen",
                                         L"ZStyle", L"ZZoom"}));
    EXPECT_EQ(store.Keys(L"C"), (std::vector<std::wstring>{L"S", L"SName", L"SRelative"}));

    // The font description: five 32-bit values, eight bytes, then the UTF-16 face name.
    const auto* font = store.Find(L"F", L"Font");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->bytes.size(), 92u);
    const std::vector<std::uint8_t> head(font->bytes.begin(), font->bytes.begin() + 34);
    const std::vector<std::uint8_t> expectedHead = {
        0xF3, 0xFF, 0xFF, 0xFF, 7,   0, 0,   0, 0x84, 3, 0,    0,   0x7C, 0xFC, 0xFF, 0xFF, 0xBC,
        2,    0,    0,    1,    255, 1, 238, 3, 2,    5, 0x22, 'T', 0,    'a',  0,    'h',  0};
    EXPECT_EQ(head, expectedHead);
    // U+1F600 is stored as a surrogate pair, then the terminator.
    EXPECT_EQ(font->bytes[28 + 2 * 8], 0x3D);
    EXPECT_EQ(font->bytes[28 + 2 * 8 + 1], 0xD8);
    EXPECT_EQ(font->bytes[28 + 2 * 9], 0x00);
    EXPECT_EQ(font->bytes[28 + 2 * 9 + 1], 0xDE);
    EXPECT_EQ(font->bytes[28 + 2 * 10], 0);
    EXPECT_EQ(store.Find(L"F", L"FontColor")->dword, 0x00563412u);

    // Brush: style, colour, hatch. Pen: style, width x, width y, colour.
    const std::vector<std::uint8_t> brush = {6, 0, 0, 0, 0, 0xFF, 0, 0, 5, 0, 0, 0};
    const std::vector<std::uint8_t> pen = {2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0, 0, 0};
    EXPECT_EQ(store.Find(L"M", L"ZFillBrush")->bytes, brush);
    EXPECT_EQ(store.Find(L"M", L"ZFillPen")->bytes, pen);
    EXPECT_EQ(store.Find(L"C", L"S")->bytes.size(), 200u);
}

TEST(ZelConfigComposite, LongFaceNamesAreCutAtThirtyOneUnitsWithoutSplittingAPair) {
    test::MemConfig store;
    FontValue font;
    font.logFont.faceName = std::wstring(30, L'x') + L"\U0001F600"; // 32 units: does not fit
    EXPECT_TRUE(store.WriteFont(L"F", L"Font", font));
    FontValue got;
    store.GetFont(L"F", L"Font", got);
    EXPECT_EQ(got.logFont.faceName, std::wstring(30, L'x'));

    // A stored name without terminator and with a lone surrogate is still read safely.
    std::vector<std::uint8_t> bytes(92, 0);
    for (std::size_t i = 0; i < 32; ++i) {
        bytes[28 + 2 * i] = 'A';
    }
    bytes[28 + 2 * 31] = 0x00;
    bytes[28 + 2 * 31 + 1] = 0xD8; // high surrogate as the field's last unit
    store.PutBinary(L"F", L"Raw", bytes);
    store.GetFont(L"F", L"Raw", got);
    EXPECT_EQ(got.logFont.faceName, std::wstring(31, L'A') + L"\uFFFD");
}

TEST(ZelConfigComposite, MissingOrMisshapenPartsKeepTheirValuesAndSetTheFlags) {
    test::MemConfig store;
    store.PutBinary(L"M", L"ShortBrush", Bytes(11, 0xAA));
    store.PutBinary(L"M", L"LongPen", Bytes(17, 0xAA));
    store.PutBinary(L"M", L"ShortFont", Bytes(91, 0xAA));
    store.PutDword(L"M", L"ShortFontColor", 0x00ABCDEF);
    store.PutBinary(L"M", L"ShortRect", Bytes(15, 0xAA));
    EXPECT_TRUE(store.WritePen(L"M", L"HalfPen", {1, 2, 2, 3}));

    const FillValue fill = SampleFill();
    LogBrushValue brush = fill.brush;
    bool missing = false;
    store.GetBrush(L"M", L"ShortBrush", brush, missing);
    EXPECT_TRUE(missing);
    EXPECT_EQ(brush, fill.brush);

    LogPenValue pen = fill.pen;
    missing = false;
    store.GetPen(L"M", L"LongPen", pen, missing);
    EXPECT_TRUE(missing);
    EXPECT_EQ(pen, fill.pen);

    // The colour of a font is read even when its description is unusable.
    FontValue font = SampleFont();
    store.GetFont(L"M", L"ShortFont", font);
    EXPECT_EQ(font.logFont, SampleFont().logFont);
    EXPECT_EQ(font.color, 0x00ABCDEFu);

    const ScreenRect def{1, 2, 3, 4};
    EXPECT_TRUE(SameRect(store.GetRect(L"M", L"ShortRect", def), def));
    EXPECT_TRUE(SameRect(store.GetRect(L"M", L"Missing", def), def));

    // A fill with only its pen stored: the pen is replaced, the brush kept and reported.
    FillValue got = fill;
    bool penMissing = true;
    bool brushMissing = false;
    store.GetFill(L"M", L"Half", got, penMissing, brushMissing);
    EXPECT_FALSE(penMissing);
    EXPECT_TRUE(brushMissing);
    EXPECT_EQ(got.pen, (LogPenValue{1, 2, 2, 3}));
    EXPECT_EQ(got.brush, fill.brush);

    double zoom = 42.0;
    std::int32_t style = 9;
    LabelStyleValue label{1.0, 2, 3, 4, true, true, false};
    store.GetZoomFillStyle(L"M", L"Nothing", zoom, got, style, penMissing, brushMissing);
    store.GetLabelStyle(L"M", L"Nothing", label);
    EXPECT_EQ(zoom, 42.0);
    EXPECT_EQ(style, 9);
    EXPECT_TRUE(penMissing && brushMissing);
    EXPECT_EQ(label, (LabelStyleValue{1.0, 2, 3, 4, true, true, false}));
}

TEST(ZelConfigComposite, PolarAndColourBlocksOfOtherLengths) {
    test::MemConfig store;
    CGliderPolar polar = CGliderPolar::Default();

    // Shorter than a record: found, but nothing is used.
    store.PutBinary(L"System", L"Short", Bytes(70, 0x55));
    EXPECT_TRUE(store.GetPolar(L"System", L"Short", polar));
    EXPECT_EQ(polar, CGliderPolar::Default());
    EXPECT_FALSE(store.GetPolar(L"System", L"Missing", polar));
    EXPECT_EQ(polar, CGliderPolar::Default());

    // Longer: the first 72 bytes.
    CGliderPolar other = CGliderPolar::Default();
    other.name = L"Other";
    other.a = 0.003;
    auto bytes = other.ToBytes();
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
    longer.resize(80, 0xEE);
    store.PutBinary(L"System", L"Long", longer);
    EXPECT_TRUE(store.GetPolar(L"System", L"Long", polar));
    EXPECT_EQ(polar, other);

    // 40 bytes of colour table replace colours 0 to 9 and keep the rest.
    ColorSchemeValue scheme;
    scheme.name = L"Kept";
    scheme.colors.fill(0x00112233);
    store.PutBinary(L"C", L"S", Bytes(40, 0x01));
    EXPECT_TRUE(store.GetColorScheme(L"C", L"S", scheme));
    EXPECT_EQ(scheme.colors[0], 0x01010101u);
    EXPECT_EQ(scheme.colors[9], 0x01010101u);
    EXPECT_EQ(scheme.colors[10], 0x00112233u);
    EXPECT_EQ(scheme.name, L"Kept");
    // More than 200 bytes: only the table's 200 are used.
    store.PutBinary(L"C", L"Big", Bytes(260, 0x02));
    EXPECT_TRUE(store.GetColorScheme(L"C", L"Big", scheme));
    EXPECT_EQ(scheme.colors[49], 0x02020202u);
    EXPECT_FALSE(store.GetColorScheme(L"C", L"Missing", scheme));
}

TEST(ZelConfigComposite, WritersStopAtTheFirstFailingPart) {
    test::MemConfig store;
    store.SetWriteBudget(1);
    EXPECT_FALSE(store.WriteFont(L"F", L"Font", SampleFont()));
    EXPECT_TRUE(store.Has(L"F", L"Font"));
    EXPECT_FALSE(store.Has(L"F", L"FontColor"));

    store.SetWriteBudget(2);
    EXPECT_FALSE(store.WriteZoomFillStyle(L"M", L"Z", 1.0, SampleFill(), 3));
    EXPECT_TRUE(store.Has(L"M", L"ZFillPen"));
    EXPECT_FALSE(store.Has(L"M", L"ZFillBrush"));
    EXPECT_FALSE(store.Has(L"M", L"ZStyle"));
}

// ---- item lists ---------------------------------------------------------------------------

TEST(ZelConfigItemList, RoundTripsAndEndsAtTheFirstMissingIndex) {
    test::MemConfig store;
    std::vector<CConfigItem> got = {{7, 0, L"stale", 1.0}};
    EXPECT_TRUE(store.GetItemList(L"Zoom", got));
    EXPECT_TRUE(got.empty());

    const std::vector<CConfigItem> items = {
        {0, 0, L"500 m", 0.5}, {1, 45010, L"1 km", 1.0}, {2, 0, L"", 2.0},
        {-1, 0, L"", 0.0},     {9, 0, L"after", 9.0}, // not written: the list ends at -1
    };
    ASSERT_TRUE(store.WriteItemList(L"Zoom", items, false));
    ASSERT_TRUE(store.GetItemList(L"Zoom", got));
    EXPECT_EQ(got, std::vector<CConfigItem>(items.begin(), items.begin() + 3));

    // With the flag, entries without a string id lose their text.
    ASSERT_TRUE(store.WriteItemList(L"Zoom", items, true));
    ASSERT_TRUE(store.GetItemList(L"Zoom", got));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, L"");
    EXPECT_EQ(got[1].text, L"1 km");

    // A gap ends the list even when later entries exist.
    store.DeleteValue(L"Zoom", L"Item1Index");
    ASSERT_TRUE(store.GetItemList(L"Zoom", got));
    EXPECT_EQ(got.size(), 1u);
}

TEST(ZelConfigItemList, AShorterListReplacesALongerOne) {
    test::MemConfig store;
    std::vector<CConfigItem> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back({i, 0, L"e" + std::to_wstring(i), i * 1.5});
    }
    EXPECT_TRUE(store.WriteItemList(L"List", five, false));
    EXPECT_TRUE(store.WriteItemList(L"List", std::span(five).first(3), false));
    std::vector<CConfigItem> got;
    store.GetItemList(L"List", got);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_FALSE(store.Has(L"List", L"Item4Text"));
}

// ---- context ------------------------------------------------------------------------------

TEST(ZelConfigContext, MapSymbolGroupRoundTripsUnderKeyUnderscoreName) {
    EXPECT_EQ(CZelConfig::MapSymKey(7), L"MapSym007");
    EXPECT_EQ(CZelConfig::MapSymKey(123), L"MapSym123");
    EXPECT_EQ(CZelConfig::MapSymKey(1234), L"MapSym1234");

    test::MemConfig store;
    const std::wstring key = CZelConfig::MapSymKey(7);
    const ScreenRect rect{1, 2, 30, 40};
    ASSERT_TRUE(store.WriteStringIn(L"Symbols", key, L"Name", L"Glider"));
    ASSERT_TRUE(store.WriteContextRect(L"Rect", rect));
    ASSERT_TRUE(store.WriteContextInt(L"Anchor", 3));
    ASSERT_TRUE(store.WriteContextInt(L"AnchorX", -4));
    ASSERT_TRUE(store.WriteContextBool(L"Visible", true));
    ASSERT_TRUE(store.WriteContextString(L"Note", L"n"));
    ASSERT_TRUE(store.WriteContextDouble(L"Scale", 1.25));
    store.ResetContext();

    EXPECT_TRUE(store.Has(L"Symbols", L"MapSym007_Rect"));
    EXPECT_TRUE(store.Has(L"Symbols", L"MapSym007_Name"));

    EXPECT_EQ(store.GetStringIn(L"Symbols", key, L"Name", L"none"), L"Glider");
    EXPECT_TRUE(SameRect(store.GetContextRect(L"Rect", {}), rect));
    EXPECT_EQ(store.GetContextInt(L"Anchor", 0), 3);
    EXPECT_EQ(store.GetContextInt(L"AnchorX", 0), -4);
    EXPECT_EQ(store.GetContextInt(L"AnchorY", 99), 99);
    EXPECT_TRUE(store.GetContextBool(L"Visible", false));
    EXPECT_EQ(store.GetContextString(L"Note", L""), L"n");
    EXPECT_EQ(store.GetContextDouble(L"Scale", 0.0), 1.25);
    store.ResetContext();

    // Without a context: defaults, and nothing is written.
    EXPECT_EQ(store.GetContextInt(L"Anchor", 5), 5);
    EXPECT_FALSE(store.GetContextBool(L"Visible", false));
    EXPECT_FALSE(store.WriteContextInt(L"Anchor", 8));
    EXPECT_FALSE(store.WriteContextRect(L"Rect", rect));
    EXPECT_EQ(store.Keys(L"Symbols").size(), 7u);

    // A missing group gives its default text and still becomes the context.
    EXPECT_EQ(store.GetStringIn(L"Symbols", CZelConfig::MapSymKey(8), L"Name", L"dflt"), L"dflt");
    EXPECT_EQ(store.GetContextInt(L"Anchor", 6), 6);
    EXPECT_TRUE(store.HasContext());
}

TEST(ZelConfigContext, ContextBeforeAnyGroupReturnsTheDefault) {
    test::MemConfig store;
    store.WriteInt(L"S", L"_Anchor", 1); // an empty context key must not reach this
    EXPECT_EQ(store.GetContextInt(L"Anchor", 4), 4);
    EXPECT_FALSE(store.WriteContextBool(L"Visible", true));
}

} // namespace
