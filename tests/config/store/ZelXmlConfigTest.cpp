// ctest-labels: locale
#include "config/store/ZelXmlConfig.h"

#include "config/glide/GliderPolar.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/xml/UrlStream.h"
#include "config/xml/XmlDocMessages.h"
#include "core/base/Installed.h"
#include "core/geo/Units.h"
#include "support/Capabilities.h"
#include "support/KilledSave.h"
#include "support/LoopbackServer.h"
#include "support/MemConfig.h"
#include "support/TempDir.h"
#include "support/Unknown.h"
#include "support/Xmllint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// The paths of the tests are ASCII.
std::wstring W(const std::filesystem::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// Catches the messages the document shows, instead of the program's message boxes.
class CaughtMessages : public XmlDocMessages {
public:
    void ShowError(std::wstring_view text) override { shown.emplace_back(text); }
    std::vector<std::wstring> shown;
};

class ZelXmlConfigTest : public testing::Test {
protected:
    // A store opened on a profile of that text.
    bool OpenText(CZelXmlConfig& store, const std::string& text, const char* name = "p.xml") {
        test::WriteFileBytes(m_dir / name, text);
        return store.Open(W(m_dir / name)) != 0;
    }

    // What Save writes for the store.
    std::string Saved(CZelXmlConfig& store, const char* name = "saved.xml") {
        EXPECT_EQ(store.Save(W(m_dir / name)), 1);
        return test::ReadFileBytes(m_dir / name);
    }

    CaughtMessages m_caught;
    ScopedInstall<XmlDocMessages> m_install{m_caught};
    test::TempDir m_dir;
};

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// A profile of one section with the given key lines, as the store writes it.
std::string Profile(const std::string& section, const std::vector<std::string>& keys) {
    std::string text = kDeclaration;
    text += "<CONFIG>\r\n\t<VERSION>\r\n\t\t<VERSION>2.3</VERSION>\r\n\t</VERSION>\r\n";
    text += "\t<" + section + ">";
    for (const std::string& key : keys) {
        text += "\r\n\t\t" + key;
    }
    text += "\r\n\t</" + section + ">\r\n</CONFIG>";
    return text;
}

// ---- one value of every kind, written and read through the store interface ----------------

FontValue SampleFont() {
    FontValue font;
    font.logFont.height = -13;
    font.logFont.weight = 700;
    font.logFont.italic = 1;
    font.logFont.underline = 0;
    font.logFont.faceName = L"DejaVu Sans \u00D6";
    font.color = Rgb(0, 0, 0xFF);
    return font;
}

FillValue SampleFill() {
    FillValue fill;
    fill.pen = {0, 2, 2, Rgb(0xFF, 0, 0)};
    fill.brush = {kBrushPattern, Rgb(0, 0x80, 0), 3};
    return fill;
}

CGliderPolar SamplePolar() {
    CGliderPolar polar;
    polar.name = L"LS-4 WL";
    polar.a = 0.00123;
    polar.b = -0.1044;
    polar.c = 2.5;
    polar.vstall = 19.75;
    polar.loadmin = 28;
    polar.flags = CGliderPolar::kFlagUser;
    return polar;
}

ColorSchemeValue SampleScheme() {
    ColorSchemeValue scheme;
    scheme.name = L"Alpen \u00D6";
    for (int i = 0; i < ColorSchemeValue::kColorCount; ++i) {
        scheme.colors[i] = Rgb(static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i),
                               static_cast<std::uint8_t>(255 - i));
    }
    scheme.relative = true;
    return scheme;
}

std::vector<CConfigItem> SampleItems() {
    return {{0, 0, L"", 0.5}, {1, 45001, L"1 km", 1.0}, {2, 0, L"Own & more", 2.5}};
}

const std::vector<std::uint8_t> kSampleBytes = {0x01, 0x02, 0xFE, 0xFF, 0x00};
const LabelStyleValue kSampleLabel = {3000.0, 8, 1, 2, true, false, true};
const ScreenRect kSampleRect = {-5, 10, 235, 310};
const ScreenRect kSymbolRect = {1, 2, 30, 40};

// Every kind of value the store keeps, in the sections the settings use.
void WriteSample(CZelConfig& store) {
    EXPECT_TRUE(store.WriteInt(L"System", L"Page", 3));
    EXPECT_TRUE(store.WriteInt(L"System", L"Lowest", INT32_MIN));
    EXPECT_TRUE(store.WriteDouble(L"System", L"MapOvershoot", 0.25));
    EXPECT_TRUE(store.WriteDouble(L"System", L"Large", 1.5e20));
    EXPECT_TRUE(store.WriteBool(L"System", L"DialogFullScreen", true));
    EXPECT_TRUE(store.WriteBool(L"System", L"SyncClock", false));
    EXPECT_TRUE(store.WriteString(L"System", L"RecoverFolder", L"\\Docs & <Flights> \"x\""));
    EXPECT_TRUE(store.WritePolar(L"System", L"Polar", SamplePolar()));
    EXPECT_TRUE(store.WriteBinary(L"System", L"Menu", kSampleBytes));
    EXPECT_TRUE(store.WriteAngle(L"SimReader", L"Trk", kPi / 2));
    EXPECT_TRUE(store.WriteAngle(L"SimReader", L"Lat", UnknownValue));
    EXPECT_TRUE(store.WriteFont(L"Fonts1", L"Map", SampleFont()));
    EXPECT_TRUE(store.WriteFill(L"Flight1", L"FaiFill", SampleFill()));
    EXPECT_TRUE(store.WritePen(L"Flight1", L"TrackPen", LogPenValue{2, 3, 3, Rgb(1, 2, 3)}));
    EXPECT_TRUE(store.WriteBrush(L"Flight1", L"TrackBrush", LogBrushValue{kBrushNone, 0, -1}));
    EXPECT_TRUE(store.WriteZoomFill(L"MapPaint1", L"ZoomColor1", 5000.5, SampleFill()));
    EXPECT_TRUE(
        store.WriteZoomFillStyle(L"Airspace1", L"AirspaceSettings1", 20000.0, SampleFill(), 2));
    EXPECT_TRUE(store.WriteLabelStyle(L"Points1", L"WaypointSettings1", kSampleLabel));
    EXPECT_TRUE(store.WriteColorScheme(L"Map1", L"AltClr", SampleScheme()));
    EXPECT_TRUE(store.WriteRect(L"Map1", L"Window", kSampleRect));
    // A history list: its count and one text per entry.
    EXPECT_TRUE(store.WriteInt(L"Loger", L"PilotCnt", 2));
    EXPECT_TRUE(store.WriteString(L"Loger", L"Pilot0", L"\u00C5sa \u00D6st"));
    EXPECT_TRUE(store.WriteString(L"Loger", L"Pilot1", L"Bob"));
    EXPECT_TRUE(store.WriteItemList(L"Zoom", SampleItems(), false));
    // A map symbol's group.
    EXPECT_TRUE(store.WriteStringIn(L"Symbols1", CZelConfig::MapSymKey(7), L"Name", L"Wind"));
    EXPECT_TRUE(store.WriteContextRect(L"Rect", kSymbolRect));
    EXPECT_TRUE(store.WriteContextInt(L"Anchor", 2));
    EXPECT_TRUE(store.WriteContextBool(L"Visible", true));
    EXPECT_TRUE(store.WriteContextDouble(L"Scale", 1.5));
    EXPECT_TRUE(store.WriteContextString(L"Label", L"a \"b\""));
    store.ResetContext();
}

