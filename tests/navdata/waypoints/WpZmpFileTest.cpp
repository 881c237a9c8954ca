#include "navdata/waypoints/WpContainer.h"

#include "core/geo/Units.h"
#include "core/io/WriteBuffer.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/ObsZone.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/os/CodePage.h"
#include "support/Capabilities.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using navtest::AddWaypoint;
using navtest::Deg;

std::wstring W(const std::filesystem::path& path) {
    return path.wstring();
}

// Waypoints and routes linked both ways, with the live settings (metric) and a user who
// answers nothing.
class WpZmpFile : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetSystemCodePage("WINDOWS-1252");
        Link(waypoints, routes);
    }

    static void Link(CWpContainer& w, CRteContainer& r) {
        w.SetRteContainer(&r);
        r.SetWpContainer(&w);
    }

    CWp* Find(const wchar_t* name) const { return waypoints.FindByName(name); }

    // Loads bytes given as a memory block (how a driver hands them over).
    bool LoadText(const std::string& text, int& error) {
        return waypoints.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error);
    }

    navtest::ScopedSettings settings;
    navtest::ScriptedUser user;
    test::TempDir dir;
    CWpContainer waypoints;
    CRteContainer routes;
};

// The file as this program writes it reads into the waypoints and routes it holds, and is
// written back byte for byte: the header, the quoting and the related tasks.
TEST_F(WpZmpFile, FixtureReadsAndWritesBackTheSame) {
    const std::string fixture = test::ReadFileBytes(test::Fixture("waypoints_tasks.zmp"));
    const std::filesystem::path path = dir / "copy.zmp";
    test::WriteFileBytes(path, fixture);
    int error = -1;
    ASSERT_TRUE(waypoints.Load(W(path), error)) << error;
    EXPECT_FALSE(waypoints.IsModified());
    EXPECT_FALSE(routes.IsModified());
    ASSERT_EQ(waypoints.GetCount(), 5);
    EXPECT_GE(waypoints.GetPoolSize(), 5 + 100); // the spare records for additions

    const CWp* buochs = Find(L"Buochs");
    ASSERT_NE(buochs, nullptr);
    EXPECT_EQ(buochs->code.View(), L"LSZC");
    EXPECT_EQ(buochs->country.View(), L"CH");
    EXPECT_NEAR(buochs->lat, Deg(46.0 + 58.45 / 60.0), 1e-7);
    EXPECT_NEAR(buochs->lon, Deg(8.0 + 23.95 / 60.0), 1e-7);
    EXPECT_DOUBLE_EQ(buochs->elev, 450.0);
    EXPECT_EQ(buochs->style, kWpStyleGliderSite);
    EXPECT_NEAR(buochs->rwdir, Deg(60.0), 1e-6);
    EXPECT_DOUBLE_EQ(buochs->rwlen, 2000.0);
    EXPECT_EQ(buochs->freq.View(), L"119.625");
    EXPECT_EQ(buochs->desc.View(), L"Glider site on \"Lake\" Lucerne");
    EXPECT_NE(buochs->flags & CWp::kSharedStrings, 0);
    EXPECT_EQ(Find(L"Brienz")->style, kWpStyleMountainTop);
    EXPECT_EQ(Find(L"Brienz")->desc.View(), L"Rothorn, summit");
    EXPECT_UNKNOWN(Find(L"Brienz")->rwdir);
    EXPECT_EQ(Find(L"Hasliberg")->style, kWpStyleGrassAirfield);
    const CWp* zeta = Find(L"Zeta");
    EXPECT_EQ(zeta->code.View(), L"'X");
    EXPECT_EQ(zeta->country.View(), L"A,B");
    EXPECT_EQ(zeta->desc.View(), L" say \"hi\"");
    EXPECT_UNKNOWN(zeta->lat);
    EXPECT_UNKNOWN(zeta->elev);

    ASSERT_EQ(routes.GetCount(), 2);
    const CRte* triangle = routes.At(0);
    EXPECT_EQ(triangle->name, L"Triangle");
    ASSERT_EQ(triangle->GetCount(), 6);
    EXPECT_EQ(triangle->GetPoint(1), buochs); // a reference, not a copy
    EXPECT_EQ(triangle->GetPoint(4), buochs);
    EXPECT_EQ(triangle->GetPoint(0), nullptr); // the takeoff is not known
    EXPECT_EQ(triangle->GetPoint(5), nullptr);
    EXPECT_EQ(triangle->options.taskTime, 5400);
    EXPECT_TRUE(triangle->options.isAat);
    // Zone 0 is the start, the first position after the takeoff.
    ASSERT_NE(triangle->GetZone(1), nullptr);
    EXPECT_TRUE(triangle->GetZone(1)->line);
    EXPECT_FALSE(triangle->GetZone(1)->useDefaults);
    EXPECT_EQ(triangle->GetZone(2)->r1, 500);
    EXPECT_EQ(triangle->GetZone(3), nullptr);
    const CRte* free = routes.At(1);
    ASSERT_TRUE(free->IsOwnPoint(2));
    EXPECT_EQ(free->GetPoint(2)->name.View(), L"Lonely Hill");
    EXPECT_NEAR(free->GetPoint(2)->lat, Deg(46.0 + 50.0 / 60.0), 1e-9);
    EXPECT_DOUBLE_EQ(free->GetPoint(2)->elev, 900.0);
    EXPECT_TRUE(free->options.IsEqual(CTaskOptions{}));

    // Nothing changed: nothing is written.
    ASSERT_TRUE(waypoints.Save(W(path), error));
    EXPECT_EQ(test::ReadFileBytes(path), fixture);
    waypoints.SetModified(true);
    ASSERT_TRUE(waypoints.Save(W(path), error)) << error;
    EXPECT_FALSE(waypoints.IsModified());
    EXPECT_EQ(test::ReadFileBytes(path), fixture);
    // An edited route alone is reason to save.
    routes.SetModified(true);
    ASSERT_TRUE(waypoints.Save(W(path), error));
    EXPECT_FALSE(routes.IsModified());
    EXPECT_TRUE(test::TempNames(dir.path()).empty());
}

