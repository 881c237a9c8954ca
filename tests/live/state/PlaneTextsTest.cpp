#include "live/state/PlaneTexts.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TeamPoint.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

// The texts shown about the position source and the aircraft.

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

static_assert(kSourceSerial == CReaderThread::kModeSerial);
static_assert(kSourceSimulation == CReaderThread::kModeSimulation);
static_assert(kSourceFile == CReaderThread::kModeFile);

TEST(PlaneTexts, DataFlags) {
    struct Case {
        std::uint16_t flags;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"GTVHAW"},
        {0x07E0, L""},
        {kPlaneFlying | kPlaneNoValidFix | kPlaneCircling | kPlaneFlightStarted, L"GTVHAW"},
        {kPlaneNoGroundSpeed, L"TVHAW"},
        {kPlaneNoTrack | kPlaneNoHeading, L"GVAW"},
        {kPlaneNoAirspeed | kPlaneNoBaroAltitude | kPlaneNoVario, L"GTH"},
        {static_cast<std::uint16_t>(0x07E0 & ~kPlaneNoVario), L"W"},
    };
    for (const Case& c : cases) {
        CPlaneData state;
        state.flags = c.flags;
        EXPECT_EQ(FormatDataFlags(state), c.text) << c.flags;
    }
}

TEST(PlaneTexts, Satellites) {
    CPlaneData state;
    EXPECT_EQ(FormatSatellites(state), L""); // unknown
    state.satellites = 0;
    EXPECT_EQ(FormatSatellites(state), L"Sat=0");
    state.satellites = 12;
    EXPECT_EQ(FormatSatellites(state), L"Sat=12");
}

TEST(PlaneTexts, GpsStatusTable) {
    struct Case {
        int source;
        int status;
        int satellites;
        const wchar_t* longText;
        const wchar_t* shortText;
    };
    const Case cases[] = {
        {kSourceSerial, kFix3D, 7, L"GPS: 3D", L"3D/7"},
        {kSourceSerial, kFix3D, UnknownInt, L"GPS: 3D", L"3D"},
        {kSourceSerial, kFixNoData, 7, L"GPS: Last fix", L"NODATA"},
        {kSourceSerial, kFixBad, 4, L"GPS: Bad", L"BAD"},
        {kSourceSerial, kFixValid, 4, L"GPS: Ok", L"OK/4"},
        {kSourceSerial, kFix2D, 3, L"GPS: 2D", L"2D/3"},
        {kSourceSerial, kFixDiff2D, 9, L"GPS: Diff2D", L"D2D/9"},
        {kSourceSerial, kFixDiff3D, 10, L"GPS: Diff3D", L"D3D/10"},
        {kSourceSerial, kFixPPS, 0, L"GPS: PPS", L"PPS/0"},
        {kSourceSerial, kFixNone, 5, L"GPS: Unknown", L"SIM"},
        {kSourceSerial, 9, 5, L"GPS: Unknown", L""},
        {kSourceSerial, -1, 5, L"GPS: Unknown", L""},
        {0, kFix3D, 8, L"GPS: 3D", L"3D/8"}, // mode 0 is the serial reader too
        {kSourceFile, kFixNoData, 7, L"FILE: Last fix", L"NOFILE"},
        {kSourceFile, kFix3D, 7, L"FILE: 3D", L"FILE"},
        {kSourceFile, kFixNone, 7, L"FILE: Unknown", L"FILE"},
        {kSourceSimulation, kFix3D, 7, L"SIM: 3D", L"SIM"},
        {kSourceSimulation, kFixNoData, 7, L"SIM: Last fix", L"SIM"},
        {7, kFixDiff3D, 7, L"SIM: Diff3D", L"SIM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.status << " " << c.satellites);
        CPlaneData state;
        state.fixStatus = c.status;
        state.satellites = c.satellites;
        EXPECT_EQ(FormatGpsStatus(state, c.source), c.longText);
        EXPECT_EQ(FormatGpsStatusShort(state, c.source), c.shortText);
    }
}

TEST(PlaneTexts, AltitudeLines) {
    CSettings settings(L"Settings");
    settings.qnhCorrection = 20.0;
    ScopedGlobal registered(settings);
    CPlaneData state;
    EXPECT_EQ(FormatAltitudeLines(state), L"Altitude: ----m -----ft\r\n"
                                          L"Fl.Level: ----m -----ft\r\n"
                                          L"Height:   ----m -----ft");
    state.baroAltitude = 1000.0;
    EXPECT_EQ(FormatAltitudeLines(state), L"Altitude: 1000m  3281ft\r\n"
                                          L"Fl.Level:  980m  3215ft\r\n"
                                          L"Height:   ----m -----ft");
    state.terrainElevation = 1000.0 - 123.4;
    state.baroAltitude = 1000.0;
    EXPECT_EQ(FormatAltitudeLines(state), L"Altitude: 1000m  3281ft\r\n"
                                          L"Fl.Level:  980m  3215ft\r\n"
                                          L"Height:    123m   405ft");
    // Wider values push the columns on; below sea level keeps its sign.
    state.baroAltitude = -35.0;
    state.terrainElevation = -40.0;
    settings.qnhCorrection = 0.0;
    EXPECT_EQ(FormatAltitudeLines(state), L"Altitude:  -35m  -115ft\r\n"
                                          L"Fl.Level:  -35m  -115ft\r\n"
                                          L"Height:      5m    16ft");
    state.baroAltitude = 123456.0;
    state.terrainElevation = UnknownValue;
    EXPECT_EQ(FormatAltitudeLines(state).substr(0, 26), L"Altitude:123456m405039ft\r\n");

    // The labels come from the string table.
    SetStringTable({{45225, L"H\u00F6he"}, {45288, L"\u00DCber Grund"}});
    state.baroAltitude = 1000.0;
    state.terrainElevation = 500.0;
    EXPECT_EQ(FormatAltitudeLines(state), L"H\u00F6he: 1000m  3281ft\r\n"
                                          L"Fl.Level: 1000m  3281ft\r\n"
                                          L"\u00DCber Grund:    500m  1640ft");
    ClearStringTable();
}

TEST(PlaneTexts, PositionText) {
    CSettings settings(L"Settings");
    settings.utcOffset = 2.0 / 24.0;
    settings.team.origLat = 47.0 * kDeg;
    settings.team.origLon = 8.0 * kDeg;
    ScopedGlobal registered(settings);
    CPlaneData state;
    state.latitude = 47.5 * kDeg;
    state.longitude = 8.25 * kDeg;
    state.time = DateFromYmd(2005, 3, 5) + TimeFromHms(9, 7, 3, 0);
    const std::wstring team = CTeamPoint::Encode(state.longitude, state.latitude);
    EXPECT_NE(team, L"----");
    EXPECT_EQ(FormatPositionText(state), FormatLatitude(state.latitude) + L" - " +
                                             FormatLongitude(state.longitude) +
                                             L"\r\n2005-03-05 11:07:03\r\nTeam code: " + team);

    // Nothing known: the placeholders of each part.
    const CPlaneData unknown;
    EXPECT_EQ(FormatPositionText(unknown), FormatLatitude(UnknownValue) + L" - " +
                                               FormatLongitude(UnknownValue) +
                                               L"\r\n---\r\nTeam code: ----");
}

} // namespace
