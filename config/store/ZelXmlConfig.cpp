/*
 * Keeps settings in an XML document: a section is an element below the root, a key an element
 * inside it, simple values are text and composite values mainly attributes. OnOpen or OnCreate
 * makes the document; without one, reads find nothing and writes fail. Getters use KeyElement,
 * which creates nothing, while the plain and composite writers, except WriteItemList, use NewKey,
 * which replaces the element. Both rest on FindSection and FindKey and their shared handles and
 * name indexes, so elements must be removed through RemoveKey or RemoveSection. GetStringIn and
 * WriteStringIn choose the element the context methods work on, and OnSave writes the document to
 * disk.
 */
#include "config/store/ZelXmlConfig.h"

#include "config/glide/GliderPolar.h"
#include "config/store/StoredBytes.h"
#include "config/xml/XmlText.h"
#include "config/xml/ZelXmlFastReader.h"
#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"

#include <array>
#include <cerrno>
#include <limits>

namespace {

// The indentation the store writes around its elements.
constexpr char kSectionIndent[] = "\t";            // before a section, inside the root
// The layout strings are compared as well as written: IsIndent looks for exactly these characters
// when a key or section is removed or a key is inserted. A changed string no longer matches the
// layout text of documents that hold the old one.
constexpr char kSectionEnd[] = "\r\n";             // after a section, inside the root
constexpr char kKeyIndent[] = "\r\n\t\t";          // before a key, inside its section
constexpr char kSectionClosingIndent[] = "\r\n\t"; // last inside a section, before its end tag

// Fixed texts of the composite kinds.
constexpr std::wstring_view kBrushText = L"Brush";
constexpr std::wstring_view kPenText = L"Pen";
constexpr std::wstring_view kFillText = L"Fill";
constexpr std::wstring_view kZoomFillText = L"ZoomColor";
constexpr std::wstring_view kLabelStyleText = L"WpSettings";
constexpr std::wstring_view kRectText = L"Rect";
// GetItemList ends at the first item whose text is missing or blank, so this text must not be
// blank. The getters do not compare any of these texts with what they read; the attributes carry
// the values.
constexpr std::wstring_view kItemText = L"CbData";

// How much of a name a profile gives: a font's face name field and a polar's name.
constexpr std::size_t kFaceNameUnits = 31;
constexpr std::size_t kPolarNameUnits = 13;

// An empty handle has the type node_null and so is no text, which lets loops over siblings end at
// the last one without a test of their own.
bool IsText(XmlNode node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// A text node holding exactly this indentation.
bool IsIndent(XmlNode node, const char* indent) {
    // The whole text must match: an indentation that has other characters around it is content and
    // stays where it is.
    return node.type() == pugi::node_pcdata && std::string_view(node.value()) == indent;
}

// Blanks and line breaks only: the parser does not keep such a text, so it reads as missing.
bool IsBlank(std::wstring_view text) {
    // An empty text counts as blank too, since there is no other character to find in it.
    return text.find_first_not_of(L" \t\r\n") == std::wstring_view::npos;
}

// The name of a section or key element: upper case (ASCII, the same on every machine), as
// UTF-8; false when XML cannot hold it as a name.
bool ElementName(std::wstring_view name, std::wstring& upper, std::string& utf8) {
    // The upper-casing is what makes names compare without regard to case: "Item3" and "ITEM3"
    // lead to the same element. Both forms are handed back because FindSection compares the wide
    // one with its cached name, while the indexes and pugixml take the UTF-8 one.
    upper = codec::AsciiUpper(name);
    if (upper.empty() || !xml::IsXmlName(upper)) {
        return false;
    }
    utf8.clear();
    return codec::AppendUtf8(utf8, upper);
}

// At most `units` UTF-16 units of the text, never half of a pair.
std::wstring FirstUtf16Units(std::wstring_view text, std::size_t units) {
    // One unit more than the limit is reserved, for the terminator of the fixed field. A face name
    // of at most 31 units thus passes through a field of 32 units, or 64 bytes, and a polar name
    // of at most 13 through one of 14 units, or 28 bytes.
    std::vector<std::uint8_t> field(2 * (units + 1));
    CStoredBytes::PutUtf16Field(text, field.data(), units + 1);
    return CStoredBytes::GetUtf16Field(field.data(), units + 1);
}

std::wstring ItemKey(std::size_t n) {
    return L"ITEM" + std::to_wstring(n);
}

} // namespace

CZelXmlConfig::CZelXmlConfig(std::wstring name) : CZelConfig(std::move(name)) {}

CZelXmlConfig::~CZelXmlConfig() = default;

// Only the root tag is read, with a reader of its own, so a file can be tested without loading it
// whole and without touching the open document. The name must match exactly, case included; a file
// that cannot be read is no profile.
bool CZelXmlConfig::IsProfile(const std::wstring& path) {
    CZelXmlFastReader reader;
    std::wstring tag;
    return reader.ReadRootTag(path, tag) && tag == kRootName;
}

// ---- life cycle ---------------------------------------------------------------------------

bool CZelXmlConfig::OnOpen(std::wstring_view path) {
    // A fresh document replaces the previous one. On each failure below it is dropped again, so
    // that a set m_doc means a document whose root was accepted, and the other methods need to
    // test only the pointer.
    m_doc = std::make_unique<CZelXmlDoc>(GetName() + L"Doc");
    m_openError = 0;
    m_openErrorText.clear();
    if (!m_doc->Load(std::wstring(path))) {
        // The error has to be copied before the document that holds it is released. EIO stands in
        // when the document reports no number, so m_openError is never 0 after a failed load.
        m_openError = m_doc->GetLastError() != 0 ? m_doc->GetLastError() : EIO;
        m_openErrorText = m_doc->GetLastErrorText();
        m_doc.reset();
        return false;
    }
    // Another XML file (waypoints, a task) picked by mistake is no profile: its elements are
    // not read as settings.
    if (const std::wstring root = m_doc->GetRootName(); root != kRootName) {
        m_openError = EILSEQ;
        m_openErrorText =
            L"its first element is <" + root + L">, not <" + std::wstring(kRootName) + L">";
        m_doc.reset();
        return false;
    }
    return true;
}

// The closing line is added to the document in memory, not just to the file, so it is still there
// when settings are written after a save. FindKey knows it and puts new keys in front of it.
bool CZelXmlConfig::OnSave(std::wstring_view path) {
    if (!m_doc) {
        return false;
    }
    // Every section's end tag on a line of its own. Checked per section rather than once per
    // document, so that a section begun after an earlier save gets its line as well.
    XmlNode root = m_doc->GetRoot();
    for (XmlNode section = root.first_child(); section; section = section.next_sibling()) {
        // A section without children has an empty last child, which is no indentation, so it gets
        // the closing line as well. One that has the line already is left alone, and repeated
        // saves do not pile up blank lines.
        if (section.type() == pugi::node_element &&
            !IsIndent(section.last_child(), kSectionClosingIndent)) {
            section.append_child(pugi::node_pcdata).set_value(kSectionClosingIndent);
        }
    }
    return m_doc->Save(std::wstring(path));
}

bool CZelXmlConfig::OnCreate(std::wstring_view root) {
    m_doc = std::make_unique<CZelXmlDoc>(GetName() + L"Doc");
    if (!m_doc->Create(root)) {
        m_doc.reset();
        return false;
    }
    return true;
}

// The handles and the indexes refer to nodes that the document owns, so all of them are dropped
// along with it. Any handle to a node that is added to this class later has to be cleared here
// too.
void CZelXmlConfig::OnClose() {
    m_context = XmlNode();
    m_section = XmlNode();
    m_sectionName.clear();
    m_sectionIndex.Clear();
    m_keyIndex.Clear();
    m_doc.reset();
}

// ---- sections and keys --------------------------------------------------------------------

XmlNode CZelXmlConfig::FindSection(std::wstring_view section, bool create) {
    // An empty handle is the answer for a missing document, a name XML cannot hold, a section not
    // found and a failed creation alike. FindKey accepts an empty section, so callers can chain
    // the two calls and test only the last result.
    if (!m_doc || section.empty()) {
        return {};
    }
    std::wstring upper;
    std::string name;
    if (!ElementName(section, upper, name)) {
        return {};
    }
    // Settings tend to be read and written section by section, so the last section found is kept
    // and repeated calls for it skip the index. RemoveSection and OnClose must clear it, or this
    // would return a handle to a freed node.
    if (m_section && upper == m_sectionName) {
        return m_section;
    }
    XmlNode root = m_doc->GetRoot();
    XmlNode found = m_sectionIndex.Find(root, name);
    // A new section is three nodes at the end of the root: a tab, the element and a line break,
    // which is saved as a line of its own.
    if (!found && create) {
        XmlNode indent = root.append_child(pugi::node_pcdata);
        found = root.append_child(name.c_str());
        XmlNode end = root.append_child(pugi::node_pcdata);
        if (!indent || !indent.set_value(kSectionIndent) || !found || !end ||
            !end.set_value(kSectionEnd)) {
            // All or nothing: whichever of the three nodes were made are taken out again, so that
            // a failure leaves neither an empty section nor stray layout text. Removing an empty
            // handle does nothing in pugixml.
            for (XmlNode part : {indent, found, end}) {
                root.remove_child(part);
            }
            return {};
        }
        // The index is told of the new element at once; the next search by name relies on it.
        m_sectionIndex.Added(root, found);
    }
    if (found) {
        // Only a section that was found replaces the cached one. After a failed search the earlier
        // section stays cached, which is still valid.
        m_section = found;
        m_sectionName = std::move(upper);
    }
    return found;
}

// Finds a key element by its upper-case name inside the given section and, if asked, makes it with
// its own indented line. The section must belong to the current document.
XmlNode CZelXmlConfig::FindKey(XmlNode section, std::wstring_view key, bool create) {
    if (!m_doc || !section) {
        return {};
    }
    std::wstring upper;
    std::string name;
    if (!ElementName(key, upper, name)) {
        return {};
    }
    XmlNode found = m_keyIndex.Find(section, name);
    if (!found && create) {
        // A section that was saved already ends with its closing line: new keys go before it.
        const XmlNode closing = section.last_child();
        const bool beforeClosing = IsIndent(closing, kSectionClosingIndent);
        // Both nodes are inserted before the same closing line, first the indentation and then the
        // element, which gives the order indentation, key, closing line. Without a closing line
        // the same order comes from appending.
        XmlNode indent = beforeClosing ? section.insert_child_before(pugi::node_pcdata, closing)
                                       : section.append_child(pugi::node_pcdata);
        found = beforeClosing ? section.insert_child_before(name.c_str(), closing)
                              : section.append_child(name.c_str());
        // The new element gets an empty text node straight away, which SetKeyText then fills.
        // Until that happens KeyText treats the key as having no value, because an empty text is
        // blank.
        if (!indent || !indent.set_value(kKeyIndent) || !found ||
            !found.append_child(pugi::node_pcdata)) {
            section.remove_child(indent);
            section.remove_child(found);
            return {};
        }
        m_keyIndex.Added(section, found);
    }
    return found;
}

// The lookup behind the getters. It never creates anything, so reading a setting that is not there
// leaves the document unchanged.
XmlNode CZelXmlConfig::KeyElement(std::wstring_view section, std::wstring_view key) {
    return FindKey(FindSection(section, false), key, false);
}

// Removes the old element and makes a new one, so that no attribute or text of an earlier value,
// perhaps of another kind, is left under the key. The new element goes to the end of the section's
// keys, and a context on the old one is reset. That the key did not exist before is normal, hence
// the ignored result. The old value is gone even if the write that follows fails.
XmlNode CZelXmlConfig::NewKey(std::wstring_view section, std::wstring_view key) {
    (void)DeleteValue(section, key);
    return FindKey(FindSection(section, true), key, true);
}

// Joins the run of text nodes at the start of the element; a text that comes after a child element
// is not part of it. True with an empty text means that a text node is there but holds nothing. On
// false the caller's text is unchanged.
bool CZelXmlConfig::ElementText(XmlNode element, std::wstring& text) const {
    if (!m_doc || !IsText(element.first_child())) {
        return false;
    }
    // The leading texts together: a comment, which the parser leaves out, splits a text in
    // two, and a saved profile has them as one.
    std::wstring all;
    for (XmlNode part = element.first_child(); IsText(part); part = part.next_sibling()) {
        std::wstring piece;
        m_doc->GetNodeValue(part, piece);
        all += piece;
    }
    text = std::move(all);
    return true;
}

// The stricter form used for values: blank text counts as no value. A string written as "" or as
// three spaces therefore reads back as the caller's default, and does so before a save just as
// after reloading.
bool CZelXmlConfig::KeyText(XmlNode element, std::wstring& text) const {
    std::wstring value;
    if (!ElementText(element, value) || IsBlank(value)) {
        return false;
    }
    text = std::move(value);
    return true;
}

// Replaces the text and keeps the attributes, which WriteStringIn and WriteItemList depend on when
// they write to an existing element. The text is placed first because ElementText looks for it
// only at the start.
bool CZelXmlConfig::SetKeyText(XmlNode element, std::wstring_view text) {
    if (!m_doc || element.type() != pugi::node_element) {
        return false;
    }
    XmlNode target = element.first_child();
    if (!IsText(target)) {
        target = element.prepend_child(pugi::node_pcdata);
    }
    // The text replaces all of the old one, which may have come in pieces.
    while (IsText(target.next_sibling())) {
        element.remove_child(target.next_sibling());
    }
    return m_doc->SetNodeValue(target, text, false);
}

// Walks from the context element up through its parents, so the context is dropped both when its
// own element goes and when the section around it goes. It has to run before the removal, while
// the parents can still be reached.
void CZelXmlConfig::ForgetContextIn(XmlNode node) {
    for (XmlNode n = m_context; n; n = n.parent()) {
        if (n == node) {
            ResetContext();
            return;
        }
    }
}

// The order matters: the context, the index and the indentation are dealt with while the key is
// still in the tree. After remove_child the handle refers to a freed node and must not be used.
void CZelXmlConfig::RemoveKey(XmlNode section, XmlNode key) {
    ForgetContextIn(key);
    m_keyIndex.Removing(section, key);
    // The key's own line goes with it.
    const XmlNode indent = key.previous_sibling();
    if (IsIndent(indent, kKeyIndent)) {
        section.remove_child(indent);
    }
    section.remove_child(key);
}

// Besides the context and the section index, the key index and the cached section may refer to
// this element; each is cleared only if it does, so that work on another section keeps its index.
void CZelXmlConfig::RemoveSection(XmlNode section) {
    ForgetContextIn(section);
    XmlNode root = m_doc->GetRoot();
    m_sectionIndex.Removing(root, section);
    if (m_keyIndex.Covers(section)) {
        m_keyIndex.Clear();
    }
    if (m_section == section) {
        m_section = XmlNode();
        m_sectionName.clear();
    }
    const XmlNode indent = section.previous_sibling();
    const XmlNode end = section.next_sibling();
    // The surrounding layout goes only when both halves are exactly as FindSection writes them.
    // Taking one half alone would join or split the lines of the neighbouring sections.
    if (IsIndent(indent, kSectionIndent) && IsIndent(end, kSectionEnd)) {
        root.remove_child(indent);
        root.remove_child(end);
    }
    root.remove_child(section);
}

// Without a key the whole section is removed. An empty key name is something else: it names no
// element, so the result is false and the section stays. False also means that there was nothing
// to delete.
bool CZelXmlConfig::DeleteValue(std::wstring_view section, std::optional<std::wstring_view> key) {
    const XmlNode s = FindSection(section, false);
    if (!s) {
        return false;
    }
    if (!key) {
        RemoveSection(s);
        return true;
    }
    const XmlNode k = FindKey(s, *key, false);
    if (!k) {
        return false;
    }
    RemoveKey(s, k);
    return true;
}

// ---- plain values -------------------------------------------------------------------------

bool CZelXmlConfig::BinaryValue(XmlNode element, std::vector<std::uint8_t>& bytes) const {
    // The type attribute is required, so ordinary text that happens to be valid base64 is not
    // taken for bytes. The bytes are decoded into a local vector first, and the caller's vector
    // stays as it was on every failure.
    std::wstring type;
    if (!ReadAttribute(element, L"dt:dt", type) || type != L"bin.base64") {
        return false;
    }
    std::wstring text; // no text: no bytes
    ElementText(element, text);
    std::vector<std::uint8_t> decoded;
    if (!xml::Base64Decode(text, decoded)) {
        return false;
    }
    bytes = std::move(decoded);
    return true;
}

bool CZelXmlConfig::GetBinary(std::wstring_view section, std::wstring_view key,
                              std::vector<std::uint8_t>& out) {
    const XmlNode k = KeyElement(section, key);
    return k && BinaryValue(k, out);
}

bool CZelXmlConfig::GetBool(std::wstring_view section, std::wstring_view key, bool def) {
    const XmlNode k = KeyElement(section, key);
    std::wstring text;
    // A key that was found implies a document, because FindKey returns nothing without one; m_doc
    // needs no test here. The default serves twice, for a missing or blank value and as the
    // fall-back handed to the conversion. GetInt and GetDouble work the same way.
    return k && KeyText(k, text) ? m_doc->Values().TextToBool(text, def) : def;
}

std::int32_t CZelXmlConfig::GetInt(std::wstring_view section, std::wstring_view key,
                                   std::int32_t def) {
    const XmlNode k = KeyElement(section, key);
    std::wstring text;
    return k && KeyText(k, text) ? m_doc->Values().TextToInt(text, def) : def;
}

std::wstring CZelXmlConfig::GetString(std::wstring_view section, std::wstring_view key,
                                      std::wstring def) {
    const XmlNode k = KeyElement(section, key);
    std::wstring text;
    return k && KeyText(k, text) ? text : def;
}

double CZelXmlConfig::GetDouble(std::wstring_view section, std::wstring_view key, double def) {
    const XmlNode k = KeyElement(section, key);
    std::wstring text;
    return k && KeyText(k, text) ? m_doc->Values().TextToDouble(text, def) : def;
}

bool CZelXmlConfig::WriteBinary(std::wstring_view section, std::wstring_view key,
                                std::span<const std::uint8_t> bytes) {
    const XmlNode k = NewKey(section, key);
    return k && m_doc->SetBinaryValue(k, bytes.data(), bytes.size());
}

bool CZelXmlConfig::WriteBool(std::wstring_view section, std::wstring_view key, bool value) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, m_doc->Values().BoolToText(value));
}

