// The index of the airspace boxes: it finds what a walk over the whole table finds, and the
// warning scan that goes through it warns as the full walk does.

#include "AirspaceSamples.h"
#include "AirspaceScenes.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/BoxGrid.h"
#include "core/geo/Geometry.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceWarningSound.h"
#include "platform/os/Clock.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace test::zmb;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;
constexpr double kNow = kSceneNow;

// ---- the grid alone ----

std::vector<int> BruteForce(const std::vector<GeoRect>& boxes, const GeoRect& area) {
    std::vector<int> hits;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (GeoRectsOverlap(boxes[i], area)) {
            hits.push_back(static_cast<int>(i));
        }
    }
    return hits;
}

// The candidates that pass the exact test, walked forwards and backwards; every box that meets
// the area must be a candidate.
void ExpectSameAsWalk(const CBoxGrid& grid, const std::vector<GeoRect>& boxes, const GeoRect& area,
                      const std::string& what) {
    CBoxGrid::Candidates near;
    grid.Query(area, near);
    ASSERT_EQ(near.Size(), static_cast<int>(boxes.size())) << what;
    const std::vector<int> expected = BruteForce(boxes, area);
    std::vector<int> forwards;
    for (int i = near.Next(0); i >= 0; i = near.Next(i + 1)) {
        if (GeoRectsOverlap(boxes[static_cast<std::size_t>(i)], area)) {
            forwards.push_back(i);
        }
    }
    std::vector<int> backwards;
    for (int i = near.Previous(near.Size() - 1); i >= 0; i = near.Previous(i - 1)) {
        if (GeoRectsOverlap(boxes[static_cast<std::size_t>(i)], area)) {
            backwards.push_back(i);
        }
    }
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(forwards, expected) << what;
    EXPECT_EQ(backwards, expected) << what;
    for (const int i : expected) {
        EXPECT_TRUE(near.Contains(i)) << what << " box " << i;
    }
}

// Random boxes of a kind, in radians.
enum class Kind { Region, DateLine, Mixed, Points };

std::vector<GeoRect> RandomBoxes(std::mt19937& random, Kind kind, int count) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<GeoRect> boxes;
    for (int i = 0; i < count; ++i) {
        double lon = 0.0;
        double lat = 0.0;
        double w = 0.0;
        double h = 0.0;
        switch (kind) {
        case Kind::Region: // an Alpine file: 3-25 km across over 8 x 6 degrees
            lon = (5.0 + 8.0 * unit(random)) * kDegree;
            lat = (44.0 + 6.0 * unit(random)) * kDegree;
            w = (3.0 + 22.0 * unit(random)) / 6371.0;
            h = w * (0.5 + unit(random));
            break;
        case Kind::DateLine: // both sides of 180 degrees, some touching it
            lon = (unit(random) < 0.5 ? kPi : -kPi) - (unit(random) - 0.5) * 0.1;
            lat = (-20.0 + 10.0 * unit(random)) * kDegree;
            w = unit(random) * 0.05;
            h = unit(random) * 0.05;
            break;
        case Kind::Points: // degenerate boxes, many at one place
            lon = unit(random) < 0.3 ? 0.2 : 0.2 + unit(random) * 0.01;
            lat = unit(random) < 0.3 ? 0.8 : 0.8 + unit(random) * 0.01;
            break;
        case Kind::Mixed:
            lon = (unit(random) - 0.5) * 2.0 * kPi;
            lat = (unit(random) - 0.5) * kPi;
            w = std::pow(10.0, -6.0 + 7.0 * unit(random)); // a metre to the whole world
            h = std::pow(10.0, -6.0 + 7.0 * unit(random));
            break;
        }
        GeoRect box{lat + h / 2.0, lat - h / 2.0, lon - w / 2.0, lon + w / 2.0};
        if (kind == Kind::Mixed) {
            switch (i % 11) {
            case 0:
                box = GeoRect{kPi / 2, -kPi / 2, -kPi, kPi}; // the whole world
                break;
            case 1:
                std::swap(box.west, box.east); // inverted: across the date line, or garbage
                break;
            case 2:
                box.north = std::numeric_limits<double>::quiet_NaN();
                break;
            case 3:
                box.east = std::numeric_limits<double>::infinity();
                break;
            case 4:
                box.west = -1e30;
                break;
            default:
                break;
            }
        }
        // The file keeps boxes in single precision.
        box = GeoRect{static_cast<float>(box.north), static_cast<float>(box.south),
                      static_cast<float>(box.west), static_cast<float>(box.east)};
        boxes.push_back(box);
    }
    return boxes;
}

