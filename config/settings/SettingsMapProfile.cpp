#include "config/settings/Settings.h"
#include "config/symbols/MapSym.h"
#include "core/base/ZelTime.h" // RoundHalfUp

#include <cmath>
#include <limits>

namespace {

constexpr Color kWhite = 0x00FFFFFF;

std::uint8_t Mix(std::uint8_t low, std::uint8_t high, double d) {
    const double v = RoundHalfUp(low * (1.0 - d) + high * d);
    return static_cast<std::uint8_t>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
}

} // namespace

CMapProfile::CMapProfile() : symList(L"SymList") {}

CMapProfile::~CMapProfile() {
    ClearSymbols();
}

Color CMapProfile::AltitudeColor(double altitude) const {
    constexpr int kLast = ColorSchemeValue::kColorCount - 1;
    // Single precision as the bands were always computed; the callers pass multiples of
    // 50 m, which it holds exactly.
    const float x = static_cast<float>(altitude / 100.0);
    if (!(x > 0.0f)) {
        // Below 0 m (and for a value that is not a number) the scheme has no entry of its
        // own: the lowest band is used.
        return altClr.GetColor(0);
    }
    float g = std::floor(x);
    float d = x - g;
    if (g >= static_cast<float>(kLast + 1)) {
        g = static_cast<float>(kLast);
        d = 0.0f;
    }
    const int index = static_cast<int>(g);
    if (d == 0.0f) {
        return altClr.GetColor(index);
    }
    const Color low = altClr.GetColor(index);
    const Color high = altClr.GetColor(index + 1 > kLast ? kLast : index + 1);
    return Rgb(Mix(RedOf(low), RedOf(high), d), Mix(GreenOf(low), GreenOf(high), d),
               Mix(BlueOf(low), BlueOf(high), d));
}

void CMapProfile::UpdateAltitudeFills() {
    for (int k = 0; k < kAltitudeFillCount; ++k) {
        altitudeFills[static_cast<std::size_t>(k)].SetColor(AltitudeColor(50.0 * k), true, true);
    }
}

int CMapProfile::AltitudeFillIndex(int altitude) const {
    int band = altitude / 50;
    if (band < 0) {
        band = 0;
    } else if (band > kAltitudeFillCount - 1) {
        band = kAltitudeFillCount - 1;
    }
    if (altitudeFills[static_cast<std::size_t>(band)].GetBrushColor() == kWhite) {
        return -1;
    }
    return band;
}

CMapSym* CMapProfile::GetSymbol(int i) const {
    if (i < 0 || i >= symList.GetSize()) {
        return nullptr;
    }
    return symList.At(i);
}

int CMapProfile::AddSymbol(std::unique_ptr<CMapSym> symbol, bool addToOrder) {
    // Drawing-order entries are 16-bit positions.
    if (symbol == nullptr || symList.GetSize() > std::numeric_limits<std::uint16_t>::max()) {
        return -1;
    }
    const int position = symList.Add(std::move(symbol));
    if (addToOrder) {
        symOrder.push_back(static_cast<std::uint16_t>(position));
    }
    return position;
}

CMapSym* CMapProfile::FindSymbol(int id) const {
    for (int i = 0; i < symList.GetSize(); ++i) {
        CMapSym* symbol = GetSymbol(i);
        if (symbol != nullptr && symbol->GetId() == id) {
            return symbol;
        }
    }
    return nullptr;
}

void CMapProfile::ClearSymbols() {
    symList.RemoveAll();
    symOrder.clear();
    mapSymbolCount = 0;
}
