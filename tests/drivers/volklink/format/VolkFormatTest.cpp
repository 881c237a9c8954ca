#include "drivers/volklink/VolkFormat.h"

#include "drivers/volklink/format/VolkDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// VolkLink's texts of the database image: the zmp waypoint and route texts and the IGC
// declaration, each read out of an image and uploaded into one.

namespace {

using Image = std::vector<std::uint8_t>;
using volk::ImageEdit;

const Image kEmptyImage(CVolkDatabase::kImageSize, 0xFF);

CVolkWaypoint Wp(const std::string& name, float lat, float lon, int type = 0) {
    return CVolkWaypoint{name, lat, lon, type};
}

CVolkDatabase Unpack(const Image& image) {
    CVolkDatabase db;
    EXPECT_TRUE(UnpackVolkDatabase(image, db));
    return db;
}

std::string WaypointText(const Image& image) {
    std::string text;
    EXPECT_TRUE(volk::WaypointTextFromImage(image, text));
    return text;
}

// Tables and a declaration that an upload of another part must leave alone.
CVolkDatabase Others() {
    CVolkDatabase db;
    db.waypoints = {Wp("HOME", 47.5f, 11.5f, 5)};
    db.routes = {CVolkRoute{"R", {Wp("A", 47.75f, 11.25f, 1), Wp("B", 47.25f, 12.0f, 1)}}};
    db.pilots = {"JANE DOE", "JOHN SMITH"};
    db.declaration.pilot = "JANE DOE";
    db.declaration.gliderType = "ASW 20";
    db.declaration.takeoff.point = Wp("HOME", 47.5f, 11.5f);
    db.declaration.start = {Wp("START", 47.5f, 11.5f), 360, true, 2, 0, 0};
    db.declaration.finish = {Wp("FINISH", 47.5f, 11.5f), 360, false, 0, 15, 0};
    return db;
}

TEST(VolkFormat, WaypointsGoInCutAndUpperCasedAndComeBack) {
    const std::string text = "name,lat,lon,style\r\n"
                             "abcdefgh,4730.000S,01130.000E,4\r\n"
                             "Field,4730.000N,01130.500W,5\r\n"
                             "Outl,0100.000N,00100.000E,3\r\n"
                             "Pass,0200.000N,00200.000E,6\r\n"
                             "Peak,0300.000N,00300.000E,7\r\n"
                             "Nowhere,,,1\r\n"
                             "Plain,0400.000N,00400.000E,1\r\n";
    Image image;
    ASSERT_EQ(volk::ImageWithWaypoints(kEmptyImage, text, image), ImageEdit::Done);
    ASSERT_EQ(image.size(), CVolkDatabase::kImageSize);
    // The first record: name, type 1 (a glider site), latitude 47 deg 30 min south.
    EXPECT_EQ(std::string(image.begin() + 48, image.begin() + 54), "ABCDEF");
    EXPECT_EQ(image[54], 1);
    const unsigned lat = unsigned{image[55]} << 16 | unsigned{image[56]} << 8 | image[57];
    EXPECT_EQ(lat, 2850000u | 0x800000u);

    // A waypoint without a position cannot be stored; the styles come back by the table.
    EXPECT_EQ(WaypointText(image), "name,lat,lon,style\r\n"
                                   "ABCDEF,4730.000S,01130.000E,4\r\n"
                                   "FIELD,4730.000N,01130.500W,3\r\n"
                                   "OUTL,0100.000N,00100.000E,3\r\n"
                                   "PASS,0200.000N,00200.000E,6\r\n"
                                   "PEAK,0300.000N,00300.000E,1\r\n"
                                   "PLAIN,0400.000N,00400.000E,1\r\n");
    const CVolkDatabase db = Unpack(image);
    ASSERT_EQ(db.waypoints.size(), 6u);
    const int types[] = {1, 5, 5, 7, 0, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(db.waypoints[i].type, types[i]) << i;
    }
}

TEST(VolkFormat, TheLoggerTakesTheFirst500Waypoints) {
    std::string text = "name,lat,lon,style\r\n";
    for (int i = 0; i < 501; ++i) {
        text += "W" + std::to_string(i) + ",4700.000N,01100.000E,1\r\n";
    }
    Image image;
    ASSERT_EQ(volk::ImageWithWaypoints(kEmptyImage, text, image), ImageEdit::Done);
    const CVolkDatabase db = Unpack(image);
    ASSERT_EQ(db.waypoints.size(), 500u);
    EXPECT_EQ(db.waypoints.back().name, "W499");
}

TEST(VolkFormat, AnUploadLeavesTheOtherTablesAndTheDeclaration) {
    const CVolkDatabase before = Others();
    const Image image = PackVolkDatabase(before);
    Image next;
    ASSERT_EQ(volk::ImageWithWaypoints(
                  image, "name,lat,lon,style\r\nNEW,4700.000N,01100.000E,1\r\n", next),
              ImageEdit::Done);
    CVolkDatabase after = Unpack(next);
    EXPECT_EQ(after.waypoints, std::vector<CVolkWaypoint>{Wp("NEW", 47.0f, 11.0f, 0)});
    after.waypoints = before.waypoints;
    EXPECT_EQ(after, before);

    ASSERT_EQ(volk::ImageWithRoutes(image,
                                    "name,lat,lon,style\r\nX,4700.000N,01100.000E,1\r\n"
                                    "-----Related Tasks-----\r\nT,\"???\",X,X,\"???\"\r\n",
                                    next),
              ImageEdit::Done);
    after = Unpack(next);
    EXPECT_EQ(after.routes.size(), 1u);
    after.routes = before.routes;
    EXPECT_EQ(after, before);
}

TEST(VolkFormat, RoutesThroughTheText) {
    CVolkDatabase db;
    db.routes = {CVolkRoute{"TRIANGLE",
                            {Wp("HOME", 47.5f, 11.5f), Wp("A", 47.75f, 11.25f, 1),
                             Wp("B", -47.25f, -12.0f, 7), Wp("HOME", 47.5f, 11.5f)}},
                 CVolkRoute{"OUT AND RETURN", {Wp("HOME", 47.5f, 11.5f), Wp("C", 1.0f, 2.0f)}}};
    const Image image = PackVolkDatabase(db);
    std::string text;
    ASSERT_TRUE(volk::RouteTextFromImage(image, text));
    EXPECT_EQ(text, "name,lat,lon,style\r\n"
                    "HOME,4730.000N,01130.000E,1\r\n"
                    "A,4745.000N,01115.000E,4\r\n"
                    "B,4715.000S,01200.000W,6\r\n"
                    "C,0100.000N,00200.000E,1\r\n"
                    "-------Related Tasks------\r\n"
                    "TRIANGLE,\"???\",HOME,A,B,HOME,\"???\"\r\n"
                    "OUT AND RETURN,\"???\",HOME,C,\"???\"\r\n");
    // Uploaded again, the routes are the same; the types follow the style table.
    Image back;
    ASSERT_EQ(volk::ImageWithRoutes(kEmptyImage, text, back), ImageEdit::Done);
    const CVolkDatabase read = Unpack(back);
    ASSERT_EQ(read.routes.size(), 2u);
    EXPECT_EQ(read.routes[1], db.routes[1]);
    EXPECT_EQ(read.routes[0].points[2], Wp("B", -47.25f, -12.0f, 7));
    EXPECT_EQ(read.routes[0].points[1], Wp("A", 47.75f, 11.25f, 1));
    EXPECT_TRUE(read.waypoints.empty());
}

TEST(VolkFormat, RouteLimitsAndNames) {
    std::string text = "name,lat,lon,style\r\n";
    for (int i = 0; i < 12; ++i) {
        text += "P" + std::to_string(i) + "," + std::to_string(4700 + i) + ".000N,01100.000E,1\r\n";
    }
    text += "-----Related Tasks-----\r\n";
    text += "\"\",\"???\",P0,P1,\"???\"\r\n";
    text += "A VERY LONG ROUTE NAME,\"???\",P0,P1,P2,P3,P4,P5,P6,P7,P8,P9,P10,P11,\"???\"\r\n";
    for (int i = 0; i < 20; ++i) {
        text += "R" + std::to_string(i) + ",\"???\",P0,\"???\"\r\n";
    }
    Image image;
    ASSERT_EQ(volk::ImageWithRoutes(kEmptyImage, text, image), ImageEdit::Done);
    const CVolkDatabase db = Unpack(image);
    ASSERT_EQ(db.routes.size(), 20u);
    EXPECT_EQ(db.routes[0].name, "ROUTE #000");
    EXPECT_EQ(db.routes[1].name, "A VERY LONG RO");
    ASSERT_EQ(db.routes[1].points.size(), 10u);
    EXPECT_EQ(db.routes[1].points[9].name, "P9");
    EXPECT_EQ(db.routes[19].name, "R17");
}

// The declaration as the host sends it: H lines, the C records and "OZ" zone lines; the
// second turnpoint has no zone line.
const std::string kDeclaration = "HPPLTPILOT:Jane Doe\r\n"
                                 "HPGTYGLIDERTYPE:ASW 24\r\n"
                                 "HPGIDGLIDERID:D-1234\r\n"
                                 "HPCIDCOMPETITIONID:JD\r\n"
                                 "C050704100000050704000002\r\n"
                                 "C4658450N00823950EBuochs\r\n"
                                 "C4658450N00823950EBuochs\r\n"
                                 "C4644700N00802633EBrienz\r\n"
                                 "C4644000N00727600EGurnigel\r\n"
                                 "C4658450N00823950EBuochs\r\n"
                                 "C4658450N00823950EBuochs\r\n"
                                 "OZ=-1,Style=2,R1=20000m,A1=45\r\n"
                                 "OZ=0,Style=1,R1=2000m,A1=180\r\n"
                                 "OZ=2,Line=1,R1=1000m\r\n"
                                 "TSK,TaskTime=0s\r\n";

TEST(VolkFormat, DeclarationZonesByTheLoggersRules) {
    Image image;
    ASSERT_EQ(volk::ImageWithDeclaration(kEmptyImage, kDeclaration, image), ImageEdit::Done);
    const CVolkDeclaration d = Unpack(image).declaration;
    EXPECT_EQ(d.pilot, "JANE DOE");
    EXPECT_EQ(d.gliderType, "ASW 24");
    EXPECT_EQ(d.gliderId, "D-1234");
    EXPECT_EQ(d.competitionId, "JD");
    EXPECT_EQ(d.takeoff.point.name, "BUOCHS");
    // A sector of 20 km reaches the logger as 15 km, a cylinder of 2000 m as 1500 m, a
    // turnpoint without a zone line as the 3 km sector, the line of R1 1000 m as 2 km.
    EXPECT_EQ(d.start, (CVolkDeclaredPoint{Wp("BUOCHS", d.start.point.lat, d.start.point.lon), 360,
                                           false, 0, 0, 15}));
    ASSERT_EQ(d.turnpoints.size(), 2u);
    EXPECT_EQ(d.turnpoints[0].cylinderRadius, 15u);
    EXPECT_EQ(d.turnpoints[0].sectorRadius, 0u);
    EXPECT_EQ(d.turnpoints[1].sectorRadius, 3u);
    EXPECT_EQ(d.turnpoints[1].direction, 360);
    EXPECT_EQ(d.turnpoints[1].point.name, "GURNIG");
    EXPECT_TRUE(d.finish.line);
    EXPECT_EQ(d.finish.lineLength, 2u);

    std::string text;
    ASSERT_TRUE(volk::DeclarationTextFromImage(image, text));
    EXPECT_EQ(text, "HFPLTPILOT:JANE DOE\r\n"
                    "HFGTYGLIDERTYPE:ASW 24\r\n"
                    "HFGIDGLIDERID:D-1234\r\n"
                    "HFCIDCOMPETITIONID:JD\r\n"
                    "HFCCLCOMPETITIONCLASS:\r\n"
                    "C000000000000000000000002\r\n"
                    "C4658450N00823950EBUOCHS\r\n"
                    "C4658450N00823950EBUOCHS\r\n"
                    "C4644700N00802633EBRIENZ\r\n"
                    "C4644000N00727600EGURNIG\r\n"
                    "C4658450N00823950EBUOCHS\r\n"
                    "C0000000N00000000E\r\n"
                    "OZ=-1,A1=45,R1=15000m,Style=1\r\n"
                    "OZ=0,A1=180,R1=1500m,Style=1\r\n"
                    "OZ=1,A1=45,R1=3000m,Style=1\r\n"
                    "OZ=2,Line=True,R1=1000.0m,Style=1");
    // The logger's text uploaded again changes nothing.
    Image again;
    ASSERT_EQ(volk::ImageWithDeclaration(image, text, again), ImageEdit::Done);
    EXPECT_EQ(again, image);
}

TEST(VolkFormat, FixedDirectionsStayWithinOneTurn) {
    const struct {
        const char* zone;
        int direction;
    } cases[] = {{"Style=0,A12=90,R1=5000m,A1=45", 90},
                 {"Style=0,A12=-90,R1=5000m,A1=45", 270},
                 {"Style=0,A12=359.6,R1=5000m,A1=45", 0},
                 {"Style=3,A12=90,R1=5000m,A1=45", 360}};
    for (const auto& c : cases) {
        const std::string text = "C050704100000050704000000\r\nC4658450N00823950EA\r\n"
                                 "C4658450N00823950EB\r\nC4644700N00802633EC\r\n"
                                 "C4658450N00823950ED\r\nOZ=-1," +
                                 std::string(c.zone) + "\r\n";
        Image image;
        ASSERT_EQ(volk::ImageWithDeclaration(kEmptyImage, text, image), ImageEdit::Done);
        const CVolkDeclaration d = Unpack(image).declaration;
        EXPECT_EQ(d.start.direction, c.direction) << c.zone;
        EXPECT_EQ(d.start.sectorRadius, 5u) << c.zone;
        EXPECT_TRUE(d.turnpoints.empty());
    }
}

TEST(VolkFormat, ATaskOfOnePointChangesOnlyThePeopleAndTheTakeoff) {
    const CVolkDatabase before = Others();
    const std::string text = "HFPLTPILOT:Max Muster\r\nHFCCLCOMPETITIONCLASS:Club\r\n"
                             "C050704100000050704000000\r\nC4700000N01100000ETKOFF\r\n"
                             "C4710000N01110000EONLY\r\nC4720000N01120000ELAND\r\n";
    Image image;
    ASSERT_EQ(volk::ImageWithDeclaration(PackVolkDatabase(before), text, image), ImageEdit::Done);
    CVolkDatabase after = Unpack(image);
    CVolkDeclaration expected = before.declaration;
    expected.pilot = "MAX MUSTER";
    expected.competitionClass = "CLUB";
    expected.takeoff.point = Wp("TKOFF", 47.0f, 11.0f);
    EXPECT_EQ(after.declaration, expected);
    after.declaration = before.declaration;
    EXPECT_EQ(after, before);
}

TEST(VolkFormat, TheLoggersNamesCannotBreakTheTexts) {
    CVolkDatabase db;
    db.waypoints = {Wp("A,B", 1.0f, 1.0f), Wp("\"Q\r\n", 2.0f, 2.0f), Wp("OK", 3.0f, 3.0f)};
    db.declaration.pilot = "EVIL\r\nC4700000N01100000EX";
    db.declaration.start.point = Wp("S\nOZ=1", 1.0f, 1.0f);
    const Image image = PackVolkDatabase(db);
    const std::string text = WaypointText(image);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    Image back;
    ASSERT_EQ(volk::ImageWithWaypoints(kEmptyImage, text, back), ImageEdit::Done);
    const CVolkDatabase read = Unpack(back);
    ASSERT_EQ(read.waypoints.size(), 3u);
    EXPECT_EQ(read.waypoints[0].name, "A,B");
    EXPECT_EQ(read.waypoints[2], Wp("OK", 3.0f, 3.0f));

    std::string declaration;
    ASSERT_TRUE(volk::DeclarationTextFromImage(image, declaration));
    EXPECT_EQ(declaration.find("\r\nC4700000N01100000EX"), std::string::npos) << declaration;
    EXPECT_EQ(declaration.find("\r\nOZ=1"), std::string::npos) << declaration;
}

TEST(VolkFormat, PlacesOffTheGlobeAreLeftOutOfTheTexts) {
    CVolkDatabase db;
    db.waypoints = {Wp("FAR", 1.0f, 1.0f), Wp("OK", 2.0f, 2.0f)};
    db.routes = {CVolkRoute{"R", {Wp("FAR", 1.0f, 1.0f), Wp("OK", 2.0f, 2.0f)}}};
    Image image = PackVolkDatabase(db);
    // The first waypoint's latitude field says 100 degrees north, as does the route's first
    // point's (the record after the 14-byte route name).
    const std::size_t route = 48 + 2 * 13 + 14;
    for (const std::size_t at : {std::size_t{48 + 7}, route + 7}) {
        image[at] = 0x5B;
        image[at + 1] = 0x8D;
        image[at + 2] = 0x80;
    }
    EXPECT_EQ(WaypointText(image), "name,lat,lon,style\r\nOK,0200.000N,00200.000E,1\r\n");
    std::string text;
    ASSERT_TRUE(volk::RouteTextFromImage(image, text));
    EXPECT_EQ(text, "name,lat,lon,style\r\nOK,0200.000N,00200.000E,1\r\n"
                    "-------Related Tasks------\r\nR,\"???\",OK,\"???\"\r\n");
}

TEST(VolkFormat, UnreadableImagesAndTextsWriteNothing) {
    Image bad = kEmptyImage;
    // Waypoint table: first 48, last 100, record length 0.
    bad[0] = 0;
    bad[1] = 48;
    bad[2] = 0;
    bad[3] = 100;
    bad[4] = 0;
    std::string text;
    EXPECT_FALSE(volk::WaypointTextFromImage(bad, text));
    EXPECT_FALSE(volk::RouteTextFromImage(bad, text));
    EXPECT_FALSE(volk::DeclarationTextFromImage(bad, text));
    EXPECT_FALSE(volk::WaypointTextFromImage(Image(100, 0xFF), text));
    Image out;
    const std::string good = "name,lat,lon,style\r\nA,0100.000N,00100.000E,1\r\n";
    EXPECT_EQ(volk::ImageWithWaypoints(bad, good, out), ImageEdit::BadImage);
    EXPECT_EQ(volk::ImageWithRoutes(bad, good, out), ImageEdit::BadImage);
    EXPECT_EQ(volk::ImageWithDeclaration(bad, kDeclaration, out), ImageEdit::BadImage);
    EXPECT_TRUE(out.empty());
    for (const char* t : {"", "name,lat,lon,style\r\n", "\r\n\r\n"}) {
        EXPECT_EQ(volk::ImageWithWaypoints(kEmptyImage, t, out), ImageEdit::BadText) << t;
        EXPECT_EQ(volk::ImageWithRoutes(kEmptyImage, t, out), ImageEdit::BadText) << t;
    }
    EXPECT_EQ(volk::ImageWithDeclaration(kEmptyImage, " \r\n", out), ImageEdit::BadText);
}

} // namespace
