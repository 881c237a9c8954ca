#include "config/symbols/Symbols.h"

#include "config/store/ZelConfig.h"
#include "core/base/Globals.h"
#include "core/codec/LittleEndian.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// clang-format off
constexpr SymPoint kGlider1[] = {
    {2, 24}, {4, 6}, {42, 6}, {60, 0}, {60, -6}, {4, -6}, {4, -36}, {20, -42}, {20, -45},
    {-20, -45}, {-20, -42}, {-4, -36}, {-4, -6}, {-60, -6}, {-60, 0}, {-42, 6}, {-4, 6},
    {-2, 24}};
constexpr SymPoint kGlider2[] = {
    {1, 1}, {14, 1}, {14, -1}, {1, -1}, {1, -10}, {4, -10}, {4, -12}, {-4, -12}, {-4, -10},
    {-1, -10}, {-1, -1}, {-14, -1}, {-14, 1}, {-1, 1}, {-1, 5}, {1, 5}, {1, 1}};
constexpr SymPoint kGlider3[] = {
    {5, 60}, {5, 20}, {60, 20}, {60, 10}, {5, 10}, {5, -60}, {-5, -60}, {-5, 10}, {-60, 10},
    {-60, 20}, {-5, 20}, {-5, 60}, {5, 60}};
constexpr SymPoint kAirplane[] = {
    {0, 60}, {10, 32}, {70, 0}, {70, -10}, {10, 0}, {10, -30}, {30, -40}, {30, -50}, {-30, -50},
    {-30, -40}, {-10, -30}, {-10, 0}, {-70, -10}, {-70, 0}, {-10, 32}};
constexpr SymPoint kArrow[] = {
    {0, 70}, {30, 20}, {5, 20}, {5, -70}, {-5, -70}, {-5, 20}, {-30, 20}, {0, 70}};
constexpr SymPoint kMarker[] = {{0, 70}, {30, -70}, {0, -20}, {-30, -70}, {0, 70}};
constexpr SymPoint kFinalGlide[] = {{-12, 2}, {12, 2}, {12, -2}, {-12, -2}, {-12, 2}};
// clang-format on

// The built-in shapes: made once, on first use, and kept to the end of the program.
const std::array<CSymDef*, 7>& BuiltIns() {
    static CSymDef glider1(L"Glider 1", 45014, false, 0.33, kGlider1);
    static CSymDef glider2(L"Glider 2", 45045, false, 1.5, kGlider2);
    static CSymDef glider3(L"Glider 3", 45046, false, 0.16, kGlider3);
    static CSymDef airplane(L"Airplane", 45008, false, 0.16, kAirplane);
    static CSymDef arrow(L"Arrow", 45009, false, 0.24, kArrow);
    static CSymDef marker(L"Marker", 45010, false, 0.24, kMarker);
    static CSymDef finalGlide(L"FinalGlide", 45048, false, 1.0, kFinalGlide, L"Final glide");
    static const std::array<CSymDef*, 7> all = {&glider1, &glider2, &glider3,   &airplane,
                                                &arrow,   &marker,  &finalGlide};
    return all;
}

// The look-up of shapes by name for the polygon symbols: the sets of the global "Symbols".
const CSymDef* FindRegisteredSymDef(std::wstring_view name) {
    const CSymbols* symbols = FindGlobal<CSymbols>(CSymbols::kGlobalName);
    return symbols != nullptr ? symbols->FindSymDef(name) : nullptr;
}

} // namespace

CSymbols::CSymbols(std::wstring name)
    : CZelBase(std::move(name)), m_airplanes(L"Airplanes"), m_winds(L"Winds"),
      m_orientations(L"Orientations"), m_finalGlides(L"FinalGlides") {}

CSymbols::~CSymbols() {
    DeleteSymDefs(m_airplanes);
    DeleteSymDefs(m_winds);
    DeleteSymDefs(m_orientations);
    DeleteSymDefs(m_finalGlides);
}

std::span<CSymDef* const> CSymbols::BuiltInSymDefs() {
    return BuiltIns();
}

void CSymbols::Load(CZelConfig& registryStore) {
    DeleteSymDefs(m_airplanes);
    DeleteSymDefs(m_winds);
    DeleteSymDefs(m_orientations);
    DeleteSymDefs(m_finalGlides);
    const auto& builtIn = BuiltIns();
    for (int i = 0; i < 4; ++i) {
        m_airplanes.Add(builtIn[static_cast<std::size_t>(i)]);
    }
    ReadSymDefs(registryStore, m_airplanes, kAirplaneSections);
    m_winds.Add(builtIn[4]);
    ReadSymDefs(registryStore, m_winds, kWindSections);
    m_orientations.Add(builtIn[5]);
    ReadSymDefs(registryStore, m_orientations, kOrientationSections);
    m_finalGlides.Add(builtIn[6]);
    ReadSymDefs(registryStore, m_finalGlides, kFinalGlideSections);
    SetSymDefFinder(&FindRegisteredSymDef);
}

CSymDef* CSymbols::FindSymDef(std::wstring_view name) const {
    for (const CSymDefSet* set : {&m_airplanes, &m_winds, &m_orientations, &m_finalGlides}) {
        if (CSymDef* def = ::FindSymDef(*set, name, true)) {
            return def;
        }
    }
    return nullptr;
}

int ReadSymDefs(CZelConfig& store, CSymDefSet& set, std::wstring_view base) {
    constexpr std::size_t kPointBytes = 4;
    int added = 0;
    for (int n = 1; n <= kMaxStoredSymDefs; ++n) {
        const std::wstring section = std::wstring(base) + std::to_wstring(n);
        const std::wstring name = store.GetString(section, L"Name", {});
        const double factor = store.GetDouble(section, L"FactorBase", 0.0);
        const std::int32_t count = store.GetInt(section, L"NumPoints", 0);
        if (name.empty() || !std::isfinite(factor) || factor < 0.001 || count < 1 ||
            count > kMaxSymDefPoints) {
            break;
        }
        std::vector<std::uint8_t> bytes;
        if (!store.GetBinary(section, L"Points", bytes) ||
            bytes.size() < kPointBytes * static_cast<std::size_t>(count)) {
            break;
        }
        std::vector<SymPoint> points(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].x = codec::GetLe<std::int16_t>(bytes.data() + kPointBytes * i);
            points[i].y = codec::GetLe<std::int16_t>(bytes.data() + kPointBytes * i + 2);
        }
        set.Add(std::make_unique<CSymDef>(name, 0, true, factor, points).release());
        ++added;
    }
    return added;
}
