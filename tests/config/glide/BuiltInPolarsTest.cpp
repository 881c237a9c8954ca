// ctest-labels: locale
#include "config/glide/BuiltInPolars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <fstream>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = ZEL_FIXTURES_DIR "/../../config/glide/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Numbers of the data files, read without the process locale.
double Number(const std::string& text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end()); // the data files are ASCII
}

// One line of the table file: comma-separated, fields in double quotes may hold commas.
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (ch == ',' && !quoted) {
            fields.emplace_back();
        } else if (ch != '\r') {
            fields.back() += ch;
        }
    }
    return fields;
}

struct CsvRow {
    std::wstring name;
    double a, b, c, stall;
    int load;
};

std::vector<CsvRow> ReadCsv() {
    std::istringstream in(ReadFile(kDataDir + "polars.csv"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("name,a,b,c,stall_ms,min_wing_load,source", 0), 0u);
    std::vector<CsvRow> rows;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r") {
            continue;
        }
        const std::vector<std::string> f = SplitCsvLine(line);
        EXPECT_EQ(f.size(), 7u) << line;
        if (f.size() < 6) {
            continue;
        }
        rows.push_back({Widen(f[0]), Number(f[1]), Number(f[2]), Number(f[3]), Number(f[4]),
                        static_cast<int>(Number(f[5]))});
    }
    return rows;
}

std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

struct Figures {
    double glide;
    double minSink;
    double speed; // km/h of the minimum sink
};

// The "L/D max and min sink per row" list of polars.md: "- Name 38.0/0.60@71 | Name* ...",
// a star marking a name that carries blanks at its ends. By trimmed name.
std::map<std::wstring, Figures> ReadListedFigures() {
    std::istringstream in(ReadFile(kDataDir + "polars.md"));
    std::string line;
    bool inList = false;
    std::map<std::wstring, Figures> figures;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inList = line.find("L/D max and min sink per row") != std::string::npos;
            continue;
        }
        if (!inList || line.rfind("- ", 0) != 0) {
            continue;
        }
        std::istringstream entries(line.substr(2));
        std::string entry;
        while (std::getline(entries, entry, '|')) {
            const auto last = entry.find_last_not_of(' ');
            entry = entry.substr(0, last + 1);
            const auto space = entry.rfind(' ');
            const std::string numbers = entry.substr(space + 1);
            std::string name = entry.substr(0, space);
            name = name.substr(name.find_first_not_of(' '));
            if (!name.empty() && name.back() == '*') {
                name.pop_back();
            }
            Figures f{};
            char slash = 0, at = 0;
            std::istringstream parse(numbers);
            parse.imbue(std::locale::classic());
            parse >> f.glide >> slash >> f.minSink >> at >> f.speed;
            EXPECT_TRUE(parse && slash == '/' && at == '@') << entry;
            figures[Widen(name)] = f;
        }
    }
    return figures;
}

bool IsHangGlider(const std::wstring& name) {
    const std::wstring trimmed = Trimmed(name);
    return trimmed == L"Hang glider" || trimmed == L"Atos" || trimmed == L"Atos VX" ||
           trimmed.rfind(L"W.Wing", 0) == 0 || trimmed.rfind(L"WillsWing", 0) == 0;
}

double BestGlide(const CGliderPolar& p) {
    return 27.77777777777778 / (2.0 * std::sqrt(p.a * p.c) + p.b);
}

double MinSink(const CGliderPolar& p) {
    return p.c - p.b * p.b / (4.0 * p.a);
}

TEST(BuiltInPolars, EqualsTheDataFileRowByRow) {
    const std::vector<CsvRow> rows = ReadCsv();
    const auto table = BuiltInPolars();
    ASSERT_EQ(rows.size(), kBuiltInPolarCount);
    ASSERT_EQ(table.size(), kBuiltInPolarCount);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].name, rows[i].name); // blanks at the ends included
        EXPECT_DOUBLE_EQ(table[i].a, rows[i].a);
        EXPECT_DOUBLE_EQ(table[i].b, rows[i].b);
        EXPECT_DOUBLE_EQ(table[i].c, rows[i].c);
        EXPECT_DOUBLE_EQ(table[i].vstall, rows[i].stall);
        EXPECT_EQ(table[i].loadmin, rows[i].load);
        EXPECT_EQ(table[i].flags, 0);
    }
}

TEST(BuiltInPolars, NamesFitTheRecordAndAreUnique) {
    std::set<std::wstring> seen;
    for (const CGliderPolar& polar : BuiltInPolars()) {
        EXPECT_LE(polar.name.size(), 14u) << Trimmed(polar.name).size();
        EXPECT_TRUE(seen.insert(Trimmed(polar.name)).second);
        EXPECT_EQ(polar.ToBytes().size(), CGliderPolar::kRecordBytes);
    }
}

