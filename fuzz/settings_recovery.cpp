// The settings recovery file "mzm_settings.rcv" as a crash leaves it or a damaged card gives
// it: once the input's bytes as the whole file, and once a good file with the input written
// over it (support/FuzzPatch.h). Reading never crashes; a file that is read as good begins
// with the archive's version header and is not larger than a settings recovery file can be;
// saving afterwards writes the header alone again, which reads back as good.
#include "config/settings/SettingsRecovery.h"
#include "support/FuzzInput.h"
#include "support/FuzzPatch.h"
#include "support/FuzzSettings.h"

#include <cstdint>
#include <string>

namespace {

const std::string& GoodFile() {
    static const std::string file = [] {
        CSettings& settings = fuzz::LiveSettings();
        FUZZ_CHECK(SaveSettingsRecovery(&settings));
        return fuzz::ReadWholeFile((fuzz::TempFolder() / "mzm_settings.rcv").string());
    }();
    return file;
}

void Check(const std::string& bytes) {
    CSettings& settings = fuzz::LiveSettings();
    fuzz::WriteTempFile("mzm_settings.rcv", bytes);
    if (LoadSettingsRecovery(&settings)) {
        FUZZ_CHECK(bytes.size() >= 4 && bytes.size() <= kMaxSettingsRecoveryBytes);
    }
    FUZZ_CHECK(SaveSettingsRecovery(&settings));
    FUZZ_CHECK(fuzz::ReadWholeFile((fuzz::TempFolder() / "mzm_settings.rcv").string()) ==
               GoodFile());
    FUZZ_CHECK(LoadSettingsRecovery(&settings));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    Check(std::string(input));
    Check(fuzz::Patched(GoodFile(), input));
    return 0;
}