// The SeeYou column names in any order and case, blank lines, lines that cannot be read, and
// a related-tasks section that leans on the reader's tolerance.
TEST_F(WpZmpFile, HeaderAliasesAndTolerance) {
    int error = -1;
    ASSERT_TRUE(waypoints.Load(W(test::Fixture("waypoints_aliases.zmp")), error)) << error;
    // Beyond the pole and a runway direction that is no number: dropped.
    ASSERT_EQ(waypoints.GetCount(), 4);
    EXPECT_EQ(Find(L"Beyond the pole"), nullptr);
    EXPECT_EQ(Find(L"Bad elevation"), nullptr);

    const CWp* buochs = Find(L"Buochs");
    ASSERT_NE(buochs, nullptr);
    EXPECT_NEAR(buochs->lat, Deg(46.0 + 58.45 / 60.0), 1e-7); // "n" upper-cased first
    EXPECT_NEAR(buochs->elev, 1476 * 0.3048, 1e-3);           // feet
    EXPECT_DOUBLE_EQ(buochs->rwlen, 2000.0);
    EXPECT_EQ(buochs->freq.View(), L"119.625");
    EXPECT_EQ(buochs->desc.View(), L"Airfield");
    EXPECT_DOUBLE_EQ(Find(L"Brienz")->elev, 1780.0); // metres without a unit
    EXPECT_UNKNOWN(Find(L"Brienz")->rwlen);          // empty: unknown, not 0
    EXPECT_UNKNOWN(Find(L"Nowhere")->lat);           // "N/A" kept as unknown
    const CWp* muenchenstein = Find(L"M\u00fcnchenstein");
    ASSERT_NE(muenchenstein, nullptr); // the system code page
    EXPECT_EQ(muenchenstein->style, kWpStyleIntersection);
    // Sorted by name.
    EXPECT_EQ(waypoints.At(0), Find(L"Brienz"));

    ASSERT_EQ(routes.GetCount(), 1);
    const CRte* loop = routes.At(0);
    ASSERT_EQ(loop->GetCount(), 4);       // the comma at the end gives no point
    EXPECT_EQ(loop->GetPoint(1), buochs); // names ignoring case
    EXPECT_EQ(loop->GetPoint(3), Find(L"Brienz"));
    // The point line of the takeoff gives its own point a place.
    ASSERT_TRUE(loop->IsOwnPoint(0));
    EXPECT_NEAR(loop->GetPoint(0)->lat, Deg(46.0 + 40.0 / 60.0), 1e-9);
    // A point line where the name found a waypoint of the list gives the route a point of its
    // own there; the list's waypoint stays where it was.
    ASSERT_TRUE(loop->IsOwnPoint(2));
    EXPECT_EQ(loop->GetPoint(2)->name.View(), L"Nowhere");
    EXPECT_NEAR(loop->GetPoint(2)->lat, Deg(46.0 + 55.0 / 60.0), 1e-9);
    EXPECT_DOUBLE_EQ(loop->GetPoint(2)->elev, 1200.0);
    EXPECT_UNKNOWN(Find(L"Nowhere")->lat);
    // Zone 0 is at the start; zone 9 lies beyond the route.
    ASSERT_NE(loop->GetZone(1), nullptr);
    EXPECT_TRUE(loop->GetZone(1)->line);
    for (const int i : {0, 2, 3}) {
        EXPECT_EQ(loop->GetZone(i), nullptr) << i;
    }

    // Written with the program's own header, and read again into the same.
    const std::filesystem::path copy = dir / "copy.zmp";
    waypoints.SetModified(true);
    ASSERT_TRUE(waypoints.Save(W(copy), error));
    const std::string written = test::ReadFileBytes(copy);
    EXPECT_EQ(written.substr(0, written.find('\r')),
              "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc");
    CWpContainer again;
    CRteContainer againRoutes;
    Link(again, againRoutes);
    ASSERT_TRUE(again.Load(W(copy), error));
    again.SetModified(true);
    const std::filesystem::path second = dir / "second.zmp";
    ASSERT_TRUE(again.Save(W(second), error));
    EXPECT_EQ(test::ReadFileBytes(second), written);
}

