// The per-fix update: the values it derives from one block and the previous history sample,
// the flight state it keeps, the takeoff that starts a new flight, and the order of its steps
// on a real flight.

#include "live/computer/PlaneUpdate.h"

#include "ComputerTestSupport.h"
#include "FlightReplay.h"
#include "core/base/Globals.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/computer/Thermals.h"
#include "live/computer/WindContainer.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneData.h"
#include "navdata/igc/Flight.h"
#include "navdata/igc/Loger.h"
#include "navdata/task/Task.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double U = UnknownValue;
// A place the history's single-precision positions hold exactly, so that distances of half a
// metre from a sample there are what they are.
const GeoPoint kHome{static_cast<float>(47.0 * test::kDeg), static_cast<float>(11.0 * test::kDeg)};

// The values of one block as a reader delivers them; unknown unless set.
struct Block {
    double seconds = 0.0; // since the flight day's noon
    double east = 0.0;    // metres from home
    double north = 0.0;
    int status = kFix3D;
    double gps = U;
    double baro = U;
    double groundSpeed = U;
    double track = U;
    double airspeed = U;
    double heading = U;
    double vario = U;
    std::uint16_t flags = 0;
};

void Fill(CPlaneData& s, const Block& b) {
    s.Reset();
    s.fixStatus = b.status;
    s.time = test::At(b.seconds);
    const GeoPoint at = test::Offset(kHome, b.east, b.north);
    s.latitude = at.lat;
    s.longitude = at.lon;
    s.gpsAltitude = b.gps;
    s.baroAltitude = b.baro;
    s.groundSpeed = b.groundSpeed;
    s.track = b.track;
    s.airspeed = b.airspeed;
    s.heading = b.heading;
    if (!IsUnknown(b.vario)) {
        s.vario[0] = b.vario;
        s.varioCount = 1;
    }
    s.flags = b.flags;
}

// The stores of the chain, registered under their names, with the live settings.
class PlaneUpdateTest : public ::testing::Test {
protected:
    PlaneUpdateTest() {
        settings->system.polar.vstall = 20.0;
        settings->flightProps.altRes = 100.0;
    }

    // Puts the previous fix straight into the history, as the chain left it.
    void Previous(const Block& b, double energyAltitude = U) {
        CPlaneData p;
        Fill(p, b);
        p.energyAltitude = energyAltitude;
        history.AddSample(p, false);
    }
    test::Fix Run(const Block& b, int mode = CReaderThread::kModeSerial) {
        test::Fix s;
        Fill(s, b);
        UpdatePlane(s, mode);
        return s;
    }

    test::LiveSettings settings;
    test::FlightStores stores{1000};
    CHistBuf& history = stores.history;
    CWindContainer& wind = stores.wind;
    CThermals& thermals = stores.thermals;
    CFlightStat& stat = stores.stat;
    CTask& task = stores.task;
};

// One block after one previous sample (or none), and what the chain makes of it.
struct DerivedCase {
    const char* name;
    bool withPrevious;
    Block previous;
    double previousEnergy;
    Block block;
    std::function<void(const CPlaneData&)> check;
};

