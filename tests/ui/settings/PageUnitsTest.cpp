// ctest-labels: locale
#include "ui/settings/PageUnits.h"

#include "config/settings/LanguageFiles.h"
#include "config/store/ZelRegConfig.h"
#include "core/text/LoadStr.h"
#include "support/TempDir.h"
#include "ui/languages/LanguageSwitch.h"
#include "ui/settings/DlgSettings.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// The units page offscreen in a bare sheet, with a sheet access of the test's own, and the
// language files of a temporary language folder.

namespace {

using P = CPageUnits;
using S = SettingsSheetAccess;

// What the settings sheet keeps for the page.
class Access : public SettingsSheetAccess {
public:
    // The page reads and writes through this reference, so the tests can look at texts after the
    // page is gone. at() throws on an index outside the array instead of touching other memory.
    std::wstring& UnitTextAt(UnitText which) override { return texts.at(which); }
    // Hours, while settings.utcOffsetSetting counts in days: a setting of 2.0 / 24.0 reaches the
    // page as 2.0. OK overwrites it with the automatic marker.
    double& UtcOffsetHours() override { return utcHours; }
    void RequestMapPageCopy(int, int) override { ++copyRequests; }
    int MapPage() const override { return 0; }

    // Indexed by UnitText, the same index that each UnitCombo carries in its text member; the
    // expected arrays of the cases rely on this order too.
    std::array<std::wstring, kUnitTextCount> texts;
    double utcHours = 0.0;
    int copyRequests = 0;
};

// The number of the string that WriteLanguage puts into its files as string.45326. The two must
// stay equal, or LoadStr falls back to the built-in text and the language tests fail.
constexpr unsigned kSureId = 45326;

// Gives each test an empty language folder and a fresh access. The tests build a page on the
// access, drive it inside the RunPage callback, and afterwards check what the page left in the
// access, the settings and the registry.
class PageUnitsTest : public test::SettingsSheetFixture {
protected:
    // The base fixture is set up first; the folder has to be redirected before a page is made,
    // because the page lists the language files it finds there.
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        lang::SetLanguageFolderForTests(languages.path());
    }
    // Undoes SetUp in reverse. A test may have left a file's texts active, so the built-in ones
    // come back first, and the folder is given up while the temporary directory still exists:
    // members are destroyed only after TearDown.
    void TearDown() override {
        ActivateBuiltInTexts();
        lang::SetLanguageFolderForTests({});
        test::SettingsSheetFixture::TearDown();
    }

    // A language file of the current version in the language folder.
    void WriteLanguage(const std::string& file, const std::string& id, const std::string& name,
                       const std::string& help, const std::string& sure) {
        // The setting refers to a language by its file name, the combo shows the name line. An
        // empty help argument still writes a help line, just without a value.
        test::WriteFileBytes(languages / file, "version=2.3\nlanguage=" + id + "\nhelp=" + help +
                                                   "\nname=" + name + "\nstring.45326=" + sure +
                                                   "\n");
    }
    // Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, so the
    // calling test runs on, though it is marked as failed.
    static void SetChosenLanguage(const std::wstring& name) {
        ASSERT_TRUE(plat::Registry::Root(plat::RegRoot::CurrentUser)
                        .SetString(CZelRegConfig::SectionKey(L"Language"), L"DLL", name));
    }
    static std::wstring ChosenLanguage() {
        // The result of the read is dropped: a value that can't be read is noticed only when the
        // caller compares the name.
        std::wstring name;
        (void)plat::Registry::Root(plat::RegRoot::CurrentUser)
            .GetString(CZelRegConfig::SectionKey(L"Language"), L"DLL", name);
        return name;
    }

    static std::wstring Shown(const P& page, int id) { return page.GetCombo(id).GetWindowText(); }
    // Keeps the row order, so a comparison with the result checks the sorting of the list as well
    // as its contents.
    static std::vector<std::wstring> Entries(const P& page, int id) {
        const plat::ComboBox combo = page.GetCombo(id);
        std::vector<std::wstring> entries;
        for (int i = 0; i < combo.GetCount(); ++i) {
            entries.push_back(combo.GetLBText(i));
        }
        return entries;
    }
    static void Pick(const P& page, int id, const std::wstring& text) {
        // The search starts before the first row, so row 0 is included. A missing text gives a
        // negative index, which must not get as far as PickComboEntry; the message narrows each
        // character, which is enough for the ASCII names used here.
        const int index = page.GetCombo(id).FindStringExact(-1, text);
        ASSERT_GE(index, 0) << std::string(text.begin(), text.end());
        ASSERT_TRUE(test::PickComboEntry(page.GetDlgItem(id), index));
    }

