// The program's answers to the layers below, one by one and without a running program: the
// sounds of the task and the airspace warnings, the waypoint containers' and XML documents'
// messages, a new flight's FAI area, and the flight history's capacity.
#include "app/FaiArea.h"
#include "app/ProgramAirspaceWarningSound.h"
#include "app/ProgramFlightStateLinks.h"
#include "app/ProgramLinks.h"
#include "app/ProgramMapSymLinks.h"
#include "app/ProgramSettingsServices.h"
#include "app/ProgramTaskEvents.h"
#include "app/ProgramWpMessages.h"
#include "app/ProgramXmlDocMessages.h"
#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsTestServices.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "live/computer/HistBuf.h"
#include "live/state/PlaneData.h"
#include "navdata/task/Task.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "support/DialogDriving.h"
#include "support/RegSandbox.h"
#include "ui/DlgMessage.h"
#include "ui/TimeoutDialog.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyleHints>
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// The sounds asked of the platform, as "file loop" texts.
class RecordedSounds : public EventSoundLinks {
public:
    void PlaySoundFile(const std::wstring& path, bool loop) override {
        played.push_back(path + (loop ? L" loop" : L" once"));
    }
    void StopSound() override { played.emplace_back(L"stop"); }
    std::vector<std::wstring> played;
};

class ProgramSounds : public ::testing::Test {
protected:
    ProgramSounds() {
        m_settings.system.soundAsAlarm = L"/s/alarm.wav";
        m_settings.system.soundAsWarning = L"/s/warning.wav";
        m_settings.system.soundZone = L"/s/zone.wav";
        m_settings.system.soundEnterOz = L"/s/enteroz.wav";
    }

    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
    CSettings m_settings{L"Settings"};
    RecordedSounds m_sounds;
    ScopedInstall<EventSoundLinks> m_useSounds{m_sounds};
};

TEST_F(ProgramSounds, TheTaskPlaysItsZoneSoundsOnceFromTheLiveSettings) {
    ProgramTaskEvents events;
    events.PlaySound(TaskNavigationEvents::kSoundZone);
    EXPECT_TRUE(m_sounds.played.empty()); // not the live settings yet
    ScopedGlobal live(m_settings);
    std::thread([&] {
        events.PlaySound(TaskNavigationEvents::kSoundZone);
        events.PlaySound(TaskNavigationEvents::kSoundEnterOz);
    }).join();
    EXPECT_EQ(m_sounds.played,
              (std::vector<std::wstring>{L"/s/zone.wav once", L"/s/enteroz.wav once"}));
    // Without an application there is no map window to make a leg's point the target.
    events.LegChanged(1);
}

TEST_F(ProgramSounds, AnAirspaceWarningSoundsOnceButNeverOverAnAlarm) {
    ScopedGlobal live(m_settings);
    ProgramAirspaceWarningSound warning;
    warning.Play(m_settings);
    ASSERT_EQ(m_sounds.played, (std::vector<std::wstring>{L"/s/warning.wav once"}));
    PlayEventSound(m_settings, kSoundAirspaceAlarm, /*alarm=*/true);
    warning.Play(m_settings);
    PlayEventSound(m_settings, kSoundStop, false);
    warning.Play(m_settings);
    EXPECT_EQ(m_sounds.played,
              (std::vector<std::wstring>{L"/s/warning.wav once", L"/s/alarm.wav loop", L"stop",
                                         L"/s/warning.wav once"}));
}

class ProgramMessages : public ::testing::Test {
protected:
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
};

TEST_F(ProgramMessages, WaypointErrorsAndQuestionsAreMessageBoxes) {
    ProgramWpMessages messages;
    messages.ShowError(L"Cannot add new waypoint. Please restart!");
    m_boxes.QueueAnswer(plat::IDYES);
    EXPECT_TRUE(messages.AskYesNo(L"Number of waypoints exceeded (5, max=4). Continue?"));
    m_boxes.QueueAnswer(plat::IDNO);
    EXPECT_FALSE(messages.AskYesNo(L"Number of routes exceeded (3, max=2). Continue?"));
    ProgramXmlDocMessages xml;
    xml.ShowError(L"CZelXmlDoc::Save - no stream!");

    const auto& shown = m_boxes.ShownBoxes();
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(shown[0].text, L"Cannot add new waypoint. Please restart!");
    EXPECT_EQ(shown[0].type, plat::MB_OK | plat::MB_ICONSTOP);
    EXPECT_EQ(shown[1].type, plat::MB_YESNO | plat::MB_ICONQUESTION);
    EXPECT_EQ(shown[2].text, L"Number of routes exceeded (3, max=2). Continue?");
    EXPECT_EQ(shown[3].text, L"CZelXmlDoc::Save - no stream!");
    EXPECT_EQ(shown[3].type, plat::MB_OK | plat::MB_ICONSTOP);
}