TEST_F(PlaneUpdateTest, DerivedValuesFromTheBlockAndThePreviousSample) {
    const std::vector<DerivedCase> cases = {
        {"a GPS altitude of exactly 0 holds the previous altitude",
         true,
         {.seconds = 0, .baro = 500.0},
         500.0,
         {.seconds = 1, .gps = 0.0},
         [](const CPlaneData& s) {
             EXPECT_DOUBLE_EQ(s.baroAltitude, 500.0);
             EXPECT_TRUE(s.flags & kPlaneNoBaroAltitude);
         }},
        {"without a previous sample the GPS altitude 0 stays",
         false,
         {},
         U,
         {.seconds = 1, .gps = 0.0},
         [](const CPlaneData& s) { EXPECT_DOUBLE_EQ(s.baroAltitude, 0.0); }},
        {"the GPS altitude stands in for a missing barometric one",
         true,
         {.seconds = 0, .baro = 500.0},
         500.0,
         {.seconds = 1, .gps = 812.0},
         [](const CPlaneData& s) { EXPECT_DOUBLE_EQ(s.baroAltitude, 812.0); }},
        {"a derived ground speed below 1 m/s keeps the previous one, and the track too",
         true,
         {.seconds = 0, .baro = 500.0, .groundSpeed = 7.0, .track = 1.0},
         500.0,
         {.seconds = 1, .north = 0.5, .baro = 500.0},
         [](const CPlaneData& s) {
             EXPECT_NEAR(s.distance, 0.5, 1e-3);
             EXPECT_DOUBLE_EQ(s.groundSpeed, 7.0);
             EXPECT_DOUBLE_EQ(s.track, static_cast<double>(1.0F));
             EXPECT_NEAR(s.stepTime, 1.0, 1e-5); // a second apart as OLE dates
             EXPECT_TRUE(s.flags & kPlaneNoGroundSpeed);
             EXPECT_TRUE(s.flags & kPlaneNoTrack);
         }},
        {"ground speed and track from the step from the previous sample",
         true,
         {.seconds = 0, .baro = 500.0, .groundSpeed = 7.0, .track = 1.0},
         500.0,
         {.seconds = 2, .east = 40.0, .baro = 500.0},
         [](const CPlaneData& s) {
             EXPECT_NEAR(s.groundSpeed, 20.0, 1e-3);
             EXPECT_NEAR(s.track, std::numbers::pi / 2, 1e-4);
         }},
        {"airspeed 30 m/s above a stall speed of 20 m/s lifts the energy altitude",
         false,
         {},
         U,
         {.seconds = 0, .baro = 1000.0, .airspeed = 30.0},
         [](const CPlaneData& s) {
             EXPECT_DOUBLE_EQ(s.energyAltitude, 1005.09683995922528);
             EXPECT_DOUBLE_EQ(s.glideAltitude, 905.09683995922528); // less AltRes
         }},
        {"airspeed 15 m/s below the stall speed adds nothing",
         false,
         {},
         U,
         {.seconds = 0, .baro = 1000.0, .airspeed = 15.0},
         [](const CPlaneData& s) { EXPECT_DOUBLE_EQ(s.energyAltitude, 1000.0); }},
        {"no vario in the data: vario 0 from the energy altitudes",
         true,
         {.seconds = 0, .baro = 1000.0},
         1000.0,
         {.seconds = 2, .baro = 1010.0},
         [](const CPlaneData& s) {
             EXPECT_DOUBLE_EQ(s.energyAltitude, 1010.0);
             EXPECT_NEAR(s.vario[0], 5.0, 1e-5);
             EXPECT_EQ(s.varioCount, 1);
             EXPECT_NEAR(s.altitudeChange, 10.0, 1e-9);
             EXPECT_TRUE(s.flags & kPlaneNoVario);
         }},
        {"a vario from the instrument is kept",
         true,
         {.seconds = 0, .baro = 1000.0},
         1000.0,
         {.seconds = 2, .baro = 1010.0, .vario = 1.5},
         [](const CPlaneData& s) {
             EXPECT_DOUBLE_EQ(s.vario[0], 1.5);
             EXPECT_NEAR(s.altitudeChange, 3.0, 1e-5);
             EXPECT_FALSE(s.flags & kPlaneNoVario);
         }},
        {"a fix with status 2 keeps the previous flags and adds 0x0010",
         true,
         {.seconds = 0,
          .baro = 1000.0,
          .flags = kPlaneFlying | kPlaneCirclingLeft | kPlaneFlightStarted},
         1000.0,
         {.seconds = 1, .status = kFixBad, .baro = 1000.0, .groundSpeed = 30.0},
         [](const CPlaneData& s) {
             EXPECT_EQ(s.flags,
                       kPlaneFlying | kPlaneCirclingLeft | kPlaneFlightStarted | kPlaneNoValidFix);
             // Nothing of the valid-fix steps: no distance, no terrain.
             EXPECT_UNKNOWN(s.distance);
             EXPECT_UNKNOWN(s.terrainElevation);
         }},
        {"every value delivered: no presence flag",
         false,
         {},
         U,
         {.seconds = 0,
          .baro = 1000.0,
          .groundSpeed = 1.0,
          .track = 0.5,
          .airspeed = 2.0,
          .heading = 0.5,
          .vario = 0.1},
         [](const CPlaneData& s) { EXPECT_EQ(s.flags & 0x07F0, 0); }},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        history.Clear(0);
        if (c.withPrevious) {
            Previous(c.previous, c.previousEnergy);
        }
        c.check(Run(c.block));
    }
}

