// ctest-labels: locale
#include "config/xml/ZelXmlDoc.h"
#include "XmlTestSupport.h"
#include "config/xml/XmlDocMessages.h"
#include "core/base/Installed.h"
#include "support/KilledSave.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Catches the messages the document shows, instead of the program's message boxes.
class CaughtMessages : public XmlDocMessages {
public:
    void ShowError(std::wstring_view text) override { shown.emplace_back(text); }
    std::vector<std::wstring> shown;
};

class ZelXmlDocTest : public testing::Test {
protected:
    CaughtMessages m_caught;
    ScopedInstall<XmlDocMessages> m_install{m_caught};
    std::vector<std::wstring>& m_messages = m_caught.shown;
    test::TempDir m_dir;
};

} // namespace

TEST_F(ZelXmlDocTest, BuildsIndentedDocumentsAndSavesThem) {
    CZelXmlDoc doc(L"Doc");
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_EQ(doc.GetDepth(), -1);
    ASSERT_TRUE(doc.Create(L"R"));
    EXPECT_EQ(doc.GetRootName(), L"R");
    XmlNode a, b, c;
    ASSERT_TRUE(doc.BeginChildElement(doc.GetRoot(), L"A", a));
    EXPECT_EQ(doc.GetDepth(), 1);
    XmlNode text;
    ASSERT_TRUE(doc.CreateChild(a, XmlNodeType::Text, {}, text));
    ASSERT_TRUE(doc.SetNodeValue(text, L"x & y", false));
    ASSERT_TRUE(doc.EndChildElement(a, false));
    ASSERT_TRUE(doc.BeginChildElement(doc.GetRoot(), L"B", b));
    ASSERT_TRUE(doc.BeginChildElement(b, L"C", c));
    ASSERT_TRUE(doc.EndChildElement(c, false));
    ASSERT_TRUE(doc.EndChildElement(b, true));
    ASSERT_TRUE(doc.EndChildElement(doc.GetRoot(), true));
    EXPECT_EQ(doc.GetDepth(), -1);
    ASSERT_TRUE(doc.Save(test::WidePathText(m_dir / "r.xml")));
    EXPECT_EQ(test::ReadFileBytes(m_dir / "r.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<R>\r\n\t<A>x &amp; y</A>\r\n\t<B>\r\n\t\t<C/>\r\n\t</B>\r\n</R>");
    EXPECT_TRUE(m_messages.empty());

    CZelXmlDoc back;
    ASSERT_TRUE(back.Load(test::WidePathText(m_dir / "r.xml")));
    EXPECT_EQ(back.GetRootName(), L"R");
    EXPECT_EQ(back.GetChildText(back.GetRoot(), L"A", L"none"), L"x & y");
    XmlNode found;
    EXPECT_TRUE(back.FindChild(back.GetRoot(), L"B", found));
    EXPECT_FALSE(back.FindChild(back.GetRoot(), L"b", found)); // names match exactly
    EXPECT_FALSE(back.FindChild(back.GetRoot(), L"C", found)); // children only
}

TEST_F(ZelXmlDocTest, ValuesUseEnglishConventionsWhateverTheLocale) {
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Create(L"CONFIG"));
    XmlNode section;
    ASSERT_TRUE(doc.BeginChildElement(doc.GetRoot(), L"SYSTEM", section));
    EXPECT_TRUE(doc.AddChildIntElement(section, L"PAGE", 3));
    EXPECT_TRUE(doc.AddChildBoolElement(section, L"ON", true));
    EXPECT_TRUE(doc.AddChildBoolElement(section, L"OFF", false));
    EXPECT_TRUE(doc.AddChildDoubleElement(section, L"HALF", 0.5));
    EXPECT_TRUE(doc.AddChildDoubleElement(section, L"BIG", 1.5e20));
    EXPECT_TRUE(doc.AddChildTextElement(section, L"NAME", L"K\u00F6ln <Nord>"));
    EXPECT_TRUE(doc.AddChildTextElement(section, L"EMPTY", L""));
    EXPECT_FALSE(doc.AddChildDoubleElement(section, L"NAN", std::nan("")));
    ASSERT_TRUE(doc.EndChildElement(section, true));
    ASSERT_TRUE(doc.Save(test::WidePathText(m_dir / "p.xml")));
    const std::string saved = test::ReadFileBytes(m_dir / "p.xml");
    EXPECT_NE(saved.find("<PAGE>3</PAGE>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<ON>-1</ON>"), std::string::npos);
    EXPECT_NE(saved.find("<OFF>0</OFF>"), std::string::npos);
    EXPECT_NE(saved.find("<HALF>0.5</HALF>"), std::string::npos);
    EXPECT_NE(saved.find("<NAME>K\xC3\xB6ln &lt;Nord&gt;</NAME>"), std::string::npos);

    CZelXmlDoc back;
    ASSERT_TRUE(back.Load(test::WidePathText(m_dir / "p.xml")));
    XmlNode sys;
    ASSERT_TRUE(back.FindChild(back.GetRoot(), L"SYSTEM", sys));
    EXPECT_EQ(back.GetChildInt(sys, L"PAGE", 0), 3);
    EXPECT_TRUE(back.GetChildBool(sys, L"ON", false));
    EXPECT_FALSE(back.GetChildBool(sys, L"OFF", true));
    EXPECT_EQ(back.GetChildDouble(sys, L"HALF", 0.0), 0.5);
    EXPECT_EQ(back.GetChildDouble(sys, L"BIG", 0.0), 1.5e20);
    EXPECT_EQ(back.GetChildText(sys, L"NAME", L""), L"K\u00F6ln <Nord>");
    // An empty text reads back as missing; so does a child that is not there or not a number.
    EXPECT_EQ(back.GetChildText(sys, L"EMPTY", L"def"), L"def");
    EXPECT_EQ(back.GetChildInt(sys, L"MISSING", 7), 7);
    EXPECT_EQ(back.GetChildInt(sys, L"NAME", 7), 7);
    EXPECT_EQ(back.GetChildDouble(sys, L"NAME", 2.5), 2.5);
}

