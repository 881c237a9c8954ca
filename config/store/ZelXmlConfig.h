#pragma once

#include "config/store/XmlChildIndex.h"
#include "config/store/ZelConfig.h"
#include "config/xml/ZelXmlDoc.h"

#include <memory>
#include <string>
#include <string_view>

// The configuration store over one XML file, the profile. Profiles are copied between devices
// and edited on desktop computers, so the file keeps exactly this form:
//
//   <?xml version="1.0" encoding="UTF-8"?>CR LF
//   <CONFIG>CR LF
//   TAB<SECTION>CR LF                    one element per section, its name in upper case
//   TAB TAB<KEY>text</KEY>CR LF          one element per key, its name in upper case
//   TAB</SECTION>CR LF
//   </CONFIG>
//
// A value is the key element's text; composite values add attributes to it (font: the face
// name and hgt, wgt, it, ul, clr; fill: "Fill" and PenStyle, PenWX, PenWY, PenColor,
// BrushStyle, BrushColor, BrushHatch; ...), byte blocks are base64 text marked
// dt:dt="bin.base64", and a context group (a map symbol) is the key element's text with one
// attribute per named value. Numbers and booleans are written with the English (United States)
// conventions whatever the machine's locale: "." as decimal point, booleans "-1" and "0".
// Colours are unsigned decimals (0x00BBGGRR).
//
// Sections and keys are found by their upper-cased names, matched exactly: a section written
// as "system" by hand is not the store's SYSTEM. A text that is empty or blank reads as
// missing (a profile read back does not keep it either).
//
// Save writes the whole document to a temporary file beside the profile and renames it over
// the profile only when every byte was written: a failed save (a full card, a folder that
// cannot be written, a crash half way) leaves the previous profile as it was and returns 0,
// so that the caller can keep the settings elsewhere.
//
// A file that is no XML, larger than the document allows or no profile (its root element is
// not "CONFIG") does not open; in a profile that opens, what cannot be read as the kind asked
// for reads as missing. The parser fetches
// nothing a document points to and expands no entities of its own.
//
// Used by the user-interface thread only.
class CZelXmlConfig : public CZelConfig {
public:
    // The root element of every profile.
    static constexpr std::wstring_view kRootName = L"CONFIG";

    explicit CZelXmlConfig(std::wstring name = L"XmlConfig");
    ~CZelXmlConfig() override;

    // Whether the file is a profile: its first element tag is exactly "CONFIG". Reads only
    // the start of the file.
    static bool IsProfile(const std::wstring& path);

    // Whether a profile is open or created.
    bool HasDocument() const { return m_doc != nullptr; }
    // Why the last Open failed: the errno (ENOENT, EISDIR, EFBIG, EILSEQ for a document that
    // does not parse or is no profile ...) and a text that says the same (empty when the code
    // says it all); 0 and empty after an Open that succeeded.
    int OpenError() const { return m_openError; }
    const std::wstring& OpenErrorText() const { return m_openErrorText; }
    // The document (none while no profile is open): for the messages of the caller and the
    // tests.
    const CZelXmlDoc* GetDoc() const { return m_doc.get(); }

    bool DeleteValue(std::wstring_view section, std::optional<std::wstring_view> key) override;

    bool GetBinary(std::wstring_view section, std::wstring_view key,
                   std::vector<std::uint8_t>& out) override;
    bool GetBool(std::wstring_view section, std::wstring_view key, bool def) override;
    std::int32_t GetInt(std::wstring_view section, std::wstring_view key,
                        std::int32_t def) override;
    std::wstring GetString(std::wstring_view section, std::wstring_view key,
                           std::wstring def) override;
    double GetDouble(std::wstring_view section, std::wstring_view key, double def) override;

    bool WriteBinary(std::wstring_view section, std::wstring_view key,
                     std::span<const std::uint8_t> bytes) override;
    bool WriteBool(std::wstring_view section, std::wstring_view key, bool value) override;
    bool WriteInt(std::wstring_view section, std::wstring_view key, std::int32_t value) override;
    bool WriteString(std::wstring_view section, std::wstring_view key,
                     std::wstring_view text) override;
    // False for a value that is not finite (it has no text).
    bool WriteDouble(std::wstring_view section, std::wstring_view key, double value) override;

