#include "config/xml/ZelXmlDomWriter.h"
#include "XmlTestSupport.h"
#include "config/xml/ZelXmlDoc.h"
#include "support/TempDir.h"
#include "support/Xmllint.h"

#include <gtest/gtest.h>

#include <string>

TEST(ZelXmlDomWriter, WritesTheSameLayoutThroughADocument) {
    test::TempDir dir;
    CZelXmlDomWriter writer;
    ASSERT_TRUE(writer.Open(test::WidePathText(dir / "r.xml"), L"R"));
    EXPECT_TRUE(writer.WriteTextElement(L"A", L"text"));
    EXPECT_TRUE(writer.BeginElement(L"B"));
    EXPECT_TRUE(writer.WriteIntAttribute(L"nr", 2));
    EXPECT_TRUE(writer.BeginElement(L"C"));
    EXPECT_TRUE(writer.EndElement());
    EXPECT_TRUE(writer.EndElement());
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadFileBytes(dir / "r.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<R>\r\n\t<A>text</A>\r\n\t<B nr=\"2\">\r\n\t\t<C/>\r\n\t</B>\r\n</R>");
    EXPECT_EQ(test::XmllintComplaints(dir / "r.xml"), "");
    EXPECT_FALSE(writer.EndElement());
    EXPECT_EQ(writer.GetClosedFlag(), 1);
}

TEST(ZelXmlDomWriter, AnyTextPassesXmllintAndReadsBack) {
    std::wstring nasty = L"A&B <C> \"q\" 'a' \t tab \r\n";
    nasty += static_cast<wchar_t>(0x1F600);
    nasty += {L'\x01', L'\x1F', static_cast<wchar_t>(0xFFFF), static_cast<wchar_t>(0xD800), L'z'};
    const std::uint8_t bytes[] = {0, 1, 2, 0xFF};
    test::TempDir dir;
    CZelXmlDomWriter writer;
    ASSERT_TRUE(writer.Open(test::WidePathText(dir / "n.xml"), L"Points"));
    EXPECT_TRUE(writer.BeginElement(L"Waypoint"));
    EXPECT_TRUE(writer.WriteAttribute(L"desc", nasty));
    EXPECT_TRUE(writer.WriteTextElement(L"name", nasty));
    EXPECT_TRUE(writer.WriteBinaryElement(L"blob", bytes, sizeof bytes));
    EXPECT_FALSE(writer.BeginElement(L"no name"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(test::XmllintComplaints(dir / "n.xml"), "");
    const std::string saved = test::ReadFileBytes(dir / "n.xml");
    EXPECT_NE(saved.find("\xF0\x9F\x98\x80"), std::string::npos);

    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Load(test::WidePathText(dir / "n.xml")));
    XmlNode wp;
    ASSERT_TRUE(doc.FindChild(doc.GetRoot(), L"Waypoint", wp));
    std::wstring clean = L"A&B <C> \"q\" 'a' \t tab \r\n";
    clean += static_cast<wchar_t>(0x1F600);
    clean += L'z';
    std::wstring attribute;
    EXPECT_TRUE(doc.GetAttribute(wp, L"desc", attribute));
    EXPECT_EQ(attribute, clean);
    // A bare CR LF in element text reads back as LF (the document writes text as it stands).
    std::wstring text = clean;
    text.erase(text.find(L'\r'), 1);
    EXPECT_EQ(doc.GetChildText(wp, L"name", L""), text);
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(doc.GetChildBinary(wp, L"blob", back));
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes, bytes + sizeof bytes));
}

TEST(ZelXmlDomWriter, NetworkAddressesCannotBeWritten) {
    CZelXmlDomWriter writer;
    ASSERT_TRUE(writer.Open(L"http://127.0.0.1:1/p.xml", L"CONFIG"));
    EXPECT_FALSE(writer.Close());
}