TEST_F(ZelXmlDocTest, HandEditedValuesRead) {
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.LoadBuffer("<CONFIG><S><T>True</T><ONE>1</ONE><F>false</F><D> 2.25 </D>"
                               "<C><![CDATA[a<b]]></C><W>   </W><E><X>1</X></E></S></CONFIG>"));
    XmlNode s;
    ASSERT_TRUE(doc.FindChild(doc.GetRoot(), L"S", s));
    EXPECT_TRUE(doc.GetChildBool(s, L"T", false));
    EXPECT_TRUE(doc.GetChildBool(s, L"ONE", false));
    EXPECT_FALSE(doc.GetChildBool(s, L"F", true));
    EXPECT_EQ(doc.GetChildDouble(s, L"D", 0.0), 2.25);
    EXPECT_EQ(doc.GetChildText(s, L"C", L""), L"a<b");
    EXPECT_EQ(doc.GetChildText(s, L"W", L"blank"), L"blank"); // blank-only text is not kept
    EXPECT_EQ(doc.GetChildText(s, L"E", L"elem"), L"elem");   // an element is no text
}

TEST_F(ZelXmlDocTest, AttributesAreSetReplacedAndConverted) {
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Create(L"CONFIG"));
    XmlNode key;
    ASSERT_TRUE(doc.AddChildElement(doc.GetRoot(), L"FONT", key));
    EXPECT_TRUE(doc.SetChildText(key, L"Tahoma"));
    EXPECT_TRUE(doc.SetAttributeInt(key, L"hgt", -12));
    EXPECT_TRUE(doc.SetAttributeInt(key, L"hgt", 14)); // replaces
    EXPECT_TRUE(doc.SetAttributeUInt(key, L"clr", 0xFFEEDDCCu));
    EXPECT_TRUE(doc.SetAttributeDouble(key, L"zoom", 0.25));
    EXPECT_TRUE(doc.SetAttributeBool(key, L"SingleLine", true));
    EXPECT_TRUE(doc.SetAttribute(key, L"Text", L"a\"b'c\r\nd\te&<>"));
    EXPECT_FALSE(doc.SetAttribute(key, L"bad name", L"x"));
    EXPECT_FALSE(doc.SetAttribute(XmlNode(), L"x", L"x"));
    ASSERT_TRUE(doc.Save(test::WidePathText(m_dir / "a.xml")));

    CZelXmlDoc back;
    ASSERT_TRUE(back.Load(test::WidePathText(m_dir / "a.xml")));
    XmlNode font;
    ASSERT_TRUE(back.FindChild(back.GetRoot(), L"FONT", font));
    std::int32_t hgt = 0;
    std::uint32_t clr = 0;
    double zoom = 0.0;
    bool single = false;
    std::wstring text;
    EXPECT_TRUE(back.GetAttribute(font, L"hgt", hgt));
    EXPECT_EQ(hgt, 14);
    EXPECT_TRUE(back.GetAttribute(font, L"clr", clr));
    EXPECT_EQ(clr, 0xFFEEDDCCu);
    EXPECT_TRUE(back.GetAttribute(font, L"zoom", zoom));
    EXPECT_EQ(zoom, 0.25);
    EXPECT_TRUE(back.GetAttribute(font, L"SingleLine", single));
    EXPECT_TRUE(single);
    EXPECT_TRUE(back.GetAttribute(font, L"Text", text));
    EXPECT_EQ(text, L"a\"b'c\r\nd\te&<>");
    // Missing or not convertible: false, the value stays.
    hgt = 5;
    EXPECT_FALSE(back.GetAttribute(font, L"wgt", hgt));
    EXPECT_FALSE(back.GetAttribute(font, L"Text", hgt));
    EXPECT_EQ(hgt, 5);
    EXPECT_FALSE(back.GetAttribute(font, L"Text", clr));
    EXPECT_EQ(clr, 0xFFEEDDCCu);
}

