#include "live/computer/Thermals.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/codec/LittleEndian.h"
#include "live/state/PlaneData.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kDay = 45000.0; // an OLE date in 2023
constexpr double kSecond = 1.0 / 86400.0;
constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kSlotBytes = 28;
constexpr std::size_t kFileBytes = kHeaderBytes + 8 + 100 * kSlotBytes;

class ThermalsTest : public ::testing::Test {
protected:
    // The aircraft state at `seconds` into the day, with that energy altitude and flags.
    const CPlaneData& At(double seconds, double energy = UnknownValue, std::uint16_t flags = 0) {
        m_plane.Reset();
        m_plane.time = kDay + seconds * kSecond;
        m_plane.energyAltitude = energy;
        m_plane.flags = flags;
        return m_plane;
    }

    // A climb from `start` for `seconds` at `rate` m/s from 1000 m, one fix a second, as the
    // chain gives it: Update where circling begins, UpdateLast on every circling fix, EndClimb
    // on the first straight fix. rate unknown: no energy altitude at all.
    void Climb(double start, int seconds, double rate) {
        const auto energy = [&](int s) {
            return IsUnknown(rate) ? UnknownValue : 1000.0 + rate * s;
        };
        th.Update(At(start, energy(0)));
        for (int s = 0; s <= seconds; ++s) {
            th.UpdateLast(At(start + s, energy(s)), false);
        }
        th.EndClimb(At(start + seconds + 1, energy(seconds)));
    }

    CThermals th;
    CPlaneData m_plane;
};

double StartSeconds(const ThermalEntry& e) {
    return std::round((e.startTime - kDay) / kSecond);
}

} // namespace

TEST_F(ThermalsTest, StartsEmptyWithEverySlotUnknown) {
    const ThermalRing ring = th.Snapshot();
    EXPECT_EQ(ring.count, 0);
    EXPECT_EQ(ring.head, 0);
    for (const ThermalEntry& e : ring.slots) {
        EXPECT_UNKNOWN(e.entryAltitude);
        EXPECT_UNKNOWN(e.exitAltitude);
        EXPECT_UNKNOWN(e.startTime);
        EXPECT_UNKNOWN(e.endTime);
        EXPECT_UNKNOWN(e.averageClimb);
    }
    EXPECT_EQ(th.GetName(), L"Thermals");
}

TEST_F(ThermalsTest, EmptyRingHasNoAverageAndNoLastClimb) {
    EXPECT_UNKNOWN(th.GetAverageClimb(4));
    EXPECT_UNKNOWN(th.GetLastClimb());
    EXPECT_FALSE(th.GetClimb(0).has_value());
    // A fix while nothing is held changes nothing.
    th.UpdateLast(At(10, 1000), false);
    th.EndClimb(At(11, 1000));
    EXPECT_EQ(th.GetCount(), 0);
    EXPECT_EQ(th.Snapshot().head, 0);
}

TEST_F(ThermalsTest, AClimbTakesAltitudesTimesAndRate) {
    th.Update(At(100, 1000.0));
    th.UpdateLast(At(100, 1000.0), false);
    {
        const ThermalEntry e = *th.GetClimb(0);
        EXPECT_EQ(e.entryAltitude, 1000.0F);
        EXPECT_EQ(e.exitAltitude, 1000.0F);
        EXPECT_EQ(e.startTime, kDay + 100 * kSecond);
        EXPECT_EQ(e.endTime, e.startTime);
        EXPECT_EQ(e.averageClimb, 0.0F) << "no duration yet";
    }
    th.UpdateLast(At(150, 1125.0), false);
    const ThermalEntry e = *th.GetClimb(0);
    EXPECT_EQ(e.entryAltitude, 1000.0F);
    EXPECT_EQ(e.exitAltitude, 1125.0F);
    EXPECT_NEAR(e.Duration(), 50.0, 1e-5);
    EXPECT_NEAR(e.averageClimb, 2.5, 1e-5);
    EXPECT_NEAR(th.GetLastClimb(), 2.5, 1e-5);
    EXPECT_EQ(th.GetCount(), 1);
    EXPECT_EQ(th.Snapshot().head, 1);
}

