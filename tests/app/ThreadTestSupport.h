#pragma once

#include "live/readers/ReaderThread.h"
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

} // namespace apptest
