// The flight optimisation keeps the distances between its points from fix to fix; these
// tests hold it to the plain rules, where every table is computed afresh from the points
// each time: on made-up flights of every shape and on the public flights of FlightReplayTest,
// after every fix, the totals, the routes, the simplified track and its limits are the very
// same.

#include "live/computer/FltOpt.h"

#include "ComputerTestSupport.h"
#include "FlightReplay.h"
#include "core/geo/Geometry.h"
#include "live/computer/HistBuf.h"
#include "live/computer/SoaringBegin.h"
#include "navdata/igc/Flight.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// The optimisation by its rules alone: each time a point's tables are computed, its distance
// to every point before it is computed again from the two unit vectors; nothing is kept
// between fixes but the points and the tables themselves.
class ReferenceOptimiser {
public:
    static constexpr int kSlots = CFltOpt::kSlots;
    static constexpr int kLast = CFltOpt::kLastCommit;
    static constexpr int kLegs = CFltOpt::kLegCounts;

    ReferenceOptimiser() { Reset(); }

    void Reset() {
        budget = CFltOpt::kStartBudget;
        chordLimit = CFltOpt::kStartChordLimit * EarthRadiusInv;
        tolerance = CFltOpt::kStartTolerance * EarthRadiusInv;
        n = 0;
        m = 0;
        result = FltOptResult{};
        m_points.assign(kSlots, FltOptPoint{});
        m_best.assign(kLegs, std::vector<std::int32_t>(kSlots, 0));
        m_back.assign(kLegs, std::vector<std::int32_t>(kSlots, 0));
        m_distance.assign(kSlots, 0);
    }

    // One point of the started flight: into slot n, optimised, then simplified.
    void Take(const FltOptPoint& point) {
        m_points[Index(n)] = point;
        Optimize(n);
        if (m >= kLast) {
            return;
        }
        if (n == 0 || m_distance[Index(n - 1)] > CFltOpt::kMinStep) {
            Simplify();
        }
    }

    std::vector<FltOptPoint> Committed() const {
        return {m_points.begin(), m_points.begin() + m + 1};
    }

    std::int32_t budget = 0;
    double chordLimit = 0.0;
    double tolerance = 0.0;
    std::int32_t n = 0;
    std::int32_t m = 0;
    FltOptResult result;

private:
    struct Unit {
        double x, y, z;
    };

    static std::size_t Index(std::int32_t i) { return static_cast<std::size_t>(i); }

    Unit UnitOf(std::int32_t slot) const {
        const GeoPoint& p = m_points[Index(slot)].position;
        const double c = std::cos(p.lat);
        return Unit{c * std::cos(p.lon), c * std::sin(p.lon), std::sin(p.lat)};
    }