bool CZelXmlConfig::WriteInt(std::wstring_view section, std::wstring_view key, std::int32_t value) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, m_doc->Values().IntToText(value));
}

bool CZelXmlConfig::WriteString(std::wstring_view section, std::wstring_view key,
                                std::wstring_view text) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, text);
}

bool CZelXmlConfig::WriteDouble(std::wstring_view section, std::wstring_view key, double value) {
    const XmlNode k = NewKey(section, key);
    // A value that is not finite has no text: the key is left without one.
    const std::wstring text = k ? m_doc->Values().DoubleToText(value) : std::wstring();
    // NewKey has already removed the old value by this point. After a failed write of an infinite
    // value, GetDouble therefore gives its default and not the earlier number.
    return !text.empty() && SetKeyText(k, text);
}

// ---- attributes ---------------------------------------------------------------------------

bool CZelXmlConfig::ReadAttribute(XmlNode element, std::wstring_view name,
                                  std::int32_t& value) const {
    return m_doc && m_doc->GetAttribute(element, name, value);
}

// The unsigned reading is tried first, so that large values come through as they are. Only when it
// fails is the attribute read as signed and its bits kept: -1 becomes 4294967295.
bool CZelXmlConfig::ReadAttribute(XmlNode element, std::wstring_view name,
                                  std::uint32_t& value) const {
    if (!m_doc) {
        return false;
    }
    if (m_doc->GetAttribute(element, name, value)) {
        return true;
    }
    // Values written as unsigned that a hand may have written signed (a hatch of -1).
    std::int32_t signedValue = 0;
    if (m_doc->GetAttribute(element, name, signedValue)) {
        value = static_cast<std::uint32_t>(signedValue);
        return true;
    }
    return false;
}

