// ctest-labels: locale
#include "core/geo/Units.h"
#include "core/io/FileParser.h"
#include "navdata/task/TaskOptions.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/task/XmlAttributes.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

double Deg(double degrees) {
    return degrees * kRadiansPerDegree;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Bytes as characters 0-255, as the code page of the files gives them.
std::wstring Widen(const std::string& text) {
    std::wstring out;
    for (char c : text) {
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return out;
}

// The texts use the altitude unit: each test starts and ends with the metric units, under the
// process locale (the suite runs again under German, where the decimal mark is a comma).
class TaskText : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        SetUnits(UnitConfig::Metric());
    }
    void TearDown() override { SetUnits(UnitConfig::Metric()); }

    static void UseAltitudeUnit(const wchar_t* name) {
        UnitConfig units = UnitConfig::Metric();
        units.altitude.name = name;
        units.Update();
        SetUnits(units);
    }
};

struct FixtureCase {
    std::string kind;
    std::wstring input;
    std::wstring expected;
};

// The lines of task_texts.txt: kind, text read, text written (the text read when missing).
std::vector<FixtureCase> FixtureCases() {
    std::istringstream in(test::ReadFileBytes(test::Fixture("task_texts.txt")));
    std::vector<FixtureCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> parts;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');) {
            parts.push_back(part);
        }
        if (parts.size() < 2) {
            continue;
        }
        const std::wstring input = Widen(parts[1]);
        cases.push_back({parts[0], input, parts.size() > 2 ? Widen(parts[2]) : input});
    }
    return cases;
}

// The text written after reading text as its kind says.
std::wstring ReadAndWrite(const std::string& kind, const std::wstring& text) {
    if (kind == "point") {
        CTaskPoint point;
        point.ParseText(text);
        return point.FormatText();
    }
    if (kind == "options") {
        CTaskOptions options;
        options.ParseText(text);
        return options.FormatText(text.substr(0, text.find(L',')));
    }
    CTaskPoint point;
    point.ParseIgcC(text);
    return point.FormatIgcC();
}

TEST_F(TaskText, FixtureTextsRoundTripByteForByte) {
    const std::vector<FixtureCase> cases = FixtureCases();
    ASSERT_GE(cases.size(), 20U);
    std::map<std::string, int> kinds;
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.kind + ": " + Narrow(c.input));
        ++kinds[c.kind];
        EXPECT_EQ(ReadAndWrite(c.kind, c.input), c.expected);
        EXPECT_EQ(ReadAndWrite(c.kind, c.expected), c.expected);
    }
    EXPECT_EQ(kinds.size(), 3U);
}

// ---- task point text ------------------------------------------------------------------------

TEST_F(TaskText, PointFieldZeroIsReadAndAnElevationInFeetIsMetres) {
    CTaskPoint point;
    EXPECT_TRUE(point.ParseText(L"Point=3,Lat=4730.000N,Lon=00830.500E,Elev=1200ft"));
    EXPECT_TRUE(point.name.empty());
    EXPECT_NEAR(point.lat, Deg(47.5), 1e-12);
    EXPECT_NEAR(point.lon, Deg(8.5 + 0.5 / 60.0), 1e-12);
    EXPECT_NEAR(point.elev, 365.76, 1e-9);

    // Field 0 is a field like the others: a text that starts with the name reads it.
    ASSERT_TRUE(point.ParseText(L"Name=Buochs,Lat=4658.450N"));
    EXPECT_EQ(point.name, L"Buochs");
    EXPECT_UNKNOWN(point.lon);
    EXPECT_UNKNOWN(point.elev);

    // The elevation is written in the pilot's unit, and reads back from it.
    point.elev = 365.76;
    UseAltitudeUnit(L"ft");
    EXPECT_EQ(point.FormatText(), L"Name=Buochs,Lat=4658.450N,Lon=N/A,Elev=1200ft");
}