GeoRect RandomArea(std::mt19937& random, const std::vector<GeoRect>& boxes) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const GeoRect& near = boxes[random() % boxes.size()];
    double lon = std::isfinite(near.west) ? near.west : 0.0;
    double lat = std::isfinite(near.south) ? near.south : 0.0;
    lon += (unit(random) - 0.5) * 0.02;
    lat += (unit(random) - 0.5) * 0.02;
    const double w = std::pow(10.0, -5.0 + 5.0 * unit(random));
    const double h = std::pow(10.0, -5.0 + 5.0 * unit(random));
    GeoRect area{lat + h, lat, lon, lon + w};
    switch (random() % 9) {
    case 0: // a box's own corners: the sides must count
        area = near;
        break;
    case 1:
        area = GeoRect{near.south, near.south - h, near.east, near.east + w};
        break;
    case 2:
        std::swap(area.west, area.east);
        break;
    case 3:
        area.west = -std::numeric_limits<double>::infinity();
        break;
    case 4:
        area = GeoRect{10.0, 9.0, 10.0, 11.0}; // off the earth
        break;
    default:
        break;
    }
    return area;
}

TEST(AirspaceBoxGrid, FindsWhatTheWalkFindsInEveryKindOfStore) {
    std::mt19937 random(20261218);
    const struct {
        Kind kind;
        int count;
    } stores[] = {{Kind::Region, 2000}, {Kind::Region, 1},    {Kind::DateLine, 500},
                  {Kind::Mixed, 700},   {Kind::Points, 300},  {Kind::Region, 20000},
                  {Kind::Mixed, 3},     {Kind::DateLine, 63}, {Kind::Points, 64}};
    for (const auto& s : stores) {
        const std::vector<GeoRect> boxes = RandomBoxes(random, s.kind, s.count);
        CBoxGrid grid;
        grid.Build(boxes);
        EXPECT_EQ(grid.Size(), s.count);
        for (int q = 0; q < 200; ++q) {
            const GeoRect area = RandomArea(random, boxes);
            ExpectSameAsWalk(grid, boxes, area,
                             "kind " + std::to_string(static_cast<int>(s.kind)) + " count " +
                                 std::to_string(s.count) + " query " + std::to_string(q));
        }
        // An area that is not a number answers everything, one over all the world too.
        CBoxGrid::Candidates near;
        grid.Query(GeoRect{std::nan(""), 0.0, 0.0, 1.0}, near);
        EXPECT_EQ(near.Count(), s.count);
        ExpectSameAsWalk(grid, boxes, GeoRect{kPi, -kPi, -2 * kPi, 2 * kPi}, "world");
    }
}

TEST(AirspaceBoxGrid, ASmallAreaReachesFewBoxes) {
    std::mt19937 random(7);
    const std::vector<GeoRect> boxes = RandomBoxes(random, Kind::Region, 20000);
    CBoxGrid grid;
    grid.Build(boxes);
    CBoxGrid::Candidates near;
    const double lat = 47.0 * kDegree;
    const double lon = 9.0 * kDegree;
    grid.Query(GeoRect{lat + 0.001, lat, lon, lon + 0.001}, near);
    const auto hits =
        static_cast<int>(BruteForce(boxes, GeoRect{lat + 0.001, lat, lon, lon + 0.001}).size());
    EXPECT_GE(near.Count(), hits);
    EXPECT_LT(near.Count(), 200); // of 20,000
}

