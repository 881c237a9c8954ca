#include "core/io/FileParser.h"

#include "core/io/WidePath.h"
#include "core/text/WideBytes.h"
#include "platform/os/File.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr char16_t kTerminator = 0;
constexpr char16_t kRecordMark = 2;
constexpr char16_t kEmptyField[] = u"";

// Largest data the 32-bit positions can address with the tail and the walk's slack.
constexpr std::int64_t kMaxData = INT_MAX - 16;

// The UTF-8 encoding of U+FEFF, which some editors write at the start of a text file.
constexpr std::uint8_t kUtf8ByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Spare zero bytes after the data's tail: the tokenizer may look one or two bytes past the
// end marker and must find zeros there.
constexpr std::size_t kDataSlack = 8;

// Upper case for field characters, which hold byte values 0-255: ASCII and the Latin-1
// letters whose capital is also below 256 (the capitals of y-diaeresis and micro are not,
// and a field must keep one byte per character).
char16_t UpperByteChar(char16_t c) {
    if (c >= u'a' && c <= u'z') {
        return static_cast<char16_t>(c - 32);
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<char16_t>(c - 32);
    }
    return c;
}

// The item buffer ends fields with 0 and records with 2, so those bytes of the data must
// never reach it as they are: inside quotes they would cut the field or the record, outside
// quotes a 0 reads as the end of the data. They read as a space instead.
void BlankStructureBytes(std::uint8_t* data, std::size_t n) {
    std::replace_if(
        data, data + n, [](std::uint8_t b) { return b == kTerminator || b == kRecordMark; },
        std::uint8_t{' '});
}

} // namespace

CFileParser::CFileParser(std::wstring source, int maxFields)
    : CZelBase(std::move(source)), m_maxFields(std::clamp(maxFields, 2, kMaxFieldsLimit)),
      m_offsets(static_cast<std::size_t>(m_maxFields) + 1, 0),
      m_flags(static_cast<std::size_t>(m_maxFields) + 1, 0) {}

CFileParser::~CFileParser() = default;

void CFileParser::FreeBuffers() {
    m_data.reset();
    m_items.reset();
    m_dataAlloc = 0;
    m_itemAlloc = 0;
    m_itemLimit = 0;
    m_zeroEnd = 0;
    m_dataSize = 0;
    m_dataLen = 0;
    m_bytePos = 0;
    m_itemPos = 0;
    m_endMark = -1;
    m_recordStart = 0;
    m_fieldCount = 0;
    m_markRemoved = false;
    m_removedAt = -1;
}

bool CFileParser::AllocateBuffers(std::size_t dataBytes, std::size_t tail) {
    FreeBuffers();
    if (dataBytes > static_cast<std::size_t>(kMaxData)) {
        return false;
    }
    m_dataAlloc = dataBytes + tail + kDataSlack;
    m_data.reset(new (std::nothrow) std::uint8_t[m_dataAlloc]());
    // Tokenized text needs at most one item per data byte, plus one for each record cut at
    // the field limit (its closing empty field has no byte of its own, and such a record
    // holds at least maxFields - 1 bytes), plus two for data that ends without a line
    // break. One more item stays a zero that is never written, so that a field read as a
    // string always ends inside the buffer. Bytes that yield more (binary data) find the
    // buffer full and give odd fields.
    const std::size_t cut = static_cast<std::size_t>(std::max(1, m_maxFields - 1));
    m_itemAlloc =
        std::min<std::size_t>(dataBytes + dataBytes / cut + 3, static_cast<std::size_t>(kMaxData));
    m_itemLimit = static_cast<int>(m_itemAlloc - 2);
    m_items.reset(new (std::nothrow) char16_t[m_itemAlloc + 1]());
    if (!m_data || !m_items) {
        FreeBuffers();
        return false;
    }
    m_dataSize = static_cast<int>(dataBytes);
    m_dataLen = m_dataSize;
    return true;
}

bool CFileParser::LoadFile() {
    FreeBuffers();
    plat::File file;
    // Read-only: the parser never writes, and a read-only file must parse.
    if (!file.Open(WidePath(GetName()), plat::File::Mode::Read)) {
        return false;
    }
    const std::int64_t size = file.Size();
    if (size < 0 || size > kMaxData) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (!AllocateBuffers(static_cast<std::size_t>(size), 2)) {
        return false;
    }
    std::int64_t got = 0;
    while (got < size) {
        const std::int64_t n = file.Read(m_data.get() + got, static_cast<std::size_t>(size - got));
        if (n <= 0) {
            // A file that shrank while it was read: nothing half-loaded stays.
            FreeBuffers();
            return false;
        }
        got += n;
    }
    BlankStructureBytes(m_data.get(), static_cast<std::size_t>(size));
    m_data[static_cast<std::size_t>(size)] = 0;
    m_zeroEnd = static_cast<std::size_t>(size);
    return true;
}

