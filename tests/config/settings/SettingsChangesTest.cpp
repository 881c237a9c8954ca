// The settings-change mask and what applying each bit does, observed through a recording
// stand-in for the program above the settings (application, start-up window, reader thread,
// map window, draw thread, command bar) and through the real live settings and recovery file.
#include "config/settings/SettingsChanges.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsApplyLinks.h"
#include "config/settings/SettingsTestServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "support/FakeClock.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Records every call as a text; answers as the test sets it. The reader's status and the fix
// notices come from queues the test fills (the last entry repeats).
class RecordingApply : public SettingsApplyLinks {
public:
    // ApplySettings takes no step unless this and mapWindow are both true; mapAlive is a separate
    // answer that WaitForFix goes by.
    bool application = true;
    bool mapWindow = true;
    bool mapAlive = true;
    bool splash = false;
    bool reader = true;
    bool drawThread = true;
    // Ready from the start, so a test that is not about waiting gets through the reader wait at
    // its first status read.
    std::deque<int> readerPercent{100};
    std::deque<int> fixNotices; // fix statuses, one per look; none: no notice waiting
    std::deque<bool> drawn{true};
    // RequestRedraw stores its mask here and PendingRedraw hands it back, so GetRedrawRequest can
    // be checked against the mask applied.
    std::uint32_t pendingRedraw = 0;
    // Holds the steps that tests compare by text and order. Status reads, fix looks and thread
    // resumes are only counted, since a wait repeats them up to hundreds of times and would bury
    // the steps.
    std::vector<std::wstring> calls;
    int statusReads = 0;
    int fixLooks = 0;
    int resumes = 0;

    bool ApplicationExists() override { return application; }
    bool MapWindowExists() override { return mapWindow; }
    bool MapWindowAlive() override { return mapAlive; }
    void ResumeThreads() override { ++resumes; }
    bool SplashShown() override { return splash; }
    // Also flips splash, so that SplashShown gives a matching answer afterwards; CloseSplash flips
    // it back.
    bool ShowSplash() override {
        calls.push_back(L"splash");
        splash = true;
        return true;
    }
    void CloseSplash() override {
        calls.push_back(L"close splash");
        splash = false;
    }
    void SetSplashText(unsigned int id, std::wstring_view text) override {
        calls.push_back(L"text " + std::to_wstring(id) + L" " + std::wstring(text));
    }
    bool ReaderThreadExists() override { return reader; }
    void RestartReader(int kind) override { calls.push_back(L"reader " + std::to_wstring(kind)); }
    void GetReaderStatus(std::wstring& text, int& percent) override {
        ++statusReads;
        text = L"status";
        percent = Next(readerPercent, 0);
    }
    void RequestReaderRefresh() override { calls.push_back(L"refresh"); }
    // With an empty queue status stays untouched. A notice of any status returns true, so the
    // caller has to judge the status itself.
    bool PeekFixNotice(int& status) override {
        ++fixLooks;
        if (fixNotices.empty()) {
            return false;
        }
        status = Next(fixNotices, 0);
        return true;
    }
    void PostMapCommand(unsigned int command) override {
        calls.push_back(L"command " + std::to_wstring(command));
    }
    void RelayoutSymbols(std::uint32_t mask) override {
        calls.push_back(L"relayout " + std::to_wstring(mask));
    }
    bool DrawThreadExists() override { return drawThread; }
    void RequestRedraw(std::uint32_t mask) override {
        calls.push_back(L"redraw " + std::to_wstring(mask));
        pendingRedraw = mask;
    }
    std::uint32_t PendingRedraw() override { return pendingRedraw; }
    bool IsMapDrawn() override { return Next(drawn, false); }
    void UpdateCommandBar() override { calls.push_back(L"command bar"); }
    void LayoutNavBoxes(int index) override {
        calls.push_back(L"nav boxes " + std::to_wstring(index));
    }