// Reads back what WriteSample wrote, every value starting from a default that differs.
void CheckSample(CZelConfig& store) {
    EXPECT_EQ(store.GetString(L"Version", L"Version", L""), L"2.3");
    EXPECT_EQ(store.GetInt(L"System", L"Page", 0), 3);
    EXPECT_EQ(store.GetInt(L"System", L"Lowest", 0), INT32_MIN);
    EXPECT_EQ(store.GetDouble(L"System", L"MapOvershoot", 0.0), 0.25);
    EXPECT_EQ(store.GetDouble(L"System", L"Large", 0.0), 1.5e20);
    EXPECT_TRUE(store.GetBool(L"System", L"DialogFullScreen", false));
    EXPECT_FALSE(store.GetBool(L"System", L"SyncClock", true));
    EXPECT_EQ(store.GetString(L"System", L"RecoverFolder", L""), L"\\Docs & <Flights> \"x\"");
    CGliderPolar polar;
    EXPECT_TRUE(store.GetPolar(L"System", L"Polar", polar));
    EXPECT_EQ(polar, SamplePolar());
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(store.GetBinary(L"System", L"Menu", bytes));
    EXPECT_EQ(bytes, kSampleBytes);
    EXPECT_NEAR(store.GetAngle(L"SimReader", L"Trk", 0.0), kPi / 2, 1e-14);
    EXPECT_UNKNOWN(store.GetAngle(L"SimReader", L"Lat", 1.0));

    FontValue font;
    store.GetFont(L"Fonts1", L"Map", font);
    EXPECT_EQ(font, SampleFont());
    FillValue fill;
    bool penMissing = false;
    bool brushMissing = false;
    store.GetFill(L"Flight1", L"FaiFill", fill, penMissing, brushMissing);
    EXPECT_EQ(fill, SampleFill());
    EXPECT_FALSE(penMissing || brushMissing);
    LogPenValue pen;
    store.GetPen(L"Flight1", L"TrackPen", pen, penMissing);
    EXPECT_EQ(pen, (LogPenValue{2, 3, 3, Rgb(1, 2, 3)}));
    LogBrushValue brush;
    store.GetBrush(L"Flight1", L"TrackBrush", brush, brushMissing);
    EXPECT_EQ(brush, (LogBrushValue{kBrushNone, 0, -1}));
    double zoom = 0.0;
    fill = FillValue{};
    store.GetZoomFill(L"MapPaint1", L"ZoomColor1", zoom, fill, penMissing, brushMissing);
    EXPECT_EQ(zoom, 5000.5);
    EXPECT_EQ(fill, SampleFill());
    std::int32_t style = 0;
    fill = FillValue{};
    store.GetZoomFillStyle(L"Airspace1", L"AirspaceSettings1", zoom, fill, style, penMissing,
                           brushMissing);
    EXPECT_EQ(zoom, 20000.0);
    EXPECT_EQ(fill, SampleFill());
    EXPECT_EQ(style, 2);
    LabelStyleValue label;
    store.GetLabelStyle(L"Points1", L"WaypointSettings1", label);
    EXPECT_EQ(label, kSampleLabel);
    ColorSchemeValue scheme;
    EXPECT_TRUE(store.GetColorScheme(L"Map1", L"AltClr", scheme));
    EXPECT_EQ(scheme, SampleScheme());
    EXPECT_EQ(store.GetRect(L"Map1", L"Window", {}), kSampleRect);

    EXPECT_EQ(store.GetInt(L"Loger", L"PilotCnt", 0), 2);
    EXPECT_EQ(store.GetString(L"Loger", L"Pilot0", L""), L"\u00C5sa \u00D6st");
    EXPECT_EQ(store.GetString(L"Loger", L"Pilot1", L""), L"Bob");
    std::vector<CConfigItem> items;
    EXPECT_TRUE(store.GetItemList(L"Zoom", items));
    EXPECT_EQ(items, SampleItems());

    EXPECT_EQ(store.GetStringIn(L"Symbols1", CZelConfig::MapSymKey(7), L"Name", L""), L"Wind");
    EXPECT_EQ(store.GetContextRect(L"Rect", {}), kSymbolRect);
    EXPECT_EQ(store.GetContextInt(L"Anchor", 0), 2);
    EXPECT_TRUE(store.GetContextBool(L"Visible", false));
    EXPECT_EQ(store.GetContextDouble(L"Scale", 0.0), 1.5);
    EXPECT_EQ(store.GetContextString(L"Label", L""), L"a \"b\"");
    store.ResetContext();
}

} // namespace

// ---- the profile file ---------------------------------------------------------------------

TEST_F(ZelXmlConfigTest, WritesTheProfileFormExactly) {
    CZelXmlConfig store;
    EXPECT_EQ(store.GetName(), L"XmlConfig");
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    EXPECT_EQ(store.GetDoc()->GetName(), L"XmlConfigDoc");
    WriteSample(store);
    const std::string saved = Saved(store, "all_kinds.xml");
    EXPECT_EQ(saved, test::ReadFileBytes(test::Fixture("xml_profile_all_kinds.xml")));
    EXPECT_EQ(test::XmllintComplaints(m_dir / "all_kinds.xml"), "");
    EXPECT_TRUE(CZelXmlConfig::IsProfile(W(m_dir / "all_kinds.xml")));
    EXPECT_TRUE(m_caught.shown.empty());

    // A new profile holds the version stamp only.
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    EXPECT_EQ(Saved(store),
              kDeclaration + std::string("<CONFIG>\r\n\t<VERSION>\r\n\t\t<VERSION>"
                                         "2.3</VERSION>\r\n\t</VERSION>\r\n</CONFIG>"));
}

TEST_F(ZelXmlConfigTest, ProfileReadsBackEveryValueAfterEachSave) {
    // The written fixture, then the same profile after load, save and load again.
    CZelXmlConfig store;
    ASSERT_EQ(store.Open(W(test::Fixture("xml_profile_all_kinds.xml"))), 1);
    CheckSample(store);
    ASSERT_EQ(store.Save(W(m_dir / "again.xml")), 1);
    EXPECT_EQ(test::XmllintComplaints(m_dir / "again.xml"), "");
    CZelXmlConfig back(L"Back");
    ASSERT_EQ(back.Open(W(m_dir / "again.xml")), 1);
    CheckSample(back);

    // And a store kept open between saves keeps its values and its form.
    ASSERT_EQ(back.Create(L"CONFIG"), 1);
    WriteSample(back);
    ASSERT_EQ(back.Save(W(m_dir / "first.xml")), 1);
    WriteSample(back);
    CheckSample(back);
    EXPECT_EQ(Saved(back), test::ReadFileBytes(m_dir / "first.xml"));
}

