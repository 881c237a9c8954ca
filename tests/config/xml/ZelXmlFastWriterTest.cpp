// ctest-labels: locale
#include "config/xml/ZelXmlFastWriter.h"
#include "XmlTestSupport.h"
#include "config/xml/ZelXmlDoc.h"
#include "config/xml/ZelXmlDomReader.h"
#include "navdata/task/ObsZone.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"
#include "support/Xmllint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Text with everything a user could type into a name or description, and worse.
std::wstring Nasty() {
    std::wstring text = L"Caf\u00E9 & <Bar> \"quoted\" 'single' ]]> tab\there\r\nline2\rcr";
    text += static_cast<wchar_t>(0x1F6EB);                                      // one character
    text += {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};       // a UTF-16 pair
    text += {L'\x01', L'\x08', L'\x0B', L'\x0C', L'\x1F', L'\0', L'x'};         // no XML chars
    text += {static_cast<wchar_t>(0xFFFE), static_cast<wchar_t>(0xDC00), L'y'}; // nor these
    return text;
}

// What Nasty() reads back as: the characters XML cannot hold are gone.
std::wstring NastyRead() {
    std::wstring text = L"Caf\u00E9 & <Bar> \"quoted\" 'single' ]]> tab\there\r\nline2\rcr";
    text += static_cast<wchar_t>(0x1F6EB);
    text += static_cast<wchar_t>(0x1F600);
    return text + L"xy";
}

} // namespace

TEST(ZelXmlFastWriter, WritesIndentedUtf8Text) {
    test::TempDir dir;
    CZelXmlFastWriter writer(L"WpSaveXml");
    ASSERT_TRUE(writer.Open(test::WidePathText(dir / "r.xml"), L"R"));
    EXPECT_TRUE(writer.WriteTextElement(L"A", L"text"));
    EXPECT_TRUE(writer.BeginElement(L"B"));
    EXPECT_TRUE(writer.BeginElement(L"C"));
    EXPECT_TRUE(writer.EndElement());
    EXPECT_EQ(writer.GetClosedName(), L"C");
    EXPECT_EQ(writer.GetClosedFlag(), 0);
    EXPECT_TRUE(writer.EndElement());
    EXPECT_EQ(writer.GetClosedFlag(), CZelXmlWriter::kHasChildren);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadFileBytes(dir / "r.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                  "<R>\r\n"
                                                  "\t<A>text</A>\r\n"
                                                  "\t<B>\r\n"
                                                  "\t\t<C></C>\r\n"
                                                  "\t</B>\r\n"
                                                  "</R>\r\n");
    EXPECT_EQ(test::XmllintComplaints(dir / "r.xml"), "");
}

TEST(ZelXmlFastWriter, ValuesAndAttributes) {
    CZelXmlFastWriter writer;
    ASSERT_TRUE(writer.OpenMemory(L"Points"));
    EXPECT_TRUE(writer.BeginElement(L"Waypoint"));
    EXPECT_TRUE(writer.WriteIntAttribute(L"nr", 1));
    EXPECT_TRUE(writer.WriteDoubleAttribute(L"a1", 45.5));
    EXPECT_TRUE(writer.WriteBoolAttribute(L"lineOnly", true));
    EXPECT_FALSE(writer.WriteIntAttribute(L"nr", 2));       // once per name
    EXPECT_FALSE(writer.WriteAttribute(L"bad name", L"x")); // no XML name
    EXPECT_TRUE(writer.WriteIntElement(L"elev", -12));
    EXPECT_TRUE(writer.WriteDoubleElement(L"rwdir", 1.5707963267948966));
    EXPECT_TRUE(writer.WriteBoolElement(L"flag", false));
    EXPECT_FALSE(writer.WriteAttribute(L"late", L"x")); // the start tag is closed
    EXPECT_FALSE(writer.WriteText(L"late"));            // so is any text
    EXPECT_FALSE(writer.BeginElement(L"1st"));          // no XML name: nothing written
    EXPECT_FALSE(writer.WriteDoubleElement(L"nan", std::nan("")));
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0xFE, 1};
    EXPECT_TRUE(writer.WriteBinaryElement(L"blob", bytes, sizeof bytes));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(writer.GetText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<Points>\r\n"
              "\t<Waypoint nr=\"1\" a1=\"45.5\" lineOnly=\"-1\">\r\n"
              "\t\t<elev>-12</elev>\r\n"
              "\t\t<rwdir>1.5707963267949</rwdir>\r\n"
              "\t\t<flag>0</flag>\r\n"
              "\t\t<blob xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"bin.base64\">"
              "///+AQ==</blob>\r\n"
              "\t</Waypoint>\r\n"
              "</Points>\r\n");

    CZelXmlDoc doc;
    ASSERT_TRUE(doc.LoadBuffer(writer.GetText()));
    XmlNode wp;
    ASSERT_TRUE(doc.FindChild(doc.GetRoot(), L"Waypoint", wp));
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(doc.GetChildBinary(wp, L"blob", back));
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes, bytes + sizeof bytes));
}

