// Any bytes as an XML document: loaded from memory and from a file, its root tag read by both
// readers, every element, attribute and text walked with the document's readers and
// converters. Each text and attribute value found is then written again with the fast writer;
// the written document must load, and give back every value as it was written (less the
// characters XML cannot hold).
#include "config/xml/XmlText.h"
#include "config/xml/ZelXmlDoc.h"
#include "config/xml/ZelXmlDomReader.h"
#include "config/xml/ZelXmlFastReader.h"
#include "config/xml/ZelXmlFastWriter.h"
#include "support/FuzzInput.h"

#include <string>
#include <vector>

namespace {

// Enough for every input of a few KiB; bounds the work of one run.
constexpr std::size_t kMaxNodes = 4000;

std::wstring Name(const CUtf8Converter& cvt, const char* utf8) {
    std::wstring name;
    cvt.Utf8ToWide(utf8, name, CUtf8Converter::Invalid::Replace);
    return name;
}

// Blank-only text is not kept by the document: such a value reads back as missing.
bool ReadsAsMissing(const std::wstring& clean) {
    return clean.find_first_not_of(L" \t\n") == std::wstring::npos;
}

struct Value {
    bool attribute;
    std::wstring clean; // what must read back
};

void Walk(const CZelXmlDoc& doc, std::vector<std::wstring>& texts,
          std::vector<std::wstring>& attributes) {
    const CUtf8Converter cvt;
    std::vector<XmlNode> stack{doc.GetRoot()};
    std::size_t visited = 0;
    while (!stack.empty() && visited < kMaxNodes) {
        const XmlNode node = stack.back();
        stack.pop_back();
        ++visited;
        std::wstring text;
        if (doc.GetNodeValue(node, text)) {
            texts.push_back(text);
            std::int32_t i = 0;
            double d = 0.0;
            bool b = false;
            doc.GetNodeValue(node, i);
            doc.GetNodeValue(node, d);
            doc.GetNodeValue(node, b);
        }
        if (node.type() != pugi::node_element) {
            continue;
        }
        for (const pugi::xml_attribute& a : node.attributes()) {
            const std::wstring name = Name(cvt, a.name());
            std::wstring value;
            if (doc.GetAttribute(node, name, value)) {
                attributes.push_back(value);
            }
            std::uint32_t u = 0;
            doc.GetAttribute(node, name, u);
        }
        for (XmlNode child = node.last_child(); child; child = child.previous_sibling()) {
            if (child.type() == pugi::node_element) {
                const std::wstring name = Name(cvt, child.name());
                doc.GetChildText(node, name, L"");
                doc.GetChildInt(node, name, 0);
                doc.GetChildDouble(node, name, 0.0);
                doc.GetChildBool(node, name, false);
                std::vector<std::uint8_t> bytes;
                doc.GetChildBinary(node, name, bytes);
            }
            stack.push_back(child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const std::filesystem::path file = fuzz::WriteTempFile("doc.xml", bytes);
    const std::wstring path = file.wstring();

    CZelXmlFastReader fast;
    std::wstring tag;
    fast.ReadRootTag(path, tag);
    CZelXmlDomReader dom;
    dom.ReadRootTag(path, tag);

    CZelXmlDoc doc;
    const bool loaded = doc.LoadBuffer(bytes);
    CZelXmlDoc fromFile;
    FUZZ_CHECK(fromFile.Load(path) == loaded);
    if (!loaded) {
        FUZZ_CHECK(!doc.IsOpen() && !doc.GetRoot());
        return 0;
    }
    std::vector<std::wstring> texts;
    std::vector<std::wstring> attributes;
    Walk(doc, texts, attributes);

    // Everything found, written again: one element per value.
    CZelXmlFastWriter writer;
    FUZZ_CHECK(writer.OpenMemory(L"R"));
    std::vector<Value> expected;
    for (const std::wstring& text : texts) {
        FUZZ_CHECK(writer.WriteTextElement(L"T", text));
        expected.push_back({false, xml::CleanXmlText(text)});
    }
    for (const std::wstring& value : attributes) {
        FUZZ_CHECK(writer.BeginElement(L"A"));
        FUZZ_CHECK(writer.WriteAttribute(L"v", value));
        FUZZ_CHECK(writer.EndElement());
        expected.push_back({true, xml::CleanXmlText(value)});
    }
    FUZZ_CHECK(writer.Close());

    CZelXmlDoc back;
    FUZZ_CHECK(back.LoadBuffer(writer.GetText()));
    std::size_t i = 0;
    for (XmlNode child = back.GetRoot().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        FUZZ_CHECK(i < expected.size());
        std::wstring value;
        if (expected[i].attribute) {
            FUZZ_CHECK(back.GetAttribute(child, L"v", value));
            FUZZ_CHECK(value == expected[i].clean);
        } else if (back.GetNodeValue(child.first_child(), value)) {
            FUZZ_CHECK(value == expected[i].clean);
        } else {
            FUZZ_CHECK(ReadsAsMissing(expected[i].clean));
        }
        ++i;
    }
    FUZZ_CHECK(i == expected.size());
    return 0;
}