// Read through the signed 32-bit overload and then checked, because a plain cast would wrap: 256
// would turn into 0. Here 256 and -1 both give false and leave the caller's value alone.
bool CZelXmlConfig::ReadAttribute(XmlNode element, std::wstring_view name,
                                  std::uint8_t& value) const {
    std::int32_t wide = 0;
    if (!ReadAttribute(element, name, wide) || wide < 0 ||
        wide > std::numeric_limits<std::uint8_t>::max()) {
        return false; // out of range: as if it were not there
    }
    value = static_cast<std::uint8_t>(wide);
    return true;
}

bool CZelXmlConfig::ReadAttribute(XmlNode element, std::wstring_view name, double& value) const {
    return m_doc && m_doc->GetAttribute(element, name, value);
}

bool CZelXmlConfig::ReadAttribute(XmlNode element, std::wstring_view name, bool& value) const {
    return m_doc && m_doc->GetAttribute(element, name, value);
}

bool CZelXmlConfig::ReadAttribute(XmlNode element, std::wstring_view name,
                                  std::wstring& value) const {
    return m_doc && m_doc->GetAttribute(element, name, value);
}

// True when at least one attribute was there; fields without an attribute keep what the caller put
// in. Each read stands before "|| any" because the other order would skip all reads after the
// first success. ReadBrush and ReadRect follow the same pattern.
bool CZelXmlConfig::ReadPen(XmlNode element, LogPenValue& pen) const {
    bool any = ReadAttribute(element, L"PenStyle", pen.style);
    any = ReadAttribute(element, L"PenWX", pen.widthX) || any;
    any = ReadAttribute(element, L"PenWY", pen.widthY) || any;
    any = ReadAttribute(element, L"PenColor", pen.color) || any;
    return any;
}