    // Compares whole texts: an entry "reader 2" does not answer a question for "reader 0".
    bool Called(std::wstring_view call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

private:
    // Takes values from the front but keeps the last one for good: {10, 50, 80} gives 10, 50, 80,
    // 80 and so on. A single entry therefore describes a lasting state, such as a reader that
    // never gets ready.
    template <class T> static T Next(std::deque<T>& queue, T none) {
        if (queue.empty()) {
            return none;
        }
        const T value = queue.front();
        if (queue.size() > 1) {
            queue.pop_front();
        }
        return value;
    }
};

// The pending mask lives outside the fixture, so it is cleared before and after each test. The
// member order matters: m_settings refers into m_rig, and m_useApply is destroyed before the
// m_apply it refers to.
class SettingsChanges : public ::testing::Test {
protected:
    SettingsChanges() { ClearSettingsChanges(); }
    ~SettingsChanges() override { ClearSettingsChanges(); }

    std::filesystem::path RecoveryFile() const { return m_rig.RecoveryFile(); }

    test::LiveSettingsRig m_rig;
    CSettings& m_settings = m_rig.settings;
    RecordingApply m_apply;
    ScopedInstall<SettingsApplyLinks> m_useApply{m_apply};
    // The waits run on this clock, so their length can be checked to the millisecond.
    test::FakeClock m_clock{1000};
};

// Marking returns the whole mask after the addition: 0x10 and 0x4000 give 0x4010, and a bit marked
// twice changes nothing. Applying passes the sum on in one go, hence relayout 16400, its decimal
// value.
TEST_F(SettingsChanges, MarkingAddsBitsAndApplyingPendingClears) {
    EXPECT_EQ(GetSettingsChanges(), 0u);
    EXPECT_EQ(MarkSettingsChanged(0x10), 0x10u);
    EXPECT_EQ(MarkSettingsChanged(0x4000), 0x4010u);
    EXPECT_EQ(MarkSettingsChanged(0x10), 0x4010u);
    EXPECT_EQ(GetSettingsChanges(), 0x4010u);
    ApplyPendingSettings();
    EXPECT_EQ(GetSettingsChanges(), 0u);
    EXPECT_TRUE(m_apply.Called(L"relayout 16400"));
    EXPECT_TRUE(m_apply.Called(L"command bar"));

    ClearSettingsChanges();
    MarkSettingsChanged(0x20);
    ClearSettingsChanges();
    EXPECT_EQ(GetSettingsChanges(), 0u);
}

TEST_F(SettingsChanges, ApplyingNothingPendingAppliesNothing) {
    ApplyPendingSettings();
    EXPECT_TRUE(m_apply.calls.empty());
    EXPECT_EQ(GetSettingsChanges(), 0u);
    EXPECT_FALSE(std::filesystem::exists(RecoveryFile()));
}

// Every bit on its own: which of the steps it takes. Every mask relays the symbols, asks the
// draw thread for a redraw and writes the recovery file.
TEST_F(SettingsChanges, EachBitDoesItsPart) {
    for (int bit = 0; bit < 32; ++bit) {
        // Shifts an unsigned one, so that bit 31 is reached without touching a sign bit.
        const std::uint32_t mask = std::uint32_t{1} << bit;
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << mask);
        m_apply.calls.clear();
        // Zeroed in each pass, as the recovery file is removed, so that what is found afterwards
        // comes from this mask and not from an earlier one.
        m_settings.workingPolar = WorkingPolar{};
        std::filesystem::remove(RecoveryFile());

        ApplySettings(mask);

        const bool input = mask == 0x80;
        const bool polar = mask == 0x800;
        // 0x44111 joins the bits 0x1, 0x10, 0x100, 0x4000 and 0x40000; any one of them is enough
        // to update the command bar.
        const bool bar = (mask & 0x44111) != 0;
        EXPECT_EQ(m_apply.Called(L"reader 0"), input);
        EXPECT_EQ(m_apply.Called(L"text 45149 Creating GPS reader..."), input);
        EXPECT_EQ(m_apply.Called(L"text 45150 Connecting to GPS reader..."), input);
        EXPECT_EQ(m_apply.Called(L"refresh"), polar);
        EXPECT_EQ(m_settings.workingPolar.A != 0.0, polar);
        EXPECT_EQ(m_apply.Called(L"command bar"), bar);
        EXPECT_TRUE(m_apply.Called(L"relayout " + std::to_wstring(mask)));
        EXPECT_TRUE(m_apply.Called(L"redraw " + std::to_wstring(mask)));
        EXPECT_EQ(GetRedrawRequest(), mask);
        EXPECT_FALSE(m_apply.Called(L"nav boxes 0"));
        EXPECT_TRUE(std::filesystem::exists(RecoveryFile()));
    }
}

