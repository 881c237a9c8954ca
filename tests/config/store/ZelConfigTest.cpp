#include "config/store/ZelConfig.h"
#include "config/glide/GliderPolar.h"
#include "config/store/ZelRegConfig.h"
#include "platform/os/Registry.h"
#include "support/MemConfig.h"
#include "support/RegSandbox.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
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

// ---- the stores under the contract ----------------------------------------------------------
// Each store with access to its raw values, as another program could have left them. Value
// names are listed in the order of their upper-case spelling.

bool FoldedLess(std::wstring_view x, std::wstring_view y) {
    const auto fold = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? c - 32 : c; };
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [&](wchar_t a, wchar_t b) { return fold(a) < fold(b); });
}

class MemStore {
public:
    static constexpr const char* kName = "Mem";

    CZelConfig& Store() { return m_store; }
    bool PutDword(std::wstring_view section, std::wstring_view key, std::uint32_t value) {
        m_store.PutDword(section, key, value);
        return true;
    }
    bool PutString(std::wstring_view section, std::wstring_view key, std::wstring_view text) {
        m_store.PutString(section, key, text);
        return true;
    }
    bool PutBinary(std::wstring_view section, std::wstring_view key,
                   std::vector<std::uint8_t> bytes) {
        m_store.PutBinary(section, key, std::move(bytes));
        return true;
    }
    bool Has(std::wstring_view section, std::wstring_view key) const {
        return m_store.Has(section, key);
    }
    std::optional<std::uint32_t> Dword(std::wstring_view section, std::wstring_view key) const {
        const auto* v = m_store.Find(section, key);
        return v && v->kind == test::MemConfig::Kind::Dword ? std::optional(v->dword)
                                                            : std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> Binary(std::wstring_view section,
                                                    std::wstring_view key) const {
        const auto* v = m_store.Find(section, key);
        return v && v->kind == test::MemConfig::Kind::Binary ? std::optional(v->bytes)
                                                             : std::nullopt;
    }
    std::vector<std::wstring> Keys(std::wstring_view section) const {
        return m_store.Keys(section);
    }

private:
    test::MemConfig m_store;
};

// The registry store on a registry of its own in a temporary settings folder.
class RegStore {
public:
    static constexpr const char* kName = "Reg";

