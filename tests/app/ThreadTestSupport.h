#pragma once

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelCS.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace apptest {

inline constexpr double kDeg = std::numbers::pi / 180.0;

// A reader thread replaying the small IGC flight of the fixtures once, fast; not yet started.
inline std::unique_ptr<CReaderThread> MakeReplayReader() {
    ReaderSettings settings;
    settings.reader = CReaderThread::kModeFile;
    settings.fileName = test::Fixture("reader_replay.igc").wstring();
    settings.fileDataRate = 1000;
    settings.fileRepeat = false;
    ReaderServices services;
    services.settings = [settings] { return settings; };
    return std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
}

// The latitude of the replay's last fix (47 deg 30.800 min N).
inline constexpr double kLastLat = (47.0 + 30.8 / 60.0) * kDeg;

// The stores the draw thread renders from: the live settings with a north-up first map page
// 40 km across, and the flown task with its lock.
struct DrawStores {
    DrawStores() {
        CMapProfile& profile = settings.GetProfile(0);
        profile.screenDist = 40000.0;
        profile.mapOrientation = 1;
        profile.showAirspace = true;
        settings.system.page = 0;
        settings.system.mapOvershoot = 3000.0;
    }

    CSettings settings{L"Settings"};
    ScopedGlobal settingsGlobal{settings};
    CZelCS taskCS{CTaskLock::kLockName};
    ScopedGlobal taskLockGlobal{taskCS};
    CTask task{L"Task"};
    ScopedGlobal taskGlobal{task};
};

} // namespace apptest
