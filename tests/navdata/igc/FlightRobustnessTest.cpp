#include "navdata/igc/Flight.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

// Truncated, corrupted and random IGC data through the reader: nothing may crash (the sanitizer
// build watches every read), every fix kept lies on the globe, and times never run backwards.

namespace {

void ExpectSane(const CFlight& flight) {
    double previous = -1.0;
    for (int i = 0; i < flight.GetCount(); ++i) {
        const CFixRecord& f = flight.GetAt(i);
        ASSERT_LE(std::fabs(f.lat), std::numbers::pi / 2);
        ASSERT_LE(std::fabs(f.lon), std::numbers::pi);
        ASSERT_TRUE(std::isfinite(f.time));
        if (f.time >= 0.0) {
            ASSERT_GE(f.time, previous) << i;
            previous = f.time;
        } else {
            ASSERT_EQ(f.time, -1.0);
        }
    }
}

TEST(FlightRobustness, TruncatedAtEveryLength) {
    const std::string whole = test::ReadFileBytes(test::Fixture("igc_midnight.igc"));
    ASSERT_GT(whole.size(), 1000u);
    CFlight flight;
    int error = 0;
    int previousCount = 0;
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const bool ok = flight.LoadData(std::string_view(whole).substr(0, n), 0, error);
        EXPECT_EQ(ok, flight.GetCount() > 0) << n;
        EXPECT_EQ(error, ok ? 0 : CFlight::kErrorEmpty) << n;
        ExpectSane(flight);
        // A longer prefix never loses a whole fix: at most the one being cut is replaced.
        EXPECT_GE(flight.GetCount(), previousCount - 1) << n;
        previousCount = flight.GetCount();
    }
    EXPECT_EQ(previousCount, 40);

    // The same through a file, for a few lengths: the reader does not care where bytes end.
    test::TempDir dir;
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, whole.size() / 2, whole.size() - 3}) {
        test::WriteFileBytes(dir / "cut.igc", whole.substr(0, n));
        flight.Load(dir / "cut.igc", 0, error);
        ExpectSane(flight);
    }
}

TEST(FlightRobustness, CorruptedAndRandomData) {
    const std::string whole = test::ReadFileBytes(test::Fixture("igc_flight.igc"));
    std::mt19937 rng(77031u);
    auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    const std::string special = "BbEHIJAL0123456789NSEWAV-,\"\r\n:\0\xFF";
    CFlight flight;
    int error = 0;
    for (int round = 0; round < 300; ++round) {
        std::string data = whole;
        const int edits = 1 + static_cast<int>(pick(60));
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = pick(data.size());
            switch (pick(4)) {
            case 0:
                data[at] = static_cast<char>(pick(256));
                break;
            case 1:
                data[at] = special[pick(special.size())];
                break;
            case 2:
                data.insert(at, std::string(1 + pick(30), special[pick(special.size())]));
                break;
            default:
                data.erase(at, 1 + pick(20));
                break;
            }
        }
        flight.LoadData(data, 0, error);
        ExpectSane(flight);
    }
    // Random bytes, and random lines that start like records.
    for (int round = 0; round < 300; ++round) {
        std::string data(pick(3000), '\0');
        for (char& c : data) {
            c = pick(2) == 0 ? special[pick(special.size())] : static_cast<char>(pick(256));
        }
        flight.LoadData(data, 0, error);
        ExpectSane(flight);
    }
    // Huge lines and an I record announcing extensions beyond every line.
    std::string huge = "AXXX001\nHFDTE010723\nI99" + std::string(700, '9') + "\nB";
    huge += std::string(100000, 'x') + "\nH" + std::string(100000, 'F') + "\n";
    huge += "B1000004700000N01100000EA0010000100" + std::string(2000, '7') + "\n";
    EXPECT_TRUE(flight.LoadData(huge, 0, error));
    EXPECT_EQ(flight.GetCount(), 1);
    ExpectSane(flight);
}

// The fix array is sized by the records that can hold a fix, and a failed load keeps none: a
// file of bare "B" lines once reserved a record for each of them.
TEST(FlightRobustness, RecordsWithoutAFixReserveNothing) {
    CFlight flight;
    int error = 0;
    std::string bare;
    for (int i = 0; i < 500000; ++i) {
        bare += "B\n";
    }
    // Full-length records that hold no fix are counted, so the reserved array must go too.
    std::string noise;
    for (int i = 0; i < 20000; ++i) {
        noise += "B10000047000 0N01100000EA0010000100\n";
    }
    const std::string good = "B1000004700000N01100000EA0010000100\n";
    for (const std::string* data : {&bare, &noise}) {
        ASSERT_TRUE(flight.LoadData(good, 0, error));
        ASSERT_GT(flight.GetAllocated(), 0);
        EXPECT_FALSE(flight.LoadData(*data, 0, error));
        EXPECT_EQ(error, CFlight::kErrorEmpty);
        EXPECT_EQ(flight.GetCount(), 0);
        EXPECT_EQ(flight.GetAllocated(), 0);
    }
    // Bare records beside real ones do not enlarge the array.
    EXPECT_TRUE(flight.LoadData(bare + good + good + bare, 0, error));
    EXPECT_EQ(flight.GetCount(), 2);
    EXPECT_EQ(flight.GetAllocated(), 2);
}

} // namespace