TEST(AirspaceBoxGrid, EmptyAndClearedGridsAnswerNothing) {
    CBoxGrid grid;
    CBoxGrid::Candidates near;
    grid.Query(GeoRect{1.0, 0.0, 0.0, 1.0}, near);
    EXPECT_EQ(near.Size(), 0);
    EXPECT_EQ(near.Next(0), -1);
    EXPECT_EQ(near.Previous(5), -1);
    grid.Build(std::vector<GeoRect>{GeoRect{1.0, 0.0, 0.0, 1.0}});
    grid.Query(GeoRect{1.0, 0.0, 0.0, 1.0}, near);
    EXPECT_EQ(near.Next(0), 0);
    grid.Clear();
    grid.Query(GeoRect{1.0, 0.0, 0.0, 1.0}, near);
    EXPECT_EQ(near.Size(), 0);
}

// ---- the store ----

// Counts the warning sounds.
class CountingSound : public AirspaceWarningSound {
public:
    void Play(const CSettings&) override { ++plays; }
    int plays = 0;
};

// The warning scan as a walk over the whole table, written from its description: each call
// examines every record from the scan position on until one is reported or the table ends.
class ReferenceScan {
public:
    explicit ReferenceScan(CAirspaceContainer& store) : m_store(store) {}

    int Check(const CPlaneData& plane, const CSettings& settings) {
        const auto count = static_cast<std::uint32_t>(m_store.GetCount());
        const CSettings::WarningsGroup& w = settings.warnings;
        if (count == 0 || !w.airspaceShowWarnings) {
            return -1;
        }
        CPlaneData predicted;
        plane.Predict(static_cast<unsigned int>(std::max(0, w.asWarnMeTime)) * 1000U, predicted);
        const std::int32_t now = CAirspaceContainer::AirspaceClock(plane.time);
        const double lat0 = plane.latitude;
        const double lon0 = plane.longitude;
        const double lat1 = predicted.latitude;
        const double lon1 = predicted.longitude;
        const double warnDistance = std::max(0.0, w.asWarnMeDis);
        const double margin = warnDistance / EarthRadius;
        const double farthest =
            std::min(std::max(std::fabs(lat0), std::fabs(lat1)) + margin, kPi / 2);
        const double lonMargin = margin / std::max(std::cos(farthest), 1e-3);
        const GeoRect box{std::max(lat0, lat1) + margin, std::min(lat0, lat1) - margin,
                          std::min(lon0, lon1) - lonMargin, std::max(lon0, lon1) + lonMargin};
        const double alt0 = BandAltitude(plane);
        const double alt1 = IsUnknown(BandAltitude(predicted)) ? alt0 : BandAltitude(predicted);
        const double altMargin = std::max(0.0, w.asWarnMeAlt);
        m_store.SetWarnBand(std::min(alt0, alt1) - altMargin, std::max(alt0, alt1) + altMargin);
        const double dx = lon1 - lon0;
        const double dy = lat1 - lat0;

        m_position %= count;
        if (m_position == 0) {
            nearest = -1;
            nearestDistance = UnknownValue;
        }
        for (; m_position < count; ++m_position) {
            const AirspaceRecord* record = m_store.GetRecord(static_cast<int>(m_position));
            std::int32_t word = m_store.GetDeactivation(record);
            if (word > 0 && word >= now) {
                continue;
            }
            if (word > 0) {
                EXPECT_TRUE(m_store.CompareExchangeDeactivation(record, word, 0));
                word = 0;
            }
            const bool marked = word < 0;
            if (!m_store.IsWarnType(record)) {
                m_store.UnmarkRecord(record);
                continue;
            }
            if (!marked && !(record->West() < box.east && record->East() > box.west &&
                             record->North() > box.south && record->South() < box.north)) {
                continue;
            }
            double distance = 0.0;
            const int hit = m_store.HitTest(record, lon0, lat0, dx, dy, &distance);
            if (IsUnknown(nearestDistance) || distance < nearestDistance) {
                nearest = static_cast<int>(m_position);
                nearestDistance = distance;
            }
            const bool inside = (hit & CAirspaceContainer::kHitInside) != 0;
            if (hit == CAirspaceContainer::kHitCrossed || (!inside && distance < warnDistance)) {
                if (!marked) {
                    m_store.MarkRecord(record, now);
                }
                if (distance < warnDistance && hit == CAirspaceContainer::kHitCrossed) {
                    return static_cast<int>(m_position);
                }
                continue;
            }
            m_store.UnmarkRecord(record);
        }
        return -1;
    }

