#include "drivers/filserlink/FilserApp.h"

#include "drivers/filserlink/FilserRecorder.h"
#include "support/FakeClock.h"
#include "support/FaultSweep.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/LxEmulator.h"
#include "support/emulators/ModelDriverPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

// Open, flight list and download with a serial port that fails each of its operations in turn:
// every run ends with a defined code and nothing under the IGC file's name, or (where the link
// tries a command again) with the same file as a clean run; the same session then downloads
// the flight cleanly.

namespace {

namespace fs = std::filesystem;

// The codes a failed open, list or download may give.
const std::set<int> kDefined = {-1, -2, -3, -4, -5, -7, -8, -9, -12, -13, -14, -1000, -1002, -1003};

struct Rig {
    explicit Rig(const test::RecorderFlight& flight) {
        test::LoadFlight(recorder, flight);
        auto port = std::make_unique<test::FaultDriverPort>(model);
        fault = port.get();
        app = std::make_unique<lx::CFilserApp>(std::move(port));
    }
    test::LxEmulator recorder;
    test::ModelDriverPort model{recorder};
    test::FaultDriverPort* fault = nullptr;
    std::unique_ptr<lx::CFilserApp> app;
};

struct Outcome {
    int result = 0;
    long operations = 0;
};

// One session with the n-th port operation failing (0: none). The keep-alive thread stays out
// of it, so the port's operations are the exports' own and count the same in every run.
Outcome Session(Rig& rig, long failAt, const fs::path& igc) {
    lx::CLxLink::Transfer hold(rig.app->Link());
    rig.fault->FailAt(failAt);
    Outcome out;
    std::string text;
    out.result = rig.app->Open(L"intf=COM1:;param=19200bps");
    if (out.result == 0) {
        out.result = rig.app->FlightList(text);
    }
    if (out.result == 0) {
        out.result = rig.app->ReadFlight("flid=1;file=" + igc.string(), text);
    }
    out.operations = rig.fault->Operations();
    return out;
}

TEST(FilserFaultSweep, EveryFailingOperationEndsWithACodeAndNoFile) {
    test::RegSandbox registry;
    test::FakeClock clock;
    test::TempDir dir;
    const test::RecorderFlight flight = test::FixtureFlight();

    const fs::path cleanIgc = dir / "clean.igc";
    long operations = 0;
    {
        Rig rig(flight);
        const Outcome clean = Session(rig, 0, cleanIgc);
        ASSERT_EQ(clean.result, 0);
        operations = clean.operations;
    }
    const std::string expected = test::ReadFileBytes(cleanIgc);
    ASSERT_FALSE(expected.empty());
    ASSERT_GT(operations, 20);

    // A run the link got over (a lost probe byte, a block read twice) left the whole file;
    // the same session then downloads again, the port whole.
    const long failed = test::SweepDownloads(
        operations, dir.path(), expected, kDefined, [&] { return std::make_unique<Rig>(flight); },
        [](Rig& rig, long failAt, const fs::path& igc) {
            return Session(rig, failAt, igc).result;
        });
    RecordProperty("operations", static_cast<int>(operations));
    RecordProperty("failed", static_cast<int>(failed));
    // Failures the link does not retry (the port's open, a flight record) do end runs.
    EXPECT_GT(failed, 0);
}

} // namespace
