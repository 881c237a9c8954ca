// The IGC logger's continuation record "mzm_loger.rcv" as a crash, a damaged card or another
// program leaves it. The logger continues a log only when the record names a regular file of
// the flights folder with one of its own names whose bytes have the record's digest; it then
// goes on writing it and signs it soundly. Any other record is refused (and removed), the
// pilot is told, and no file but the named log is ever opened, changed or made.
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "navdata/igc/IgcSecurity.h"
#include "navdata/igc/Loger.h"
#include "navdata/igc/LogerResume.h"
#include "platform/os/File.h"
#include "support/FuzzInput.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The log the records may name, as the seeds name it: "Flights/535XZMM1.igc", relative to the
// fuzzer's folder, which is the working folder while an input runs. (libFuzzer reads its
// inputs and writes its findings relative to the folder it was started in, so that one is put
// back after every input.)
constexpr std::string_view kLog = "AZMM000FLIGHT:1\r\nHFDTE050305\r\n";

class InFuzzFolder {
public:
    InFuzzFolder() : m_home(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_home < 0 || ::chdir(fuzz::TempFolder().c_str()) != 0) {
            fuzz::Fail("cannot enter the temporary folder", __FILE__, __LINE__);
        }
    }
    ~InFuzzFolder() {
        if (::fchdir(m_home) != 0) {
            fuzz::Fail("cannot go back to the starting folder", __FILE__, __LINE__);
        }
        ::close(m_home);
    }
    InFuzzFolder(const InFuzzFolder&) = delete;
    InFuzzFolder& operator=(const InFuzzFolder&) = delete;

private:
    int m_home;
};

struct LiveSettings {
    LiveSettings() {
        InFuzzFolder inside;
        fs::create_directories("Flights");
        fs::create_directories("Recover");
        fs::create_directories("Other");
        settings.system.folderFlights = L"Flights/";
        settings.system.recoverFolder = L"Recover/";
        settings.loger.enable = true;
    }

    CSettings settings{L"Settings"};
    ScopedGlobal registered{settings};
};

bool OnlyKnownFiles() {
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        const std::string p = entry.path().lexically_normal().string();
        if (p != "Flights" && p != "Recover" && p != "Other" && p != "Flights/535XZMM1.igc" &&
            p != "Other/535XZMM1.igc" && p != "Recover/mzm_loger.rcv") {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LiveSettings live;
    const InFuzzFolder inside;
    const std::string_view bytes = fuzz::Bytes(data, size);
    FUZZ_CHECK(plat::WriteFileAtomic("Flights/535XZMM1.igc", std::string(kLog)));
    FUZZ_CHECK(plat::WriteFileAtomic("Other/535XZMM1.igc", std::string(kLog)));
    FUZZ_CHECK(plat::WriteFileAtomic("Recover/mzm_loger.rcv", std::string(bytes)));
    live.settings.openLogPath.clear();

    CLoger loger;
    if (!loger.IsOpen()) {
        FUZZ_CHECK(loger.GetNotice().id == CLoger::kNoticeResume);
        FUZZ_CHECK(!fs::exists("Recover/mzm_loger.rcv"));
        FUZZ_CHECK(live.settings.openLogPath.empty());
    } else {
        FUZZ_CHECK(live.settings.openLogPath == L"Flights/535XZMM1.igc");
        LogerFix fix;
        fix.time = 38416.5;
        fix.latitude = 0.8;
        fix.longitude = 0.1;
        loger.LogFix(fix);
        loger.Stop();
        std::string log;
        FUZZ_CHECK(plat::ReadWholeFile("Flights/535XZMM1.igc", log));
        // What was kept of the log (all of it, or what its record vouched for), then the new
        // record and the seal.
        const std::size_t kept = log.find("\r\nB");
        FUZZ_CHECK(kept != std::string::npos);
        FUZZ_CHECK(kLog.substr(0, kept + 2) == std::string_view(log).substr(0, kept + 2));
        FUZZ_CHECK(VerifyIgcSeal(log, IgcSecurityKey::BuiltIn()).check == IgcSealCheck::Valid);
    }
    std::string other;
    FUZZ_CHECK(plat::ReadWholeFile("Other/535XZMM1.igc", other) && other == kLog);
    FUZZ_CHECK(OnlyKnownFiles());
    return 0;
}