    std::uint32_t Position() const { return m_position; }

    // The altitude the band is built around: energy, else barometric, else GPS altitude.
    static double BandAltitude(const CPlaneData& plane) {
        for (const double a : {plane.energyAltitude, plane.baroAltitude, plane.gpsAltitude}) {
            if (!IsUnknown(a)) {
                return a;
            }
        }
        return UnknownValue;
    }
    int nearest = -1;
    double nearestDistance = UnknownValue;

private:
    CAirspaceContainer& m_store;
    std::uint32_t m_position = 0;
};

class AirspaceIndex : public ::testing::Test {
protected:
    void SetUp() override {
        WarnOfEverything(settings.warnings);
        settings.qnhCorrection = 12.0;
    }

    // The same file twice: one for the store under test, one for the reference.
    void OpenBoth(const std::vector<Airspace>& list, const std::string& name) {
        const std::string bytes = Build(list).bytes;
        WriteFile(dir / (name + ".zmb"), bytes);
        WriteFile(dir / (name + "_ref.zmb"), bytes);
        OpenOk(store, dir / (name + ".zmb"));
        OpenOk(reference, dir / (name + "_ref.zmb"));
    }

    static void RandomPlane(std::mt19937& random, CPlaneData& plane) {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        plane.time = kNow;
        plane.longitude = Lon(static_cast<int>((unit(random) - 0.5) * 40000.0));
        plane.latitude = Lat(static_cast<int>((unit(random) - 0.5) * 40000.0));
        plane.baroAltitude = 300.0 + unit(random) * 3000.0;
        plane.groundSpeed = unit(random) * 60.0;
        plane.track = unit(random) * 2.0 * kPi;
    }

    void ExpectSameWords(const std::string& what) const {
        ASSERT_EQ(store.GetCount(), reference.GetCount());
        int differing = 0;
        for (int i = 0; i < store.GetCount(); ++i) {
            const std::int32_t a = store.GetDeactivation(store.GetRecord(i));
            const std::int32_t b = reference.GetDeactivation(reference.GetRecord(i));
            if (a != b && ++differing <= 5) {
                ADD_FAILURE() << what << ": record " << i << " word " << a << " expected " << b;
            }
        }
        EXPECT_EQ(store.GetMarkedCount(), reference.GetMarkedCount()) << what;
    }

    void ExpectSameNearest(const ReferenceScan& ref, const std::string& what) const {
        const CAirspaceContainer::Nearest nearest = store.GetNearest();
        EXPECT_EQ(store.GetIndex(nearest.record), ref.nearest) << what;
        if (ref.nearest >= 0) {
            EXPECT_EQ(nearest.distance, ref.nearestDistance) << what;
        }
    }

    test::TempDir dir;
    CSettings settings{L"Settings"};
    ScopedGlobal registered{settings};
    CountingSound sound;
    ScopedInstall<AirspaceWarningSound> installed{sound};
    CAirspaceContainer store{L"IndexedAirspace"};
    CAirspaceContainer reference{L"ReferenceAirspace"};
};

TEST_F(AirspaceIndex, TheStoreFindsWhatTheWalkFinds) {
    std::mt19937 random(31);
    OpenBoth(RandomScene(random, 1500), "find");
    std::vector<GeoRect> boxes;
    for (int i = 0; i < store.GetCount(); ++i) {
        boxes.push_back(store.GetRecord(i)->Box());
    }
    CPlaneData plane;
    RandomPlane(random, plane);
    for (int q = 0; q < 100; ++q) {
        const GeoRect area = RandomArea(random, boxes);
        CBoxGrid::Candidates near;
        store.FindBoxCandidates(area, near);
        for (const int i : BruteForce(boxes, area)) {
            ASSERT_TRUE(near.Contains(i)) << q << " " << i;
        }
        // The searches give the same airspaces in the same order as the full walk.
        store.UseBoxIndex(false);
        const std::vector<AirspaceInfo> walked = store.FindNear(&area, &plane);
        store.UseBoxIndex(true);
        const std::vector<AirspaceInfo> found = store.FindNear(&area, &plane);
        ASSERT_EQ(found.size(), walked.size()) << q;
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].record, walked[k].record);
            EXPECT_EQ(found[k].horizontalDistance, walked[k].horizontalDistance);
        }
    }
}

