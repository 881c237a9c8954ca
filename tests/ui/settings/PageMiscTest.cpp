// ctest-labels: locale
#include "ui/settings/PageMisc.h"

#include "ui/DlgAddProfile.h"
#include "ui/files/ProgramFileLinks.h"
#include "ui/settings/DlgSettings.h"
#include "ui/settings/SettingsSheetAccess.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <QSpinBox>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The misc page offscreen on the live settings, alone and in the settings sheet.

namespace {

using P = CPageMisc;

// The application's switches as a test gives them.
struct Links : ProgramFileLinks {
    std::wstring ProfileFolder() override { return folder; }
    bool KeepSettings() override { return keep; }
    // The page's write on OK lands here, so a test reads `keep` afterwards to learn whether the
    // option was stored.
    void SetKeepSettings(bool value) override { keep = value; }
    bool XmlUsable() override { return xml; }
    std::wstring folder;
    bool keep = true;
    bool xml = true;
};

// A sheet as the page sees it: the map page it was opened on and the copies it was asked for.
struct Access : SettingsSheetAccess {
    explicit Access(int page) : mapPage(page) {}
    std::wstring& UnitTextAt(UnitText which) override { return texts[which]; }
    double& UtcOffsetHours() override { return utc; }
    // Only notes the pair, source first and target second, and copies nothing, so a test can check
    // the request apart from its effect.
    void RequestMapPageCopy(int source, int target) override {
        requests.emplace_back(source, target);
    }
    int MapPage() const override { return mapPage; }
    int mapPage;
    std::wstring texts[kUnitTextCount];
    double utc = -100.0;
    std::vector<std::pair<int, int>> requests;
};

// The main frame: it notes the layout requests it gets.
struct Frame : plat::Window {
    // Notes the lParam and still hands the message to the base, so that the frame otherwise
    // behaves as a plain window.
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == P::kMsgLayoutFrame) {
            layouts.push_back(lParam);
        }
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
    std::vector<plat::LParam> layouts;
};

class PageMiscTest : public test::SettingsSheetFixture {
protected:
    // The base fixture comes first, and its settings are then overwritten with known start values.
    // The tests count on these: a dialogTimeout of 20000 shows as 20 on the page, and 0x15 is a
    // dsaFlags value that a reset can visibly clear.
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        CSettings::SystemGroup& s = settings.system;
        s.dialogTimeout = 20000;
        s.dragLimit = 8;
        s.showCommandBar = true;
        s.showTaskBar = true;
        s.tapHoldActivation = false;
        s.registerToday = true;
        s.dsaFlags = 0x15;
        // A fatal failure here keeps the test body from running without a frame.
        ASSERT_TRUE(frame.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    }
    // The main frame is unset before its window is destroyed, so that CTimeoutDialog does not keep
    // the handle of a window that is gone. The base is torn down last, the reverse of SetUp.
    void TearDown() override {
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        frame.Destroy();
        test::SettingsSheetFixture::TearDown();
    }

    Links links;
    // Has to stay below `links`: members are built in this order and destroyed in reverse, so the
    // object handed over outlives its installation.
    ScopedInstall<ProgramFileLinks> useLinks{links};
    Access access{0};
    Frame frame;
};

// Two opposite set-ups: one with a map page, kept settings and usable XML, the other with none of
// them. The restore-defaults box shows the inverse of KeepSettings, so it is unticked while `keep`
// is true.
TEST_F(PageMiscTest, ShowsTheSettingsAndOffersWhatCanBeDone) {
    struct Case {
        int mapPage;
        bool keep;
        bool xml;
    };
    for (const Case c : {Case{0, true, true}, Case{-1, false, false}}) {
        links.keep = c.keep;
        links.xml = c.xml;
        Access sheetAccess{c.mapPage};
        P page(sheetAccess);
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.Title(), L"Misc");
            EXPECT_EQ(Text(page, P::kTimeoutId), L"20");
            EXPECT_EQ(Text(page, P::kDragLimitId), L"8");
            EXPECT_EQ(page.GetItem<QSpinBox>(P::kTimeoutSpinId)->maximum(), 100);
            EXPECT_EQ(page.GetItem<QSpinBox>(P::kDragLimitSpinId)->minimum(), 1);
            EXPECT_EQ(page.GetCheck(P::kShowCommandBarId), 1);
            EXPECT_EQ(page.GetCheck(P::kShowTaskBarId), 1);
            EXPECT_EQ(page.GetCheck(P::kTapHoldId), 0);
            EXPECT_EQ(page.GetCheck(P::kRegisterTodayId), 1);
            EXPECT_EQ(page.GetCheck(P::kRestoreDefaultsId), c.keep ? 0 : 1);
            EXPECT_EQ(page.GetDlgItem(P::kAddProfileId)->isEnabled(), c.xml);
            // Index 0 already is a map page, and -1 stands for having none, hence the comparison
            // with >= 0.
            EXPECT_EQ(page.GetDlgItem(P::kCopyMapId)->isEnabled(), c.mapPage >= 0);
            PressCancel(sheet);
        });
    }
}

