#include "navdata/waypoints/WpContainer.h"

#include "core/geo/Units.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/ObsZone.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"
#include "support/Unknown.h"
#include "support/Xmllint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using navtest::AddWaypoint;
using navtest::Deg;

std::wstring W(const std::filesystem::path& path) {
    return path.wstring();
}

// Every XML file the program writes is well-formed for a third-party reader too.
void ExpectWellFormed(const std::filesystem::path& file) {
    if (test::XmllintOnPath()) {
        EXPECT_EQ(test::XmllintComplaints(file), "") << file;
    }
}

// Waypoints and routes linked both ways, with the live settings and a user who answers
// nothing.
class WpXmlFile : public ::testing::Test {
protected:
    void SetUp() override { Link(waypoints, routes); }

    static void Link(CWpContainer& w, CRteContainer& r) {
        w.SetRteContainer(&r);
        r.SetWpContainer(&w);
    }

    navtest::ScopedSettings settings;
    navtest::ScriptedUser user;
    test::TempDir dir;
    CWpContainer waypoints;
    CRteContainer routes;
};

// A hand-written file that leans on the reader's tolerance: style texts in any case or
// unknown, numbers that are no numbers, elements not named, a waypoint beyond the pole,
// turnpoints placed by number, by name and by order.
TEST_F(WpXmlFile, FixtureReadsTolerantly) {
    int error = -1;
    ASSERT_TRUE(waypoints.Load(W(test::Fixture("waypoints_tasks.xml")), error)) << error;
    EXPECT_FALSE(waypoints.IsModified());
    EXPECT_FALSE(routes.IsModified());
    // Beyond the pole: dropped, as the zmp reader drops it. The list is sorted by name.
    ASSERT_EQ(waypoints.GetCount(), 4);
    EXPECT_EQ(waypoints.FindByName(L"Beyond the pole"), nullptr);
    EXPECT_EQ(waypoints.At(0)->name.View(), L"Brienz");

    const CWp* buochs = waypoints.FindByName(L"Buochs");
    ASSERT_NE(buochs, nullptr);
    EXPECT_NEAR(buochs->lat, Deg(46.974167), 1e-12);
    EXPECT_NEAR(buochs->lon, Deg(8.399167), 1e-12);
    EXPECT_DOUBLE_EQ(buochs->elev, 450.0);
    EXPECT_EQ(buochs->country.View(), L"CH");
    EXPECT_EQ(buochs->code.View(), L"LSZC");
    EXPECT_EQ(buochs->desc.View(), L"Glider site & \"Lake\" <Lucerne>");
    EXPECT_EQ(buochs->style, kWpStyleGliderSite); // "glider SITE"
    EXPECT_DOUBLE_EQ(buochs->rwdir, 1.0471976);   // radians as they stand
    EXPECT_DOUBLE_EQ(buochs->rwlen, 2000.0);
    EXPECT_EQ(buochs->freq.View(), L"119.625");
    EXPECT_NE(buochs->flags & CWp::kSharedStrings, 0);

    const CWp* hangar = waypoints.FindByName(L"Hangar hill");
    ASSERT_NE(hangar, nullptr);
    EXPECT_EQ(hangar->style, kWpStyleUnknown); // "Hangar" is no style
    EXPECT_UNKNOWN(hangar->elev);              // "not a number"
    EXPECT_NEAR(hangar->lon, Deg(-8.25), 1e-12);
    const CWp* nowhere = waypoints.FindByName(L"No place");
    ASSERT_NE(nowhere, nullptr);
    EXPECT_UNKNOWN(nowhere->lat);
    EXPECT_UNKNOWN(nowhere->lon);
    EXPECT_EQ(nowhere->style, kWpStyleWaypoint);

    ASSERT_EQ(routes.GetCount(), 2);
    const CRte* tolerant = routes.At(0);
    EXPECT_EQ(tolerant->name, L"Tolerant");
    EXPECT_EQ(tolerant->options.taskTime, 5400);
    EXPECT_TRUE(tolerant->options.isAat);
    ASSERT_EQ(tolerant->GetCount(), 5);
    // "Takeoff" without a number, third in the list, still takes the first place; waypoint 1
    // is the first of the file, a reference to the list's record.
    EXPECT_EQ(tolerant->GetPoint(0), buochs);
    EXPECT_EQ(tolerant->GetPoint(1), waypoints.FindByName(L"Brienz"));
    ASSERT_NE(tolerant->GetZone(1), nullptr);
    EXPECT_EQ(tolerant->GetZone(1)->style, CObsZone::kStyleNext);
    EXPECT_TRUE(tolerant->GetZone(1)->line);
    EXPECT_EQ(tolerant->GetZone(1)->r1, 1000);
    EXPECT_FALSE(tolerant->GetZone(1)->useDefaults);
    // Number 7 of a task of 5 is skipped: the third place stays empty.
    EXPECT_EQ(tolerant->GetPoint(2), nullptr);
    EXPECT_EQ(tolerant->GetZone(2), nullptr);
    // A free point without a latitude: unknown latitude and elevation.
    ASSERT_TRUE(tolerant->IsOwnPoint(3));
    EXPECT_EQ(tolerant->GetPoint(3)->name.View(), L"Free");
    EXPECT_UNKNOWN(tolerant->GetPoint(3)->lat);
    EXPECT_UNKNOWN(tolerant->GetPoint(3)->elev);
    EXPECT_NEAR(tolerant->GetPoint(3)->lon, Deg(8.2), 1e-12);
    ASSERT_TRUE(tolerant->IsOwnPoint(4));
    EXPECT_EQ(tolerant->GetPoint(4)->name.View(), L"Home");

    // Waypoint numbers are the file's: the dropped fourth waypoint does not shift the fifth,
    // and a number naming the dropped one gives no point.
    const CRte* byNumber = routes.At(1);
    ASSERT_EQ(byNumber->GetCount(), 2);
    EXPECT_EQ(byNumber->GetPoint(0), nowhere);
    EXPECT_EQ(byNumber->GetPoint(1), nullptr);
    EXPECT_TRUE(byNumber->options.IsEqual(CTaskOptions{}));

    // What was read is written as the program writes it, and reads back to the same.
    const std::filesystem::path copy = dir / "copy.xml";
    waypoints.SetModified(true);
    ASSERT_TRUE(waypoints.Save(W(copy), error)) << error;
    ExpectWellFormed(copy);
    CWpContainer again;
    CRteContainer againRoutes;
    Link(again, againRoutes);
    ASSERT_TRUE(again.Load(W(copy), error));
    ASSERT_EQ(again.GetCount(), 4);
    ASSERT_EQ(againRoutes.GetCount(), 2);
    EXPECT_TRUE(tolerant->IsEqual(*againRoutes.At(0)));
    EXPECT_EQ(againRoutes.At(0)->GetPoint(0), again.FindByName(L"Buochs"));
}

