#include "AirspaceSamples.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceWarningSound.h"
#include "platform/os/Clock.h"
#include "support/FakeClock.h"
#include "support/SteppingClock.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace test::zmb;

// An OLE date of a summer afternoon.
constexpr double kNow = 45123.6;
constexpr double kDegree = std::numbers::pi / 180.0;

// Counts the warning sounds the scan plays.
class CountingSound : public AirspaceWarningSound {
public:
    void Play(const CSettings& settings) override {
        EXPECT_EQ(settings.GetName(), L"Settings");
        ++plays;
    }
    std::atomic<int> plays{0};
};

// Metres of one unit of the samples' scale north-south and east-west at their latitude.
double UnitNorth() {
    return static_cast<double>(kScale) * EarthRadius;
}
double UnitEast() {
    return UnitNorth() * std::cos(Lat(0));
}

class AirspaceWarnings : public ::testing::Test {
protected:
    void SetUp() override {
        WarnOfEverything(settings.warnings);
        settings.qnhCorrection = 0.0;
    }

    void Open(const std::vector<Airspace>& list) { OpenList(store, dir, list, "warn.zmb"); }
    void OpenSamples() { OpenOk(store, WriteSamples(dir)); }

    // An aircraft at a position in units from the samples' origin, flying along a track
    // (degrees) at a speed (m/s; unknown: standing still in the prediction).
    static std::unique_ptr<CPlaneData> Plane(double x, double y, double altitude,
                                             double speed = UnknownValue,
                                             double trackDegrees = 0.0) {
        auto plane = std::make_unique<CPlaneData>();
        plane->time = kNow;
        plane->longitude = Lon(0) + x * static_cast<double>(kScale);
        plane->latitude = Lat(0) + y * static_cast<double>(kScale);
        plane->baroAltitude = altitude;
        plane->groundSpeed = speed;
        plane->track = IsUnknown(speed) ? UnknownValue : trackDegrees * kDegree;
        return plane;
    }

    std::int32_t Word(int index) const { return store.GetDeactivation(store.GetRecord(index)); }

    // A sweep stops after its time slice; a stopped clock keeps a loaded machine from cutting a
    // sweep of the few samples short (the tests of the slices step the ticks themselves).
    test::FakeClock clock;
    test::TempDir dir;
    CSettings settings{L"Settings"};
    ScopedGlobal registered{settings};
    CountingSound sound;
    ScopedInstall<AirspaceWarningSound> installed{sound};
    CAirspaceContainer store{L"TestAirspace"};
};

