// The built-in tables of the settings: the user menu, the terrain colour schemes and the
// LX1600 settings block; and the plain defaults of the key table.

#include "config/settings/Settings.h"
#include "config/settings/SettingsKeys.h"
#include "core/codec/LittleEndian.h"
#include "core/text/LoadStr.h"

namespace {

constexpr std::int32_t kMenu[] = {
    29001, // "Settings"
    29021, // "Display options"
    29022, // "Map orient."
    29030, // "Add waypoint"
    29023, // "Zoom"
    29024, // "Wind"
    29025, // "Mc && Alt."
    29026, // "Goto"
    29027, // "Task"
    29028, // "About"
    29029, // "Exit"
    29009, // "Warnings"
    29007, // "Nav boxes"
    29013, // "Input"
    29010, // "Polar"
    29004, // "Setup wpts"
    29002, // "Setup map"
    29003, // "Setup airspace"
    29031, // "Team"
};

using RgbTable = std::array<std::uint32_t, ColorSchemeValue::kColorCount>;

// The tables are written as RGB (0xRRGGBB, RgbHex); the settings hold colours with red lowest.

constexpr RgbTable kZelmarDefault = {
    0x6EC0AB, 0x80C7AD, 0x92CFB0, 0xA4D7B2, 0xB6DFB5, 0xC8E7B8, 0xDAEFBA, 0xECF7BD, 0xFFFFC0,
    0xFAF4B8, 0xF5E9B0, 0xF0DEA7, 0xEBD39F, 0xE6C896, 0xE1BC8E, 0xDCB185, 0xD7A67D, 0xD29B74,
    0xCD906C, 0xC78463, 0xCA8F71, 0xCE9A80, 0xD2A58F, 0xD5B09E, 0xD9BBAC, 0xDDC6BB, 0xE0D1CA,
    0xE4DCD9, 0xE8E8E8, 0xE6E6E9, 0xE4E4EA, 0xE2E2EB, 0xE0E0EC, 0xDDDDED, 0xDBDBEE, 0xD9D9EF,
    0xD7D7F0, 0xD4D4F1, 0xD2D2F2, 0xD0D0F4, 0xCECEF5, 0xCBCBF6, 0xC9C9F7, 0xC7C7F8, 0xC5C5F9,
    0xC2C2FA, 0xC0C0FB, 0xBEBEFC, 0xBCBCFD, 0xB9B9FF,
};

constexpr RgbTable kHighContrast = {
    0xFFF7EF, 0xCCDFC0, 0x99C790, 0x66AF60, 0x339730, 0x007F00, 0x55A900, 0x7FBF00, 0xAAD400,
    0xD4E900, 0xFFFF00, 0xF0E000, 0xE0C000, 0xD0A000, 0xC08000, 0xB06000, 0xA04000, 0x902000,
    0x800000, 0x891313, 0x932727, 0x9D3A3A, 0xA74E4E, 0xB06262, 0xBA7575, 0xC48989, 0xCE9C9C,
    0xD7B0B0, 0xE1C4C4, 0xEBD7D7, 0xF5EBEB, 0xFFFFFF, 0xFAFCFF, 0xF5F8FE, 0xEFF5FD, 0xEAF1FC,
    0xE5EEFB, 0xDFEAFA, 0xDAE7F9, 0xD5E3F8, 0xCFDFF7, 0xCADCF7, 0xC5D8F6, 0xBFD5F5, 0xBAD1F4,
    0xB5CEF3, 0xAFCAF2, 0xAAC7F1, 0xA5C3F0, 0x9FBFEF,
};

constexpr RgbTable kRelative = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFF9CC, 0xFFF399, 0xFFED66, 0xFFE733, 0xFFE100, 0xFFB400,
    0xFF8700, 0xFF5A00, 0xFF2D00, 0xFF0000, 0xDF0000, 0xBF0000, 0x9F0000, 0x7F0000, 0x8D1C1C,
    0x9B3838, 0xA95555, 0xB77171, 0xC68D8D, 0xD4AAAA, 0xE2C6C6, 0xF0E2E2, 0xFFFFFF, 0xFAFCFF,
    0xF5F8FE, 0xEFF5FD, 0xEAF1FC, 0xE5EEFB, 0xDFEAFA,
};

