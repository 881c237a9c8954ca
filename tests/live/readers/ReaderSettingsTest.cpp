#include "live/readers/ReaderSettings.h"

#include "config/settings/Settings.h"

#include <gtest/gtest.h>

namespace {

// The readers' own defaults are those of a new settings object, and every value comes across.
TEST(ReaderSettings, TakesEveryReaderValueOfTheSettings) {
    CSettings settings(L"Settings");
    const ReaderSettings defaults;
    ReaderSettings r = ReaderSettingsFrom(settings);
    EXPECT_EQ(r.reader, defaults.reader);
    EXPECT_EQ(r.comParams, defaults.comParams);
    EXPECT_EQ(r.lastInBlock, defaults.lastInBlock);
    EXPECT_EQ(r.ignoreChecksum, defaults.ignoreChecksum);
    EXPECT_EQ(r.simLat, defaults.simLat);
    EXPECT_EQ(r.simLon, defaults.simLon);
    EXPECT_EQ(r.simAlt, defaults.simAlt);
    EXPECT_EQ(r.simTrk, defaults.simTrk);
    EXPECT_EQ(r.simSpeed, defaults.simSpeed);
    EXPECT_EQ(r.simDataRate, defaults.simDataRate);
    EXPECT_EQ(r.fileDataRate, defaults.fileDataRate);
    EXPECT_EQ(r.fileRepeat, defaults.fileRepeat);

    settings.system.reader = 3;
    settings.serialReader.comParams = L"COM2:9600,N,8,1";
    settings.serialReader.lastInBlock = 23;
    settings.serialReader.ignoreChecksum = true;
    settings.simReader.lat = 0.8;
    settings.simReader.lon = 0.2;
    settings.simReader.alt = 900.0;
    settings.simReader.trk = 1.5;
    settings.simReader.speed = 33.0;
    settings.simReader.dataRate = 500;
    settings.fileReader.dataRate = 5;
    settings.fileReader.fileName = L"/flights/a.igc";
    settings.fileReader.repeat = false;
    r = ReaderSettingsFrom(settings);
    EXPECT_EQ(r.reader, 3);
    EXPECT_EQ(r.comParams, L"COM2:9600,N,8,1");
    EXPECT_EQ(r.lastInBlock, 23);
    EXPECT_TRUE(r.ignoreChecksum);
    EXPECT_EQ(r.simLat, 0.8);
    EXPECT_EQ(r.simLon, 0.2);
    EXPECT_EQ(r.simAlt, 900.0);
    EXPECT_EQ(r.simTrk, 1.5);
    EXPECT_EQ(r.simSpeed, 33.0);
    EXPECT_EQ(r.simDataRate, 500);
    EXPECT_EQ(r.fileDataRate, 5);
    EXPECT_EQ(r.fileName, L"/flights/a.igc");
    EXPECT_FALSE(r.fileRepeat);
}

} // namespace