TEST_F(WpZmpFile, Errors) {
    int error = 0;
    EXPECT_FALSE(waypoints.Load(W(dir / "missing.zmp"), error));
    EXPECT_EQ(error, CWpContainer::kErrorMissing);
    test::WriteFileBytes(dir / "list.txt", "name,lat,lon\r\n");
    EXPECT_FALSE(waypoints.Load(W(dir / "list.txt"), error));
    EXPECT_EQ(error, CWpContainer::kErrorNotSupported);
    waypoints.SetModified(true);
    EXPECT_FALSE(waypoints.Save(W(dir / "list.txt"), error));
    EXPECT_EQ(error, CWpContainer::kErrorNotSupported);

    // A failed read leaves empty lists with spare pools: additions still work.
    AddWaypoint(waypoints, L"Old", 47.0, 8.0);
    test::WriteFileBytes(dir / "header.ZMP", "name,code,lat,lon\r\n");
    EXPECT_FALSE(waypoints.Load(W(dir / "header.ZMP"), error));
    EXPECT_EQ(error, CWpContainer::kErrorEmpty);
    EXPECT_EQ(waypoints.GetCount(), 0);
    EXPECT_NE(AddWaypoint(waypoints, L"New", 47.0, 8.0), nullptr);
    EXPECT_NE(routes.AddNew(), nullptr);

    // Empty data is no waypoints; no data at all is refused at once.
    test::WriteFileBytes(dir / "empty.zmp", "");
    EXPECT_TRUE(waypoints.Load(W(dir / "empty.zmp"), error));
    EXPECT_EQ(waypoints.GetCount(), 0);
    EXPECT_FALSE(waypoints.LoadZmpFromBuffer(nullptr, 5, error));
    EXPECT_FALSE(waypoints.LoadZmpFromBuffer("x", 0, error));

    // A folder cannot be read.
    std::filesystem::create_directory(dir / "folder.zmp");
    EXPECT_FALSE(waypoints.ReadZmp(W(dir / "folder.zmp"), error));
    EXPECT_EQ(error, CWpContainer::kErrorOpen);

    EXPECT_EQ(CWpContainer::FileErrorText(CWpContainer::kErrorEmpty, L"a.zmp"),
              L"File \"a.zmp\" is empty (45303)!");
    EXPECT_EQ(CWpContainer::FileErrorText(CWpContainer::kErrorSave, L"b.xml"),
              L"Failed to save file \"b.xml\" (45316)!");
}

TEST_F(WpZmpFile, OnlyNamesAndPositions) {
    int error = 0;
    ASSERT_TRUE(LoadText("Title,Latitude,Longitude\r\n"
                         "A,4700.000N,00800.000E\r\n"
                         "\r\n"
                         "B,4710.500S,00830.250W\r\n",
                         error));
    ASSERT_EQ(waypoints.GetCount(), 2);
    const CWp* b = Find(L"B");
    EXPECT_NEAR(b->lat, -Deg(47.0 + 10.5 / 60.0), 1e-7);
    EXPECT_NEAR(b->lon, -Deg(8.0 + 30.25 / 60.0), 1e-7);
    EXPECT_EQ(b->style, kWpStyleUnknown);
    EXPECT_UNKNOWN(b->elev);
    EXPECT_UNKNOWN(b->rwdir);
    EXPECT_TRUE(b->code.IsEmpty());
    EXPECT_TRUE(b->desc.IsEmpty());
    EXPECT_FALSE(waypoints.IsModified());
    EXPECT_EQ(routes.GetCount(), 0); // no section: no routes
}

