#include "drivers/volklink/format/VolkDirectory.h"

#include "drivers/volklink/format/VolkStreamBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The Volkslogger's flight directory: entries, IGC file names and the flight list text.

namespace {

using test::VolkStreamBuilder;

// One directory entry: start record, pilot parts, ids, recorder data, the date and time
// record and the summary.
void AddFlight(VolkStreamBuilder& d, unsigned serial, unsigned hour, unsigned day, bool takeoff,
               const std::string& pilot = "JANE") {
    d.Start(1).Text(1, pilot, 17).Text(2, " DOE", 17).Text(6, "D-1234", 8).Text(7, "XY", 4);
    d.Recorder(serial, 0x34, 0x25);
    if (takeoff) {
        d.Tag(97, {});
    }
    // The date record lies 600 s after the flight's start; the flight records 1 h 2 min 3 s.
    d.DateTime(0, hour * 3600 + 600, 4, 7, day).Summary(3723, 600);
}

TEST(VolkDirectory, FlightsOfTheDayAndFileNames) {
    VolkStreamBuilder d;
    AddFlight(d, 1000, 8, 5, true);
    AddFlight(d, 1000, 10, 5, false);
    AddFlight(d, 1000, 12, 5, true);
    AddFlight(d, 1000, 9, 6, true);
    AddFlight(d, 50000, 9, 6, true);
    d.StreamEnd();
    std::vector<CVolkDirEntry> entries;
    ASSERT_TRUE(DecodeVolkDirectory(d.bytes, entries));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].fileName, "475A0RS1.IGC");
    EXPECT_EQ(entries[1].fileName, "475A0RS2.IGC");
    EXPECT_EQ(entries[2].fileName, "475A0RS3.IGC");
    EXPECT_EQ(entries[3].fileName, "476A0RS1.IGC");
    EXPECT_EQ(entries[4].fileName, "476AZZZ2.IGC");
    EXPECT_EQ(entries[0].pilot, "JANE DOE");
    EXPECT_EQ(entries[0].gliderId, "D-1234");
    EXPECT_EQ(entries[0].competitionId, "XY");
    EXPECT_EQ(entries[0].start.TimeText(), "080000");
    EXPECT_EQ(entries[0].end.TimeText(), "090203");
    EXPECT_FALSE(entries[1].takeoff);

    // The flight without a takeoff is left out of the list; the others keep their index.
    EXPECT_EQ(VolkFlightListText(entries), "flid,file,date,tkf,lnd,plt\r\n"
                                           "0,475A0RS1.IGC,5.7.2004,8:00:00,9:02:03,JANE DOE\r\n"
                                           "2,475A0RS3.IGC,5.7.2004,12:00:00,13:02:03,JANE DOE\r\n"
                                           "3,476A0RS1.IGC,6.7.2004,9:00:00,10:02:03,JANE DOE\r\n"
                                           "4,476AZZZ2.IGC,6.7.2004,9:00:00,10:02:03,JANE DOE\r\n");
}

TEST(VolkDirectory, WithoutTakeoffFlagsEveryFlightIsListed) {
    VolkStreamBuilder d;
    AddFlight(d, 1, 8, 31, false, "A,B\r\nC");
    AddFlight(d, 1, 23, 31, false);
    d.StreamEnd();
    std::vector<CVolkDirEntry> entries;
    ASSERT_TRUE(DecodeVolkDirectory(d.bytes, entries));
    // Texts of the recorder cannot break a line or a column of the list.
    EXPECT_EQ(VolkFlightListText(entries),
              "flid,file,date,tkf,lnd,plt\r\n"
              "0,47VA0011.IGC,31.7.2004,8:00:00,9:02:03,A B  C DOE\r\n"
              "1,47VA0012.IGC,31.7.2004,23:00:00,0:02:03,JANE DOE\r\n");
}

TEST(VolkDirectory, UnreadableDirectoriesHaveNoFlights) {
    VolkStreamBuilder good;
    AddFlight(good, 1000, 8, 5, true);
    good.StreamEnd();
    std::vector<CVolkDirEntry> entries;
    ASSERT_TRUE(DecodeVolkDirectory(good.bytes, entries));
    // Cut anywhere inside a record: nothing.
    for (std::size_t n = 0; n + 3 < good.bytes.size(); ++n) {
        const bool ok = DecodeVolkDirectory(std::span(good.bytes).first(n), entries);
        EXPECT_EQ(ok, !entries.empty()) << n;
        if (ok) {
            EXPECT_EQ(entries.size(), 1u) << n;
        }
    }
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    VolkStreamBuilder zeroTag;
    zeroTag.Start(1).DateTime(0, 0, 4, 1, 1);
    zeroTag.bytes.insert(zeroTag.bytes.end(), {0x00, 0x00, 0x00, 0x01});
    zeroTag.Summary(1, 0).StreamEnd();
    VolkStreamBuilder version2;
    version2.Start(2).DateTime(0, 0, 4, 1, 1).Summary(1, 0).StreamEnd();
    VolkStreamBuilder empty;
    empty.StreamEnd();
    VolkStreamBuilder cutSummary;
    cutSummary.Start(1).DateTime(0, 0, 4, 1, 1).Summary(1, 0);
    cutSummary.bytes.resize(cutSummary.bytes.size() - 2);
    for (const Case& k : {Case{"tag of length 0", zeroTag.bytes},
                          Case{"format version 2", version2.bytes}, Case{"no flight", empty.bytes},
                          Case{"nothing at all", {}}, Case{"summary cut off", cutSummary.bytes}}) {
        EXPECT_FALSE(DecodeVolkDirectory(k.bytes, entries)) << k.what;
        EXPECT_TRUE(entries.empty()) << k.what;
    }
}

} // namespace