TEST_F(TaskText, UnknownAndBadValues) {
    CTaskPoint point;
    EXPECT_EQ(point.FormatText(), L"Name=,Lat=N/A,Lon=N/A,Elev=---m");

    // A bad coordinate reports false and stays unknown; the other fields are still taken.
    EXPECT_FALSE(point.ParseText(L"Name=A,Lat=4730.000N,Lon=19000.000E,Elev=300m"));
    EXPECT_EQ(point.name, L"A");
    EXPECT_NEAR(point.lat, Deg(47.5), 1e-12);
    EXPECT_UNKNOWN(point.lon);
    EXPECT_DOUBLE_EQ(point.elev, 300.0);
    EXPECT_FALSE(point.ParseText(L"Name=A,Lat=9000.001S"));
    EXPECT_UNKNOWN(point.lat);

    // A bad elevation keeps the one before; an empty text reads nothing.
    point.elev = 250.0;
    CFileParser parser(L"Name=A,Elev=high", 100);
    ASSERT_TRUE(parser.ParseLine());
    EXPECT_TRUE(point.ParseFields(parser));
    EXPECT_DOUBLE_EQ(point.elev, 250.0);
    EXPECT_FALSE(point.ParseText(L""));
}

// A name the field cannot carry as it is goes into quotes; whatever the name, the text reads
// back into the same name (blanks at its end excepted, which the field drops).
TEST_F(TaskText, NamesOfEveryKindReadBack) {
    const std::wstring names[] = {
        L"Plain",     L"Comma, here",  L"\"Quoted\"", L"Say \"Hi\", Joe",
        L"Tab\there", L"Two\r\nlines", L" Leading",   L"Z\u00fcrich",
        L"A=B",       L"'Single'",     L"",
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(Narrow(name));
        CTaskPoint point;
        point.name = name;
        point.lat = Deg(46.5);
        point.lon = Deg(-7.25);
        point.elev = 1000.0;
        const std::wstring text = point.FormatText();
        CTaskPoint back;
        ASSERT_TRUE(back.ParseText(text));
        EXPECT_EQ(back.name, name);
        EXPECT_EQ(back.lat, point.lat);
        EXPECT_EQ(back.FormatText(), text);
    }
    CTaskPoint trailing;
    trailing.name = L"Blank at the end  ";
    EXPECT_EQ(trailing.FormatText(), L"Name=Blank at the end,Lat=N/A,Lon=N/A,Elev=---m");

    // A name cannot smuggle a field of its own into the text.
    CTaskPoint sly;
    sly.name = L"X,Lat=0000.000N";
    CTaskPoint back;
    ASSERT_TRUE(back.ParseText(sly.FormatText()));
    EXPECT_EQ(back.name, sly.name);
    EXPECT_UNKNOWN(back.lat);
}

// ---- options text ---------------------------------------------------------------------------

TEST_F(TaskText, OptionsTexts) {
    const struct {
        const wchar_t* text;
        std::int32_t taskTime;
        bool isAat;
    } cases[] = {
        {L"Options,TaskTime=12600s,WpDis=true", 12600, false},
        {L"Options,TaskTime=3:30,WpDis=False", 12600, true},
        {L"Options,TaskTime=5400s,WpDis=anything", 5400, true},
        {L"Options,TaskTime=5400s", 5400, false},
        {L"Options,tasktime=2 min,wpdis=false", 120, true},
        {L"Options,MaxTaskTime=99s,WpDisplay=false", 0, false}, // keys match exactly
        {L"TaskTime=60s", 0, false},                            // field 0 is the prefix
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        CTaskOptions options{777, true};
        EXPECT_TRUE(options.ParseText(c.text));
        EXPECT_EQ(options.taskTime, c.taskTime);
        EXPECT_EQ(options.isAat, c.isAat);
    }
    const CTaskOptions aat{3600, true};
    EXPECT_EQ(aat.FormatText(L"Options"), L"Options,TaskTime=3600s,WpDis=false");
    EXPECT_EQ(aat.FormatText(L"TSK"), L"TSK,TaskTime=3600s,WpDis=false");
    EXPECT_EQ(CTaskOptions{}.FormatText(L"LZMMTSK"), L"LZMMTSK,TaskTime=0s");

    CTaskOptions options{5, true};
    EXPECT_FALSE(options.ParseText(L""));
    EXPECT_TRUE(options.IsEqual(CTaskOptions{}));
    options.CopyFrom(aat);
    EXPECT_TRUE(options.IsEqual(aat));
    options.Clear();
    EXPECT_FALSE(options.IsEqual(aat));
}