// Fix after fix over random scenes, without time slices: each call of the scan reports the same
// airspace, leaves the same marks, deactivations and nearest airspace as the full walk, and
// resumes at the same place.
TEST_F(AirspaceIndex, TheScanWarnsAsTheFullWalk) {
    test::FakeClock clock; // stopped: no call runs out of time
    std::mt19937 random(4711);
    int allReports = 0;
    for (int scene = 0; scene < 12; ++scene) {
        OpenBoth(RandomScene(random, 200 + 150 * scene), "scene" + std::to_string(scene));
        ReferenceScan ref(reference);
        settings.warnings.asWarnMeDis = scene % 3 == 0 ? 3000.0 : 500.0;
        settings.warnings.asWarnMeTime = scene % 4 == 0 ? 0 : 120;
        int reports = 0;
        int marks = 0;
        double time = kNow;
        for (int fix = 0; fix < 60; ++fix) {
            CPlaneData plane;
            RandomPlane(random, plane);
            plane.time = time;
            // Several calls at one place: a report holds the scan at the airspace reported.
            for (int call = 0; call < 3; ++call) {
                const std::string what = "scene " + std::to_string(scene) + " fix " +
                                         std::to_string(fix) + " call " + std::to_string(call);
                const int expected = ref.Check(plane, settings);
                const int result = store.CheckWarnings(plane);
                ASSERT_EQ(result, expected) << what;
                EXPECT_EQ(store.GetScanPosition(), ref.Position()) << what;
                ExpectSameWords(what);
                ExpectSameNearest(ref, what);
                reports += result >= 0 ? 1 : 0;
                marks = std::max(marks, store.GetMarkedCount());
                if (HasFailure()) {
                    return;
                }
            }
            if (fix % 7 == 6) {
                time += 0.01; // a quarter of an hour on: the timed deactivations run out
            }
        }
        // The scenes warn, so that the comparison means something.
        EXPECT_GT(marks, 0) << scene;
        allReports += reports;
    }
    EXPECT_GT(allReports, 0);
}

// Far from the aircraft, the records the scan changes without testing their outline: a timed
// deactivation that ran out ends, a mark (from an earlier run, or of a kind the pilot switched
// off meanwhile) ends, while deactivations for today and always stay.
TEST_F(AirspaceIndex, RecordsFarFromTheAircraftAreStillKeptRight) {
    test::FakeClock clock;
    std::mt19937 random(99);
    std::vector<Airspace> list = RandomScene(random, 600);
    const std::int32_t now = CAirspaceContainer::AirspaceClock(kNow);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].deactivation = i % 4 == 0 ? now - 10 : i % 4 == 1 ? -(now - 10) : 0;
    }
    list[2].deactivation = kDeactivatedToday;
    list[3].deactivation = kDeactivatedAlways;
    OpenBoth(list, "far");
    ReferenceScan ref(reference);
    CPlaneData plane;
    RandomPlane(random, plane);
    plane.longitude = Lon(-30000); // off the scene: no box meets the search box
    ASSERT_EQ(store.CheckWarnings(plane), ref.Check(plane, settings));
    ExpectSameWords("far");
    EXPECT_EQ(store.GetDeactivation(store.GetRecord(0)), 0);
    EXPECT_EQ(store.GetDeactivation(store.GetRecord(1)), 0);
    EXPECT_EQ(store.GetDeactivation(store.GetRecord(2)), kDeactivatedToday);
    EXPECT_EQ(store.GetDeactivation(store.GetRecord(3)), kDeactivatedAlways);
    EXPECT_EQ(store.GetMarkedCount(), 0);

    // The user deactivates and activates between fixes: the scan goes on as the walk does.
    for (int fix = 0; fix < 20; ++fix) {
        RandomPlane(random, plane);
        for (CAirspaceContainer* s : {&store, &reference}) {
            const int index = (fix * 37) % s->GetCount();
            s->SetDeactivation(s->GetRecord(index), fix % 3 == 0 ? -5 : 600, plane.time);
            if (fix == 10) {
                s->ClearDeactivations(fix % 2 == 0);
            }
        }
        const std::string what = "fix " + std::to_string(fix);
        ASSERT_EQ(store.CheckWarnings(plane), ref.Check(plane, settings)) << what;
        ExpectSameWords(what);
        ExpectSameNearest(ref, what);
    }
}

