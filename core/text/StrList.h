#pragma once

#include "core/base/ZelBase.h"
#include "platform/os/File.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program's list of strings: strings with an optional parallel list of objects, kept
// in insertion order or sorted, with a delimited-text form (quote and delimiter
// characters), a line form, 8-bit text files and a line reader over a mapped file.
//
// Objects are CZelBase pointers. A list that owns its objects deletes them when they leave
// it (Clear, RemoveAt, SetSize, SetAt/SetObject replacing them); one that does not leaves
// them to the caller.
//
// Errors are not reported: a write into a sorted list (SetAt, InsertAt, InsertEmpty,
// InsertList), a duplicate under DupError, a sorted operation on an unsorted list or an
// index out of range does nothing.
class CStrList {
public:
    enum Duplicates { DupAccept = 0, DupIgnore = 1, DupError = 2 };

    explicit CStrList(bool unsorted = true, int duplicates = DupAccept, wchar_t quote = L'"',
                      wchar_t delimiter = L',', bool quoteOnlyWhenNeeded = true);
    ~CStrList();
    CStrList(const CStrList&) = delete;
    CStrList& operator=(const CStrList&) = delete;

    bool SetUseObjects(bool on);
    void SetOwnsObjects(bool on) { m_ownsObjects = on; }
    bool IsSorted() const { return !m_unsorted; }
    wchar_t GetQuote() const { return m_quote; }
    wchar_t GetDelimiter() const { return m_delimiter; }

    int GetCount() const { return static_cast<int>(m_strings.size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_strings.empty(); }
    void SetSize(int n, int growBy = -1);
    void FreeExtra();
    void Clear();

    // The string at index; an empty string for an index outside the list.
    const std::wstring& GetAt(int index) const;
    const std::wstring& Get(int index) const { return GetAt(index); }
    const std::wstring& operator[](int index) const { return GetAt(index); }
    std::vector<std::wstring>& GetData() { return m_strings; }
    const std::vector<std::wstring>& GetData() const { return m_strings; }
    // A copy; empty when index lies outside 0..limit-1 (limit < 0: the count).
    std::wstring GetSafe(int index, int limit = -1) const;
    void SetAt(int index, const std::wstring& text, CZelBase* object = nullptr);

    CZelBase* GetObject(int index) const;
    void SetObject(int index, CZelBase* object);

    // First index whose string equals text without regard to case, -1.
    int IndexOf(std::wstring_view text) const;
    // Sorted lists only: bisection in UTF-16 code-unit order; index = where the text is or
    // would be inserted.
    bool Find(std::wstring_view text, int& index) const;
    int AddObject(const std::wstring& text, CZelBase* object);
    int Add(const std::wstring& text, CZelBase* object = nullptr) {
        return AddObject(text, object);
    }
    // Sorted lists only (-1 otherwise): adds the text when absent and counts how often it
    // was added (GetAddCount). The counters are objects the list owns.
    int AddOrCount(const std::wstring& text);
    int GetAddCount(int index) const;
    void InsertAt(int index, const std::wstring& text, CZelBase* object = nullptr, int count = 1);
    void InsertEmpty(int index, int count);
    // Strings and objects of another list. A list that owns its objects takes no pointers
    // from another (they would be deleted twice): its new items get null objects.
    void InsertList(int index, const CStrList& other);
    int Append(const CStrList& other);
    void Copy(const CStrList& other);
    void RemoveAt(int index, int count = 1);
    void MakeUpperAt(int index, int limit = -1);

    // Delimited form. strict: only control characters 1-31 are blanks; otherwise the space
    // as well (and then separates items like the delimiter).
    int SetDelimitedText(std::wstring_view text, bool strict, int minCount = 0);
    std::wstring GetDelimitedText(bool strict) const;
    // The delimited form of one line replacing the items (strict: spaces stay in items).
    int SplitText(std::wstring_view line) { return SetDelimitedText(line, true, 0); }

    // Lines split at CR or CR LF (an LF alone stays in its line), appended after a Clear
    // when clear is set. length < 0: up to the terminator.
    void SetText(const wchar_t* text, bool clear = true, int length = -1);
    void SetText(const std::wstring& text, bool clear = true) { SetText(text.c_str(), clear, -1); }
    // The same for 8-bit text in the system code page.
    void SetTextA(const char* text, bool clear = true, int length = -1);
    // prefix, then every item followed by the separator (also the last).
    std::wstring GetText(std::wstring_view prefix = {},
                         std::wstring_view separator = L"\r\n") const;
    // GetText(prefix, CR LF) in the system code page; the file is replaced atomically.
    [[nodiscard]] bool SaveToFile(const std::wstring& path, std::wstring_view prefix = {}) const;
    // The lines of an 8-bit file replace the items; false (list empty) when it cannot be
    // opened or mapped.
    bool LoadFromFile(const std::wstring& path);

    // Line reader over a mapped file or a copy of a caller's block.
    bool LoadFileMapped(const std::wstring& path);
    bool AttachBuffer(const void* block, int length);
    int CountLines() const;
    int GetReadPos() const { return static_cast<int>(m_cursor); }
    bool SetReadPos(int offset);
    bool ReadLine(std::wstring& line);
    bool CloseLineReader();

    // Equality without regard to case, the same in every process locale.
    static bool EqualNoCase(std::wstring_view a, std::wstring_view b);
    // Upper case of one string, the same in every process locale.
    static std::wstring ToUpper(std::wstring_view text);

private:
    bool IsBlank(wchar_t c, bool strict) const;
    void DeleteObjects(int from, int count);
    void SyncObjects();
    const std::uint8_t* SourceData() const;

    std::vector<std::wstring> m_strings;
    std::vector<CZelBase*> m_objects;
    bool m_unsorted;
    int m_duplicates;
    bool m_quoteOnlyWhenNeeded;
    wchar_t m_quote;
    wchar_t m_delimiter;
    bool m_useObjects = true;
    bool m_ownsObjects = false;

    // Line reader.
    plat::FileMap m_map;
    std::vector<std::uint8_t> m_block;
    bool m_sourceOpen = false;
    std::size_t m_sourceSize = 0;
    std::size_t m_cursor = 0;
};