// Single precision rounds the poles and the date line (180 degrees east; west of it is the
// same line and refused) to just beyond the globe: they are kept on it.
TEST_F(WpZmpFile, PolesAndTheDateLineStayOnTheGlobe) {
    int error = 0;
    ASSERT_TRUE(LoadText("Title,Latitude,Longitude\r\n"
                         "North,9000.000N,18000.000E\r\n"
                         "South,9000.000S,00000.000E\r\n",
                         error));
    ASSERT_EQ(waypoints.GetCount(), 2);
    EXPECT_DOUBLE_EQ(Find(L"North")->lat, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(Find(L"North")->lon, std::numbers::pi);
    EXPECT_DOUBLE_EQ(Find(L"South")->lat, -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(Find(L"South")->lon, 0.0);
    for (const CWp* wp : {Find(L"North"), Find(L"South")}) {
        EXPECT_LE(std::fabs(wp->lat), std::numbers::pi / 2);
        EXPECT_LE(std::fabs(wp->lon), std::numbers::pi);
    }
}

// What the writer makes of a waypoint's values: the file's style numbers, runways only for
// airfields and outlandings, rounded runway directions.
TEST_F(WpZmpFile, WrittenValues) {
    const struct {
        std::int32_t style;
        double rwdirDeg;
        const char* tail; // style, rwdir, rwlen as written
    } cases[] = {
        {kWpStyleGliderSite, 95.6, ",4,96,800.0m"},
        {kWpStyleGrassAirfield, 359.6, ",2,360,800.0m"},
        {kWpStyleOutlanding, 0.4, ",3,0,800.0m"},
        {kWpStyleSolidAirfield, 10.0, ",5,10,800.0m"},
        {kWpStyleMountainTop, 95.6, ",7,,"},
        {kWpStyleWaypoint, 95.6, ",1,,"},
        {kWpStyleMountainPass, 95.6, ",6,,"},
        {kWpStyleCastle, 95.6, ",16,,"},
        {kWpStyleUnknown, 95.6, ",0,,"},
        {99, 95.6, ",0,,"},
    };
    for (const auto& c : cases) {
        CWpContainer one;
        CWp* wp = AddWaypoint(one, L"P", 47.0, 8.0, 500.0, c.style);
        wp->rwdir = Deg(c.rwdirDeg);
        wp->rwlen = 800.0;
        CWriteBuffer buffer;
        ASSERT_TRUE(buffer.OpenMemory());
        EXPECT_TRUE(one.WriteZmp(buffer));
        EXPECT_FALSE(one.IsModified());
        const std::string text = buffer.GetText();
        const std::string expected =
            std::string("\"P\",,,4700.000N,00800.000E,500.0m") + c.tail + ",,\r\n";
        EXPECT_NE(text.find(expected), std::string::npos) << c.style << "\n" << text;
    }
    // Unknown values and a longitude on the date line from the west, which reads only as east.
    CWpContainer one;
    CWp* wp = AddWaypoint(one, L"Date line", 10.0, -179.99999999, UnknownValue, kWpStyleGliderSite);
    wp->rwdir = UnknownValue;
    CWriteBuffer buffer;
    ASSERT_TRUE(buffer.OpenMemory());
    ASSERT_TRUE(one.WriteZmp(buffer));
    EXPECT_NE(buffer.GetText().find("\"Date line\",,,1000.000N,18000.000E,,4,,,,\r\n"),
              std::string::npos)
        << buffer.GetText();
}

// Texts that hold what the format uses come back as they were: commas, quotes (doubled inside
// quotes), a leading apostrophe, blanks at the start, a line break; a name or description
// quoting the marker line does not end the waypoints.
TEST_F(WpZmpFile, QuotingReadsBack) {
    const std::vector<std::wstring> texts = {
        L"plain",
        L"with, comma",
        L"\"quoted\"",
        L"inner \"\" pair",
        L"'apostrophe",
        L"  leading",
        L"two\r\nlines",
        L"tab\there",
        L"-----Related Tasks-----",
        L"ends with quote\"",
        L",",
        L"\"",
    };
    int n = 0;
    for (const std::wstring& text : texts) {
        CWp* wp = AddWaypoint(waypoints, L"N" + std::to_wstring(n++) + text, 47.0, 8.0);
        wp->code.Assign(text);
        wp->country.Assign(text);
        wp->desc.Assign(text);
        wp->freq.Assign(text);
    }
    CRte* route = routes.AddNew();
    route->SetCount(2);
    route->SetName(L"Route, \"quoted\"");
    route->SetWaypoint(0, waypoints.At(1));
    route->SetWaypoint(1, waypoints.At(2));

    const std::filesystem::path path = dir / "quoting.zmp";
    int error = 0;
    ASSERT_TRUE(waypoints.Save(W(path), error));
    CWpContainer back;
    CRteContainer backRoutes;
    Link(back, backRoutes);
    ASSERT_TRUE(back.Load(W(path), error)) << error;
    ASSERT_EQ(back.GetCount(), static_cast<int>(texts.size()));
    for (int i = 0; i < waypoints.GetCount(); ++i) {
        const CWp* original = waypoints.At(i);
        const CWp* read = back.FindByName(original->name.View());
        ASSERT_NE(read, nullptr) << i;
        EXPECT_EQ(read->code.View(), original->code.View()) << i;
        EXPECT_EQ(read->country.View(), original->country.View()) << i;
        EXPECT_EQ(read->desc.View(), original->desc.View()) << i;
        EXPECT_EQ(read->freq.View(), original->freq.View()) << i;
    }
    ASSERT_EQ(backRoutes.GetCount(), 1);
    EXPECT_EQ(backRoutes.At(0)->name, L"Route, \"quoted\"");
    EXPECT_EQ(backRoutes.At(0)->GetPoint(0), back.FindByName(waypoints.At(1)->name.View()));
    EXPECT_EQ(backRoutes.At(0)->GetPoint(1), back.FindByName(waypoints.At(2)->name.View()));
}

// A route of every kind of line written and read back into an equal route, and a route with
// default options writes no options line.
TEST_F(WpZmpFile, RoutesReadBackEqual) {
    CWp* a = AddWaypoint(waypoints, L"Alpha", 47.0, 8.0);
    CWp* b = AddWaypoint(waypoints, L"Bravo", 47.2, 8.3);
    // Places the file keeps exactly (it keeps waypoints in single precision).
    for (CWp* wp : {a, b}) {
        wp->lat = static_cast<float>(wp->lat);
        wp->lon = static_cast<float>(wp->lon);
    }
    CRte* route = routes.AddNew();
    route->SetName(L"R");
    route->SetCount(5);
    route->SetWaypoint(0, a);
    route->SetWaypoint(1, b);
    CWp* own = route->NewOwnPoint(2);
    own->name.Assign(L"Free");
    own->lat = Deg(46.5);
    own->lon = Deg(7.25);
    own->elev = 1234.5;
    route->SetWaypoint(3, a);
    CObsZone* start = route->NewZone(1);
    start->useDefaults = false;
    start->line = true;
    start->r1 = 1000;
    start->style = CObsZone::kStyleNext;
    CObsZone* area = route->NewZone(2);
    area->useDefaults = false;
    area->aat = true;
    area->r1 = 20000;
    area->a1 = 3.141592653589793;
    area->lat = own->lat;
    area->lon = own->lon;
    CRte* plain = routes.AddNew();
    plain->SetName(L"Plain");
    plain->SetCount(2);
    plain->SetWaypoint(0, b);
    plain->SetWaypoint(1, a);

    CWriteBuffer buffer;
    ASSERT_TRUE(buffer.OpenMemory());
    ASSERT_TRUE(waypoints.WriteZmp(buffer));
    const std::string text = buffer.GetText();
    EXPECT_EQ(text.find("Options"), std::string::npos) << text;
    // Position by position: the point line of a point of the route's own, then the zone there
    // (zone 0 at position 1, the start).
    const std::size_t routeLine =
        text.find("\"R\",\"Alpha\",\"Bravo\",\"Free\",\"Alpha\",\"\",\r\nObsZone=0,");
    const std::size_t pointLine =
        text.find("\r\nPoint=2,Lat=4630.000N,Lon=00715.000E,Elev=1234.5m\r\nObsZone=1,");
    EXPECT_NE(routeLine, std::string::npos) << text;
    EXPECT_NE(pointLine, std::string::npos) << text;
    EXPECT_LT(routeLine, pointLine);

    CWpContainer back;
    CRteContainer backRoutes;
    Link(back, backRoutes);
    int error = 0;
    ASSERT_TRUE(back.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error));
    ASSERT_EQ(backRoutes.GetCount(), 2);
    const CRte* read = backRoutes.At(0);
    EXPECT_TRUE(route->IsEqual(*read));
    EXPECT_TRUE(read->IsOwnPoint(2));
    EXPECT_DOUBLE_EQ(read->GetPoint(2)->elev, 1234.5);
    EXPECT_TRUE(read->GetZone(2)->aat);
    EXPECT_TRUE(plain->IsEqual(*backRoutes.At(1)));
    // The missing landing comes back missing, in its place.
    ASSERT_EQ(read->GetCount(), 5);
    EXPECT_EQ(read->GetPoint(4), nullptr);
}

// A route point that is not known (mostly the takeoff and the landing) is written so that it
// reads back as not known. Earlier files named it "???", and those read as not known too:
// once such a point came back as a new point named "???", and each download and upload of a
// route made it longer. A waypoint of the file's own list that bears the name stays that
// waypoint.
TEST_F(WpZmpFile, AMissingPointReadsBackMissing) {
    const std::string header = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                               "\"Alpha\",,,4700.000N,00800.000E,,1,,,,\r\n"
                               "\"Bravo\",,,4712.000N,00818.000E,,1,,,,\r\n";
    const std::string named = "\"???\",,,4630.000N,00730.000E,,1,,,,\r\n";
    const struct {
        const char* name;
        std::string text;
        std::vector<const wchar_t*> points; // nullptr: missing
    } cases[] = {
        {"an earlier file",
         header + "-----Related Tasks-----\r\n\"R\",\"???\",\"Alpha\",\"Bravo\",\"???\"\r\n",
         {nullptr, L"Alpha", L"Bravo", nullptr}},
        {"an earlier file without quotes",
         header + "-----Related Tasks-----\r\nR,???,Alpha,???\r\n",
         {nullptr, L"Alpha", nullptr}},
        {"as this program writes it",
         header + "-----Related Tasks-----\r\n\"R\",\"\",\"Alpha\",\"\",\r\n",
         {nullptr, L"Alpha", nullptr}},
        {"a route without a name, every point missing",
         header + "-----Related Tasks-----\r\n,\"\",\"\",\r\n",
         {nullptr, nullptr}},
        {"a waypoint of that name in the list",
         header + named + "-----Related Tasks-----\r\n\"R\",\"\",\"???\",\"Alpha\",\"\",\r\n",
         {nullptr, L"???", L"Alpha", nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // Read, written and read again twice: the route keeps its points and its length.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            CWpContainer list;
            CRteContainer tasks;
            Link(list, tasks);
            int error = 0;
            ASSERT_TRUE(list.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error))
                << error;
            ASSERT_EQ(tasks.GetCount(), 1);
            const CRte* route = tasks.At(0);
            ASSERT_EQ(route->GetCount(), static_cast<int>(c.points.size()));
            for (int i = 0; i < route->GetCount(); ++i) {
                const wchar_t* expected = c.points[static_cast<std::size_t>(i)];
                if (expected == nullptr) {
                    EXPECT_EQ(route->GetPoint(i), nullptr) << i;
                } else {
                    ASSERT_NE(route->GetPoint(i), nullptr) << i;
                    EXPECT_EQ(route->GetPoint(i), list.FindByName(expected)) << i;
                }
            }
            CWriteBuffer buffer;
            ASSERT_TRUE(buffer.OpenMemory());
            ASSERT_TRUE(list.WriteZmp(buffer));
            text = buffer.GetText();
        }
    }
}

// The writer gives names without blanks at either end, so a name the reader took with blanks
// came back other than it was read (a driver's text once gave "       Brienz" and, uploaded and
// read again, "Brienz"). Blanks inside quotes, after a control byte that splits a field, or
// from zero bytes: the name reads as it will read after a write, and the route finds it.
TEST_F(WpZmpFile, NamesReadAsTheyWillReadBack) {
    using namespace std::string_literals;
    const std::string header = "lat,name,lon,style\r\n";
    const std::string route = "-----Related Tasks-----\r\n\"R\",\"  Brienz \",\"Brienz\"\r\n";
    const struct {
        const char* what;
        std::string line; // the waypoint's line
    } cases[] = {
        {"blanks after a control byte", "4644.700N\x01   Brienz,00802.633E,1\r\n"},
        {"zero bytes after a control byte", "4644.700N\x01\0\0\0\0\0\0\0Brienz,00802.633E,1\r\n"s},
        {"blanks inside quotes", "4644.700N,\"   Brienz  \",00802.633E,1\r\n"},
        {"a tab and a line break inside quotes", "4644.700N,\"\tBrienz\r\n\",00802.633E,1\r\n"},
        {"no blanks", "4644.700N,Brienz,00802.633E,1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = header + c.line + route;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            CWpContainer list;
            CRteContainer tasks;
            Link(list, tasks);
            int error = 0;
            ASSERT_TRUE(list.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error))
                << error;
            ASSERT_EQ(list.GetCount(), 1);
            EXPECT_EQ(list.At(0)->name.View(), L"Brienz");
            ASSERT_EQ(tasks.GetCount(), 1);
            ASSERT_EQ(tasks.At(0)->GetCount(), 2);
            EXPECT_EQ(tasks.At(0)->GetPoint(0), list.At(0));
            EXPECT_EQ(tasks.At(0)->GetPoint(1), list.At(0));
            CWriteBuffer buffer;
            ASSERT_TRUE(buffer.OpenMemory());
            ASSERT_TRUE(list.WriteZmp(buffer));
            text = buffer.GetText();
        }
    }
}