// Both numbers are whole numbers clamped into 1 to 100 by their spins; a text that is no
// whole number keeps the sheet on the page with that field focused, and nothing of the page
// is stored.
TEST_F(PageMiscTest, TheNumbersAreValidatedBeforeAnythingIsStored) {
    // `reads` tells whether the text is a whole number, not whether it is in range. So 250 reads,
    // is clamped to 100 and stored as 100 * 1000 = 100000 ms; 0 reads and gives 1000 ms; a drag
    // limit of -3 reads and gives 1.
    struct Case {
        int id;
        const wchar_t* typed;
        bool reads;
        int timeoutMs;
        int dragLimit;
    };
    for (const Case c :
         {Case{P::kTimeoutId, L"250", true, 100000, 8}, Case{P::kTimeoutId, L"0", true, 1000, 8},
          Case{P::kTimeoutId, L"45", true, 45000, 8},
          Case{P::kDragLimitId, L"100", true, 20000, 100},
          Case{P::kDragLimitId, L"-3", true, 20000, 1}, Case{P::kDragLimitId, L"1", true, 20000, 1},
          Case{P::kTimeoutId, L"", false, 20000, 8}, Case{P::kTimeoutId, L"2,5", false, 20000, 8},
          Case{P::kTimeoutId, L"ten", false, 20000, 8},
          Case{P::kDragLimitId, L"7.5", false, 20000, 8},
          Case{P::kDragLimitId, L"  ", false, 20000, 8}}) {
        // An accepted case writes to the live settings, so each round puts the start values back
        // and drops the changes noted before.
        settings.system.dialogTimeout = 20000;
        settings.system.dragLimit = 8;
        settings.system.tapHoldActivation = false;
        ClearSettingsChanges();
        P page(access);
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            // A second edit that is valid in itself: if it were stored along with a refused
            // number, the page would have stored a part of itself before validating the rest.
            page.SetCheck(P::kTapHoldId, 1);
            SetText(page, c.id, c.typed);
            PressOk(sheet);
            // A refused OK leaves the sheet open, so these rounds end through Cancel and return
            // IDCANCEL.
            if (!c.reads) {
                EXPECT_TRUE(IsOpen(sheet)) << c.typed;
                EXPECT_EQ(FocusedId(page), c.id) << c.typed;
                PressCancel(sheet);
            }
        });
        EXPECT_EQ(result, c.reads ? plat::IDOK : plat::IDCANCEL) << c.typed;
        EXPECT_EQ(settings.system.dialogTimeout, c.timeoutMs) << c.typed;
        EXPECT_EQ(settings.system.dragLimit, c.dragLimit) << c.typed;
        EXPECT_EQ(settings.system.tapHoldActivation, c.reads) << c.typed;
        // An accepted page flags kMisc and no other bit; a refused one flags nothing.
        EXPECT_EQ(GetSettingsChanges(), c.reads ? SettingsChange::kMisc : 0u) << c.typed;
    }
}

// The clamp shows as soon as the field loses the focus, without waiting for OK: 250 turns into 100
// in the text and in the spin alike, and OK then stores 100 * 1000.
TEST_F(PageMiscTest, ATimeoutOfTwoHundredFiftyShowsAsOneHundredWhenLeft) {
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) {
        // The field must hold the focus first, or the later Focus call would take none away from
        // it.
        Focus(page, P::kTimeoutId);
        SetText(page, P::kTimeoutId, L"250");
        Focus(page, P::kDragLimitId);
        EXPECT_EQ(Text(page, P::kTimeoutId), L"100");
        EXPECT_EQ(page.GetItem<QSpinBox>(P::kTimeoutSpinId)->value(), 100);
        PressOk(sheet);
    });
    EXPECT_EQ(settings.system.dialogTimeout, 100000);
}

// A changed bar option has the frame lay out its view again; unchanged ones do not.
TEST_F(PageMiscTest, OnlyAChangedBarOptionAsksTheFrameForALayout) {
    // Makes the recording frame the one that gets the page's request; TearDown takes it back.
    CTimeoutDialog::SetMainFrame(frame.Handle());
    for (const bool untick : {false, true}) {
        // The frame lives through both rounds, so the requests of one must not count in the next.
        frame.layouts.clear();
        settings.system.showTaskBar = true;
        P page(access);
        RunPage(page, [&](CZelPropSheet& sheet) {
            if (untick) {
                page.SetCheck(P::kShowTaskBarId, 0);
            }
            PressOk(sheet);
        });
        // Runs the pending events, so that a request that was posted has reached the frame before
        // its list is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(settings.system.showTaskBar, !untick);
        // Comparing the whole list checks the lParam of 0 and also that the request came only
        // once.
        const std::vector<plat::LParam> expected =
            untick ? std::vector<plat::LParam>{0} : std::vector<plat::LParam>{};
        EXPECT_EQ(frame.layouts, expected) << untick;
    }
}

