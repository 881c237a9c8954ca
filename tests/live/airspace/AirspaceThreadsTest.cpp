// ctest-labels: threads
#include "AirspaceSamples.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceWarningSound.h"
#include "support/TempDir.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using namespace test::zmb;

// The list written with records of the given size (the stride that places the words) and
// opened.
void OpenWithRecordSize(CAirspaceContainer& store, const test::TempDir& dir,
                        const std::vector<Airspace>& list, std::uint32_t recordSize,
                        const std::string& name) {
    const auto path = dir / (name + std::to_string(recordSize) + ".zmb");
    WriteFile(path, Build(list, MakeLayout(recordSize)).bytes);
    OpenOk(store, path);
}

// The number of records whose word holds a mark.
int MarkedWords(const CAirspaceContainer& store) {
    int negative = 0;
    for (int i = 0; i < store.GetCount(); ++i) {
        negative += store.GetDeactivation(store.GetRecord(i)) < 0 ? 1 : 0;
    }
    return negative;
}

// The user-interface thread deactivates and clears while the target thread's scan marks,
// unmarks and expires, and the draw thread and another reader read the same words, walk the
// outlines and follow the scan's nearest record. Nothing may race (ThreadSanitizer), and at the
// end the marked count must agree with the words.
TEST(AirspaceThreads, DeactivationsWhileOthersReadAndMark) {
    test::TempDir dir;
    constexpr int kCount = 48;
    std::vector<Airspace> list;
    for (int i = 0; i < kCount; ++i) {
        list.push_back(MakeAirspace((i % 8) * 2000, (i / 8) * 2000,
                                    Outline({{0, 0}, {1500, 0}, {1500, 1500}, {0, 1500}}, true),
                                    "A" + std::to_string(i)));
    }
    // 30: every second word unaligned; 31: nearly all; 32: none.
    for (std::uint32_t recordSize : {30u, 31u, 32u}) {
        SCOPED_TRACE(recordSize);
        CAirspaceContainer store;
        OpenWithRecordSize(store, dir, list, recordSize, "threads");
        CSettings settings(L"ThreadSettings");
        CMapProfile& profile = settings.GetProfile(0);
        profile.hideOffAirspace = true;

        std::atomic<bool> stop{false};
        std::atomic<int> scanRounds{0};
        const double now = 45123.5;
        const std::int32_t clock = CAirspaceContainer::AirspaceClock(now);

        std::thread scan([&] {
            for (int round = 0; !stop.load() || round < 3; ++round) {
                double nearest = UnknownValue;
                for (int i = 0; i < kCount; ++i) {
                    const AirspaceRecord* record = store.GetRecord(i);
                    std::int32_t word = store.GetDeactivation(record);
                    if (word > 0 && word < clock) {
                        store.CompareExchangeDeactivation(record, word, 0);
                    } else if ((i + round) % 2 == 0) {
                        store.MarkRecord(record, clock);
                    } else {
                        store.UnmarkRecord(record);
                    }
                    double distance = 0.0;
                    store.HitTest(record, Lon(100), Lat(100), Lon(3000) - Lon(100), 0.0, &distance);
                    if (IsUnknown(nearest) || distance < nearest) {
                        nearest = distance;
                        store.SetNearest(record, distance);
                    }
                }
                scanRounds.fetch_add(1);
            }
        });
        std::thread draw([&] {
            store.BeginPass(&profile, 1000.0);
            while (!stop.load()) {
                int visible = 0;
                for (int i = kCount - 1; i >= 0; --i) {
                    visible += store.IsVisible(store.GetRecord(i)) ? 1 : 0;
                }
                EXPECT_LE(visible, kCount);
            }
        });
        std::thread reader([&] {
            const GeoRect area{Lat(20000), Lat(-100), Lon(-100), Lon(20000)};
            while (!stop.load()) {
                for (const AirspaceInfo& info : store.FindNear(&area, nullptr)) {
                    EXPECT_EQ(info.name[0], 'A');
                }
                const CAirspaceContainer::Nearest nearest = store.GetNearest();
                EXPECT_TRUE(nearest.record == nullptr || store.GetIndex(nearest.record) >= 0);
                EXPECT_LE(store.GetMarkedCount(), kCount);
            }
        });

        // The user-interface thread. Deactivations wait for the disk, so there are not many.
        const std::int32_t values[] = {60, -100, kDeactivatedToday, kDeactivatedAlways, 3600};
        for (int i = 0; i < 40; ++i) {
            store.SetDeactivation(store.GetRecord((i * 7) % kCount), values[i % 5], now);
            if (i % 10 == 9) {
                store.ClearDeactivations(i % 20 == 19);
            }
        }
        stop.store(true);
        scan.join();
        draw.join();
        reader.join();
        EXPECT_GE(scanRounds.load(), 3);

        EXPECT_EQ(store.GetMarkedCount(), MarkedWords(store));
        store.ClearDeactivations(true);
        EXPECT_EQ(store.GetMarkedCount(), 0);
    }
}

