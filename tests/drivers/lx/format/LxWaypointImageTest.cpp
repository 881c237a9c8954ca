/*
 * Converts waypoint and task text into the recorder's memory image and back, and compares both
 * sides with known bytes and known text. Tests feed text to Image(), look at fixed offsets of the
 * records, then let Text() write the image out again. The text that comes back is normalised, so
 * it equals the input just where the input already has that form. Damaged images are built by hand
 * from EmptyWaypointImage() to exercise the reading side alone.
 */
#include "drivers/lx/format/LxWaypointImage.h"

#include "core/codec/BigEndian.h"
#include "core/codec/LittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

// The recorder's waypoint and task memory: the zmp text with related tasks written into the
// 21800-byte image and read back from it.

namespace {

using namespace lx;

// Waypoint records fill the front, 600 * 31 = 18600 bytes, and routes start right behind them. A
// hundred routes of 32 bytes add 3200, which gives the 21800 bytes of the image.
constexpr std::size_t kRecord = 31, kRoutes = 600 * 31, kRoute = 32;

const std::string kHeader = "name,lat,lon,elev,style,rwdir,freq\r\n";
const std::string kTasks = "-------Related Tasks------\r\n";

// EXPECT is used because ASSERT needs a function returning void. A failed conversion therefore
// marks the test as failed, but the caller still goes on with whatever the vector holds.
std::vector<std::uint8_t> Image(const std::string& text) {
    std::vector<std::uint8_t> image;
    EXPECT_TRUE(WaypointImageFromText(text, image));
    EXPECT_EQ(image.size(), kWaypointImageSize);
    return image;
}

std::string Text(const std::vector<std::uint8_t>& image) {
    std::string text;
    EXPECT_TRUE(WaypointTextFromImage(image, text));
    return text;
}

// The elevation is big-endian, as are the waypoint numbers in the routes, while the floats of the
// same record are little-endian. Mixing up the two readers gives plausible but wrong values.
std::uint16_t Feet(const std::vector<std::uint8_t>& image, std::size_t n) {
    return codec::GetBe<std::uint16_t>(&image[n * kRecord + 18]);
}

TEST(LxWaypointImage, EmptyImage) {
    const std::vector<std::uint8_t> image = EmptyWaypointImage();
    ASSERT_EQ(image.size(), kWaypointImageSize);
    // An empty record is not all zero: the kind byte is 0, but the name holds eight blanks with a
    // zero at offset 9, and offsets 27 and 28 carry their default letters.
    std::vector<std::uint8_t> record(kRecord, 0);
    std::fill_n(record.begin() + 1, 8, ' ');
    record[27] = 'G';
    record[28] = 'I';
    for (std::size_t n = 0; n < 600; ++n) {
        ASSERT_TRUE(std::equal(record.begin(), record.end(), image.begin() + n * kRecord)) << n;
    }
    EXPECT_TRUE(std::all_of(image.begin() + kRoutes, image.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(Text(image), kHeader + kTasks);
}

TEST(LxWaypointImage, WaypointFields) {
    // Traced by hand: 52 + 4.5/60 = 52.075, and west is negative, -(8 + 30.25/60) = -8.50417. 1000
    // m are 3280.8 ft, cut to 3280, and direction 95 is stored as 9 tens of degrees, so it reads
    // back as 90.
    const auto image = Image(kHeader + "Bergheim,5204.500N,00830.250W,1000m,6,95,122.5\r\n");
    const std::uint8_t* r = image.data();
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(std::string(r + 1, r + 10), std::string("Bergheim") + '\0');
    EXPECT_NEAR(codec::GetLe<float>(r + 10), 52.075, 1e-5);
    EXPECT_NEAR(codec::GetLe<float>(r + 14), -8.50416667, 1e-5);
    EXPECT_EQ(Feet(image, 0), 3280);
    EXPECT_FLOAT_EQ(codec::GetLe<float>(r + 20), 122.5F);
    EXPECT_EQ(r[26], 9);
    EXPECT_EQ(r[27], 'C');
    EXPECT_EQ(r[28], 'I');
    EXPECT_EQ(Text(image),
              kHeader + "Bergheim,5204.500N,00830.250W,3280ft,6,90,122.500\r\n" + kTasks);
}

// Kind and surface together carry the style, and several styles share one pair. Style 5 is stored
// like 3, and 0, 2 and an unreadable style like 1, so these read back as the style they share.
TEST(LxWaypointImage, Styles) {
    struct {
        const char* style;
        std::uint8_t kind;
        char surface;
        int readBack;
    } cases[] = {{"6", 2, 'C', 6}, {"5", 2, 'G', 3}, {"3", 2, 'G', 3}, {"4", 3, 'G', 4},
                 {"1", 1, 'G', 1}, {"2", 1, 'G', 1}, {"0", 1, 'G', 1}, {"x", 1, 'G', 1}};
    for (const auto& c : cases) {
        const auto image =
            Image(kHeader + "A,5204.500N,00830.250E,0m," + c.style + ",0,\r\n" + kTasks);
        EXPECT_EQ(image[0], c.kind) << c.style;
        EXPECT_EQ(image[27], c.surface) << c.style;
        EXPECT_EQ(Text(image), kHeader + "A       ,5204.500N,00830.250E,0ft," +
                                   std::to_string(c.readBack) + ",0,\r\n" + kTasks);
    }
}

// Feet are cut, not rounded, and held within 16 bits: 19975 m give 65534.8 and store 65534, while
// 20000 m give 65616.8 and store 65535. A number without a unit counts as metres. Parsing stops at
// the "e" of "1e9m", which leaves 1 m, or 3 ft.
TEST(LxWaypointImage, ElevationsAreCutAndClamped) {
    struct {
        const char* elev;
        std::uint16_t feet;
    } cases[] = {
        {"1000m", 3280}, {"1000", 3280},    {"3280ft", 3280},  {"3279.9ft", 3279},     {"0.3m", 0},
        {"-200m", 0},    {"19975m", 65534}, {"20000m", 65535}, {"1000000000m", 65535}, {"1e9m", 3},
        {"", 0}};
    for (const auto& c : cases) {
        const auto image =
            Image(kHeader + "A,5204.500N,00830.250E," + std::string(c.elev) + ",1,0,\r\n");
        EXPECT_EQ(Feet(image, 0), c.feet) << c.elev;
    }
}

// A latitude that is no number or lies beyond 90 degrees drops the whole line, and its name is
// then unknown to the tasks as well. "Good" moves up to the first record, so refused lines leave
// no gap.
TEST(LxWaypointImage, RefusedLinesLeaveNoRecordAndNoName) {
    const auto image = Image(kHeader +
                             "Bad,N/A,00830.250E,0m,1,0,\r\n"
                             "Far,9500.000N,00830.250E,0m,1,0,\r\n"
                             "\r\n"
                             "Good,5204.500N,00830.250E,0m,1,0,\r\n" +
                             kTasks + "T,\"???\",\"Bad\",\"Good\",\"Far\",\"???\"\r\n");
    EXPECT_EQ(Text(image), kHeader + "Good    ,5204.500N,00830.250E,0ft,1,0,\r\n" + kTasks +
                               ",\"???\",\"Good    \",\"???\"\r\n");
    EXPECT_EQ(image[kRecord], 0); // the second record is still empty
}

TEST(LxWaypointImage, TasksTakeKnownPointsOnly) {
    std::string text = kHeader;
    for (int i = 0; i < 12; ++i) {
        text += "P" + std::to_string(i) + ",5204.500N,00830.250E,0m,1,0,\r\n";
    }
    text += kTasks;
    text += "Task 1,Home,P1,Nowhere,P2,P1,Home\r\n";               // one point unknown
    text += "Task 2,Home,Nowhere,Elsewhere,Home\r\n";              // no known point: no route
    text += "Task 3,P0,P1,P2,P3,P4,P5,P6,P7,P8,P9,P10,P11,P0\r\n"; // more than ten
    text += "Task 4,P5,P6\r\n";                                    // takeoff and landing only
    const auto image = Image(text);
    const std::uint8_t* r = image.data() + kRoutes;
    EXPECT_EQ(r[0], 1);
    // A route has its point marks from offset 2 and the big-endian waypoint numbers from offset
    // 12. Numbers count records from zero, so P1, the second waypoint line, is 1.
    EXPECT_EQ(std::vector<std::uint8_t>(r + 2, r + 6), (std::vector<std::uint8_t>{2, 2, 2, 0}));
    EXPECT_EQ(codec::GetBe<std::uint16_t>(r + 12), 1);
    EXPECT_EQ(codec::GetBe<std::uint16_t>(r + 14), 2);
    EXPECT_EQ(codec::GetBe<std::uint16_t>(r + 16), 1);
    r += kRoute; // task 3 in the second record: the second task used none
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[11], 2);
    EXPECT_EQ(codec::GetBe<std::uint16_t>(r + 12 + 18), 10);
    r += kRoute;
    EXPECT_EQ(r[0], 0);

    const std::string read = Text(image);
    const std::size_t tasks = read.find(kTasks) + kTasks.size();
    EXPECT_EQ(read.substr(tasks),
              ",\"???\",\"P1      \",\"P2      \",\"P1      \",\"???\"\r\n"
              ",\"???\",\"P1      \",\"P2      \",\"P3      \",\"P4      \",\"P5      \","
              "\"P6      \",\"P7      \",\"P8      \",\"P9      \",\"P10     \",\"???\"\r\n");
}

// Both sections get more lines than fit. W0 to W598 fill records 0 to 598 and record 599 stays
// empty, so the usable count is 599 although there is room for 600.
TEST(LxWaypointImage, LimitsOfTheMemory) {
    std::string text = kHeader;
    for (int i = 0; i < 700; ++i) {
        text += "W" + std::to_string(i) + ",5204.500N,00830.250E,0m,1,0,\r\n";
    }
    text += kTasks;
    for (int i = 0; i < 120; ++i) {
        text += "T,H,W1,W2,H\r\n";
    }
    const auto image = Image(text);
    // Lines 1 to 599 of the waypoint section, a hundred routes.
    EXPECT_EQ(image[598 * kRecord], 1);
    EXPECT_EQ(image[599 * kRecord], 0);
    EXPECT_EQ(image[kRoutes + 99 * kRoute], 1);
    const std::string read = Text(image);
    EXPECT_NE(read.find("W598    ,"), std::string::npos);
    EXPECT_EQ(read.find("W599"), std::string::npos);
}

TEST(LxWaypointImage, HeaderColumnsInAnyOrder) {
    // Column names match without regard to case or outer blanks, and unknown columns are skipped.
    // "el ev" has a blank inside and does not match, so the 1000m is ignored and the elevation
    // reads 0ft. The missing style becomes 1.
    const auto image = Image(" Lon ,CODE,NAME,Lat,Freq,Country,el ev\r\n"
                             "00830.250E,X1,\"Smith, Field\",5204.500N,123.45,DE,1000m\r\n");
    EXPECT_EQ(std::string(image.begin() + 1, image.begin() + 10), std::string("Smith, F") + '\0');
    EXPECT_EQ(image[0], 1);
    // The comma of the name becomes a blank in the text, so that it stays one column.
    EXPECT_EQ(Text(image), kHeader + "Smith  F,5204.500N,00830.250E,0ft,1,0,123.450\r\n" + kTasks);

    // Text without a usable header line is refused, and the caller's vector must keep its old
    // content.
    std::vector<std::uint8_t> untouched = {1, 2, 3};
    EXPECT_FALSE(WaypointImageFromText("", untouched));
    EXPECT_FALSE(WaypointImageFromText("\r\nA,5204.500N,00830.250E\r\n", untouched));
    EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(LxWaypointImage, ReadImageIsChecked) {
    std::vector<std::uint8_t> image = EmptyWaypointImage();
    // Sets kind, position and frequency alone; the name and the remaining bytes keep their values
    // from the empty image.
    const auto put = [&](std::size_t n, std::uint8_t kind, float lat, float lon, float freq) {
        std::uint8_t* r = &image[n * kRecord];
        r[0] = kind;
        codec::PutLe<float>(r + 10, lat);
        codec::PutLe<float>(r + 14, lon);
        codec::PutLe<float>(r + 20, freq);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Records 0 to 2 have a position that is not finite or is out of range, and reading skips
    // them. Exactly -180 degrees is still accepted in record 4.
    put(0, 1, nan, 8.5F, 0);
    put(1, 2, 52.0F, inf, 0);
    put(2, 3, 91.0F, 8.5F, 0);
    put(3, 9, 52.0F, 8.5F, nan); // unknown kind: a waypoint; no frequency
    put(4, 1, -52.0F, -180.0F, 3e38F);
    // A full name field without its zero, and control characters in it.
    std::copy_n("AB\x01\nCD\x7F\"EF", 9, &image[3 * kRecord + 1]);
    // 255 is multiplied by ten without a range check on reading, hence the 2550 in the expected
    // text.
    image[3 * kRecord + 26] = 255;
    // A route to a waypoint number beyond the memory, and to the empty record 5.
    std::uint8_t* route = &image[kRoutes];
    route[0] = 1;
    route[2] = route[3] = route[4] = 2;
    // Valid numbers run from 0 to 599, so 600 is the first one beyond the end. Of the three points
    // just record 3 survives, and the route is still written out.
    codec::PutBe<std::uint16_t>(route + 12, 600);
    codec::PutBe<std::uint16_t>(route + 14, 3);
    codec::PutBe<std::uint16_t>(route + 16, 0xFFFF);

    // 3e38 prints as 39 digits plus a point and three decimals, 43 characters, which fits the
    // buffer. Printing it here avoids spelling out the float's exact decimal value.
    char huge[64];
    std::snprintf(huge, sizeof huge, "%6.3f", static_cast<double>(3e38F));
    const std::string text = Text(image);
    EXPECT_EQ(text, kHeader +
                        "AB  CD  ,5200.000N,00830.000E,0ft,1,2550,\r\n"
                        "        ,5200.000S,18000.000W,0ft,1,0," +
                        std::string(huge) + "\r\n" + kTasks + ",\"???\",\"AB  CD  \",\"???\"\r\n");

    std::string unchanged = "x";
    EXPECT_FALSE(WaypointTextFromImage(std::vector<std::uint8_t>(21799, 0), unchanged));
    EXPECT_EQ(unchanged, "x");
}

TEST(LxWaypointImage, TextImageTextRoundTrip) {
    // Each line is already in the form the reader writes: names padded to eight, feet, directions
    // in full tens, three decimals. Any other spelling would fail the comparison below.
    const std::string text = kHeader +
                             "Bergheim,5204.500N,00830.250E,3280ft,6,90,122.500\r\n"
                             "Lisse   ,5215.999S,00400.001W,12ft,4,0,\r\n"
                             "TP 7    ,4459.999N,17959.999E,65535ft,1,350,\r\n"
                             "Asch    ,0000.001N,00000.001E,0ft,3,180,123.375\r\n" +
                             kTasks +
                             ",\"???\",\"Bergheim\",\"TP 7    \",\"Lisse   \",\"???\"\r\n"
                             ",\"???\",\"Asch    \",\"???\"\r\n";
    const auto image = Image(text);
    EXPECT_EQ(Text(image), text);
    // And once more through the image: a read and a write change nothing.
    EXPECT_EQ(Image(Text(image)), image);
}

TEST(LxWaypointImage, CoordinatesStableOverManyRounds) {
    // Every thousandth of a minute over a few degrees survives image -> text -> image.
    std::string text = kHeader;
    for (int i = 0; i < 598; ++i) {
        // m counts thousandths of a minute from 47°59.000' in steps of seven, so i = 143 gives
        // 60001 and crosses into 48°00.001'. Longitudes near 180 are the hard case: a float there
        // has steps of 2^-16 degree, about 0.0009 minute, so rounding stays just below half a
        // thousandth.
        const int m = 47 * 60000 + 59000 + i * 7;
        char line[64];
        std::snprintf(line, sizeof line, "P%d,%02d%06.3fN,%03d%06.3fE,0ft,1,0,\r\n", i, m / 60000,
                      (m % 60000) / 1000.0, 179 - i % 3, (m % 60000) / 1000.0);
        text += line;
    }
    const auto image = Image(text);
    const std::string once = Text(image);
    EXPECT_EQ(Text(Image(once)), once);
    EXPECT_NE(once.find("4759.000N,17959.000E"), std::string::npos);
}

} // namespace