bool CZelXmlConfig::ReadBrush(XmlNode element, LogBrushValue& brush) const {
    bool any = ReadAttribute(element, L"BrushStyle", brush.style);
    any = ReadAttribute(element, L"BrushColor", brush.color) || any;
    std::uint32_t hatch = 0;
    if (ReadAttribute(element, L"BrushHatch", hatch)) {
        // The hatch is signed in the structure but stored as unsigned. A hatch of -1 is written as
        // 4294967295 and the cast brings it back to -1; a "-1" in the file ends at the same value
        // through the signed fall-back.
        brush.hatch = static_cast<std::int32_t>(hatch);
        any = true;
    }
    return any;
}

bool CZelXmlConfig::ReadRect(XmlNode element, ScreenRect& rect) const {
    bool any = ReadAttribute(element, L"RL", rect.left);
    any = ReadAttribute(element, L"RT", rect.top) || any;
    any = ReadAttribute(element, L"RR", rect.right) || any;
    any = ReadAttribute(element, L"RB", rect.bottom) || any;
    return any;
}

// Stops at the first attribute that cannot be set, leaving the earlier ones in place. The document
// is used without a test, so callers must pass an element they got from it.
bool CZelXmlConfig::WritePenAttributes(XmlNode element, const LogPenValue& pen) {
    return m_doc->SetAttributeUInt(element, L"PenStyle", pen.style) &&
           m_doc->SetAttributeInt(element, L"PenWX", pen.widthX) &&
           m_doc->SetAttributeInt(element, L"PenWY", pen.widthY) &&
           m_doc->SetAttributeUInt(element, L"PenColor", pen.color);
}