// Waypoints of every kind of value and routes of every kind of point, written, checked by
// xmllint, read back into the same and written again byte for byte.
TEST_F(WpXmlFile, WrittenFileReadsBackTheSame) {
    CWp* alpha =
        AddWaypoint(waypoints, L"Alpha & <Co>", 46.974167, 8.399167, 450.0, kWpStyleGliderSite);
    alpha->code.Assign(L"LSZC");
    alpha->country.Assign(L"CH");
    alpha->desc.Assign(L"Quote \" and 'apostrophe',\r\nsecond line\tand tab");
    alpha->freq.Assign(L"119.625");
    alpha->rwdir = Deg(90.0);
    alpha->rwlen = 2000.0;
    CWp* bravo = AddWaypoint(waypoints, L"Bravo", -33.5, -70.25, UnknownValue, kWpStyleCastle);
    CWp* charlie = AddWaypoint(waypoints, L"Charlie \u00fc\u00df \U0001F600", 0.0, 180.0);
    CWp* delta = AddWaypoint(waypoints, L"Delta", 47.0, 8.0);
    delta->lat = UnknownValue;
    delta->lon = UnknownValue;

    CRte* task = routes.AddNew();
    task->SetName(L"Triangle \"500\" & more");
    task->options.taskTime = 3600;
    task->options.isAat = true;
    task->SetCount(5);
    task->SetWaypoint(0, charlie);
    task->SetWaypoint(1, alpha);
    CWp* free = task->NewOwnPoint(2);
    free->name.Assign(L"Free <point>");
    free->lat = Deg(46.5);
    free->lon = Deg(7.25);
    task->SetWaypoint(3, bravo);
    task->SetWaypoint(4, charlie);
    CObsZone* start = task->NewZone(1);
    start->useDefaults = false;
    start->line = true;
    start->r1 = 1000;
    start->style = CObsZone::kStyleNext;
    CObsZone* area = task->NewZone(2);
    area->useDefaults = false;
    area->aat = true;
    area->r1 = 20000;
    area->a1 = std::numbers::pi;
    area->lat = free->lat;
    area->lon = free->lon;
    CRte* gap = routes.AddNew();
    gap->SetName(L"With a gap");
    gap->SetCount(3);
    gap->SetWaypoint(0, bravo);
    gap->SetWaypoint(2, delta);
    CRte* empty = routes.AddNew();
    empty->SetName(L"Empty");

    const std::filesystem::path first = dir / "first.xml";
    int error = -1;
    ASSERT_TRUE(waypoints.Save(W(first), error)) << error;
    EXPECT_FALSE(waypoints.IsModified());
    EXPECT_FALSE(routes.IsModified());
    ExpectWellFormed(first);
    const std::string written = test::ReadFileBytes(first);
    // The runway direction is kept in radians.
    EXPECT_NE(written.find("<rwdir>1.5707963"), std::string::npos) << written;
    EXPECT_NE(written.find("<type>Glider site</type>"), std::string::npos);
    EXPECT_NE(written.find("wpnr=\"3\" wpname=\"Charlie"), std::string::npos);
    EXPECT_EQ(written.find("<elev>-16384"), std::string::npos); // unknown: not written

    CWpContainer back;
    CRteContainer backRoutes;
    Link(back, backRoutes);
    ASSERT_TRUE(back.Load(W(first), error)) << error;
    EXPECT_FALSE(back.IsModified());
    ASSERT_EQ(back.GetCount(), waypoints.GetCount());
    for (int i = 0; i < waypoints.GetCount(); ++i) {
        const CWp* a = waypoints.At(i);
        const CWp* b = back.At(i);
        EXPECT_EQ(b->name.View(), a->name.View()) << i;
        EXPECT_EQ(b->code.View(), a->code.View()) << i;
        EXPECT_EQ(b->country.View(), a->country.View()) << i;
        EXPECT_EQ(b->desc.View(), a->desc.View()) << i;
        EXPECT_EQ(b->freq.View(), a->freq.View()) << i;
        EXPECT_EQ(b->style, a->style) << i;
        for (const auto& [x, y] :
             {std::pair{a->lat, b->lat}, std::pair{a->lon, b->lon}, std::pair{a->elev, b->elev},
              std::pair{a->rwdir, b->rwdir}, std::pair{a->rwlen, b->rwlen}}) {
            if (IsUnknown(x)) {
                EXPECT_UNKNOWN(y) << i;
            } else {
                EXPECT_NEAR(y, x, 1e-12) << i;
            }
        }
    }
    ASSERT_EQ(backRoutes.GetCount(), 3);
    for (int r = 0; r < routes.GetCount(); ++r) {
        EXPECT_EQ(backRoutes.At(r)->name, routes.At(r)->name) << r;
        EXPECT_TRUE(routes.At(r)->IsEqual(*backRoutes.At(r))) << r;
    }
    const CRte* read = backRoutes.At(0);
    EXPECT_TRUE(read->GetZone(2)->aat);
    EXPECT_TRUE(read->IsOwnPoint(2));
    EXPECT_EQ(read->GetPoint(2)->name.View(), L"Free <point>");
    EXPECT_EQ(backRoutes.At(1)->GetPoint(1), nullptr);
    // A point naming waypoint 3 of the file is that waypoint of the list, not a copy: an edit
    // of the waypoint is the route's too.
    CWp* third = back.At(2);
    EXPECT_EQ(read->GetPoint(0), third);
    EXPECT_EQ(read->GetPoint(4), third);
    EXPECT_FALSE(read->IsOwnPoint(0));
    third->lat = Deg(1.0);
    EXPECT_DOUBLE_EQ(read->GetPoint(0)->lat, Deg(1.0));
    third->lat = Deg(0.0);

    const std::filesystem::path second = dir / "second.xml";
    back.SetModified(true);
    ASSERT_TRUE(back.Save(W(second), error)) << error;
    EXPECT_EQ(test::ReadFileBytes(second), written);
    EXPECT_TRUE(test::TempNames(dir.path()).empty());
}

