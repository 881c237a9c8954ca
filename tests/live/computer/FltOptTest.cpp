#include "live/computer/FltOpt.h"
#include "live/computer/SoaringBegin.h"

#include "ComputerTestSupport.h"
#include "core/geo/Geometry.h"
#include "core/io/BinArchive.h"
#include "live/computer/HistBuf.h"
#include "platform/os/Clock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

using test::At;

// On the equator an offset east or north is a great-circle distance, so routes built from
// offsets have the lengths they were built with.
const GeoPoint kOrigin{0.0, 10.0 * test::kDeg};
constexpr std::uint16_t kStarted = kPlaneFlying | kPlaneFlightStarted;

// A place as the history keeps it (single precision: about 0.1 m).
GeoPoint Stored(const GeoPoint& p) {
    return GeoPoint{static_cast<float>(p.lat), static_cast<float>(p.lon)};
}

// Distances between places kept in single precision agree to this.
constexpr double kSingle = 0.2; // metres

struct Metres {
    double east;
    double north;
};

// The weighted length of route a by great-circle legs, each leg truncated to whole metres as
// the tables count them.
double WeightedLength(const FltOptResult& r, int a) {
    double sum = 0.0;
    for (int i = 0; i <= a; ++i) {
        double d = 0.0;
        double bearing = 0.0;
        DistanceBearing(d, bearing, r.routes[a][i].position, r.routes[a][i + 1].position);
        sum += std::floor(std::floor(d) * CFltOpt::kLegWeights[static_cast<std::size_t>(i)]);
    }
    return sum;
}

class FltOptTest : public ::testing::Test {
protected:
    FltOptTest() { hist.Allocate(CHistBuf::kDefaultCapacity); }

    // One sample a second later than the last, at that place.
    void Add(Metres at, std::uint16_t flags = kStarted) {
        test::Fix s;
        s.SetPosition(test::Offset(kOrigin, at.east, at.north));
        s.time = At(m_seconds++);
        s.flags = flags;
        hist.AddSample(s, false);
    }

    // Flies from corner to corner, one sample every `step` metres (each corner is a sample),
    // the optimiser updated after each sample as the target thread does.
    // With from false the first corner is where the flight already is.
    void Fly(const std::vector<Metres>& corners, double step, bool from = true) {
        if (from) {
            Add(corners.front());
            opt.Update(hist, false);
        }
        for (std::size_t c = 1; c < corners.size(); ++c) {
            const Metres a = corners[c - 1];
            const Metres b = corners[c];
            const double length = std::hypot(b.east - a.east, b.north - a.north);
            const int steps = static_cast<int>(std::ceil(length / step - 1e-9));
            for (int i = 1; i <= steps; ++i) {
                const double f = static_cast<double>(i) / steps;
                Add({a.east + (b.east - a.east) * f, a.north + (b.north - a.north) * f});
                opt.Update(hist, false);
            }
        }
    }

    // A zigzag of `legs` legs of 10 km, north-east and south-east in turn.
    static std::vector<Metres> Zigzag(int legs) {
        std::vector<Metres> corners{{0.0, 0.0}};
        const double d = 10000.0 / std::sqrt(2.0);
        for (int i = 1; i <= legs; ++i) {
            corners.push_back({i * d, (i % 2) * d});
        }
        return corners;
    }

    // Time stands still: no update runs out of its budget unless a test makes it.
    test::FakeClock clock;
    test::LiveSettings settings;
    CHistBuf hist;
    CFltOpt opt;
    double m_seconds = 0.0;
};

