/*
 * Tests the conversion between IGC declaration text and the recorder's binary image in both
 * directions. DeclarationImage fills the image and the separate class block from text, and
 * DeclarationText turns the two back into lines. The early tests build from text and inspect
 * single bytes at fixed offsets; later ones craft images by hand to reach values that text input
 * would not produce. The round trip at the end ties both directions together.
 */
#include "drivers/filserlink/format/LxDeclaration.h"

#include "core/codec/BigEndian.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

// The recorder's declaration memory: the IGC declaration text written into the 349-byte image
// and the class block, and read back from them.

namespace {

using namespace lx;

// Offsets within the image.
constexpr std::size_t kPilot = 3, kGliderType = 22, kGliderId = 34, kCompetitionId = 42;
// The header fields lie without gaps, each with its ending zero: 3 + 19 = 22, 22 + 12 = 34, 34 + 8
// = 42 and 42 + 4 = 46, the class index.
constexpr std::size_t kClassIndex = 46, kTask = 119;
// The task part holds arrays of twelve entries, not twelve records: kinds of 1 byte at 14,
// longitudes of 4 at 26, latitudes of 4 at 74 and names of 9 at 122. Longitudes come first. The
// names end at 119 + 122 + 108 = 349, the image size.
constexpr std::size_t kCount = kTask + 13, kKinds = kTask + 14, kLons = kTask + 26;
constexpr std::size_t kLats = kTask + 74, kNames = kTask + 122;

struct Built {
    std::vector<std::uint8_t> image, classBlock;
};

// Checks the result and both sizes for every text built here. These are EXPECTs because ASSERT
// cannot be used in a function that returns a value, so a failed build still returns to the
// caller.
Built Build(const std::string& text) {
    Built b;
    EXPECT_EQ(DeclarationImage(text, b.image, b.classBlock), 0);
    EXPECT_EQ(b.image.size(), kDeclarationSize);
    EXPECT_EQ(b.classBlock.size(), kClassBlockSize);
    return b;
}

// The result keeps zeros and padding, so expected strings must spell them out. The range has to
// lie within the bytes; nothing checks it here.
std::string Field(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
    return std::string(bytes.begin() + static_cast<long>(offset),
                       bytes.begin() + static_cast<long>(offset + size));
}

std::string Read(const Built& b) {
    std::string text;
    EXPECT_TRUE(DeclarationText(b.image, b.classBlock, text));
    return text;
}

// Reads as date 05.11.04, time 12:30:00, flight date 06.11.04, task number 0001 and 05 points.
const std::string kHeader = "C051104123000061104000105\r\n";
// The turn point alone lies south and west, which brings both negative signs into the test.
const std::string kFivePoints = kHeader + "C5204500N00830250ETAKEOFF\r\n"
                                          "C5210000N00900000ESTART\r\n"
                                          "C5230000S01000000WTURN\r\n"
                                          "C5200000N00930000EFINISH\r\n"
                                          "C5204500N00830250ELANDING\r\n";

TEST(LxDeclaration, HeaderFieldsArePaddedWithBlanks) {
    const Built none = Build(kHeader);
    EXPECT_EQ(Field(none.image, kPilot, 19), std::string(18, ' ') + '\0');
    EXPECT_EQ(Field(none.image, kGliderType, 12), std::string(11, ' ') + '\0');
    EXPECT_EQ(Field(none.image, kGliderId, 8), std::string(7, ' ') + '\0');
    EXPECT_EQ(Field(none.image, kCompetitionId, 4), std::string(3, ' ') + '\0');
    // Index 7 is stored even when no class is given; the class block is then nine zeros, not
    // blanks like the other fields.
    EXPECT_EQ(none.image[kClassIndex], 7);
    EXPECT_EQ(none.classBlock, std::vector<std::uint8_t>(9, 0));

    const Built jan = Build("HFPLTPILOT:Jan\r\nHFGTYGLIDERTYPE:  ASW 28-18 long name \r\n"
                            "HFGIDGLIDERID:D-1234\r\nHFCIDCOMPETITIONID:XY\r\n"
                            "HFCCLCOMPETITIONCLASS:Club\r\nHFXXXIGNORED:x\r\n" +
                            kHeader);
    EXPECT_EQ(Field(jan.image, kPilot, 19), "Jan" + std::string(15, ' ') + '\0');
    // Leading blanks are dropped before the text is cut to 11 characters, so the cut falls after
    // the "l" of "long".
    EXPECT_EQ(Field(jan.image, kGliderType, 12), std::string("ASW 28-18 l") + '\0');
    EXPECT_EQ(Field(jan.image, kGliderId, 8), std::string("D-1234 ") + '\0');
    EXPECT_EQ(Field(jan.image, kCompetitionId, 4), std::string("XY ") + '\0');
    EXPECT_EQ(Field(jan.classBlock, 0, 9), std::string("Club    ") + '\0');
    EXPECT_EQ(jan.image[kClassIndex], 7); // the class always goes by the class block
    EXPECT_TRUE(DeclarationUsesClassBlock(jan.image));

    // A header line without a colon gives an empty (blank) field.
    const Built noColon = Build("HFPLTPILOT Jan\r\n");
    EXPECT_EQ(Field(noColon.image, kPilot, 19), std::string(18, ' ') + '\0');
}

TEST(LxDeclaration, FivePointsOfATask) {
    const Built b = Build(kFivePoints);
    const std::uint8_t* p = b.image.data();
    EXPECT_EQ(p[kCount], 5);
    // The first point gets kind 3, the last kind 2 and those between kind 1; unused entries stay
    // 0.
    EXPECT_EQ(std::vector<std::uint8_t>(p + kKinds, p + kKinds + 12),
              (std::vector<std::uint8_t>{3, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
    // Coordinates are in thousandths of a minute: 5204500N is 52 degrees and 4.500 minutes, so 52
    // * 60000 + 4500.
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLats), 52 * 60000 + 4500);
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLons), 8 * 60000 + 30250);
    // Entries are 4 bytes wide, so + 8 is the third point, the one in the south and west.
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLats + 8), -(52 * 60000 + 30000));
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLons + 8), -(10 * 60000));
    // Point names are filled up with zeros, unlike the blanks of the header fields.
    EXPECT_EQ(Field(b.image, kNames + 9, 9), std::string("START") + std::string(4, '\0'));
    // The C header: dates, time as seconds, task number.
    EXPECT_EQ(p[kTask + 5], 5);
    EXPECT_EQ(p[kTask + 6], 11);
    EXPECT_EQ(p[kTask + 7], 4);
    EXPECT_EQ(codec::GetBe<std::uint32_t>(p + kTask + 1), 12u * 3600 + 30 * 60);
    EXPECT_EQ(p[kTask + 8], 6);
    EXPECT_EQ(codec::GetBe<std::uint16_t>(p + kTask + 11), 1);
}