// Without a linked route container nothing is said of tasks; a file without tasks leaves the
// routes empty.
TEST_F(WpXmlFile, WithoutTasks) {
    CWpContainer alone;
    AddWaypoint(alone, L"Only", 47.0, 8.0);
    const std::filesystem::path path = dir / "alone.xml";
    int error = -1;
    ASSERT_TRUE(alone.SaveXml(W(path), error));
    ExpectWellFormed(path);
    EXPECT_EQ(test::ReadFileBytes(path).find("Tasks"), std::string::npos);

    CRte* old = routes.AddNew();
    old->SetName(L"Old");
    ASSERT_TRUE(waypoints.Load(W(path), error));
    EXPECT_EQ(waypoints.GetCount(), 1);
    EXPECT_EQ(routes.GetCount(), 0);
    EXPECT_GE(routes.GetPoolSize(), 1); // spare routes for additions
    EXPECT_NE(routes.AddNew(), nullptr);
}

// Positions are checked as the zmp reader checks them: beyond a pole or beyond 180 degrees
// the waypoint is dropped; what holds no number stays unknown; 180 degrees west is 180 east.
TEST_F(WpXmlFile, PositionsAreRangeChecked) {
    const struct {
        const char* lat;
        const char* lon;
        bool kept;
        double latDeg; // NaN: unknown
        double lonDeg;
    } cases[] = {
        {"90", "180", true, 90.0, 180.0},    {"-90", "-180", true, -90.0, 180.0},
        {"90.0000001", "8", false, 0, 0},    {"-91", "8", false, 0, 0},
        {"47", "180.5", false, 0, 0},        {"47", "-1e300", false, 0, 0},
        {"nan", "inf", true, NAN, NAN},      {"", "x", true, NAN, NAN},
        {"4.7e1", " 8.5 ", true, 47.0, 8.5},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("<Points><Waypoints><Waypoint><Point><name>P</name>") +
                                 "<lat>" + c.lat + "</lat><lon>" + c.lon +
                                 "</lon></Point></Waypoint>"
                                 "<Waypoint><Point><name>Q</name></Point></Waypoint>"
                                 "</Waypoints></Points>";
        const std::filesystem::path path = dir / "range.xml";
        test::WriteFileBytes(path, text);
        int error = -1;
        ASSERT_TRUE(waypoints.LoadXml(W(path), error)) << c.lat;
        const CWp* p = waypoints.FindByName(L"P");
        EXPECT_EQ(p != nullptr, c.kept) << c.lat << " " << c.lon;
        EXPECT_NE(waypoints.FindByName(L"Q"), nullptr);
        if (p == nullptr) {
            continue;
        }
        for (const auto& [value, degrees] :
             {std::pair{p->lat, c.latDeg}, std::pair{p->lon, c.lonDeg}}) {
            if (std::isnan(degrees)) {
                EXPECT_UNKNOWN(value) << c.lat << " " << c.lon;
            } else {
                EXPECT_NEAR(value, Deg(degrees), 1e-12) << c.lat << " " << c.lon;
            }
        }
    }
}