class CountingSound : public AirspaceWarningSound {
public:
    void Play(const CSettings&) override { ++plays; }
    std::atomic<int> plays{0};
};

// The target thread's warning scan runs fix after fix over a file whose records it marks,
// unmarks, reports and expires, while the user-interface thread deactivates and activates
// records and the draw thread reads words, the band, the nearest record and the position.
TEST(AirspaceThreads, WarningScanWhileTheUserDeactivates) {
    test::TempDir dir;
    constexpr int kCount = 64;
    std::vector<Airspace> list;
    for (int i = 0; i < kCount; ++i) {
        Airspace a = MakeAirspace((i % 8) * 1200, (i / 8) * 1200,
                                  Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true),
                                  "W" + std::to_string(i));
        a.cls = static_cast<std::uint8_t>(i % 7);
        a.upper = static_cast<std::int16_t>(800 + (i % 5) * 100);
        list.push_back(a);
    }
    for (std::uint32_t recordSize : {30u, 32u}) {
        SCOPED_TRACE(recordSize);
        CAirspaceContainer store;
        OpenWithRecordSize(store, dir, list, recordSize, "scan");
        CSettings settings(L"Settings");
        settings.warnings.airspaceShowWarnings = true;
        settings.warnings.asWarnMeTime = 60;
        settings.warnings.asWarnMeDis = 600.0;
        settings.warnings.asWarnMeAlt = 100.0;
        settings.warnings.asWarnings.fill(1);
        ScopedGlobal registered(settings);
        CountingSound sound;
        ScopedInstall<AirspaceWarningSound> installed(sound);

        std::atomic<bool> stop{false};
        std::atomic<int> fixes{0};
        const double now = 45123.5;
        std::thread target([&] {
            // Circles over the grid of airspaces, climbing and sinking through their limits.
            CPlaneData plane;
            for (int fix = 0; !stop.load() || fix < 200; ++fix) {
                const double angle = fix * 0.05;
                plane.time = now + fix / 86400.0;
                plane.longitude = Lon(4800 + static_cast<int>(3000 * std::cos(angle)));
                plane.latitude = Lat(4800 + static_cast<int>(3000 * std::sin(angle)));
                plane.groundSpeed = 30.0;
                plane.track = angle + std::numbers::pi / 2;
                plane.baroAltitude = 900.0 + 300.0 * std::sin(fix * 0.01);
                const int result = store.CheckWarnings(plane);
                EXPECT_TRUE(result == -1 || (result >= 0 && result < kCount));
                fixes.fetch_add(1);
            }
        });
        std::thread draw([&] {
            while (!stop.load()) {
                EXPECT_LE(MarkedWords(store), kCount);
                const CAirspaceContainer::Nearest nearest = store.GetNearest();
                EXPECT_TRUE(nearest.record == nullptr || store.GetIndex(nearest.record) >= 0);
                double bottom = 0.0;
                double top = 0.0;
                store.GetWarnBand(bottom, top); // one band: a scan may store the next meanwhile
                EXPECT_TRUE(IsUnknown(bottom) || bottom <= top);
                EXPECT_LE(store.GetScanPosition(), static_cast<std::uint32_t>(kCount));
                EXPECT_LE(store.GetMarkedCount(), kCount);
            }
        });
        // The user-interface thread: deactivations wait for the disk, so there are not many.
        const std::int32_t values[] = {1, kDeactivatedToday, 3600, kDeactivatedAlways, 2};
        for (int i = 0; i < 30; ++i) {
            store.SetDeactivation(store.GetRecord((i * 11) % kCount), values[i % 5],
                                  now + fixes.load() / 86400.0);
            (void)store.IsWarnType(store.GetRecord(i % kCount));
            if (i % 10 == 9) {
                store.ClearDeactivations(i % 20 == 19);
            }
        }
        stop.store(true);
        target.join();
        draw.join();
        EXPECT_GE(fixes.load(), 200);

        EXPECT_EQ(store.GetMarkedCount(), MarkedWords(store));
        EXPECT_GT(sound.plays.load(), 0);
    }
}

} // namespace
