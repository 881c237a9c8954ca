#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A plain growable byte block used as scratch space by the code-page conversions and the
// driver host. Growing discards the old contents: it is a work area, not a container.
class CRawBuffer {
public:
    CRawBuffer() = default;
    ~CRawBuffer() = default;
    CRawBuffer(const CRawBuffer&) = delete;
    CRawBuffer& operator=(const CRawBuffer&) = delete;

    void Free();
    // Makes room for at least n bytes (always more than n: rounded up to the next full
    // KiB). The previous contents are lost when the block has to grow. Null when n is
    // negative or the memory cannot be had.
    std::uint8_t* Reserve(int n);
    // Room for a multibyte conversion of n characters (three bytes each).
    std::uint8_t* ReserveChars(int n);
    // The block, 1 KiB allocated first when there is none (null only without memory).
    std::uint8_t* GetData();
    int GetSize() const { return m_size; }

    // The whole file plus two zero bytes. False (block freed) when the file cannot be
    // opened or read in full, or does not fit a 32-bit size.
    bool LoadFile(const std::wstring& path);
    // Writes the text the block holds, up to its terminator: narrow text as its bytes,
    // otherwise wide text (wchar_t) as UTF-16LE. The file is replaced atomically.
    [[nodiscard]] bool SaveFile(const std::wstring& path, bool narrow) const;

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    int m_size = 0;
};
