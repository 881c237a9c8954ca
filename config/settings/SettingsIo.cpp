// Moving the key table of the settings through a configuration store.

#include "config/settings/ProgramGroups.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsKeys.h"
#include "config/store/ZelConfig.h"
#include "config/symbols/MapSym.h"
#include "core/base/Globals.h"
#include "core/codec/LittleEndian.h"
#include "core/codec/TextBasics.h"
#include "navdata/task/Task.h"

#include <algorithm>
#include <climits>

namespace {

// Upper limit of the colour schemes read from one store; a store cannot make the scan run on.
constexpr int kMaxSchemes = 1000;
constexpr std::wstring_view kCountSuffix = L"Cnt";
constexpr std::wstring_view kZoneName = L"ObsZone";

std::wstring Numbered(std::wstring_view prefix, int n) {
    return std::wstring(prefix) + std::to_wstring(n);
}

template <class T> T& As(void* p) {
    return *static_cast<T*>(p);
}

template <class T> const T& Val(const void* p) {
    return *static_cast<const T*>(p);
}

// 32-bit and 16-bit values of a little-endian block; a trailing partial value is dropped.
template <class T> std::vector<T> ValuesFromBytes(const std::vector<std::uint8_t>& bytes) {
    std::vector<T> values(bytes.size() / sizeof(T));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = codec::GetLe<T>(bytes.data() + sizeof(T) * i);
    }
    return values;
}

template <class T> std::vector<std::uint8_t> ValuesToBytes(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * sizeof(T));
    for (T v : values) {
        codec::AppendLe(bytes, v);
    }
    return bytes;
}

// A history list: an older single value <key> first, then <key>Cnt items <key>0, <key>1, ...
// of which at most the first ten are taken. A list the store holds replaces the one in the
// object (reading a second store must not append the same names again).
void ReadHistoryList(CZelConfig& store, std::wstring_view section, std::wstring_view key,
                     CStrList& list) {
    const std::wstring single = store.GetString(section, key, {});
    const std::wstring countKey = std::wstring(key) + std::wstring(kCountSuffix);
    const std::int32_t count = store.GetInt(section, countKey, INT_MIN);
    if (single.empty() && count == INT_MIN) {
        return;
    }
    list.Clear();
    if (!single.empty()) {
        list.Add(single);
    }
    const int n = count < 0 ? 0 : std::min<std::int32_t>(count, CSettings::kHistoryListReadLimit);
    for (int i = 0; i < n; ++i) {
        list.Add(store.GetString(section, Numbered(key, i), {}));
    }
}

// True when every value was written; the old single value may already be gone.
bool WriteHistoryList(CZelConfig& store, std::wstring_view section, std::wstring_view key,
                      const CStrList& list) {
    // False also when there is no single value (the usual case), so it is not taken as a
    // failure of the save.
    (void)store.DeleteValue(section, key);
    bool ok =
        store.WriteInt(section, std::wstring(key) + std::wstring(kCountSuffix), list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        ok = store.WriteString(section, Numbered(key, i), list.GetAt(i)) && ok;
    }
    return ok;
}

// A scratch fill read through the store, of which only the parts found replace the entry's.
void ReadZoomFill(CZelConfig& store, std::wstring_view section, std::wstring_view key, double& zoom,
                  CFillDesc& fill, std::int32_t* style) {
    FillValue scratch = fill.GetValue();
    bool penMissing = true;
    bool brushMissing = true;
    if (style != nullptr) {
        store.GetZoomFillStyle(section, key, zoom, scratch, *style, penMissing, brushMissing);
    } else {
        store.GetZoomFill(section, key, zoom, scratch, penMissing, brushMissing);
    }
    if (!penMissing) {
        fill.Pen().SetLogPen(scratch.pen);
    }
    if (!brushMissing) {
        fill.Brush().SetLogBrush(scratch.brush);
    }
}

// The settings' state a key needs beyond its own field.
struct ReadContext {
    CSettings& settings;
    CMapProfile* profile; // for the profile keys
};

