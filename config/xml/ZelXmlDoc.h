#pragma once

#include "config/xml/Utf8Converter.h"
#include "core/base/ZelBase.h"
#include "core/text/TextConverter.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A node of a document: a light handle that stays valid while its document lives (until the
// next Load, Create or Close, or the document's end); a null handle stands for no node.
using XmlNode = pugi::xml_node;

enum class XmlNodeType {
    Element = 1,
    Text = 3,
};

// The program's XML document: loaded from a file or an "HTTP:", "FTP:" or "FILE:" address,
// built node by node, saved to a file. The profile store and the waypoint file read and write
// their values through it, converted with the English (United States) conventions whatever the
// machine's locale: "." as decimal point, booleans "-1" and "0".
//
// The parser (pugixml) never loads anything the document points to: a document type
// declaration is skipped, external entities are not fetched and no entity other than XML's
// own five and character references is expanded. Text that consists of blanks only is not kept.
// Names and values that XML cannot hold are refused (names) or cleaned (characters XML has no
// place for are dropped), so that every document saved is well-formed.
//
// A saved file is replaced as a whole (temporary file and rename): a save that fails leaves the
// previous file as it was. Save failures are shown through the installed XmlDocMessages.
//
// Used by one thread at a time.
class CZelXmlDoc : public CZelBase {
public:
    explicit CZelXmlDoc(std::wstring name = L"XmlDoc");
    ~CZelXmlDoc() override;

    // Loads a file or address (at most CUrlStream::kMaxDocumentBytes). True when it parsed and
    // has a root element; otherwise the document is empty and GetLastError says why.
    bool Load(const std::wstring& address);
    // The same for a document at hand.
    bool LoadBuffer(std::string_view bytes);
    // Saves the document as UTF-8 with its declaration. Shows "CZelXmlDoc::Save - no document!"
    // without a document, "CZelXmlDoc::Save - no stream!" when the address cannot be written
    // (any network address), "CZelXmlDoc::Save - error 0x%X" with the errno when writing fails.
    bool Save(const std::wstring& address);
    // A new document holding the root element with a line break in it.
    bool Create(std::wstring_view rootName);
    // Forgets the document; the depth goes back to -1.
    void Close();

    bool IsOpen() const { return m_doc != nullptr; }
    XmlNode GetRoot() const { return m_root; }
    // The indentation depth of BeginChildElement; -1 before the first.
    int GetDepth() const { return m_depth; }
    // The errno of the last failed Load or Save (ENOENT, EFBIG, EILSEQ for a document that does
    // not parse ...), 0 after a success; the text says the same for a message.
    int GetLastError() const { return m_lastError; }
    const std::wstring& GetLastErrorText() const { return m_lastErrorText; }

    // ---- building --------------------------------------------------------------------------

    // Appends a new element (with its name) or text node (name unused) to the parent.
    bool CreateChild(XmlNode parent, XmlNodeType type, std::wstring_view name, XmlNode& node);
    // Appends a text of CR LF (with the flag) and that many tabs.
    bool AppendIndent(XmlNode parent, bool lineBreak, int tabs);
    // The root element's name, or empty.
    std::wstring GetRootName() const;
    // A new element under the parent, indented one level deeper than the last one begun: the
    // first call of a document starts at depth 1 without a line break, each later one writes
    // CR LF and depth tabs before the element.
    bool BeginChildElement(XmlNode parent, std::wstring_view name, XmlNode& element);
    // A new element under the parent after CR LF and depth + 1 tabs, with an empty text in it.
    bool AddChildElement(XmlNode parent, std::wstring_view name, XmlNode& element);
    // Ends an element begun with BeginChildElement: when it had children, CR LF and depth tabs
    // go before its end tag; the depth goes one level back.
    bool EndChildElement(XmlNode element, bool hadChildren);
    // The first child element of that name (a plain name, matched exactly).
    bool FindChild(XmlNode node, std::wstring_view name, XmlNode& child) const;

    // ---- values ----------------------------------------------------------------------------

    // Sets the value of a text node, or with useFirstChild of the node's first child (which
    // must exist and be a text).
    bool SetNodeValue(XmlNode node, std::wstring_view value, bool useFirstChild);
    bool SetChildBool(XmlNode node, bool value);
    bool SetChildInt(XmlNode node, std::int32_t value);
    bool SetChildText(XmlNode node, std::wstring_view value);
    bool SetChildDouble(XmlNode node, double value);

