// ctest-labels: locale
#include "core/codec/LittleEndian.h"
#include "core/io/BinArchive.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/XmlAttributes.h"
#include "navdata/task/ZoneTestSupport.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace zonetest;

// ---- recovery record ------------------------------------------------------------------------

// Header "2.3" as the archive writes it: a 32-bit length and three UTF-16 units.
constexpr std::size_t kHeaderBytes = 4 + 6;
// Style, three flags, four doubles, two radii, six doubles, marker, count, block length.
constexpr std::size_t kTrackOffset = 4 + 3 + 4 * 8 + 2 * 4 + 6 * 8 + 4 + 4 + 4;
constexpr std::size_t kRecordBytes = kTrackOffset + 3200;

void MakeFullZone(CObsZone& zone) {
    Place(zone, 20000, 45.0, 30.0, 1000, 180.0);
    zone.style = CObsZone::kStyleSymmetric;
    zone.line = true;
    zone.useDefaults = false;
    zone.aat = true;
    zone.legDist = 12345.5;
    zone.legBearing = 1.25;
    zone.maxa = 1500.0;
    zone.enterTime = 45000.25;
    for (int i = 0; i < 37; ++i) {
        zone.AddTrackPoint(ZoneFix{45000.25 + i / 86400.0, At(100.0 * i, 10.0 * i)});
        CZoneTrackPoint& p = zone.GetTrack()[static_cast<std::size_t>(i)];
        p.prevTime = 44999.0 + i;
        p.score = i % 3 == 0 ? UnknownFloat : 0.5F * static_cast<float>(i);
    }
}

class ObsZoneRecord : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, ""); }

    std::filesystem::path Write(const CObsZone& zone) {
        const auto path = dir / "mzm_task.rcv";
        CBinArchive archive;
        EXPECT_TRUE(archive.Open(path, true));
        EXPECT_TRUE(zone.WriteBinary(archive));
        EXPECT_TRUE(archive.Close());
        return path;
    }

    // The bytes of a file written by Write, changed by the caller, read back into a zone.
    bool ReadChanged(const std::function<void(std::string&)>& change, CObsZone& zone,
                     bool& archiveOk) {
        CObsZone source;
        MakeFullZone(source);
        const auto path = Write(source);
        std::string bytes = test::ReadFileBytes(path);
        change(bytes);
        test::WriteFileBytes(path, bytes);
        CBinArchive archive;
        if (!archive.Open(path, false)) {
            archiveOk = false;
            return false;
        }
        const bool ok = zone.ReadBinary(archive);
        archiveOk = archive.IsOk();
        return ok;
    }

    test::TempDir dir;
};

void Put32(std::string& bytes, std::size_t offset, std::int32_t value) {
    const auto le = codec::LeBytes(value);
    std::memcpy(bytes.data() + offset, le.data(), le.size());
}

template <class T> void PutLe(std::string& bytes, std::size_t offset, T value) {
    const auto le = codec::LeBytes(value);
    std::memcpy(bytes.data() + offset, le.data(), le.size());
}