TEST_F(ZelXmlDocTest, BinaryElementsRoundTrip) {
    std::vector<std::uint8_t> table(200);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<std::uint8_t>(255 - i);
    }
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Create(L"CONFIG"));
    XmlNode section;
    ASSERT_TRUE(doc.AddChildElement(doc.GetRoot(), L"COLORS", section));
    EXPECT_TRUE(doc.AddChildBinaryElement(section, L"SCHEME", table.data(), table.size()));
    EXPECT_TRUE(doc.AddChildBinaryElement(section, L"NONE", nullptr, 0));
    EXPECT_TRUE(doc.AddChildTextElement(section, L"PLAIN", L"AAEC"));
    ASSERT_TRUE(doc.Save(test::WidePathText(m_dir / "b.xml")));
    const std::string saved = test::ReadFileBytes(m_dir / "b.xml");
    EXPECT_NE(saved.find("<SCHEME xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
                         "dt:dt=\"bin.base64\">//79"),
              std::string::npos)
        << saved;

    CZelXmlDoc back;
    ASSERT_TRUE(back.Load(test::WidePathText(m_dir / "b.xml")));
    XmlNode colors;
    ASSERT_TRUE(back.FindChild(back.GetRoot(), L"COLORS", colors));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(back.GetChildBinary(colors, L"SCHEME", bytes));
    EXPECT_EQ(bytes, table);
    EXPECT_TRUE(back.GetChildBinary(colors, L"NONE", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(back.GetChildBinary(colors, L"PLAIN", bytes)); // not marked bin.base64
    EXPECT_FALSE(back.GetChildBinary(colors, L"MISSING", bytes));
}

TEST_F(ZelXmlDocTest, NothingOutsideTheDocumentIsLoadedOrExpanded) {
    test::WriteFileBytes(m_dir / "secret.txt", "TOP-SECRET");
    const std::string external = "<?xml version=\"1.0\"?>\n"
                                 "<!DOCTYPE R [\n"
                                 "  <!ENTITY xxe SYSTEM \"file://" +
                                 (m_dir / "secret.txt").string() +
                                 "\">\n"
                                 "  <!ENTITY lol \"lol\">\n"
                                 "  <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
                                 "]>\n"
                                 "<R><A>&xxe;</A><B>&lol2;</B><C a=\"&xxe;\">&amp;&#65;</C></R>";
    test::WriteFileBytes(m_dir / "x.xml", external);
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Load(test::WidePathText(m_dir / "x.xml")));
    const std::wstring a = doc.GetChildText(doc.GetRoot(), L"A", L"");
    const std::wstring b = doc.GetChildText(doc.GetRoot(), L"B", L"");
    EXPECT_EQ(a.find(L"TOP-SECRET"), std::wstring::npos);
    EXPECT_EQ(a, L"&xxe;");
    EXPECT_EQ(b, L"&lol2;");
    XmlNode c;
    ASSERT_TRUE(doc.FindChild(doc.GetRoot(), L"C", c));
    std::wstring attr;
    EXPECT_TRUE(doc.GetAttribute(c, L"a", attr));
    EXPECT_EQ(attr.find(L"TOP-SECRET"), std::wstring::npos);
    EXPECT_EQ(doc.GetChildText(doc.GetRoot(), L"C", L""), L"&A"); // XML's own references
}

TEST_F(ZelXmlDocTest, LoadFailuresLeaveNoDocument) {
    test::WriteFileBytes(m_dir / "bad.xml", "<R><A></R>");
    test::WriteFileBytes(m_dir / "empty.xml", "");
    test::WriteFileBytes(m_dir / "noroot.xml", "<?xml version=\"1.0\"?>\n<!-- only -->\n");
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Create(L"R"));
    const struct {
        std::string file;
        int error;
    } cases[] = {{"missing.xml", ENOENT},
                 {"bad.xml", EILSEQ},
                 {"empty.xml", EILSEQ},
                 {"noroot.xml", EILSEQ}};
    for (const auto& c : cases) {
        EXPECT_FALSE(doc.Load(test::WidePathText(m_dir / c.file))) << c.file;
        EXPECT_FALSE(doc.IsOpen());
        EXPECT_FALSE(doc.GetRoot());
        EXPECT_EQ(doc.GetLastError(), c.error) << c.file;
        EXPECT_FALSE(doc.GetLastErrorText().empty());
    }
    // Every operation fails without a document.
    XmlNode node;
    std::wstring text;
    EXPECT_FALSE(doc.CreateChild(node, XmlNodeType::Element, L"A", node));
    EXPECT_FALSE(doc.FindChild(node, L"A", node));
    EXPECT_FALSE(doc.GetNodeValue(node, text));
    EXPECT_EQ(doc.GetChildInt(node, L"A", 4), 4);
    EXPECT_EQ(doc.GetRootName(), L"");
}

