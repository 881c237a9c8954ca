#include "config/xml/ZelXmlFastReader.h"
#include "XmlTestSupport.h"
#include "config/xml/ZelXmlDomReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RootCase {
    std::string name;
    std::string contents;
    bool ok;
    std::wstring tag;
};

} // namespace

TEST(ZelXmlFastReader, ReadsTheFirstElementTag) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const RootCase cases[] = {
        {"profile", declaration + "<!-- saved -->\r\n<CONFIG>\r\n\t<VERSION/>\r\n</CONFIG>", true,
         L"CONFIG"},
        {"attribute", declaration + "<CONFIG a=\"1\">", true, L"CONFIG a=\"1\""},
        {"no declaration", "<Points>", true, L"Points"},
        {"empty tag first", "<><CONFIG>", true, L"CONFIG"},
        {"doctype", "<!DOCTYPE CONFIG>\n<CONFIG>", true, L"CONFIG"},
        {"utf8 name", "<K\xC3\xB6ln>", true, L"K\u00F6ln"},
        {"bad utf8", "<K\xF6ln>", false, L""},
        {"no element", declaration + "<!-- only a comment -->", false, L""},
        {"empty", "", false, L""},
        {"unfinished", "<CONFIG", false, L""},
    };
    test::TempDir dir;
    CZelXmlFastReader reader;
    for (const RootCase& c : cases) {
        test::WriteFileBytes(dir / "f.xml", c.contents);
        std::wstring tag = L"old";
        EXPECT_EQ(reader.ReadRootTag(test::WidePathText(dir / "f.xml"), tag), c.ok) << c.name;
        EXPECT_EQ(tag, c.tag) << c.name;
    }
    std::wstring tag;
    EXPECT_FALSE(reader.ReadRootTag(test::WidePathText(dir / "missing.xml"), tag));
    EXPECT_FALSE(reader.ReadRootTag(test::WidePathText(dir.path()), tag));
}

TEST(ZelXmlFastReader, ATagLongerThanTheBufferFails) {
    constexpr int size = CZelXmlFastReader::kBufferSize;
    test::TempDir dir;
    CZelXmlFastReader reader;
    std::wstring tag;
    // The root's text itself outgrows the buffer.
    test::WriteFileBytes(dir / "long.xml", "<CONFIG a=\"" + std::string(size, 'x') + "\">");
    EXPECT_FALSE(reader.ReadRootTag(test::WidePathText(dir / "long.xml"), tag));
    // So does a comment that is collected before it.
    test::WriteFileBytes(dir / "comment.xml", "<!--" + std::string(size, 'x') + "-->\n<CONFIG>");
    EXPECT_FALSE(reader.ReadRootTag(test::WidePathText(dir / "comment.xml"), tag));
    // Text outside any tag is never kept: a tag that starts late still reads, also when it
    // spans two pieces of the file.
    test::WriteFileBytes(dir / "late.xml", std::string(size - 3, '\n') + "<CONFIG>");
    EXPECT_TRUE(reader.ReadRootTag(test::WidePathText(dir / "late.xml"), tag));
    EXPECT_EQ(tag, L"CONFIG");
}

TEST(ZelXmlDomReader, ReadsTheRootElementName) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "p.xml",
                         "<?xml version=\"1.0\"?><!-- x --><CONFIG a=\"1\"><S/></CONFIG>");
    test::WriteFileBytes(dir / "bad.xml", "<CONFIG>");
    CZelXmlDomReader reader;
    std::wstring tag = L"old";
    EXPECT_TRUE(reader.ReadRootTag(test::WidePathText(dir / "p.xml"), tag));
    EXPECT_EQ(tag, L"CONFIG");
    EXPECT_FALSE(reader.ReadRootTag(test::WidePathText(dir / "bad.xml"), tag));
    EXPECT_EQ(tag, L"");

    // The reader as a position in a document for the element-wise readers.
    CZelXmlDoc doc;
    ASSERT_TRUE(doc.Load(test::WidePathText(dir / "p.xml")));
    reader.SetDoc(&doc);
    reader.SetNode(doc.GetRoot());
    EXPECT_EQ(reader.GetDoc(), &doc);
    EXPECT_EQ(reader.GetNode(), doc.GetRoot());
}