bool CZelXmlConfig::WriteBrushAttributes(XmlNode element, const LogBrushValue& brush) {
    return m_doc->SetAttributeUInt(element, L"BrushStyle", brush.style) &&
           m_doc->SetAttributeUInt(element, L"BrushColor", brush.color) &&
           m_doc->SetAttributeUInt(element, L"BrushHatch", static_cast<std::uint32_t>(brush.hatch));
}

bool CZelXmlConfig::WriteRectAttributes(XmlNode element, const ScreenRect& rect) {
    return m_doc->SetAttributeInt(element, L"RL", rect.left) &&
           m_doc->SetAttributeInt(element, L"RT", rect.top) &&
           m_doc->SetAttributeInt(element, L"RR", rect.right) &&
           m_doc->SetAttributeInt(element, L"RB", rect.bottom);
}

// ---- composite values ---------------------------------------------------------------------

void CZelXmlConfig::GetFont(std::wstring_view section, std::wstring_view key, FontValue& font) {
    const XmlNode k = KeyElement(section, key);
    if (!k) {
        return;
    }
    std::wstring face;
    // The face name is the element's text and the rest are attributes. Whatever is missing keeps
    // the caller's value, so the caller fills the font with its defaults before the call.
    if (KeyText(k, face)) {
        font.logFont.faceName = FirstUtf16Units(face, kFaceNameUnits);
    }
    ReadAttribute(k, L"hgt", font.logFont.height);
    ReadAttribute(k, L"wgt", font.logFont.weight);
    ReadAttribute(k, L"it", font.logFont.italic);
    ReadAttribute(k, L"ul", font.logFont.underline);
    ReadAttribute(k, L"clr", font.color);
}

// The flag is set on every path. It is cleared as soon as one brush attribute is found, so "not
// missing" can still mean a brush partly made up of the caller's values.
void CZelXmlConfig::GetBrush(std::wstring_view section, std::wstring_view key, LogBrushValue& brush,
                             bool& brushMissing) {
    brushMissing = true;
    const XmlNode k = KeyElement(section, key);
    if (k && ReadBrush(k, brush)) {
        brushMissing = false;
    }
}