TEST_F(ZelXmlDocTest, DeclaredLatin1IsReadAndSavedAsUtf8) {
    test::WriteFileBytes(m_dir / "l1.xml",
                         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><N>K\xF6ln</N></R>");
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Load(test::WidePathText(m_dir / "l1.xml")));
    EXPECT_EQ(doc.GetChildText(doc.GetRoot(), L"N", L""), L"K\u00F6ln");
    ASSERT_TRUE(doc.Save(test::WidePathText(m_dir / "u8.xml")));
    EXPECT_EQ(test::ReadFileBytes(m_dir / "u8.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R><N>K\xC3\xB6ln</N></R>");
}

TEST_F(ZelXmlDocTest, SaveFailuresAreShown) {
    CZelXmlDoc doc;
    EXPECT_FALSE(doc.Save(test::WidePathText(m_dir / "n.xml")));
    ASSERT_TRUE(doc.Create(L"CONFIG"));
    EXPECT_FALSE(doc.Save(L"HTTP://127.0.0.1:1/profile.xml"));
    EXPECT_FALSE(doc.Save(test::WidePathText(m_dir / "no folder" / "p.xml")));
    ASSERT_EQ(m_messages.size(), 3u);
    EXPECT_EQ(m_messages[0], L"CZelXmlDoc::Save - no document!");
    EXPECT_EQ(m_messages[1], L"CZelXmlDoc::Save - no stream!");
    EXPECT_EQ(m_messages[2], L"CZelXmlDoc::Save - no stream!");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "n.xml"));
}

TEST_F(ZelXmlDocTest, SaveThatFailsHalfWayLeavesThePreviousFile) {
    const std::filesystem::path target = m_dir / "profile.xml";
    test::WriteFileBytes(target, "<CONFIG>old</CONFIG>");
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Create(L"CONFIG"));
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(doc.AddChildIntElement(doc.GetRoot(), L"ITEM" + std::to_wstring(i), i));
    }
    // The file system takes the first 4 KiB and then refuses (as a full card would).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = doc.Save(test::WidePathText(target));
        const bool shown =
            m_messages.size() == 1 && m_messages[0] == L"CZelXmlDoc::Save - error 0x1B"; // EFBIG
        ::_exit(!saved && shown && doc.GetLastError() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFileBytes(target), "<CONFIG>old</CONFIG>");
    EXPECT_TRUE(test::TempNames(m_dir.path()).empty());

    // Killed in the middle of a save: the old file or the new one, never a part.
    test::KillWhileSaving(m_dir.path(), [&] { return doc.Save(test::WidePathText(target)); });
    const std::string after = test::ReadFileBytes(target);
    EXPECT_TRUE(after == "<CONFIG>old</CONFIG>" || after.ends_with("</CONFIG>")) << after.size();
    CZelXmlDoc back;
    EXPECT_TRUE(back.Load(test::WidePathText(target)));
    // The next save clears what the killed one left.
    EXPECT_TRUE(doc.Save(test::WidePathText(target)));
    EXPECT_TRUE(test::TempNames(m_dir.path()).empty());
}

TEST_F(ZelXmlDocTest, LoadsFromNetworkAddresses) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ftp_proxy", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
    test::WriteFileBytes(m_dir / "wp.xml", "<Points><Waypoints/></Points>");
    const auto http = test::LoopbackServer::Http(m_dir.path());
    const auto ftp = test::LoopbackServer::Ftp(m_dir.path());
    ASSERT_TRUE(http && ftp);
    for (const std::wstring& address : {http->Base() + L"/wp.xml", ftp->Base() + L"/wp.xml"}) {
        CZelXmlDoc doc;
        ASSERT_TRUE(doc.Load(address));
        EXPECT_EQ(doc.GetRootName(), L"Points");
    }
    CZelXmlDoc doc;
    EXPECT_FALSE(doc.Load(http->Base() + L"/missing.xml"));
    EXPECT_EQ(doc.GetLastError(), ENOENT);
}