    // The program's great-circle arc: 2 asin(chord / 2) on the unit sphere, by its series
    // for half chords up to 0.25.
    double Arc(std::int32_t a, std::int32_t b) const {
        const Unit p = UnitOf(a);
        const Unit q = UnitOf(b);
        const double chord = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                       (p.z - q.z) * (p.z - q.z));
        const double x = chord * 0.5;
        if (x > 0.25) {
            return 2.0 * std::asin(std::fmin(x, 1.0));
        }
        const double x2 = x * x;
        const double series =
            1.0 +
            x2 * (1.0 / 6.0 +
                  x2 * (3.0 / 40.0 +
                        x2 * (5.0 / 112.0 + x2 * (35.0 / 1152.0 +
                                                  x2 * (63.0 / 2816.0 + x2 * (231.0 / 13312.0))))));
        return 2.0 * x * series;
    }

    static std::int32_t Metres(double radians) {
        return static_cast<std::int32_t>(radians * EarthRadius);
    }

    // The farthest of the points strictly between a and e from the great circle through them
    // (-1: none), and its distance from it (radians; 0 for a chord of no length).
    std::pair<std::int32_t, double> Farthest(std::int32_t a, std::int32_t e) const {
        const Unit ua = UnitOf(a);
        const Unit ue = UnitOf(e);
        const Unit normal{ua.y * ue.z - ua.z * ue.y, ua.z * ue.x - ua.x * ue.z,
                          ua.x * ue.y - ua.y * ue.x};
        const double length =
            std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        std::int32_t farthest = -1;
        double largest = 0.0;
        for (std::int32_t k = a + 1; k < e; ++k) {
            const Unit u = UnitOf(k);
            const double v = std::fabs(u.x * normal.x + u.y * normal.y + u.z * normal.z);
            if (farthest < 0 || v > largest) {
                largest = v;
                farthest = k;
            }
        }
        return {farthest, farthest >= 0 && length > 0.0 ? largest / length : 0.0};
    }

    void Move(std::int32_t from, std::int32_t to, std::int32_t into) {
        for (std::int32_t k = from; k <= to; ++k) {
            m_points[Index(into + (k - from))] = m_points[Index(k)];
        }
    }

    void Simplify() {
        std::int32_t changed = -1;
        for (;;) {
            const auto [farthest, deviation] = Farthest(m, n);
            if (deviation > tolerance) {
                const std::int32_t count = n - farthest + 1;
                Move(farthest, n, m + 1);
                ++m;
                n = m + count - 1;
                changed = changed < 0 ? m : std::min(changed, m);
                continue;
            }
            if (n > m && Arc(m, n) > chordLimit) {
                Move(n, n, m + 1);
                ++m;
                n = m;
                changed = changed < 0 ? m : std::min(changed, m);
            }
            break;
        }
        if (changed >= 0) {
            if (m > budget) {
                Coarsen();
            } else {
                for (std::int32_t s = changed; s <= n; ++s) {
                    Optimize(s);
                }
            }
        }
        if (n < kLast) {
            ++n;
        }
    }

    void Coarsen() {
        std::vector<std::int32_t> keep;
        do {
            tolerance *= 2.0;
            chordLimit *= 2.0;
            budget = (2 * (budget + CFltOpt::kStartBudget)) / 3;
            keep.assign(1, 0);
            std::int32_t anchor = 0;
            for (std::int32_t e = 1; e <= m; ++e) {
                const auto [farthest, deviation] = Farthest(anchor, e);
                if (farthest >= 0 && deviation > tolerance) {
                    anchor = farthest;
                    keep.push_back(anchor);
                    e = anchor;
                } else if (e < m && Arc(anchor, e) > chordLimit) {
                    anchor = e;
                    keep.push_back(anchor);
                }
            }
            if (keep.back() != m) {
                keep.push_back(m);
            }
        } while (static_cast<std::int32_t>(keep.size()) - 1 > (2 * budget) / 3 && tolerance < 1.0);
        const auto kept = static_cast<std::int32_t>(keep.size());
        for (std::int32_t i = 0; i < kept; ++i) {
            Move(keep[Index(i)], keep[Index(i)], i);
        }
        const std::int32_t raw = n - m;
        Move(m + 1, n, kept);
        m = kept - 1;
        n = m + raw;
        for (std::int32_t s = 0; s <= n; ++s) {
            Optimize(s);
        }
    }

    void Optimize(std::int32_t s) {
        for (std::int32_t k = 0; k <= s; ++k) {
            m_distance[Index(k)] = Metres(Arc(k, s));
        }
        for (int j = 0; j < kLegs; ++j) {
            const auto row = static_cast<std::size_t>(j);
            const double weight = CFltOpt::kLegWeights[row];
            std::int32_t top = -1;
            std::int32_t topK = 0;
            for (std::int32_t k = 0; k <= s; ++k) {
                std::int32_t d = static_cast<std::int32_t>(m_distance[Index(k)] * weight);
                if (j > 0) {
                    d += m_best[row - 1][Index(k)];
                }
                if (d > top) {
                    top = d;
                    topK = k;
                }
            }
            m_best[row][Index(s)] = top;
            m_back[row][Index(s)] = topK;
            if (top > result.totals[row]) {
                result.totals[row] = top;
                auto& route = result.routes[row];
                route.fill(FltOptPoint{});
                std::int32_t p = s;
                route[Index(j + 1)] = m_points[Index(s)];
                for (int r = j; r >= 0; --r) {
                    p = m_back[static_cast<std::size_t>(r)][Index(p)];
                    route[static_cast<std::size_t>(r)] = m_points[Index(p)];
                }
            }
        }
    }

    std::vector<FltOptPoint> m_points;
    std::vector<std::vector<std::int32_t>> m_best;
    std::vector<std::vector<std::int32_t>> m_back;
    std::vector<std::int32_t> m_distance;
};