void CZelXmlConfig::GetPen(std::wstring_view section, std::wstring_view key, LogPenValue& pen,
                           bool& penMissing) {
    penMissing = true;
    const XmlNode k = KeyElement(section, key);
    if (k && ReadPen(k, pen)) {
        penMissing = false;
    }
}

// The zoom limit and style are read into locals and dropped, which lets a plain fill be read from
// an element that was written with a zoom limit.
void CZelXmlConfig::GetFill(std::wstring_view section, std::wstring_view key, FillValue& fill,
                            bool& penMissing, bool& brushMissing) {
    double zoom = 0.0;
    std::int32_t style = 0;
    GetZoomFillStyle(section, key, zoom, fill, style, penMissing, brushMissing);
}

void CZelXmlConfig::GetZoomFill(std::wstring_view section, std::wstring_view key, double& zoom,
                                FillValue& fill, bool& penMissing, bool& brushMissing) {
    std::int32_t style = 0;
    GetZoomFillStyle(section, key, zoom, fill, style, penMissing, brushMissing);
}

void CZelXmlConfig::GetZoomFillStyle(std::wstring_view section, std::wstring_view key, double& zoom,
                                     FillValue& fill, std::int32_t& style, bool& penMissing,
                                     bool& brushMissing) {
    // The fills of every kind share their attributes; the zoom limit and style are read where
    // the caller keeps them.
    penMissing = true;
    brushMissing = true;
    const XmlNode k = KeyElement(section, key);
    if (!k) {
        return;
    }
    ReadAttribute(k, L"zoom", zoom);
    ReadAttribute(k, L"FillStyle", style);
    // Pen and brush are judged separately: an element with only pen attributes gives the pen and
    // reports the brush as missing.
    penMissing = !ReadPen(k, fill.pen);
    brushMissing = !ReadBrush(k, fill.brush);
}

void CZelXmlConfig::GetLabelStyle(std::wstring_view section, std::wstring_view key,
                                  LabelStyleValue& label) {
    const XmlNode k = KeyElement(section, key);
    if (!k) {
        return;
    }
    ReadAttribute(k, L"zoom", label.zoom);
    ReadAttribute(k, L"Len", label.len);
    ReadAttribute(k, L"Label1", label.label1);
    ReadAttribute(k, L"Label2", label.label2);
    ReadAttribute(k, L"Col1", label.col1);
    ReadAttribute(k, L"Col2", label.col2);
    ReadAttribute(k, L"SingleLine", label.singleLine);
}

ScreenRect CZelXmlConfig::GetRect(std::wstring_view section, std::wstring_view key,
                                  ScreenRect def) {
    const XmlNode k = KeyElement(section, key);
    if (k) {
        ReadRect(k, def);
    }
    return def;
}

// False has two forms. Without a document the polar is not touched; with a document but no such
// key it has been set to the default polar. When the key exists, each missing attribute keeps the
// default's value.
bool CZelXmlConfig::GetPolar(std::wstring_view section, std::wstring_view key,
                             CGliderPolar& polar) {
    if (!m_doc) {
        return false;
    }
    polar = CGliderPolar::Default();
    const XmlNode k = KeyElement(section, key);
    if (!k) {
        return false;
    }
    std::wstring name;
    if (KeyText(k, name)) {
        polar.name = FirstUtf16Units(name, kPolarNameUnits);
    }
    ReadAttribute(k, L"a", polar.a);
    ReadAttribute(k, L"b", polar.b);
    ReadAttribute(k, L"c", polar.c);
    ReadAttribute(k, L"vstall", polar.vstall);
    ReadAttribute(k, L"loadmin", polar.loadmin);
    ReadAttribute(k, L"flags", polar.flags);
    return true;
}

bool CZelXmlConfig::GetColorScheme(std::wstring_view section, std::wstring_view key,
                                   ColorSchemeValue& scheme) {
    const XmlNode k = KeyElement(section, key);
    std::vector<std::uint8_t> table;
    // The colour table is the one required part; without it the scheme is left unchanged. The name
    // and the relative flag are optional and keep the caller's values when absent.
    if (!k || !BinaryValue(k, table)) {
        return false;
    }
    CStoredBytes::ApplyColorTable(table, scheme);
    ReadAttribute(k, L"name", scheme.name);
    ReadAttribute(k, L"relative", scheme.relative);
    return true;
}

// Reads ITEM0, ITEM1 and so on up to the first key that is missing or has no text, so with ITEM0,
// ITEM1 and ITEM3 the list has two items. The result is true even when the section does not exist;
// an empty list is how the caller sees that.
bool CZelXmlConfig::GetItemList(std::wstring_view section, std::vector<CConfigItem>& out) {
    out.clear();
    const XmlNode s = FindSection(section, false);
    for (std::size_t n = 0; s; ++n) {
        const XmlNode k = FindKey(s, ItemKey(n), false);
        std::wstring text;
        if (!k || !KeyText(k, text)) {
            break;
        }
        CConfigItem item;
        // The position serves as the index of an item whose element has no Index attribute.
        item.index = static_cast<std::int32_t>(n);
        ReadAttribute(k, L"Index", item.index);
        ReadAttribute(k, L"ResId", item.resId);
        ReadAttribute(k, L"Text", item.text);
        ReadAttribute(k, L"Factor", item.factor);
        out.push_back(std::move(item));
    }
    return true;
}