// A flight straight towards the square (ground to 1000 m MSL) from 12 km south of it, one fix
// a second at 40 m/s: marked with one sound as soon as the path two minutes ahead reaches the
// outline, reported from 500 m off its edge on, forgotten once the aircraft is inside.
TEST_F(AirspaceWarnings, AFlightIntoAnAirspaceIsWarnedOfAndReported) {
    OpenSamples();
    const double speed = 40.0;
    const double edge = Lat(0);                           // the square's south edge
    const double startLat = edge - 12000.0 / EarthRadius; // 12 km south of it
    int firstMarked = -1;
    int firstReported = -1;
    int lastReported = -1;
    int firstInside = -1;
    for (int second = 0; second < 330; ++second) {
        auto plane = Plane(500.0, 0.0, 600.0, speed, 0.0);
        plane->time = kNow + second / 86400.0;
        plane->latitude = startLat + second * speed / EarthRadius;
        const double toEdge = (edge - plane->latitude) * EarthRadius; // metres, < 0 inside
        const int result = store.CheckWarnings(*plane);
        const bool marked = Word(kSquare) < 0;
        if (marked && firstMarked < 0) {
            firstMarked = second;
            // The path (120 s at 40 m/s) reaches the edge only now.
            EXPECT_LE(toEdge, 4800.0 + 1.0);
            EXPECT_GT(toEdge, 4800.0 - speed - 1.0);
            EXPECT_EQ(Word(kSquare), -CAirspaceContainer::AirspaceClock(plane->time));
        }
        if (result >= 0) {
            EXPECT_EQ(result, kSquare);
            EXPECT_TRUE(marked);
            EXPECT_LT(toEdge, 500.0 + 1.0) << second;
            EXPECT_GT(toEdge, 0.0);
            firstReported = firstReported < 0 ? second : firstReported;
            lastReported = second;
        } else if (toEdge > 0.0 && toEdge < 499.0) {
            ADD_FAILURE() << "not reported " << toEdge << " m before the edge";
        }
        if (toEdge < -50.0) {
            // Inside: never warned of, its mark gone.
            EXPECT_EQ(result, -1);
            EXPECT_FALSE(marked);
            firstInside = firstInside < 0 ? second : firstInside;
        }
        if (marked || toEdge < 0.0) {
            // Examined with its outline, the nearest airspace (before, it lay outside the
            // search box around the path).
            EXPECT_EQ(store.GetNearest().record, store.GetRecord(kSquare));
        }
        EXPECT_EQ(store.GetMarkedCount(), marked ? 1 : 0);
    }
    EXPECT_GT(firstMarked, 0);
    EXPECT_GT(firstReported, firstMarked + 100);
    EXPECT_GE(lastReported, firstReported + 10); // 500 m at 40 m/s
    EXPECT_GT(firstInside, lastReported);
    EXPECT_EQ(sound.plays.load(), 1);
    // The band spans both altitudes with the margin; the prediction is two minutes ahead.
    EXPECT_DOUBLE_EQ(store.GetWarnBandBottom(), 500.0);
    EXPECT_DOUBLE_EQ(store.GetWarnBandTop(), 700.0);
    EXPECT_NEAR((store.PredictedState().latitude - (startLat + 329 * speed / EarthRadius)) *
                    EarthRadius,
                4800.0, 1.0);
}

TEST_F(AirspaceWarnings, SwitchedOffNothingChanges) {
    OpenSamples();
    ASSERT_TRUE(store.MarkRecord(store.GetRecord(kOpen), 1000));
    settings.warnings.airspaceShowWarnings = false;
    const auto near = Plane(-50.0, 500.0, 600.0, 20.0, 90.0); // 200 m west of the square
    EXPECT_EQ(store.CheckWarnings(*near), -1);
    EXPECT_EQ(Word(kSquare), 0);
    EXPECT_EQ(Word(kOpen), -1000);
    EXPECT_EQ(store.GetScanPosition(), 0u);
    EXPECT_UNKNOWN(store.GetWarnBandBottom());
    EXPECT_EQ(sound.plays.load(), 0);

    // Without settings, without a position or without a file, likewise.
    settings.warnings.airspaceShowWarnings = true;
    {
        const auto lost = Plane(-50.0, 500.0, 600.0, 20.0, 90.0);
        lost->latitude = UnknownValue;
        EXPECT_EQ(store.CheckWarnings(*lost), -1);
        EXPECT_EQ(Word(kSquare), 0);
        EXPECT_EQ(Word(kOpen), -1000);
    }
    UnregisterGlobal(settings);
    EXPECT_EQ(store.CheckWarnings(*near), -1);
    EXPECT_EQ(Word(kSquare), 0);
    RegisterGlobal(settings);
    store.Close();
    EXPECT_EQ(store.CheckWarnings(*near), -1);
}