// Sliced by the clock, the scan takes more calls for a sweep, but each sweep leaves what the
// walk in one go leaves.
TEST_F(AirspaceIndex, ASlicedSweepEndsAsTheWalk) {
    std::uint32_t ticks = 0;
    plat::SetTickSource([&ticks] { return ticks += 3; }); // a slice holds about 18 records
    std::mt19937 random(5);
    OpenBoth(RandomScene(random, 800), "sliced");
    ReferenceScan ref(reference);
    settings.warnings.asWarnMeDis = 5000.0; // many near records, so that the slices matter
    int slicedCalls = 0;
    for (int fix = 0; fix < 15; ++fix) {
        CPlaneData plane;
        RandomPlane(random, plane);
        const int expected = ref.Check(plane, settings);
        int result = -1;
        do {
            result = store.CheckWarnings(plane);
            ++slicedCalls;
        } while (result < 0 &&
                 store.GetScanPosition() < static_cast<std::uint32_t>(store.GetCount()));
        const std::string what = "fix " + std::to_string(fix);
        ASSERT_EQ(result, expected) << what;
        ExpectSameWords(what);
        ExpectSameNearest(ref, what);
    }
    EXPECT_GT(slicedCalls, 15);
    plat::SetTickSource({});
}

// Another file replaces the index with its own; a closed store and an empty file have none.
TEST_F(AirspaceIndex, ReopeningRebuildsTheIndex) {
    test::FakeClock clock;
    std::mt19937 random(12);
    OpenBoth(RandomScene(random, 300), "first");
    CBoxGrid::Candidates near;
    const GeoRect everywhere{kPi, -kPi, -2 * kPi, 2 * kPi};
    store.FindBoxCandidates(everywhere, near);
    EXPECT_EQ(near.Count(), 300);

    // The second file: its records elsewhere, fewer of them.
    std::vector<Airspace> second = RandomScene(random, 40);
    for (Airspace& a : second) {
        a.west += 0.1F;
    }
    OpenBoth(second, "second");
    std::vector<GeoRect> boxes;
    for (int i = 0; i < store.GetCount(); ++i) {
        boxes.push_back(store.GetRecord(i)->Box());
    }
    for (int q = 0; q < 50; ++q) {
        const GeoRect area = RandomArea(random, boxes);
        store.FindBoxCandidates(area, near);
        EXPECT_EQ(near.Size(), 40);
        for (const int i : BruteForce(boxes, area)) {
            EXPECT_TRUE(near.Contains(i));
        }
    }
    ReferenceScan ref(reference);
    for (int fix = 0; fix < 10; ++fix) {
        CPlaneData plane;
        RandomPlane(random, plane);
        ASSERT_EQ(store.CheckWarnings(plane), ref.Check(plane, settings));
        ExpectSameWords("second");
    }

    store.Close();
    store.FindBoxCandidates(everywhere, near);
    EXPECT_EQ(near.Size(), 0);
    WriteFile(dir / "empty.zmb", "");
    OpenOk(store, dir / "empty.zmb");
    store.FindBoxCandidates(everywhere, near);
    EXPECT_EQ(near.Size(), 0);
    CPlaneData plane;
    RandomPlane(random, plane);
    EXPECT_EQ(store.CheckWarnings(plane), -1);
}

} // namespace