TEST_F(ZelXmlConfigTest, OpensProfilesFromFilesAndNetworkAddresses) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ftp_proxy", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
    const std::filesystem::path file = m_dir / "p.xml";
    std::filesystem::copy_file(test::Fixture("xml_profile_all_kinds.xml"), file);
    const auto http = test::LoopbackServer::Http(m_dir.path());
    const auto ftp = test::LoopbackServer::Ftp(m_dir.path());
    ASSERT_TRUE(http && ftp);
    for (const std::wstring& address : {L"FILE:" + W(file), L"file://" + W(file),
                                        http->Base() + L"/p.xml", ftp->Base() + L"/p.xml"}) {
        SCOPED_TRACE(std::string(address.begin(), address.end()));
        CZelXmlConfig store;
        ASSERT_EQ(store.Open(address), 1);
        CheckSample(store);
        // A profile is never written to the network.
        EXPECT_EQ(store.Save(http->Base() + L"/p.xml"), 0);
    }
    EXPECT_EQ(m_caught.shown, std::vector<std::wstring>(4, L"CZelXmlDoc::Save - no stream!"));
}

TEST_F(ZelXmlConfigTest, SectionsAndKeysAreUpperCasedElements) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    ASSERT_TRUE(store.WriteInt(L"System", L"Page", 3));
    ASSERT_TRUE(store.WriteInt(L"Map1", L"MapOvershoot", 4));
    for (const wchar_t* section : {L"System", L"SYSTEM", L"system", L"sYsTeM"}) {
        EXPECT_EQ(store.GetInt(section, L"page", 0), 3);
        EXPECT_EQ(store.GetInt(L"Map1", L"MAPOVERSHOOT", 0), 4); // and back: the section cache
    }
    EXPECT_EQ(Saved(store), kDeclaration + std::string("<CONFIG>\r\n"
                                                       "\t<VERSION>\r\n"
                                                       "\t\t<VERSION>2.3</VERSION>\r\n"
                                                       "\t</VERSION>\r\n"
                                                       "\t<SYSTEM>\r\n"
                                                       "\t\t<PAGE>3</PAGE>\r\n"
                                                       "\t</SYSTEM>\r\n"
                                                       "\t<MAP1>\r\n"
                                                       "\t\t<MAPOVERSHOOT>4</MAPOVERSHOOT>\r\n"
                                                       "\t</MAP1>\r\n"
                                                       "</CONFIG>"));
    // Element names are matched exactly: a hand-written lower-case section is not found.
    CZelXmlConfig hand;
    ASSERT_TRUE(OpenText(hand, "<CONFIG><system><PAGE>5</PAGE></system>"
                               "<SYSTEM><page>6</page><PAGE>7</PAGE><PAGE>8</PAGE></SYSTEM>"
                               "<SYSTEM><PAGE>9</PAGE></SYSTEM></CONFIG>"));
    EXPECT_EQ(hand.GetInt(L"System", L"Page", 0), 7); // the first PAGE of the first SYSTEM
    // Names XML cannot hold are no keys.
    EXPECT_FALSE(store.WriteInt(L"System", L"Two words", 1));
    EXPECT_FALSE(store.WriteInt(L"System", L"", 1));
    EXPECT_FALSE(store.WriteInt(L"", L"Page", 1));
    EXPECT_FALSE(store.WriteInt(L"1st", L"Page", 1));
    EXPECT_EQ(store.GetInt(L"Two words", L"Page", 5), 5);
}

TEST_F(ZelXmlConfigTest, NumbersAndBooleansUseEnglishConventions) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    ASSERT_TRUE(store.WriteBool(L"S", L"T", true));
    ASSERT_TRUE(store.WriteBool(L"S", L"F", false));
    ASSERT_TRUE(store.WriteDouble(L"S", L"Half", 0.5));
    ASSERT_TRUE(store.WriteDouble(L"S", L"Third", 1.0 / 3.0));
    ASSERT_TRUE(store.WriteDouble(L"S", L"Tiny", -2.5e-7));
    ASSERT_TRUE(store.WriteInt(L"S", L"Neg", -42));
    EXPECT_FALSE(store.WriteDouble(L"S", L"NaN", std::nan("")));
    EXPECT_EQ(store.GetDouble(L"S", L"NaN", 7.0), 7.0);
    EXPECT_EQ(Saved(store),
              Profile("S", {"<T>-1</T>", "<F>0</F>", "<HALF>0.5</HALF>",
                            "<THIRD>0.333333333333333</THIRD>", "<TINY>-2.5E-07</TINY>",
                            "<NEG>-42</NEG>", "<NAN></NAN>"}));

    // What a hand may have written.
    const struct {
        const char* text;
        bool asBool;     // read with default false
        int asInt;       // read with default 99
        double asDouble; // read with default 99
    } cases[] = {
        {"-1", true, -1, -1.0},      {"1", true, 1, 1.0},           {"0", false, 0, 0.0},
        {"True", true, 99, 99.0},    {"false", false, 99, 99.0},    {" 12 ", true, 12, 12.0},
        {"2.5", true, 2, 2.5},       {"1,000", true, 1000, 1000.0}, {"0,5", false, 99, 99.0},
        {"yes", false, 99, 99.0},    {"3000000000", true, 99, 3e9}, {"1E400", false, 99, 99.0},
        {"1e-400", false, 99, 99.0}, {"nan", false, 99, 99.0},      {"inf", false, 99, 99.0},
        {"0x10", false, 99, 99.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CZelXmlConfig hand;
        ASSERT_TRUE(OpenText(hand, std::string("<CONFIG><S><V>") + c.text + "</V></S></CONFIG>"));
        EXPECT_EQ(hand.GetBool(L"S", L"V", false), c.asBool);
        EXPECT_EQ(hand.GetInt(L"S", L"V", 99), c.asInt);
        EXPECT_EQ(hand.GetDouble(L"S", L"V", 99.0), c.asDouble);
    }
}

TEST_F(ZelXmlConfigTest, EmptyOrBlankTextReadsAsMissing) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    ASSERT_TRUE(store.WriteString(L"S", L"Empty", L""));
    ASSERT_TRUE(store.WriteString(L"S", L"Blank", L" \t\r\n "));
    ASSERT_TRUE(store.WriteString(L"S", L"Padded", L"  x  "));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "read back");
        EXPECT_EQ(store.GetString(L"S", L"Empty", L"def"), L"def");
        EXPECT_EQ(store.GetString(L"S", L"Blank", L"def"), L"def");
        EXPECT_EQ(store.GetString(L"S", L"Padded", L"def"), L"  x  ");
        EXPECT_EQ(store.GetInt(L"S", L"Empty", 5), 5);
        ASSERT_EQ(store.Save(W(m_dir / "e.xml")), 1);
        ASSERT_EQ(store.Open(W(m_dir / "e.xml")), 1);
    }
    // A key element whose first child is no text has no value.
    CZelXmlConfig hand;
    ASSERT_TRUE(OpenText(hand, "<CONFIG><S><K><X>1</X></K><E/></S></CONFIG>"));
    EXPECT_EQ(hand.GetInt(L"S", L"K", 4), 4);
    EXPECT_EQ(hand.GetString(L"S", L"E", L"d"), L"d");
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(hand.GetBinary(L"S", L"K", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{1});
}