TEST_F(FltOptTest, StartsEmpty) {
    const FltOptResult r = opt.Snapshot();
    for (int a = 0; a < CFltOpt::kLegCounts; ++a) {
        EXPECT_EQ(r.totals[static_cast<std::size_t>(a)], 0);
        EXPECT_EQ(opt.GetDistance(a), 0.0);
        EXPECT_EQ(opt.GetWeightedDistance(a), 0);
    }
    EXPECT_EQ(r.lastTime, -1.0);
    EXPECT_DOUBLE_EQ(r.tolerance, 50.0);
    EXPECT_DOUBLE_EQ(r.chordLimit, 500.0);
    EXPECT_EQ(r.budget, 250);
    EXPECT_EQ(opt.GetName(), L"FltOpt");
    EXPECT_EQ(opt.Update(hist, false), 0); // an empty history
}

TEST_F(FltOptTest, AStraightFlightCommitsAtTheChordLimitAndIsOneLeg) {
    // 120 m a sample: the chord passes 500 m at the fifth sample after each commit.
    Fly({{0.0, 0.0}, {30000.0, 0.0}}, 120.0);
    const std::vector<FltOptPoint> track = opt.GetCommittedPoints();
    ASSERT_EQ(track.size(), 51u);
    for (std::size_t i = 1; i < track.size(); ++i) {
        double d = 0.0;
        double bearing = 0.0;
        DistanceBearing(d, bearing, track[i - 1].position, track[i].position);
        EXPECT_NEAR(d, 600.0, kSingle) << i;
    }
    EXPECT_NEAR(opt.GetDistance(0), 30000.0, kSingle);
    EXPECT_NEAR(opt.GetWeightedDistance(0), 30000, 1);
    const FltOptResult r = opt.Snapshot();
    EXPECT_EQ(r.routes[0][0].position, track.front().position);
    EXPECT_EQ(r.routes[0][1].position, Stored(test::Offset(kOrigin, 30000.0, 0.0)));
    // More legs along one line add nothing.
    EXPECT_NEAR(opt.GetDistance(5), 30000.0, 1.0);
}

TEST_F(FltOptTest, ASampleWithin50MetresTakesThePlaceOfThePreviousOne) {
    struct Step {
        double east;
        int newest; // the slot the next sample goes to
    };
    for (const Step& s : {Step{0.0, 1}, Step{100.0, 2}, Step{130.0, 2}, Step{149.0, 2},
                          Step{160.0, 3}, Step{260.0, 4}}) {
        Add({s.east, 0.0});
        opt.Update(hist, false);
        EXPECT_EQ(opt.Snapshot().newest, s.newest) << s.east;
    }
    // 130 and 149 were replaced by 160: the route to 260 goes straight on.
    EXPECT_NEAR(opt.GetDistance(0), 260.0, kSingle);
}

TEST_F(FltOptTest, OutgrowingTheBudgetCoarsensTheWholeTrack) {
    // 251 commits of 600 m: the 251st is one too many for the budget of 250.
    Fly({{0.0, 0.0}, {150000.0, 0.0}}, 120.0);
    FltOptResult r = opt.Snapshot();
    EXPECT_EQ(r.committed, 250);
    EXPECT_DOUBLE_EQ(r.tolerance, 50.0);
    Fly({{150000.0, 0.0}, {150600.0, 0.0}}, 120.0, false);
    r = opt.Snapshot();
    EXPECT_DOUBLE_EQ(r.tolerance, 100.0);
    EXPECT_DOUBLE_EQ(r.chordLimit, 1000.0);
    EXPECT_EQ(r.budget, 333);
    // Simplified again with the new limit: a point every 1200 m, the newest commit kept.
    const std::vector<FltOptPoint> track = opt.GetCommittedPoints();
    EXPECT_EQ(static_cast<std::int32_t>(track.size()), r.committed + 1);
    EXPECT_EQ(track.size(), 127u);
    EXPECT_EQ(track.back().position, Stored(test::Offset(kOrigin, 150600.0, 0.0)));
    EXPECT_NEAR(opt.GetDistance(0), 150600.0, kSingle);
    // And the flight goes on over the coarser track.
    Fly({{150600.0, 0.0}, {160000.0, 0.0}}, 120.0, false);
    EXPECT_NEAR(opt.GetDistance(0), 160000.0, kSingle);
}