// The history holds p's altitude with the QNH correction and the altitude offset added; a GPS
// altitude of 0 holds that altitude, without adding the corrections a second time.
TEST_F(PlaneUpdateTest, HeldAltitudeGetsTheCorrectionsOnce) {
    settings->qnhCorrection = 100.0;
    settings->altOffset = 20.0;
    const test::Fix first = Run({.seconds = 0, .baro = 500.0});
    EXPECT_DOUBLE_EQ(first.baroAltitude, 620.0);
    EXPECT_DOUBLE_EQ(first.energyAltitude, 500.0); // uncorrected
    EXPECT_DOUBLE_EQ(first.glideAltitude, 520.0);  // corrections in, AltRes out
    for (int k = 1; k <= 3; ++k) {
        const test::Fix held = Run({.seconds = 1.0 * k, .gps = 0.0});
        EXPECT_DOUBLE_EQ(held.baroAltitude, 620.0) << k;
        EXPECT_DOUBLE_EQ(held.energyAltitude, 500.0) << k;
        EXPECT_DOUBLE_EQ(held.vario[0], 0.0) << k;
    }
}

TEST_F(PlaneUpdateTest, TheWindTriangleRunsOnlyWithoutAnAirspeedFromTheInstrument) {
    // A wind from the north of 5 m/s at 1000 m, a glider tracking north at 20 m/s over ground.
    wind.AddMeasurement(0.0, 5.0, 1000.0, test::At(0));
    const test::Fix derived =
        Run({.seconds = 1, .baro = 1000.0, .groundSpeed = 20.0, .track = 0.0});
    EXPECT_DOUBLE_EQ(derived.windSpeed, 5.0);
    EXPECT_NEAR(derived.airspeed, 25.0, 1e-9);
    EXPECT_NEAR(derived.heading, 0.0, 1e-9); // into the wind, along the track

    // Crosswind from the east: the nose points into it.
    wind.Reset();
    wind.AddMeasurement(std::numbers::pi / 2, 5.0, 1000.0, test::At(2));
    const test::Fix crab = Run({.seconds = 3, .baro = 1000.0, .groundSpeed = 20.0, .track = 0.0});
    EXPECT_NEAR(crab.airspeed, std::hypot(20.0, 5.0), 1e-9);
    EXPECT_NEAR(crab.heading, std::atan2(5.0, 20.0), 1e-9);

    const test::Fix measured =
        Run({.seconds = 4, .baro = 1000.0, .groundSpeed = 20.0, .track = 0.0, .airspeed = 26.0});
    EXPECT_DOUBLE_EQ(measured.airspeed, 26.0);
    EXPECT_UNKNOWN(measured.heading);
    EXPECT_TRUE(measured.flags & kPlaneNoHeading);
    EXPECT_FALSE(measured.flags & kPlaneNoAirspeed);
}

// ---- takeoff and landing -------------------------------------------------------------------