void ReadKey(CZelConfig& store, std::wstring_view section, const SettingKey& k, void* p,
             ReadContext& ctx) {
    switch (k.kind) {
    case SettingKind::Int: {
        std::int32_t v = store.GetInt(section, k.key, As<std::int32_t>(p));
        if (k.Is(kSettingNotNegative) && v < 0) {
            v = 0;
        }
        As<std::int32_t>(p) = v;
        break;
    }
    case SettingKind::Bool:
        As<bool>(p) = store.GetBool(section, k.key, As<bool>(p));
        break;
    case SettingKind::Double:
        As<double>(p) = store.GetDouble(section, k.key, As<double>(p));
        break;
    case SettingKind::Angle:
        // Older stores kept these in radians; only a section marked "deg" holds degrees.
        if (k.Is(kSettingDegreesIfMarked) &&
            codec::UpperInProcessLocale(store.GetString(section, L"LaLoUnit", {})) != L"DEG") {
            As<double>(p) = store.GetDouble(section, k.key, As<double>(p));
        } else {
            As<double>(p) = store.GetAngle(section, k.key, As<double>(p));
        }
        break;
    case SettingKind::String:
        As<std::wstring>(p) = store.GetString(section, k.key, As<std::wstring>(p));
        break;
    case SettingKind::Font:
        As<CFontDesc>(p).Load(store, section, k.key);
        break;
    case SettingKind::Fill: {
        bool penMissing = true;
        bool brushMissing = true;
        As<CFillDesc>(p).Load(store, section, k.key, penMissing, brushMissing);
        break;
    }
    case SettingKind::ZoomFill: {
        auto& z = As<ZoomFillSetting>(p);
        ReadZoomFill(store, section, k.key, z.zoom, z.fill, nullptr);
        break;
    }
    case SettingKind::ZoomFillStyle: {
        auto& z = As<ZoomFillStyleSetting>(p);
        ReadZoomFill(store, section, k.key, z.zoom, z.fill, &z.fillStyle);
        break;
    }
    case SettingKind::LabelStyle:
        store.GetLabelStyle(section, k.key, As<LabelStyleValue>(p));
        break;
    case SettingKind::ColorScheme:
        As<CColorScheme>(p).Load(store, section, k.key);
        break;
    case SettingKind::Polar:
        store.GetPolar(section, k.key, As<CGliderPolar>(p));
        break;
    case SettingKind::Binary: {
        // A longer block is cut, a shorter one fills only its own length.
        std::vector<std::uint8_t> bytes;
        if (store.GetBinary(section, k.key, bytes)) {
            auto* block = static_cast<std::uint8_t*>(p);
            std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), k.maxBytes), block);
        }
        break;
    }
    case SettingKind::ByteList: {
        std::vector<std::uint8_t> bytes;
        if (store.GetBinary(section, k.key, bytes)) {
            As<std::vector<std::uint8_t>>(p) = std::move(bytes);
        }
        break;
    }
    case SettingKind::IdList: {
        std::vector<std::uint8_t> bytes;
        if (store.GetBinary(section, k.key, bytes)) {
            As<std::vector<std::int32_t>>(p) = ValuesFromBytes<std::int32_t>(bytes);
            if (k.Is(kSettingMenuVersion)) {
                ctx.settings.menuVersion =
                    store.GetString(CZelConfig::kVersionSection, CZelConfig::kVersionKey, {});
            }
        }
        break;
    }
    case SettingKind::WordList: {
        std::vector<std::uint8_t> bytes;
        if (store.GetBinary(section, k.key, bytes)) {
            As<std::vector<std::uint16_t>>(p) = ValuesFromBytes<std::uint16_t>(bytes);
        }
        break;
    }
    case SettingKind::HistoryList:
        ReadHistoryList(store, section, k.key, As<CStrList>(p));
        break;
    case SettingKind::ZoneText: {
        // Only a stored text is parsed: the zone's own text would lose precision in the round
        // trip through the display unit.
        const std::wstring text = store.GetString(section, k.key, {});
        if (!text.empty()) {
            As<CObsZone>(p).ParseText(text);
        }
        break;
    }
    case SettingKind::SchemeList: {
        auto& list = As<CColorSchemeList>(p);
        for (int i = 0; i < kMaxSchemes; ++i) {
            CColorScheme scheme;
            if (!scheme.Load(store, section, Numbered(k.key, i))) {
                break;
            }
            if (list.Find(scheme) < 0) {
                list.Add(scheme);
            }
        }
        break;
    }
    case SettingKind::SymbolList:
        if (ctx.profile != nullptr) {
            for (int i = 0; i < ctx.profile->GetSymbolCount(); ++i) {
                if (CMapSym* symbol = ctx.profile->GetSymbol(i)) {
                    symbol->Load(store, section);
                }
            }
        }
        break;
    case SettingKind::MapProfiles:
    case SettingKind::TaskGroup:
    case SettingKind::ZoomSteps:
        break;
    }
}