TEST_F(ObsZoneRecord, RoundTripAndLayout) {
    CObsZone zone;
    MakeFullZone(zone);
    const auto path = Write(zone);
    const std::string bytes = test::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), kHeaderBytes + kRecordBytes);

    // The track block: entry 5 at its place, little-endian, the reserved bytes zero.
    const auto* entry =
        reinterpret_cast<const std::uint8_t*>(bytes.data()) + kHeaderBytes + kTrackOffset + 5 * 32;
    const CZoneTrackPoint& five = zone.GetTrack()[5];
    EXPECT_EQ(codec::GetLe<double>(entry), five.time);
    EXPECT_EQ(codec::GetLe<double>(entry + 8), five.prevTime);
    EXPECT_EQ(codec::GetLe<float>(entry + 16), five.lon);
    EXPECT_EQ(codec::GetLe<float>(entry + 20), five.lat);
    EXPECT_EQ(codec::GetLe<float>(entry + 24), five.score);
    EXPECT_EQ(codec::GetLe<std::uint32_t>(entry + 28), 0U);
    // The marker and the count before the block.
    const auto* marker =
        reinterpret_cast<const std::uint8_t*>(bytes.data()) + kHeaderBytes + kTrackOffset - 12;
    EXPECT_EQ(codec::GetLe<std::int32_t>(marker), 32);
    EXPECT_EQ(codec::GetLe<std::int32_t>(marker + 4), 37);
    EXPECT_EQ(codec::GetLe<std::int32_t>(marker + 8), 3200);

    CBinArchive archive;
    ASSERT_TRUE(archive.Open(path, false));
    CObsZone back;
    ASSERT_TRUE(back.ReadBinary(archive));
    EXPECT_EQ(archive.BytesLeft(), 0U);
    EXPECT_EQ(back.style, zone.style);
    EXPECT_EQ(back.line, zone.line);
    EXPECT_EQ(back.useDefaults, zone.useDefaults);
    EXPECT_EQ(back.aat, zone.aat);
    for (auto [a, b] :
         {std::pair{back.lat, zone.lat}, std::pair{back.lon, zone.lon},
          std::pair{back.legDist, zone.legDist}, std::pair{back.legBearing, zone.legBearing},
          std::pair{back.a1, zone.a1}, std::pair{back.a2, zone.a2}, std::pair{back.a12, zone.a12},
          std::pair{back.maxa, zone.maxa}, std::pair{back.enterTime, zone.enterTime},
          std::pair{back.exitTime, zone.exitTime}}) {
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(back.r1, zone.r1);
    EXPECT_EQ(back.r2, zone.r2);
    ASSERT_EQ(back.GetTrackCount(), 37);
    for (int i = 0; i < 37; ++i) {
        const CZoneTrackPoint& a = back.GetTrack()[static_cast<std::size_t>(i)];
        const CZoneTrackPoint& b = zone.GetTrack()[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
}

TEST_F(ObsZoneRecord, DamagedRecordsFail) {
    const std::size_t markerAt = kHeaderBytes + kTrackOffset - 12;
    const std::size_t countAt = markerAt + 4;
    const std::size_t blockAt = markerAt + 8;
    const struct {
        const char* what;
        std::function<void(std::string&)> change;
    } cases[] = {
        {"marker 31", [&](std::string& b) { Put32(b, markerAt, 31); }},
        {"track count 101", [&](std::string& b) { Put32(b, countAt, 101); }},
        {"track count -1", [&](std::string& b) { Put32(b, countAt, -1); }},
        {"track count most negative",
         [&](std::string& b) { Put32(b, countAt, std::numeric_limits<std::int32_t>::min()); }},
        {"block shorter than the track",
         [&](std::string& b) {
             Put32(b, blockAt, 36 * 32);
             b.resize(blockAt + 4 + 36 * 32);
         }},
        {"block length beyond the file", [&](std::string& b) { Put32(b, blockAt, 4000); }},
        {"cut in the block", [&](std::string& b) { b.resize(b.size() - 1); }},
        {"cut before the marker", [&](std::string& b) { b.resize(markerAt + 2); }},
        {"cut in the first field", [&](std::string& b) { b.resize(kHeaderBytes + 2); }},
        // Values the writer never writes: a centre off the globe, numbers that are none.
        {"centre north of the pole", [&](std::string& b) { PutLe(b, kHeaderBytes + 7, 1.6); }},
        {"centre beyond 180 degrees east",
         [&](std::string& b) { PutLe(b, kHeaderBytes + 15, 3.2); }},
        {"orientation not a number",
         [&](std::string& b) { PutLe(b, kHeaderBytes + 63, std::nan("")); }},
        {"infinite altitude limit",
         [&](std::string& b) {
             PutLe(b, kHeaderBytes + 71, std::numeric_limits<double>::infinity());
         }},
        {"track position not a number",
         [&](std::string& b) {
             PutLe(b, kHeaderBytes + kTrackOffset + 3 * 32 + 20, std::nanf(""));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CObsZone zone;
        zone.r1 = 777;
        bool archiveOk = true;
        EXPECT_FALSE(ReadChanged(c.change, zone, archiveOk));
        EXPECT_FALSE(archiveOk);
        // Nothing half-read is left: the zone is reset.
        EXPECT_EQ(zone.GetTrackCount(), 0);
        EXPECT_EQ(zone.r1, 10);
        EXPECT_TRUE(zone.useDefaults);
    }
}

TEST_F(ObsZoneRecord, TrackCountsAtTheLimitsRead) {
    const std::size_t countAt = kHeaderBytes + kTrackOffset - 8;
    for (int count : {0, 100}) {
        SCOPED_TRACE(count);
        CObsZone zone;
        bool archiveOk = false;
        EXPECT_TRUE(
            ReadChanged([&](std::string& b) { Put32(b, countAt, count); }, zone, archiveOk));
        EXPECT_TRUE(archiveOk);
        EXPECT_EQ(zone.GetTrackCount(), count);
        EXPECT_EQ(zone.r1, 20000);
    }
    // A block longer than the track array is read as far as it holds the track.
    CObsZone zone;
    bool archiveOk = false;
    const std::size_t blockAt = countAt + 4;
    EXPECT_TRUE(ReadChanged(
        [&](std::string& b) {
            Put32(b, blockAt, 3232);
            b.append(32, '\x7f');
        },
        zone, archiveOk));
    EXPECT_EQ(zone.GetTrackCount(), 37);
}

// A reset zone and a zone of unknown style survive the record too.
TEST_F(ObsZoneRecord, ResetZoneRoundTrip) {
    CObsZone zone;
    const auto path = Write(zone);
    CBinArchive archive;
    ASSERT_TRUE(archive.Open(path, false));
    CObsZone back;
    back.r1 = 5;
    ASSERT_TRUE(back.ReadBinary(archive));
    EXPECT_TRUE(back.useDefaults);
    EXPECT_EQ(back.r1, 10);
    EXPECT_UNKNOWN(back.lat);
    EXPECT_UNKNOWN(back.legDist);
    EXPECT_UNKNOWN(back.enterTime);
    EXPECT_EQ(back.GetTrackCount(), 0);
}

// ---- XML attributes -------------------------------------------------------------------------

// One element's attributes in memory, in the order written: what the document layer's
// element readers and writers pass to the zone.
class AttributeMap : public CXmlAttributeWriter, public CXmlAttributeReader {
public:
    bool WriteAttribute(std::wstring_view name, std::wstring_view value) override {
        order.emplace_back(name);
        values[std::wstring(name)] = value;
        return !refuse;
    }
    bool GetAttribute(std::wstring_view name, std::wstring& value) const override {
        const auto it = values.find(std::wstring(name));
        if (it == values.end()) {
            return false;
        }
        value = it->second;
        return true;
    }

    std::map<std::wstring, std::wstring> values;
    std::vector<std::wstring> order;
    bool refuse = false;
};

TEST_F(ObsZoneRecord, XmlAttributesWritten) {
    CObsZone zone;
    Place(zone, 3000, 45.0, 135.5, 500, 180.0);
    zone.style = CObsZone::kStyleNext;
    zone.aat = true;
    zone.maxa = 1234.5;
    AttributeMap element;
    ASSERT_TRUE(zone.WriteXml(element));
    EXPECT_EQ(element.order,
              (std::vector<std::wstring>{L"style", L"lineOnly", L"assignedArea", L"lat", L"lon",
                                         L"r1", L"r2", L"a1", L"a2", L"a12", L"maxalt"}));
    const std::map<std::wstring, std::wstring> expected = {
        {L"style", L"Next"}, {L"lineOnly", L"0"}, {L"assignedArea", L"-1"}, {L"lat", L"47.5"},
        {L"lon", L"8.5"},    {L"r1", L"3000"},    {L"r2", L"500"},          {L"a1", L"45"},
        {L"a2", L"180"},     {L"a12", L"135.5"},  {L"maxalt", L"1234.5"},
    };
    EXPECT_EQ(element.values, expected);

    // No centre, no centre attributes; a style outside the table is written as unknown.
    CObsZone plain;
    plain.style = 42;
    AttributeMap other;
    ASSERT_TRUE(plain.WriteXml(other));
    EXPECT_EQ(other.values.count(L"lat"), 0U);
    EXPECT_EQ(other.values.count(L"lon"), 0U);
    EXPECT_EQ(other.values[L"style"], L"Unknown");

    // A writer that refuses an attribute fails the write.
    AttributeMap refusing;
    refusing.refuse = true;
    EXPECT_FALSE(zone.WriteXml(refusing));
}

TEST_F(ObsZoneRecord, XmlRoundTrip) {
    for (bool line : {false, true}) {
        CObsZone zone;
        Place(zone, 20000, 30.0, 300.25, 2000, 90.0);
        zone.style = CObsZone::kStyleFixed;
        zone.line = line;
        zone.aat = !line;
        zone.maxa = 2500.0;
        AttributeMap element;
        ASSERT_TRUE(zone.WriteXml(element));
        CObsZone back;
        ASSERT_TRUE(back.ReadXml(&element));
        EXPECT_TRUE(back.useDefaults); // the file's reader decides
        back.useDefaults = false;
        zone.useDefaults = false;
        EXPECT_TRUE(back.IsEqual(zone));
        EXPECT_NEAR(back.a12, zone.a12, 1e-12);
        EXPECT_EQ(back.FormatText(0, L"ObsZone"), zone.FormatText(0, L"ObsZone"));
    }
}

TEST_F(ObsZoneRecord, XmlReadDefaultsAndBadValues) {
    CObsZone zone;
    EXPECT_FALSE(zone.ReadXml(nullptr));

    // No attributes: the reset values.
    AttributeMap empty;
    zone.r1 = 5;
    ASSERT_TRUE(zone.ReadXml(&empty));
    EXPECT_EQ(zone.style, 5);
    EXPECT_EQ(zone.r1, 10);
    EXPECT_EQ(zone.r2, 0);
    EXPECT_DOUBLE_EQ(zone.a1, kPi);
    EXPECT_EQ(zone.a2, 0.0);
    EXPECT_EQ(zone.a12, 0.0);
    EXPECT_EQ(zone.maxa, 0.0);
    EXPECT_FALSE(zone.line || zone.aat);
    EXPECT_UNKNOWN(zone.lat);

    const struct {
        const char* what;
        std::map<std::wstring, std::wstring> values;
        bool ok;
        std::function<void(const CObsZone&)> check;
    } cases[] = {
        {"style by text without regard to case",
         {{L"style", L"symmetric"}},
         true,
         [](const CObsZone& z) { EXPECT_EQ(z.style, 1); }},
        {"style not in the table",
         {{L"style", L"Sideways"}},
         true,
         [](const CObsZone& z) { EXPECT_EQ(z.style, 5); }},
        {"booleans as words and numbers",
         {{L"lineOnly", L"True"}, {L"assignedArea", L"1"}},
         true,
         [](const CObsZone& z) { EXPECT_TRUE(z.line && z.aat); }},
        {"booleans that are neither",
         {{L"lineOnly", L"yes"}, {L"assignedArea", L"0"}},
         true,
         [](const CObsZone& z) { EXPECT_FALSE(z.line || z.aat); }},
        {"numbers that are not",
         {{L"r1", L"far"}, {L"a1", L"1,5"}, {L"a12", L"1e999"}, {L"maxalt", L"nan"}},
         true,
         [](const CObsZone& z) {
             EXPECT_EQ(z.r1, 10);
             EXPECT_DOUBLE_EQ(z.a1, kPi);
             EXPECT_EQ(z.a12, 0.0);
             EXPECT_EQ(z.maxa, 0.0);
         }},
        {"a radius with decimals and one beyond 32 bits",
         {{L"r1", L" 1500.5 "}, {L"r2", L"1e12"}},
         true,
         [](const CObsZone& z) {
             EXPECT_EQ(z.r1, 1501);
             EXPECT_EQ(z.r2, 2147483647);
         }},
        {"an angle too large for radians",
         {{L"a12", L"1e308"}},
         true,
         [](const CObsZone& z) { EXPECT_TRUE(std::isfinite(z.a12)); }},
        {"centre on the globe's edge",
         {{L"lat", L"-90"}, {L"lon", L"180"}},
         true,
         [](const CObsZone& z) {
             EXPECT_DOUBLE_EQ(z.lat, -kPi / 2);
             EXPECT_DOUBLE_EQ(z.lon, kPi);
         }},
        {"latitude off the globe",
         {{L"lat", L"90.5"}, {L"lon", L"8"}, {L"r1", L"500"}},
         false,
         [](const CObsZone& z) {
             EXPECT_UNKNOWN(z.lat);
             EXPECT_DOUBLE_EQ(z.lon, Deg(8.0));
             EXPECT_EQ(z.r1, 500);
         }},
        {"longitude off the globe",
         {{L"lon", L"-180.01"}},
         false,
         [](const CObsZone& z) { EXPECT_UNKNOWN(z.lon); }},
        {"latitude that is no number",
         {{L"lat", L"N47"}},
         false,
         [](const CObsZone& z) { EXPECT_UNKNOWN(z.lat); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AttributeMap element;
        element.values = c.values;
        CObsZone z;
        EXPECT_EQ(z.ReadXml(&element), c.ok);
        c.check(z);
        EXPECT_TRUE(z.useDefaults);
    }
}

TEST(XmlAttributeValues, Conversions) {
    EXPECT_EQ(XmlBoolText(true), L"-1");
    EXPECT_EQ(XmlBoolText(false), L"0");
    EXPECT_EQ(XmlDoubleText(47.5), L"47.5");
    EXPECT_EQ(XmlDoubleText(45.00000000000001), L"45");
    EXPECT_EQ(XmlDoubleText(-0.1), L"-0.1");
    EXPECT_EQ(XmlDoubleText(1e-05), L"1e-05");
    EXPECT_EQ(XmlDoubleText(std::nan("")), L"");

    const struct {
        const wchar_t* text;
        bool ok;
        bool value;
    } bools[] = {{L"-1", true, true},       {L"0", true, false},  {L"TRUE", true, true},
                 {L" false ", true, false}, {L"2.5", true, true}, {L"yes", false, false},
                 {L"", false, false}};
    for (const auto& c : bools) {
        bool value = false;
        EXPECT_EQ(XmlTextToBool(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    const struct {
        const wchar_t* text;
        bool ok;
        double value;
    } doubles[] = {{L"12.5", true, 12.5},   {L"+3", true, 3.0},     {L"-1e3", true, -1000.0},
                   {L" 7 ", true, 7.0},     {L"1,5", false, 0.0},   {L"+-1", false, 0.0},
                   {L"inf", false, 0.0},    {L"1e400", false, 0.0}, {L"", false, 0.0},
                   {L"4\u0660", false, 0.0}};
    for (const auto& c : doubles) {
        double value = 0.0;
        EXPECT_EQ(XmlTextToDouble(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