// A glider standing at home, then rolling north at 30 m/s: the flight-state detection calls it
// flying after ten moving fixes. One working state, as on the reader thread.
class TakeoffTest : public PlaneUpdateTest {
protected:
    TakeoffTest() {
        settings->system.folderFlights = (settings.Folder() / "Flights").wstring() + L"/";
        settings->loger.enable = true;
        settings->loger.interval = 1.0 / 86400.0;
    }
    // The fixes up to and including the first flying one; returns its time.
    double FlyUntilTakeoff(CPlaneData& s, int mode) {
        for (int i = 0; i < 5; ++i) {
            Step(s, mode, {.seconds = 1.0 * i, .baro = 600.0, .groundSpeed = 0.0, .track = 0.0});
            EXPECT_FALSE(s.flags & kPlaneFlying);
        }
        for (int i = 5; i < 40; ++i) {
            Step(s, mode,
                 {.seconds = 1.0 * i,
                  .north = 30.0 * (i - 4),
                  .baro = 600.0 + i,
                  .groundSpeed = 30.0,
                  .track = 0.0});
            if (s.flags & kPlaneFlying) {
                return s.time;
            }
        }
        ADD_FAILURE() << "no takeoff";
        return U;
    }
    void Step(CPlaneData& s, int mode, const Block& b) {
        CPlaneData raw;
        Fill(raw, b);
        s.CNMEAData::CopyFrom(raw); // the flight memory stays the working state's
        UpdatePlane(s, mode);
    }
    // The flown state of a flight before the takeoff: a wind, a climb, a flown task.
    void FillStores() {
        wind.AddMeasurement(1.0, 4.0, 600.0, test::At(0));
        CPlaneData climb;
        Fill(climb, {.seconds = 0, .baro = 600.0});
        climb.energyAltitude = 600.0;
        thermals.Update(climb);
        thermals.UpdateLast(climb, false);
        task.AddPoint(false);
        task.AddPoint(false);
        task.active = 1;
        task.achievedDist = 5000.0;
    }
    std::vector<std::filesystem::path> Logs() const {
        std::vector<std::filesystem::path> logs;
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(settings.Folder() / "Flights", ec)) {
            logs.push_back(e.path());
        }
        return logs;
    }
};

TEST_F(TakeoffTest, ATakeoffResetsTheFlightStateAndStartsTheLoggerOnlyFromTheSerialSource) {
    struct Case {
        int mode;
        bool logs;
    };
    for (const Case c :
         {Case{CReaderThread::kModeFile, false}, Case{CReaderThread::kModeSimulation, false},
          Case{CReaderThread::kModeSerial, true}}) {
        SCOPED_TRACE(c.mode);
        CLoger loger;
        ScopedGlobal registered(loger);
        CZelHardware hardware; // the instrument the log names
        ScopedGlobal registeredHardware(hardware);
        hardware.SetSelected(6);
        history.Clear(0);
        stat.ResetReference();
        stat.Reset();
        CPlaneData s;
        FillStores();
        ASSERT_GT(thermals.GetCount(), 0);
        const double takeoff = FlyUntilTakeoff(s, c.mode);

        // The new flight begins with the takeoff fix.
        ASSERT_EQ(history.GetCount(), 1);
        EXPECT_EQ(history.GetLast()->time, takeoff);
        EXPECT_TRUE(history.GetLast()->flags & kPlaneFlying);
        EXPECT_FALSE(wind.GetLastWind().IsKnown());
        EXPECT_UNKNOWN(wind.GetLayerForAltitude(600.0).speed);
        EXPECT_EQ(thermals.GetCount(), 0);
        EXPECT_EQ(stat.GetState().startTime, -1.0);
        EXPECT_TRUE(stat.GetState().firstFix);
        EXPECT_EQ(task.active, 0);
        EXPECT_EQ(task.achievedDist, 0.0);

        EXPECT_EQ(loger.IsOpen(), c.logs);
        if (c.logs) {
            // The log began before the history was emptied: it replays the ground fixes.
            ASSERT_EQ(Logs().size(), 1u);
            std::ifstream in(Logs().front());
            std::string line;
            int records = 0;
            bool named = false;
            bool declared = false;
            while (std::getline(in, line)) {
                records += !line.empty() && line[0] == 'B';
                named = named || line.rfind("HFGPS:Volkslogger", 0) == 0;
                declared = declared || line.rfind("LZMMTSK", 0) == 0;
            }
            EXPECT_GT(records, 5);
            EXPECT_TRUE(named);
            EXPECT_TRUE(declared); // the flown task, taken before its flown state was cleared
            // A landing closes it: slow fixes until the detection calls it on the ground.
            for (int i = 0; i < 60 && (s.flags & kPlaneFlying); ++i) {
                Step(s, c.mode,
                     {.seconds = 100.0 + i,
                      .north = 2000.0,
                      .baro = 600.0,
                      .groundSpeed = 0.0,
                      .track = 0.0});
            }
            EXPECT_FALSE(s.flags & kPlaneFlying);
            EXPECT_FALSE(loger.IsOpen());
        } else {
            EXPECT_TRUE(Logs().empty());
        }
        task.SetCapacity(0);
    }
}