struct BuiltInSchemeDef {
    unsigned int stringId;
    const wchar_t* name;
    const RgbTable* colors;
    bool relative;
};

constexpr BuiltInSchemeDef kSchemes[CSettings::kBuiltInSchemeCount] = {
    {45555, L"Zelmar Default", &kZelmarDefault, false},
    {45556, L"High Contrast", &kHighContrast, false},
    {45557, L"Relative", &kRelative, true},
};

template <class T>
void Put(std::array<std::uint8_t, CSettings::kLx1600Bytes>& block, std::size_t offset, T value) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    codec::PutLe(block.data() + offset, value);
}

// The plain defaults of a key table.
template <class Owner>
void ApplyTableDefaults(std::span<const SettingKey> table, Owner& owner, bool second, bool us) {
    for (const SettingKey& k : table) {
        void* p = k.Field(owner);
        if (p == nullptr || k.Is(kSettingProgramWide)) {
            continue;
        }
        const double number = second && k.Is(kSettingProfile2Default) ? k.number2 : k.number;
        switch (k.kind) {
        case SettingKind::Int:
            *static_cast<std::int32_t*>(p) = static_cast<std::int32_t>(number);
            break;
        case SettingKind::Bool:
            *static_cast<bool*>(p) = number != 0.0;
            break;
        case SettingKind::Double:
        case SettingKind::Angle:
            *static_cast<double*>(p) = number;
            break;
        case SettingKind::String:
            *static_cast<std::wstring*>(p) =
                std::wstring(us && k.Is(kSettingUsDefault) ? k.text2 : k.text);
            break;
        default:
            break;
        }
    }
}

} // namespace

std::span<const std::int32_t> CSettings::DefaultMenu() {
    return kMenu;
}

CColorScheme CSettings::BuiltInScheme(int index) {
    const BuiltInSchemeDef& def = kSchemes[index >= 0 && index < kBuiltInSchemeCount ? index : 0];
    std::array<Color, ColorSchemeValue::kColorCount> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i) {
        colors[i] = RgbHex((*def.colors)[i]);
    }
    CColorScheme scheme;
    scheme.Set(LoadStr(def.stringId, def.name), colors, def.relative);
    return scheme;
}

std::array<std::uint8_t, CSettings::kLx1600Bytes> CSettings::DefaultLx1600Setting() {
    // Byte 0 is a one-byte field followed by three bytes of padding, all 0.
    std::array<std::uint8_t, kLx1600Bytes> block{};
    constexpr std::int32_t kInts[][2] = {
        {4, 1},      {8, 2},     {12, 1},  {16, 0},   {20, 0},  {24, 300},
        {28, 500},   {32, 1000}, {36, 0},  {40, 25},  {44, 0},  {96, 3000},
        {100, 2000}, {104, 2},   {108, 2}, {112, 10}, {116, 0},
    };
    for (const auto& [offset, value] : kInts) {
        Put(block, static_cast<std::size_t>(offset), value);
    }
    Put(block, 48, 0.0);
    Put(block, 56, 100.0 / 3.6); // 100 km/h in m/s
    Put(block, 64, 1.0);
    Put(block, 72, 5.0);
    Put(block, 80, 3.0);
    Put(block, 88, 4.0);
    return block;
}

void CSettings::ApplyKeyDefaults(bool us) {
    ApplyTableDefaults(SettingsKeyTable(), *this, false, us);
}

void CSettings::ApplyProfileKeyDefaults(CMapProfile& profile, bool second) {
    ApplyTableDefaults(MapProfileKeyTable(), profile, second, false);
}