    // Outlives the page of every test. The loops assign a new Access to it instead of declaring
    // one, so that a round can't pass on texts left by the round before.
    Access access;
    test::TempDir languages;
};

TEST_F(PageUnitsTest, ShowsTheUnitsOfTheSettingsAndFillsTheSheetWithThem) {
    // One system of units and the texts expected for it, used both for the sheet's strings and for
    // the combos.
    struct Case {
        bool us;
        std::array<const wchar_t*, S::kUnitTextCount> texts; // in the sheet's order
    };
    for (const Case& c :
         {Case{false, {L"km", L"m", L"km/h", L"m/s", L"km/h", L"mbar", L"kg/m2", L"DDMMmmm"}},
          Case{true, {L"ml", L"ft", L"mph", L"kts", L"mph", L"inHg", L"lb/ft2", L"DDMMmmm"}}}) {
        UseUnits(c.us);
        settings.units.latLonMask = L"DDMMmmm";
        // The setting is a fraction of a day: 2.0 / 24.0 has to arrive in the access as 2.0 hours.
        settings.utcOffsetSetting = 2.0 / 24.0;
        access = Access{};
        P page(access);
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.Title(), L"Units");
            for (const P::UnitCombo& combo : P::UnitCombos()) {
                // Compared before any button is pressed: showing the page is enough to fill the
                // sheet's texts from the settings. The left side is a std::wstring, so the
                // characters are compared and not the pointers.
                EXPECT_EQ(access.texts[combo.text], c.texts[combo.text]);
                EXPECT_EQ(Shown(page, combo.id), c.texts[combo.text]) << combo.id;
            }
            EXPECT_DOUBLE_EQ(access.utcHours, 2.0);
            PressCancel(sheet);
        });
    }
}

TEST_F(PageUnitsTest, TheCombosListTheUnitsOfTheirQuantity) {
    P page(access);
    RunPage(page, [&](CZelPropSheet&) {
        using V = std::vector<std::wstring>;
        // The expected rows are in table order, not alphabetical: km, nm, ml. Speed and
        // cross-country speed share one list, while vertical speed has its own with fpm.
        EXPECT_EQ(Entries(page, P::kDistanceId), (V{L"km", L"nm", L"ml"}));
        EXPECT_EQ(Entries(page, P::kAltitudeId), (V{L"m", L"ft"}));
        EXPECT_EQ(Entries(page, P::kSpeedId), (V{L"m/s", L"km/h", L"kts", L"mph"}));
        EXPECT_EQ(Entries(page, P::kXcSpeedId), (V{L"m/s", L"km/h", L"kts", L"mph"}));
        EXPECT_EQ(Entries(page, P::kLoadId), (V{L"kg/m2", L"lb/ft2"}));
        EXPECT_EQ(Entries(page, P::kVertSpeedId), (V{L"m/s", L"kts", L"fpm"}));
        EXPECT_EQ(Entries(page, P::kPressureId), (V{L"mbar", L"hPa", L"mmHg", L"inHg"}));
        EXPECT_EQ(Entries(page, P::kLatLonId), (V{L"DDMMSS", L"DDMMmmm", L"DDdddd"}));
    });
}

