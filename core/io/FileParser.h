#pragma once

#include "core/base/ZelBase.h"
#include "core/codec/TextBasics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads comma-separated text (zmp waypoint files, IGC files, one-line zone, option and task
// point texts). The whole source is loaded, tokenized in a first pass into one buffer of
// 16-bit items in which every field is a terminated string (a record's last field ends
// with the mark 2 instead of 0), and then walked record by record.
//
// Bytes keep their values: each byte becomes one character 0-255, except the bytes 0 and 2,
// which the item buffer uses as its field end and record mark: wherever they stand, in
// quotes or not, they read as a space, so that no byte of the data is ever taken as
// structure. Conversion through the system code page is the caller's when it stores a field
// (CStrBuffer::AddString). Blanks and control characters before a record's first field are
// dropped; of the other bytes only a UTF-8 byte-order mark at the very start of the data is.
//
// Calling order for a file: LoadFile; Rewind(0); ReadRecord until false; SeekItem(0 or a
// saved record start); NextRecord until false, reading fields; RestoreEndMark. For one
// line of text: construct with the text, ParseLine, read fields.
//
// Untrusted input: every position is checked against the buffers; binary data or a huge
// line gives odd fields, never a read or write outside them.
class CFileParser : public CZelBase {
public:
    static constexpr int kMaxFieldsLimit = 65536;

    // source: the path for LoadFile, or the text itself for LoadText and ParseLine.
    // maxFields: the most fields of one record (at least 2; callers use 100).
    CFileParser(std::wstring source, int maxFields);
    ~CFileParser() override;

    // Loads the file named by the source, opened read-only (a read-only file parses). An
    // empty file succeeds with no buffers. False when the file cannot be opened or read in
    // full, or does not fit a 32-bit size.
    bool LoadFile();
    // The source text itself, in the system code page, followed by CR LF.
    bool LoadText();
    // A copy of a caller's block, followed by CR LF; length <= 0 succeeds with no buffers.
    bool SetData(const void* block, int length);
    // LoadText, Rewind(0), ReadRecord, SeekItem(0), NextRecord: the text becomes the current
    // record. False for an empty source.
    bool ParseLine();

    void ClearFieldFlags();
    // Upper-case field index when it is tokenized; false outside 0..maxFields-1.
    bool SetFieldFlag(int index);

    // Position 0 starts a fresh first pass; any other keeps the byte position.
    bool Rewind(int itemPos);
    bool SeekItem(int itemPos);

    // First pass: tokenizes the next record into the item buffer and makes it current.
    bool ReadRecord(int* recordStart = nullptr);
    // Walk: makes the next tokenized record current.
    bool NextRecord(int* recordStart = nullptr);

    // After ReadRecord: on turns the record's mark into a terminator so that its last field
    // reads as a string; off puts it back. False when that record wrote no mark there.
    bool SetEndMark(bool on);
    // Puts back a mark the walk removed from the current record.
    void RestoreEndMark();

    // Field index of the current record, terminated; an empty text for an index outside
    // the record.
    const char16_t* GetField(int index) const;
    int GetFieldLength(int index) const;
    // The field as a wide string of the same character values (no code-page conversion).
    std::wstring GetFieldRaw(int index) const;
    // The field converted from the system code page.
    std::wstring GetFieldText(int index) const;

    int GetFieldCount() const { return m_fieldCount; }
    int GetItemPos() const { return m_itemPos; }
    int GetBytePos() const { return m_bytePos; }
    int GetDataSize() const { return m_dataSize; }
    int GetMaxFields() const { return m_maxFields; }

private:
    // The data byte at pos as the tokenizer sees it: 0 outside the buffer.
    std::uint8_t ByteAt(std::int64_t pos) const;
    // True when the data begins with the UTF-8 byte-order mark.
    bool StartsWithByteOrderMark() const;
    // ch = data[byte position], byte position + 1.
    int ReadOn();
    bool EndPassed() const { return m_bytePos > m_dataSize; }
    // Appends one item; false (nothing written) when the buffer is full.
    bool PutItem(char16_t c);
    void CloseField(int fieldIndex);
    void CopyQuoted(std::uint8_t quote, int& ch);
    bool AllocateBuffers(std::size_t dataBytes, std::size_t tail);
    void FreeBuffers();

    int m_dataSize = 0;
    int m_dataLen = 0; // bytes of data loaded (m_dataSize is replaced after the first pass)
    int m_bytePos = 0;
    int m_itemPos = 0;
    int m_endMark = -1;
    int m_recordStart = 0;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_dataAlloc = 0; // bytes allocated for m_data
    std::size_t m_zeroEnd = 0;   // index of the zero byte that ends the data
    std::unique_ptr<char16_t[]> m_items;
    std::size_t m_itemAlloc = 0; // items allocated
    int m_itemLimit = 0;         // the first pass treats the item buffer as full beyond this
    int m_maxFields = 2;
    int m_fieldCount = 0;
    std::vector<int> m_offsets;
    std::vector<std::uint8_t> m_flags;
    bool m_markRemoved = false;
    int m_removedAt = -1;
};

// Writing fields that the parser reads back as they were. The reader ends an unquoted field at
// a comma or a control character, drops the blanks at a field's start and end, and takes a
// field that begins with ' or " as quoted up to the closing quote, a doubled quote standing
// for one. Blanks at the end of a field are dropped also inside quotes.

// True when the text needs quotes to come back as it is: it holds a comma, a double quote or a
// control character, begins with an apostrophe, or begins or ends with a blank.
bool FieldNeedsQuotes(std::wstring_view text);
// The text in double quotes, each double quote in it doubled.
std::wstring QuotedField(std::wstring_view text);
// QuotedField when FieldNeedsQuotes, else the text as it is.
std::wstring CsvField(std::wstring_view text);

// The "KEY=value" fields of the current record, from field 1 on (field 0 names the record; a
// text whose first field is a key=value field too starts at 0): calls f(key, value) for each field
// that holds "=", with key the part before the first "=" in the fixed Unicode upper case and value
// the part after it, both converted from the system code page. Fields without "=" are skipped. The
// fixed upper case, not the process locale's: under a Turkish locale "Line" would otherwise become
// "LİNE".
template <class F> void ForEachKeyField(const CFileParser& parser, F&& f, int firstField = 1) {
    for (int i = firstField < 0 ? 0 : firstField; i < parser.GetFieldCount(); ++i) {
        const std::wstring field = parser.GetFieldText(i);
        const std::size_t eq = field.find(L'=');
        if (eq == std::wstring::npos) {
            continue;
        }
        const std::wstring key = codec::UnicodeUpper(std::wstring_view(field).substr(0, eq));
        f(std::wstring_view(key), std::wstring_view(field).substr(eq + 1));
    }
}