TEST_F(FltOptTest, TheFifthLegCountsEightTenthsAndTheSixthSixTenths) {
    Fly(Zigzag(5), 100.0);
    FltOptResult r = opt.Snapshot();
    EXPECT_NEAR(r.totals[4], 48000, 5); // four legs of 10 km + 0.8 x 10 km
    // Four legs do better across one corner: 3 x 10 km + 14.14 km.
    EXPECT_NEAR(r.totals[3], 30000 + 14142, 4);
    EXPECT_NEAR(opt.GetDistance(4), 50000.0, 5.0);

    Fly({Zigzag(5).back(), Zigzag(6).back()}, 100.0, false);
    r = opt.Snapshot();
    EXPECT_NEAR(r.totals[5], 54000, 6); // + 0.6 x 10 km
    EXPECT_NEAR(opt.GetDistance(5), 60000.0, 6.0);
    // The route runs through the zigzag's corners.
    const std::vector<Metres> corners = Zigzag(6);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(r.routes[5][i].position,
                  Stored(test::Offset(kOrigin, corners[i].east, corners[i].north)))
            << i;
        EXPECT_NEAR((r.routes[5][i].time - At(0)) * 86400.0, i * 100.0, 1e-3) << i;
    }
}

TEST_F(FltOptTest, EveryTotalIsTheLengthOfItsOwnRoute) {
    // A wandering flight with loops and turns back: no total may be more than its route.
    double east = 0.0;
    double north = 0.0;
    double course = 0.0;
    std::uint64_t seed = 12345;
    const auto random = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 3000; ++i) {
        course += (random() - 0.5) * (i % 400 < 100 ? 0.9 : 0.15);
        east += std::sin(course) * 60.0;
        north += std::cos(course) * 60.0;
        Add({east, north});
        opt.Update(hist, false);
        if (i % 250 == 0) {
            const FltOptResult r = opt.Snapshot();
            for (int a = 0; a < CFltOpt::kLegCounts; ++a) {
                EXPECT_NEAR(WeightedLength(r, a), r.totals[static_cast<std::size_t>(a)], a + 1.0)
                    << "legs " << a + 1 << " after " << i;
            }
        }
    }
    const FltOptResult r = opt.Snapshot();
    for (int a = 1; a < CFltOpt::kLegCounts; ++a) {
        EXPECT_GE(r.totals[static_cast<std::size_t>(a)], r.totals[static_cast<std::size_t>(a - 1)]);
        // Each route is in time order.
        for (int i = 0; i <= a; ++i) {
            EXPECT_LE(r.routes[a][i].time, r.routes[a][i + 1].time);
        }
    }
}

TEST_F(FltOptTest, LegCountsWithoutARouteGiveZero) {
    EXPECT_EQ(opt.GetDistance(-1), 0.0);
    EXPECT_EQ(opt.GetDistance(6), 0.0);
    EXPECT_EQ(opt.GetWeightedDistance(6), 0);
    Add({0.0, 0.0});
    opt.Update(hist, false);
    // One point is no route.
    EXPECT_EQ(opt.GetDistance(0), 0.0);
    Add({1000.0, 0.0});
    opt.Update(hist, false);
    EXPECT_NEAR(opt.GetDistance(0), 1000.0, kSingle);
    EXPECT_EQ(opt.GetDistance(6), 0.0);
}

TEST_F(FltOptTest, AfterAResetTheHistoryIsTakenFromItsFirstSample) {
    Fly(Zigzag(4), 200.0);
    const FltOptResult before = opt.Snapshot();
    ASSERT_GT(before.totals[3], 39000);
    opt.Reset();
    EXPECT_EQ(opt.GetWeightedDistance(3), 0);
    EXPECT_EQ(opt.Snapshot().lastTime, -1.0);
    // One call takes the whole history (no time passes in between).
    EXPECT_EQ(opt.Update(hist, false), hist.GetCount());
    const FltOptResult after = opt.Snapshot();
    EXPECT_EQ(after.totals, before.totals);
    EXPECT_EQ(after.lastTime, before.lastTime);
    // Nothing new: nothing taken.
    EXPECT_EQ(opt.Update(hist, false), 0);
}