TEST_F(ThermalsTest, CirclingSoonAfterAClimbContinuesItLaterStartsANewOne) {
    struct Case {
        double gap; // seconds between the end of the first circling and the next
        int count;
    };
    for (const Case c : {Case{20, 1}, Case{29, 1}, Case{31, 2}, Case{40, 2}}) {
        SCOPED_TRACE(c.gap);
        th.Reset();
        Climb(0, 60, 1.0); // ends at 60 s
        th.Update(At(60 + c.gap, 1200.0));
        th.UpdateLast(At(60 + c.gap + 10, 1220.0), false);
        ASSERT_EQ(th.GetCount(), c.count);
        const ThermalEntry e = *th.GetClimb(0);
        EXPECT_EQ(StartSeconds(e), c.count == 1 ? 0 : 60 + c.gap);
        EXPECT_EQ(e.exitAltitude, 1220.0F);
        EXPECT_EQ(e.entryAltitude, c.count == 1 ? 1000.0F : 1200.0F);
    }
}

TEST_F(ThermalsTest, AShortClimbIsDroppedWhenCirclingEnds) {
    struct Case {
        int seconds;
        int count;
    };
    for (const Case c : {Case{30, 0}, Case{44, 0}, Case{45, 1}, Case{60, 1}}) {
        SCOPED_TRACE(c.seconds);
        th.Reset();
        Climb(0, c.seconds, 1.0);
        EXPECT_EQ(th.GetCount(), c.count);
        EXPECT_EQ(th.Snapshot().head, c.count);
    }
}

TEST_F(ThermalsTest, TheHundredAndFirstClimbReplacesTheOldest) {
    for (int i = 0; i < 101; ++i) {
        Climb(i * 200.0, 60, 1.0 + i * 0.01);
    }
    const ThermalRing ring = th.Snapshot();
    EXPECT_EQ(ring.count, 100);
    EXPECT_EQ(ring.head, 1);
    EXPECT_EQ(StartSeconds(ring.slots[0]), 100 * 200.0) << "the 101st climb in slot 0";
    EXPECT_EQ(StartSeconds(*ring.Newest(0)), 100 * 200.0);
    EXPECT_EQ(StartSeconds(*ring.Newest(99)), 1 * 200.0) << "the oldest left is the 2nd";
    EXPECT_EQ(ring.Newest(100), nullptr);
    EXPECT_NEAR(ring.Newest(0)->averageClimb, 2.0, 1e-4);
}

TEST_F(ThermalsTest, RemovingAShortClimbFromSlot99LeavesHeadAt99) {
    for (int i = 0; i < 99; ++i) {
        Climb(i * 200.0, 60, 1.0);
    }
    ASSERT_EQ(th.Snapshot().head, 99);
    th.Update(At(99 * 200.0, 1000.0));
    EXPECT_EQ(th.Snapshot().head, 0) << "written into slot 99";
    EXPECT_EQ(th.GetCount(), 100);
    th.UpdateLast(At(99 * 200.0 + 20, 1020.0), false);
    th.EndClimb(At(99 * 200.0 + 21, 1020.0));
    EXPECT_EQ(th.Snapshot().head, 99);
    EXPECT_EQ(th.GetCount(), 99);
}

TEST_F(ThermalsTest, AverageSumsGainsOfKnownClimbsOverAllDurations) {
    Climb(0, 200, 5.0);             // older than the three below
    Climb(1000, 100, 2.0);          // 200 m in 100 s
    Climb(2000, 300, 1.0);          // 300 m in 300 s
    Climb(3000, 100, UnknownValue); // no energy altitude: duration only
    struct Case {
        int n;
        double average;
    };
    for (const Case c : {Case{1, 0.0}, Case{2, 300.0 / 400.0}, Case{3, 1.0},
                         Case{4, 1500.0 / 700.0}, Case{99, 1500.0 / 700.0}}) {
        SCOPED_TRACE(c.n);
        EXPECT_NEAR(th.GetAverageClimb(c.n), c.average, 1e-6);
    }
    EXPECT_UNKNOWN(th.GetAverageClimb(0));
    EXPECT_UNKNOWN(th.GetClimb(0)->entryAltitude);
    EXPECT_EQ(th.GetLastClimb(), 0.0);
}