TEST(LxDeclaration, NamelessTakeoffAndLandingAreStartAndFinish) {
    // An outer point without a name takes both name and position from its inner neighbour: the
    // first from START, the fourth from FINISH. The zero coordinates in the text must not reach
    // the image.
    const Built b = Build(kHeader + "C0000000N00000000E\r\n"
                                    "C5210000N00900000ESTART\r\n"
                                    "C5200000N00930000EFINISH\r\n"
                                    "C0000000N00000000E\r\n");
    const std::uint8_t* p = b.image.data();
    EXPECT_EQ(Field(b.image, kNames, 9), std::string("START") + std::string(4, '\0'));
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLats), 52 * 60000 + 10000);
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLons), 9 * 60000);
    EXPECT_EQ(Field(b.image, kNames + 27, 9), std::string("FINISH") + std::string(3, '\0'));
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLats + 12), 52 * 60000);
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLons + 12), 9 * 60000 + 30000);
}

TEST(LxDeclaration, OddPointLines) {
    // An unknown hemisphere gives 0; a long name is cut to 8 bytes; a short line has no name.
    const Built b = Build(kHeader + "C5210000X00900000QLONGERNAME\r\n"
                                    "C52\r\n");
    const std::uint8_t* p = b.image.data();
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLats), 0);
    EXPECT_EQ(codec::GetBe<std::int32_t>(p + kLons), 0);
    EXPECT_EQ(Field(b.image, kNames, 9), std::string("LONGERNA") + '\0');
    // The count comes from the point lines, not from the 05 in the header, and even the line
    // holding only "C52" counts.
    EXPECT_EQ(p[kCount], 2);
}

TEST(LxDeclaration, MoreThanTwelvePointsAreRefused) {
    std::string text = kHeader;
    for (int i = 0; i < 12; ++i) {
        text += "C5210000N00900000EP" + std::to_string(i) + "\r\n";
    }
    std::vector<std::uint8_t> image, classBlock;
    ASSERT_EQ(DeclarationImage(text, image, classBlock), 0);
    EXPECT_EQ(image[kCount], 12);
    EXPECT_EQ(image[kKinds + 11], 2);

    // Both vectors still hold the valid twelve-point result, so the checks below prove that a
    // refusal empties them and leaves no stale image to be sent.
    text += "C5210000N00900000EP12\r\n";
    EXPECT_EQ(DeclarationImage(text, image, classBlock), kTooManyPoints);
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(classBlock.empty());
}

std::vector<std::uint8_t> ImageWithClass(std::uint8_t index) {
    std::vector<std::uint8_t> image(kDeclarationSize, 0);
    image[kClassIndex] = index;
    return image;
}