TEST_F(ZelXmlConfigTest, TextInPiecesIsOneText) {
    // A comment (which the parser leaves out) between two pieces, and a CDATA section.
    CZelXmlConfig store;
    ASSERT_TRUE(OpenText(store, "<CONFIG><S><K>1<!-- c -->2<![CDATA[3]]><X/>4</K>"
                                "<B xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
                                "dt:dt=\"bin.base64\">AQ<!-- c -->ID</B></S></CONFIG>"));
    EXPECT_EQ(store.GetInt(L"S", L"K", 0), 123);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(store.GetBinary(L"S", L"B", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    // A new text replaces every piece; the rest of the element stays.
    ASSERT_TRUE(store.WriteStringIn(L"S", L"K", L"Name", L"new"));
    store.ResetContext();
    EXPECT_EQ(store.GetString(L"S", L"K", L""), L"new");
    ASSERT_EQ(store.Save(W(m_dir / "pieces.xml")), 1);
    EXPECT_EQ(store.Open(W(m_dir / "pieces.xml")), 1);
    EXPECT_EQ(store.GetString(L"S", L"K", L""), L"new");
    EXPECT_TRUE(store.GetBinary(L"S", L"B", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ZelXmlConfigTest, BinaryValuesAreMarkedBase64) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    ASSERT_TRUE(store.WriteBinary(L"S", L"One", std::vector<std::uint8_t>{0xFB}));
    ASSERT_TRUE(store.WriteBinary(L"S", L"None", {}));
    std::vector<std::uint8_t> bytes{9};
    EXPECT_TRUE(store.GetBinary(L"S", L"None", bytes));
    EXPECT_TRUE(bytes.empty());
    const char* dt = " xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"bin.base64\"";
    EXPECT_EQ(Saved(store), Profile("S", {std::string("<ONE") + dt + ">+w==</ONE>",
                                          std::string("<NONE") + dt + "></NONE>"}));
    // Desktop tools wrap long base64 text; a value without the mark is no byte block.
    CZelXmlConfig hand;
    ASSERT_TRUE(OpenText(hand, std::string("<CONFIG><S><W") + dt + ">AQID\r\n  BAU=</W>" +
                                   "<P>AQID</P><B" + dt + ">AQ!D</B></S></CONFIG>"));
    EXPECT_TRUE(hand.GetBinary(L"S", L"W", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(hand.GetBinary(L"S", L"P", bytes));
    EXPECT_FALSE(hand.GetBinary(L"S", L"B", bytes));
    EXPECT_EQ(bytes.size(), 5u);
}

// ---- composite values ---------------------------------------------------------------------

TEST_F(ZelXmlConfigTest, CompositesReplaceOnlyThePartsPresent) {
    CZelXmlConfig store;
    ASSERT_TRUE(OpenText(store, "<CONFIG><S>"
                                "<FONT hgt=\"-20\" wgt=\"400\" ul=\"300\" clr=\"255\">Face</FONT>"
                                "<NOFACE hgt=\"-9\"/>"
                                "<PEN PenWX=\"4\">Pen</PEN>"
                                "<BRUSH BrushHatch=\"-1\" BrushColor=\"4294967295\">B</BRUSH>"
                                "<NONE>Fill</NONE>"
                                "<ZOOM zoom=\"12.5\" BrushStyle=\"1\">ZoomColor</ZOOM>"
                                "<LABEL Len=\"4\" Col2=\"True\">WpSettings</LABEL>"
                                "<RECT RT=\"7\" RB=\"x\">Rect</RECT>"
                                "</S></CONFIG>"));
    // The font's italic flag is not there and stays; an underline out of range does not read.
    FontValue font = SampleFont();
    store.GetFont(L"S", L"Font", font);
    EXPECT_EQ(font.logFont.faceName, L"Face");
    EXPECT_EQ(font.logFont.height, -20);
    EXPECT_EQ(font.logFont.weight, 400);
    EXPECT_EQ(font.logFont.italic, 1);
    EXPECT_EQ(font.logFont.underline, 0);
    EXPECT_EQ(font.color, 255u);
    font = SampleFont();
    store.GetFont(L"S", L"NoFace", font);
    EXPECT_EQ(font.logFont.faceName, SampleFont().logFont.faceName);
    EXPECT_EQ(font.logFont.height, -9);

    bool penMissing = false;
    bool brushMissing = false;
    FillValue fill = SampleFill();
    store.GetFill(L"S", L"Pen", fill, penMissing, brushMissing);
    EXPECT_FALSE(penMissing);
    EXPECT_TRUE(brushMissing);
    EXPECT_EQ(fill.pen, (LogPenValue{0, 4, 2, Rgb(0xFF, 0, 0)}));
    EXPECT_EQ(fill.brush, SampleFill().brush);
    LogBrushValue brush;
    store.GetBrush(L"S", L"Brush", brush, brushMissing);
    EXPECT_FALSE(brushMissing);
    EXPECT_EQ(brush, (LogBrushValue{kBrushSolid, 0xFFFFFFFF, -1}));
    fill = SampleFill();
    store.GetFill(L"S", L"None", fill, penMissing, brushMissing);
    EXPECT_TRUE(penMissing && brushMissing);
    EXPECT_EQ(fill, SampleFill());
    store.GetFill(L"S", L"Missing", fill, penMissing, brushMissing);
    EXPECT_TRUE(penMissing && brushMissing);
    double zoom = 1.0;
    std::int32_t style = 5;
    store.GetZoomFillStyle(L"S", L"Zoom", zoom, fill, style, penMissing, brushMissing);
    EXPECT_EQ(zoom, 12.5);
    EXPECT_EQ(style, 5);
    EXPECT_TRUE(penMissing);
    EXPECT_FALSE(brushMissing);
    EXPECT_EQ(fill.brush.style, kBrushNone);

    LabelStyleValue label = kSampleLabel;
    store.GetLabelStyle(L"S", L"Label", label);
    EXPECT_EQ(label, (LabelStyleValue{3000.0, 4, 1, 2, true, true, true}));
    EXPECT_EQ(store.GetRect(L"S", L"Rect", kSampleRect), (ScreenRect{-5, 7, 235, 310}));
    EXPECT_EQ(store.GetRect(L"S", L"Missing", kSampleRect), kSampleRect);
}

TEST_F(ZelXmlConfigTest, NamesAreCutToTheirFields) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    FontValue font = SampleFont();
    // 30 letters and a character that takes two UTF-16 units: it does not fit in 31.
    font.logFont.faceName = std::wstring(30, L'F') + L"\U0001F600" + L"tail";
    ASSERT_TRUE(store.WriteFont(L"S", L"Font", font));
    FontValue back;
    store.GetFont(L"S", L"Font", back);
    EXPECT_EQ(back.logFont.faceName, std::wstring(30, L'F'));
    font.logFont.faceName = std::wstring(29, L'F') + L"\U0001F600" + L"tail";
    ASSERT_TRUE(store.WriteFont(L"S", L"Font", font));
    store.GetFont(L"S", L"Font", back);
    EXPECT_EQ(back.logFont.faceName, std::wstring(29, L'F') + L"\U0001F600");

    CGliderPolar polar = SamplePolar();
    polar.name = L"ABCDEFGHIJKLMNO"; // 15: the record holds it, a profile gives 13
    ASSERT_TRUE(store.WritePolar(L"S", L"Polar", polar));
    CGliderPolar read;
    ASSERT_TRUE(store.GetPolar(L"S", L"Polar", read));
    EXPECT_EQ(read.name, L"ABCDEFGHIJKLM");
}

TEST_F(ZelXmlConfigTest, PolarStartsFromTheBuiltInOne) {
    CZelXmlConfig store;
    CGliderPolar polar = SamplePolar();
    // Without a profile nothing changes.
    EXPECT_FALSE(store.GetPolar(L"System", L"Polar", polar));
    EXPECT_EQ(polar, SamplePolar());
    // A profile without the key gives the built-in polar.
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    EXPECT_FALSE(store.GetPolar(L"System", L"Polar", polar));
    EXPECT_EQ(polar, CGliderPolar::Default());
    EXPECT_EQ(polar.name, L"Default");
    // A key with some of the fields: the rest are the built-in polar's.
    ASSERT_TRUE(OpenText(store, "<CONFIG><SYSTEM><POLAR b=\"-0.2\" loadmin=\"300\">Mine</POLAR>"
                                "</SYSTEM></CONFIG>"));
    polar = SamplePolar();
    EXPECT_TRUE(store.GetPolar(L"System", L"Polar", polar));
    CGliderPolar expected = CGliderPolar::Default();
    expected.name = L"Mine";
    expected.b = -0.2;
    EXPECT_EQ(polar, expected);
    // A coefficient without a text is reported.
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    polar.c = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(store.WritePolar(L"System", L"Polar", polar));
}

TEST_F(ZelXmlConfigTest, ColorSchemeTablesOfAnyLength) {
    CZelXmlConfig store;
    // 40 bytes: colours 0 to 9; the name is there, the flag is not.
    ASSERT_TRUE(OpenText(store, "<CONFIG><M><SHORT xmlns:dt=\"urn:schemas-microsoft-com:datatypes\""
                                " dt:dt=\"bin.base64\" name=\"N\">" +
                                    std::string(54, 'A') +
                                    "==" + "</SHORT><PLAIN>AAAA</PLAIN></M></CONFIG>"));
    ColorSchemeValue scheme = SampleScheme();
    EXPECT_TRUE(store.GetColorScheme(L"M", L"Short", scheme));
    EXPECT_EQ(scheme.name, L"N");
    EXPECT_TRUE(scheme.relative);
    for (int i = 0; i < ColorSchemeValue::kColorCount; ++i) {
        EXPECT_EQ(scheme.colors[i], i < 10 ? 0u : SampleScheme().colors[i]) << i;
    }
    scheme = SampleScheme();
    EXPECT_FALSE(store.GetColorScheme(L"M", L"Plain", scheme));
    EXPECT_FALSE(store.GetColorScheme(L"M", L"Missing", scheme));
    EXPECT_EQ(scheme, SampleScheme());
}

// ---- item lists ---------------------------------------------------------------------------

TEST_F(ZelXmlConfigTest, ItemListsEndAtTheFirstGap) {
    CZelXmlConfig store;
    ASSERT_TRUE(OpenText(store, "<CONFIG><ZOOM>"
                                "<ITEM0 Index=\"7\" Factor=\"2\" Text=\"a\">CbData</ITEM0>"
                                "<ITEM2 Index=\"9\">CbData</ITEM2></ZOOM>"
                                "<EMPTY><ITEM0 Index=\"1\"></ITEM0></EMPTY>"
                                "<BARE><ITEM0>x</ITEM0></BARE></CONFIG>"));
    std::vector<CConfigItem> items{{5, 5, L"old", 5.0}};
    EXPECT_TRUE(store.GetItemList(L"Zoom", items));
    EXPECT_EQ(items, (std::vector<CConfigItem>{{7, 0, L"a", 2.0}}));
    EXPECT_TRUE(store.GetItemList(L"Empty", items));
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(store.GetItemList(L"Missing", items));
    EXPECT_TRUE(items.empty());
    // An entry without attributes is numbered by its position.
    EXPECT_TRUE(store.GetItemList(L"Bare", items));
    EXPECT_EQ(items, (std::vector<CConfigItem>{{0, 0, L"", 0.0}}));
}

TEST_F(ZelXmlConfigTest, WritingAnItemListReplacesTheOldOne) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    std::vector<CConfigItem> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back({i, 100 + i, L"T" + std::to_wstring(i), i * 1.5});
    }
    ASSERT_TRUE(store.WriteItemList(L"Zoom", five, false));
    ASSERT_TRUE(store.WriteInt(L"Zoom", L"Other", 4));
    // Three entries and the end entry, written with only the texts of string-table entries.
    std::vector<CConfigItem> three = {{0, 0, L"own text", 0.5},
                                      {1, 7, L"label", 1.0},
                                      {2, 0, L"x", 2.0},
                                      {-1, 0, L"", 0.0},
                                      {9, 9, L"after", 9}};
    ASSERT_TRUE(store.WriteItemList(L"Zoom", three, true));
    std::vector<CConfigItem> items;
    EXPECT_TRUE(store.GetItemList(L"Zoom", items));
    EXPECT_EQ(items, (std::vector<CConfigItem>{
                         {0, 0, L"", 0.5}, {1, 7, L"label", 1.0}, {2, 0, L"", 2.0}}));
    EXPECT_EQ(store.GetInt(L"Zoom", L"Other", 0), 4);
    EXPECT_EQ(Saved(store),
              Profile("ZOOM",
                      {"<ITEM0 Index=\"0\" ResId=\"0\" Text=\"\" Factor=\"0.5\">CbData</ITEM0>",
                       "<ITEM1 Index=\"1\" ResId=\"7\" Text=\"label\" Factor=\"1\">CbData</ITEM1>",
                       "<ITEM2 Index=\"2\" ResId=\"0\" Text=\"\" Factor=\"2\">CbData</ITEM2>",
                       "<OTHER>4</OTHER>"}));
    // An empty list leaves none.
    ASSERT_TRUE(store.WriteItemList(L"Zoom", {}, false));
    EXPECT_TRUE(store.GetItemList(L"Zoom", items));
    EXPECT_TRUE(items.empty());
}

// ---- contexts -----------------------------------------------------------------------------

TEST_F(ZelXmlConfigTest, ContextValuesAreAttributesOfTheKey) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    // Without a context nothing is read or written.
    EXPECT_EQ(store.GetContextInt(L"Anchor", 4), 4);
    EXPECT_FALSE(store.WriteContextInt(L"Anchor", 1));
    EXPECT_FALSE(store.WriteContextRect(L"Rect", kSymbolRect));

    ASSERT_TRUE(store.WriteStringIn(L"Symbols1", L"MapSym007", L"Name", L"Wind"));
    EXPECT_TRUE(store.HasContext());
    ASSERT_TRUE(store.WriteContextRect(L"Ignored", kSymbolRect));
    ASSERT_TRUE(store.WriteContextInt(L"AnchorX", -3));
    ASSERT_TRUE(store.WriteContextBool(L"Visible", false));
    store.ResetContext();
    EXPECT_FALSE(store.HasContext());
    EXPECT_EQ(store.GetContextInt(L"AnchorX", 9), 9);
    EXPECT_FALSE(store.WriteContextInt(L"AnchorX", 1));
    EXPECT_EQ(Saved(store), Profile("SYMBOLS1", {"<MAPSYM007 RL=\"1\" RT=\"2\" RR=\"30\" RB=\"40\" "
                                                 "AnchorX=\"-3\" Visible=\"0\">Wind</MAPSYM007>"}));

    // Reading: a group without its main text still gives its values; a missing one none.
    EXPECT_EQ(store.GetStringIn(L"Symbols1", L"MapSym007", L"Name", L"d"), L"Wind");
    EXPECT_EQ(store.GetContextRect(L"Other", {}), kSymbolRect);
    EXPECT_EQ(store.GetContextInt(L"AnchorX", 0), -3);
    EXPECT_EQ(store.GetContextInt(L"anchorx", 5), 5); // named exactly as written
    EXPECT_EQ(store.GetContextInt(L"Visible", 5), 0);
    EXPECT_EQ(store.GetStringIn(L"Symbols1", L"MapSym008", L"Name", L"d"), L"d");
    EXPECT_FALSE(store.HasContext());
    EXPECT_EQ(store.GetContextInt(L"AnchorX", 5), 5);
    ASSERT_TRUE(OpenText(store, "<CONFIG><S><K A=\"1\"/></S></CONFIG>"));
    EXPECT_EQ(store.GetStringIn(L"S", L"K", L"Name", L"d"), L"d");
    EXPECT_EQ(store.GetContextInt(L"A", 0), 1);
    // WriteStringIn keeps the element: its other values stay.
    ASSERT_TRUE(store.WriteStringIn(L"S", L"K", L"Name", L"text"));
    EXPECT_EQ(store.GetContextInt(L"A", 0), 1);
}

TEST_F(ZelXmlConfigTest, RemovingTheContextElementEndsTheContext) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    const auto begin = [&] {
        ASSERT_TRUE(store.WriteStringIn(L"Symbols1", L"MapSym001", L"Name", L"A"));
        ASSERT_TRUE(store.HasContext());
    };
    begin();
    ASSERT_TRUE(store.DeleteValue(L"Symbols1", std::wstring_view(L"MapSym001")));
    EXPECT_FALSE(store.HasContext());
    EXPECT_FALSE(store.WriteContextInt(L"Anchor", 1));
    begin();
    ASSERT_TRUE(store.DeleteValue(L"Symbols1", std::nullopt));
    EXPECT_FALSE(store.HasContext());
    EXPECT_EQ(store.GetContextInt(L"Anchor", 3), 3);
    begin();
    ASSERT_TRUE(store.WriteString(L"Symbols1", L"MapSym001", L"plain")); // a writer replaces it
    EXPECT_FALSE(store.HasContext());
    begin();
    EXPECT_EQ(store.Save(W(m_dir / "c.xml")), 1);
    EXPECT_FALSE(store.HasContext());
    begin();
    store.Close();
    EXPECT_FALSE(store.HasContext());
    EXPECT_FALSE(store.WriteContextInt(L"Anchor", 1));
}

