#include "drivers/volklink/format/VolkDatabase.h"
#include "support/TempDir.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The Volkslogger's database image: tables packed into the image and read back.

namespace {

using Image = std::vector<std::uint8_t>;

CVolkWaypoint Wp(const std::string& name, float lat, float lon, int type = 0) {
    return CVolkWaypoint{name, lat, lon, type};
}

CVolkDatabase SampleDatabase() {
    CVolkDatabase db;
    db.waypoints = {Wp("HOME", 47.5f, 11.5f, 5), Wp("SOUTH", -33.25f, 18.125f, 1),
                    Wp("WEST", 40.123f, -105.2f, 7), Wp("X", 0.0f, 0.0f, 0)};
    CVolkRoute r1{"TRIANGLE",
                  {Wp("HOME", 47.5f, 11.5f), Wp("A", 47.75f, 11.25f, 1), Wp("B", 47.25f, 12.0f, 1),
                   Wp("HOME", 47.5f, 11.5f)}};
    CVolkRoute r2{"FULL ROUTE 14C", {}};
    for (int i = 0; i < 10; ++i) {
        r2.points.push_back(Wp("P" + std::to_string(i), 45.0f + i, -1.0f - i, 3));
    }
    db.routes = {r1, r2, CVolkRoute{"EMPTY", {}}};
    db.pilots = {"JANE DOE", "JOHN SMITH-JONES"};
    CVolkDeclaration& d = db.declaration;
    d.pilot = "JANE DOE WITH A NAME LONGER THAN SIXTEEN CHARACTERS";
    d.gliderType = "ASW 20";
    d.gliderId = "D-1234";
    d.competitionId = "XY";
    d.competitionClass = "STANDARD";
    d.takeoff.point = Wp("HOME", 47.5f, 11.5f);
    d.takeoff.direction = 0;
    d.start = {Wp("START", 47.5f, 11.5f), 360, true, 2, 0, 0};
    d.finish = {Wp("FINISH", 47.5f, 11.5f), 360, false, 0, 15, 0};
    d.turnpoints = {{Wp("TP1", 47.75f, 11.25f), 180, false, 0, 0, 15},
                    {Wp("TP2", -47.25f, -12.0f), 360, false, 0, 5, 3},
                    {Wp("TP3", 48.0f, 13.0f), 90, true, 195, 0, 0}};
    return db;
}

TEST(VolkDatabase, TablesComeBackAsTheyWereWritten) {
    const CVolkDatabase db = SampleDatabase();
    const Image image = PackVolkDatabase(db);
    ASSERT_EQ(image.size(), CVolkDatabase::kImageSize);
    CVolkDatabase back;
    ASSERT_TRUE(UnpackVolkDatabase(image, back));
    EXPECT_EQ(back.waypoints, db.waypoints);
    EXPECT_EQ(back.routes, db.routes);
    EXPECT_EQ(back.pilots, db.pilots);
    EXPECT_EQ(back.declaration, db.declaration);
    // A second round changes nothing, not a single position unit.
    EXPECT_EQ(PackVolkDatabase(back), image);
}

TEST(VolkDatabase, ImageLayout) {
    CVolkDatabase db;
    db.waypoints = {Wp("abcdefgh", -47.5f, -11.5f, 5)};
    db.routes = {CVolkRoute{"R", {Wp("A", 1.0f, 2.0f)}}};
    db.declaration.start = {Wp("S", 0, 0), 360, true, 2, 0, 0};
    db.declaration.finish = {Wp("F", 0, 0), 90, false, 0, 15, 15};
    const Image image = PackVolkDatabase(db);
    // Waypoint table: first = last = 48, record length 13, key length 6.
    EXPECT_EQ(Image(image.begin(), image.begin() + 6), (Image{0, 48, 0, 48, 13, 6}));
    // Pilots: none, the header stays 0xFF. Routes: after the one waypoint.
    EXPECT_EQ(Image(image.begin() + 6, image.begin() + 12), Image(6, 0xFF));
    EXPECT_EQ(Image(image.begin() + 18, image.begin() + 24), (Image{0, 61, 0, 61, 144, 14}));
    for (int table : {2, 4, 5, 6, 7}) {
        EXPECT_EQ(Image(image.begin() + table * 6, image.begin() + table * 6 + 6), Image(6, 0xFF));
    }
    // Name upper-cased and cut to 6; west in bit 7 of byte 6; 47 degrees 30 minutes south is
    // 2850000 with bit 23 set; 11.5 degrees 690000.
    const Image wp(image.begin() + 48, image.begin() + 61);
    EXPECT_EQ(std::string(wp.begin(), wp.begin() + 6), "ABCDEF");
    EXPECT_EQ(wp[6], 0x85);
    EXPECT_EQ((wp[7] << 16 | wp[8] << 8 | wp[9]), 0x800000 | 2850000);
    EXPECT_EQ((wp[10] << 16 | wp[11] << 8 | wp[12]), 690000);
    // The route's unused points: 0xFF names, type 0x7F, zero coordinates.
    const std::size_t unused = 61 + 14 + 13;
    EXPECT_EQ(Image(image.begin() + unused, image.begin() + unused + 13),
              (Image{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0}));
    // Declaration records in the order 1-4, 5, 6, 8, 7, 32, 16, 33, 34.
    std::vector<int> ids;
    std::size_t pos = 12288;
    while (image[pos] != 0xFF) {
        ids.push_back(image[pos + 1]);
        if (image[pos + 1] == 33) {
            EXPECT_EQ(image[pos + 2 + 13], 180);  // direction / 2
            EXPECT_EQ(image[pos + 2 + 14], 0x12); // a 2 km line: 1 x 2
            EXPECT_EQ(image[pos + 2 + 15], 1);
        }
        if (image[pos + 1] == 34) {
            EXPECT_EQ(image[pos + 2 + 13], 45);
            EXPECT_EQ(image[pos + 2 + 14], 0xFF); // sector 15 km, cylinder 1500 m
            EXPECT_EQ(image[pos + 2 + 15], 0);
        }
        pos += image[pos];
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 7, 32, 16, 33, 34}));

    CVolkDatabase back;
    ASSERT_TRUE(UnpackVolkDatabase(image, back));
    EXPECT_EQ(back.waypoints[0].name, "ABCDEF");
    EXPECT_EQ(back.declaration.start.lineLength, 2u);
}