TEST(ThermalRing, AnAverageBeyondEveryFlightIsUnknown) {
    ThermalRing ring;
    ring.count = 2;
    ring.head = 2;
    const float big = std::numeric_limits<float>::max();
    ring.slots[0] = ThermalEntry{-big, big, kDay, kDay + kSecond, 0.0F}; // a gain beyond float
    // The shortest duration a double holds.
    ring.slots[1] =
        ThermalEntry{1000.0F, 1001.0F, 0.0, std::numeric_limits<double>::denorm_min(), 0.0F};
    ASSERT_TRUE(ring.IsSound());
    EXPECT_UNKNOWN(ring.AverageClimb(1));
    EXPECT_UNKNOWN(ring.AverageClimb(2));
}

TEST_F(ThermalsTest, AnEnergyAltitudeThatArrivesLateBecomesTheEntry) {
    th.Update(At(0));
    th.UpdateLast(At(0), false);
    th.UpdateLast(At(10, 1500.0), false);
    th.UpdateLast(At(20), false); // unknown again: the altitudes stay
    th.UpdateLast(At(30, 1540.0), false);
    const ThermalEntry e = *th.GetClimb(0);
    EXPECT_EQ(e.entryAltitude, 1500.0F);
    EXPECT_EQ(e.exitAltitude, 1540.0F);
    EXPECT_NEAR(e.averageClimb, 40.0 / 30.0, 1e-5) << "over the climb's whole duration";
}

TEST_F(ThermalsTest, ANewClimbWithoutAltitudeKeepsNothingOfTheSlotItReplaces) {
    for (int i = 0; i < 100; ++i) {
        Climb(i * 200.0, 60, 1.0);
    }
    th.Update(At(100 * 200.0)); // into slot 0, over the first climb
    th.UpdateLast(At(100 * 200.0 + 5), false);
    const ThermalEntry e = *th.GetClimb(0);
    EXPECT_UNKNOWN(e.entryAltitude);
    EXPECT_UNKNOWN(e.exitAltitude) << "not the exit altitude of the overwritten climb";
    EXPECT_EQ(e.averageClimb, 0.0F);
}

TEST_F(ThermalsTest, FixesWithoutATimeOrDatedBeforeTheClimbAreIgnored) {
    m_plane.Reset();
    m_plane.energyAltitude = 1000.0;
    th.Update(m_plane); // no time
    EXPECT_EQ(th.GetCount(), 0);

    th.Update(At(100, 1000.0));
    th.UpdateLast(At(130, 1060.0), false);
    m_plane.time = UnknownValue;
    m_plane.energyAltitude = 5000.0;
    th.UpdateLast(m_plane, false);
    th.UpdateLast(At(50, 900.0), false); // a clock that jumped back
    m_plane.time = std::numeric_limits<double>::quiet_NaN();
    th.UpdateLast(m_plane, false);
    const ThermalEntry e = *th.GetClimb(0);
    EXPECT_EQ(e.exitAltitude, 1060.0F);
    EXPECT_NEAR(e.Duration(), 30.0, 1e-5);
    EXPECT_NEAR(e.averageClimb, 2.0, 1e-5);
    EXPECT_NEAR(th.GetAverageClimb(1), 2.0, 1e-5);
}

TEST_F(ThermalsTest, AnEnergyAltitudeBeyondSinglePrecisionCountsAsUnknown) {
    th.Update(At(0, 1000.0));
    th.UpdateLast(At(10, 1e300), false);
    th.UpdateLast(At(20, std::numeric_limits<double>::infinity()), false);
    const ThermalEntry e = *th.GetClimb(0);
    EXPECT_EQ(e.exitAltitude, 1000.0F);
    EXPECT_EQ(e.averageClimb, 0.0F);
    EXPECT_TRUE(th.Snapshot().IsSound());
}

TEST_F(ThermalsTest, ResetEmptiesTheRing) {
    Climb(0, 60, 1.0);
    Climb(200, 60, 1.0);
    th.Reset();
    const ThermalRing ring = th.Snapshot();
    EXPECT_EQ(ring.count, 0);
    EXPECT_EQ(ring.head, 0);
    EXPECT_UNKNOWN(ring.slots[0].startTime);
    EXPECT_UNKNOWN(th.GetAverageClimb(4));
}