bool SamePoint(const FltOptPoint& a, const FltOptPoint& b) {
    return a.position.lat == b.position.lat && a.position.lon == b.position.lon && a.time == b.time;
}

// The first difference between the optimiser and the reference; empty when there is none.
std::string Difference(const CFltOpt& opt, const ReferenceOptimiser& ref) {
    std::ostringstream out;
    const FltOptResult r = opt.Snapshot();
    if (r.committed != ref.m || r.newest != ref.n || r.budget != ref.budget) {
        out << "track: committed " << r.committed << "/" << ref.m << ", newest " << r.newest << "/"
            << ref.n << ", budget " << r.budget << "/" << ref.budget;
        return out.str();
    }
    if (r.tolerance != ref.tolerance * EarthRadius ||
        r.chordLimit != ref.chordLimit * EarthRadius) {
        out << "limits: " << r.tolerance << " " << r.chordLimit;
        return out.str();
    }
    for (int a = 0; a < FltOptResult::kRoutes; ++a) {
        const auto i = static_cast<std::size_t>(a);
        if (r.totals[i] != ref.result.totals[i]) {
            out << a + 1 << " legs: " << r.totals[i] << " metres, by the rules "
                << ref.result.totals[i];
            return out.str();
        }
        for (std::size_t p = 0; p < r.routes[i].size(); ++p) {
            if (!SamePoint(r.routes[i][p], ref.result.routes[i][p])) {
                out << a + 1 << " legs: point " << p << " differs";
                return out.str();
            }
        }
        if (r.PlainLength(a) != ref.result.PlainLength(a)) {
            out << a + 1 << " legs: plain length " << r.PlainLength(a) << " against "
                << ref.result.PlainLength(a);
            return out.str();
        }
    }
    const std::vector<FltOptPoint> mine = opt.GetCommittedPoints();
    const std::vector<FltOptPoint> theirs = ref.Committed();
    for (std::size_t k = 0; k < mine.size() && k < theirs.size(); ++k) {
        if (!SamePoint(mine[k], theirs[k])) {
            out << "committed point " << k << " differs";
            return out.str();
        }
    }
    return out.str();
}

// A made-up flight: one place a step, `step` seconds apart, flown by gliding along courses
// and circling in thermals that drift with the wind. Longitudes stay within -pi .. pi across
// the date line.
class FlightMaker {
public:
    FlightMaker(double latDeg, double lonDeg, double step = 1.0)
        : m_lat(latDeg * kPi / 180.0), m_lon(lonDeg * kPi / 180.0), m_step(step) {}

    FlightMaker& Glide(double courseDeg, double metres, double speed = 38.0) {
        const double course = courseDeg * kPi / 180.0;
        for (double flown = 0.0; flown < metres; flown += speed * m_step) {
            // The course wanders a little, as a pilot's does.
            const double wander = 0.05 * std::sin(flown / 1700.0);
            Move(std::sin(course + wander) * speed * m_step,
                 std::cos(course + wander) * speed * m_step);
        }
        return *this;
    }

    // Turns of 18 s at 120 m radius (right with turns < 0), drifting east and north (m/s).
    FlightMaker& Circle(double turns, double driftEast = 2.5, double driftNorth = 1.0) {
        const double seconds = std::fabs(turns) * 18.0;
        const double sign = turns < 0 ? -1.0 : 1.0;
        for (double t = 0.0; t < seconds; t += m_step) {
            m_turn += sign * 2.0 * kPi / 18.0 * m_step;
            Move((std::sin(m_turn) * 42.0 + driftEast) * m_step,
                 (std::cos(m_turn) * 42.0 + driftNorth) * m_step);
        }
        return *this;
    }

    // Glides along a course with a thermal every `every` metres.
    FlightMaker& Leg(double courseDeg, double metres, double every = 15000.0) {
        for (double flown = 0.0; flown < metres; flown += every) {
            Glide(courseDeg, std::min(every, metres - flown));
            Circle(6.0 + std::fmod(flown / every, 4.0));
        }
        return *this;
    }