TEST(LxDeclaration, ClassNames) {
    const std::vector<std::uint8_t> userClass = {'C', 'l', 'u', 'b', 0, 0, 0, 0, 0};
    struct {
        std::uint8_t index;
        std::vector<std::uint8_t> classBlock;
        const char* line;
    } cases[] = {
        {0, {}, "HFCCLCOMPETITIONCLASS:STANDARD\r\n"},
        {2, userClass, "HFCCLCOMPETITIONCLASS:OPEN\r\n"},
        {6, {}, "HFCCLCOMPETITIONCLASS:MOTOR_GL\r\n"},
        {7, userClass, "HFCCLCOMPETITIONCLASS:Club\r\n"},
        {7, {}, "HFCCLCOMPETITIONCLASS:\r\n"}, // the block was not read
        {7, std::vector<std::uint8_t>(9, 'X'), "HFCCLCOMPETITIONCLASS:XXXXXXXXX\r\n"}, // no zero
        {8, userClass, "HFCCLCOMPETITIONCLASS:\r\n"},
        {255, {}, "HFCCLCOMPETITIONCLASS:\r\n"},
    };
    // Indexes 0 to 6 give fixed names and ignore the class block, 7 takes the block's text, and
    // anything higher gives an empty name.
    for (const auto& c : cases) {
        std::string text;
        ASSERT_TRUE(DeclarationText(ImageWithClass(c.index), c.classBlock, text));
        EXPECT_NE(text.find(c.line), std::string::npos) << int(c.index) << "\n" << text;
        EXPECT_EQ(DeclarationUsesClassBlock(ImageWithClass(c.index)), c.index == 7);
    }
    std::string text = "unchanged";
    EXPECT_FALSE(DeclarationText(std::vector<std::uint8_t>(348, 0), {}, text));
    // Filled with 7 so that the class index byte itself would say yes; only the size, one byte
    // short, makes the answer false.
    EXPECT_FALSE(DeclarationUsesClassBlock(std::vector<std::uint8_t>(348, 7)));
    EXPECT_EQ(text, "unchanged");
}

TEST(LxDeclaration, ReadTextsStayInTheirFields) {
    // Filling with a nonzero letter leaves no text field a terminator, so a read that relied on
    // one would run into the next field.
    std::vector<std::uint8_t> image(kDeclarationSize, 'A');
    image[kClassIndex] = 1;
    image[kPilot + 3] = '\r';
    image[kPilot + 4] = '\n';
    image[kTask + 13] = 0xFF; // -1 points
    // Only the fourth kind is nonzero, and only that point is written: the point lines follow the
    // kinds, not the count of -1.
    for (std::size_t i = 0; i < 12; ++i) {
        image[kKinds + i] = i == 3 ? 1 : 0;
    }
    // The most negative latitude the field can hold.
    codec::PutBe<std::int32_t>(&image[kLats + 12], INT32_MIN);
    // INT32_MIN has no positive counterpart in 32 bits, so its magnitude needs a wider type.
    // 2147483648 / 60000 is 35791 degrees with 23648 left, hence 3579123648S; the longitude, one
    // less in magnitude, ends in 647.
    codec::PutBe<std::int32_t>(&image[kLons + 12], INT32_MAX);
    std::string text;
    ASSERT_TRUE(DeclarationText(image, {}, text));
    // The CR and LF inside the pilot field become two blanks, so 3 + 2 + 14 characters fill its 19
    // bytes and no line is broken.
    EXPECT_NE(text.find("HFPLTPILOT:AAA  " + std::string(14, 'A') + "\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("HFGTYGLIDERTYPE:" + std::string(12, 'A') + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("HFCIDCOMPETITIONID:AAAA\r\n"), std::string::npos);
    EXPECT_NE(text.find("HFCCLCOMPETITIONCLASS:15-METER\r\n"), std::string::npos);
    EXPECT_NE(text.find("C3579123648S3579123647E" + std::string(9, 'A') + "\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("-1\r\n"), std::string::npos); // the point count is signed
    // Every line ends with CR LF and holds no other control character.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // At the last character, i + 1 equals the size, where a string yields a zero, so a
            // lone CR at the end fails here without reading outside the text.
            ASSERT_EQ(text[i + 1], '\n');
            ++lines;
            ++i;
        } else {
            ASSERT_GE(static_cast<unsigned char>(text[i]), 0x20);
        }
    }
    // Five H lines, the C header and the single point.
    EXPECT_EQ(lines, 7u);
}

TEST(LxDeclaration, TextImageTextRoundTrip) {
    // The fields are already padded to full width, because the blanks stored in the image come
    // back as part of the text.
    const std::string text = "HFPLTPILOT:Jan Nowak         \r\n"
                             "HFGTYGLIDERTYPE:LS-8       \r\n"
                             "HFGIDGLIDERID:D-1234 \r\n"
                             "HFCIDCOMPETITIONID:XY \r\n"
                             "HFCCLCOMPETITIONCLASS:CLUB    \r\n" +
                             kFivePoints;
    const Built b = Build(text);
    EXPECT_EQ(Read(b), text);
    // The same text also when the lines end with CR alone.
    std::string crOnly = text;
    std::erase(crOnly, '\n');
    EXPECT_EQ(Read(Build(crOnly)), text);
}

} // namespace