// The per-fix chain's calls, driven by the aircraft state's own flags.
TEST_F(ThermalsTest, OnFixFollowsTheCirclingFlagsOnceTheFlightHasStarted) {
    const std::uint16_t straight = kPlaneFlying | kPlaneFlightStarted;
    const std::uint16_t circling = straight | kPlaneCirclingLeft;
    // Circling before the flight has started is not a climb.
    std::optional<std::uint16_t> previous;
    for (int s = 0; s < 100; ++s) {
        th.OnFix(At(s, 1000.0 + s, kPlaneFlying | kPlaneCirclingRight), previous, true);
        previous = m_plane.flags;
    }
    EXPECT_EQ(th.GetCount(), 0);
    // Without a previous sample circling that is already under way opens nothing.
    th.OnFix(At(100, 1100.0, circling), std::nullopt, false);
    EXPECT_EQ(th.GetCount(), 0);

    previous = straight;
    for (int s = 200; s <= 300; ++s) {
        th.OnFix(At(s, 1000.0 + 2.0 * (s - 200), s < 260 ? circling : straight), previous, false);
        previous = m_plane.flags;
    }
    ASSERT_EQ(th.GetCount(), 1);
    const ThermalEntry e = *th.GetClimb(0);
    EXPECT_EQ(StartSeconds(e), 200);
    EXPECT_NEAR(e.Duration(), 59.0, 1e-5);
    EXPECT_EQ(e.exitAltitude, 1118.0F);
    EXPECT_NEAR(e.averageClimb, 2.0, 1e-5);
}

// A synthetic flight through the real flying and circling detection of the aircraft state:
// straight, a long climb in right-hand circles, straight again, a short turn that is no
// climb, and a second climb in left-hand circles.
TEST_F(ThermalsTest, ClimbsAreFoundInACirclingFlightFedFixByFix) {
    struct Leg {
        int seconds;
        double turn; // degrees per second
        double vario;
    };
    const Leg legs[] = {{60, 0, -1.0},  {150, 20, 2.0}, {120, 0, -1.0}, {25, -20, 0.5},
                        {120, 0, -1.0}, {90, -25, 3.0}, {60, 0, -1.0}};
    CPlaneData plane(L"Working");
    FlightStateSample previous;
    bool hasPrevious = false;
    double energy = 1500.0;
    double track = 1.0;
    int t = 0;
    struct Run {
        int first = -1, last = -1;
        double entry = 0, exit = 0;
    };
    std::vector<Run> circlingRuns;
    for (const Leg& leg : legs) {
        for (int i = 0; i < leg.seconds; ++i, ++t) {
            track += leg.turn * std::numbers::pi / 180.0;
            energy += leg.vario;
            plane.Reset();
            plane.fixStatus = kFix3D;
            plane.time = kDay + (36000.0 + t) * kSecond;
            plane.groundSpeed = 25.0;
            plane.airspeed = 27.0;
            plane.baroAltitude = energy;
            plane.energyAltitude = energy;
            plane.track = track;
            plane.vario[0] = leg.vario;
            plane.varioCount = 1;
            plane.UpdateFlightState(hasPrevious ? &previous : nullptr, 1.0);
            if (plane.flags & kPlaneFlying) {
                plane.flags |= kPlaneFlightStarted; // the statistics' start, as the chain sets it
            }
            th.OnFix(plane, hasPrevious ? std::optional(previous.flags) : std::nullopt, false);

            const bool circling = (plane.flags & kPlaneCircling) != 0;
            const bool wasCircling = hasPrevious && (previous.flags & kPlaneCircling) != 0;
            if (circling && !wasCircling) {
                circlingRuns.push_back({t, t, energy, energy});
            } else if (circling) {
                circlingRuns.back().last = t;
                circlingRuns.back().exit = energy;
            }
            previous = {plane.flags, plane.track, plane.vario[0]};
            hasPrevious = true;
        }
    }
    ASSERT_EQ(circlingRuns.size(), 3U) << "two climbs and the short turn";
    EXPECT_LT(circlingRuns[1].last - circlingRuns[1].first, 45) << "the turn is short";

    const ThermalRing ring = th.Snapshot();
    ASSERT_EQ(ring.count, 2) << "the short turn is dropped";
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const Run& run = circlingRuns[k == 0 ? 2 : 0];
        const ThermalEntry& e = *ring.Newest(k);
        EXPECT_EQ(StartSeconds(e), 36000.0 + run.first);
        EXPECT_NEAR(e.Duration(), run.last - run.first, 1e-4);
        EXPECT_EQ(e.entryAltitude, static_cast<float>(run.entry));
        EXPECT_EQ(e.exitAltitude, static_cast<float>(run.exit));
        EXPECT_NEAR(e.averageClimb, (run.exit - run.entry) / (run.last - run.first), 1e-4);
    }
    EXPECT_GT(ring.Newest(0)->averageClimb, ring.Newest(1)->averageClimb) << "3 m/s vs 2 m/s";
    const double gain = (circlingRuns[0].exit - circlingRuns[0].entry) +
                        (circlingRuns[2].exit - circlingRuns[2].entry);
    const double time = (circlingRuns[0].last - circlingRuns[0].first) +
                        (circlingRuns[2].last - circlingRuns[2].first);
    EXPECT_NEAR(th.GetAverageClimb(4), gain / time, 1e-4);
}