    CZelConfig& Store() { return m_store; }
    bool PutDword(std::wstring_view section, std::wstring_view key, std::uint32_t value) {
        return m_reg.SetDword(CZelRegConfig::SectionKey(section), key, value);
    }
    bool PutString(std::wstring_view section, std::wstring_view key, std::wstring_view text) {
        return m_reg.SetString(CZelRegConfig::SectionKey(section), key, text);
    }
    bool PutBinary(std::wstring_view section, std::wstring_view key,
                   std::vector<std::uint8_t> bytes) {
        return m_reg.SetBinary(CZelRegConfig::SectionKey(section), key, bytes);
    }
    bool Has(std::wstring_view section, std::wstring_view key) const {
        return m_reg.ValueKind(CZelRegConfig::SectionKey(section), key).has_value();
    }
    std::optional<std::uint32_t> Dword(std::wstring_view section, std::wstring_view key) const {
        std::uint32_t value = 0;
        return m_reg.GetDword(CZelRegConfig::SectionKey(section), key, value) ? std::optional(value)
                                                                              : std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> Binary(std::wstring_view section,
                                                    std::wstring_view key) const {
        std::vector<std::uint8_t> bytes;
        return m_reg.GetBinary(CZelRegConfig::SectionKey(section), key, bytes)
                   ? std::optional(bytes)
                   : std::nullopt;
    }
    std::vector<std::wstring> Keys(std::wstring_view section) const {
        std::vector<plat::RegValueInfo> values;
        m_reg.EnumValues(CZelRegConfig::SectionKey(section), values);
        std::vector<std::wstring> names;
        for (const auto& v : values) {
            names.push_back(v.name);
        }
        std::sort(names.begin(), names.end(), FoldedLess);
        return names;
    }

private:
    test::RegSandbox m_sandbox;
    plat::Registry& m_reg = m_sandbox.UserRegistry();
    CZelRegConfig m_store;
};

template <class S> class StoreTest : public testing::Test {
protected:
    S m_raw;
    CZelConfig& store = m_raw.Store();
};

using Stores = testing::Types<MemStore, RegStore>;

struct StoreName {
    template <class S> static std::string GetName(int) { return S::kName; }
};

template <class S> using ZelConfigAngle = StoreTest<S>;
template <class S> using ZelConfigPlain = StoreTest<S>;
template <class S> using ZelConfigLifeCycle = StoreTest<S>;
template <class S> using ZelConfigComposite = StoreTest<S>;
template <class S> using ZelConfigItemList = StoreTest<S>;
template <class S> using ZelConfigContext = StoreTest<S>;
TYPED_TEST_SUITE(ZelConfigAngle, Stores, StoreName);
TYPED_TEST_SUITE(ZelConfigPlain, Stores, StoreName);
TYPED_TEST_SUITE(ZelConfigLifeCycle, Stores, StoreName);
TYPED_TEST_SUITE(ZelConfigComposite, Stores, StoreName);
TYPED_TEST_SUITE(ZelConfigItemList, Stores, StoreName);
TYPED_TEST_SUITE(ZelConfigContext, Stores, StoreName);

// ---- angles -------------------------------------------------------------------------------

TYPED_TEST(ZelConfigAngle, StoredInDegreesHeldInRadiansWithUnknownPassedThrough) {
    CZelConfig& store = this->store;
    ASSERT_TRUE(store.WriteDouble(L"S", L"Half", 180.0));
    ASSERT_TRUE(store.WriteDouble(L"S", L"Unknown", UnknownValue));
    ASSERT_TRUE(store.WriteDouble(L"S", L"Quarter", -90.0));

    EXPECT_DOUBLE_EQ(store.GetAngle(L"S", L"Half", 0.0), kPi);
    EXPECT_DOUBLE_EQ(store.GetAngle(L"S", L"Quarter", 0.0), -kPi / 2);
    // The marker is not converted, whatever the default.
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Unknown", 1.0));
    // A missing key returns its default: the marker exactly, an angle through degrees and back.
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Missing", UnknownValue));
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Missing", -16383.9995));
    EXPECT_NEAR(store.GetAngle(L"S", L"Missing", kPi / 2), kPi / 2, 1e-15);
    EXPECT_NEAR(store.GetAngle(L"Nowhere", L"Missing", kPi / 2), kPi / 2, 1e-15);
}

TYPED_TEST(ZelConfigAngle, WriteConvertsToDegreesAndKeepsTheMarker) {
    CZelConfig& store = this->store;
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
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring key = L"K" + std::to_wstring(n++);
        ASSERT_TRUE(store.WriteAngle(L"S", key, c.radians));
        const double stored = store.GetDouble(L"S", key, 12345.0);
        if (c.stored == UnknownValue) {
            EXPECT_UNKNOWN(stored) << c.radians;
        } else {
            EXPECT_NEAR(stored, c.stored, 1e-12) << c.radians;
        }
    }
    // Radians survive the round trip.
    ASSERT_TRUE(store.WriteAngle(L"S", L"K", 0.123456789));
    EXPECT_NEAR(store.GetAngle(L"S", L"K", 0.0), 0.123456789, 1e-15);
}

// ---- plain values -------------------------------------------------------------------------

TYPED_TEST(ZelConfigPlain, EveryKindRoundTripsAndNamesIgnoreCase) {
    CZelConfig& store = this->store;
    const std::vector<std::uint8_t> block = {0, 1, 2, 255, 0, 7};
    ASSERT_TRUE(store.WriteBinary(L"System", L"Block", block));
    ASSERT_TRUE(store.WriteBinary(L"System", L"Empty", {}));
    ASSERT_TRUE(store.WriteBool(L"System", L"Flag", true));
    ASSERT_TRUE(store.WriteBool(L"System", L"Off", false));
    ASSERT_TRUE(store.WriteInt(L"System", L"Count", -123456));
    ASSERT_TRUE(store.WriteInt(L"System", L"Min", std::numeric_limits<std::int32_t>::min()));
    ASSERT_TRUE(store.WriteString(L"System", L"Name", L"Gl\u00fcck \U0001F600"));
    ASSERT_TRUE(store.WriteString(L"System", L"Blank", L""));
    ASSERT_TRUE(store.WriteDouble(L"System", L"Ratio", 0.1 + 0.2));
    ASSERT_TRUE(store.WriteDouble(L"System", L"Tiny", -4.9e-324));
    ASSERT_TRUE(store.WriteColor(L"System", L"Colour", Rgb(0xFF, 0xC0, 0x00)));

    std::vector<std::uint8_t> got;
    EXPECT_TRUE(store.GetBinary(L"SYSTEM", L"block", got));
    EXPECT_EQ(got, block);
    EXPECT_TRUE(store.GetBinary(L"System", L"Empty", got));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(store.GetBool(L"system", L"FLAG", false));
    EXPECT_FALSE(store.GetBool(L"system", L"off", true));
    EXPECT_EQ(store.GetInt(L"System", L"Count", 0), -123456);
    EXPECT_EQ(store.GetInt(L"System", L"Min", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetString(L"System", L"Name", L""), L"Gl\u00fcck \U0001F600");
    EXPECT_EQ(store.GetString(L"System", L"Blank", L"d"), L"");
    EXPECT_EQ(store.GetDouble(L"System", L"Ratio", 0.0), 0.1 + 0.2);
    EXPECT_EQ(store.GetDouble(L"System", L"Tiny", 0.0), -4.9e-324);
    EXPECT_EQ(store.GetColor(L"System", L"Colour", 0), 0x0000C0FFu);

    // Booleans are DWORDs 1 and 0; any non-zero DWORD reads as true.
    EXPECT_EQ(this->m_raw.Dword(L"System", L"Flag"), 1u);
    EXPECT_EQ(this->m_raw.Dword(L"System", L"Off"), 0u);
    ASSERT_TRUE(this->m_raw.PutDword(L"System", L"Other", 0x80000000u));
    EXPECT_TRUE(store.GetBool(L"System", L"Other", false));
    // Doubles are 8-byte blocks, little-endian.
    EXPECT_EQ(this->m_raw.Binary(L"System", L"Ratio"),
              (std::vector<std::uint8_t>{0x34, 0x33, 0x33, 0x33, 0x33, 0x33, 0xD3, 0x3F}));
}

TYPED_TEST(ZelConfigPlain, MissingOrUnusableValuesKeepTheDefault) {
    CZelConfig& store = this->store;
    auto& raw = this->m_raw;
    ASSERT_TRUE(raw.PutBinary(L"S", L"ShortDouble", Bytes(4, 0x11))); // needs exactly 8 bytes
    ASSERT_TRUE(raw.PutBinary(L"S", L"LongDouble", Bytes(9, 0x11)));
    ASSERT_TRUE(raw.PutString(L"S", L"Text", L"5"));
    ASSERT_TRUE(raw.PutDword(L"S", L"Number", 1));

    EXPECT_EQ(store.GetDouble(L"S", L"ShortDouble", 2.5), 2.5);
    EXPECT_EQ(store.GetDouble(L"S", L"LongDouble", 2.5), 2.5);
    EXPECT_EQ(store.GetInt(L"S", L"Text", 77), 77);          // wrong kind
    EXPECT_FALSE(store.GetBool(L"S", L"Text", false));       //
    EXPECT_EQ(store.GetString(L"S", L"Number", L"d"), L"d"); // wrong kind
    EXPECT_EQ(store.GetDouble(L"S", L"Number", 1.5), 1.5);
    EXPECT_EQ(store.GetDouble(L"S", L"Text", 1.5), 1.5);
    std::vector<std::uint8_t> got = {9};
    EXPECT_FALSE(store.GetBinary(L"S", L"Number", got));
    EXPECT_FALSE(store.GetBool(L"S", L"Missing", false));
    EXPECT_TRUE(store.GetBool(L"Nowhere", L"Missing", true));
    EXPECT_FALSE(store.GetBinary(L"S", L"Missing", got));
    EXPECT_EQ(got, std::vector<std::uint8_t>{9});
    EXPECT_EQ(store.GetColor(L"S", L"Missing", 0x00FF00FFu), 0x00FF00FFu);
}

TYPED_TEST(ZelConfigPlain, DeleteValueRemovesOneKeyOrTheWholeSection) {
    CZelConfig& store = this->store;
    auto& raw = this->m_raw;
    ASSERT_TRUE(store.WriteInt(L"A", L"One", 1));
    ASSERT_TRUE(store.WriteInt(L"A", L"Two", 2));
    ASSERT_TRUE(store.WriteInt(L"B", L"One", 1));

    EXPECT_TRUE(store.DeleteValue(L"a", L"ONE"));
    EXPECT_FALSE(raw.Has(L"A", L"One"));
    EXPECT_TRUE(raw.Has(L"A", L"Two"));
    EXPECT_FALSE(store.DeleteValue(L"A", L"One")); // gone already
    EXPECT_TRUE(store.DeleteValue(L"A", std::nullopt));
    EXPECT_FALSE(raw.Has(L"A", L"Two"));
    EXPECT_TRUE(raw.Has(L"B", L"One"));
    EXPECT_FALSE(store.DeleteValue(L"Nowhere", std::nullopt));
    EXPECT_FALSE(store.DeleteValue(L"Nowhere", L"One"));
}

// ---- life cycle ---------------------------------------------------------------------------

TYPED_TEST(ZelConfigLifeCycle, CreateWritesTheVersionStampAndSaveAndCloseEndTheContext) {
    CZelConfig& store = this->store;
    EXPECT_NE(store.Open(L"ignored"), 0);
    EXPECT_NE(store.Create(L"CONFIG"), 0);
    EXPECT_EQ(store.GetString(L"Version", L"Version", L""), L"2.3");

    EXPECT_TRUE(store.WriteStringIn(L"Sym", L"MapSym001", L"Name", L"x"));
    EXPECT_TRUE(store.HasContext());
    EXPECT_EQ(store.Close(), 1);
    EXPECT_FALSE(store.HasContext());

    EXPECT_EQ(store.GetStringIn(L"Sym", L"MapSym001", L"Name", L""), L"x");
    EXPECT_TRUE(store.HasContext());
    EXPECT_NE(store.Save(L"ignored"), 0);
    EXPECT_FALSE(store.HasContext());

    EXPECT_EQ(store.GetStringIn(L"Sym", L"MapSym001", L"Name", L""), L"x");
    EXPECT_NE(store.Open(L"ignored"), 0);
    EXPECT_FALSE(store.HasContext());
}

// ---- composite values ---------------------------------------------------------------------

TYPED_TEST(ZelConfigComposite, EveryKindRoundTrips) {
    CZelConfig& store = this->store;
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

TYPED_TEST(ZelConfigComposite, LaidOutAsPlainValuesUnderDerivedNames) {
    CZelConfig& store = this->store;
    auto& raw = this->m_raw;
    const FillValue fill = SampleFill();
    EXPECT_TRUE(store.WriteFont(L"F", L"Font", SampleFont()));
    EXPECT_TRUE(store.WriteZoomFillStyle(L"M", L"Z", 1.0, fill, 2));
    EXPECT_TRUE(store.WriteLabelStyle(L"M", L"L", {}));
    EXPECT_TRUE(store.WriteColorScheme(L"C", L"S", {}));
    EXPECT_TRUE(store.WritePolar(L"P", L"Polar", CGliderPolar::Default()));
    EXPECT_TRUE(store.WriteRect(L"P", L"Rect", {1, -2, 3, -4}));

    EXPECT_EQ(raw.Keys(L"F"), (std::vector<std::wstring>{L"Font", L"FontColor"}));
    EXPECT_EQ(raw.Keys(L"M"),
              (std::vector<std::wstring>{L"LCol1", L"LCol2", L"LLabel1", L"LLabel2", L"LLen",
                                         L"LSingleLine", L"LZoom", L"ZFillBrush", L"ZFillPen",
                                         L"ZStyle", L"ZZoom"}));
    EXPECT_EQ(raw.Keys(L"C"), (std::vector<std::wstring>{L"S", L"SName", L"SRelative"}));

    // The font description: five 32-bit values, eight bytes, then the UTF-16 face name.
    const auto font = raw.Binary(L"F", L"Font");
    ASSERT_TRUE(font.has_value());
    ASSERT_EQ(font->size(), 92u);
    const std::vector<std::uint8_t> head(font->begin(), font->begin() + 34);
    const std::vector<std::uint8_t> expectedHead = {
        0xF3, 0xFF, 0xFF, 0xFF, 7,   0, 0,   0, 0x84, 3, 0,    0,   0x7C, 0xFC, 0xFF, 0xFF, 0xBC,
        2,    0,    0,    1,    255, 1, 238, 3, 2,    5, 0x22, 'T', 0,    'a',  0,    'h',  0};
    EXPECT_EQ(head, expectedHead);
    // U+1F600 is stored as a surrogate pair, then the terminator.
    EXPECT_EQ((*font)[28 + 2 * 8], 0x3D);
    EXPECT_EQ((*font)[28 + 2 * 8 + 1], 0xD8);
    EXPECT_EQ((*font)[28 + 2 * 9], 0x00);
    EXPECT_EQ((*font)[28 + 2 * 9 + 1], 0xDE);
    EXPECT_EQ((*font)[28 + 2 * 10], 0);
    EXPECT_EQ(raw.Dword(L"F", L"FontColor"), 0x00563412u);

    // Brush: style, colour, hatch. Pen: style, width x, width y, colour.
    const std::vector<std::uint8_t> brush = {6, 0, 0, 0, 0, 0xFF, 0, 0, 5, 0, 0, 0};
    const std::vector<std::uint8_t> pen = {2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0, 0, 0};
    EXPECT_EQ(raw.Binary(L"M", L"ZFillBrush"), brush);
    EXPECT_EQ(raw.Binary(L"M", L"ZFillPen"), pen);
    EXPECT_EQ(raw.Dword(L"M", L"ZStyle"), 2u);
    EXPECT_EQ(raw.Binary(L"M", L"ZZoom")->size(), 8u);
    EXPECT_EQ(raw.Dword(L"M", L"LSingleLine"), 0u);
    EXPECT_EQ(raw.Binary(L"C", L"S")->size(), 200u);
    EXPECT_EQ(raw.Binary(L"P", L"Polar")->size(), 72u);
    EXPECT_EQ(raw.Binary(L"P", L"Rect"),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0xFC, 0xFF,
                                         0xFF, 0xFF}));
}

TYPED_TEST(ZelConfigComposite, LongFaceNamesAreCutAtThirtyOneUnitsWithoutSplittingAPair) {
    CZelConfig& store = this->store;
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
    ASSERT_TRUE(this->m_raw.PutBinary(L"F", L"Raw", bytes));
    store.GetFont(L"F", L"Raw", got);
    EXPECT_EQ(got.logFont.faceName, std::wstring(31, L'A') + L"\uFFFD");
}

TYPED_TEST(ZelConfigComposite, MissingOrMisshapenPartsKeepTheirValuesAndSetTheFlags) {
    CZelConfig& store = this->store;
    auto& raw = this->m_raw;
    ASSERT_TRUE(raw.PutBinary(L"M", L"ShortBrush", Bytes(11, 0xAA)));
    ASSERT_TRUE(raw.PutBinary(L"M", L"LongPen", Bytes(17, 0xAA)));
    ASSERT_TRUE(raw.PutBinary(L"M", L"ShortFont", Bytes(91, 0xAA)));
    ASSERT_TRUE(raw.PutDword(L"M", L"ShortFontColor", 0x00ABCDEF));
    ASSERT_TRUE(raw.PutBinary(L"M", L"ShortRect", Bytes(15, 0xAA)));
    ASSERT_TRUE(raw.PutDword(L"M", L"DwordRect", 7));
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
    EXPECT_TRUE(SameRect(store.GetRect(L"M", L"DwordRect", def), def));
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

TYPED_TEST(ZelConfigComposite, PolarAndColourBlocksOfOtherLengths) {
    CZelConfig& store = this->store;
    auto& raw = this->m_raw;
    CGliderPolar polar = CGliderPolar::Default();

    // Shorter than a record: found, but nothing is used.
    ASSERT_TRUE(raw.PutBinary(L"System", L"Short", Bytes(70, 0x55)));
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
    ASSERT_TRUE(raw.PutBinary(L"System", L"Long", longer));
    EXPECT_TRUE(store.GetPolar(L"System", L"Long", polar));
    EXPECT_EQ(polar, other);

    // 40 bytes of colour table replace colours 0 to 9 and keep the rest.
    ColorSchemeValue scheme;
    scheme.name = L"Kept";
    scheme.colors.fill(0x00112233);
    ASSERT_TRUE(raw.PutBinary(L"C", L"S", Bytes(40, 0x01)));
    EXPECT_TRUE(store.GetColorScheme(L"C", L"S", scheme));
    EXPECT_EQ(scheme.colors[0], 0x01010101u);
    EXPECT_EQ(scheme.colors[9], 0x01010101u);
    EXPECT_EQ(scheme.colors[10], 0x00112233u);
    EXPECT_EQ(scheme.name, L"Kept");
    // More than 200 bytes: only the table's 200 are used.
    ASSERT_TRUE(raw.PutBinary(L"C", L"Big", Bytes(260, 0x02)));
    EXPECT_TRUE(store.GetColorScheme(L"C", L"Big", scheme));
    EXPECT_EQ(scheme.colors[49], 0x02020202u);
    EXPECT_FALSE(store.GetColorScheme(L"C", L"Missing", scheme));
}

// ---- item lists ---------------------------------------------------------------------------

TYPED_TEST(ZelConfigItemList, RoundTripsAndEndsAtTheFirstMissingIndex) {
    CZelConfig& store = this->store;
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
    EXPECT_EQ(this->m_raw.Keys(L"Zoom").size(), 12u);

    // With the flag, entries without a string id lose their text.
    ASSERT_TRUE(store.WriteItemList(L"Zoom", items, true));
    ASSERT_TRUE(store.GetItemList(L"Zoom", got));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, L"");
    EXPECT_EQ(got[1].text, L"1 km");

    // A gap ends the list even when later entries exist.
    ASSERT_TRUE(store.DeleteValue(L"Zoom", L"Item1Index"));
    ASSERT_TRUE(store.GetItemList(L"Zoom", got));
    EXPECT_EQ(got.size(), 1u);
    // So does a negative index.
    ASSERT_TRUE(store.WriteItemList(L"Zoom", items, false));
    ASSERT_TRUE(store.WriteInt(L"Zoom", L"Item2Index", -5));
    ASSERT_TRUE(store.GetItemList(L"Zoom", got));
    EXPECT_EQ(got.size(), 2u);
}

TYPED_TEST(ZelConfigItemList, AShorterListReplacesALongerOne) {
    CZelConfig& store = this->store;
    std::vector<CConfigItem> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back({i, 0, L"e" + std::to_wstring(i), i * 1.5});
    }
    ASSERT_TRUE(store.WriteInt(L"List", L"Other", 1)); // the section is the list's alone
    EXPECT_TRUE(store.WriteItemList(L"List", five, false));
    EXPECT_TRUE(store.WriteItemList(L"List", std::span(five).first(3), false));
    std::vector<CConfigItem> got;
    ASSERT_TRUE(store.GetItemList(L"List", got));
    EXPECT_EQ(got, std::vector<CConfigItem>(five.begin(), five.begin() + 3));
    EXPECT_FALSE(this->m_raw.Has(L"List", L"Item4Text"));
    EXPECT_FALSE(this->m_raw.Has(L"List", L"Other"));