// The low byte of kProfileSwitch, 0x7B, lacks 0x80 but has 0x1 and 0x10, so the command bar is
// updated without a reader restart. With 0x88 the reader bit has to work beside another one, so a
// comparison with the whole mask would not do.
TEST_F(SettingsChanges, TheFixedCombinations) {
    const struct {
        std::uint32_t mask;
        bool bar;
        bool reader;
    } cases[] = {
        {SettingsChange::kProfileSwitch, true, false}, // 0xFFFF557B leaves the reader alone
        {SettingsChange::kMapContents, true, false},
        {0x20, false, false},
        {0x4010, true, false},
        {0x1, true, false},
        {0x2, false, false},
        {0x88, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        m_apply.calls.clear();
        ApplySettings(c.mask);
        EXPECT_EQ(m_apply.Called(L"command bar"), c.bar);
        EXPECT_EQ(m_apply.Called(L"reader 0"), c.reader);
    }
}

// The mask is 0x890, decimal 2192. The whole list is compared, so an extra call fails the test
// just like a missing or misplaced one. The start-up window frames the reader restart, the polar's
// refresh follows, and the boxes are laid out last.
TEST_F(SettingsChanges, StepsRunInOrder) {
    m_settings.profiles[1].autoPlaceNavBoxes = 1;
    m_settings.system.reader = 2;
    ApplySettings(0x80 | 0x800 | 0x10);
    EXPECT_EQ(m_apply.calls,
              (std::vector<std::wstring>{
                  L"splash", L"reader 2", L"text 45149 Creating GPS reader...",
                  L"text 45150 Connecting to GPS reader...", L"close splash", L"refresh",
                  L"relayout 2192", L"redraw 2192", L"command bar", L"nav boxes 1"}));
}

TEST_F(SettingsChanges, WithoutApplicationOrMapWindowNothingHappens) {
    // The first pass lacks the application and the second the map window, so either one alone
    // stops every step, even with all 32 bits set.
    for (int missing = 0; missing < 2; ++missing) {
        m_apply.application = missing != 0;
        m_apply.mapWindow = missing == 0;
        m_apply.calls.clear();
        ApplySettings(0xFFFFFFFF);
        EXPECT_TRUE(m_apply.calls.empty());
        EXPECT_FALSE(std::filesystem::exists(RecoveryFile()));
    }
}

TEST_F(SettingsChanges, WithoutReaderOrDrawThreadTheirStepsAreLeftOut) {
    m_apply.reader = false;
    m_apply.drawThread = false;
    // A leftover that must not show through: without a draw thread GetRedrawRequest gives 0, not
    // this mask.
    m_apply.pendingRedraw = 0x55;
    m_settings.workingPolar = WorkingPolar{};
    // 0x880, decimal 2176, joins the reader and polar bits. The relayout depends on neither thread
    // and still runs.
    ApplySettings(0x880);
    EXPECT_FALSE(m_apply.Called(L"reader 0"));
    EXPECT_FALSE(m_apply.Called(L"refresh"));
    EXPECT_FALSE(m_apply.Called(L"redraw 2176"));
    EXPECT_TRUE(m_apply.Called(L"relayout 2176"));
    EXPECT_EQ(GetRedrawRequest(), 0u);
    EXPECT_NE(m_settings.workingPolar.A, 0.0); // the polar all the same
}

// ApplySettings closes just the window it has opened itself; one that was already showing stays
// with whoever opened it, though its text is still replaced.
TEST_F(SettingsChanges, AStartUpWindowAlreadyShowingIsReusedAndLeftOpen) {
    m_apply.splash = true;
    ApplySettings(0x80);
    EXPECT_FALSE(m_apply.Called(L"splash"));
    EXPECT_FALSE(m_apply.Called(L"close splash"));
    EXPECT_TRUE(m_apply.splash);
    EXPECT_TRUE(m_apply.Called(L"text 45149 Creating GPS reader..."));
}

// Looks are 100 ms apart: three reads make two sleeps, 200 ms, and 71 reads make 70 sleeps, 7000
// ms. A percent of 0 or less ends the wait at the first read; 50 keeps it going and 80 ends it.
TEST_F(SettingsChanges, ReaderWait) {
    const struct {
        std::deque<int> percents;
        int reads;             // status reads
        std::uint32_t sleptMs; // program time the wait took
    } cases[] = {
        {{0}, 1, 0},            // not under way: not waited for
        {{-5}, 1, 0},           //
        {{100}, 1, 0},          // ready at once
        {{10, 50, 80}, 3, 200}, // ready after two looks
        {{10}, 71, 7000},       // never ready: about 7 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reads);
        m_apply.readerPercent = c.percents;
        m_apply.statusReads = 0;
        // The clock runs on from case to case, so each wait is measured from its own start.
        const std::uint32_t start = m_clock.Now();
        WaitForReader();
        EXPECT_EQ(m_apply.statusReads, c.reads);
        EXPECT_EQ(m_clock.Now() - start, c.sleptMs);
    }
    m_apply.reader = false;
    m_apply.statusReads = 0;
    WaitForReader();
    EXPECT_EQ(m_apply.statusReads, 0);
}

// Statuses 0, 1 and 2 let the wait go on, while 3, 5 and 8 end it: {1, 0, 2, 8} takes four looks,
// the length of its queue. When no good fix comes, the wait gives up and posts command 30199.
TEST_F(SettingsChanges, FixWait) {
    const struct {
        std::deque<int> notices;
        bool command; // 30199 posted
    } cases[] = {
        {{3}, false},          {{2}, true}, // a bad fix does not end the wait
        {{2, 2, 2, 5}, false}, {{}, true},  {{1, 0, 2, 8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notices.size());
        m_apply.fixNotices = c.notices;
        m_apply.calls.clear();
        m_apply.resumes = 0;
        m_apply.fixLooks = 0;
        const std::uint32_t start = m_clock.Now();
        WaitForFix();
        EXPECT_EQ(m_apply.Called(L"command 30199"), c.command);
        EXPECT_EQ(m_apply.resumes, m_apply.fixLooks); // the threads run on meanwhile
        if (c.command) {
            EXPECT_EQ(m_clock.Now() - start, 8000u);
            // 8000 ms at 10 ms a look; unlike the reader wait, there are as many sleeps as looks.
            EXPECT_EQ(m_apply.fixLooks, 800);
        } else {
            EXPECT_EQ(m_apply.fixLooks, static_cast<int>(c.notices.size()));
        }
    }
}

TEST_F(SettingsChanges, FixWaitOnlyForTheSerialReaderAndALiveMapWindow) {
    // With no notice waiting, a wait that did start would run out and post 30199, so the empty
    // call list at the end rules that out too.
    m_apply.fixNotices.clear();
    for (int reader : {1, 2, 3}) {
        m_settings.system.reader = reader;
        WaitForFix();
    }
    // Back to the one reader that is waited for, so that only the dead map window can stop the
    // wait now.
    m_settings.system.reader = 0;
    m_apply.mapAlive = false;
    WaitForFix();
    EXPECT_EQ(m_apply.fixLooks, 0);
    EXPECT_TRUE(m_apply.calls.empty());
}

// The threads are resumed once per look, the successful one included: false, false, true makes
// three.
TEST_F(SettingsChanges, DrawWait) {
    m_apply.drawn = {false, false, true};
    WaitForDrawThread();
    EXPECT_EQ(m_apply.resumes, 3);
    m_apply.drawn = {false};
    m_apply.resumes = 0;
    const std::uint32_t start = m_clock.Now();
    WaitForDrawThread();
    EXPECT_EQ(m_clock.Now() - start, 15000u);
    // 15000 ms at 100 ms a look.
    EXPECT_EQ(m_apply.resumes, 150);
    // Drawn would still answer false, so zero resumes show that the missing thread ends the wait
    // before its first look.
    m_apply.drawThread = false;
    m_apply.resumes = 0;
    WaitForDrawThread();
    EXPECT_EQ(m_apply.resumes, 0);
}

} // namespace
