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
                    "TRIANGLE,\"\",HOME,A,B,HOME,\"\",\r\n"
                    "OUT AND RETURN,\"\",HOME,C,\"\",\r\n");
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

// A route point of the logger without a name (a point of the route's own that had none) was
// read back as an empty field, which means "missing", beside a waypoint line of no name that
// the empty takeoff field then found: every download and upload changed the route. Its point
// line keeps it in its place.
TEST(VolkFormat, ARoutePointWithoutANameComesBack) {
    CVolkDatabase db;
    db.routes = {CVolkRoute{"LOOP", {Wp("", 46.5f, 8.25f), Wp("NOWHER", 46.75f, 8.5f)}}};
    const Image image = PackVolkDatabase(db);
    std::string text;
    ASSERT_TRUE(volk::RouteTextFromImage(image, text));
    Image again;
    ASSERT_EQ(volk::ImageWithRoutes(image, text, again), ImageEdit::Done);
    EXPECT_EQ(Unpack(again).routes, Unpack(image).routes) << text;
    std::string readAgain;
    ASSERT_TRUE(volk::RouteTextFromImage(again, readAgain));
    EXPECT_EQ(readAgain, text);
}

// The route text lists the first point of each name, and the zmp reader gives every route
// point of that name (ignoring case) this waypoint: a second point of the name at another
// place, of another type or spelt otherwise came back as the first. Its point line keeps it.
TEST(VolkFormat, RoutePointsOfOneNameComeBackEach) {
    const struct {
        const char* what;
        std::vector<CVolkRoute> routes;
    } cases[] = {
        {"in two routes, at two places",
         {CVolkRoute{"ONE", {Wp("HOME", 47.5f, 11.5f, 1)}},
          CVolkRoute{"TWO", {Wp("A", 47.75f, 11.25f, 1), Wp("HOME", 46.0f, 8.0f)}}}},
        {"in one route, at two places",
         {CVolkRoute{"LOOP", {Wp("HOME", 47.5f, 11.5f), Wp("HOME", 47.25f, 11.5f)}}}},
        {"at one place, of two types",
         {CVolkRoute{"LOOP", {Wp("HOME", 47.5f, 11.5f, 5), Wp("HOME", 47.5f, 11.5f, 0)}}}},
        {"spelt otherwise",
         {CVolkRoute{"LOOP", {Wp("\xC9T\xC9", 47.5f, 11.5f), Wp("\xE9T\xE9", 47.5f, 11.5f)}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVolkDatabase db;
        db.routes = c.routes;
        const Image image = PackVolkDatabase(db);
        std::string text;
        ASSERT_TRUE(volk::RouteTextFromImage(image, text));
        Image again;
        ASSERT_EQ(volk::ImageWithRoutes(image, text, again), ImageEdit::Done);
        EXPECT_EQ(Unpack(again).routes, Unpack(image).routes) << text;
        std::string readAgain;
        ASSERT_TRUE(volk::RouteTextFromImage(again, readAgain));
        EXPECT_EQ(readAgain, text);
    }
}

// The texts read from the logger show a control character of a name as a blank (and the zmp
// reader drops blanks at either end of a name): a name stored with one changed at the next
// download and upload. The logger stores names as its texts will show them.
TEST(VolkFormat, NamesWithControlCharactersComeBackAsStored) {
    using ToText = bool (*)(std::span<const std::uint8_t>, std::string&);
    using WithText = ImageEdit (*)(std::span<const std::uint8_t>, std::string_view, Image&);
    const struct {
        const char* what;
        std::string text;
        ToText toText;
        WithText withText;
    } cases[] = {
        {"a waypoint",
         "name,lat,lon,style\r\n\"\x01"
         "A\x02"
         "B\",4700.000N,00800.000E,1\r\n",
         volk::WaypointTextFromImage, volk::ImageWithWaypoints},
        {"a route point",
         "name,lat,lon,style\r\n\"A\x7f\",4700.000N,00800.000E,1\r\n"
         "-----Related Tasks-----\r\n\"R\x01\",\"\",\"A\x7f\",\"\",\r\n",
         volk::RouteTextFromImage, volk::ImageWithRoutes},
        {"a declared point",
         "C050704100000050704000000\r\nC4658450N00823950EHOME\r\n"
         "C4658450N00823950E\x01\x02\x03\r\nC4644700N00802633EX\x01Y\r\n"
         "C4658450N00823950EHOME\r\n",
         volk::DeclarationTextFromImage, volk::ImageWithDeclaration},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image stored;
        ASSERT_EQ(c.withText(kEmptyImage, c.text, stored), ImageEdit::Done);
        std::string readBack;
        ASSERT_TRUE(c.toText(stored, readBack));
        Image again;
        ASSERT_EQ(c.withText(stored, readBack, again), ImageEdit::Done);
        EXPECT_EQ(Unpack(again), Unpack(stored)) << readBack;
    }
}

// A route name of control characters (the logger's texts show them as blanks), or one whose
// first 14 characters (all the logger keeps) are blanks, was stored as blanks and came back as
// no name, so the next upload named the route otherwise; one without a point then read back
// as a blank line, no route at all, and the next upload lost it. Such a route is named as one
// without a name is.
TEST(VolkFormat, RouteNamesTheLoggerKeepsBlankAreNoNames) {
    const std::string header = "name,lat,lon,style\r\nP0,4700.000N,01100.000E,1\r\n"
                               "-----Related Tasks-----\r\n";
    const struct {
        const char* what;
        std::string routeLine;
    } cases[] = {
        {"control characters, no point", "\"\x01\x02\",\"\",\"\",\r\n"},
        {"control characters and a point", "\"\x01\",\"\",P0,\"\",\r\n"},
        {"blanks where the logger cuts the name", "\"\x01             X\",\"\",\"\",\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image stored;
        ASSERT_EQ(volk::ImageWithRoutes(kEmptyImage, header + c.routeLine + "R1,P0\r\n", stored),
                  ImageEdit::Done);
        ASSERT_EQ(Unpack(stored).routes.size(), 2u);
        EXPECT_EQ(Unpack(stored).routes[0].name, "ROUTE #000");
        std::string readBack;
        ASSERT_TRUE(volk::RouteTextFromImage(stored, readBack));
        Image again;
        ASSERT_EQ(volk::ImageWithRoutes(stored, readBack, again), ImageEdit::Done);
        EXPECT_EQ(Unpack(again).routes, Unpack(stored).routes) << readBack;
    }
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

// A zone smaller than the logger's unit once became size 0, which the logger takes for no zone:
// the declaration read back had no zone line for it, and uploaded again the turnpoint got the
// default 3 km sector. The logger keeps the nearest size it holds instead, at least one unit,
// and the text read back shows that size.
TEST(VolkFormat, ZonesKeepTheNearestSizeTheLoggerHolds) {
    const struct {
        const char* declared; // the turnpoint's zone as the host sends it
        unsigned sector;      // km
        unsigned cylinder;    // 100 m
        unsigned line;        // km
        const char* readBack; // its zone line read back
    } cases[] = {
        {"Style=1,R1=400m,A1=45", 1, 0, 0, "OZ=0,A1=45,R1=1000m,Style=1"},
        {"Style=1,R1=1499m,A1=45", 1, 0, 0, "OZ=0,A1=45,R1=1000m,Style=1"},
        {"Style=1,R1=1500m,A1=45", 2, 0, 0, "OZ=0,A1=45,R1=2000m,Style=1"},
        {"Style=1,R1=14600m,A1=45", 15, 0, 0, "OZ=0,A1=45,R1=15000m,Style=1"},
        {"Style=1,R1=20000m,A1=45", 15, 0, 0, "OZ=0,A1=45,R1=15000m,Style=1"},
        // A zone of size 0 is one the logger holds: it stays 0 and reads back as 0.
        {"Style=1,R1=0m,A1=45", 0, 0, 0, "OZ=0,A1=45,R1=0m,Style=1"},
        {"Style=1,R1=0m,A1=180", 0, 0, 0, "OZ=0,A1=45,R1=0m,Style=1"},
        {"Style=1,Line=1,R1=0m", 0, 0, 0, "OZ=0,Line=True,R1=0.0m,Style=1"},
        {"Style=1,R1=40m,A1=180", 0, 1, 0, "OZ=0,A1=180,R1=100m,Style=1"},
        {"Style=1,R1=450m,A1=180", 0, 5, 0, "OZ=0,A1=180,R1=500m,Style=1"},
        {"Style=1,R1=2000m,A1=180", 0, 15, 0, "OZ=0,A1=180,R1=1500m,Style=1"},
        {"Style=1,Line=1,R1=200m", 0, 0, 1, "OZ=0,Line=True,R1=500.0m,Style=1"},
        {"Style=1,Line=1,R1=1300m", 0, 0, 3, "OZ=0,Line=True,R1=1500.0m,Style=1"},
        // 17 km is no product of two nibbles: the nearest that is (18 = 2 x 9).
        {"Style=1,Line=1,R1=8500m", 0, 0, 18, "OZ=0,Line=True,R1=9000.0m,Style=1"},
        {"Style=1,Line=1,R1=200000m", 0, 0, 225, "OZ=0,Line=True,R1=112500.0m,Style=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        const std::string declaration = "C050704100000050704000001\r\n"
                                        "C4658450N00823950EBuochs\r\n"
                                        "C4658450N00823950EBuochs\r\n"
                                        "C4644700N00802633EBrienz\r\n"
                                        "C4658450N00823950EBuochs\r\n"
                                        "C4658450N00823950EBuochs\r\n"
                                        "OZ=-1,Style=2,R1=5000m,A1=45\r\n"
                                        "OZ=0," +
                                        std::string(c.declared) +
                                        "\r\n"
                                        "OZ=1,Style=3,R1=5000m,A1=45\r\n";
        Image image;
        ASSERT_EQ(volk::ImageWithDeclaration(kEmptyImage, declaration, image), ImageEdit::Done);
        const CVolkDeclaration d = Unpack(image).declaration;
        ASSERT_EQ(d.turnpoints.size(), 1u);
        EXPECT_EQ(d.turnpoints[0].sectorRadius, c.sector);
        EXPECT_EQ(d.turnpoints[0].cylinderRadius, c.cylinder);
        EXPECT_EQ(d.turnpoints[0].lineLength, c.line);

        std::string text;
        ASSERT_TRUE(volk::DeclarationTextFromImage(image, text));
        EXPECT_NE(text.find("\r\n" + std::string(c.readBack) + "\r\n"), std::string::npos) << text;
        // What the pilot reads back is what goes up again: the same image, not a default zone.
        Image again;
        ASSERT_EQ(volk::ImageWithDeclaration(image, text, again), ImageEdit::Done);
        EXPECT_EQ(Unpack(again).declaration, d);
    }
}

// A logger whose declared zones have size 0 (a new one, or one declared by other software): what
// is read from it uploads into the same image, never into one of larger zones.
TEST(VolkFormat, ZonesOfSizeZeroComeBackAsTheyAre) {
    CVolkDatabase withTurnpoint = Others();
    CVolkDeclaredPoint turn;
    turn.point = Wp("BRIENZ", 46.75f, 8.0f);
    withTurnpoint.declaration.turnpoints = {turn};
    withTurnpoint.declaration.start = turn;
    withTurnpoint.declaration.finish = turn;
    CVolkDatabase lineOfZero = withTurnpoint;
    lineOfZero.declaration.turnpoints[0].line = true;
    const struct {
        const char* what;
        Image image;
    } cases[] = {
        {"a logger never declared", kEmptyImage},
        {"a turnpoint, start and finish of size 0", PackVolkDatabase(withTurnpoint)},
        {"a line of length 0", PackVolkDatabase(lineOfZero)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        ASSERT_TRUE(volk::DeclarationTextFromImage(c.image, text));
        Image again;
        ASSERT_EQ(volk::ImageWithDeclaration(c.image, text, again), ImageEdit::Done);
        const CVolkDeclaration before = Unpack(c.image).declaration;
        CVolkDeclaration after = Unpack(again).declaration;
        EXPECT_EQ(after.start, before.start) << text;
        EXPECT_EQ(after.turnpoints, before.turnpoints) << text;
        EXPECT_EQ(after.finish, before.finish) << text;
        std::string readAgain;
        ASSERT_TRUE(volk::DeclarationTextFromImage(again, readAgain));
        EXPECT_EQ(readAgain, text);
    }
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
                    "-------Related Tasks------\r\nR,\"\",OK,\"\",\r\n");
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