TEST_F(ProgramMessages, TheNameCheckAsksWithTheBatchQuestionDialog) {
    ProgramWpMessages messages;
    for (const auto& [button, answer] :
         {std::pair{QStringLiteral("Yes to all"), int{WpMessages::kYesToAll}},
          std::pair{QStringLiteral("No to all"), int{WpMessages::kNoToAll}},
          std::pair{QStringLiteral("Cancel"), int{WpMessages::kCancel}}}) {
        QString question;
        test::Later([&question, button = button] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            for (auto* push : dialog->findChildren<QPushButton*>()) {
                if (push->text() == button) {
                    question = dialog->windowTitle();
                    push->click();
                    return;
                }
            }
            ADD_FAILURE() << button.toStdString();
            dialog->close();
        });
        EXPECT_EQ(messages.AskYesNoAll(L"Waypoint name 'a&&b' doesn't meet required format."),
                  answer);
        EXPECT_EQ(question, QStringLiteral("Message"));
    }
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(ProgramMessages, OffTheUserInterfaceThreadNobodyIsAsked) {
    ProgramWpMessages messages;
    bool yes = true;
    int all = 0;
    std::thread([&] {
        messages.ShowError(L"full");
        yes = messages.AskYesNo(L"Continue?");
        all = messages.AskYesNoAll(L"Change it?");
        messages.BeginWait();
        messages.EndWait();
    }).join();
    EXPECT_FALSE(yes);
    EXPECT_EQ(all, WpMessages::kNo);
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ProgramMessages, AFileIsReadUnderTheWaitCursor) {
    ProgramWpMessages messages;
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    messages.BeginWait();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    messages.EndWait();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ProgramFlightStateLinks, ANewFlightOnAnotherThreadClearsTheAreaOnTheUserInterfaceThread) {
    ProgramFlightStateLinks links;
    const GeoPoint a{47.0 * kDeg, 11.0 * kDeg};
    const GeoPoint b{47.5 * kDeg, 11.0 * kDeg};
    FaiArea().SetFaiLeg(a, b, true);
    std::thread([&] { links.ClearFaiArea(); }).join();
    // The reader thread only asked; the user-interface thread's next look finds it gone.
    EXPECT_FALSE(FaiArea().HasArea());

    // On the user-interface thread itself (the reset at start-up) at once.
    FaiArea().SetFaiLeg(a, b, true);
    links.ClearFaiArea();
    EXPECT_FALSE(FaiArea().HasArea());
}

// A fix for the history to keep.
void SetProbeFix(CPlaneData& state) {
    state.time = 45000.5;
    state.latitude = 47.0 * kDeg;
    state.longitude = 11.0 * kDeg;
}

TEST(ProgramSettingsServices, TheHistoryGetsItsCapacityOnceAndKeepsItsTrack) {
    CHistBuf history;
    ProgramSettingsServices services;
    services.SetHistoryCapacity(100); // no history yet: nothing to do
    ScopedGlobal global(history);

    services.SetHistoryCapacity(100);
    ASSERT_EQ(history.GetCapacity(), 100);
    EXPECT_EQ(history.GetCount(), 0);
    CPlaneData state(L"Probe");
    SetProbeFix(state);
    history.AddSample(state, /*save=*/false);
    ASSERT_EQ(history.GetCount(), 1);

    // The same capacity again (the settings complete themselves once more): the track stays.
    services.SetHistoryCapacity(100);
    EXPECT_EQ(history.GetCount(), 1);
    // A size beyond what the history takes is the largest it takes, and that is kept too.
    services.SetHistoryCapacity(CHistBuf::kMaxCapacity + 5);
    EXPECT_EQ(history.GetCapacity(), CHistBuf::kMaxCapacity);
    history.AddSample(state, false);
    services.SetHistoryCapacity(CHistBuf::kMaxCapacity + 5);
    EXPECT_EQ(history.GetCount(), 1);
    // Another size is a new history.
    services.SetHistoryCapacity(50);
    EXPECT_EQ(history.GetCapacity(), 50);
    EXPECT_EQ(history.GetCount(), 0);
}