// ---- removing values ----------------------------------------------------------------------

TEST_F(ZelXmlConfigTest, DeletingAndRewritingKeepTheForm) {
    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    ASSERT_TRUE(store.WriteInt(L"A", L"One", 1));
    ASSERT_TRUE(store.WriteInt(L"A", L"Two", 2));
    ASSERT_TRUE(store.WriteInt(L"B", L"Three", 3));
    ASSERT_TRUE(store.WriteInt(L"A", L"One", 11)); // rewritten: moves to the end
    EXPECT_TRUE(store.DeleteValue(L"a", std::wstring_view(L"two")));
    EXPECT_FALSE(store.DeleteValue(L"A", std::wstring_view(L"Two")));
    EXPECT_FALSE(store.DeleteValue(L"C", std::nullopt));
    EXPECT_EQ(store.GetInt(L"A", L"Two", -1), -1);
    EXPECT_EQ(Saved(store), kDeclaration + std::string("<CONFIG>\r\n"
                                                       "\t<VERSION>\r\n"
                                                       "\t\t<VERSION>2.3</VERSION>\r\n"
                                                       "\t</VERSION>\r\n"
                                                       "\t<A>\r\n"
                                                       "\t\t<ONE>11</ONE>\r\n"
                                                       "\t</A>\r\n"
                                                       "\t<B>\r\n"
                                                       "\t\t<THREE>3</THREE>\r\n"
                                                       "\t</B>\r\n"
                                                       "</CONFIG>"));
    // A whole section goes with its line; the section remembered last is forgotten with it.
    EXPECT_TRUE(store.DeleteValue(L"A", std::nullopt));
    EXPECT_EQ(store.GetInt(L"A", L"One", -1), -1);
    ASSERT_TRUE(store.WriteInt(L"A", L"Four", 4));
    EXPECT_EQ(Saved(store), kDeclaration + std::string("<CONFIG>\r\n"
                                                       "\t<VERSION>\r\n"
                                                       "\t\t<VERSION>2.3</VERSION>\r\n"
                                                       "\t</VERSION>\r\n"
                                                       "\t<B>\r\n"
                                                       "\t\t<THREE>3</THREE>\r\n"
                                                       "\t</B>\r\n"
                                                       "\t<A>\r\n"
                                                       "\t\t<FOUR>4</FOUR>\r\n"
                                                       "\t</A>\r\n"
                                                       "</CONFIG>"));
    // With a key written twice by hand, the second takes the place of the first.
    ASSERT_TRUE(OpenText(store, "<CONFIG><S><K>1</K><K>2</K></S></CONFIG>"));
    EXPECT_TRUE(store.DeleteValue(L"S", std::wstring_view(L"K")));
    EXPECT_EQ(store.GetInt(L"S", L"K", 0), 2);
    EXPECT_TRUE(store.DeleteValue(L"S", std::wstring_view(L"K")));
    EXPECT_EQ(store.GetInt(L"S", L"K", 0), 0);
}