// True when every write of the key succeeded; deleting a value that is not there is no
// failure.
bool WriteKey(CZelConfig& store, std::wstring_view section, const SettingKey& k, const void* p,
              const CMapProfile* profile) {
    switch (k.kind) {
    case SettingKind::Int:
        return store.WriteInt(section, k.key,
                              k.Is(kSettingWriteDefault) ? static_cast<std::int32_t>(k.number)
                                                         : Val<std::int32_t>(p));
    case SettingKind::Bool:
        return store.WriteBool(section, k.key, Val<bool>(p));
    case SettingKind::Double:
        return store.WriteDouble(section, k.key, Val<double>(p));
    case SettingKind::Angle:
        return store.WriteAngle(section, k.key, Val<double>(p));
    case SettingKind::String:
        return store.WriteString(section, k.key,
                                 p == nullptr ? std::wstring(k.text) : Val<std::wstring>(p));
    case SettingKind::Font:
        return Val<CFontDesc>(p).Save(store, section, k.key);
    case SettingKind::Fill:
        return Val<CFillDesc>(p).Save(store, section, k.key);
    case SettingKind::ZoomFill: {
        const auto& z = Val<ZoomFillSetting>(p);
        return store.WriteZoomFill(section, k.key, z.zoom, z.fill.GetValue());
    }
    case SettingKind::ZoomFillStyle: {
        const auto& z = Val<ZoomFillStyleSetting>(p);
        return store.WriteZoomFillStyle(section, k.key, z.zoom, z.fill.GetValue(), z.fillStyle);
    }
    case SettingKind::LabelStyle:
        return store.WriteLabelStyle(section, k.key, Val<LabelStyleValue>(p));
    case SettingKind::ColorScheme:
        return Val<CColorScheme>(p).Save(store, section, k.key);
    case SettingKind::Polar:
        return store.WritePolar(section, k.key, Val<CGliderPolar>(p));
    case SettingKind::Binary:
        return store.WriteBinary(
            section, k.key,
            std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(p), k.maxBytes));
    case SettingKind::ByteList:
        return store.WriteBinary(section, k.key, Val<std::vector<std::uint8_t>>(p));
    case SettingKind::IdList:
        return store.WriteBinary(section, k.key, ValuesToBytes(Val<std::vector<std::int32_t>>(p)));
    case SettingKind::WordList:
        return store.WriteBinary(section, k.key, ValuesToBytes(Val<std::vector<std::uint16_t>>(p)));
    case SettingKind::HistoryList:
        return WriteHistoryList(store, section, k.key, Val<CStrList>(p));
    case SettingKind::ZoneText:
        return store.WriteString(section, k.key, Val<CObsZone>(p).FormatText(-1, kZoneName));
    case SettingKind::SchemeList: {
        const auto& list = Val<CColorSchemeList>(p);
        bool ok = true;
        for (int i = 0; i < list.GetSize(); ++i) {
            ok = list.GetAt(i)->Save(store, section, Numbered(k.key, i)) && ok;
        }
        // A scheme deleted since the last save must not come back from a store that keeps
        // its old keys: the scan of the next load stops at the first missing one.
        // DeleteValue's false does not tell a missing key (the usual case) from a failed
        // delete, so it is not taken as a failure of the save.
        (void)store.DeleteValue(section, Numbered(k.key, list.GetSize()));
        return ok;
    }
    case SettingKind::SymbolList: {
        bool ok = true;
        if (profile != nullptr) {
            for (int i = 0; i < profile->GetSymbolCount(); ++i) {
                if (const CMapSym* symbol = profile->GetSymbol(i)) {
                    ok = symbol->Save(store, section) && ok;
                }
            }
        }
        return ok;
    }
    case SettingKind::MapProfiles:
    case SettingKind::TaskGroup:
    case SettingKind::ZoomSteps:
        break;
    }
    return true;
}