    std::vector<GeoPoint> places;

private:
    void Move(double east, double north) {
        m_lat += north / EarthRadius;
        m_lon += east / (EarthRadius * std::cos(m_lat));
        if (m_lon > kPi) {
            m_lon -= 2.0 * kPi;
        } else if (m_lon < -kPi) {
            m_lon += 2.0 * kPi;
        }
        places.push_back(GeoPoint{m_lat, m_lon});
    }

    double m_lat;
    double m_lon;
    double m_step;
    double m_turn = 0.0;
};

struct MadeUpFlight {
    const char* name;
    std::function<std::vector<GeoPoint>()> make;
};

void PrintTo(const MadeUpFlight& f, std::ostream* os) {
    *os << f.name;
}

// Zigzag legs (metres) of alternating courses: every corner is a commit, so the track
// outgrows its budget again and again.
std::vector<GeoPoint> Zigzag(int legs, double metres) {
    FlightMaker f(46.0, 7.0, 4.0);
    for (int i = 0; i < legs; ++i) {
        f.Glide(i % 2 == 0 ? 45.0 : 135.0, metres, 40.0);
    }
    return f.places;
}

const MadeUpFlight kFlights[] = {
    {"OutAndReturn",
     [] { return FlightMaker(47.0, 11.0, 2.0).Leg(60.0, 120000.0).Leg(240.0, 120000.0).places; }},
    {"Triangle",
     [] {
         return FlightMaker(50.0, 8.0, 2.0)
             .Leg(0.0, 90000.0)
             .Leg(120.0, 90000.0)
             .Leg(240.0, 90000.0)
             .places;
     }},
    {"LongStraight",
     [] { return FlightMaker(-33.0, 150.0, 3.0).Glide(75.0, 450000.0, 45.0).places; }},
    {"CirclingOnly",
     [] { return FlightMaker(45.0, 6.0).Circle(40.0).Circle(-40.0, 4.0, -2.0).places; }},
    {"OneFix",
     [] {
         return std::vector<GeoPoint>{GeoPoint{0.8, 0.2}};
     }},
    {"TwoFixes", [] { return FlightMaker(45.0, 6.0).Glide(10.0, 60.0, 30.0).places; }},
    {"ThreeFixes", [] { return FlightMaker(45.0, 6.0, 20.0).Glide(10.0, 2000.0, 40.0).places; }},
    {"AcrossTheDateLine",
     [] {
         return FlightMaker(-41.0, 179.6, 2.0)
             .Leg(95.0, 70000.0)
             .Circle(-8.0)
             .Leg(275.0, 70000.0)
             .places;
     }},
    {"ZigzagOutgrowingTheBudget", [] { return Zigzag(420, 1500.0); }},
};

class FltOptAgainstTheRules : public ::testing::TestWithParam<MadeUpFlight> {
protected:
    FltOptAgainstTheRules() { history.Allocate(CHistBuf::kDefaultCapacity); }

    // One sample a second, the optimiser updated after each as the target thread does, and
    // the reference given the place as the history keeps it.
    void Fly(const std::vector<GeoPoint>& places, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            test::Fix s;
            s.SetPosition(places[i]);
            s.time = test::At(static_cast<double>(i));
            s.flags = kPlaneFlying | kPlaneFlightStarted;
            history.AddSample(s, false);
            ASSERT_EQ(opt.Update(history, false), 1);
            const HistSample last = *history.GetLast();
            ref.Take(FltOptPoint{last.Position(), last.time});
            const std::string difference = Difference(opt, ref);
            ASSERT_EQ(difference, "") << "after fix " << i;
        }
    }

    // Time stands still: every update takes all that is new.
    test::FakeClock clock;
    test::LiveSettings settings;
    CHistBuf history;
    CFltOpt opt;
    ReferenceOptimiser ref;
};

TEST_P(FltOptAgainstTheRules, EveryFixGivesTheSameRoutesAndTrack) {
    const std::vector<GeoPoint> places = GetParam().make();
    ASSERT_FALSE(places.empty());
    ASSERT_LE(places.size(), static_cast<std::size_t>(CHistBuf::kDefaultCapacity));
    Fly(places, 0, places.size());
}

// A reset half way, on a few of the flights (one with a coarsened track).
class FltOptResetAgainstTheRules : public FltOptAgainstTheRules {};