// The presets set seven quantities; the coordinate format stays as the pilot left it.
TEST_F(PageUnitsTest, ThePresetsSetSevenUnitsAndKeepTheCoordinateFormat) {
    // Each case starts in the system opposite to its button. All seven texts differ between the
    // two systems, so a quantity that the preset skipped would show its old unit.
    struct Case {
        bool startUs;
        int button;
        std::array<const wchar_t*, S::kUnitTextCount> texts;
    };
    for (const Case& c :
         {Case{false,
               P::kImperialId,
               {L"ml", L"ft", L"mph", L"kts", L"mph", L"inHg", L"lb/ft2", L"DDMMmmm"}},
          Case{true,
               P::kMetricId,
               {L"km", L"m", L"km/h", L"m/s", L"km/h", L"mbar", L"kg/m2", L"DDMMmmm"}}}) {
        UseUnits(c.startUs);
        // Differs from the format picked below. A preset that reloaded the format from the
        // settings would bring back DDdddd, and the comparison with DDMMmmm would fail.
        settings.units.latLonMask = L"DDdddd";
        // The settings live on from round to round, so the bit set by OK in the first round would
        // otherwise satisfy the check in the second.
        ClearSettingsChanges();
        access = Access{};
        P page(access);
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            // A format picked before the preset stays picked.
            Pick(page, P::kLatLonId, L"DDMMmmm");
            // The combos change at once, before OK; the access is compared only after the sheet
            // has closed.
            Click(page, c.button);
            for (const P::UnitCombo& combo : P::UnitCombos()) {
                EXPECT_EQ(Shown(page, combo.id), c.texts[combo.text]) << combo.id;
            }
            PressOk(sheet);
        });
        EXPECT_EQ(result, plat::IDOK);
        for (const P::UnitCombo& combo : P::UnitCombos()) {
            EXPECT_EQ(access.texts[combo.text], c.texts[combo.text]) << combo.id;
        }
        // Equality, not a bit test: OK on this page must report the units and no other group.
        EXPECT_EQ(GetSettingsChanges(), SettingsChange::kUnits);
        // Only the sheet holds them until it applies them after OK.
        EXPECT_EQ(settings.units.distance.name, c.startUs ? L"ml" : L"km");
    }
}

// In the program's sheet: the imperial preset and OK give the settings imperial units once
// the sheet has applied them, the coordinate format and an automatic UTC offset.
TEST_F(PageUnitsTest, InTheSettingsSheetTheImperialPresetReachesTheSettings) {
    settings.units.latLonMask = L"DDMMmmm";
    settings.utcOffsetSetting = 1.0 / 24.0;
    CDlgSettings sheet(L"Settings", &parent, CDlgSettings::kPageUnits);
    const int result = Run(sheet, [&] {
        // The sheet hands out its pages by their base type. A failed cast must end the callback
        // here, before the page is dereferenced.
        auto* page = dynamic_cast<P*>(sheet.GetActivePage());
        ASSERT_NE(page, nullptr);
        Click(*page, P::kImperialId);
        PressOk(sheet);
    });
    ASSERT_EQ(result, plat::IDOK);
    // OK only moves the choice into the sheet's texts. This separate call carries them on into the
    // settings, so it has to come before the checks below.
    sheet.ApplyUnits();
    EXPECT_EQ(settings.units.distance.name, L"ml");
    EXPECT_EQ(settings.units.vario.name, L"kts");
    EXPECT_EQ(settings.units.latLonMask, L"DDMMmmm");
    // The names alone don't prove the conversion: the factor of the active units must have
    // followed them.
    EXPECT_DOUBLE_EQ(Units()->distance.factor, UnitConfig::UsCustomary().distance.factor);
    EXPECT_EQ(settings.utcOffsetSetting, CSettings::kUtcOffsetAutomatic);
}

TEST_F(PageUnitsTest, OkStoresTheChosenRowsAndMakesTheUtcOffsetAutomatic) {
    // 3.0 / 24.0 of a day is shown to the page as 3.0 hours, so the marker found after OK can't be
    // a leftover of the loading.
    settings.utcOffsetSetting = 3.0 / 24.0;
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) {
        EXPECT_DOUBLE_EQ(access.utcHours, 3.0);
        Pick(page, P::kDistanceId, L"nm");
        Pick(page, P::kPressureId, L"hPa");
        Pick(page, P::kVertSpeedId, L"fpm");
        Pick(page, P::kLatLonId, L"DDdddd");
        PressOk(sheet);
    });
    EXPECT_EQ(access.texts[S::kUnitDistance], L"nm");
    EXPECT_EQ(access.texts[S::kUnitPressure], L"hPa");
    EXPECT_EQ(access.texts[S::kUnitVertSpeed], L"fpm");
    EXPECT_EQ(access.texts[S::kUnitLatLonMask], L"DDdddd");
    // Altitude was not picked, so its text is still the metric one that loading put there.
    EXPECT_EQ(access.texts[S::kUnitAltitude], L"m");
    // The marker is stored as it is, without a conversion from days to hours; the settings use the
    // same constant.
    EXPECT_EQ(access.utcHours, CSettings::kUtcOffsetAutomatic);
}

TEST_F(PageUnitsTest, OkWithoutAnyChangeStillMakesTheUtcOffsetAutomatic) {
    settings.utcOffsetSetting = -5.0 / 24.0;
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) { PressOk(sheet); });
    EXPECT_EQ(access.utcHours, CSettings::kUtcOffsetAutomatic);
    // The bit does not depend on a difference: OK alone reports the units as changed.
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kUnits);
}