    EXPECT_TRUE(store.WriteItemList(L"List", {}, false));
    ASSERT_TRUE(store.GetItemList(L"List", got));
    EXPECT_TRUE(got.empty());
}

// ---- context ------------------------------------------------------------------------------

TYPED_TEST(ZelConfigContext, MapSymbolGroupRoundTripsUnderKeyUnderscoreName) {
    CZelConfig& store = this->store;
    auto& raw = this->m_raw;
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

    EXPECT_EQ(raw.Binary(L"Symbols", L"MapSym007_Rect")->size(), 16u);
    EXPECT_TRUE(raw.Has(L"Symbols", L"MapSym007_Name"));
    EXPECT_EQ(raw.Dword(L"Symbols", L"MapSym007_AnchorX"), 0xFFFFFFFCu);
    EXPECT_EQ(raw.Dword(L"Symbols", L"MapSym007_Visible"), 1u);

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
    EXPECT_EQ(store.GetContextString(L"Note", L"d"), L"d");
    EXPECT_EQ(store.GetContextDouble(L"Scale", 0.5), 0.5);
    EXPECT_TRUE(SameRect(store.GetContextRect(L"Rect", {}), {}));
    EXPECT_FALSE(store.WriteContextInt(L"Anchor", 8));
    EXPECT_FALSE(store.WriteContextBool(L"Visible", false));
    EXPECT_FALSE(store.WriteContextString(L"Note", L"x"));
    EXPECT_FALSE(store.WriteContextDouble(L"Scale", 2.0));
    EXPECT_FALSE(store.WriteContextRect(L"Rect", rect));
    EXPECT_EQ(raw.Keys(L"Symbols").size(), 7u);

    // A missing group gives its default text and still becomes the context.
    EXPECT_EQ(store.GetStringIn(L"Symbols", CZelConfig::MapSymKey(8), L"Name", L"dflt"), L"dflt");
    EXPECT_EQ(store.GetContextInt(L"Anchor", 6), 6);
    EXPECT_TRUE(store.HasContext());
    // A new group ends the one before.
    ASSERT_TRUE(store.WriteStringIn(L"Other", CZelConfig::MapSymKey(9), L"Name", L"n9"));
    ASSERT_TRUE(store.WriteContextInt(L"Anchor", 1));
    EXPECT_TRUE(raw.Has(L"Other", L"MapSym009_Anchor"));
    EXPECT_FALSE(raw.Has(L"Symbols", L"MapSym008_Anchor"));
}

