#pragma once

#include "core/io/HeapStream.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The container of the recovery files: a version header ("2.3") followed by the owner's
// items, little-endian, without tags. The whole file is held in memory: Open (read) loads
// it, the owner's reads take items from memory; the owner's writes collect items in memory
// and Close writes them out in one go.
//
// Reads are all-or-nothing per item: an item that is not wholly inside the loaded data (a
// short or damaged file) leaves the caller's variable unchanged and the archive not OK for
// the rest of its use. Close replaces the file atomically, so a crash while saving leaves
// the previous recovery file intact; the temporary file such a crash leaves goes with the
// next Open for reading or the next save.
class CBinArchive : public CHeapStream {
public:
    static constexpr std::wstring_view kVersion = L"2.3";

    CBinArchive() = default;
    // Writes items still held since the last Close (nothing otherwise).
    ~CBinArchive() override;

    // Write mode: the version header goes into memory. Read mode: loads the whole file and
    // reads the header; a missing, empty or foreign file leaves the archive not OK.
    bool Open(const std::filesystem::path& path, bool write);
    // Write mode with a path: writes what is held. append = false replaces the file
    // atomically, and only with a whole archive (the header written by Open): after Reset
    // or a completed Close it writes nothing and returns false. append = true adds the
    // items to the end of an existing file (never creating one) and cuts any partial
    // addition off again when the write fails. Nothing is written for an archive that is
    // not OK. Then rewinds, in any mode.
    [[nodiscard]] bool Close(bool append = false);
    void Rewind();
    // Drops the contents (not below the position, so callers rewind first).
    void Reset();

    std::uint32_t BytesLeft() const;
    void SetFailed() { m_ok = false; }
    bool IsOk() const;
    bool IsWriteMode() const { return m_write; }
    const std::filesystem::path& GetPath() const { return m_path; }

    bool Read8(std::uint8_t& value);
    bool Read32(std::int32_t& value);
    bool Read32(std::uint32_t& value);
    bool ReadFloat(float& value);
    bool Read64(std::int64_t& value);
    bool Read64(std::uint64_t& value);
    bool ReadDouble(double& value);
    // A UTF-16LE string; it ends at its first zero character if one is inside.
    bool ReadString(std::wstring& value);
    // Reads min(n, size) bytes of a block of n bytes and passes over the rest.
    bool ReadBlob(void* buffer, std::uint32_t size);
    bool ReadBlob(std::vector<std::uint8_t>& value);

    // Item writes: false once the archive is not OK. A failure sticks (the archive stays not
    // OK) and Close then writes nothing and returns false, so a run of item writes may go
    // unchecked as long as Close's result is looked at.
    bool Write8(std::uint8_t value);
    bool Write32(std::int32_t value);
    bool Write32(std::uint32_t value);
    bool WriteFloat(float value);
    bool Write64(std::int64_t value);
    bool Write64(std::uint64_t value);
    bool WriteDouble(double value);
    // As UTF-16LE: the count is of 16-bit units, so a character beyond U+FFFF counts two.
    bool WriteString(std::wstring_view text);
    bool WriteBlob(const void* block, std::uint32_t n);

private:
    // Counts n bytes as read; true when they are all there to be read.
    bool Take(std::uint64_t n);
    bool ReadRaw(void* dst, std::uint32_t n);
    template <class T> bool ReadLe(T& value);
    template <class T> bool WriteLe(T value);
    bool WriteRaw(const void* src, std::uint32_t n);
    [[nodiscard]] bool ReplaceFile(std::uint32_t n);
    [[nodiscard]] bool AppendToFile(std::uint32_t n);

    bool m_write = false;
    std::filesystem::path m_path;
    std::uint32_t m_fileSize = 0;
    std::uint64_t m_byteCount = 0;
    bool m_ok = true;
    // Items written since the last Close or Reset, and whether they begin with the header.
    bool m_pending = false;
    bool m_headerHeld = false;
};
