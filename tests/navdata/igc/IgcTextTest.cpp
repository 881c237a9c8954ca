#include "navdata/igc/IgcText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Recorder texts on their way into IGC lines and driver texts: nothing a recorder stores may
// break a line or pass for a record's own marks.

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(IgcText, CleanTextBlanksWhatWouldBreakALine) {
    const struct {
        std::string in;
        std::string reserved;
        std::string out;
    } cases[] = {
        {"Jane Doe", std::string(kIgcReservedChars), "Jane Doe"},
        {"A\r\nB\tC", std::string(kIgcReservedChars), "A  B C"},
        {"\x7F\x80\xE9z", std::string(kIgcReservedChars), "   z"},
        {"$GP*x!\\^~", std::string(kIgcReservedChars), " GP x    "},
        {"a,b", std::string(kIgcReservedChars), "a,b"},
        {"a,b", std::string(kIgcReservedCharsAndComma), "a b"},
        {"", std::string(kIgcReservedChars), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(IgcCleanText(c.in, c.reserved), c.out);
    }
}

TEST(IgcText, FieldsEndAtTheirFirstZeroOrTheirSize) {
    EXPECT_EQ(IgcCleanField(Bytes(std::string("PILOT\0junk", 10))), "PILOT");
    // A field the recorder filled to its last byte has no terminator: its size bounds it.
    EXPECT_EQ(IgcCleanField(Bytes("ABCDEFGH")), "ABCDEFGH");
    EXPECT_EQ(IgcCleanField(Bytes(std::string("a\x01$\0", 4))), "a  ");
    EXPECT_EQ(IgcCleanField({}), "");
}

TEST(IgcText, RecorderFieldsKeepTheirCodePageButNoControlCharacters) {
    EXPECT_EQ(RecorderFieldText(Bytes(std::string("M\xFCller\r\n\0x", 10))), "M\xFCller  ");
    EXPECT_EQ(RecorderFieldText(Bytes("$*,")), "$*,");
    EXPECT_EQ(RecorderFieldText(Bytes("\x7F")), " ");
}

} // namespace
