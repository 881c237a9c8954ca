// The symbol sets: built-in shapes followed by those the registry adds, the look-up by name,
// and the width grid of the navigation boxes.
#include "config/symbols/Symbols.h"
#include "config/symbols/NavBoxGrid.h"
#include "core/base/Globals.h"
#include "support/MemConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Names(const CSymDefSet& set) {
    std::vector<std::wstring> names;
    for (int i = 0; i < set.GetSize(); ++i) {
        names.push_back(set.GetAt(i)->GetName());
    }
    return names;
}

// Points as the registry holds them: x and y, signed 16-bit little-endian.
std::vector<std::uint8_t> PointBytes(const std::vector<SymPoint>& points) {
    std::vector<std::uint8_t> bytes;
    for (const SymPoint& p : points) {
        for (const std::int16_t v : {p.x, p.y}) {
            const auto u = static_cast<std::uint16_t>(v);
            bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    }
    return bytes;
}

void PutSymDef(test::MemConfig& store, const std::wstring& section, const std::wstring& name,
               double factor, std::int32_t count, const std::vector<std::uint8_t>* points) {
    if (!name.empty()) {
        store.PutString(section, L"Name", name);
    }
    EXPECT_TRUE(store.WriteDouble(section, L"FactorBase", factor));
    store.PutDword(section, L"NumPoints", static_cast<std::uint32_t>(count));
    if (points != nullptr) {
        store.PutBinary(section, L"Points", *points);
    }
}

TEST(Symbols, BuiltInShapesOnly) {
    test::MemConfig registry;
    CSymbols symbols;
    symbols.Load(registry);
    EXPECT_EQ(Names(symbols.Airplanes()),
              (std::vector<std::wstring>{L"Glider 1", L"Glider 2", L"Glider 3", L"Airplane"}));
    EXPECT_EQ(Names(symbols.Winds()), (std::vector<std::wstring>{L"Arrow"}));
    EXPECT_EQ(Names(symbols.Orientations()), (std::vector<std::wstring>{L"Marker"}));
    EXPECT_EQ(Names(symbols.FinalGlides()), (std::vector<std::wstring>{L"FinalGlide"}));

    const CSymDef* glider2 = symbols.FindSymDef(L"glider 2");
    ASSERT_NE(glider2, nullptr);
    EXPECT_EQ(glider2->GetName(), L"Glider 2");
    EXPECT_EQ(glider2->GetDisplayNameId(), 45045);
    EXPECT_FALSE(glider2->IsOwned());
    EXPECT_EQ(glider2->GetFactorBase(), 1.5);
    ASSERT_EQ(glider2->GetPoints().size(), 17u);
    EXPECT_EQ(glider2->GetPoints()[6].x, 4);
    EXPECT_EQ(glider2->GetPoints()[6].y, -12);
    EXPECT_EQ(symbols.FindSymDef(L"Unknown"), nullptr);
    EXPECT_EQ(symbols.FindSymDef(L"FinalGlide")->GetDisplayName(), L"Final glide");

    // Loaded again: the same sets, nothing twice.
    symbols.Load(registry);
    EXPECT_EQ(symbols.Airplanes().GetSize(), 4);
}

TEST(Symbols, RegistryShapesFollowTheBuiltInOnes) {
    const std::vector<std::uint8_t> three = PointBytes({{0, 10}, {-5, -32768}, {32767, 0}});
    const std::vector<std::uint8_t> short2 = PointBytes({{1, 1}});
    const struct {
        const wchar_t* label;
        std::vector<std::wstring> sections; // "name factor count points": SymDefWind1, 2, ...
        std::vector<std::wstring> winds;
    } cases[] = {
        {L"one", {L"Big 0.5 3 three"}, {L"Arrow", L"Big"}},
        {L"factor too small ends the set",
         {L"Big 0.5 3 three", L"Tiny 0.0005 3 three", L"Never 1 3 three"},
         {L"Arrow", L"Big"}},
        {L"0.001 is enough", {L"Small 0.001 3 three"}, {L"Arrow", L"Small"}},
        {L"no name", {L"- 1 3 three", L"Next 1 3 three"}, {L"Arrow"}},
        {L"no points", {L"Big 1 0 three"}, {L"Arrow"}},
        {L"points missing", {L"Big 1 3 none"}, {L"Arrow"}},
        {L"points shorter than the count", {L"Big 1 3 short"}, {L"Arrow"}},
        {L"points beyond any shape", {L"Big 1 100000 three"}, {L"Arrow"}},
        {L"gap ends it", {L"A 1 3 three", L"", L"C 1 3 three"}, {L"Arrow", L"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label, c.label + std::wcslen(c.label)));
        test::MemConfig registry;
        for (std::size_t i = 0; i < c.sections.size(); ++i) {
            if (c.sections[i].empty()) {
                continue;
            }
            std::wistringstream in(c.sections[i]);
            std::wstring name;
            double factor = 0;
            std::int32_t count = 0;
            std::wstring points;
            in >> name >> factor >> count >> points;
            PutSymDef(registry, L"SymDefWind" + std::to_wstring(i + 1), name == L"-" ? L"" : name,
                      factor, count,
                      points == L"three"   ? &three
                      : points == L"short" ? &short2
                                           : nullptr);
        }
        CSymbols symbols;
        symbols.Load(registry);
        EXPECT_EQ(Names(symbols.Winds()), c.winds);
        EXPECT_EQ(symbols.Airplanes().GetSize(), 4);
    }

    // What a registry shape holds: its name, no display id, owned, its factor and points.
    test::MemConfig registry;
    PutSymDef(registry, L"SymDefAirplane1", L"Mine", 0.75, 3, &three);
    CSymbols symbols;
    ScopedGlobal useSymbols(symbols);
    symbols.Load(registry);
    const CSymDef* mine = symbols.FindSymDef(L"MINE");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(symbols.Airplanes().GetAt(4), mine);
    EXPECT_EQ(mine->GetDisplayNameId(), 0);
    EXPECT_EQ(mine->GetDisplayName(), L"Mine");
    EXPECT_TRUE(mine->IsOwned());
    EXPECT_EQ(mine->GetFactorBase(), 0.75);
    ASSERT_EQ(mine->GetPoints().size(), 3u);
    EXPECT_EQ(mine->GetPoints()[1].y, -32768);
    EXPECT_EQ(mine->GetPoints()[2].x, 32767);
    // The program's look-up of shapes by name goes through the global sets.
    EXPECT_EQ(FindAnySymDef(L"Mine"), mine);
}

TEST(NavBoxGrid, BoxWidthsAreWholeColumnsDoubled) {
    const struct {
        int line;
        int screen;
        int needed;
        int width;
    } cases[] = {
        {50, 240, 10, 60},   {50, 240, 60, 60},   {50, 240, 100, 120},
        {50, 240, 130, 240}, {50, 240, 300, 240}, {300, 240, 10, 240},
        {0, 240, 1, 1},      {50, 0, 10, 0},      {50, 480, 100, 106}, // 9 columns of 53
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " " << c.screen << " " << c.needed);
        EXPECT_EQ(NavBoxLineStep(c.line, c.screen, c.needed), c.width);
    }
}

} // namespace