TEST(VolkDatabase, LineLengthsTakeTheFirstFittingFactor) {
    struct Case {
        unsigned length;
        std::uint8_t size;
        unsigned readBack;
    };
    for (const Case& k : {Case{2, 0x12, 2}, Case{15, 0x1F, 15}, Case{16, 0x28, 16},
                          Case{225, 0xFF, 225}, Case{17, 0x00, 0}, Case{0, 0x10, 0}}) {
        CVolkDatabase db;
        db.declaration.start.line = true;
        db.declaration.start.lineLength = k.length;
        const Image image = PackVolkDatabase(db);
        CVolkDatabase back;
        ASSERT_TRUE(UnpackVolkDatabase(image, back));
        EXPECT_EQ(back.declaration.start.lineLength, k.readBack) << k.length;
    }
}

TEST(VolkDatabase, RecordsThatDoNotFitAreLeftOut) {
    CVolkDatabase db;
    for (int i = 0; i < 1000; ++i) {
        db.waypoints.push_back(Wp("W" + std::to_string(i), 1.0f, 1.0f));
    }
    db.pilots = {"LEFT OUT"};
    CVolkDatabase back;
    ASSERT_TRUE(UnpackVolkDatabase(PackVolkDatabase(db), back));
    EXPECT_EQ(back.waypoints.size(), (12288u - 48u) / 13u);
    EXPECT_EQ(back.waypoints.back().name, "W940");
    EXPECT_TRUE(back.pilots.empty());
}

