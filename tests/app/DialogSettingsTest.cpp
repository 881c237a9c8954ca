#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/store/ZelXmlConfig.h"
#include "core/codec/Unicode.h"
#include "navdata/task/Task.h"
#include "support/ProgramRun.h"
#include "ui/DlgMessage.h"
#include "ui/DlgUpload.h"
#include "ui/TimeoutDialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

// Every dialog the program opens takes the two dialog settings, DialogTimeout and
// DialogFullScreen, from the live settings: those of the profile at start, and the new ones
// once a change has been applied.
namespace {

struct DialogBase {
    std::int32_t timeout = -1;
    bool fullScreen = false;
};

// What a plain dialog of the program would take now (one that keeps both settings).
DialogBase PlainDialog(plat::Window* parent) {
    CTimeoutDialog probe(CDlgUpload::kTemplateId, parent, nullptr);
    return DialogBase{probe.GetTimeout(), probe.IsFullScreen()};
}

class ProgramDialogSettings : public test::ProgramHomeTest {
protected:
    ProgramDialogSettings() {
        // A profile of this version with the simulator as its reader and both dialog settings.
        std::filesystem::create_directories(Documents());
        std::wstring path;
        EXPECT_TRUE(codec::Utf8ToWide((Documents() / "Default.xml").string(), path));
        CZelXmlConfig profile(L"WrittenProfile");
        EXPECT_NE(profile.Create(L"CONFIG"), 0);
        EXPECT_TRUE(profile.WriteString(CZelConfig::kVersionSection, CZelConfig::kVersionKey,
                                        CZelConfig::kVersionStamp));
        EXPECT_TRUE(profile.WriteInt(L"System", L"Reader", 2));
        EXPECT_TRUE(profile.WriteInt(L"System", L"DialogTimeout", 6000));
        EXPECT_TRUE(profile.WriteBool(L"System", L"DialogFullScreen", false));
        EXPECT_NE(profile.Save(path), 0);
    }
    test::ProgramRunCodes m_codes;
};

TEST_F(ProgramDialogSettings, DialogsTakeTheProfilesValuesAndThoseOfAnAppliedChange) {
    DialogBase atStart;
    DialogBase afterChange;
    DialogBase message;
    bool uploadFullScreen = false;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp&, CMainFrame& frame) {
            atStart = PlainDialog(&frame);
            // The pilot sets 25 s and full-screen dialogs on the settings sheet's misc page,
            // which stores them and marks its change bit; the frame applies the change.
            CSettings* settings = GetAppSettings();
            ASSERT_NE(settings, nullptr);
            settings->system.dialogTimeout = 25000;
            settings->system.dialogFullScreen = true;
            MarkSettingsChanged(SettingsChange::kMisc);
            ApplyPendingSettings();
            afterChange = PlainDialog(&frame);
            // The dialogs' own choices stay theirs: the message box is never full screen.
            CDlgMessage box(&frame, L"Hello");
            message = DialogBase{box.GetTimeout(), box.IsFullScreen()};
            CTask task(L"ProbeTask");
            CDlgUpload upload(&task, &frame);
            uploadFullScreen = upload.IsFullScreen();
            test::ExitThroughTheQuestion(frame);
        },
        m_codes);
    ASSERT_TRUE(started) << m_codes.exit;
    EXPECT_EQ(atStart.timeout, 6000);
    EXPECT_FALSE(atStart.fullScreen);
    EXPECT_EQ(afterChange.timeout, 25000);
    EXPECT_TRUE(afterChange.fullScreen);
    EXPECT_EQ(message.timeout, 25000);
    EXPECT_FALSE(message.fullScreen);
    EXPECT_TRUE(uploadFullScreen);
    // After the program has ended no settings object is left to read from.
    EXPECT_FALSE(CTimeoutDialog::GetDialogSettings().has_value());
}

} // namespace