bool CFileParser::SetData(const void* block, int length) {
    FreeBuffers();
    if (length <= 0) {
        return true;
    }
    if (!block) {
        return false;
    }
    const auto n = static_cast<std::size_t>(length);
    if (!AllocateBuffers(n, 3)) {
        return false;
    }
    std::memcpy(m_data.get(), block, n);
    BlankStructureBytes(m_data.get(), n);
    m_data[n] = '\r';
    m_data[n + 1] = '\n';
    m_data[n + 2] = 0;
    m_zeroEnd = n + 2;
    return true;
}

bool CFileParser::LoadText() {
    const std::string bytes = WideToAnsiBytes(GetName());
    if (bytes.size() > static_cast<std::size_t>(kMaxData)) {
        FreeBuffers();
        return false;
    }
    return SetData(bytes.data(), static_cast<int>(bytes.size()));
}

bool CFileParser::ParseLine() {
    if (!LoadText() || !Rewind(0) || !ReadRecord() || !SeekItem(0)) {
        return false;
    }
    return NextRecord();
}

void CFileParser::ClearFieldFlags() {
    std::fill(m_flags.begin(), m_flags.end(), 0);
}

bool CFileParser::SetFieldFlag(int index) {
    if (index < 0 || index >= m_maxFields) {
        return false;
    }
    m_flags[static_cast<std::size_t>(index)] = 1;
    return true;
}

bool CFileParser::Rewind(int itemPos) {
    if (!m_items || itemPos < 0 || static_cast<std::size_t>(itemPos) > m_itemAlloc) {
        return false;
    }
    m_itemPos = itemPos;
    if (itemPos == 0) {
        // A fresh first pass covers the whole data again, even after an earlier pass
        // replaced the data size by the item length.
        m_bytePos = 0;
        m_dataSize = m_dataLen;
    }
    return true;
}

bool CFileParser::SeekItem(int itemPos) {
    if (!m_items || itemPos < 0 || static_cast<std::size_t>(itemPos) > m_itemAlloc) {
        return false;
    }
    m_itemPos = itemPos;
    return true;
}

std::uint8_t CFileParser::ByteAt(std::int64_t pos) const {
    if (!m_data || pos < 0 || static_cast<std::uint64_t>(pos) >= m_dataAlloc) {
        return 0;
    }
    return m_data[static_cast<std::size_t>(pos)];
}

bool CFileParser::StartsWithByteOrderMark() const {
    if (m_dataLen < static_cast<int>(sizeof kUtf8ByteOrderMark)) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof kUtf8ByteOrderMark; ++i) {
        if (ByteAt(static_cast<std::int64_t>(i)) != kUtf8ByteOrderMark[i]) {
            return false;
        }
    }
    return true;
}

int CFileParser::ReadOn() {
    // Bytes 128-255 count as negative, as the tokenizer's rules expect.
    const int ch = static_cast<std::int8_t>(ByteAt(m_bytePos));
    if (m_bytePos < INT_MAX) {
        ++m_bytePos;
    }
    return ch;
}

bool CFileParser::PutItem(char16_t c) {
    if (!m_items || m_itemPos < 0 || static_cast<std::size_t>(m_itemPos) >= m_itemAlloc) {
        return false;
    }
    m_items[static_cast<std::size_t>(m_itemPos++)] = c;
    return true;
}

void CFileParser::CloseField(int fieldIndex) {
    const int start = m_recordStart + (fieldIndex >= 0 && fieldIndex <= m_maxFields
                                           ? m_offsets[static_cast<std::size_t>(fieldIndex)]
                                           : 0);
    while (m_itemPos > start && m_items[static_cast<std::size_t>(m_itemPos - 1)] == u' ') {
        --m_itemPos;
    }
    PutItem(kTerminator);
    if (fieldIndex >= 0 && fieldIndex < m_maxFields &&
        m_flags[static_cast<std::size_t>(fieldIndex)]) {
        for (int i = start; i < m_itemPos - 1; ++i) {
            auto& c = m_items[static_cast<std::size_t>(i)];
            c = UpperByteChar(c);
        }
    }
}