// A stored unit name is found whatever its case and stored as the table writes it; a name the
// table lacks shows no row and is kept as it is.
TEST_F(PageUnitsTest, UnitNamesOutsideTheTableAreKept) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* shown;
        const wchar_t* kept;
    };
    // km is row 0 and nm is row 1. The second case therefore shows that the row is really looked
    // up, since falling back to the first row would turn NM into km.
    for (const Case c : {Case{L"KM", L"km", L"km"}, Case{L"NM", L"nm", L"nm"},
                         Case{L"furlong", L"", L"furlong"}, Case{L"", L"", L""}}) {
        settings.units.distance.name = c.stored;
        // Clears the text stored by the previous case; the last case expects an empty one.
        access = Access{};
        P page(access);
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(Shown(page, P::kDistanceId), c.shown) << c.stored;
            PressOk(sheet);
        });
        EXPECT_EQ(access.texts[S::kUnitDistance], c.kept) << c.stored;
    }
}

TEST_F(PageUnitsTest, CancelLeavesTheUnitTextsAsLoadedAndAddsNoBit) {
    P page(access);
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        // The preset has already changed the combos when the sheet is cancelled, so the checks
        // below would catch a page that writes to the settings on the click.
        Click(page, P::kImperialId);
        PressCancel(sheet);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(GetSettingsChanges(), 0u);
    EXPECT_EQ(settings.units.distance.name, L"km");
}

TEST_F(PageUnitsTest, WithOnlyTheBuiltInTextsTheLanguageComboHoldsOneDisabledEntry) {
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) {
        // The temporary folder is still empty, which leaves the built-in English as the sole row.
        // With nothing to choose between, the combo is disabled.
        EXPECT_EQ(Entries(page, P::kLanguageId), std::vector<std::wstring>{L"English"});
        EXPECT_EQ(Shown(page, P::kLanguageId), L"English");
        EXPECT_FALSE(page.GetDlgItem(P::kLanguageId)->isEnabled());
        PressOk(sheet);
    });
    // EXE is the name that stands for the built-in texts; OK ends with it even though the combo
    // was disabled.
    EXPECT_EQ(ChosenLanguage(), L"EXE");
}

// The choice takes effect at once on OK: the texts come from the chosen file, its help file is
// the program's; the built-in texts come back the same way.
TEST_F(PageUnitsTest, TheChosenLanguageTakesEffectOnOk) {
    WriteLanguage("mZMDE.lng", "0x0407", "Deutsch", "file:mZelmarDE.htm", "Sind Sie sicher?");
    WriteLanguage("mZMFR.lng", "0x040C", "Francais", "file:mZelmarFR.htm", "Etes-vous sur?");
    SetChosenLanguage(L"EXE");
    {
        P page(access);
        RunPage(page, [&](CZelPropSheet& sheet) {
            // The built-in English is sorted in between the names of the two files and has no
            // fixed place at the top.
            EXPECT_EQ(Entries(page, P::kLanguageId),
                      (std::vector<std::wstring>{L"Deutsch", L"English", L"Francais"}));
            EXPECT_EQ(Shown(page, P::kLanguageId), L"English");
            EXPECT_TRUE(page.GetDlgItem(P::kLanguageId)->isEnabled());
            Pick(page, P::kLanguageId, L"Deutsch");
            PressOk(sheet);
        });
    }
    // What is stored is the file name, not the name the combo showed.
    EXPECT_EQ(ChosenLanguage(), L"mZMDE.lng");
    // The second argument is the built-in text. Getting the German one back proves that the string
    // was taken from the chosen file.
    EXPECT_EQ(LoadStr(kSureId, L"Are you sure?"), L"Sind Sie sicher?");
    EXPECT_EQ(settings.helpFile, L"file:mZelmarDE.htm");

    // A new page finds its row from the setting that the first one stored, which closes the circle
    // from file name back to shown name.
    P again(access);
    RunPage(again, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(Shown(again, P::kLanguageId), L"Deutsch");
        Pick(again, P::kLanguageId, L"English");
        PressOk(sheet);
    });
    EXPECT_EQ(ChosenLanguage(), L"EXE");
    EXPECT_EQ(LoadStr(kSureId, L"Are you sure?"), L"Are you sure?");
    EXPECT_EQ(settings.helpFile, L"file:mZelmar.htm");
}

