/*
 * Makes six dialogs under two sets of program-wide settings and compares what each reports with
 * its row of expected values. The dialogs are only constructed; the test never runs them modally.
 * The settings are static state of CTimeoutDialog, so they are set before a dialog is made and
 * taken back after the test.
 */
#include "navdata/task/Task.h"
#include "ui/DlgAbout.h"
#include "ui/DlgAddProfile.h"
#include "ui/DlgClose.h"
#include "ui/DlgMessage.h"
#include "ui/DlgSelectProfile.h"
#include "ui/DlgUpload.h"
#include "ui/TimeoutDialog.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The base settings of the program's dialogs, each as the dialog makes itself: template, help
// key, inactivity time-out and the command it sends, soft-key bar and full-screen placement.
namespace {

constexpr std::int32_t kSetting = -2; // taken from DialogTimeout
constexpr std::int32_t kNone = 0;

struct Row {
    const char* name;
    // A factory rather than a ready dialog: the constructors take different arguments, and each
    // pass needs a new dialog made under its own settings.
    std::function<std::unique_ptr<CTimeoutDialog>()> make;
    int templateId;
    const wchar_t* helpKey;
    std::int32_t timeout; // kSetting, kNone or ms
    int command;          // on time-out (only where there is one)
    int menuBar;          // -1: none
    bool fullScreenBySetting;
};

class DialogTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // No event loop runs between tests, so objects left to deleteLater are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CTask task{L"TableTask"};
};

TEST_F(DialogTableTest, EveryDialogTakesItsBaseSettings) {
    const Row rows[] = {
        {"About", [] { return std::make_unique<CDlgAbout>(nullptr); }, 100, L"about", kNone, 0, 178,
         true},
        {"AddProfile", [] { return std::make_unique<CDlgAddProfile>(nullptr, L"/tmp"); }, 226,
         L"addprofile", kNone, 0, 178, false},
        {"Close", [] { return std::make_unique<CDlgClose>(nullptr, false); }, 256, L"close", kNone,
         0, -1, false},
        {"Message", [] { return std::make_unique<CDlgMessage>(nullptr, L"Text"); }, 230, L"",
         kSetting, plat::IDCANCEL, -1, false},
        {"SelectProfile", [] { return std::make_unique<CDlgSelectProfile>(nullptr); }, 101,
         L"selectprofile", 10000, plat::IDOK, -1, false},
        {"Upload", [this] { return std::make_unique<CDlgUpload>(&task, nullptr); }, 272, L"", kNone,
         0, 273, true},
    };
    // The two passes differ in both values, which tells a dialog that follows the settings from
    // one with fixed values. Message must report 7000 and then 4000, SelectProfile 10000 both
    // times; About and Upload are full screen in the first pass only.
    for (const DialogSettings settings :
         {DialogSettings{7000, true}, DialogSettings{4000, false}}) {
        CTimeoutDialog::SetDialogSettings(settings);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " full screen " +
                         std::to_string(settings.dialogFullScreen));
            const std::unique_ptr<CTimeoutDialog> dlg = row.make();
            EXPECT_EQ(dlg->TemplateId(), row.templateId);
            EXPECT_EQ(dlg->HelpKey(), row.helpKey);
            const std::int32_t timeout =
                row.timeout == kSetting ? settings.dialogTimeout : row.timeout;
            EXPECT_EQ(dlg->GetTimeout(), timeout);
            // Without a time-out the command in the row is a filler and is not compared.
            if (timeout != kNone) {
                EXPECT_EQ(dlg->GetTimeoutCommand(), row.command);
            }
            // Any negative id counts as no menu bar.
            EXPECT_EQ(dlg->GetMenuBarId() < 0 ? -1 : dlg->GetMenuBarId(), row.menuBar);
            EXPECT_EQ(dlg->IsFullScreen(), row.fullScreenBySetting && settings.dialogFullScreen);
        }
    }
}

} // namespace