// A route line that gives no point (a name alone, or a last empty field that reads as a comma
// at the end of the line) is no route: the writer never writes one, so read it would be gone
// after the next write. The lines after it belong to no route.
TEST_F(WpZmpFile, ARouteWithoutPointsIsNoRoute) {
    const std::string text = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                             "\"Brienz\",,CH,4645.000N,00800.000E,566.0m,1,,,,\r\n"
                             "-----Related Tasks-----\r\n"
                             "\"Empty\",\"\"\r\n"
                             "ObsZone=0,Style=1,R1=500m\r\n"
                             "\"Alone\"\r\n"
                             "\"Triangle\",\"\",\"Brienz\",\"\",\r\n";
    CWpContainer list;
    CRteContainer tasks;
    Link(list, tasks);
    int error = 0;
    ASSERT_TRUE(list.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error)) << error;
    ASSERT_EQ(tasks.GetCount(), 1);
    EXPECT_EQ(tasks.At(0)->name, L"Triangle");
    ASSERT_EQ(tasks.At(0)->GetCount(), 3);
    EXPECT_EQ(tasks.At(0)->GetPoint(1), list.FindByName(L"Brienz"));
}

// A list without waypoints is written as the header and its routes, every point one of the
// route's own: that file reads back with its routes, where it once was refused as empty and
// the routes were lost. A file with neither waypoints nor routes is still empty.
TEST_F(WpZmpFile, RoutesWithoutWaypointsReadBack) {
    const std::string header = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
    const std::string text = header + "-----Related Tasks-----\r\n"
                                      "\"Out\",\"\",\"A\",\"B\",\"\",\r\n"
                                      "Point=1,Lat=4700.000N,Lon=00800.000E\r\n";
    std::string written;
    {
        CWpContainer list;
        CRteContainer tasks;
        Link(list, tasks);
        int error = 0;
        ASSERT_TRUE(list.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error))
            << error;
        EXPECT_EQ(list.GetCount(), 0);
        ASSERT_EQ(tasks.GetCount(), 1);
        ASSERT_EQ(tasks.At(0)->GetCount(), 4);
        CWriteBuffer buffer;
        ASSERT_TRUE(buffer.OpenMemory());
        ASSERT_TRUE(list.WriteZmp(buffer));
        written = buffer.GetText();
    }
    CWpContainer list;
    CRteContainer tasks;
    Link(list, tasks);
    int error = 0;
    ASSERT_TRUE(list.LoadZmpFromBuffer(written.data(), static_cast<int>(written.size()), error))
        << error << "\n"
        << written;
    ASSERT_EQ(tasks.GetCount(), 1);
    ASSERT_EQ(tasks.At(0)->GetCount(), 4);
    ASSERT_NE(tasks.At(0)->GetPoint(1), nullptr);
    EXPECT_EQ(tasks.At(0)->GetPoint(1)->name.View(), L"A");
    EXPECT_NEAR(tasks.At(0)->GetPoint(1)->lat, Deg(47.0), 1e-7);

    for (const std::string& empty : {header, header + "-----Related Tasks-----\r\n"}) {
        CWpContainer none;
        CRteContainer noRoutes;
        Link(none, noRoutes);
        error = 0;
        EXPECT_FALSE(none.LoadZmpFromBuffer(empty.data(), static_cast<int>(empty.size()), error));
        EXPECT_NE(error, 0);
    }
}

