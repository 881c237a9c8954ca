#include "drivers/camloglink/CamLogApp.h"

#include "drivers/camloglink/CamLogRig.h"
#include "support/FakeClock.h"
#include "support/FaultSweep.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

// Open, flight list and download with a serial port that fails each of its operations in turn:
// every run ends with a defined code and nothing under the IGC file's name, or (where the link
// tries again: a break, a mode command, a flight block) with the same file as a clean run; the
// same application then downloads the flight cleanly.

namespace {

namespace fs = std::filesystem;

// The codes a failed open, list or download may give.
const std::set<int> kDefined = {-2, -3, -7, -8, -12, -18, -20, -1002, -1003};

struct Outcome {
    int result = 0;
    long operations = 0;
};

Outcome Session(test::CamLogRig& rig, long failAt, const fs::path& igc) {
    rig.fault->FailAt(failAt);
    const long before = rig.fault->Operations();
    Outcome out;
    std::string text;
    out.result = rig.Open();
    if (out.result == 0) {
        out.result = rig.app->FlightList(text);
    }
    if (out.result == 0) {
        out.result = rig.app->ReadFlight("flid=1;file=" + igc.string(), text);
    }
    out.operations = rig.fault->Operations() - before;
    return out;
}

void Load(test::CamLogRig& rig, const std::string& igc) {
    rig.recorder.SetIdentity("ABC123456");
    test::AddFlight(rig.recorder, "AXXX\r\n", 1);
    test::AddFlight(rig.recorder, igc, 0, "Jane Doe", 1024, 7);
}

TEST(CamLogFaultSweep, EveryFailingOperationEndsWithACodeAndNoFile) {
    test::RegSandbox registry;
    test::FakeClock clock;
    test::TempDir dir;
    const std::string igc = test::FixtureIgc().substr(0, 4000) + "\r\n";

    const fs::path cleanIgc = dir / "clean.igc";
    long operations = 0;
    {
        test::CamLogRig rig;
        Load(rig, igc);
        const Outcome clean = Session(rig, 0, cleanIgc);
        ASSERT_EQ(clean.result, 0);
        operations = clean.operations;
    }
    const std::string expected = test::ReadFileBytes(cleanIgc);
    ASSERT_EQ(expected, igc + test::SecurityText(7));
    ASSERT_GT(operations, 40);

    // A run the link got over (no block twice or missing) left the whole file; the same
    // application then downloads again, the port whole.
    const auto makeRig = [&] {
        auto rig = std::make_unique<test::CamLogRig>();
        Load(*rig, igc);
        return rig;
    };
    const long failed =
        test::SweepDownloads(operations, dir.path(), expected, kDefined, makeRig,
                             [](test::CamLogRig& rig, long failAt, const fs::path& file) {
                                 return Session(rig, failAt, file).result;
                             });
    RecordProperty("operations", static_cast<int>(operations));
    RecordProperty("failed", static_cast<int>(failed));
    EXPECT_GT(failed, 0);
}

} // namespace
