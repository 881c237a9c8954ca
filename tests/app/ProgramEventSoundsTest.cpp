// ctest-labels: threads
// The program's event sounds: the settings' wave file reaches Qt's sound effect with the loop
// count of an alarm or of a single sound, from any thread; no sound device is needed.
#include "app/ProgramEventSounds.h"
#include "config/settings/EventSound.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsTestServices.h"
#include "core/base/Installed.h"
#include "support/Eventually.h"
#include "support/RegSandbox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSoundEffect>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class ProgramEventSoundsTest : public ::testing::Test {
protected:
    ProgramEventSoundsTest() {
        m_settings.system.soundAsAlarm = L"/sounds/alarm.wav";
        m_settings.system.soundZone = L"/sounds/zone.wav";
    }

    // A file the sound effect is still loading at the end is read by a thread of Qt's that
    // would outlive the test's objects: the test ends once the load has come to an end.
    void TearDown() override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_sounds.Effect().status() == QSoundEffect::Loading &&
               std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
    CSettings m_settings{L"Settings"};
    ProgramEventSounds m_sounds;
    ScopedInstall<EventSoundLinks> m_useSounds{m_sounds};
};

TEST_F(ProgramEventSoundsTest, AlarmsLoopAndSingleSoundsPlayOnce) {
    EXPECT_EQ(PlayEventSound(m_settings, kSoundAirspaceAlarm, true), 0);
    EXPECT_EQ(m_sounds.Effect().source(), QUrl::fromLocalFile("/sounds/alarm.wav"));
    EXPECT_EQ(m_sounds.Effect().loopCount(), static_cast<int>(QSoundEffect::Infinite));

    PlayEventSound(m_settings, kSoundStop, false);
    EXPECT_FALSE(m_sounds.Effect().isPlaying());
    PlayEventSound(m_settings, kSoundZone, false);
    EXPECT_EQ(m_sounds.Effect().source(), QUrl::fromLocalFile("/sounds/zone.wav"));
    EXPECT_EQ(m_sounds.Effect().loopCount(), 1);
}

TEST_F(ProgramEventSoundsTest, NoFileConfiguredPlaysNothing) {
    m_settings.system.soundZone.clear();
    PlayEventSound(m_settings, kSoundZone, false);
    EXPECT_TRUE(m_sounds.Effect().source().isEmpty());
    EXPECT_FALSE(m_sounds.Effect().isPlaying());
}

TEST_F(ProgramEventSoundsTest, ASoundFromAnotherThreadIsPlayedOnTheUserInterfaceThread) {
    std::thread worker([&] { PlayEventSound(m_settings, kSoundZone, false); });
    worker.join();
    EXPECT_TRUE(m_sounds.Effect().source().isEmpty()); // queued, not yet played
    // The queued call runs when the user-interface thread next handles its events.
    const QUrl zone = QUrl::fromLocalFile("/sounds/zone.wav");
    EXPECT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return m_sounds.Effect().source() == zone;
    }));
    EXPECT_EQ(m_sounds.Effect().loopCount(), 1);
}

} // namespace