// ---- without a profile, and when saving fails ------------------------------------------------

TEST_F(ZelXmlConfigTest, WithoutAProfileNothingIsReadOrWritten) {
    CZelXmlConfig store;
    EXPECT_FALSE(store.HasDocument());
    EXPECT_EQ(store.GetInt(L"S", L"K", 4), 4);
    EXPECT_EQ(store.GetString(L"S", L"K", L"d"), L"d");
    EXPECT_FALSE(store.WriteInt(L"S", L"K", 1));
    EXPECT_FALSE(store.WriteFont(L"S", L"K", SampleFont()));
    EXPECT_FALSE(store.WriteItemList(L"S", SampleItems(), false));
    EXPECT_FALSE(store.WriteStringIn(L"S", L"K", L"Name", L"x"));
    EXPECT_FALSE(store.DeleteValue(L"S", std::nullopt));
    std::vector<CConfigItem> items{{1, 1, L"x", 1.0}};
    EXPECT_TRUE(store.GetItemList(L"S", items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(store.Save(W(m_dir / "none.xml")), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "none.xml"));
    EXPECT_EQ(store.Close(), 1);
    // A failed open leaves none either.
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    EXPECT_EQ(store.Open(W(m_dir / "missing.xml")), 0);
    EXPECT_FALSE(store.HasDocument());
    EXPECT_EQ(store.Create(L"not a name"), 0);
    EXPECT_FALSE(store.HasDocument());
}

TEST_F(ZelXmlConfigTest, FailedSaveKeepsTheOldProfileAndSaysSo) {
    const std::filesystem::path target = m_dir / "profile.xml";
    CZelXmlConfig old;
    ASSERT_EQ(old.Create(L"CONFIG"), 1);
    ASSERT_TRUE(old.WriteString(L"System", L"Name", L"old"));
    ASSERT_EQ(old.Save(W(target)), 1);
    const std::string before = test::ReadFileBytes(target);

    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    WriteSample(store);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(store.WriteInt(L"Bulk", L"Key" + std::to_wstring(i), i));
    }
    // A folder that does not exist, a folder that is a file, and network addresses are no
    // place for a profile.
    test::WriteFileBytes(m_dir / "file", "x");
    for (const std::filesystem::path& p :
         {m_dir / "no folder" / "p.xml", m_dir / "file" / "p.xml"}) {
        EXPECT_EQ(store.Save(W(p)), 0);
    }
    EXPECT_EQ(store.Save(L"HTTP://127.0.0.1:1/profile.xml"), 0);
    EXPECT_EQ(m_caught.shown.size(), 3u);

    // A folder the program may not write to (root obeys its mode once its rights are dropped).
    const std::filesystem::path locked = m_dir / "locked";
    std::filesystem::create_directory(locked);
    ASSERT_EQ(old.Save(W(locked / "profile.xml")), 1);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!test::DropEffectiveCapabilities()) {
            ::_exit(2);
        }
        ::_exit(store.Save(W(locked / "profile.xml")) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFileBytes(locked / "profile.xml"), before);
    EXPECT_TRUE(test::TempNames(locked).empty());

    // The file system takes the first 4 KiB and then refuses (as a full card would).
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int saved = store.Save(W(target));
        ::_exit(saved == 0 && store.GetDoc()->GetLastError() == EFBIG ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFileBytes(target), before);
    EXPECT_TRUE(test::TempNames(m_dir.path()).empty());

    // Killed in the middle of a save: the old profile or the new one, never a part.
    test::KillWhileSaving(m_dir.path(), [&] { return store.Save(W(target)) != 0; });
    CZelXmlConfig back;
    ASSERT_EQ(back.Open(W(target)), 1);
    const std::wstring name = back.GetString(L"System", L"Name", L"");
    if (name.empty()) {
        CheckSample(back); // the new one
    } else {
        EXPECT_EQ(name, L"old");
    }
    // The next save clears what the killed one left.
    EXPECT_EQ(store.Save(W(target)), 1);
    EXPECT_TRUE(test::TempNames(m_dir.path()).empty());
    ASSERT_EQ(back.Open(W(target)), 1);
    CheckSample(back);
}