class MapElement : public CXmlAttributeWriter, public CXmlAttributeReader {
public:
    bool WriteAttribute(std::wstring_view name, std::wstring_view value) override {
        attributes[std::wstring(name)] = value;
        return true;
    }
    bool GetAttribute(std::wstring_view name, std::wstring& value) const override {
        const auto it = attributes.find(std::wstring(name));
        if (it == attributes.end()) {
            return false;
        }
        value = it->second;
        return true;
    }
    std::map<std::wstring, std::wstring> attributes;
};

TEST_F(TaskText, OptionsXmlAttributes) {
    MapElement element;
    ASSERT_TRUE((CTaskOptions{12600, true}.WriteXml(element)));
    EXPECT_EQ(element.attributes[L"time"], L"12600");
    EXPECT_EQ(element.attributes[L"isAAT"], L"-1");
    CTaskOptions back;
    ASSERT_TRUE(back.ReadXml(&element));
    EXPECT_TRUE(back.IsEqual(CTaskOptions{12600, true}));

    EXPECT_FALSE(back.ReadXml(nullptr));
    MapElement empty;
    ASSERT_TRUE(back.ReadXml(&empty));
    EXPECT_TRUE(back.IsEqual(CTaskOptions{}));
    MapElement odd;
    odd.attributes = {{L"time", L"1e12"}, {L"isAAT", L"true"}};
    ASSERT_TRUE(back.ReadXml(&odd));
    EXPECT_TRUE(back.IsEqual(CTaskOptions{0, true}));
}

// ---- IGC C record ---------------------------------------------------------------------------

TEST_F(TaskText, IgcHemispheresAndShortLines) {
    const struct {
        const wchar_t* line;
        double latDeg;
        double lonDeg;
        const wchar_t* name;
    } cases[] = {
        {L"C4730000N00830500EBuochs", 47.5, 8.5 + 0.5 / 60.0, L"Buochs"},
        {L"C4730000S00830500EBuochs", -47.5, 8.5 + 0.5 / 60.0, L"Buochs"},
        {L"C4730000s00830500wBuochs", -47.5, -(8.5 + 0.5 / 60.0), L"Buochs"},
        {L"C4730000N00830500W", 47.5, -(8.5 + 0.5 / 60.0), L""},
        {L"C4730000N0083", 47.5, 8.0, L""}, // a digit field cut short reads as 0
        {L"C4730", 47.5, 0.0, L""},
        {L"C", 0.0, 0.0, L""},
        {L"", 0.0, 0.0, L""},
        {L"C47300x0N00830500E", 47.5, 8.5 + 0.5 / 60.0, L""}, // no number: 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        CTaskPoint point;
        point.elev = 123.0;
        point.ParseIgcC(c.line);
        EXPECT_NEAR(point.lat, Deg(c.latDeg), 1e-12);
        EXPECT_NEAR(point.lon, Deg(c.lonDeg), 1e-12);
        EXPECT_EQ(point.name, c.name);
        EXPECT_DOUBLE_EQ(point.elev, 123.0); // only lat, lon and name change
    }

    // A name never breaks the record's line.
    CTaskPoint point;
    point.name = L"Two\r\nLines";
    EXPECT_EQ(point.FormatIgcC(), L"C0000000N00000000ETwo  Lines");
    point.lat = Deg(-33.5);
    point.lon = kPi;
    point.name = L"Far";
    EXPECT_EQ(point.FormatIgcC(), L"C3330000S18000000EFar");
}

} // namespace
