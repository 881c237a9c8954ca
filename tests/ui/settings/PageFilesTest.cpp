/*
 * Drives the files page through its fields and buttons and checks what reaches the live settings,
 * the registry store and the disk. A test prepares the settings, takes a snapshot where old and
 * new paths are to be compared, and hands RunPage a callback that acts on the open sheet and ends
 * it with OK or Cancel. Once RunPage returns, the outcome is read from the settings, the change
 * flags, the page's own DataFileChanged and the recorded message boxes. The profile links, the
 * registry and the waypoints are installed as globals before the page is built, because the page
 * is constructed without arguments.
 */
#include "ui/settings/PageFiles.h"

#include "config/store/ZelRegConfig.h"
#include "core/codec/Unicode.h"
#include "navdata/waypoints/WpContainer.h"
#include "support/TempDir.h"
#include "ui/files/DlgFileOpen.h"
#include "ui/files/ProgramFileLinks.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// The files page offscreen on the live settings, the registry store of a sandbox and real
// files in a temporary folder.

namespace {

using P = CPageFiles;

std::wstring Wide(const std::filesystem::path& path) {
    std::wstring text;
    // A failed conversion is recorded as a test failure, but the text is still returned and the
    // calling test goes on.
    EXPECT_TRUE(codec::Utf8ToWide(path.native(), text));
    return text;
}

// The application's profile as a test gives it.
struct Links : ProgramFileLinks {
    std::wstring ProfileFolder() override { return folder; }
    std::wstring ProfileFile() override { return file; }
    // The folder ends with a separator, so folder and file simply joined give
    // "/profiles/Default.xml", the path the page shows for the current profile.
    std::wstring folder = L"/profiles/";
    std::wstring file = L"Default.xml";
};

class PageFilesTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        CSettings::SystemGroup& s = settings.system;
        s.fileTerrain = L"/data/Alps.zmt";
        s.fileAirspace = L"/data/Europe.zmb";
        // Only the waypoint path points into the temporary folder here, because saving waypoints
        // really writes that file; the other paths serve as plain text.
        s.fileWaypoints = Wide(dir / "Demo.zmp");
        s.folderFlights = L"/flights/";
    }

    std::wstring ConfigFolder() {
        // The default is no possible folder, so a value that was never written cannot pass for a
        // stored one.
        return registry.GetString(L"Config", L"ConfigFolder", L"<none>");
    }

    test::TempDir dir;
    // The order of these members matters: the two guards refer to links and registry, so they must
    // be declared after them and are then destroyed before them.
    Links links;
    ScopedInstall<ProgramFileLinks> useLinks{links};
    CZelRegConfig registry{L"RegConfig"};
    ScopedGlobal registryGlobal{registry};
};

TEST_F(PageFilesTest, ShowsTheFilesFoldersAndTheProfileInUse) {
    // The unconfigured pass has to come first: both passes share one registry, and the folder
    // written in the second would still be there.
    for (const bool configured : {false, true}) {
        if (configured) {
            ASSERT_TRUE(registry.WriteString(L"Config", L"ConfigFolder", L"/other/"));
        }
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.Title(), L"Files");
            EXPECT_EQ(Text(page, P::kTerrainId), L"/data/Alps.zmt");
            EXPECT_EQ(Text(page, P::kAirspaceId), L"/data/Europe.zmb");
            EXPECT_EQ(Text(page, P::kWaypointsId), Wide(dir / "Demo.zmp"));
            EXPECT_EQ(Text(page, P::kFlightFolderId), L"/flights/");
            // The registry's folder, or the folder in use when none is configured.
            EXPECT_EQ(Text(page, P::kSettingsFolderId), configured ? L"/other/" : L"/profiles/");
            EXPECT_EQ(Text(page, P::kCurrentProfileId), L"/profiles/Default.xml");
            PressCancel(sheet);
        });
    }
}

TEST_F(PageFilesTest, OkWithoutAChangeStillMarksTheDataFilesAndReloadsNothing) {
    TakeSnapshot();
    P page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        // Another spelling of the same file is no change.
        SetText(page, P::kTerrainId, L"/data/ALPS.ZMT");
        PressOk(sheet);
    });
    EXPECT_EQ(result, plat::IDOK);
    // The flag is set by OK alone, so it cannot tell whether a file changed; DataFileChanged and
    // DataFilesDiffer answer that.
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kDataFiles);
    EXPECT_FALSE(page.DataFileChanged());
    EXPECT_FALSE(P::DataFilesDiffer(settings, snapshot));
    // The typed "/data/ALPS.ZMT" counts as equal and the stored spelling stays as it was.
    EXPECT_EQ(settings.system.fileTerrain, L"/data/Alps.zmt");
    EXPECT_TRUE(boxes.ShownBoxes().empty());
}

TEST_F(PageFilesTest, FoldersAreStoredWithATrailingSeparatorAndTheProfileFolderAtOnce) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* stored;
    };
    // A missing separator is added, an existing one is not doubled, and an empty text becomes "/"
    // alone.
    for (const Case c : {Case{L"/home/pilot/igc", L"/home/pilot/igc/"},
                         Case{L"/home/pilot/igc/", L"/home/pilot/igc/"}, Case{L"", L"/"}}) {
        // The passes share the settings, so the flags are cleared for the check below to speak of
        // this pass only.
        ClearSettingsChanges();
        TakeSnapshot();
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            SetText(page, P::kFlightFolderId, c.typed);
            SetText(page, P::kSettingsFolderId, L"/home/pilot/profiles/");
            PressOk(sheet);
        });
        EXPECT_EQ(settings.system.folderFlights, c.stored);
        // Unlike the flight folder, the profile folder goes to the registry and not into the
        // settings.
        EXPECT_EQ(ConfigFolder(), L"/home/pilot/profiles/");
        EXPECT_FALSE(P::DataFilesDiffer(settings, snapshot));
        EXPECT_EQ(GetSettingsChanges(), SettingsChange::kDataFiles);
    }
}

