#include "config/xml/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(XmlText, NamesFollowXml) {
    for (const wchar_t* name : {L"CONFIG", L"a", L"_x", L"dt:dt", L"xmlns:dt", L"ITEM0", L"a-b.c",
                                L"\u00C4rger", L"MapSym001"}) {
        EXPECT_TRUE(xml::IsXmlName(name)) << name;
    }
    for (const wchar_t* name :
         {L"", L"0ITEM", L"-a", L"a b", L"a<b", L"a&", L"a\"", L"a=b", L"a\tb", L"\u00D7x"}) {
        EXPECT_FALSE(xml::IsXmlName(name)) << name;
    }
}

TEST(XmlText, EscapesWhatXmlReservesAndDropsWhatItCannotHold) {
    const std::wstring raw = std::wstring(L"a&b<c>d\"e\r\nf\tg") + L'\x01' + L'\x0B' +
                             static_cast<wchar_t>(0xFFFE) + static_cast<wchar_t>(0xD800) + L"h";
    EXPECT_EQ(xml::EscapeXmlText(raw), L"a&amp;b&lt;c&gt;d\"e&#13;\nf\tgh");
    EXPECT_EQ(xml::EscapeXmlAttribute(raw), L"a&amp;b&lt;c&gt;d&quot;e&#13;&#10;f&#9;gh");
    EXPECT_EQ(xml::CleanXmlText(raw), L"a&b<c>d\"e\r\nf\tgh");
    // A surrogate pair stays, as its one character.
    const std::wstring pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    EXPECT_EQ(xml::CleanXmlText(pair), std::wstring(1, static_cast<wchar_t>(0x1F600)));
}

TEST(XmlText, Base64OfBinaryElements) {
    const struct {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"", L""},        {"a", L"YQ=="},            // one byte: two "="
        {"ab", L"YWI="},                             // two bytes: one "="
        {"abc", L"YWJj"}, {"\xff\xff\xfe", L"///+"}, // the usual alphabet, "+" and "/"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml::Base64Encode(c.bytes.data(), c.bytes.size()), c.text);
        std::vector<std::uint8_t> back;
        EXPECT_TRUE(xml::Base64Decode(c.text, back));
        EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
    }
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(xml::Base64Decode(L"\r\n\tYW Jj\r\n", back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "abc");
    EXPECT_FALSE(xml::Base64Decode(L"**8=", back));
    EXPECT_FALSE(xml::Base64Decode(L"YW&j", back));
}