// The recovery file.

namespace {

class ThermalsRecoveryTest : public ThermalsTest {
protected:
    ThermalsRecoveryTest() : m_settings(L"Settings"), m_registered(m_settings) {
        m_settings.system.recoverFolder = m_dir.path().wstring();
    }

    std::filesystem::path File() const { return m_dir / "mzm_thermals.rcv"; }

    // Three climbs, the middle one without altitudes, and a short one dropped after them (so
    // that a slot beyond head holds data too).
    void Fill() {
        Climb(0, 100, 2.0);
        Climb(1000, 100, UnknownValue);
        Climb(2000, 300, 1.0);
        Climb(3000, 20, 1.0);
    }

    test::TempDir m_dir;
    CSettings m_settings;
    ScopedGlobal m_registered;
};

std::string Le32(std::int32_t v) {
    const auto b = codec::LeBytes(v);
    return std::string(b.begin(), b.end());
}

template <class T> void Put(std::string& bytes, std::size_t at, T value) {
    const auto b = codec::LeBytes(value);
    bytes.replace(at, b.size(), std::string(b.begin(), b.end()));
}

std::size_t SlotOffset(int slot) {
    return kHeaderBytes + 8 + static_cast<std::size_t>(slot) * kSlotBytes;
}

} // namespace

TEST_F(ThermalsRecoveryTest, SavesCountHeadAndTheHundredSlotsInOrder) {
    Fill();
    ASSERT_TRUE(th.SaveRecovery());
    const std::string bytes = test::ReadFileBytes(File());
    ASSERT_EQ(bytes.size(), kFileBytes);
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x03\0\0\0\x32\0\x2e\0\x33\0", 10));
    EXPECT_EQ(bytes.substr(10, 4), Le32(3)) << "count";
    EXPECT_EQ(bytes.substr(14, 4), Le32(3)) << "head";
    const ThermalRing ring = th.Snapshot();
    for (int slot : {0, 1, 2, 3, 99}) {
        SCOPED_TRACE(slot);
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + SlotOffset(slot);
        const ThermalEntry& e = ring.slots[static_cast<std::size_t>(slot)];
        EXPECT_EQ(codec::GetLe<float>(p), e.entryAltitude);
        EXPECT_EQ(codec::GetLe<float>(p + 4), e.exitAltitude);
        EXPECT_EQ(codec::GetLe<double>(p + 8), e.startTime);
        EXPECT_EQ(codec::GetLe<double>(p + 16), e.endTime);
        EXPECT_EQ(codec::GetLe<float>(p + 24), e.averageClimb);
    }
    const auto* slot0 = reinterpret_cast<const std::uint8_t*>(bytes.data()) + SlotOffset(0);
    EXPECT_EQ(codec::GetLe<float>(slot0), 1000.0F);
    EXPECT_EQ(codec::GetLe<float>(slot0 + 4), 1200.0F);
    const auto* slot3 = reinterpret_cast<const std::uint8_t*>(bytes.data()) + SlotOffset(3);
    EXPECT_NEAR((codec::GetLe<double>(slot3 + 8) - kDay) / kSecond, 3000.0, 1e-3)
        << "the dropped climb's data stays in its slot";
}