// A new data file is stored; with unsaved waypoints the pilot is asked first, and Yes saves
// them into the file they came from.
TEST_F(PageFilesTest, ANewDataFileOffersToSaveUnsavedWaypointsFirst) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // The previous pass may have left the file behind and has stored Other.zmp as the path, so
        // both are put back before the page opens.
        std::filesystem::remove(dir / "Demo.zmp");
        settings.system.fileWaypoints = Wide(dir / "Demo.zmp");
        CWpContainer waypoints;
        const ScopedGlobal waypointsGlobal{waypoints};
        // The modified flag alone brings up the question; the container needs no waypoints for it.
        waypoints.SetModified(true);
        boxes.Clear();
        // The answer must be queued before the page runs, since the box appears while OK is being
        // handled.
        boxes.QueueAnswer(yes ? plat::IDYES : plat::IDNO);
        TakeSnapshot();
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            SetText(page, P::kWaypointsId, Wide(dir / "Other.zmp"));
            PressOk(sheet);
        });
        EXPECT_TRUE(page.DataFileChanged());
        EXPECT_TRUE(P::DataFilesDiffer(settings, snapshot));
        EXPECT_EQ(settings.system.fileWaypoints, Wide(dir / "Other.zmp"));
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Save waypoints and tasks?");
        // The file was removed above, so it exists now only if Yes saved it.
        EXPECT_EQ(std::filesystem::exists(dir / "Demo.zmp"), yes);
        EXPECT_FALSE(std::filesystem::exists(dir / "Other.zmp"));
        EXPECT_EQ(GetSettingsChanges(), SettingsChange::kDataFiles);
    }
}

TEST_F(PageFilesTest, WithoutUnsavedWaypointsNothingIsAsked) {
    // A container is present but not marked as modified, so the changed airspace path is stored
    // without a box.
    CWpContainer waypoints;
    const ScopedGlobal waypointsGlobal{waypoints};
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        SetText(page, P::kAirspaceId, L"/data/Alps.zmb");
        PressOk(sheet);
    });
    EXPECT_TRUE(page.DataFileChanged());
    EXPECT_EQ(settings.system.fileAirspace, L"/data/Alps.zmb");
    EXPECT_TRUE(boxes.ShownBoxes().empty());
}

// "..." opens the file browser on the field's text; what is chosen there replaces the text,
// Cancel keeps it.
TEST_F(PageFilesTest, TheBrowseButtonsPutTheChosenPathIntoTheirField) {
    std::ofstream(dir / "Alps.zmt") << "terrain";
    std::filesystem::create_directory(dir / "igc");
    // The start text goes into the field and must come back as the browser's folder; chosen is
    // what the field holds after the browser has closed.
    struct Case {
        int button;
        int edit;
        std::wstring start;
        const wchar_t* mask;
        bool ok;
        std::wstring chosen;
    };
    const std::wstring root = Wide(dir.path());
    for (const Case& c :
         {Case{P::kTerrainBrowseId, P::kTerrainId, root, L"*.zmt", true, root + L"/Alps.zmt"},
          Case{P::kFlightFolderBrowseId, P::kFlightFolderId, root + L"/igc", L"*.igc", true,
               root + L"/igc"},
          Case{P::kAirspaceBrowseId, P::kAirspaceId, root, L"*.zmb", false, root}}) {
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            SetText(page, c.edit, c.start);
            // The reaction is registered before the click, because the browser opens and closes
            // within Click and the field is checked right after it.
            test::When(
                [] { return dynamic_cast<CDlgFileOpen*>(CTimeoutDialog::TimedDialog()); },
                [&] {
                    auto* browser = dynamic_cast<CDlgFileOpen*>(CTimeoutDialog::TimedDialog());
                    EXPECT_EQ(browser->CurrentMask(), c.mask);
                    EXPECT_EQ(browser->CurrentFolder(), c.start);
                    // Only the terrain case names a file. OK without a name, as in the flight
                    // folder case, gives the browser's folder itself.
                    if (c.ok && c.edit == P::kTerrainId) {
                        browser->SetItemText(CDlgFileOpen::kNameId, L"Alps.zmt");
                    }
                    browser->Send(plat::WM_COMMAND,
                                  plat::MakeWParam(c.ok ? plat::IDOK : plat::IDCANCEL, 0), 0);
                });
            Click(page, c.button);
            EXPECT_EQ(Text(page, c.edit), c.chosen);
            PressCancel(sheet);
        });
    }
}

TEST_F(PageFilesTest, DataFilesDifferIgnoresLetterCase) {
    CSettings& a = settings;
    CSettings& b = snapshot;
    // Both sides start out equal, so each comparison below depends only on the fields changed
    // after this line.
    b.CopyFrom(a);
    a.system.fileWaypoints = L"/d/Demo.zmp";
    b.system.fileWaypoints = L"/d/DEMO.ZMP";
    EXPECT_FALSE(P::DataFilesDiffer(a, b));
    b.system.fileTerrain = L"/d/x.zmt";
    EXPECT_TRUE(P::DataFilesDiffer(a, b));
    // The terrain path is made equal again, which leaves the flight folder as the only difference
    // apart from letter case.
    b.system.fileTerrain = a.system.fileTerrain;
    b.system.folderFlights = L"/elsewhere/"; // no data file
    EXPECT_FALSE(P::DataFilesDiffer(a, b));
}

TEST_F(PageFilesTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            // The screen's tag is part of the name, so the pictures of different screens do not
            // overwrite each other.
            Snapshot(sheet, std::string("PageFiles_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace
