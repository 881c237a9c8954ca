// Copies of map profiles and of whole settings objects.

#include "config/settings/MapPageLock.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsKeys.h"
#include "config/symbols/MapSym.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

template <class T> T& To(void* p) {
    return *static_cast<T*>(p);
}

template <class T> const T& From(const void* p) {
    return *static_cast<const T*>(p);
}

// One stored value of the key table, copied whole.
void CopyValue(const SettingKey& k, void* to, const void* from) {
    switch (k.kind) {
    case SettingKind::Int:
        To<std::int32_t>(to) = From<std::int32_t>(from);
        break;
    case SettingKind::Bool:
        To<bool>(to) = From<bool>(from);
        break;
    case SettingKind::Double:
    case SettingKind::Angle:
        To<double>(to) = From<double>(from);
        break;
    case SettingKind::String:
        To<std::wstring>(to) = From<std::wstring>(from);
        break;
    case SettingKind::Font:
        To<CFontDesc>(to).CopyFrom(From<CFontDesc>(from));
        break;
    case SettingKind::Fill:
        To<CFillDesc>(to).CopyFrom(From<CFillDesc>(from));
        break;
    case SettingKind::ZoomFill:
        To<ZoomFillSetting>(to) = From<ZoomFillSetting>(from);
        break;
    case SettingKind::ZoomFillStyle:
        To<ZoomFillStyleSetting>(to) = From<ZoomFillStyleSetting>(from);
        break;
    case SettingKind::LabelStyle:
        To<LabelStyleValue>(to) = From<LabelStyleValue>(from);
        break;
    case SettingKind::ColorScheme:
        To<CColorScheme>(to).CopyFrom(From<CColorScheme>(from));
        break;
    case SettingKind::Polar:
        To<CGliderPolar>(to) = From<CGliderPolar>(from);
        break;
    case SettingKind::Binary:
        std::memcpy(to, from, k.maxBytes);
        break;
    case SettingKind::ByteList:
        To<std::vector<std::uint8_t>>(to) = From<std::vector<std::uint8_t>>(from);
        break;
    case SettingKind::IdList:
        To<std::vector<std::int32_t>>(to) = From<std::vector<std::int32_t>>(from);
        break;
    case SettingKind::WordList:
        To<std::vector<std::uint16_t>>(to) = From<std::vector<std::uint16_t>>(from);
        break;
    case SettingKind::HistoryList: {
        // Emptied first: copying twice from one source leaves exactly the source's items.
        auto& list = To<CStrList>(to);
        const auto& source = From<CStrList>(from);
        list.Clear();
        for (int i = 0; i < source.GetCount(); ++i) {
            list.Add(source.GetAt(i));
        }
        break;
    }
    case SettingKind::ZoneText:
        To<CObsZone>(to).CopyFrom(From<CObsZone>(from), true);
        break;
    case SettingKind::SchemeList:
        To<CColorSchemeList>(to).CopyFrom(From<CColorSchemeList>(from));
        break;
    case SettingKind::SymbolList:
    case SettingKind::MapProfiles:
    case SettingKind::TaskGroup:
    case SettingKind::ZoomSteps:
        break;
    }
}

} // namespace

void CSettings::CopyMapProfile(CMapProfile& target, const CMapProfile& source) {
    if (&target == &source) {
        return;
    }
    auto& from = const_cast<CMapProfile&>(source); // only the fields' addresses
    for (const SettingKey& k : MapProfileKeyTable()) {
        void* to = k.Field(target);
        if (to != nullptr) {
            CopyValue(k, to, k.Field(from));
        }
    }
    target.UpdateAltitudeFills();

    // A copy of every symbol whose class can make one; the drawing order follows the copies,
    // so that no entry of it points at a symbol that was not copied or at another's place.
    std::vector<int> placeOf(static_cast<std::size_t>(source.GetSymbolCount()), -1);
    int mapSymbols = 0;
    for (int i = 0; i < source.GetSymbolCount(); ++i) {
        const CMapSym* symbol = source.GetSymbol(i);
        std::unique_ptr<CMapSym> copy = symbol != nullptr ? symbol->Clone() : nullptr;
        if (copy == nullptr) {
            continue;
        }
        const int place = target.AddSymbol(std::move(copy), false);
        placeOf[static_cast<std::size_t>(i)] = place;
        if (place >= 0 && i < source.mapSymbolCount) {
            ++mapSymbols;
        }
    }
    for (const std::uint16_t position : source.symOrder) {
        if (position < placeOf.size() && placeOf[position] >= 0) {
            target.symOrder.push_back(static_cast<std::uint16_t>(placeOf[position]));
        }
    }
    target.mapSymbolCount = mapSymbols;
}

void CSettings::ClearLists() {
    ClearMapSymbols(profiles[0]);
    ClearMapSymbols(profiles[1]);
    system.menu.clear();
    dlgGoto.order.clear();
    dlgGoto.width.clear();
    userPolars.polars.clear();
    command.assignments.clear();
    command.kbdMap.clear();
}

void CSettings::CopyFrom(const CSettings& source) {
    if (&source == this) {
        return;
    }
    ClearLists();
    baseFont.CopyFrom(source.baseFont);
    drawFills[0].CopyFrom(source.drawFills[0]);

    // Every stored value of the program-wide groups (the flight history's capacity is kept
    // outside the objects), the page under its lock.
    auto& from = const_cast<CSettings&>(source); // only the fields' addresses
    const int page = from.GetMapProfileIndex();
    for (const SettingKey& k : SettingsKeyTable()) {
        if (k.kind == SettingKind::MapProfiles || k.Is(kSettingProgramWide) ||
            k.Field(*this) == &system.page) {
            continue;
        }
        if (void* to = k.Field(*this)) {
            CopyValue(k, to, k.Field(from));
        }
    }
    {
        const CMapPageLock lock;
        system.page = page;
    }
    CopyMapProfile(profiles[0], source.profiles[0]);
    CopyMapProfile(profiles[1], source.profiles[1]);

    // The values kept while the program runs. The working polar goes with the polar and the
    // flight properties it was computed from.
    workingPolar = source.workingPolar;
    instrumentValue = source.instrumentValue;
    menuVersion = source.menuVersion;
    qnhCorrection = source.qnhCorrection;
    altOffset = source.altOffset;
    loggerId = source.loggerId;
    hasLoggerId = source.hasLoggerId;
    programFolder = source.programFolder;
    utcOffsetSetting = kUtcOffsetAutomatic;
    UpdateUnits();
    UpdateUtcOffset();
}