    // At most 31 UTF-16 units of the face name are read; the font's other fields than height,
    // weight, italic, underline and colour are not kept in a profile.
    void GetFont(std::wstring_view section, std::wstring_view key, FontValue& font) override;
    void GetBrush(std::wstring_view section, std::wstring_view key, LogBrushValue& brush,
                  bool& brushMissing) override;
    void GetPen(std::wstring_view section, std::wstring_view key, LogPenValue& pen,
                bool& penMissing) override;
    void GetFill(std::wstring_view section, std::wstring_view key, FillValue& fill,
                 bool& penMissing, bool& brushMissing) override;
    void GetZoomFill(std::wstring_view section, std::wstring_view key, double& zoom,
                     FillValue& fill, bool& penMissing, bool& brushMissing) override;
    void GetZoomFillStyle(std::wstring_view section, std::wstring_view key, double& zoom,
                          FillValue& fill, std::int32_t& style, bool& penMissing,
                          bool& brushMissing) override;
    void GetLabelStyle(std::wstring_view section, std::wstring_view key,
                       LabelStyleValue& label) override;
    ScreenRect GetRect(std::wstring_view section, std::wstring_view key, ScreenRect def) override;
    // Unlike the registry store: with a profile open, the polar first becomes the built-in
    // "Default" polar, whose fields the stored ones then replace (a name of at most 13 UTF-16
    // units). True when the key was found.
    bool GetPolar(std::wstring_view section, std::wstring_view key, CGliderPolar& polar) override;
    bool GetColorScheme(std::wstring_view section, std::wstring_view key,
                        ColorSchemeValue& scheme) override;
    // The entries ITEM0, ITEM1, ... up to the first one missing or without text.
    bool GetItemList(std::wstring_view section, std::vector<CConfigItem>& out) override;

    bool WriteFont(std::wstring_view section, std::wstring_view key,
                   const FontValue& font) override;
    bool WriteBrush(std::wstring_view section, std::wstring_view key,
                    const LogBrushValue& brush) override;
    bool WritePen(std::wstring_view section, std::wstring_view key,
                  const LogPenValue& pen) override;
    bool WriteFill(std::wstring_view section, std::wstring_view key,
                   const FillValue& fill) override;
    bool WriteZoomFill(std::wstring_view section, std::wstring_view key, double zoom,
                       const FillValue& fill) override;
    bool WriteZoomFillStyle(std::wstring_view section, std::wstring_view key, double zoom,
                            const FillValue& fill, std::int32_t style) override;
    bool WriteLabelStyle(std::wstring_view section, std::wstring_view key,
                         const LabelStyleValue& label) override;
    bool WriteRect(std::wstring_view section, std::wstring_view key,
                   const ScreenRect& rect) override;
    bool WritePolar(std::wstring_view section, std::wstring_view key,
                    const CGliderPolar& polar) override;
    bool WriteColorScheme(std::wstring_view section, std::wstring_view key,
                          const ColorSchemeValue& scheme) override;
    // Entries of an earlier, longer list that follow the new ones are removed.
    bool WriteItemList(std::wstring_view section, std::span<const CConfigItem> items,
                       bool textOfResIdOnly) override;

    // The context is the key element itself: its text is the group's main text, each context
    // value one of its attributes, named as the caller names it. The name given to
    // GetStringIn and WriteStringIn is not used; a context rectangle is the attributes RL, RT,
    // RR, RB whatever its name.
    std::wstring GetStringIn(std::wstring_view section, std::wstring_view key,
                             std::wstring_view name, std::wstring def) override;
    bool WriteStringIn(std::wstring_view section, std::wstring_view key, std::wstring_view name,
                       std::wstring_view text) override;
    void ResetContext() override;

