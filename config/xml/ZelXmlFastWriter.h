#pragma once

#include "config/xml/ZelXmlWriter.h"
#include "core/io/WriteBuffer.h"

#include <string>
#include <string_view>
#include <vector>

// Writes the XML text straight into the file, UTF-8 with the declaration, one element per line
// indented by tabs (CR LF line ends):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <R>
//   	<A>text</A>
//   	<B>
//   		<C></C>
//   	</B>
//   </R>
//
// The file is written beside the target and renamed over it by Close, only when everything was
// written: a failure at any point, or a writer destroyed without Close, leaves the previous file
// as it was. A character outside the basic plane is one four-byte UTF-8 sequence. In texts
// "&", "<", ">" and CR are written as references, in attribute values also the double quote,
// LF and tab, so that every value reads back as it was written.
class CZelXmlFastWriter : public CZelXmlWriter {
public:
    explicit CZelXmlFastWriter(std::wstring name = L"XmlFastWriter");
    ~CZelXmlFastWriter() override;

    bool Open(const std::wstring& path, std::wstring_view rootName) override;
    // The same into memory instead of a file; GetText gives the result after Close.
    bool OpenMemory(std::wstring_view rootName);
    // Ends the open elements, then finishes the file with a line end and stores it. False when
    // anything failed since Open (the previous file then stays).
    bool Close() override;
    bool BeginElement(std::wstring_view name) override;
    bool EndElement() override;
    // Only while the start tag is still open (before any text or child), once per name.
    bool WriteAttribute(std::wstring_view name, std::wstring_view text) override;
    // Only while the start tag is still open: closes it and writes the text.
    bool WriteText(std::wstring_view text) override;
    bool WriteBinaryElement(std::wstring_view name, const void* bytes, std::size_t length) override;

    bool IsOpen() const { return m_open; }
    // Bytes written since Open.
    std::size_t GetByteCount() const { return m_bytes; }
    // The errno of the file's first failure since Open (ENOSPC, EFBIG ...), 0 when none: the
    // reason to tell the user when Open or Close failed.
    int GetFileError() const { return m_buffer.GetError(); }
    // The text written into memory (OpenMemory), after Close.
    const std::string& GetText() const { return m_text; }

private:
    bool Start(std::wstring_view rootName);
    void Put(std::string_view utf8);
    void PutWide(std::wstring_view text);
    // Closes a start tag that still lacks its ">".
    void EndStartTag();

    CWriteBuffer m_buffer{L"FWBuffer"};
    std::string m_utf8; // conversion scratch
    std::string m_text;
    std::vector<std::wstring> m_attributes; // names in the open start tag
    std::size_t m_bytes = 0;
    bool m_open = false;
    bool m_startTagOpen = false;
};