// Headers from the logger that cannot be used fail the read, and leave nothing behind.
TEST(VolkDatabase, UnusableImagesFail) {
    const Image good = PackVolkDatabase(SampleDatabase());
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    for (const Case& k :
         {Case{"waypoint record length 0", 4, {0}}, Case{"route record length 0", 18 + 4, {0}},
          Case{"pilot record length 0", 6 + 4, {0}},
          Case{"last record before the first", 0, {0, 100, 0, 48}},
          Case{"records past the image", 0, {0x3F, 0xFA, 0x3F, 0xFA}},
          Case{"many records past the image", 2, {0xFF, 0xF0}}}) {
        Image bad = good;
        std::copy(k.bytes.begin(), k.bytes.end(), bad.begin() + static_cast<long>(k.at));
        CVolkDatabase db = SampleDatabase();
        EXPECT_FALSE(UnpackVolkDatabase(bad, db)) << k.what;
        EXPECT_EQ(db, CVolkDatabase{}) << k.what;
    }
    CVolkDatabase db;
    EXPECT_FALSE(UnpackVolkDatabase(Image(good.begin(), good.begin() + 40), db));
    EXPECT_FALSE(UnpackVolkDatabase(Image(good.begin(), good.begin() + 400), db));
}

// A declaration record of length 0 or one running past the area ends the look-up; what
// was before it stays.
TEST(VolkDatabase, DeclarationWalkStopsAtBadRecords) {
    const CVolkDatabase sample = SampleDatabase();
    const Image good = PackVolkDatabase(sample);
    // The fifth record is the glider type (after the four pilot parts of 19 bytes).
    const std::size_t fifth = 12288 + 4 * 19;
    for (std::uint8_t length : {std::uint8_t{0}, std::uint8_t{1}}) {
        Image bad = good;
        bad[fifth] = length;
        CVolkDatabase db;
        ASSERT_TRUE(UnpackVolkDatabase(bad, db));
        EXPECT_EQ(db.declaration.pilot, sample.declaration.pilot);
        EXPECT_EQ(db.declaration.gliderType, "");
        EXPECT_TRUE(db.declaration.turnpoints.empty());
        EXPECT_EQ(db.waypoints, sample.waypoints);
    }
    Image runsOut(good.begin(), good.begin() + 12288 + 4096);
    std::fill(runsOut.begin() + 12288, runsOut.end(), 0xFF);
    // Records of 0xFE and then 0xFF bytes until one would end beyond the area.
    runsOut[12288] = 0xFE;
    runsOut[12289] = 99;
    CVolkDatabase db;
    ASSERT_TRUE(UnpackVolkDatabase(runsOut, db));
    EXPECT_EQ(db.declaration, CVolkDeclaration{});
    // A short image without its declaration area reads the tables alone.
    ASSERT_TRUE(UnpackVolkDatabase(Image(good.begin(), good.begin() + 12288), db));
    EXPECT_EQ(db.routes, sample.routes);
    EXPECT_EQ(db.declaration, CVolkDeclaration{});
}

} // namespace

// A logger image (found by fuzzing) whose glider type record holds bytes beyond the field: the
// read keeps only the field, so what is written back reads and writes back the same.
TEST(VolkDatabase, DeclarationTextsBeyondTheirFieldAreNotReadIn) {
    const std::string bytes =
        test::ReadFileBytes(test::Fixture("volk_glider_type_beyond_field.bin"));
    ASSERT_FALSE(bytes.empty());
    // The image as the fuzz input spreads it: tables, then the declaration area.
    const std::size_t half = (bytes.size() - 1) / 2;
    std::vector<std::uint8_t> image(CVolkDatabase::kImageSize, 0xFF);
    std::copy(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(half),
              image.begin());
    std::copy(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(half), bytes.end(),
              image.begin() + 12288);
    CVolkDatabase db;
    ASSERT_TRUE(UnpackVolkDatabase(image, db));
    EXPECT_EQ(db.declaration.gliderType, "AS\xFF\xFF\xFF"
                                         "0HOME");
    const std::vector<std::uint8_t> packed = PackVolkDatabase(db);
    CVolkDatabase again;
    ASSERT_TRUE(UnpackVolkDatabase(packed, again));
    EXPECT_EQ(again.declaration.gliderType, db.declaration.gliderType);
    EXPECT_TRUE(PackVolkDatabase(again) == packed);
}