TEST_F(ThermalsRecoveryTest, LoadRestoresTheRingAndTheFlightGoesOn) {
    Fill();
    const ThermalRing saved = th.Snapshot();
    ASSERT_TRUE(th.SaveRecovery());

    CThermals restored;
    ASSERT_TRUE(restored.LoadRecovery());
    const ThermalRing ring = restored.Snapshot();
    EXPECT_EQ(ring.count, saved.count);
    EXPECT_EQ(ring.head, saved.head);
    for (std::size_t i = 0; i < ring.slots.size(); ++i) {
        const ThermalEntry& a = ring.slots[i];
        const ThermalEntry& b = saved.slots[i];
        ASSERT_TRUE(a.entryAltitude == b.entryAltitude && a.exitAltitude == b.exitAltitude &&
                    a.startTime == b.startTime && a.endTime == b.endTime &&
                    a.averageClimb == b.averageClimb)
            << "slot " << i;
    }
    EXPECT_EQ(restored.GetAverageClimb(3), th.GetAverageClimb(3));

    // The next climb goes into the slot after the restored ones.
    restored.Update(At(5000, 2000.0));
    EXPECT_EQ(restored.Snapshot().head, 4);
    EXPECT_EQ(restored.GetCount(), 4);
}

TEST_F(ThermalsRecoveryTest, EveryCirclingFixRewritesTheFile) {
    const std::uint16_t straight = kPlaneFlightStarted;
    const std::uint16_t circling = kPlaneFlightStarted | kPlaneCirclingRight;
    th.UpdateLast(At(0, 1000.0), true);
    th.OnFix(At(1, 1000.0, circling), std::nullopt, true);
    EXPECT_FALSE(std::filesystem::exists(File())) << "no climb, nothing to save";

    th.Update(At(0, 1000.0));
    EXPECT_FALSE(std::filesystem::exists(File())) << "Update alone does not save";
    th.UpdateLast(At(0, 1000.0), true);
    th.UpdateLast(At(10, 1030.0), true);
    {
        CThermals restored;
        ASSERT_TRUE(restored.LoadRecovery());
        EXPECT_EQ(restored.GetClimb(0)->exitAltitude, 1030.0F);
    }

    // The chain's call saves on circling fixes...
    std::filesystem::remove(File());
    th.OnFix(At(60, 1060.0, circling), circling, true);
    EXPECT_TRUE(std::filesystem::exists(File()));
    // ...not on a straight one that keeps the climb...
    std::filesystem::remove(File());
    th.OnFix(At(61, 1060.0, straight), circling, true);
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(th.GetCount(), 1);
    // ...but on one that drops a short climb, which a crash must not bring back.
    th.OnFix(At(200, 1100.0, circling), straight, true);
    th.OnFix(At(210, 1110.0, straight), circling, true);
    EXPECT_EQ(th.GetCount(), 1);
    CThermals afterCrash;
    ASSERT_TRUE(afterCrash.LoadRecovery());
    EXPECT_EQ(afterCrash.GetCount(), 1);
    EXPECT_EQ(StartSeconds(*afterCrash.GetClimb(0)), 0);
}

TEST_F(ThermalsRecoveryTest, WithoutSettingsOrFolderNothingIsReadOrWritten) {
    Fill();
    {
        CZelBase other(L"Settings");
        ScopedGlobal hide(other); // "Settings" is not a settings object
        EXPECT_TRUE(CThermals::RecoveryPath().empty());
        EXPECT_FALSE(th.SaveRecovery());
        th.UpdateLast(At(3100, 1000.0), true); // saving fails quietly
        EXPECT_FALSE(th.LoadRecovery());
        EXPECT_EQ(th.GetCount(), 0);
        EXPECT_TRUE(th.DeleteRecovery());
    }
    Fill();
    m_settings.system.recoverFolder.clear();
    EXPECT_FALSE(th.SaveRecovery());
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));
}

