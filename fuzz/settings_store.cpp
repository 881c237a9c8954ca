// The settings read from a store whose every value comes from the fuzz input, as a profile
// file or registry left by another version, another program or a damaged disk gives them:
// each read of the store takes the next bytes of the input (a kind byte, then the value), and
// the settings, with the default symbol set installed as the program installs it (so that
// both map profiles' symbol records are read too), must read, derive their units and polar,
// write themselves out and read that back into settings that write the same map symbols and,
// from the second write-back on, exactly the same values;
// and the program-wide groups loaded with them (the flown task, the zoom steps) and the
// registry's symbol definitions must read from it without harm too.
#include "config/settings/ProgramGroups.h"
#include "config/settings/Settings.h"
#include "config/symbols/Symbols.h"
#include "navdata/task/Task.h"
#include "support/FuzzInput.h"
#include "support/FuzzSettings.h"
#include "support/InputConfig.h"
#include "support/MemConfig.h"
#include "support/RecordingConfig.h"

namespace {

// New settings read from what was written, and written out again.
void ReadBackAndWrite(fuzz::RecordingConfig& from, fuzz::RecordingConfig& to) {
    CSettings back(L"DlgSettings");
    back.ReadGroups(from, true);
    back.ReadMapProfile(from, back.GetProfile(0), L"1");
    back.ReadMapProfile(from, back.GetProfile(1), L"2");
    back.UpdateUnits();
    FUZZ_CHECK(back.WriteGroups(to));
    FUZZ_CHECK(back.WriteMapProfile(to, back.GetProfile(0), L"1"));
    FUZZ_CHECK(back.WriteMapProfile(to, back.GetProfile(1), L"2"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The map profiles get their symbols from the installed set when a CSettings is made.
    fuzz::InstallServicesAndSymbols();
    fuzz::InputConfig input(fuzz::Bytes(data, size));
    CSettings settings(L"Settings");
    FUZZ_CHECK(settings.GetProfile(0).mapSymbolCount > 0);
    settings.ReadGroups(input, true);
    settings.ReadMapProfile(input, settings.GetProfile(0), L"1");
    settings.ReadMapProfile(input, settings.GetProfile(1), L"2");
    settings.UpdateUnits();
    settings.UpdatePolar();

    fuzz::RecordingConfig written;
    FUZZ_CHECK(settings.WriteGroups(written));
    FUZZ_CHECK(settings.WriteMapProfile(written, settings.GetProfile(0), L"1"));
    FUZZ_CHECK(settings.WriteMapProfile(written, settings.GetProfile(1), L"2"));
    // Read back and written again: the map symbols exactly as written; everything else may be
    // put right once (a value read from a damaged profile), and from then on each write-back
    // writes exactly what the one before wrote.
    fuzz::RecordingConfig again;
    ReadBackAndWrite(written, again);
    FUZZ_CHECK_SAME_WRITES_IN(written, again, L"Symbols");
    fuzz::RecordingConfig third;
    ReadBackAndWrite(again, third);
    FUZZ_CHECK_SAME_WRITES(again, third);

    CTask task(L"Task");
    ReadTaskGroup(input, L"Task", &task);
    ReadZoomGroup(input, L"Zoom");
    CSymDefSet shapes(L"Winds");
    ReadSymDefs(input, shapes, L"SymDefWind");
    for (int i = 0; i < shapes.GetSize(); ++i) {
        FUZZ_CHECK(!shapes.GetAt(i)->GetPoints().empty());
    }
    DeleteSymDefs(shapes);
    SetCurrentZoomSteps(nullptr);
    SetUnits(UnitConfig::Metric());
    return 0;
}