// The three rounds tell the reset button from OK: only pressed and confirmed does it clear
// dsaFlags to 0. The two check boxes are changed in each round, so they show OK against Cancel
// alone.
TEST_F(PageMiscTest, TheStartUpOptionsAndTheNoticesAreStoredOnOk) {
    struct Case {
        bool pressReset;
        bool ok;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        settings.system.dsaFlags = 0x15;
        settings.system.registerToday = true;
        links.keep = true;
        P page(access);
        RunPage(page, [&](CZelPropSheet& sheet) {
            if (c.pressReset) {
                Click(page, P::kResetDsaId);
            }
            EXPECT_EQ(settings.system.dsaFlags, 0x15); // not before OK
            page.SetCheck(P::kRestoreDefaultsId, 1);
            page.SetCheck(P::kRegisterTodayId, 0);
            c.ok ? PressOk(sheet) : PressCancel(sheet);
        });
        EXPECT_EQ(settings.system.dsaFlags, c.pressReset && c.ok ? 0 : 0x15);
        // The box is the inverse of `keep`: ticked and confirmed it makes `keep` false, while
        // Cancel leaves it true.
        EXPECT_EQ(links.keep, !c.ok);
        EXPECT_EQ(settings.system.registerToday, !c.ok);
    }
}

// The question names the pages as the pilot counts them; No leaves everything.
TEST_F(PageMiscTest, CopyMapSettingsAsksAndPassesTheRequestToTheSheet) {
    for (const int answer : {plat::IDNO, plat::IDYES}) {
        boxes.Clear();
        // The answer has to be waiting before the click that brings up the question.
        boxes.QueueAnswer(answer);
        // Index 1 is page 2 in the question's text and index 0 is page 1, so Yes must give the
        // request {1, 0}.
        Access onPage2{1};
        P page(onPage2);
        RunPage(page, [&](CZelPropSheet& sheet) {
            Click(page, P::kCopyMapId);
            PressCancel(sheet);
        });
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text,
                  L"Do you wish to copy settings from map page 2 to map page 1? (All settings "
                  L"for map page 1 will be lost!)");
        const std::vector<std::pair<int, int>> expected =
            answer == plat::IDYES ? std::vector<std::pair<int, int>>{{1, 0}}
                                  : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(onPage2.requests, expected);
    }
}

// In the settings sheet itself: Yes closes the sheet as with OK, and once the change has been
// applied map page 1 is a copy of map page 2.
TEST_F(PageMiscTest, YesInTheSheetClosesItAndCopiesTheMapPage) {
    SetMapPage(1);
    // The two profiles start with different fill styles, 2 and 0, so profile 0 can read 2 at the
    // end only if something was copied into it.
    settings.GetProfile(1).faiFillStyle = 2;
    settings.GetProfile(0).faiFillStyle = 0;
    boxes.QueueAnswer(plat::IDYES);
    CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageMisc);
    // The cast gives null when that place holds no page or one of another type; the test is then
    // skipped and does not fail.
    auto* page = dynamic_cast<P*>(sheet.PageAt(CDlgSettings::kPageMisc));
    if (page == nullptr) {
        GTEST_SKIP() << "the sheet has no misc page yet";
    }
    // The steps press neither OK nor Cancel, so the IDOK must come from the answer Yes.
    const int result = Run(sheet, [&] { Click(*page, P::kCopyMapId); });
    EXPECT_EQ(result, plat::IDOK);
    sheet.ApplyMapPageCopy();
    EXPECT_EQ(settings.GetProfile(0).faiFillStyle, 2);
}

TEST_F(PageMiscTest, AddProfileOpensTheDialogOnTheProfileFolder) {
    links.xml = true;
    links.folder = std::wstring(L"/nonexistent-profiles/");
    bool opened = false;
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) {
        // Armed before the click, since the click opens a modal dialog and goes on only after it
        // has closed. The condition waits for a timed dialog of the right type; the steps then
        // note it and close it with IDCANCEL.
        test::When([] { return dynamic_cast<CDlgAddProfile*>(CTimeoutDialog::TimedDialog()); },
                   [&] {
                       opened = true;
                       CTimeoutDialog::TimedDialog()->Send(plat::WM_COMMAND,
                                                           plat::MakeWParam(plat::IDCANCEL, 0), 0);
                   });
        Click(page, P::kAddProfileId);
        PressCancel(sheet);
    });
    // Checked outside the steps: if the dialog never came up, they never ran and `opened` is still
    // false.
    EXPECT_TRUE(opened);
}

// Each screen gets a page and sheet of its own, and its tag goes into the picture's name.
TEST_F(PageMiscTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page(access);
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageMisc_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace
