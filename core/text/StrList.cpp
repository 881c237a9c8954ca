#include "core/text/StrList.h"

#include "core/codec/TextBasics.h"
#include "core/io/WidePath.h"
#include "core/text/WideBytes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

namespace {

const std::wstring kEmptyString;

// Counter object of AddOrCount.
class CStrListCounter : public CZelBase {
public:
    int count = 0;
};

// Order of UTF-16 code units: characters U+E000-U+FFFF sort after the supplementary
// planes, whose first unit is a surrogate (D800-DBFF).
std::uint32_t Utf16Key(wchar_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    return (u >= 0xE000 && u <= 0xFFFF) ? u + 0x200000 : u;
}

bool Utf16Less(std::wstring_view a, std::wstring_view b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](wchar_t x, wchar_t y) { return Utf16Key(x) < Utf16Key(y); });
}

std::wstring_view UpToTerminator(std::wstring_view text) {
    const std::size_t zero = text.find(L'\0');
    return zero == std::wstring_view::npos ? text : text.substr(0, zero);
}

} // namespace

CStrList::CStrList(bool unsorted, int duplicates, wchar_t quote, wchar_t delimiter,
                   bool quoteOnlyWhenNeeded)
    : m_unsorted(unsorted), m_duplicates(duplicates), m_quoteOnlyWhenNeeded(quoteOnlyWhenNeeded),
      m_quote(quote), m_delimiter(delimiter) {}

CStrList::~CStrList() {
    Clear();
    CloseLineReader();
}

bool CStrList::EqualNoCase(std::wstring_view a, std::wstring_view b) {
    return codec::EqualsNoCaseUnicode(a, b);
}

std::wstring CStrList::ToUpper(std::wstring_view text) {
    return codec::UnicodeUpper(text);
}

void CStrList::SyncObjects() {
    if (!m_useObjects) {
        return;
    }
    if (m_objects.size() > m_strings.size()) {
        DeleteObjects(static_cast<int>(m_strings.size()),
                      static_cast<int>(m_objects.size() - m_strings.size()));
    }
    m_objects.resize(m_strings.size(), nullptr);
}

void CStrList::DeleteObjects(int from, int count) {
    if (!m_ownsObjects) {
        return;
    }
    const auto end = std::min(m_objects.size(),
                              static_cast<std::size_t>(from) + static_cast<std::size_t>(count));
    for (auto i = static_cast<std::size_t>(from); i < end; ++i) {
        delete m_objects[i];
        m_objects[i] = nullptr;
    }
}

bool CStrList::SetUseObjects(bool on) {
    const bool previous = m_useObjects;
    if (!on && m_useObjects) {
        DeleteObjects(0, static_cast<int>(m_objects.size()));
        m_objects.clear();
    }
    m_useObjects = on;
    SyncObjects();
    return previous;
}

void CStrList::SetSize(int n, int growBy) {
    if (n < 0) {
        return;
    }
    SyncObjects();
    if (growBy > 0 && static_cast<std::size_t>(n) > m_strings.capacity()) {
        m_strings.reserve(static_cast<std::size_t>(n) + static_cast<std::size_t>(growBy));
    }
    m_strings.resize(static_cast<std::size_t>(n));
    SyncObjects();
}

void CStrList::FreeExtra() {
    m_strings.shrink_to_fit();
    m_objects.shrink_to_fit();
}

void CStrList::Clear() {
    DeleteObjects(0, static_cast<int>(m_objects.size()));
    m_strings.clear();
    m_objects.clear();
}

const std::wstring& CStrList::GetAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_strings.size()) {
        return kEmptyString;
    }
    return m_strings[static_cast<std::size_t>(index)];
}

std::wstring CStrList::GetSafe(int index, int limit) const {
    if (limit < 0) {
        limit = GetCount();
    }
    if (index < 0 || index >= limit) {
        return {};
    }
    return GetAt(index);
}

void CStrList::SetAt(int index, const std::wstring& text, CZelBase* object) {
    if (!m_unsorted || index < 0 || index >= GetCount()) {
        return;
    }
    m_strings[static_cast<std::size_t>(index)] = text;
    SetObject(index, object);
}

CZelBase* CStrList::GetObject(int index) const {
    if (!m_useObjects || index < 0 || static_cast<std::size_t>(index) >= m_objects.size()) {
        return nullptr;
    }
    return m_objects[static_cast<std::size_t>(index)];
}

void CStrList::SetObject(int index, CZelBase* object) {
    SyncObjects();
    if (!m_useObjects || index < 0 || static_cast<std::size_t>(index) >= m_objects.size()) {
        return;
    }
    CZelBase*& slot = m_objects[static_cast<std::size_t>(index)];
    if (slot != object && m_ownsObjects) {
        delete slot;
    }
    slot = object;
}

int CStrList::IndexOf(std::wstring_view text) const {
    for (std::size_t i = 0; i < m_strings.size(); ++i) {
        if (EqualNoCase(m_strings[i], text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CStrList::Find(std::wstring_view text, int& index) const {
    if (m_unsorted) {
        return false;
    }
    const auto it = std::lower_bound(
        m_strings.begin(), m_strings.end(), text,
        [](const std::wstring& a, std::wstring_view b) { return Utf16Less(a, b); });
    index = static_cast<int>(it - m_strings.begin());
    return it != m_strings.end() && *it == text;
}

int CStrList::AddObject(const std::wstring& text, CZelBase* object) {
    SyncObjects();
    int index = GetCount();
    if (!m_unsorted) {
        if (Find(text, index) && m_duplicates != DupAccept) {
            return index; // the existing item stands
        }
    }
    m_strings.insert(m_strings.begin() + index, text);
    if (m_useObjects) {
        m_objects.insert(m_objects.begin() + index, object);
    }
    return index;
}

int CStrList::AddOrCount(const std::wstring& text) {
    if (m_unsorted) {
        return -1;
    }
    // The counters are the list's own objects.
    SetUseObjects(true);
    m_ownsObjects = true;
    int index = 0;
    if (!Find(text, index)) {
        index = AddObject(text, nullptr);
    }
    auto* counter = dynamic_cast<CStrListCounter*>(GetObject(index));
    if (!counter) {
        counter = new CStrListCounter;
        SetObject(index, counter);
    }
    ++counter->count;
    return index;
}

int CStrList::GetAddCount(int index) const {
    const auto* counter = dynamic_cast<const CStrListCounter*>(GetObject(index));
    return counter ? counter->count : 0;
}

void CStrList::InsertAt(int index, const std::wstring& text, CZelBase* object, int count) {
    SyncObjects();
    if (!m_unsorted || index < 0 || index > GetCount() || count <= 0) {
        return;
    }
    m_strings.insert(m_strings.begin() + index, static_cast<std::size_t>(count), text);
    if (m_useObjects) {
        // One object cannot be owned by several items: copies after the first get none.
        m_objects.insert(m_objects.begin() + index, static_cast<std::size_t>(count), nullptr);
        m_objects[static_cast<std::size_t>(index)] = object;
        if (!m_ownsObjects) {
            std::fill_n(m_objects.begin() + index, count, object);
        }
    }
}

void CStrList::InsertEmpty(int index, int count) {
    InsertAt(index, std::wstring(), nullptr, count);
}

void CStrList::InsertList(int index, const CStrList& other) {
    SyncObjects();
    if (!m_unsorted || index < 0 || index > GetCount() || other.IsEmpty()) {
        return;
    }
    // Copies first: other may be this list.
    const std::vector<std::wstring> strings = other.m_strings;
    std::vector<CZelBase*> objects(strings.size(), nullptr);
    if (!m_ownsObjects) {
        for (std::size_t i = 0; i < strings.size(); ++i) {
            objects[i] = other.GetObject(static_cast<int>(i));
        }
    }
    m_strings.insert(m_strings.begin() + index, strings.begin(), strings.end());
    if (m_useObjects) {
        m_objects.insert(m_objects.begin() + index, objects.begin(), objects.end());
    }
}

int CStrList::Append(const CStrList& other) {
    SyncObjects();
    if (m_unsorted) {
        const int first = GetCount();
        InsertList(first, other);
        return first;
    }
    const std::vector<std::wstring> strings = other.m_strings;
    int first = -1;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        CZelBase* object = m_ownsObjects ? nullptr : other.GetObject(static_cast<int>(i));
        const int at = AddObject(strings[i], object);
        if (first < 0) {
            first = at;
        }
    }
    return first < 0 ? GetCount() : first;
}

void CStrList::Copy(const CStrList& other) {
    if (&other == this) {
        return;
    }
    Clear();
    Append(other);
}

void CStrList::RemoveAt(int index, int count) {
    SyncObjects();
    if (index < 0 || index >= GetCount() || count <= 0) {
        return;
    }
    const int n = std::min(count, GetCount() - index);
    m_strings.erase(m_strings.begin() + index, m_strings.begin() + index + n);
    if (m_useObjects) {
        DeleteObjects(index, n);
        m_objects.erase(m_objects.begin() + index, m_objects.begin() + index + n);
    }
}

void CStrList::MakeUpperAt(int index, int limit) {
    if (limit < 0) {
        limit = GetCount();
    }
    if (index < 0 || index >= limit || index >= GetCount()) {
        return;
    }
    auto& s = m_strings[static_cast<std::size_t>(index)];
    s = ToUpper(s);
}

bool CStrList::IsBlank(wchar_t c, bool strict) const {
    const wchar_t limit = strict ? 31 : 32;
    return c >= 1 && c <= limit;
}

int CStrList::SetDelimitedText(std::wstring_view input, bool strict, int minCount) {
    const std::wstring_view text = UpToTerminator(input);
    SyncObjects();
    if (minCount <= 0) {
        Clear();
    } else if (minCount > GetCount()) {
        SetSize(minCount);
    }
    const std::size_t n = text.size();
    std::size_t p = 0;
    auto skipBlanks = [&] {
        while (p < n && IsBlank(text[p], strict)) {
            ++p;
        }
    };
    int index = 0;
    skipBlanks();
    while (p < n) {
        std::wstring item;
        if (text[p] == m_quote) {
            ++p;
            bool closed = false;
            while (p < n) {
                if (text[p] == m_quote) {
                    if (p + 1 < n && text[p + 1] == m_quote) {
                        item.push_back(m_quote);
                        p += 2;
                        continue;
                    }
                    ++p; // past the closing quote
                    closed = true;
                    break;
                }
                item.push_back(text[p++]);
            }
            if (!closed && !item.empty()) {
                item.pop_back(); // an unclosed item loses its last character
            }
        } else {
            const std::size_t start = p;
            while (p < n && !IsBlank(text[p], strict) && text[p] != m_delimiter) {
                ++p;
            }
            item.assign(text.substr(start, p - start));
        }
        if (m_unsorted && index < GetCount()) {
            m_strings[static_cast<std::size_t>(index)] = std::move(item);
        } else {
            AddObject(item, nullptr);
        }
        ++index;
        skipBlanks();
        if (p < n && text[p] == m_delimiter) {
            ++p;
            skipBlanks();
        }
    }
    return index;
}

std::wstring CStrList::GetDelimitedText(bool strict) const {
    // An empty item between two delimiters reads back as one, but not an empty last item (the
    // text just ends) nor any empty item where the delimiter is a blank (blanks around items
    // are skipped): those are written as a quoted empty text.
    const bool blankDelimiter = IsBlank(m_delimiter, strict);
    std::wstring out;
    for (std::size_t i = 0; i < m_strings.size(); ++i) {
        const std::wstring& item = m_strings[i];
        const bool needs = (item.empty() && (blankDelimiter || i + 1 == m_strings.size())) ||
                           std::any_of(item.begin(), item.end(), [&](wchar_t c) {
                               return IsBlank(c, strict) || c == m_quote || c == m_delimiter;
                           });
        if (needs || !m_quoteOnlyWhenNeeded) {
            out.push_back(m_quote);
            for (wchar_t c : item) {
                out.push_back(c);
                if (c == m_quote) {
                    out.push_back(c);
                }
            }
            out.push_back(m_quote);
        } else {
            out += item;
        }
        out.push_back(m_delimiter);
    }
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

void CStrList::SetText(const wchar_t* text, bool clear, int length) {
    if (clear) {
        Clear();
    }
    if (!text) {
        return;
    }
    const std::size_t n = length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length);
    const std::wstring_view view(text, n);
    const std::size_t lines = static_cast<std::size_t>(std::count(view.begin(), view.end(), L'\r'));
    m_strings.reserve(m_strings.size() + lines + 1);
    std::size_t p = 0;
    while (p < n) {
        const std::size_t cr = view.find(L'\r', p);
        if (cr == std::wstring_view::npos) {
            AddObject(std::wstring(view.substr(p)), nullptr); // the last line, not empty here
            break;
        }
        AddObject(std::wstring(view.substr(p, cr - p)), nullptr);
        p = cr + 1;
        if (p < n && view[p] == L'\n') {
            ++p;
        }
    }
}

void CStrList::SetTextA(const char* text, bool clear, int length) {
    if (!text) {
        if (clear) {
            Clear();
        }
        return;
    }
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    // One conversion for the whole text: CR and LF are the same bytes in every code page
    // the program uses, so splitting afterwards gives the same lines.
    const std::wstring wide = AnsiBytesToWide(std::string_view(text, n));
    SetText(wide.data(), clear, static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX)));
}

std::wstring CStrList::GetText(std::wstring_view prefix, std::wstring_view separator) const {
    std::wstring out(prefix);
    for (const auto& s : m_strings) {
        out += s;
        out += separator;
    }
    return out;
}

bool CStrList::SaveToFile(const std::wstring& path, std::wstring_view prefix) const {
    const std::string bytes = WideToAnsiBytes(GetText(prefix, L"\r\n"));
    return plat::WriteFileAtomic(WidePath(path), bytes);
}

bool CStrList::LoadFromFile(const std::wstring& path) {
    Clear();
    plat::FileMap map;
    if (!map.Open(WidePath(path))) {
        return false;
    }
    if (map.Size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    if (map.Size() == 0) {
        return true;
    }
    const std::uint8_t* data = map.At(0, map.Size());
    if (!data) {
        return false;
    }
    SetTextA(reinterpret_cast<const char*>(data), false, static_cast<int>(map.Size()));
    return true;
}

const std::uint8_t* CStrList::SourceData() const {
    if (!m_sourceOpen || m_sourceSize == 0) {
        return nullptr;
    }
    return m_map.IsOpen() ? m_map.At(0, m_sourceSize) : m_block.data();
}

bool CStrList::LoadFileMapped(const std::wstring& path) {
    CloseLineReader();
    if (!m_map.Open(WidePath(path))) {
        return false;
    }
    if (m_map.Size() > static_cast<std::size_t>(INT_MAX)) {
        m_map.Close();
        return false;
    }
    m_sourceOpen = true;
    m_sourceSize = m_map.Size();
    m_cursor = 0;
    return true;
}

bool CStrList::AttachBuffer(const void* block, int length) {
    CloseLineReader();
    if (length < 0 || (!block && length > 0)) {
        return false;
    }
    // A copy: the reader must not outlive the caller's block.
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    m_block.assign(bytes, bytes + length);
    m_sourceOpen = true;
    m_sourceSize = m_block.size();
    m_cursor = 0;
    return true;
}

int CStrList::CountLines() const {
    const std::uint8_t* data = SourceData();
    if (!data) {
        return 0;
    }
    return static_cast<int>(std::count(data, data + m_sourceSize, std::uint8_t{'\r'}));
}

bool CStrList::SetReadPos(int offset) {
    if (!m_sourceOpen || offset < 0 || static_cast<std::size_t>(offset) > m_sourceSize) {
        return false;
    }
    m_cursor = static_cast<std::size_t>(offset);
    return true;
}

bool CStrList::ReadLine(std::wstring& line) {
    const std::uint8_t* data = SourceData();
    if (!data || m_cursor >= m_sourceSize) {
        return false;
    }
    const std::uint8_t* begin = data + m_cursor;
    const std::size_t left = m_sourceSize - m_cursor;
    const auto* cr = static_cast<const std::uint8_t*>(std::memchr(begin, '\r', left));
    std::size_t len;
    if (cr) {
        len = static_cast<std::size_t>(cr - begin);
        m_cursor += len + 1;
        if (m_cursor < m_sourceSize && data[m_cursor] == '\n') {
            ++m_cursor;
        }
    } else {
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, left));
        len = zero ? static_cast<std::size_t>(zero - begin) : left;
        m_cursor = m_sourceSize;
    }
    line = AnsiBytesToWide(std::string_view(reinterpret_cast<const char*>(begin), len));
    return true;
}

bool CStrList::CloseLineReader() {
    const bool wasOpen = m_sourceOpen;
    m_map.Close();
    m_block.clear();
    m_block.shrink_to_fit();
    m_sourceOpen = false;
    m_sourceSize = 0;
    m_cursor = 0;
    return wasOpen;
}