TEST_F(WpXmlFile, Errors) {
    int error = 0;
    EXPECT_FALSE(waypoints.Load(W(dir / "missing.XML"), error));
    EXPECT_EQ(error, CWpContainer::kErrorMissing);
    // Not XML, or XML cut short: the file cannot be read; the lists stay usable.
    for (const char* text : {"name,lat,lon\r\n", "<Points><Waypoints><Waypoint>", ""}) {
        test::WriteFileBytes(dir / "bad.xml", text);
        EXPECT_FALSE(waypoints.Load(W(dir / "bad.xml"), error)) << text;
        EXPECT_EQ(error, CWpContainer::kErrorOpen) << text;
        EXPECT_EQ(waypoints.GetCount(), 0);
        EXPECT_NE(AddWaypoint(waypoints, L"New", 47.0, 8.0), nullptr);
        EXPECT_NE(routes.AddNew(), nullptr);
    }
    // Another root, no "Waypoints": no waypoints, no error.
    test::WriteFileBytes(dir / "other.xml", "<Other><Waypoint/></Other>");
    EXPECT_TRUE(waypoints.Load(W(dir / "other.xml"), error));
    EXPECT_EQ(waypoints.GetCount(), 0);
    // A file in a folder that does not exist cannot be created.
    waypoints.SetModified(true);
    EXPECT_FALSE(waypoints.Save(W(dir / "no folder" / "w.xml"), error));
    EXPECT_EQ(error, CWpContainer::kErrorOpen);
    EXPECT_TRUE(waypoints.IsModified());
}

} // namespace