std::wstring ProfileSection(const SettingKey& k, std::wstring_view suffix) {
    return std::wstring(k.group) + std::wstring(suffix);
}

} // namespace

void CSettings::ReadMapProfile(CZelConfig& store, CMapProfile& profile, std::wstring_view suffix) {
    ReadContext ctx{*this, &profile};
    for (const SettingKey& k : MapProfileKeyTable()) {
        if (k.Is(kSettingWriteOnly)) {
            continue;
        }
        ReadKey(store, ProfileSection(k, suffix), k, k.Field(profile), ctx);
    }
}

bool CSettings::WriteMapProfile(CZelConfig& store, const CMapProfile& profile,
                                std::wstring_view suffix) const {
    auto& mutableProfile = const_cast<CMapProfile&>(profile); // only the field's address
    bool ok = true;
    for (const SettingKey& k : MapProfileKeyTable()) {
        if (k.Is(kSettingReadOnly)) {
            continue;
        }
        ok = WriteKey(store, ProfileSection(k, suffix), k, k.Field(mutableProfile), &profile) && ok;
    }
    return ok;
}

void CSettings::ReadGroups(CZelConfig& store, bool withOnceGroups) {
    ReadTable(store, withOnceGroups, false);
}

bool CSettings::WriteGroups(CZelConfig& store) const {
    return WriteTable(store, false);
}

void CSettings::ReadTable(CZelConfig& store, bool withOnceGroups, bool withProgramGroups) {
    ReadContext ctx{*this, nullptr};
    std::wstring_view group;
    for (const SettingKey& k : SettingsKeyTable()) {
        // The unit blocks follow their names as soon as group Units is read.
        if (group == L"Units" && k.group != group) {
            UpdateUnits();
        }
        group = k.group;
        switch (k.kind) {
        case SettingKind::MapProfiles:
            ReadMapProfile(store, profiles[0], L"1");
            ReadMapProfile(store, profiles[1], L"2");
            continue;
        case SettingKind::TaskGroup:
            if (withProgramGroups) {
                ReadTaskGroup(store, k.group, FindGlobal<CTask>(L"Task"));
            }
            continue;
        case SettingKind::ZoomSteps:
            if (withProgramGroups) {
                ReadZoomGroup(store, k.group);
            }
            continue;
        default:
            break;
        }
        if (k.Is(kSettingWriteOnly) || (k.Is(kSettingOnce) && !withOnceGroups)) {
            continue;
        }
        ReadKey(store, k.group, k, k.Field(*this), ctx);
    }
}

bool CSettings::WriteTable(CZelConfig& store, bool withProgramGroups) const {
    auto& self = const_cast<CSettings&>(*this); // only the fields' addresses
    // Every key is written even after a failure, so that as much as possible is saved.
    bool ok = true;
    for (const SettingKey& k : SettingsKeyTable()) {
        switch (k.kind) {
        case SettingKind::MapProfiles:
            ok = WriteMapProfile(store, profiles[0], L"1") && ok;
            ok = WriteMapProfile(store, profiles[1], L"2") && ok;
            continue;
        case SettingKind::TaskGroup:
            if (withProgramGroups) {
                ok = WriteTaskGroup(store, k.group, FindGlobal<CTask>(L"Task")) && ok;
            }
            continue;
        case SettingKind::ZoomSteps:
            if (withProgramGroups) {
                ok = WriteZoomGroup(store, k.group) && ok;
            }
            continue;
        default:
            break;
        }
        if (k.Is(kSettingReadOnly)) {
            continue;
        }
        ok = WriteKey(store, k.group, k, k.Field(self), nullptr) && ok;
    }
    return ok;
}