// The settings complete themselves more than once (another settings object, a profile
// taken up again): the flown track stays.
TEST(ProgramSettingsServices, CompletingSettingsAgainKeepsTheFlownTrack) {
    test::RegSandbox sandbox;
    ProgramSettingsServices services;
    ScopedInstall<SettingsServices> useServices{services};
    CHistBuf history;
    ScopedGlobal global(history);
    CSettings settings(L"Settings");
    settings.SetDefaults();
    ASSERT_EQ(history.GetCapacity(), GetHistSize());
    ASSERT_GT(history.GetCapacity(), 0);
    CPlaneData state(L"Probe");
    SetProbeFix(state);
    history.AddSample(state, /*save=*/false);
    history.AddSample(state, false);

    settings.SetDefaults();
    CSettings other(L"Other");
    other.SetDefaults();
    EXPECT_EQ(history.GetCapacity(), GetHistSize());
    EXPECT_EQ(history.GetCount(), 2);
}

TEST(ProgramSettingsServices, DoubleClicksAreThePlatformsAndNothingIsSavedWithoutAMap) {
    ProgramSettingsServices services;
    int width = 0;
    int height = 0;
    int time = 0;
    services.DoubleClickLimits(width, height, time);
    EXPECT_EQ(width, QGuiApplication::styleHints()->mouseDoubleClickDistance());
    EXPECT_EQ(height, width);
    EXPECT_EQ(time, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    EXPECT_GT(time, 0);

    // Without an application there is neither a map window nor a draw thread.
    EXPECT_FALSE(services.MapWindowExists());
    EXPECT_FALSE(services.DrawThreadExists());
    CZelXmlConfig store(L"Store");
    ASSERT_NE(store.Create(L"CONFIG"), 0);
    services.SaveTarget(store);
    EXPECT_EQ(store.GetString(L"Target", L"Name", L"none"), L"none");
    ProgramMapSymLinks symbols;
    EXPECT_EQ(symbols.PendingRedrawMask(), 0U);
}

TEST(ProgramLinks, TheEditedTaskTellsTheElevationOfItsLastPoint) {
    ProgramLinks links;
    EXPECT_FALSE(links.EditTaskLastElevation().has_value()); // no edited task
    CTask task(L"EditTask");
    ScopedGlobal edited(task);
    EXPECT_FALSE(links.EditTaskLastElevation().has_value()); // no point
    task.AddPoint(false)->elev = 812.0;
    task.AddPoint(false)->elev = 0.0;
    ASSERT_TRUE(links.EditTaskLastElevation().has_value());
    EXPECT_EQ(*links.EditTaskLastElevation(), 0.0);
    // Without an application there is no frame, map window or reader to answer.
    EXPECT_EQ(links.MainFrame(), nullptr);
    EXPECT_EQ(links.MapWindow(), nullptr);
    EXPECT_EQ(links.ReaderKind(), 0);
    links.SendReaderCommand(L"Rate=2");
}

TEST(ProgramLinks, ReadingHelpSwitchesTheOpenDialogsTimeOutOff) {
    CTimeoutDialog::SetDialogSettings(DialogSettings{10000, false});
    CDlgMessage box(nullptr, L"Replace?");
    ASSERT_EQ(box.GetTimeout(), 10000);
    int during = -1;
    test::Later([&] {
        ProgramLinks().DisableDialogTimeout();
        during = box.GetTimeout();
        box.EndDialog(plat::IDCANCEL);
    });
    box.DoModal();
    CTimeoutDialog::SetDialogSettings(std::nullopt);
    EXPECT_EQ(during, 0);
}

} // namespace