TEST_P(FltOptResetAgainstTheRules, AResetHalfWayRebuildsTheSameFromTheHistory) {
    const std::vector<GeoPoint> places = GetParam().make();
    const std::size_t half = places.size() / 2;
    Fly(places, 0, half);
    // The optimiser begins again at the history's first sample and catches up at once.
    opt.Reset();
    if (half > 0) {
        EXPECT_EQ(opt.Update(history, false), static_cast<int>(half));
    }
    ref.Reset();
    for (std::int32_t i = 0; i < history.GetCount(); ++i) {
        HistSample s;
        ASSERT_TRUE(history.GetSample(i, s));
        ref.Take(FltOptPoint{s.Position(), s.time});
    }
    ASSERT_EQ(Difference(opt, ref), "");
    Fly(places, half, places.size());
}

INSTANTIATE_TEST_SUITE_P(MadeUp, FltOptAgainstTheRules, ::testing::ValuesIn(kFlights),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(MadeUp, FltOptResetAgainstTheRules,
                         ::testing::Values(kFlights[0], kFlights[3], kFlights[4], kFlights[8]),
                         [](const auto& info) { return std::string(info.param.name); });

// The zigzag is there for the coarsening: its track outgrows the budget several times.
TEST(FltOptMadeUpFlights, TheZigzagCoarsensTheTrackSeveralTimes) {
    test::FakeClock clock;
    test::LiveSettings settings;
    CHistBuf history;
    history.Allocate(CHistBuf::kDefaultCapacity);
    CFltOpt opt;
    double t = 0.0;
    for (const GeoPoint& p : Zigzag(420, 1500.0)) {
        test::Fix s;
        s.SetPosition(p);
        s.time = test::At(t++);
        s.flags = kPlaneFlying | kPlaneFlightStarted;
        history.AddSample(s, false);
        opt.Update(history, false);
    }
    EXPECT_GE(opt.Snapshot().tolerance, 4.0 * CFltOpt::kStartTolerance);
}

// The public flights, replayed through the whole flight computer as the program feeds it.
class FltOptPublicFlight : public ::testing::TestWithParam<const char*> {
protected:
    test::FakeClock clock;
    test::LiveSettings settings;
};

TEST_P(FltOptPublicFlight, EveryUpdateGivesTheSameRoutesAndTrackAsTheRules) {
    settings->system.recoverFolder.clear();
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(flight.Load(std::filesystem::path(ZEL_FIXTURES_DIR) / GetParam(), 0, error))
        << error;
    test::FlightReplay replay;
    ReferenceOptimiser ref;
    CPlaneData state(L"ReaderThreadState");
    double lastTime = -1.0;
    std::int32_t next = 0; // the first history sample the reference has not looked at
    int updates = 0;
    for (int i = 0; i < flight.GetCount(); ++i) {
        test::StateFromFix(flight.GetAt(i), state);
        const int calls = replay.optCalls;
        replay.Fix(state);
        if (replay.optCalls == calls) {
            continue;
        }
        ++updates;
        // What the update took: every sample after the last one taken, the places of the
        // started flight with a valid fix from the soaring begin on.
        const double soaringBegin = HasSoaringBegin() ? GetSoaringBegin() : 0.0;
        for (; next < replay.history.GetCount(); ++next) {
            HistSample s;
            ASSERT_TRUE(replay.history.GetSample(next, s));
            if (s.time <= lastTime) {
                continue;
            }
            lastTime = s.time;
            if ((s.flags & kPlaneFlightStarted) == 0 || (s.flags & kPlaneNoValidFix) != 0 ||
                s.time < soaringBegin) {
                continue;
            }
            ref.Take(FltOptPoint{s.Position(), s.time});
        }
        ASSERT_EQ(replay.opt.Snapshot().lastTime, lastTime) << "fix " << i;
        ASSERT_EQ(Difference(replay.opt, ref), "") << "fix " << i;
    }
    EXPECT_GT(updates, 1000);
    EXPECT_GT(replay.opt.Snapshot().totals[5], 40000);
}

INSTANTIATE_TEST_SUITE_P(Igc, FltOptPublicFlight,
                         ::testing::Values("fltopt_local_45km.igc", "fltopt_triangle_250km.igc"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(7, name.size() - 11); // local_45km, ...
                         });

} // namespace
