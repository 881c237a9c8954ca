// The map symbols of both map profiles (groups Symbols1 and Symbols2: each symbol's name,
// rectangle, anchor, flags and the values of its kind) as a profile file or registry left by
// another version, another program or a damaged disk gives them; every other setting stays at
// its default. Each read of the symbols' groups takes the next bytes of the input (a kind
// byte, then the value). The default symbol set is installed as the program installs it. What
// is read must be sound (rectangles and anchors the store can hold, the drawing order a
// permutation of the list) and write out values that read back into settings that write
// exactly the same values.
#include "config/settings/Settings.h"
#include "config/symbols/MapSym.h"
#include "support/FuzzInput.h"
#include "support/FuzzSettings.h"
#include "support/InputConfig.h"
#include "support/RecordingConfig.h"

#include <vector>

namespace {

void CheckProfile(const CMapProfile& profile) {
    const int count = profile.GetSymbolCount();
    FUZZ_CHECK(count > 0);
    FUZZ_CHECK(profile.mapSymbolCount >= 0 && profile.mapSymbolCount <= count);
    for (int i = 0; i < count; ++i) {
        const CMapSym* symbol = profile.GetSymbol(i);
        FUZZ_CHECK(symbol != nullptr);
        FUZZ_CHECK(CMapSym::IsStorableRect(symbol->GetRect()));
        FUZZ_CHECK(symbol->GetAnchor() >= CMapSym::kAnchorTopLeft &&
                   symbol->GetAnchor() <= CMapSym::kAnchorBottomRight);
    }
    // Every symbol is drawn once.
    FUZZ_CHECK(profile.symOrder.size() == static_cast<std::size_t>(count));
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (const std::uint16_t position : profile.symOrder) {
        FUZZ_CHECK(position < count && !seen[position]);
        seen[position] = true;
    }
}

// Both map profiles read from the store, each then checked.
void ReadProfiles(CZelConfig& store, CSettings& settings) {
    settings.ReadMapProfile(store, settings.GetProfile(0), L"1");
    settings.ReadMapProfile(store, settings.GetProfile(1), L"2");
    CheckProfile(settings.GetProfile(0));
    CheckProfile(settings.GetProfile(1));
}

void WriteProfiles(const CSettings& settings, fuzz::RecordingConfig& store) {
    FUZZ_CHECK(settings.WriteMapProfile(store, settings.GetProfile(0), L"1"));
    FUZZ_CHECK(settings.WriteMapProfile(store, settings.GetProfile(1), L"2"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallServicesAndSymbols();
    fuzz::InputConfig input(fuzz::Bytes(data, size), L"Symbols");
    CSettings settings(L"Settings");
    ReadProfiles(input, settings);

    fuzz::RecordingConfig written;
    WriteProfiles(settings, written);
    CSettings back(L"DlgSettings");
    ReadProfiles(written, back);
    fuzz::RecordingConfig again;
    WriteProfiles(back, again);
    FUZZ_CHECK_SAME_WRITES(written, again);
    return 0;
}