// ---- the settings in a profile --------------------------------------------------------------

namespace {

// Fixed answers, so that the settings' defaults do not depend on the machine.
class ProfileServices : public SettingsServices {
public:
    wchar_t MeasurementSystem() override { return L'0'; }
    void DoubleClickLimits(int& w, int& h, int& t) override { w = h = t = 0; }
    LogFontValue ScreenFont() override {
        LogFontValue font;
        font.height = -13;
        font.weight = 400;
        font.faceName = L"Tahoma";
        return font;
    }
    std::filesystem::path DocumentsFolder() override { return {}; }
    std::filesystem::path ProgramFolder() override { return {}; }
    std::wstring DeviceOwner() override { return L"Owner"; }
};

} // namespace

TEST_F(ZelXmlConfigTest, SettingsSurviveTheProfile) {
    ProfileServices services;
    ScopedInstall<SettingsServices> useServices{services};
    CSettings settings(L"Settings");
    // Values of their own beside the defaults: angles, a polar, a history list, fonts, a scheme.
    settings.simReader.lat = 0.8123456789;
    settings.simReader.lon = -0.2;
    settings.simReader.trk = kPi / 3;
    settings.system.polar = SamplePolar();
    settings.system.recoverFolder = L"\\Storage Card\\Fl\u00fcge & mehr";
    settings.loger.pilot.Add(L"\u00C5sa \u00D6st");
    settings.loger.pilot.Add(L"Bob <b>");
    FontValue font = SampleFont();
    settings.fonts.statLarge.SetValue(font);
    settings.flightProps.mc = 1.25;

    CZelXmlConfig store;
    ASSERT_EQ(store.Create(L"CONFIG"), 1);
    ASSERT_TRUE(settings.WriteGroups(store));
    ASSERT_EQ(store.Save(W(m_dir / "first.xml")), 1);
    EXPECT_EQ(test::XmllintComplaints(m_dir / "first.xml"), "");
    EXPECT_TRUE(CZelXmlConfig::IsProfile(W(m_dir / "first.xml")));

    // Read into fresh settings and written again: the same profile, byte for byte.
    CZelXmlConfig back(L"Back");
    ASSERT_EQ(back.Open(W(m_dir / "first.xml")), 1);
    CSettings read(L"DlgSettings");
    read.ReadGroups(back, true);
    EXPECT_EQ(read.system.polar, SamplePolar());
    EXPECT_NEAR(read.simReader.lat, 0.8123456789, 1e-14);
    EXPECT_EQ(read.loger.pilot.GetCount(), 2);
    ASSERT_EQ(back.Create(L"CONFIG"), 1);
    ASSERT_TRUE(read.WriteGroups(back));
    ASSERT_EQ(back.Save(W(m_dir / "second.xml")), 1);
    EXPECT_EQ(test::ReadFileBytes(m_dir / "second.xml"), test::ReadFileBytes(m_dir / "first.xml"));

    SetUnits(UnitConfig::Metric());
    SetHistSize(21600);
}

// ---- damaged and hostile profiles --------------------------------------------------------------

TEST_F(ZelXmlConfigTest, RecognisesProfilesByTheirFirstElement) {
    const struct {
        const char* text;
        bool profile;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\r\n<!-- settings -->\r\n<CONFIG></CONFIG>", true},
        {"<CONFIG>", true}, // the start is enough
        {"<CONFIG a=\"1\"></CONFIG>", false},
        {"<config></config>", false},
        {"<Points><CONFIG/></Points>", false},
        {"no xml at all", false},
        {"", false},
    };
    for (const auto& c : cases) {
        test::WriteFileBytes(m_dir / "r.xml", c.text);
        EXPECT_EQ(CZelXmlConfig::IsProfile(W(m_dir / "r.xml")), c.profile) << c.text;
    }
    EXPECT_FALSE(CZelXmlConfig::IsProfile(W(m_dir / "missing.xml")));
}

TEST_F(ZelXmlConfigTest, DamagedProfilesAreRefused) {
    const std::string big(CUrlStream::kMaxDocumentBytes + 1, ' ');
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"no xml at all", "not XML"},
        {"<CONFIG><SYSTEM><PAGE>3</PAGE></SYSTEM>", "cut off"},
        {"<CONFIG><SYSTEM></CONFIG>", "not well-formed"},
        {"<Points><SYSTEM><PAGE>3</PAGE></SYSTEM></Points>", "another file's root"},
        {"<config><SYSTEM><PAGE>3</PAGE></SYSTEM></config>", "root in lower case"},
        {"<CONFIG>" + big + "</CONFIG>", "beyond the size of any document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CZelXmlConfig store;
        EXPECT_FALSE(OpenText(store, c.text));
        EXPECT_FALSE(store.HasDocument());
        EXPECT_EQ(store.GetInt(L"System", L"Page", -7), -7);
    }
}