    bool GetContextBool(std::wstring_view name, bool def) override;
    std::int32_t GetContextInt(std::wstring_view name, std::int32_t def) override;
    std::wstring GetContextString(std::wstring_view name, std::wstring def) override;
    double GetContextDouble(std::wstring_view name, double def) override;
    ScreenRect GetContextRect(std::wstring_view name, ScreenRect def) override;
    bool WriteContextBool(std::wstring_view name, bool value) override;
    bool WriteContextInt(std::wstring_view name, std::int32_t value) override;
    bool WriteContextString(std::wstring_view name, std::wstring_view text) override;
    bool WriteContextDouble(std::wstring_view name, double value) override;
    bool WriteContextRect(std::wstring_view name, const ScreenRect& rect) override;

protected:
    // Loads the file or address; on failure, and for a document whose root is not "CONFIG",
    // the store holds no document.
    bool OnOpen(std::wstring_view path) override;
    // Gives every section its closing line, then writes the document (atomically for a file).
    bool OnSave(std::wstring_view path) override;
    // A new document holding only the root element.
    bool OnCreate(std::wstring_view root) override;
    void OnClose() override;

private:
    // The section element (created with its indentation when asked for and missing), or a
    // null node; the one found becomes the remembered section.
    XmlNode FindSection(std::wstring_view section, bool create);
    // The key element of the section (created with its indentation and an empty text when
    // asked for and missing), or a null node.
    XmlNode FindKey(XmlNode section, std::wstring_view key, bool create);
    // The existing key element, or a null node.
    XmlNode KeyElement(std::wstring_view section, std::wstring_view key);
    // A fresh key element for a writer: the old one removed, a new one made.
    XmlNode NewKey(std::wstring_view section, std::wstring_view key);
    // The element's text (its leading text pieces together); false when it has none.
    bool ElementText(XmlNode element, std::wstring& text) const;
    // The element's text when it has one that is not blank.
    bool KeyText(XmlNode element, std::wstring& text) const;
    // The bytes of an element marked "bin.base64".
    bool BinaryValue(XmlNode element, std::vector<std::uint8_t>& bytes) const;
    // Makes text the element's first child's value (adding that text node when needed).
    bool SetKeyText(XmlNode element, std::wstring_view text);
    void RemoveKey(XmlNode section, XmlNode key);
    void RemoveSection(XmlNode section);
    // Ends the context when it is the node or lies inside it.
    void ForgetContextIn(XmlNode node);

    // Attribute readers: true when the attribute was there and converted.
    bool ReadAttribute(XmlNode element, std::wstring_view name, std::int32_t& value) const;
    bool ReadAttribute(XmlNode element, std::wstring_view name, std::uint32_t& value) const;
    bool ReadAttribute(XmlNode element, std::wstring_view name, std::uint8_t& value) const;
    bool ReadAttribute(XmlNode element, std::wstring_view name, double& value) const;
    bool ReadAttribute(XmlNode element, std::wstring_view name, bool& value) const;
    bool ReadAttribute(XmlNode element, std::wstring_view name, std::wstring& value) const;
    // The pen and brush attributes; true when any of them was read.
    bool ReadPen(XmlNode element, LogPenValue& pen) const;
    bool ReadBrush(XmlNode element, LogBrushValue& brush) const;
    bool ReadRect(XmlNode element, ScreenRect& rect) const;
    bool WritePenAttributes(XmlNode element, const LogPenValue& pen);
    bool WriteBrushAttributes(XmlNode element, const LogBrushValue& brush);
    bool WriteRectAttributes(XmlNode element, const ScreenRect& rect);
    // A fill's element: "Fill", or "ZoomColor" with the zoom limit (and the style when given).
    bool WriteFillElement(std::wstring_view section, std::wstring_view key, const double* zoom,
                          const std::int32_t* style, const FillValue& fill);

    std::unique_ptr<CZelXmlDoc> m_doc; // none while no profile is open
    int m_openError = 0;
    std::wstring m_openErrorText;
    XmlNode m_section; // the section used last, with its upper-cased name
    std::wstring m_sectionName;
    XmlNode m_context;             // the key element of the context, or none
    CXmlChildIndex m_sectionIndex; // the sections of the root
    CXmlChildIndex m_keyIndex;     // the keys of one section
};