bool CZelXmlConfig::WriteFont(std::wstring_view section, std::wstring_view key,
                              const FontValue& font) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, font.logFont.faceName) &&
           m_doc->SetAttributeInt(k, L"hgt", font.logFont.height) &&
           m_doc->SetAttributeInt(k, L"wgt", font.logFont.weight) &&
           m_doc->SetAttributeInt(k, L"it", font.logFont.italic) &&
           m_doc->SetAttributeInt(k, L"ul", font.logFont.underline) &&
           m_doc->SetAttributeUInt(k, L"clr", font.color);
}

bool CZelXmlConfig::WriteBrush(std::wstring_view section, std::wstring_view key,
                               const LogBrushValue& brush) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, kBrushText) && WriteBrushAttributes(k, brush);
}

bool CZelXmlConfig::WritePen(std::wstring_view section, std::wstring_view key,
                             const LogPenValue& pen) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, kPenText) && WritePenAttributes(k, pen);
}

// Writes all three kinds of fill. A null pointer leaves its attribute out, and the presence of a
// zoom limit decides which fixed text is used.
bool CZelXmlConfig::WriteFillElement(std::wstring_view section, std::wstring_view key,
                                     const double* zoom, const std::int32_t* style,
                                     const FillValue& fill) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, zoom ? kZoomFillText : kFillText) &&
           (!zoom || m_doc->SetAttributeDouble(k, L"zoom", *zoom)) &&
           (!style || m_doc->SetAttributeInt(k, L"FillStyle", *style)) &&
           WritePenAttributes(k, fill.pen) && WriteBrushAttributes(k, fill.brush);
}

bool CZelXmlConfig::WriteFill(std::wstring_view section, std::wstring_view key,
                              const FillValue& fill) {
    return WriteFillElement(section, key, nullptr, nullptr, fill);
}

bool CZelXmlConfig::WriteZoomFill(std::wstring_view section, std::wstring_view key, double zoom,
                                  const FillValue& fill) {
    return WriteFillElement(section, key, &zoom, nullptr, fill);
}

bool CZelXmlConfig::WriteZoomFillStyle(std::wstring_view section, std::wstring_view key,
                                       double zoom, const FillValue& fill, std::int32_t style) {
    return WriteFillElement(section, key, &zoom, &style, fill);
}

bool CZelXmlConfig::WriteLabelStyle(std::wstring_view section, std::wstring_view key,
                                    const LabelStyleValue& label) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, kLabelStyleText) &&
           m_doc->SetAttributeDouble(k, L"zoom", label.zoom) &&
           m_doc->SetAttributeInt(k, L"Len", label.len) &&
           m_doc->SetAttributeInt(k, L"Label1", label.label1) &&
           m_doc->SetAttributeInt(k, L"Label2", label.label2) &&
           m_doc->SetAttributeBool(k, L"Col1", label.col1) &&
           m_doc->SetAttributeBool(k, L"Col2", label.col2) &&
           m_doc->SetAttributeBool(k, L"SingleLine", label.singleLine);
}

bool CZelXmlConfig::WriteRect(std::wstring_view section, std::wstring_view key,
                              const ScreenRect& rect) {
    const XmlNode k = NewKey(section, key);
    return k && SetKeyText(k, kRectText) && WriteRectAttributes(k, rect);
}

bool CZelXmlConfig::WritePolar(std::wstring_view section, std::wstring_view key,
                               const CGliderPolar& polar) {
    // Every field is written even when one cannot be (a coefficient that is not finite), and
    // the result says whether all of them were.
    const XmlNode k = NewKey(section, key);
    if (!k) {
        return false;
    }
    bool ok = SetKeyText(k, polar.name);
    ok = m_doc->SetAttributeDouble(k, L"a", polar.a) && ok;
    ok = m_doc->SetAttributeDouble(k, L"b", polar.b) && ok;
    ok = m_doc->SetAttributeDouble(k, L"c", polar.c) && ok;
    ok = m_doc->SetAttributeDouble(k, L"vstall", polar.vstall) && ok;
    ok = m_doc->SetAttributeInt(k, L"loadmin", polar.loadmin) && ok;
    ok = m_doc->SetAttributeInt(k, L"flags", polar.flags) && ok;
    return ok;
}

bool CZelXmlConfig::WriteColorScheme(std::wstring_view section, std::wstring_view key,
                                     const ColorSchemeValue& scheme) {
    const XmlNode k = NewKey(section, key);
    const auto table = CStoredBytes::ColorTableBytes(scheme);
    return k && m_doc->SetBinaryValue(k, table.data(), table.size()) &&
           m_doc->SetAttribute(k, L"name", scheme.name) &&
           m_doc->SetAttributeBool(k, L"relative", scheme.relative);
}

