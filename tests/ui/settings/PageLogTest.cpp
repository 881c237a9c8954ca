// ctest-labels: locale
#include "ui/settings/PageLog.h"

#include "core/gui/ComboTableGui.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The log page offscreen on the live settings.

namespace {

using P = CPageLog;

// Returns a copy of the list in its stored order, so a whole history, order included, can be
// compared with a literal vector in one EXPECT_EQ.
std::vector<std::wstring> Texts(const CStrList& list) {
    return list.GetData();
}

// Seeds the logger settings with histories of different lengths: two pilots, one registration, no
// competition ID and one class. The empty one must show an empty text and take its first entry on
// OK.
class PageLogTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        CSettings::LogerGroup& log = settings.loger;
        log.pilot.Clear();
        log.pilot.Add(L"Anna Berg");
        log.pilot.Add(L"Carl Dahl");
        log.regNum.Clear();
        log.regNum.Add(L"D-1234");
        log.cid.Clear();
        log.ccl.Clear();
        log.ccl.Add(L"Club");
        // The setting is a fraction of a day: 4 s / 86400 s per day is about 0.0000463.
        log.interval = 4.0 / 86400.0;
        log.enable = true;
    }
    static std::wstring ComboText(const plat::Dialog& page, int id) {
        return page.GetCombo(id).GetWindowText();
    }
};

TEST_F(PageLogTest, ShowsTheHistoriesTheIntervalAndTheSwitch) {
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(page.Title(), L"Log");
        EXPECT_EQ(ComboText(page, P::kPilotId), L"Anna Berg");
        EXPECT_EQ(page.GetCombo(P::kPilotId).GetCount(), 2);
        EXPECT_EQ(ComboText(page, P::kRegistrationId), L"D-1234");
        EXPECT_EQ(ComboText(page, P::kCompetitionIdId), L"");
        // The class list is completed with the standard classes.
        EXPECT_EQ(ComboText(page, P::kClassId), L"Club");
        EXPECT_EQ(page.GetCombo(P::kClassId).GetCount(), 6);
        EXPECT_EQ(Text(page, P::kIntervalId), L"4");
        EXPECT_EQ(page.GetItem<QSpinBox>(P::kIntervalSpinId)->value(), 4);
        EXPECT_EQ(page.GetCheck(P::kEnableId), 1);
        page.GetItem<QSpinBox>(P::kIntervalSpinId)->stepUp();
        QCoreApplication::processEvents();
        EXPECT_EQ(Text(page, P::kIntervalId), L"5");
        PressCancel(sheet);
    });
}

// The typed texts go first into their histories (trimmed; a known one moves up), the interval
// is stored in days and comes back as the same seconds; the page sets no change bit.
TEST_F(PageLogTest, OkStoresTheTextsFirstAndTheIntervalInDays) {
    P page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        // The spaces must go before the comparison with the history, or Carl Dahl would be added
        // as a third pilot instead of moving from index 1 to 0.
        page.GetCombo(P::kPilotId).SetWindowText(L"  Carl Dahl ");
        page.GetCombo(P::kCompetitionIdId).SetWindowText(L"XY");
        SetText(page, P::kIntervalId, L"5");
        page.SetCheck(P::kEnableId, 0);
        PressOk(sheet);
    });
    EXPECT_EQ(result, plat::IDOK);
    const CSettings::LogerGroup& log = settings.loger;
    EXPECT_EQ(Texts(log.pilot), (std::vector<std::wstring>{L"Carl Dahl", L"Anna Berg"}));
    EXPECT_EQ(Texts(log.cid), (std::vector<std::wstring>{L"XY"}));
    // The registration was not touched, yet its combo still holds D-1234 at OK; storing that text
    // again must not make a duplicate.
    EXPECT_EQ(Texts(log.regNum), (std::vector<std::wstring>{L"D-1234"}));
    EXPECT_DOUBLE_EQ(log.interval, 5.0 / 86400.0);
    EXPECT_FALSE(log.enable);
    EXPECT_EQ(GetSettingsChanges(), 0u);

    // A fresh page reads the interval back from the settings. Cutting off instead of rounding
    // could show 4 if 5 / 86400 * 86400 came out just below 5.
    P again;
    RunPage(again, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(Text(again, P::kIntervalId), L"5");
        PressCancel(sheet);
    });
}