TEST_F(ZelXmlConfigTest, HostileProfilesReadWithDefaults) {
    test::WriteFileBytes(m_dir / "secret.txt", "SECRET");
    CZelXmlConfig store;
    // External and internal entities are neither fetched nor expanded.
    ASSERT_TRUE(OpenText(store, "<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE CONFIG [\n"
                                "<!ENTITY xxe SYSTEM \"file://" +
                                    (m_dir / "secret.txt").string() +
                                    "\">\n"
                                    "<!ENTITY lol \"lol\">\n"
                                    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
                                    "<!ENTITY num \"12\">\n"
                                    "]>\n"
                                    "<CONFIG><SYSTEM><FOLDER>&xxe;</FOLDER><LOL>&lol2;</LOL>"
                                    "<PAGE>&num;</PAGE><PEN PenWX=\"&num;\">Pen</PEN>"
                                    "</SYSTEM></CONFIG>"));
    EXPECT_EQ(store.GetString(L"System", L"Folder", L"d").find(L"SECRET"), std::wstring::npos);
    EXPECT_LE(store.GetString(L"System", L"Lol", L"d").size(), 8u);
    EXPECT_EQ(store.GetInt(L"System", L"Page", 3), 3);
    LogPenValue pen;
    bool penMissing = false;
    store.GetPen(L"System", L"Pen", pen, penMissing);
    EXPECT_TRUE(penMissing);
    EXPECT_EQ(pen, LogPenValue{});

    // Values of any size: the ones that fit read, the others give their defaults.
    const std::string longText(1 << 20, 'x');
    std::string blocks;
    for (int i = 0; i < (1 << 18); ++i) {
        blocks += "AAEC";
    }
    std::string hostile = "<CONFIG><S><TEXT>" + longText + "</TEXT><INT>" + std::string(5000, '9') +
                          "</INT><DBL>1" + std::string(400, '0') +
                          "</DBL><BIN xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
                          "dt:dt=\"bin.base64\">" +
                          blocks + "</BIN><RECT RL=\"99999999999\" RT=\"-3\">Rect</RECT>" +
                          "<SCHEME xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
                          "dt:dt=\"bin.base64\">" +
                          blocks + "</SCHEME>" + "<DEEP>";
    for (int i = 0; i < 50000; ++i) {
        hostile += "<D>";
    }
    for (int i = 0; i < 50000; ++i) {
        hostile += "</D>";
    }
    hostile += "</DEEP>";
    // Many keys in one section: each look-up is as quick as in a small one.
    for (int i = 0; i < 100000; ++i) {
        hostile += "<ITEM" + std::to_string(i) + " Index=\"" + std::to_string(i) +
                   "\">CbData</ITEM" + std::to_string(i) + ">";
    }
    hostile += "</S></CONFIG>";
    ASSERT_TRUE(OpenText(store, hostile));
    EXPECT_EQ(store.GetString(L"S", L"Text", L"").size(), longText.size());
    EXPECT_EQ(store.GetInt(L"S", L"Int", 5), 5);
    EXPECT_EQ(store.GetDouble(L"S", L"Dbl", 5.0), 5.0);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(store.GetBinary(L"S", L"Bin", bytes));
    EXPECT_EQ(bytes.size(), 3u << 18);
    EXPECT_EQ(store.GetRect(L"S", L"Rect", {1, 2, 3, 4}), (ScreenRect{1, -3, 3, 4}));
    ColorSchemeValue scheme = SampleScheme();
    EXPECT_TRUE(store.GetColorScheme(L"S", L"Scheme", scheme));
    EXPECT_EQ(scheme.colors[0], Rgb(0, 1, 2));
    EXPECT_EQ(scheme.colors[3], Rgb(0, 1, 2));
    EXPECT_EQ(store.GetInt(L"S", L"Deep", 6), 6);
    std::vector<CConfigItem> items;
    EXPECT_TRUE(store.GetItemList(L"S", items));
    ASSERT_EQ(items.size(), 100000u);
    EXPECT_EQ(items.back().index, 99999);
    // Rewriting the list in the loaded profile.
    ASSERT_TRUE(store.WriteItemList(L"S", SampleItems(), false));
    EXPECT_TRUE(store.GetItemList(L"S", items));
    EXPECT_EQ(items, SampleItems());
}

// ---- the interface the stores share ---------------------------------------------------------

namespace {

// Each store behind the same interface: the in-memory one of the tests laid out like the
// registry, and the profile.
template <class Store> class StoreContractTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_store.Create(L"CONFIG"), 1); }
    Store m_store;
};

using Stores = testing::Types<test::MemConfig, CZelXmlConfig>;
TYPED_TEST_SUITE(StoreContractTest, Stores);

} // namespace

TYPED_TEST(StoreContractTest, EveryKindReadsBackAsWritten) {
    WriteSample(this->m_store);
    CheckSample(this->m_store);
}

TYPED_TEST(StoreContractTest, AnglesInDegreesWithTheUnknownMarker) {
    CZelConfig& store = this->m_store;
    ASSERT_TRUE(store.WriteDouble(L"S", L"Half", 180.0));
    ASSERT_TRUE(store.WriteDouble(L"S", L"Unknown", UnknownValue));
    EXPECT_DOUBLE_EQ(store.GetAngle(L"S", L"Half", 0.0), kPi);
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Unknown", 1.0));
    EXPECT_UNKNOWN(store.GetAngle(L"S", L"Missing", UnknownValue));
    EXPECT_NEAR(store.GetAngle(L"S", L"Missing", kPi / 2), kPi / 2, 1e-15);
    ASSERT_TRUE(store.WriteAngle(L"S", L"Near", -16383.9995));
    EXPECT_EQ(store.GetDouble(L"S", L"Near", 0.0), UnknownValue);
}

TYPED_TEST(StoreContractTest, MissingValuesKeepTheirDefaults) {
    CZelConfig& store = this->m_store;
    EXPECT_EQ(store.GetInt(L"S", L"K", 4), 4);
    EXPECT_TRUE(store.GetBool(L"S", L"K", true));
    EXPECT_EQ(store.GetString(L"S", L"K", L"d"), L"d");
    EXPECT_EQ(store.GetDouble(L"S", L"K", 2.5), 2.5);
    std::vector<CConfigItem> items{{1, 1, L"x", 1.0}};
    EXPECT_TRUE(store.GetItemList(L"S", items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(store.GetStringIn(L"S", L"K", L"Name", L"d"), L"d");
    store.ResetContext();
    EXPECT_EQ(store.GetContextInt(L"Anchor", 7), 7);
    EXPECT_FALSE(store.WriteContextInt(L"Anchor", 7));
    bool penMissing = false;
    bool brushMissing = false;
    FillValue fill = SampleFill();
    store.GetFill(L"S", L"K", fill, penMissing, brushMissing);
    EXPECT_TRUE(penMissing && brushMissing);
    EXPECT_EQ(fill, SampleFill());
    // A deleted value is missing again.
    ASSERT_TRUE(store.WriteInt(L"S", L"K", 1));
    ASSERT_TRUE(store.DeleteValue(L"S", std::wstring_view(L"K")));
    EXPECT_EQ(store.GetInt(L"S", L"K", 4), 4);
}
