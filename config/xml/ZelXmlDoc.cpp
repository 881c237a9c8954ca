#include "config/xml/ZelXmlDoc.h"

#include "config/xml/OpenUrlStream.h"
#include "config/xml/XmlDocMessages.h"
#include "config/xml/XmlText.h"
#include "core/base/Installed.h"
#include "core/text/LocaleFreeFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

// pugixml's defaults, spelled out: CDATA sections, character and entity references of XML's
// own, attribute blanks normalised, line ends normalised. Left out on purpose: document type
// declarations (parse_doctype), blank-only text (parse_ws_pcdata), comments, processing
// instructions and the declaration (rewritten by Save in UTF-8).
constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol;
static_assert((kParseOptions & (pugi::parse_doctype | pugi::parse_ws_pcdata)) == 0);

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
constexpr char kDtNamespace[] = "urn:schemas-microsoft-com:datatypes";
constexpr char kBinBase64[] = "bin.base64";

// Writes the document into a stream; a failed write is remembered and ends the writing.
class StreamWriter : public pugi::xml_writer {
public:
    explicit StreamWriter(CUrlStream& stream) : m_stream(stream) {}

    void write(const void* data, std::size_t size) override {
        if (m_failed || size == 0) {
            return;
        }
        std::size_t written = 0;
        if (m_stream.Write(data, size, written) != StreamResult::Ok || written != size) {
            m_failed = true;
        }
    }
    bool Failed() const { return m_failed; }

private:
    CUrlStream& m_stream;
    bool m_failed = false;
};

void ShowError(std::wstring_view text) {
    Installed<XmlDocMessages>::Get().ShowError(text);
}

bool IsText(XmlNode node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

} // namespace

CZelXmlDoc::CZelXmlDoc(std::wstring name) : CZelBase(std::move(name)) {}

CZelXmlDoc::~CZelXmlDoc() {
    Close();
}

bool CZelXmlDoc::Fail(int error, std::wstring text) {
    m_lastError = error != 0 ? error : EIO;
    m_lastErrorText = std::move(text);
    return false;
}

bool CZelXmlDoc::NameOf(std::wstring_view name, std::string& utf8) const {
    if (!xml::IsXmlName(name)) {
        return false;
    }
    m_cvt.WideToUtf8(name, utf8);
    return true;
}

std::string CZelXmlDoc::ValueOf(std::wstring_view text) const {
    std::string utf8;
    m_cvt.WideToUtf8(xml::CleanXmlText(text), utf8);
    return utf8;
}

std::wstring CZelXmlDoc::TextOf(const char* utf8) const {
    std::wstring text;
    m_cvt.Utf8ToWide(utf8 ? std::string_view(utf8) : std::string_view(), text,
                     CUtf8Converter::Invalid::Replace);
    return text;
}

// ---- life cycle ---------------------------------------------------------------------------