void CFileParser::CopyQuoted(std::uint8_t quote, int& ch) {
    const std::size_t start = static_cast<std::size_t>(m_bytePos);
    // The closing quote is the first one not doubled; the search never passes the zero
    // byte that ends the data.
    std::size_t close = m_zeroEnd;
    bool closed = false;
    for (std::size_t j = start; j < m_zeroEnd;) {
        if (m_data[j] == quote) {
            if (j + 1 < m_zeroEnd && m_data[j + 1] == quote) {
                j += 2;
                continue;
            }
            close = j;
            closed = true;
            break;
        }
        ++j;
    }
    // Without a closing quote the content runs to the end of the data, less its last byte.
    std::size_t end = close;
    if (!closed) {
        end = m_zeroEnd > start ? m_zeroEnd - 1 : start;
    }
    std::int64_t room = static_cast<std::int64_t>(m_itemLimit) - m_itemPos;
    for (std::size_t j = start; j < end && room > 0; ++j, --room) {
        if (m_data[j] == quote && j + 1 < end && m_data[j + 1] == quote) {
            ++j; // a doubled quote stands for one
        }
        if (!PutItem(m_data[j])) {
            break;
        }
    }
    // Read on from just past the closing quote (or the end marker).
    m_bytePos =
        static_cast<int>(std::min<std::size_t>(close + 1, static_cast<std::size_t>(INT_MAX)));
    ch = ReadOn();
}

bool CFileParser::ReadRecord(int* recordStart) {
    m_endMark = -1;
    if (!m_items) {
        return false;
    }
    if (m_bytePos >= m_dataSize) {
        m_dataSize = m_itemPos;
        return false;
    }
    m_fieldCount = 1;

    // A UTF-8 byte-order mark is no text, but only where an editor puts it: at the start of
    // the data. Elsewhere those bytes are characters of the code page.
    if (m_bytePos == 0 && StartsWithByteOrderMark()) {
        m_bytePos = static_cast<int>(sizeof kUtf8ByteOrderMark);
    }
    // The record's lead: blanks and control characters before the first field are dropped.
    // Bytes 128-255 (negative here) are letters of the code page and start the field.
    int ch = 0;
    do {
        ch = ReadOn();
    } while (!(ch > 32 || ch < 0 || ch == '\r' || ch == '\n' || EndPassed()));

    std::fill(m_offsets.begin(), m_offsets.end(), 0);
    m_recordStart = m_itemPos;
    if (recordStart) {
        *recordStart = m_recordStart;
    }

    while (ch != '\r') {
        if (ch == '\n' || EndPassed() || m_itemPos > m_itemLimit) {
            break;
        }
        if (ch == '\'' || ch == '"') {
            CopyQuoted(static_cast<std::uint8_t>(ch), ch);
        } else {
            while (ch > 0 && ch < 32 && !EndPassed()) {
                ch = ReadOn();
            }
            while ((ch >= 32 || ch < 0) && ch != ',' && !EndPassed() && m_itemPos <= m_itemLimit) {
                PutItem(static_cast<char16_t>(static_cast<std::uint8_t>(ch)));
                ch = ReadOn();
            }
        }
        CloseField(m_fieldCount - 1);
        ++m_fieldCount;
        m_offsets[static_cast<std::size_t>(m_fieldCount - 1)] = m_itemPos - m_recordStart;
        if (m_fieldCount >= m_maxFields) {
            break; // the rest of the line becomes the next record
        }
        while (ch > 13 && ch <= 32 && !EndPassed()) {
            ch = ReadOn();
        }
        if (ch == ',') {
            ch = ReadOn();
            while (ch > 13 && ch <= 32 && !EndPassed()) {
                ch = ReadOn();
            }
            if (ch == '\r' || (ch == '\n' && m_itemPos <= m_itemLimit + 1)) {
                ch = 0; // a comma at the end of the line: one more, empty field
                break;
            }
        }
        // Any other byte starts the next field without a separator (after a quoted field).
    }

    if (static_cast<std::int64_t>(m_itemPos) > static_cast<std::int64_t>(m_itemLimit) + 1) {
        // The item buffer is full: the mark goes into the last item, which ends the last
        // closed field, so the count is that of the closed fields.
        if (m_itemPos > 0 && static_cast<std::size_t>(m_itemPos - 1) < m_itemAlloc) {
            m_items[static_cast<std::size_t>(m_itemPos - 1)] = kRecordMark;
        }
        m_fieldCount = std::max(0, m_fieldCount - 1);
    } else {
        if (ch == '\r' || ch == '\n') {
            --m_fieldCount;
        } else {
            CloseField(m_fieldCount - 1);
            m_offsets[static_cast<std::size_t>(m_fieldCount)] = m_itemPos - m_recordStart;
        }
        if (m_itemPos > m_recordStart &&
            m_items[static_cast<std::size_t>(m_itemPos - 1)] == kTerminator) {
            m_items[static_cast<std::size_t>(m_itemPos - 1)] = kRecordMark;
            m_endMark = m_itemPos - 1;
        } else {
            PutItem(kRecordMark); // an empty line: the mark alone
        }
    }
    if (ByteAt(m_bytePos) == '\n') {
        ++m_bytePos;
    }
    return true;
}

