// ctest-labels: threads
// The map page switched on one thread while others read it with its profile: under "MapCS"
// (and under the stand-in lock before the program has made "MapCS") every reader sees a
// page of the four and the profile that belongs to it.
#include "config/settings/Settings.h"
#include "config/settings/SettingsTestServices.h"
#include "core/base/Globals.h"
#include "core/base/ZelCS.h"
#include "support/RegSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kSwitches = 20000;
constexpr int kReaders = 3;

// Counts the readers' findings; any mismatch fails the test.
struct Findings {
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
};

void ReadPages(CSettings& settings, const std::atomic<bool>& stop, Findings& found) {
    int reads = 0;
    while (!stop.load(std::memory_order_acquire) || reads < 100) {
        int page = 0;
        CMapProfile* profile = nullptr;
        const bool has = settings.GetPageAndMapProfile(page, profile);
        const bool ok = page >= CSettings::kFirstPage && page <= CSettings::kLastPage &&
                        has == (page >= 0) &&
                        profile == (page >= 0 ? &settings.profiles[page] : nullptr);
        CMapProfile* any = nullptr;
        const bool first = settings.GetMapProfileOrFirst(any);
        const bool okFirst =
            first && (any == &settings.profiles[0] || any == &settings.profiles[1]);
        const int index = settings.GetMapProfileIndex();
        const bool okIndex = index >= CSettings::kFirstPage && index <= CSettings::kLastPage;
        if (!ok || !okFirst || !okIndex) {
            found.bad.fetch_add(1);
        }
        ++reads;
    }
    found.reads.fetch_add(reads);
}

void SwitchWhileReading(CSettings& settings) {
    std::atomic<bool> stop{false};
    Findings found;
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] { ReadPages(settings, stop, found); });
    }
    for (int i = 0; i < kSwitches; ++i) {
        if (i % 3 == 0) {
            settings.SelectMapProfile(i % 7 - 3); // also beyond the pages: wraps round
        } else {
            settings.StepPage(i % 2 == 0 ? 1 : -1);
        }
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(found.bad.load(), 0);
    EXPECT_GE(found.reads.load(), kReaders * 100);
}

class MapPageThreads : public ::testing::Test {
protected:
    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
};

TEST_F(MapPageThreads, ReadersSeeAPageAndItsProfileUnderMapCS) {
    CZelCS mapCS(L"MapCS");
    ScopedGlobal useMapCS(mapCS);
    auto settings = std::make_unique<CSettings>(L"Settings");
    SwitchWhileReading(*settings);
}

TEST_F(MapPageThreads, ReadersSeeAPageAndItsProfileBeforeMapCSExists) {
    auto settings = std::make_unique<CSettings>(L"Settings");
    SwitchWhileReading(*settings);
}

} // namespace