bool CZelXmlConfig::WriteItemList(std::wstring_view section, std::span<const CConfigItem> items,
                                  bool textOfResIdOnly) {
    if (!m_doc) {
        return false;
    }
    bool ok = true;
    std::size_t n = 0;
    for (const CConfigItem& item : items) {
        // An index of -1 ends the list early. Neither that item nor those after it are written,
        // and elements they had from an earlier list are removed below.
        if (item.index == -1) {
            break;
        }
        // The element is reused where it exists, unlike with NewKey, so items keep their places in
        // the section; all four attributes are set anew on each. An empty list never gets here and
        // so does not create the section.
        const XmlNode k = FindKey(FindSection(section, true), ItemKey(n), true);
        const bool emptyText = textOfResIdOnly && item.resId == 0;
        // The earlier result stands last in the chain, so one failed item makes the whole result
        // false without keeping the later items from being written.
        ok = k && SetKeyText(k, kItemText) && m_doc->SetAttributeInt(k, L"Index", item.index) &&
             m_doc->SetAttributeInt(k, L"ResId", item.resId) &&
             m_doc->SetAttribute(k, L"Text", emptyText ? std::wstring_view{} : item.text) &&
             m_doc->SetAttributeDouble(k, L"Factor", item.factor) && ok;
        ++n;
    }
    // A shorter list must not leave the tail of a longer one behind to be read with it.
    const XmlNode s = FindSection(section, false);
    // Counting goes on from the number of items handled. If two items replace five, ITEM2, ITEM3
    // and ITEM4 are removed and the search ends at ITEM5. With no section, FindKey returns nothing
    // and the loop ends at once.
    for (;; ++n) {
        const XmlNode stale = FindKey(s, ItemKey(n), false);
        if (!stale) {
            break;
        }
        RemoveKey(s, stale);
    }
    return ok;
}

// ---- context ------------------------------------------------------------------------------

void CZelXmlConfig::ResetContext() {
    // The element handle belongs to this class and the remembered names to the base class, so both
    // have to be reset together.
    m_context = XmlNode();
    CZelConfig::ResetContext();
}

// Reads the key's text and makes its element the context, even when the element has no text, since
// its attributes may still hold values. If the key does not exist the context ends up empty, and
// the context getters then give their defaults instead of values from an earlier key.
std::wstring CZelXmlConfig::GetStringIn(std::wstring_view section, std::wstring_view key,
                                        std::wstring_view /*name*/, std::wstring def) {
    const XmlNode k = KeyElement(section, key);
    std::wstring text;
    const bool found = k && KeyText(k, text);
    ResetContext();
    if (k) {
        m_context = k;
        SetContext(section, key);
    }
    return found ? text : def;
}

bool CZelXmlConfig::WriteStringIn(std::wstring_view section, std::wstring_view key,
                                  std::wstring_view /*name*/, std::wstring_view text) {
    // The element is kept if it exists, so attributes that the following context writes do not set
    // survive from before. Call this first and the WriteContext methods after it; a later write of
    // the same key through NewKey resets the context, and context writes then return false.
    const XmlNode k = FindKey(FindSection(section, true), key, true);
    const bool ok = k && SetKeyText(k, text);
    ResetContext();
    if (k) {
        m_context = k;
        SetContext(section, key);
    }
    return ok;
}

bool CZelXmlConfig::GetContextBool(std::wstring_view name, bool def) {
    bool value = def;
    return m_context && ReadAttribute(m_context, name, value) ? value : def;
}

std::int32_t CZelXmlConfig::GetContextInt(std::wstring_view name, std::int32_t def) {
    std::int32_t value = def;
    return m_context && ReadAttribute(m_context, name, value) ? value : def;
}

std::wstring CZelXmlConfig::GetContextString(std::wstring_view name, std::wstring def) {
    std::wstring value;
    return m_context && ReadAttribute(m_context, name, value) ? value : def;
}

double CZelXmlConfig::GetContextDouble(std::wstring_view name, double def) {
    double value = def;
    return m_context && ReadAttribute(m_context, name, value) ? value : def;
}

// The name is not needed because a rectangle uses four fixed attribute names, which also means
// that an element holds one rectangle at most. Sides without an attribute keep the default: with
// only RR="200", a default of 0, 0, 240, 320 becomes 0, 0, 200, 320.
ScreenRect CZelXmlConfig::GetContextRect(std::wstring_view /*name*/, ScreenRect def) {
    if (m_context) {
        ReadRect(m_context, def);
    }
    return def;
}

// A set context stands for an open document as well, since OnClose clears both. Without a context
// nothing is written and the result is false; the other context writers behave alike.
bool CZelXmlConfig::WriteContextBool(std::wstring_view name, bool value) {
    return m_context && m_doc->SetAttributeBool(m_context, name, value);
}

bool CZelXmlConfig::WriteContextInt(std::wstring_view name, std::int32_t value) {
    return m_context && m_doc->SetAttributeInt(m_context, name, value);
}

bool CZelXmlConfig::WriteContextString(std::wstring_view name, std::wstring_view text) {
    return m_context && m_doc->SetAttribute(m_context, name, text);
}

bool CZelXmlConfig::WriteContextDouble(std::wstring_view name, double value) {
    return m_context && m_doc->SetAttributeDouble(m_context, name, value);
}

// Writes the same four attributes that GetContextRect reads, so a second rectangle written in the
// same context replaces the first, whatever name is given.
bool CZelXmlConfig::WriteContextRect(std::wstring_view /*name*/, const ScreenRect& rect) {
    return m_context && WriteRectAttributes(m_context, rect);
}