// 300 m from the outline with a warning distance of 500 m: marked with one sound, but only
// reported when the path crosses the outline; reported again while that lasts, no new sound.
TEST_F(AirspaceWarnings, NearIsMarkedCrossingIsReported) {
    OpenSamples();
    const double x = -300.0 / UnitEast(); // 300 m west of the square's west edge
    EXPECT_EQ(store.CheckWarnings(*Plane(x, 500.0, 600.0)), -1); // standing: no path
    EXPECT_LT(Word(kSquare), 0);
    EXPECT_EQ(sound.plays.load(), 1);
    EXPECT_NEAR(store.GetNearest().distance, 300.0, 5.0);
    EXPECT_EQ(store.CheckWarnings(*Plane(x, 500.0, 600.0, 20.0, 270.0)), -1); // flying away
    EXPECT_LT(Word(kSquare), 0);

    const auto towards = Plane(x, 500.0, 600.0, 10.0, 90.0); // 1200 m east in 2 minutes
    EXPECT_EQ(store.CheckWarnings(*towards), kSquare);
    EXPECT_EQ(store.GetScanPosition(), static_cast<std::uint32_t>(kSquare));
    EXPECT_EQ(store.CheckWarnings(*towards), kSquare);
    EXPECT_EQ(store.CheckWarnings(*towards), kSquare);
    EXPECT_EQ(sound.plays.load(), 1);
    EXPECT_EQ(store.GetMarkedCount(), 1);

    // Far away the mark ends: a record marked outside the search box is still examined.
    EXPECT_EQ(store.CheckWarnings(*Plane(-30000.0, 500.0, 600.0)), -1);
    EXPECT_EQ(Word(kSquare), 0);
    EXPECT_EQ(store.GetMarkedCount(), 0);

    // Deactivated by the user, no warning at all.
    store.SetDeactivation(store.GetRecord(kSquare), 600, kNow);
    EXPECT_EQ(store.CheckWarnings(*towards), -1);
    EXPECT_EQ(Word(kSquare), CAirspaceContainer::AirspaceClock(kNow) + 600);
    EXPECT_EQ(sound.plays.load(), 1);
}

TEST_F(AirspaceWarnings, InsideIsNeverWarnedAndLosesItsMark) {
    OpenSamples();
    ASSERT_TRUE(store.MarkRecord(store.GetRecord(kSquare), 1000));
    const auto inside = Plane(500.0, 500.0, 600.0, 40.0, 90.0); // leaving eastwards
    EXPECT_EQ(store.CheckWarnings(*inside), -1);
    EXPECT_EQ(Word(kSquare), 0);
    EXPECT_EQ(store.GetMarkedCount(), 0);
    EXPECT_EQ(store.GetNearest().record, store.GetRecord(kSquare));
    EXPECT_EQ(sound.plays.load(), 0);
}

// A deactivation that has run out ends when the sweep reaches it, and the record is examined
// in the same step; one still running is left alone.
TEST_F(AirspaceWarnings, ExpiredDeactivationsEndAndAreExaminedAtOnce) {
    OpenSamples();
    const std::int32_t now = CAirspaceContainer::AirspaceClock(kNow);
    store.SetDeactivation(store.GetRecord(kSquare), 60, kNow - 3600.0 / 86400.0); // ran out
    store.SetDeactivation(store.GetRecord(kOpen), 60, kNow);                      // still runs
    store.SetDeactivation(store.GetRecord(kNotch), kDeactivatedToday, kNow);
    ASSERT_EQ(Word(kSquare), now - 3600 + 60);
    // 300 m east of the square.
    const auto east = Plane(1000.0 + 300.0 / UnitEast(), 500.0, 600.0);
    EXPECT_EQ(store.CheckWarnings(*east), -1);
    EXPECT_EQ(Word(kSquare), -now); // reset and marked in one step
    EXPECT_EQ(Word(kOpen), now + 60);
    EXPECT_EQ(Word(kNotch), kDeactivatedToday);
    EXPECT_EQ(sound.plays.load(), 1);
}

TEST_F(AirspaceWarnings, KindsSwitchedOffLoseTheirMarks) {
    OpenSamples();
    const auto near = Plane(-300.0 / UnitEast(), 500.0, 600.0);
    EXPECT_EQ(store.CheckWarnings(*near), -1);
    ASSERT_LT(Word(kSquare), 0);
    // The square is class D, a CTR: the class decides (index 3).
    settings.warnings.asWarnings[6] = 0; // CTR: not its switch
    EXPECT_EQ(store.CheckWarnings(*near), -1);
    EXPECT_LT(Word(kSquare), 0);
    settings.warnings.asWarnings[3] = 0; // class D
    EXPECT_FALSE(store.IsWarnType(store.GetRecord(kSquare)));
    EXPECT_EQ(store.CheckWarnings(*near), -1);
    EXPECT_EQ(Word(kSquare), 0);
    EXPECT_EQ(sound.plays.load(), 1);
}