// A point of the route's own without a name is written as an empty field and its point line:
// it comes back with its place.
TEST_F(WpZmpFile, APointWithoutANameKeepsItsPlace) {
    CWp* a = AddWaypoint(waypoints, L"Alpha", 47.0, 8.0);
    CRte* route = routes.AddNew();
    route->SetName(L"R");
    route->SetCount(3);
    CWp* own = route->NewOwnPoint(0);
    own->lat = static_cast<float>(Deg(46.5));
    own->lon = static_cast<float>(Deg(7.25));
    route->SetWaypoint(1, a);
    CWriteBuffer buffer;
    ASSERT_TRUE(buffer.OpenMemory());
    ASSERT_TRUE(waypoints.WriteZmp(buffer));
    const std::string text = buffer.GetText();
    EXPECT_NE(text.find("\"R\",\"\",\"Alpha\",\"\",\r\nPoint=0,Lat=4630.000N,Lon=00715.000E\r\n"),
              std::string::npos)
        << text;

    CWpContainer back;
    CRteContainer backRoutes;
    Link(back, backRoutes);
    int error = 0;
    ASSERT_TRUE(back.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error));
    ASSERT_EQ(backRoutes.GetCount(), 1);
    const CRte* read = backRoutes.At(0);
    ASSERT_EQ(read->GetCount(), 3);
    ASSERT_TRUE(read->IsOwnPoint(0));
    EXPECT_NEAR(read->GetPoint(0)->lat, Deg(46.5), 1e-7);
    EXPECT_EQ(read->GetPoint(2), nullptr);
}