TYPED_TEST(ZelConfigContext, ContextBeforeAnyGroupReturnsTheDefault) {
    CZelConfig& store = this->store;
    ASSERT_TRUE(store.WriteInt(L"S", L"_Anchor", 1)); // an empty context key must not reach this
    EXPECT_EQ(store.GetContextInt(L"Anchor", 4), 4);
    EXPECT_FALSE(store.WriteContextBool(L"Visible", true));
    // A group without a section is no context either.
    EXPECT_EQ(store.GetStringIn(L"", L"K", L"Name", L"d"), L"d");
    EXPECT_FALSE(store.HasContext());
    EXPECT_FALSE(store.WriteStringIn(L"", L"K", L"Name", L"x"));
    EXPECT_FALSE(store.HasContext());
}

// ---- what only the in-memory store can show -------------------------------------------------
// Its failures are made to order, so the base's handling of them is tested here.

TEST(ZelConfigInMemory, CreateStartsEmptyAndReportsFailures) {
    test::MemConfig store;
    store.WriteInt(L"Old", L"Value", 1);
    EXPECT_NE(store.Create(L"CONFIG"), 0);
    EXPECT_FALSE(store.Has(L"Old", L"Value"));
    EXPECT_EQ(store.GetString(L"Version", L"Version", L""), L"2.3");

    EXPECT_TRUE(store.WriteStringIn(L"Sym", L"MapSym001", L"Name", L"x"));
    EXPECT_NE(store.Save(L"ignored"), 0);
    EXPECT_EQ(store.SaveCount(), 1);

    store.SetSaveResult(false);
    EXPECT_EQ(store.Save(L"ignored"), 0);
    store.SetOpenResult(false);
    EXPECT_EQ(store.Open(L"ignored"), 0);
    // A store that cannot write reports its creation as failed.
    store.SetWriteBudget(0);
    EXPECT_EQ(store.Create(L"CONFIG"), 0);
}

TEST(ZelConfigInMemory, WritersStopAtTheFirstFailingPart) {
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

    store.SetWriteBudget(-1);
    store.SetFailingWrite(store.WriteCount() + 5); // Item1ResId
    std::vector<CConfigItem> items = {{0, 0, L"a", 1.0}, {1, 0, L"b", 2.0}};
    EXPECT_FALSE(store.WriteItemList(L"List", items, false));
}

TEST(ZelConfigContextKey, MapSymbolKeysAreNumberedWithThreeDigits) {
    EXPECT_EQ(CZelConfig::MapSymKey(7), L"MapSym007");
    EXPECT_EQ(CZelConfig::MapSymKey(123), L"MapSym123");
    EXPECT_EQ(CZelConfig::MapSymKey(1234), L"MapSym1234");
    EXPECT_EQ(CZelConfig::MapSymKey(-5), L"MapSym-05");
}

} // namespace