TEST_F(FltOptTest, AHistoryStartedAfreshStartsTheRouteAfresh) {
    Fly({{0.0, 0.0}, {50000.0, 0.0}}, 500.0);
    ASSERT_NEAR(opt.GetDistance(0), 50000.0, 1.0);
    // A new flight: the history begins again (the reset of this store came first, or not at
    // all), 100 km away.
    hist.Clear(0);
    Fly({{0.0, 100000.0}, {0.0, 110000.0}}, 500.0);
    EXPECT_NEAR(opt.GetDistance(0), 10000.0, 1.0);
    EXPECT_NEAR(opt.GetDistance(5), 10000.0, 1.0);
    for (const FltOptPoint& p : opt.GetCommittedPoints()) {
        EXPECT_GE(p.position.lat, test::Offset(kOrigin, 0.0, 99999.0).lat);
    }
}

TEST_F(FltOptTest, SamplesBeforeTheStartOrWithoutAValidFixArePassedOver) {
    // Far away before the start, a jump without a valid fix, then the flight.
    Add({-90000.0, 0.0}, kPlaneFlying);
    Add({0.0, 0.0});
    Add({5000.0, 0.0});
    Add({5000.0, 80000.0}, kStarted | kPlaneNoValidFix);
    Add({10000.0, 0.0});
    EXPECT_EQ(opt.Update(hist, false), 5);
    EXPECT_NEAR(opt.GetDistance(5), 10000.0, kSingle);
    EXPECT_EQ(opt.Snapshot().lastTime, At(4));
}

TEST_F(FltOptTest, TheTowBeforeTheSoaringBeginIsNoPartOfTheRoute) {
    // A tow 20 km to the west, released at the origin; soaring counts from the release.
    struct SoaringBeginReset {
        ~SoaringBeginReset() { SetSoaringBegin(0.0); }
    } reset;
    for (int i = 0; i <= 20; ++i) {
        Add({-20000.0 + i * 1000.0, 0.0});
    }
    const double release = At(m_seconds - 1.0);
    SetSoaringBegin(release);
    EXPECT_TRUE(HasSoaringBegin());
    for (int i = 1; i <= 10; ++i) {
        Add({i * 1000.0, 0.0});
    }
    opt.Update(hist, false);
    EXPECT_NEAR(opt.GetDistance(0), 10000.0, kSingle);
    for (const FltOptPoint& p : opt.GetCommittedPoints()) {
        EXPECT_GE(p.time, release);
    }
    // A value that is no date is none: the whole flight counts again after a reset.
    SetSoaringBegin(std::nan(""));
    EXPECT_FALSE(HasSoaringBegin());
    opt.Reset();
    opt.Update(hist, false);
    EXPECT_NEAR(opt.GetDistance(0), 30000.0, kSingle);
}

TEST_F(FltOptTest, SamplesEarlierThanTheLastOneTakenArePassedOver) {
    // A receiver whose clock jumped back by 100 s for 150 fixes, then on.
    for (int i = 0; i < 100; ++i) {
        Add({i * 100.0, 0.0});
    }
    EXPECT_EQ(opt.Update(hist, false), 100);
    m_seconds -= 100.0;
    for (int i = 0; i < 100; ++i) {
        Add({10000.0, 5000.0 + i * 100.0}); // far to the north, but not after the last taken
    }
    for (int i = 0; i < 100; ++i) {
        Add({10000.0 + i * 100.0, 0.0});
    }
    // Only the samples later than the last one taken: the second hundred.
    EXPECT_EQ(opt.Update(hist, false), 100);
    EXPECT_EQ(opt.Snapshot().lastTime, At(199.0));
    EXPECT_EQ(opt.Update(hist, false), 0);
    EXPECT_NEAR(opt.GetDistance(5), 19900.0, kSingle);
}