// A point line is written only with a whole position. One that gives half of it (or a value
// that does not read) once made a point of the route's own that the next write dropped: a
// listed waypoint came back as itself, a missing point as missing. Such a line is left out.
TEST_F(WpZmpFile, APointLineWithoutAWholePositionIsLeftOut) {
    const std::string header = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                               "\"Alpha\",,,4700.000N,00800.000E,,1,,,,\r\n"
                               "-----Related Tasks-----\r\n";
    enum class Point { Missing, Listed, Own };
    const struct {
        const char* what;
        const char* field;     // the route's point 1
        const char* pointLine; // for point 1
        Point expected;
        double lat; // degrees of the own point; NaN for none
    } cases[] = {
        {"a listed waypoint, a latitude only", "Alpha", "Point=1,Lat=4650.000N", Point::Listed,
         NAN},
        {"a listed waypoint, a longitude that does not read", "Alpha",
         "Point=1,Lat=4640.000N,Lon=8100.0000E", Point::Listed, NAN},
        {"a missing point, a latitude only", "", "Point=1,Lat=4650.000N", Point::Missing, NAN},
        {"a point of its own, a longitude only", "Lonely", "Point=1,Lon=00810.000E", Point::Own,
         NAN},
        {"a listed waypoint, a whole position", "Alpha", "Point=1,Lat=4650.000N,Lon=00810.000E",
         Point::Own, 46.0 + 50.0 / 60.0},
        {"a missing point, a whole position", "", "Point=1,Lat=4650.000N,Lon=00810.000E",
         Point::Own, 46.0 + 50.0 / 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text =
            header + "\"R\",\"\",\"" + c.field + "\",\"\",\r\n" + c.pointLine + "\r\n";
        // Read, written and read again: the same point each time.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            CWpContainer list;
            CRteContainer tasks;
            Link(list, tasks);
            int error = 0;
            ASSERT_TRUE(list.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error))
                << error;
            ASSERT_EQ(tasks.GetCount(), 1);
            const CRte* route = tasks.At(0);
            ASSERT_EQ(route->GetCount(), 3);
            const CWp* point = route->GetPoint(1);
            const CWp* alpha = list.FindByName(L"Alpha");
            ASSERT_NE(alpha, nullptr);
            EXPECT_NEAR(alpha->lat, Deg(47.0), 1e-7); // the line never moves the listed one
            switch (c.expected) {
            case Point::Missing:
                EXPECT_EQ(point, nullptr);
                break;
            case Point::Listed:
                EXPECT_EQ(point, alpha);
                break;
            case Point::Own:
                ASSERT_NE(point, nullptr);
                EXPECT_TRUE(route->IsOwnPoint(1));
                if (std::isnan(c.lat)) {
                    EXPECT_UNKNOWN(point->lat);
                    EXPECT_UNKNOWN(point->lon);
                } else {
                    EXPECT_NEAR(point->lat, Deg(c.lat), 1e-7);
                    EXPECT_NEAR(point->lon, Deg(8.0 + 10.0 / 60.0), 1e-7);
                }
                break;
            }
            CWriteBuffer buffer;
            ASSERT_TRUE(buffer.OpenMemory());
            ASSERT_TRUE(list.WriteZmp(buffer));
            text = buffer.GetText();
        }
    }
}