    // The value of a text node, converted; false when the node has none or it does not convert.
    bool GetNodeValue(XmlNode node, std::wstring& value) const;
    bool GetNodeValue(XmlNode node, std::int32_t& value) const;
    bool GetNodeValue(XmlNode node, double& value) const;
    bool GetNodeValue(XmlNode node, bool& value) const;

    // The text of the named child element, converted; the default when the child or its text
    // is missing or does not convert.
    bool GetChildBool(XmlNode node, std::wstring_view child, bool def) const;
    std::int32_t GetChildInt(XmlNode node, std::wstring_view child, std::int32_t def) const;
    std::wstring GetChildText(XmlNode node, std::wstring_view child, std::wstring_view def) const;
    double GetChildDouble(XmlNode node, std::wstring_view child, double def) const;
    // The bytes of the named child when it is a "bin.base64" element.
    bool GetChildBinary(XmlNode node, std::wstring_view child,
                        std::vector<std::uint8_t>& bytes) const;

    // AddChildElement with the value as its text.
    bool AddChildBoolElement(XmlNode parent, std::wstring_view name, bool value);
    bool AddChildIntElement(XmlNode parent, std::wstring_view name, std::int32_t value);
    bool AddChildTextElement(XmlNode parent, std::wstring_view name, std::wstring_view value);
    bool AddChildDoubleElement(XmlNode parent, std::wstring_view name, double value);
    bool AddChildBinaryElement(XmlNode parent, std::wstring_view name, const void* bytes,
                               std::size_t length);

    // Marks the element "bin.base64" (dt:dt in the namespace urn:schemas-microsoft-com:datatypes)
    // and makes the bytes, in base64, its text.
    bool SetBinaryValue(XmlNode element, const void* bytes, std::size_t length);
    // The bytes of a "bin.base64" element.
    bool GetBinaryValue(XmlNode element, std::vector<std::uint8_t>& bytes) const;

    // ---- attributes ------------------------------------------------------------------------

    // Sets (or replaces) the attribute of the element.
    bool SetAttribute(XmlNode element, std::wstring_view name, std::wstring_view value);
    bool SetAttributeInt(XmlNode element, std::wstring_view name, std::int32_t value);
    bool SetAttributeUInt(XmlNode element, std::wstring_view name, std::uint32_t value);
    bool SetAttributeDouble(XmlNode element, std::wstring_view name, double value);
    bool SetAttributeBool(XmlNode element, std::wstring_view name, bool value);
    // The attribute's value, converted; false (value unchanged) when it is missing or does not
    // convert.
    bool GetAttribute(XmlNode element, std::wstring_view name, std::wstring& value) const;
    bool GetAttribute(XmlNode element, std::wstring_view name, std::int32_t& value) const;
    bool GetAttribute(XmlNode element, std::wstring_view name, std::uint32_t& value) const;
    bool GetAttribute(XmlNode element, std::wstring_view name, double& value) const;
    bool GetAttribute(XmlNode element, std::wstring_view name, bool& value) const;

    // The value conversions of the XML layer (English, United States).
    const CTextConverter& Values() const { return m_values; }

private:
    bool Fail(int error, std::wstring text);
    // A name as UTF-8; false when it is no XML name.
    bool NameOf(std::wstring_view name, std::string& utf8) const;
    std::string ValueOf(std::wstring_view text) const;
    std::wstring TextOf(const char* utf8) const;
    // The text of the first child of the named child element.
    bool ChildText(XmlNode node, std::wstring_view child, std::wstring& text) const;
    template <class T> T ChildValue(XmlNode node, std::wstring_view child, T def) const;
    // Text to value with the English (United States) conventions; false (value unchanged) when
    // the text is no such value.
    bool Convert(std::wstring_view text, std::int32_t& value) const;
    bool Convert(std::wstring_view text, std::uint32_t& value) const;
    bool Convert(std::wstring_view text, double& value) const;
    bool Convert(std::wstring_view text, bool& value) const;

    std::unique_ptr<pugi::xml_document> m_doc;
    XmlNode m_root;
    int m_depth = -1;
    int m_lastError = 0;
    std::wstring m_lastErrorText;
    CUtf8Converter m_cvt{L"XmlDocCvt"};
    CTextConverter m_values;
};