// A name in the settings is a file name in the language folder, never a path elsewhere.
TEST_F(PageUnitsTest, ASettingThatIsAPathSelectsNoFileOutsideTheFolder) {
    test::TempDir elsewhere;
    // A readable file with a valid version and name, so that only its place outside the folder can
    // keep it from being shown.
    test::WriteFileBytes(elsewhere / "mZMXX.lng", "version=2.3\nlanguage=0x0407\nname=Fremd\n");
    WriteLanguage("mZMDE.lng", "0x0407", "Deutsch", "", "Sind Sie sicher?");
    // An absolute path is the hard case: joining it to a folder with std::filesystem drops the
    // folder and yields the path itself.
    SetChosenLanguage((elsewhere / "mZMXX.lng").wstring());
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(Entries(page, P::kLanguageId),
                  (std::vector<std::wstring>{L"Deutsch", L"English"}));
        // The test leaves open which row is shown instead, as long as it is not the outside file.
        EXPECT_NE(Shown(page, P::kLanguageId), L"Fremd");
        PressCancel(sheet);
    });
}

// A file that went away after the list was made is not chosen: the texts and the setting stay.
TEST_F(PageUnitsTest, AFileGoneBeforeOkLeavesTheLanguageAsItWas) {
    WriteLanguage("mZMDE.lng", "0x0407", "Deutsch", "file:mZelmarDE.htm", "Sind Sie sicher?");
    SetChosenLanguage(L"EXE");
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) {
        Pick(page, P::kLanguageId, L"Deutsch");
        // Removed after the pick and before OK, so the combo still offers a language whose file
        // can no longer be loaded.
        std::filesystem::remove(languages / "mZMDE.lng");
        PressOk(sheet);
    });
    EXPECT_EQ(ChosenLanguage(), L"EXE");
    EXPECT_EQ(LoadStr(kSureId, L"Are you sure?"), L"Are you sure?");
    EXPECT_EQ(settings.helpFile, L"file:mZelmar.htm");
    // The units are stored all the same.
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kUnits);
}

// "Manage..." runs the languages dialog; the list is made again afterwards.
TEST_F(PageUnitsTest, ManageOpensTheLanguagesDialogAndFillsTheListAgain) {
    SetChosenLanguage(L"EXE");
    P page(access);
    RunPage(page, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(page.GetCombo(P::kLanguageId).GetCount(), 1);
        QWidget* sheetWindow = sheet.Widget();
        QString title;
        // Has to be set up before the click: Click returns only when the dialog has closed, so the
        // dialog must be handled from within its own event loop.
        test::When(
            [sheetWindow] {
                QWidget* modal = QApplication::activeModalWidget();
                // The sheet may itself be the active modal widget, so a non-null result is not
                // enough; it must be another window.
                return modal != nullptr && modal != sheetWindow;
            },
            [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                title = test::TitleOf(dialog);
                // Written while the dialog is open, after the page made its first list. The new
                // row can therefore come only from filling the list again.
                WriteLanguage("mZMDE.lng", "0x0407", "Deutsch", "", "Sind Sie sicher?");
                dialog->close();
            });
        Click(page, P::kManageId);
        EXPECT_EQ(title, QStringLiteral("Languages"));
        EXPECT_EQ(Entries(page, P::kLanguageId),
                  (std::vector<std::wstring>{L"Deutsch", L"English"}));
        // Deutsch now stands in row 0, so the selection has to follow the language and not the old
        // row number.
        EXPECT_EQ(Shown(page, P::kLanguageId), L"English");
        EXPECT_TRUE(page.GetDlgItem(P::kLanguageId)->isEnabled());
        PressCancel(sheet);
    });
}

TEST_F(PageUnitsTest, Snapshots) {
    WriteLanguage("mZMDE.lng", "0x0407", "Deutsch", "", "Sind Sie sicher?");
    SetChosenLanguage(L"EXE");
    AtEachScreen([&](const test::SheetScreen& screen) {
        for (const bool us : {false, true}) {
            UseUnits(us);
            access = Access{};
            P page(access);
            RunPage(page, [&](CZelPropSheet& sheet) {
                // The name joins the units and the tag of the screen, so that no two rounds share
                // a picture. The parentheses are needed, as + binds tighter than the conditional.
                Snapshot(sheet,
                         std::string("settings_units_") + (us ? "us_" : "metric_") + screen.tag);
                PressCancel(sheet);
            });
        }
    });
}

} // namespace