// ---- a real flight -------------------------------------------------------------------------

// The order of the steps as the stores show it on a replayed flight, with a QNH correction.
TEST(PlaneUpdateOrder, OnAReplayedFlightTheStepsFollowTheirOrder) {
    test::LiveSettings settings;
    settings->system.wind1 = true;
    settings->system.wind2 = true;
    settings->system.wind3 = true;
    settings->qnhCorrection = 100.0;
    settings->system.recoverFolder.clear(); // no recovery files: they play no part here
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(flight.Load(test::Fixture("fltopt_local_45km.igc"), 0, error)) << error;
    test::FlightReplay replay;
    CPlaneData state(L"ReaderThreadState");
    int takeoffIndex = -1;
    std::vector<double> recorded; // the barometric altitude of each fix as recorded
    for (int i = 0; i < flight.GetCount(); ++i) {
        test::StateFromFix(flight.GetAt(i), state);
        recorded.push_back(state.baroAltitude);
        const int before = replay.takeOffs;
        replay.Fix(state);
        if (replay.takeOffs != before) {
            takeoffIndex = i;
        }
    }
    ASSERT_EQ(replay.takeOffs, 1);
    const FlightStatState stat = replay.stat.GetState();
    ASSERT_TRUE(stat.HasStarted());

    // Takeoff (12) before the history (14): the new history begins with the takeoff fix,
    // the fix after the last one on the ground.
    HistSample first;
    ASSERT_TRUE(replay.history.GetSample(0, first));
    EXPECT_EQ(first.time, flight.GetAt(takeoffIndex).time);
    EXPECT_TRUE(first.flags & kPlaneFlying);
    EXPECT_EQ(stat.takeOffTime, flight.GetAt(takeoffIndex - 1).time);

    // QNH (11) after the statistics (10): the take-off site is the recorded altitude of the
    // ground, while the history holds the corrected altitudes.
    const double ground = recorded[static_cast<std::size_t>(takeoffIndex - 1)];
    ASSERT_FALSE(IsUnknown(ground));
    EXPECT_NEAR(stat.referenceAltitude, ground, 20.0);
    int compared = 0;
    for (std::int32_t i = 0; i < replay.history.GetCount(); i += 97) {
        HistSample s;
        ASSERT_TRUE(replay.history.GetSample(i, s));
        const std::size_t k = static_cast<std::size_t>(takeoffIndex + i);
        ASSERT_EQ(s.time, flight.GetAt(static_cast<int>(k)).time) << i;
        if (IsUnknown(recorded[k])) {
            continue;
        }
        EXPECT_NEAR(s.altitude, recorded[k] + 100.0, 1e-3) << i;
        // The energy altitude was taken before the correction.
        EXPECT_GE(s.energyAltitude, recorded[k] - 1e-3) << i;
        EXPECT_LT(s.energyAltitude, s.altitude) << i;
        ++compared;
    }
    EXPECT_GT(compared, 10);

    // The start time (10) before flag 0x0008 and the thermals (13): FlightReplayTest checks
    // both on this flight.

    // The wind estimation (9) after the flight state (8): it measured while flying.
    EXPECT_TRUE(replay.wind.GetLastWind().IsKnown());
}

} // namespace