// Runs f in a child process and returns its exit status (-1 when it did not exit).
template <typename F> int InChild(F f) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(f());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A save that fails half way, in either format, leaves the previous file as it was, no
// temporary file, and the edits marked as not saved; a save killed half way leaves the old
// file or the new one whole.
TEST_F(WpZmpFile, AFailedSaveKeepsThePreviousFileAndTheEdits) {
    waypoints.AllocSlots(400);
    for (int i = 0; i < 300; ++i) {
        CWp* wp = AddWaypoint(waypoints, L"Waypoint number " + std::to_wstring(i), 47.0, 8.0);
        wp->desc.Assign(L"a description long enough to fill a few kilobytes");
    }
    CRte* route = routes.AddNew();
    route->SetCount(2);
    route->SetWaypoint(0, waypoints.At(0));
    route->SetWaypoint(1, waypoints.At(1));
    for (const char* ext : {"zmp", "xml"}) {
        SCOPED_TRACE(ext);
        const std::filesystem::path folder = dir / ext;
        std::filesystem::create_directory(folder);
        const std::filesystem::path target = folder / (std::string("waypoints.") + ext);
        int error = 0;
        waypoints.SetModified(true);
        ASSERT_TRUE(waypoints.Save(W(target), error));
        const std::string before = test::ReadFileBytes(target);
        ASSERT_GT(before.size(), 8192U);
        AddWaypoint(waypoints, L"Added", 46.0, 7.0);
        routes.SetModified(true);

        // A folder the program may not write to (root obeys its mode once its rights are
        // dropped): the temporary file cannot be made.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
        EXPECT_EQ(InChild([&] {
                      if (!test::DropEffectiveCapabilities()) {
                          return 2;
                      }
                      int e = 0;
                      const bool saved = waypoints.Save(W(target), e);
                      return !saved && e == CWpContainer::kErrorOpen &&
                                     waypoints.GetLastSaveErrno() == EACCES &&
                                     waypoints.IsModified() && routes.IsModified()
                                 ? 0
                                 : 1;
                  }),
                  0);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(test::ReadFileBytes(target), before);
        EXPECT_TRUE(test::TempNames(folder).empty());

        // The file system takes the first 4 KiB and then refuses (as a full card would).
        EXPECT_EQ(InChild([&] {
                      std::signal(SIGXFSZ, SIG_IGN);
                      rlimit limit{4096, 4096};
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                      int e = 0;
                      const bool saved = waypoints.Save(W(target), e);
                      return !saved && e == CWpContainer::kErrorSave &&
                                     waypoints.GetLastSaveErrno() == EFBIG &&
                                     waypoints.IsModified() && routes.IsModified()
                                 ? 0
                                 : 1;
                  }),
                  0);
        EXPECT_EQ(test::ReadFileBytes(target), before);
        EXPECT_TRUE(test::TempNames(folder).empty());

        // Killed in the middle of a save: the old file or the new one, never a part.
        test::KillWhileSaving(folder, [&] {
            int e = 0;
            waypoints.SetModified(true);
            return waypoints.Save(W(target), e);
        });
        CWpContainer back;
        ASSERT_TRUE(back.Load(W(target), error)) << error;
        EXPECT_TRUE(back.GetCount() == 300 || back.GetCount() == 301) << back.GetCount();
        // The next save stores the edits and clears what the killed one left.
        ASSERT_TRUE(waypoints.Save(W(target), error));
        EXPECT_FALSE(waypoints.IsModified());
        EXPECT_TRUE(test::TempNames(folder).empty());
        ASSERT_TRUE(back.Load(W(target), error));
        EXPECT_EQ(back.GetCount(), 301);
        waypoints.RemoveAt(waypoints.IndexOf(waypoints.FindByName(L"Added")));
    }
}

// A task stored without a name (the task dialog's "Save task" of an unnamed task) reads back
// as the same route, still without a name.
TEST_F(WpZmpFile, ARouteWithoutANameReadsBack) {
    CWp* a = AddWaypoint(waypoints, L"Alpha", 47.0, 8.0);
    CWp* b = AddWaypoint(waypoints, L"Bravo", 47.2, 8.3);
    CRte* route = routes.AddNew();
    route->SetCount(4);
    route->SetWaypoint(1, a);
    route->SetWaypoint(2, b);

    CWriteBuffer buffer;
    ASSERT_TRUE(buffer.OpenMemory());
    ASSERT_TRUE(waypoints.WriteZmp(buffer));
    const std::string text = buffer.GetText();

    CWpContainer back;
    CRteContainer backRoutes;
    Link(back, backRoutes);
    int error = 0;
    ASSERT_TRUE(back.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error))
        << error << "\n"
        << text;
    ASSERT_EQ(backRoutes.GetCount(), 1) << text;
    EXPECT_EQ(backRoutes.At(0)->GetCount(), 4) << text;
    EXPECT_EQ(backRoutes.At(0)->GetPoint(1), back.FindByName(L"Alpha"));
    EXPECT_EQ(backRoutes.At(0)->GetPoint(2), back.FindByName(L"Bravo"));
}

} // namespace
