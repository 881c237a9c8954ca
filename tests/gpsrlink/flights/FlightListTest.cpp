/*
 * Pins the exact text of two parts of the flight export: the short IGC file name of a flight and
 * the comma-separated list of flights. Name cases run through a table, then once more with a track
 * point as the source. List cases add flights in order and compare the returned line numbers, the
 * line count and the whole text.
 */
#include "gpsrlink/flights/FlightList.h"

#include "core/base/ZelTime.h"
#include "gpsrlink/records/GarminRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

double At(int year, int month, int day, int hours, int minutes, int seconds) {
    return DateFromYmd(year, month, day) + TimeFromHms(hours, minutes, seconds, 0);
}

struct NameCase {
    const wchar_t* unitId;
    double lat;
    double lon;
    double time;
    int flightOfDay;
    const wchar_t* expected;
};

TEST(IgcShortName, FromUnitIdOrPositionAndTime) {
    const double april18 = At(2005, 4, 18, 12, 0, 0);
    const NameCase cases[] = {
        // 3485 = 2 x 1296 + 24 x 36 + 29
        {L"3485", 0.8, 0.2, april18, 1, L"54IG2OT1.igc"},
        {L"3485", 0.8, 0.2, april18 + 0.1, 2, L"54IG2OT2.igc"},
        {L"3485", 0.8, 0.2, april18 + 1.0, 1, L"54JG2OT1.igc"},
        // Only the three lowest base-36 digits of a large id.
        {L"46656", 0.8, 0.2, april18, 1, L"54IG0001.igc"},
        {L"3890001234", 0.8, 0.2, At(2019, 12, 31, 8, 0, 0), 10, L"9CVG85UA.igc"},
        // No unit id: the longitude and latitude in minutes of arc and the time in units of 21
        // seconds, each mod 36; a negative remainder shows as "_".
        {L"", 0.8, -0.1, april18, 1, L"54IG_EP1.igc"},
        {L"0", 0.8, -0.1, april18, 3, L"54IG_EP3.igc"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(gpsr::MakeIgcShortName(c.unitId, c.lat, c.lon, c.time, c.flightOfDay), c.expected)
            << "unit id " << testing::PrintToString(std::wstring(c.unitId));
    }
    gpsr::CGarminTrackPoint first;
    first.lat = 0.8;
    first.lon = -0.1;
    first.time = april18;
    EXPECT_EQ(gpsr::MakeIgcShortName(L"", first, 2), L"54IG_EP2.igc");
}

TEST(FlightList, TwoTracksGiveHeaderAndTwoFlightLines) {
    gpsr::CFlightList list;
    // The first flight also brings the header, so its own line has index 1.
    EXPECT_EQ(list.AddFlight(L"0", L"54IG2OT1.igc", At(2005, 4, 18, 9, 5, 7),
                             At(2005, 4, 18, 12, 30, 15)),
              1);
    // The landing is one second past midnight of the next day; the line shows only the take-off
    // date.
    EXPECT_EQ(
        list.AddFlight(L"1", L"54IG2OT2.igc", At(2005, 4, 18, 14, 0, 0), At(2005, 4, 19, 0, 0, 1)),
        2);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(), L"flid,file,date,tkf,lnd,plt,aircraft\r\n"
                              L"0,54IG2OT1.igc,18.04.05,09:05:07,12:30:15,\r\n"
                              L"1,54IG2OT2.igc,18.04.05,14:00:00,00:00:01,\r\n");
}

TEST(FlightList, EmptyFlidAddsNothing) {
    gpsr::CFlightList list;
    EXPECT_EQ(list.AddFlight(L"", L"x.igc", At(2005, 4, 18, 9, 0, 0), At(2005, 4, 18, 10, 0, 0)),
              -1);
    // Not even the header is written for a refused flight.
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetText(), L"");
}

} // namespace