TEST_F(ThermalsRecoveryTest, AMissingFileLeavesTheStoreEmpty) {
    Fill();
    EXPECT_FALSE(th.LoadRecovery());
    EXPECT_EQ(th.GetCount(), 0);
    EXPECT_UNKNOWN(th.GetAverageClimb(4));
}

TEST_F(ThermalsRecoveryTest, AFileCutShortAtAnyLengthIsRefused) {
    Fill();
    ASSERT_TRUE(th.SaveRecovery());
    const std::string whole = test::ReadFileBytes(File());
    ASSERT_EQ(whole.size(), kFileBytes);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        // A new file each time: truncating one makes the file system flush it on every close.
        std::filesystem::remove(File());
        test::WriteFileBytes(File(), whole.substr(0, n));
        th.Update(At(9000, 1000.0)); // something to lose
        ASSERT_FALSE(th.LoadRecovery()) << n << " bytes";
        ASSERT_EQ(th.GetCount(), 0) << n << " bytes";
        ASSERT_EQ(th.Snapshot().head, 0) << n << " bytes";
    }
    test::WriteFileBytes(File(), whole);
    EXPECT_TRUE(th.LoadRecovery());
    EXPECT_EQ(th.GetCount(), 3);
}

TEST_F(ThermalsRecoveryTest, ADamagedFileIsRefused) {
    Fill();
    ASSERT_TRUE(th.SaveRecovery());
    const std::string whole = test::ReadFileBytes(File());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"count 101", [](std::string& b) { Put(b, 10, std::int32_t{101}); }},
        {"count -1", [](std::string& b) { Put(b, 10, std::int32_t{-1}); }},
        {"head 100", [](std::string& b) { Put(b, 14, std::int32_t{100}); }},
        {"head -1", [](std::string& b) { Put(b, 14, std::int32_t{-1}); }},
        {"version 2.4", [](std::string& b) { b[8] = '4'; }},
        {"a byte more", [](std::string& b) { b.push_back('\0'); }},
        {"NaN start time", [&](std::string& b) { Put(b, SlotOffset(1) + 8, nan); }},
        {"infinite climb", [&](std::string& b) { Put(b, SlotOffset(0) + 24, inf); }},
        {"NaN in a free slot", [&](std::string& b) { Put(b, SlotOffset(50) + 16, nan); }},
        {"held climb without start",
         [&](std::string& b) { Put(b, SlotOffset(2) + 8, UnknownValue); }},
        {"held climb ending before it starts",
         [&](std::string& b) { Put(b, SlotOffset(0) + 16, kDay - 1.0); }},
        {"more held than have times", [](std::string& b) { Put(b, 10, std::int32_t{5}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = whole;
        c.damage(bytes);
        test::WriteFileBytes(File(), bytes);
        Climb(9000, 60, 1.0);
        EXPECT_FALSE(th.LoadRecovery());
        EXPECT_EQ(th.GetCount(), 0);
    }
    // A free slot may hold anything finite, and the count may wrap round the ring.
    std::string bytes = whole;
    Put(bytes, 10, std::int32_t{4});
    Put(bytes, 14, std::int32_t{0}); // climbs in slots 99 (unknown times!), 98, ...
    test::WriteFileBytes(File(), bytes);
    EXPECT_FALSE(th.LoadRecovery()) << "slot 99 was never written";
    Put(bytes, 14, std::int32_t{4});
    test::WriteFileBytes(File(), bytes);
    EXPECT_TRUE(th.LoadRecovery()) << "the dropped climb in slot 3 counts again";
    EXPECT_EQ(th.GetCount(), 4);
}

TEST_F(ThermalsRecoveryTest, DeleteRemovesTheFileAndAlwaysSucceeds) {
    EXPECT_TRUE(th.DeleteRecovery()) << "nothing to delete";
    Fill();
    ASSERT_TRUE(th.SaveRecovery());
    ASSERT_TRUE(std::filesystem::exists(File()));
    EXPECT_TRUE(th.DeleteRecovery());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(th.GetCount(), 3) << "the climbs in memory stay";

    // Without settings the archive still knows where it wrote.
    ASSERT_TRUE(th.SaveRecovery());
    {
        CZelBase other(L"Settings");
        ScopedGlobal hide(other);
        EXPECT_TRUE(th.DeleteRecovery());
    }
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path())) << "no temporary files left";
}