TEST_F(FltOptTest, PlacesOffTheGlobeFromARestoredHistoryArePassedOver) {
    // A recovery file of the history as a damaged card may leave it.
    std::vector<HistSample> samples;
    for (const auto& [east, lat] : std::vector<std::pair<double, double>>{
             {0.0, 0.0}, {3000.0, 0.0}, {4000.0, 2.0}, {5000.0, std::nan("")}, {6000.0, 0.0}}) {
        HistSample s;
        s.flags = kStarted;
        s.time = At(samples.size());
        const GeoPoint p = test::Offset(kOrigin, east, 0.0);
        s.latitude = static_cast<float>(lat == 0.0 ? p.lat : lat);
        s.longitude = static_cast<float>(p.lon);
        samples.push_back(s);
    }
    {
        CBinArchive archive;
        ASSERT_TRUE(archive.Open(settings.File("mzm_histbuf.rcv"), true));
        archive.Write32(std::int32_t{100});
        for (const HistSample& s : samples) {
            std::array<std::uint8_t, CHistBuf::kSampleBytes> bytes{};
            CHistBuf::EncodeSample(s, bytes);
            archive.WriteBlob(bytes.data(), CHistBuf::kSampleBytes);
        }
        ASSERT_TRUE(archive.Close());
    }
    ASSERT_TRUE(hist.LoadRecovery());
    ASSERT_EQ(hist.GetCount(), 5);
    EXPECT_EQ(opt.Update(hist, false), 5);
    EXPECT_NEAR(opt.GetDistance(5), 6000.0, 1.0);
}

TEST_F(FltOptTest, EachUpdateWorksAtMost100MillisecondsAndTheNextGoesOn) {
    Fly({{0.0, 0.0}}, 100.0);
    for (int i = 1; i <= 200; ++i) {
        Add({i * 100.0, (i / 40) % 2 * 3000.0});
    }
    // Every look at the clock finds 30 ms more gone.
    std::uint32_t now = 0;
    plat::SetTickSource([&now] { return now += 30; });
    int calls = 0;
    int taken = 0;
    while (taken < 200 && calls < 1000) {
        const int n = opt.Update(hist, false);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
        taken += n;
        ++calls;
    }
    plat::SetTickSource([this] { return clock.Now(); });
    EXPECT_EQ(taken, 200);
    EXPECT_GT(calls, 40);

    // The same as one optimiser that took all at once.
    CFltOpt whole(L"Whole");
    EXPECT_EQ(whole.Update(hist, false), 201);
    EXPECT_EQ(whole.Snapshot().totals, opt.Snapshot().totals);
}

TEST_F(FltOptTest, WithoutAHistoryNothingHappens) {
    EXPECT_EQ(opt.Update(false), 0); // no "HistBuf"
    ScopedGlobal registered(hist);
    Add({0.0, 0.0});
    Add({700.0, 0.0});
    EXPECT_EQ(opt.Update(true), 2);
    EXPECT_NEAR(opt.GetDistance(0), 700.0, kSingle);
}

TEST_F(FltOptTest, TheRecoveryFileIsNeverReadAndOnlyDeleted) {
    EXPECT_FALSE(opt.LoadRecoveryStub());
    const std::filesystem::path file = settings.File("mzm_fltopt.rcv");
    { std::ofstream(file) << "left by an old version"; }
    Fly({{0.0, 0.0}, {1000.0, 0.0}}, 100.0);
    opt.Update(hist, true);
    EXPECT_TRUE(std::filesystem::exists(file)); // never written or read
    EXPECT_TRUE(opt.DeleteRecovery());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(opt.DeleteRecovery()); // gone already
    settings->system.recoverFolder.clear();
    EXPECT_TRUE(opt.DeleteRecovery()); // no folder: nothing to delete
}

} // namespace