bool CZelXmlDoc::Load(const std::wstring& address) {
    Close();
    int error = 0;
    std::wstring errorText;
    const std::unique_ptr<CUrlStream> stream =
        OpenUrlStream(address, true, CUrlStream::kMaxDocumentBytes, &error, &errorText);
    if (!stream) {
        return Fail(error, errorText);
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        std::size_t got = 0;
        const StreamResult result = stream->Read(chunk, sizeof chunk, got);
        if (result == StreamResult::Failed || result == StreamResult::NotImplemented) {
            const int readError = stream->GetError();
            const std::wstring readText = stream->GetErrorText();
            stream->Close();
            return Fail(readError, readText);
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    stream->Close();
    return LoadBuffer(bytes);
}

bool CZelXmlDoc::LoadBuffer(std::string_view bytes) {
    Close();
    if (bytes.size() > CUrlStream::kMaxDocumentBytes) {
        return Fail(EFBIG, L"The document is too large");
    }
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed =
        doc->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
    if (!parsed) {
        return Fail(EILSEQ, StrPrintf(L"%s at byte %lld", parsed.description(),
                                      static_cast<long long>(parsed.offset)));
    }
    const XmlNode root = doc->document_element();
    if (!root) {
        return Fail(EILSEQ, L"No root element");
    }
    m_doc = std::move(doc);
    m_root = root;
    m_lastError = 0;
    m_lastErrorText.clear();
    return true;
}

bool CZelXmlDoc::Save(const std::wstring& address) {
    if (!m_doc) {
        ShowError(L"CZelXmlDoc::Save - no document!");
        return Fail(EINVAL, L"No document");
    }
    int error = 0;
    std::wstring errorText;
    const std::unique_ptr<CUrlStream> stream =
        OpenUrlStream(address, false, CUrlStream::kMaxDocumentBytes, &error, &errorText);
    if (!stream) {
        ShowError(L"CZelXmlDoc::Save - no stream!");
        return Fail(error, errorText);
    }
    StreamWriter writer(*stream);
    writer.write(kDeclaration, sizeof kDeclaration - 1);
    m_doc->save(writer, PUGIXML_TEXT(""), pugi::format_raw | pugi::format_no_declaration,
                pugi::encoding_utf8);
    bool stored = false;
    if (writer.Failed()) {
        error = stream->GetError();
        stream->Abandon();
    } else {
        stored = stream->Close();
        error = stream->GetError();
    }
    if (!stored) {
        ShowError(StrPrintf(L"CZelXmlDoc::Save - error 0x%X", error != 0 ? error : EIO));
        return Fail(error, stream->GetErrorText());
    }
    m_lastError = 0;
    m_lastErrorText.clear();
    return true;
}

bool CZelXmlDoc::Create(std::wstring_view rootName) {
    Close();
    std::string name;
    if (!NameOf(rootName, name)) {
        return false;
    }
    auto doc = std::make_unique<pugi::xml_document>();
    XmlNode root = doc->append_child(name.c_str());
    if (!root || !root.append_child(pugi::node_pcdata).set_value("\r\n")) {
        return false;
    }
    m_doc = std::move(doc);
    m_root = root;
    return true;
}

void CZelXmlDoc::Close() {
    m_root = XmlNode();
    m_doc.reset();
    m_depth = -1;
}

// ---- building -----------------------------------------------------------------------------

bool CZelXmlDoc::CreateChild(XmlNode parent, XmlNodeType type, std::wstring_view name,
                             XmlNode& node) {
    node = XmlNode();
    if (!m_doc || !parent) {
        return false;
    }
    if (type == XmlNodeType::Text) {
        node = parent.append_child(pugi::node_pcdata);
        return static_cast<bool>(node);
    }
    std::string utf8;
    if (type != XmlNodeType::Element || !NameOf(name, utf8)) {
        return false;
    }
    node = parent.append_child(utf8.c_str());
    return static_cast<bool>(node);
}

bool CZelXmlDoc::AppendIndent(XmlNode parent, bool lineBreak, int tabs) {
    std::wstring text = lineBreak ? L"\r\n" : L"";
    text.append(static_cast<std::size_t>(std::max(tabs, 0)), L'\t');
    XmlNode node;
    return CreateChild(parent, XmlNodeType::Text, {}, node) && SetNodeValue(node, text, false);
}

std::wstring CZelXmlDoc::GetRootName() const {
    return m_root ? TextOf(m_root.name()) : std::wstring();
}

bool CZelXmlDoc::BeginChildElement(XmlNode parent, std::wstring_view name, XmlNode& element) {
    element = XmlNode();
    if (!m_doc || !parent) {
        return false;
    }
    const bool first = m_depth < 0;
    if (first) {
        m_depth = 0;
    }
    ++m_depth;
    return AppendIndent(parent, !first, m_depth) &&
           CreateChild(parent, XmlNodeType::Element, name, element);
}

bool CZelXmlDoc::AddChildElement(XmlNode parent, std::wstring_view name, XmlNode& element) {
    element = XmlNode();
    XmlNode text;
    return AppendIndent(parent, true, m_depth + 1) &&
           CreateChild(parent, XmlNodeType::Element, name, element) &&
           CreateChild(element, XmlNodeType::Text, {}, text);
}

bool CZelXmlDoc::EndChildElement(XmlNode element, bool hadChildren) {
    if (!m_doc || !element) {
        return false;
    }
    if (m_depth < 0) {
        return true;
    }
    const bool ok = !hadChildren || AppendIndent(element, true, m_depth);
    --m_depth;
    return ok;
}

bool CZelXmlDoc::FindChild(XmlNode node, std::wstring_view name, XmlNode& child) const {
    child = XmlNode();
    std::string utf8;
    if (!m_doc || !node || !NameOf(name, utf8)) {
        return false;
    }
    child = node.child(utf8.c_str());
    return static_cast<bool>(child);
}

// ---- values -------------------------------------------------------------------------------

bool CZelXmlDoc::SetNodeValue(XmlNode node, std::wstring_view value, bool useFirstChild) {
    if (!m_doc || !node) {
        return false;
    }
    XmlNode target = useFirstChild ? node.first_child() : node;
    return IsText(target) && target.set_value(ValueOf(value).c_str());
}

bool CZelXmlDoc::SetChildBool(XmlNode node, bool value) {
    return SetNodeValue(node, m_values.BoolToText(value), true);
}

bool CZelXmlDoc::SetChildInt(XmlNode node, std::int32_t value) {
    return SetNodeValue(node, m_values.IntToText(value), true);
}

bool CZelXmlDoc::SetChildText(XmlNode node, std::wstring_view value) {
    return SetNodeValue(node, value, true);
}

bool CZelXmlDoc::SetChildDouble(XmlNode node, double value) {
    const std::wstring text = m_values.DoubleToText(value);
    return !text.empty() && SetNodeValue(node, text, true);
}

bool CZelXmlDoc::GetNodeValue(XmlNode node, std::wstring& value) const {
    if (!m_doc || !IsText(node)) {
        return false;
    }
    value = TextOf(node.value());
    return true;
}

bool CZelXmlDoc::Convert(std::wstring_view text, std::int32_t& value) const {
    bool error = false;
    const std::int32_t v = m_values.TextToInt(text, 0, &error);
    if (!error) {
        value = v;
    }
    return !error;
}

bool CZelXmlDoc::Convert(std::wstring_view text, std::uint32_t& value) const {
    // Colours are written as unsigned decimals, beyond the range of int.
    bool error = false;
    const double v = std::round(m_values.TextToDouble(text, -1.0, &error));
    if (error || !(v >= 0.0 && v <= 4294967295.0)) {
        return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool CZelXmlDoc::Convert(std::wstring_view text, double& value) const {
    bool error = false;
    const double v = m_values.TextToDouble(text, 0.0, &error);
    if (!error) {
        value = v;
    }
    return !error;
}

bool CZelXmlDoc::Convert(std::wstring_view text, bool& value) const {
    bool error = false;
    const bool v = m_values.TextToBool(text, false, &error);
    if (!error) {
        value = v;
    }
    return !error;
}

bool CZelXmlDoc::GetNodeValue(XmlNode node, std::int32_t& value) const {
    std::wstring text;
    return GetNodeValue(node, text) && Convert(text, value);
}

bool CZelXmlDoc::GetNodeValue(XmlNode node, double& value) const {
    std::wstring text;
    return GetNodeValue(node, text) && Convert(text, value);
}

bool CZelXmlDoc::GetNodeValue(XmlNode node, bool& value) const {
    std::wstring text;
    return GetNodeValue(node, text) && Convert(text, value);
}

bool CZelXmlDoc::ChildText(XmlNode node, std::wstring_view child, std::wstring& text) const {
    XmlNode element;
    return FindChild(node, child, element) && GetNodeValue(element.first_child(), text);
}

template <class T> T CZelXmlDoc::ChildValue(XmlNode node, std::wstring_view child, T def) const {
    std::wstring text;
    T value = def;
    return ChildText(node, child, text) && Convert(text, value) ? value : def;
}

bool CZelXmlDoc::GetChildBool(XmlNode node, std::wstring_view child, bool def) const {
    return ChildValue(node, child, def);
}

std::int32_t CZelXmlDoc::GetChildInt(XmlNode node, std::wstring_view child,
                                     std::int32_t def) const {
    return ChildValue(node, child, def);
}

std::wstring CZelXmlDoc::GetChildText(XmlNode node, std::wstring_view child,
                                      std::wstring_view def) const {
    std::wstring text;
    return ChildText(node, child, text) ? text : std::wstring(def);
}

double CZelXmlDoc::GetChildDouble(XmlNode node, std::wstring_view child, double def) const {
    return ChildValue(node, child, def);
}

bool CZelXmlDoc::GetChildBinary(XmlNode node, std::wstring_view child,
                                std::vector<std::uint8_t>& bytes) const {
    XmlNode element;
    return FindChild(node, child, element) && GetBinaryValue(element, bytes);
}

bool CZelXmlDoc::AddChildBoolElement(XmlNode parent, std::wstring_view name, bool value) {
    XmlNode element;
    return AddChildElement(parent, name, element) && SetChildBool(element, value);
}

bool CZelXmlDoc::AddChildIntElement(XmlNode parent, std::wstring_view name, std::int32_t value) {
    XmlNode element;
    return AddChildElement(parent, name, element) && SetChildInt(element, value);
}

bool CZelXmlDoc::AddChildTextElement(XmlNode parent, std::wstring_view name,
                                     std::wstring_view value) {
    XmlNode element;
    return AddChildElement(parent, name, element) && SetChildText(element, value);
}

bool CZelXmlDoc::AddChildDoubleElement(XmlNode parent, std::wstring_view name, double value) {
    XmlNode element;
    return AddChildElement(parent, name, element) && SetChildDouble(element, value);
}

bool CZelXmlDoc::AddChildBinaryElement(XmlNode parent, std::wstring_view name, const void* bytes,
                                       std::size_t length) {
    XmlNode element;
    return AddChildElement(parent, name, element) && SetBinaryValue(element, bytes, length);
}

bool CZelXmlDoc::SetBinaryValue(XmlNode element, const void* bytes, std::size_t length) {
    if (!m_doc || element.type() != pugi::node_element || (!bytes && length > 0)) {
        return false;
    }
    const std::wstring text = xml::Base64Encode(bytes, length);
    auto set = [&](const char* name, const char* value) {
        pugi::xml_attribute a = element.attribute(name);
        if (!a) {
            a = element.append_attribute(name);
        }
        return a.set_value(value);
    };
    if (!set("xmlns:dt", kDtNamespace) || !set("dt:dt", kBinBase64)) {
        return false;
    }
    XmlNode target = element.first_child();
    if (!IsText(target)) {
        target = element.prepend_child(pugi::node_pcdata);
    }
    return SetNodeValue(target, text, false);
}

bool CZelXmlDoc::GetBinaryValue(XmlNode element, std::vector<std::uint8_t>& bytes) const {
    if (!m_doc || element.type() != pugi::node_element ||
        std::string_view(element.attribute("dt:dt").value()) != kBinBase64) {
        return false;
    }
    std::wstring text;
    const XmlNode first = element.first_child();
    if (first && !GetNodeValue(first, text)) {
        return false;
    }
    return xml::Base64Decode(text, bytes);
}

// ---- attributes ---------------------------------------------------------------------------

bool CZelXmlDoc::SetAttribute(XmlNode element, std::wstring_view name, std::wstring_view value) {
    std::string utf8;
    if (!m_doc || element.type() != pugi::node_element || !NameOf(name, utf8)) {
        return false;
    }
    pugi::xml_attribute a = element.attribute(utf8.c_str());
    if (!a) {
        a = element.append_attribute(utf8.c_str());
    }
    return a.set_value(ValueOf(value).c_str());
}

bool CZelXmlDoc::SetAttributeInt(XmlNode element, std::wstring_view name, std::int32_t value) {
    return SetAttribute(element, name, m_values.IntToText(value));
}

bool CZelXmlDoc::SetAttributeUInt(XmlNode element, std::wstring_view name, std::uint32_t value) {
    return SetAttribute(element, name, StrPrintf(L"%u", value));
}

bool CZelXmlDoc::SetAttributeDouble(XmlNode element, std::wstring_view name, double value) {
    const std::wstring text = m_values.DoubleToText(value);
    return !text.empty() && SetAttribute(element, name, text);
}

bool CZelXmlDoc::SetAttributeBool(XmlNode element, std::wstring_view name, bool value) {
    return SetAttribute(element, name, m_values.BoolToText(value));
}

bool CZelXmlDoc::GetAttribute(XmlNode element, std::wstring_view name, std::wstring& value) const {
    std::string utf8;
    if (!m_doc || element.type() != pugi::node_element || !NameOf(name, utf8)) {
        return false;
    }
    const pugi::xml_attribute a = element.attribute(utf8.c_str());
    if (!a) {
        return false;
    }
    value = TextOf(a.value());
    return true;
}

bool CZelXmlDoc::GetAttribute(XmlNode element, std::wstring_view name, std::int32_t& value) const {
    std::wstring text;
    return GetAttribute(element, name, text) && Convert(text, value);
}

bool CZelXmlDoc::GetAttribute(XmlNode element, std::wstring_view name, std::uint32_t& value) const {
    std::wstring text;
    return GetAttribute(element, name, text) && Convert(text, value);
}

bool CZelXmlDoc::GetAttribute(XmlNode element, std::wstring_view name, double& value) const {
    std::wstring text;
    return GetAttribute(element, name, text) && Convert(text, value);
}

bool CZelXmlDoc::GetAttribute(XmlNode element, std::wstring_view name, bool& value) const {
    std::wstring text;
    return GetAttribute(element, name, text) && Convert(text, value);
}