// The band against the limits: an upper limit of 1000 m MSL is passed over while the band's
// bottom is above it and examined when the bottom is exactly at it; flight levels compare
// with the band turned into standard-pressure altitudes.
TEST_F(AirspaceWarnings, TheAltitudeBandAgainstTheLimits) {
    OpenSamples();
    const double x = -300.0 / UnitEast();
    EXPECT_EQ(store.CheckWarnings(*Plane(x, 500.0, 1100.5)), -1); // band 1000.5 .. 1200.5
    EXPECT_EQ(Word(kSquare), 0);
    EXPECT_EQ(store.CheckWarnings(*Plane(x, 500.0, 1100.0)), -1); // band 1000 .. 1200
    EXPECT_LT(Word(kSquare), 0);

    // The open square: 500 m MSL to FL95 (2896 m standard pressure).
    const AirspaceRecord* open = store.GetRecord(kOpen);
    settings.qnhCorrection = 0.0;
    store.SetWarnBand(2996.0, 3200.0);
    EXPECT_FALSE(store.IsWarnType(open));
    store.SetWarnBand(2896.0, 3200.0);
    EXPECT_TRUE(store.IsWarnType(open));
    settings.qnhCorrection = 100.0; // the band bottom 2996 is 2896 on the standard pressure
    store.SetWarnBand(2996.0, 3200.0);
    EXPECT_TRUE(store.IsWarnType(open));
    store.SetWarnBand(3000.0, 3200.0);
    EXPECT_FALSE(store.IsWarnType(open));
    store.SetWarnBand(0.0, 499.0); // below the lower limit
    EXPECT_FALSE(store.IsWarnType(open));
    store.SetWarnBand(0.0, 500.0);
    EXPECT_TRUE(store.IsWarnType(open));
}

// With no altitude at all no airspace can be ruled out by its limits.
TEST_F(AirspaceWarnings, NoAltitudeRulesNothingOut) {
    std::vector<Airspace> list = {
        MakeAirspace(0, 0, Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true), "HIGH")};
    list[0].lower = 3000;
    list[0].upper = 4000;
    Open(list);
    auto plane = Plane(-300.0 / UnitEast(), 500.0, UnknownValue);
    EXPECT_EQ(store.CheckWarnings(*plane), -1);
    EXPECT_LT(Word(0), 0);
    EXPECT_EQ(store.GetWarnBandBottom(), -CAirspaceContainer::kNoLimit);
    // The GPS altitude stands in for a missing barometric one.
    plane->gpsAltitude = 1000.0;
    EXPECT_EQ(store.CheckWarnings(*plane), -1);
    EXPECT_EQ(Word(0), 0);
    EXPECT_DOUBLE_EQ(store.GetWarnBandTop(), 1100.0);
}

// The search box reaches the warning distance east and west too: an airspace 400 m east is
// found with a warning distance of 500 m, although 500 m of latitude are less than 500 m of
// longitude away at 47.5 N.
TEST_F(AirspaceWarnings, TheSearchBoxReachesTheWarningDistanceEastAndWest) {
    OpenSamples();
    const double x = -400.0 / UnitEast();
    EXPECT_EQ(store.CheckWarnings(*Plane(x, 500.0, 600.0)), -1);
    EXPECT_LT(Word(kSquare), 0);
    EXPECT_NEAR(store.GetNearest().distance, 400.0, 5.0);
}