bool CFileParser::NextRecord(int* recordStart) {
    if (!m_items || m_itemPos >= m_dataSize) {
        return false;
    }
    std::fill(m_offsets.begin(), m_offsets.end(), 0);
    m_fieldCount = 1;
    m_recordStart = m_itemPos;
    if (recordStart) {
        *recordStart = m_recordStart;
    }
    RestoreEndMark();

    int a = 1;
    while (static_cast<std::size_t>(m_itemPos) < m_itemAlloc) {
        const char16_t c = m_items[static_cast<std::size_t>(m_itemPos++)];
        if (c == kRecordMark || m_itemPos > m_dataSize) {
            break;
        }
        if (c == kTerminator) {
            m_offsets[static_cast<std::size_t>(m_fieldCount)] = a;
            ++m_fieldCount;
            if (m_fieldCount >= m_maxFields) {
                // A record that has the most fields ends with its mark right here: it
                // belongs to this record, or the walk would give an extra empty one.
                if (m_itemPos < m_dataSize && static_cast<std::size_t>(m_itemPos) < m_itemAlloc &&
                    m_items[static_cast<std::size_t>(m_itemPos)] == kRecordMark) {
                    ++m_itemPos;
                    ++a;
                }
                break;
            }
        }
        ++a;
    }
    if (m_itemPos > 0 && m_items[static_cast<std::size_t>(m_itemPos - 1)] == kRecordMark) {
        m_items[static_cast<std::size_t>(m_itemPos - 1)] = kTerminator;
        m_markRemoved = true;
        m_removedAt = m_itemPos - 1;
    }
    m_offsets[static_cast<std::size_t>(m_fieldCount)] = a;
    return true;
}

bool CFileParser::SetEndMark(bool on) {
    if (!m_items || m_endMark < 0 || static_cast<std::size_t>(m_endMark) >= m_itemAlloc) {
        return false;
    }
    m_items[static_cast<std::size_t>(m_endMark)] = on ? kTerminator : kRecordMark;
    return true;
}

void CFileParser::RestoreEndMark() {
    if (m_markRemoved && m_items && m_removedAt >= 0 &&
        static_cast<std::size_t>(m_removedAt) < m_itemAlloc &&
        m_items[static_cast<std::size_t>(m_removedAt)] == kTerminator) {
        m_items[static_cast<std::size_t>(m_removedAt)] = kRecordMark;
    }
    m_markRemoved = false;
    m_removedAt = -1;
}

const char16_t* CFileParser::GetField(int index) const {
    if (!m_items || index < 0 || index >= m_fieldCount || index > m_maxFields) {
        return kEmptyField;
    }
    const std::int64_t pos =
        static_cast<std::int64_t>(m_recordStart) + m_offsets[static_cast<std::size_t>(index)];
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= m_itemAlloc) {
        return kEmptyField;
    }
    return m_items.get() + pos;
}

int CFileParser::GetFieldLength(int index) const {
    if (index < 0 || index >= m_fieldCount || index + 1 > m_maxFields) {
        return 0;
    }
    const int n = m_offsets[static_cast<std::size_t>(index) + 1] -
                  m_offsets[static_cast<std::size_t>(index)] - 1;
    return std::max(0, n);
}

std::wstring CFileParser::GetFieldRaw(int index) const {
    const char16_t* field = GetField(index);
    std::size_t n = static_cast<std::size_t>(GetFieldLength(index));
    if (field != kEmptyField) {
        const auto pos = static_cast<std::size_t>(field - m_items.get());
        n = std::min(n, m_itemAlloc - pos);
    } else {
        n = 0;
    }
    return std::wstring(field, field + n);
}

std::wstring CFileParser::GetFieldText(int index) const {
    const std::wstring raw = GetFieldRaw(index);
    std::string bytes(raw.size(), '\0');
    std::transform(raw.begin(), raw.end(), bytes.begin(),
                   [](wchar_t c) { return static_cast<char>(static_cast<unsigned>(c) & 0xFF); });
    return AnsiBytesToWide(bytes);
}

bool FieldNeedsQuotes(std::wstring_view text) {
    if (text.empty()) {
        return false;
    }
    if (text.front() == L'\'' || text.front() == L' ' || text.back() == L' ') {
        return true;
    }
    for (const wchar_t c : text) {
        if (c == L',' || c == L'"' || static_cast<std::uint32_t>(c) < 32) {
            return true;
        }
    }
    return false;
}

std::wstring QuotedField(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() + 2);
    out += L'"';
    for (const wchar_t c : text) {
        out += c;
        if (c == L'"') {
            out += L'"';
        }
    }
    out += L'"';
    return out;
}

std::wstring CsvField(std::wstring_view text) {
    return FieldNeedsQuotes(text) ? QuotedField(text) : std::wstring(text);
}