TEST(BuiltInPolars, FixedRowsAndOrder) {
    const auto table = BuiltInPolars();
    struct Expected {
        const wchar_t* name;
        double a, b, c, stall;
        int load;
    };
    const Expected fixed[] = {
        {L" Club. class", 1.71, -2.43, 1.46, 20.0, 30},
        {L" Open class", 1.05, -1.69, 1.11, 20.0, 42},
        {L" Ultralight", 2.51, -3.22, 1.68, 17.0, 29},
        {L" Hang glider", 17.21, -13.59, 3.55, 10.0, 10},
        {L"ASH 22BLE", 1.09, -1.58, 0.96, 20.0, 34},
        {L"W.Wing Talon", 16.19, -13.72, 3.76, 8.3, 9},
    };
    for (const Expected& e : fixed) {
        SCOPED_TRACE(std::string(e.name, e.name + std::wcslen(e.name)));
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const CGliderPolar& p) { return p.name == e.name; });
        ASSERT_NE(it, table.end());
        EXPECT_EQ(it->a, e.a);
        EXPECT_EQ(it->b, e.b);
        EXPECT_EQ(it->c, e.c);
        EXPECT_EQ(it->vstall, e.stall);
        EXPECT_EQ(it->loadmin, e.load);
    }
    EXPECT_EQ(table.front().name, L" Club. class");
    EXPECT_EQ(table[6].name, L" Hang glider");
    EXPECT_EQ(table[7].name, L"Apis 13m");
    EXPECT_EQ(table[94].name, L"Nimbus 4D "); // the trailing blank is part of the name
    EXPECT_EQ(table.back().name, L"W.Wing Talon");
}

TEST(BuiltInPolars, EveryRowIsAUsablePolar) {
    for (const CGliderPolar& polar : BuiltInPolars()) {
        SCOPED_TRACE(std::string(polar.name.begin(), polar.name.end()));
        EXPECT_GT(polar.a, 0.0);
        EXPECT_GT(polar.c, 0.0);
        EXPECT_GT(2.0 * std::sqrt(polar.a * polar.c) + polar.b, 0.0);
        EXPECT_TRUE(IsFlyablePolar(polar.a, polar.b, polar.c));
        EXPECT_GT(polar.vstall, 0.0);
        EXPECT_GE(polar.loadmin, 1);
        EXPECT_LT(polar.loadmin, 255);
        // The flight computer takes the SI form of every row.
        EXPECT_TRUE(PolarPageToSi(polar).IsUsable());
    }
}

TEST(BuiltInPolars, BestGlideAndMinimumSinkMatchTheListedFigures) {
    const std::map<std::wstring, Figures> listed = ReadListedFigures();
    EXPECT_EQ(listed.size(), kBuiltInPolarCount);
    std::size_t compared = 0;
    for (const CGliderPolar& polar : BuiltInPolars()) {
        SCOPED_TRACE(std::string(polar.name.begin(), polar.name.end()));
        const auto it = listed.find(Trimmed(polar.name));
        if (it == listed.end()) {
            continue;
        }
        ++compared;
        const Figures& f = it->second;
        EXPECT_NEAR(BestGlide(polar), f.glide, 0.05 * f.glide);
        EXPECT_NEAR(MinSink(polar), f.minSink, 0.02);
        const double speed = -polar.b / (2.0 * polar.a) * 100.0;
        EXPECT_NEAR(speed, f.speed, 1.0);
        // The bands the data file was checked against.
        if (IsHangGlider(polar.name)) {
            EXPECT_GE(MinSink(polar), 0.6);
            EXPECT_LE(MinSink(polar), 1.2);
            EXPECT_GE(speed, 25.0);
            EXPECT_LE(speed, 50.0);
            EXPECT_GE(BestGlide(polar), 8.0);
            EXPECT_LE(BestGlide(polar), 20.0);
        } else {
            EXPECT_GE(MinSink(polar), 0.3);
            EXPECT_LE(MinSink(polar), 1.2);
            EXPECT_GE(speed, 50.0);
            EXPECT_LE(speed, 100.0);
            EXPECT_GE(BestGlide(polar), 20.0);
            EXPECT_LE(BestGlide(polar), 65.0);
        }
    }
    EXPECT_EQ(compared, kBuiltInPolarCount);
}

TEST(BuiltInPolars, FormConversionsAreInverse) {
    const CGliderPolar& club = BuiltInPolars().front();
    const CGliderPolar si = PolarPageToSi(club);
    EXPECT_DOUBLE_EQ(si.a, 1.71 * 0.001296);
    EXPECT_DOUBLE_EQ(si.b, -2.43 * 0.036);
    EXPECT_EQ(si.c, club.c);
    EXPECT_EQ(si.vstall, club.vstall);
    const CGliderPolar back = PolarSiToPage(si);
    EXPECT_NEAR(back.a, club.a, 1e-12);
    EXPECT_NEAR(back.b, club.b, 1e-12);
    // The same sink at 100 km/h in either form.
    EXPECT_NEAR(si.Sink(100.0 / 3.6), club.a + club.b + club.c, 1e-9);
}

TEST(BuiltInPolars, FlyablePolarCheck) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct Case {
        double a, b, c;
        bool flyable;
    };
    const Case cases[] = {
        {1.71, -2.43, 1.46, true}, {0.0, -2.43, 1.46, false}, {-1.0, -2.43, 1.46, false},
        {1.71, -2.43, 0.0, false}, {1.0, -2.0, 1.0, false},   {1.0, -1.9, 1.0, true},
        {1.0, 0.5, 1.0, true},     {nan, -2.43, 1.46, false}, {1.71, nan, 1.46, false},
        {1.71, -2.43, inf, false}, {inf, -2.43, 1.46, false}, {1.71, -inf, 1.46, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFlyablePolar(c.a, c.b, c.c), c.flyable) << c.a << ' ' << c.b << ' ' << c.c;
    }
}

} // namespace