// A large file is swept over several calls, each within its slice; the nearest airspace is
// forgotten only when a new sweep starts at the first record.
TEST_F(AirspaceWarnings, ALargeFileIsSweptOverSeveralCalls) {
    std::vector<Airspace> list;
    for (int i = 0; i < 5000; ++i) {
        list.push_back(MakeAirspace((i % 100) * 1500, (i / 100) * 1500,
                                    Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true),
                                    "A" + std::to_string(i)));
    }
    Open(list);
    settings.warnings.asWarnMeDis = 1e6; // everything in the box
    // Each reading of the clock one millisecond later: 54 records per call.
    const test::SteppingClock ticks(1, 1);
    // Near record 10 ((10 x 1500, 0) .. +1000), 200 m south of it.
    const auto nearTen = Plane(15500.0, -200.0 / UnitNorth(), 600.0);
    EXPECT_EQ(store.CheckWarnings(*nearTen), -1);
    EXPECT_EQ(store.GetScanPosition(), 54u);
    EXPECT_EQ(store.GetNearest().record, store.GetRecord(10));
    // Now near record 20, but the sweep goes on with records 54 .. 107: the nearest stays.
    const auto nearTwenty = Plane(30500.0, -200.0 / UnitNorth(), 600.0);
    EXPECT_EQ(store.CheckWarnings(*nearTwenty), -1);
    EXPECT_EQ(store.GetScanPosition(), 108u);
    EXPECT_EQ(store.GetNearest().record, store.GetRecord(10));
    int calls = 2;
    while (store.GetScanPosition() < 5000u && calls < 200) {
        store.CheckWarnings(*nearTwenty);
        ++calls;
    }
    EXPECT_EQ(calls, (5000 + 53) / 54);
    // A new sweep: the nearest is found again.
    EXPECT_EQ(store.CheckWarnings(*nearTwenty), -1);
    EXPECT_EQ(store.GetScanPosition(), 54u);
    EXPECT_EQ(store.GetNearest().record, store.GetRecord(20));
    // Every record lies within the warning distance: all were marked on the way.
    EXPECT_GT(store.GetMarkedCount(), 4900);
}

// Record indexes beyond 65535 are reached: the scan position is 32 bits wide.
TEST_F(AirspaceWarnings, RecordsBeyondSixtyFiveThousandAreWarnedOf) {
    constexpr int kCount = 70000;
    std::vector<Airspace> list(
        kCount - 1, MakeAirspace(-40000, -40000, Outline({{0, 0}, {10, 0}, {10, 10}}, true), ""));
    list.push_back(
        MakeAirspace(0, 0, Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true), "LAST"));
    Open(list);
    ASSERT_EQ(store.GetCount(), kCount);
    // 54 records per call: the sweep reaches the last record after some 1300 calls, with its
    // position held between calls beyond 65535.
    const test::SteppingClock ticks(1, 1);
    const auto towards = Plane(-300.0 / UnitEast(), 500.0, 600.0, 10.0, 90.0);
    int calls = 0;
    int result = -1;
    std::uint32_t highest = 0;
    while (result < 0 && calls < 2000) {
        result = store.CheckWarnings(*towards);
        highest = std::max(highest, store.GetScanPosition());
        ++calls;
    }
    EXPECT_EQ(result, kCount - 1);
    EXPECT_EQ(calls, (kCount + 53) / 54);
    EXPECT_GT(highest, 65535u);
    EXPECT_LT(Word(kCount - 1), 0);
    EXPECT_EQ(store.GetScanPosition(), static_cast<std::uint32_t>(kCount - 1));
    EXPECT_EQ(store.CheckWarnings(*towards), kCount - 1);
    EXPECT_EQ(sound.plays.load(), 1);
}

// A file with no records (an empty file, or a header that counts none) has nothing to scan.
TEST_F(AirspaceWarnings, FilesWithoutRecordsScanNothing) {
    const auto plane = Plane(0.0, 0.0, 600.0, 40.0, 0.0);
    Open({});
    ASSERT_TRUE(store.IsOpen());
    ASSERT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.CheckWarnings(*plane), -1);
    EXPECT_EQ(store.CheckWarnings(*plane), -1);

    const auto empty = dir / "empty.zmb";
    test::WriteFileBytes(empty, "");
    OpenOk(store, empty);
    EXPECT_EQ(store.CheckWarnings(*plane), -1);
    EXPECT_EQ(store.GetScanPosition(), 0u);
}

} // namespace