// The list starts full with D-0 to D-9. D-NEW takes index 0, D-0 to D-8 shift to 1 to 9, and D-9,
// the last one, drops out.
TEST_F(PageLogTest, AHistoryKeepsTheNewestTen) {
    settings.loger.regNum.Clear();
    for (int i = 0; i < 10; ++i) {
        settings.loger.regNum.Add(L"D-" + std::to_wstring(i));
    }
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        page.GetCombo(P::kRegistrationId).SetWindowText(L"D-NEW");
        PressOk(sheet);
    });
    const CStrList& regNum = settings.loger.regNum;
    ASSERT_EQ(regNum.GetCount(), 10);
    EXPECT_EQ(regNum.GetAt(0), L"D-NEW");
    EXPECT_EQ(regNum.GetAt(9), L"D-8");
}

// The interval field: whole numbers are clamped into 1 to 60 s; a text that is no whole number
// keeps the sheet on the page with the field focused and stores nothing of the page.
TEST_F(PageLogTest, TheIntervalIsReadAsAWholeNumberOfSeconds) {
    struct Case {
        const wchar_t* typed;
        bool reads;
        int seconds;
    };
    // 0 and -5 are raised to 1, 61 is lowered to 60, and the spaces around 12 are ignored.
    // 99999999999 does not fit a 32-bit int and is refused like text, not clamped to 60.
    for (const Case c : {Case{L"1", true, 1}, Case{L"60", true, 60}, Case{L"0", true, 1},
                         Case{L"61", true, 60}, Case{L"-5", true, 1}, Case{L" 12 ", true, 12},
                         Case{L"", false, 0}, Case{L"abc", false, 0}, Case{L"1,5", false, 0},
                         Case{L"2.5", false, 0}, Case{L"99999999999", false, 0}}) {
        // Both values are set again for each case because an accepted one overwrites them. 4 s is
        // none of the expected results, so a refused text that stored something would be noticed.
        settings.loger.interval = 4.0 / 86400.0;
        settings.loger.enable = true;
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            page.SetCheck(P::kEnableId, 0);
            SetText(page, P::kIntervalId, c.typed);
            PressOk(sheet);
            if (!c.reads) {
                EXPECT_TRUE(IsOpen(sheet)) << c.typed;
                EXPECT_EQ(FocusedId(page), P::kIntervalId) << c.typed;
                // A refused OK leaves the sheet open, so it is closed with Cancel here, which is
                // why the result is IDCANCEL for these cases.
                PressCancel(sheet);
            }
        });
        EXPECT_EQ(result, c.reads ? plat::IDOK : plat::IDCANCEL) << c.typed;
        if (c.reads) {
            EXPECT_NEAR(settings.loger.interval * 86400.0, c.seconds, 1e-9) << c.typed;
            EXPECT_FALSE(settings.loger.enable);
        } else {
            EXPECT_NEAR(settings.loger.interval * 86400.0, 4.0, 1e-9) << c.typed;
            EXPECT_TRUE(settings.loger.enable) << c.typed;
        }
    }
}

TEST_F(PageLogTest, TheIntervalFieldShowsItsNumberClampedWhenLeft) {
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        // The field needs the focus first: the clamping from 250 to 60 happens when it loses it to
        // the pilot combo, without OK.
        Focus(page, P::kIntervalId);
        SetText(page, P::kIntervalId, L"250");
        Focus(page, P::kPilotId);
        EXPECT_EQ(Text(page, P::kIntervalId), L"60");
        PressCancel(sheet);
    });
}

TEST_F(PageLogTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageLog_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace
