#include "navdata/target/TargetContainer.h"

#include "navdata/NavTestSupport.h"
#include "navdata/target/TargetData.h"
#include "support/FakeClock.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using navtest::Deg;

// A history under a fake clock, with helpers that choose targets by name at places of their
// own (target "A" at 47.01 N, "B" at 47.02 N, ...).
class TargetHistory : public ::testing::Test {
protected:
    void Choose(const std::wstring& name, double elev = 500.0) {
        CTargetData target;
        target.kind = kTargetWaypoint;
        target.name = name;
        target.lat = Deg(47.0 + (name[0] - L'A' + 1) * 0.01);
        target.lon = Deg(8.0);
        target.elev = elev;
        history.Add(target);
    }
    // Chooses each name, the clock advancing by `apart` milliseconds before each.
    void ChooseAll(const std::wstring& names, std::uint32_t apart) {
        for (const wchar_t name : names) {
            clock.Advance(apart);
            Choose(std::wstring(1, name));
        }
    }
    // The names, oldest first.
    std::wstring Names() const {
        std::wstring names;
        for (int i = 0; i < history.GetCount(); ++i) {
            names += history.GetEntry(i)->name;
        }
        return names;
    }
    std::vector<std::uint32_t> Stamps() const {
        std::vector<std::uint32_t> stamps;
        for (int i = 0; i < history.GetCount(); ++i) {
            stamps.push_back(history.GetEntry(i)->stamp);
        }
        return stamps;
    }

    test::FakeClock clock{1000000};
    CTargetContainer history;
};

TEST_F(TargetHistory, NewHistoryIsEmpty) {
    EXPECT_EQ(history.GetName(), L"TargetContainer");
    EXPECT_EQ(history.GetCount(), 0);
    EXPECT_EQ(history.GetEntry(0), nullptr);
    EXPECT_EQ(history.GetEntry(-1), nullptr);
}

TEST_F(TargetHistory, EntriesKeepWhatTheTargetWas) {
    CTargetData target;
    target.kind = kTargetWaypoint;
    target.name = L"Name";
    target.code = L"CODE";
    target.desc = L"Description";
    target.lat = Deg(47.0);
    target.lon = Deg(8.0);
    history.Add(target);
    ASSERT_EQ(history.GetCount(), 1);
    const CTargetHistPoint& entry = *history.GetEntry(0);
    EXPECT_EQ(entry.stamp, clock.Now());
    EXPECT_EQ(entry.code, L"CODE");
    EXPECT_EQ(entry.desc, L"Description");
    EXPECT_UNKNOWN(entry.elev);

    // Choosing the entry fills a target as the original did.
    CTargetData again;
    again.SetFrom(entry, false);
    EXPECT_EQ(again.kind, kTargetWaypoint);
    EXPECT_EQ(again.name, L"Name");
    EXPECT_EQ(again.lat, Deg(47.0));
    EXPECT_TRUE(entry.IsSamePlace(again)); // both elevations unknown
}

// Ten entries at most: the eleventh distinct target removes the oldest.
TEST_F(TargetHistory, TheEleventhTargetRemovesTheOldest) {
    ChooseAll(L"ABCDEFGHIJ", 20000);
    EXPECT_EQ(Names(), L"ABCDEFGHIJ");
    ChooseAll(L"K", 20000);
    EXPECT_EQ(Names(), L"BCDEFGHIJK");
    EXPECT_EQ(history.GetCount(), CTargetContainer::kMaxEntries);
}

// A place already in the history moves to the newest position with its first stamp; only
// its first entry is taken.
TEST_F(TargetHistory, ChoosingAKnownPlaceMovesItToTheEnd) {
    ChooseAll(L"ABCDE", 20000);
    const std::vector<std::uint32_t> before = Stamps();
    ChooseAll(L"D", 20000);
    EXPECT_EQ(Names(), L"ABCED");
    EXPECT_EQ(history.GetEntry(4)->stamp, before[3]);
    EXPECT_EQ(history.GetEntry(3)->stamp, before[4]);

    // Another elevation is another place.
    clock.Advance(20000);
    Choose(L"A", 501.0);
    EXPECT_EQ(Names(), L"ABCEDA");
}

// Targets chosen within 10 s of the next one were passing choices: they go when an older
// entry lies below them.
TEST_F(TargetHistory, PassingChoicesWithinTenSecondsAreDropped) {
    ChooseAll(L"AB", 20000);
    ChooseAll(L"C", 4000); // B is 4 s old, A below it 24 s
    EXPECT_EQ(Names(), L"AC");
    ChooseAll(L"D", 4000);
    EXPECT_EQ(Names(), L"AD");
    ChooseAll(L"E", 10000); // D exactly 10 s old: still recent
    EXPECT_EQ(Names(), L"AE");
    ChooseAll(L"F", 10001); // E older than 10 s: kept
    EXPECT_EQ(Names(), L"AEF");
}

TEST_F(TargetHistory, WhenEveryEntryIsRecentNothingIsDropped) {
    ChooseAll(L"ABC", 3000);
    EXPECT_EQ(Names(), L"ABC");
}

// Ages are elapsed ticks: they hold across the wrap of the 32-bit tick counter.
TEST_F(TargetHistory, AgesHoldAcrossTheTickWrap) {
    clock.Set(0xFFFFFFFFU - 30000);
    ChooseAll(L"A", 0);
    ChooseAll(L"B", 25000); // 5 s before the wrap
    ChooseAll(L"C", 8000);  // 3 s after it: B is 8 s old, recent
    EXPECT_EQ(Names(), L"AC");
    ChooseAll(L"D", 11000); // C 11 s old
    EXPECT_EQ(Names(), L"ACD");
}

// A place chosen again within 10 s after passing choices: the recent ones go first, then the
// place moves to the end with its first stamp.
TEST_F(TargetHistory, RecentDropThenMove) {
    ChooseAll(L"ABCDE", 20000);
    const std::uint32_t stampOfC = Stamps()[2];
    ChooseAll(L"F", 2000); // E goes
    ChooseAll(L"C", 2000); // F goes
    EXPECT_EQ(Names(), L"ABDC");
    EXPECT_EQ(history.GetEntry(3)->stamp, stampOfC);
}

} // namespace