TEST(ZelXmlFastWriter, EndingWithNothingOpenFails) {
    CZelXmlFastWriter writer;
    EXPECT_FALSE(writer.EndElement());
    EXPECT_EQ(writer.GetClosedFlag(), 1);
    EXPECT_EQ(writer.GetClosedName(), L"");
    EXPECT_FALSE(writer.BeginElement(L"A")); // not open
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.Open(L"", L"R"));
    ASSERT_TRUE(writer.OpenMemory(L"R"));
    EXPECT_TRUE(writer.EndElement());
    EXPECT_FALSE(writer.EndElement());
    EXPECT_EQ(writer.GetClosedFlag(), 1);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(writer.GetText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R></R>\r\n");
}

TEST(ZelXmlFastWriter, AnyTextReadsBackUnchangedAndPassesXmllint) {
    test::TempDir dir;
    CZelXmlFastWriter writer;
    ASSERT_TRUE(writer.Open(test::WidePathText(dir / "wp.xml"), L"Points"));
    EXPECT_TRUE(writer.BeginElement(L"Waypoint"));
    EXPECT_TRUE(writer.WriteAttribute(L"desc", Nasty()));
    EXPECT_TRUE(writer.WriteTextElement(L"name", L"A&B <Alps>"));
    EXPECT_TRUE(writer.WriteTextElement(L"desc", Nasty()));
    EXPECT_TRUE(writer.WriteTextElement(L"\u00E9t\u00E9", L"named in Unicode"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(test::XmllintComplaints(dir / "wp.xml"), "");
    const std::string bytes = test::ReadFileBytes(dir / "wp.xml");
    // Outside the basic plane: four-byte sequences only, never encoded surrogates (ED A0..BF).
    EXPECT_NE(bytes.find("\xF0\x9F\x9B\xAB\xF0\x9F\x98\x80"), std::string::npos);
    EXPECT_EQ(bytes.find("\xED\xA0"), std::string::npos);
    EXPECT_EQ(bytes.find("\xED\xB0"), std::string::npos);

    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Load(test::WidePathText(dir / "wp.xml")));
    XmlNode wp;
    ASSERT_TRUE(doc.FindChild(doc.GetRoot(), L"Waypoint", wp));
    EXPECT_EQ(doc.GetChildText(wp, L"name", L""), L"A&B <Alps>");
    EXPECT_EQ(doc.GetChildText(wp, L"desc", L""), NastyRead());
    std::wstring attribute;
    EXPECT_TRUE(doc.GetAttribute(wp, L"desc", attribute));
    EXPECT_EQ(attribute, NastyRead());
    EXPECT_EQ(doc.GetChildText(wp, L"\u00E9t\u00E9", L""), L"named in Unicode");
}

TEST(ZelXmlFastWriter, AFailedOrUnfinishedSaveLeavesThePreviousFile) {
    test::TempDir dir;
    const std::filesystem::path target = dir / "wp.xml";
    test::WriteFileBytes(target, "<Points>old</Points>");
    {
        CZelXmlFastWriter unfinished; // destroyed without Close
        ASSERT_TRUE(unfinished.Open(test::WidePathText(target), L"Points"));
        EXPECT_TRUE(unfinished.WriteTextElement(L"A", L"new"));
    }
    EXPECT_EQ(test::ReadFileBytes(target), "<Points>old</Points>");

    // The file system refuses after 64 KiB (a full card): Close reports it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CZelXmlFastWriter writer;
        bool ok = writer.Open(test::WidePathText(target), L"Points");
        for (int i = 0; ok && i < 100000; ++i) {
            ok = writer.WriteTextElement(L"Waypoint", L"a fairly long waypoint description");
        }
        ::_exit(ok && !writer.Close() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFileBytes(target), "<Points>old</Points>");
    EXPECT_TRUE(test::TempNames(dir.path()).empty());
}

TEST(ZelXmlFastWriter, ZonesWriteAndReadTheirAttributesThroughTheLayer) {
    CObsZone zone;
    zone.style = CObsZone::kStyleSymmetric;
    zone.line = true;
    zone.r1 = 500;
    zone.a1 = std::numbers::pi / 4;
    zone.lat = 47.5 * std::numbers::pi / 180;
    zone.lon = 11.25 * std::numbers::pi / 180;
    CZelXmlFastWriter writer;
    ASSERT_TRUE(writer.OpenMemory(L"Turnpoint"));
    ASSERT_TRUE(writer.BeginElement(L"Zone"));
    EXPECT_TRUE(zone.WriteXml(writer)); // the writer is the open element's attribute writer
    EXPECT_TRUE(writer.Close());

    CZelXmlDoc doc;
    ASSERT_TRUE(doc.LoadBuffer(writer.GetText()));
    CZelXmlDomReader reader;
    reader.SetDoc(&doc);
    XmlNode element;
    ASSERT_TRUE(doc.FindChild(doc.GetRoot(), L"Zone", element));
    reader.SetNode(element);
    CObsZone back;
    EXPECT_TRUE(back.ReadXml(&reader)); // and the reader its current element's
    EXPECT_EQ(back.style, CObsZone::kStyleSymmetric);
    EXPECT_TRUE(back.line);
    EXPECT_EQ(back.r1, 500);
    EXPECT_NEAR(back.a1, zone.a1, 1e-12);
    EXPECT_NEAR(back.lat, zone.lat, 1e-12);
    EXPECT_NEAR(back.lon, zone.lon, 1e-12);
    EXPECT_TRUE(zone.IsEqual(back));
}
