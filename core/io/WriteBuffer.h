#pragma once

#include "core/base/ZelBase.h"
#include "platform/os/File.h"

#include <cstdint>
#include <memory>
#include <string>

// Writes 8-bit text in the system code page, either to a file through a large buffer or
// into a growing memory block (the driver host builds the texts it hands to a plug-in
// that way). Wide text is kept as it comes and converted once per filled buffer.
//
// Errors stick: a failed write, a failed growth of the memory block or a file that could
// not be opened set an error that stays until TakeError or the next Open; Flush and Close
// return false while it is set, so no text is lost without the caller hearing of it.
class CWriteBuffer : public CZelBase {
public:
    enum class FileMode {
        // The user's data (settings, waypoints, tasks): written to a temporary file beside
        // the target, synced and renamed over it by Close. A failure anywhere leaves the
        // old file as it was.
        Atomic,
        // Create or truncate, written in place.
        Truncate,
        // Create when missing, every write goes to the end (logs).
        Append,
    };

    static constexpr int kBufferSize = 1048576;
    static constexpr int kFallbackSize = 32768;

    explicit CWriteBuffer(std::wstring name = L"wb");
    ~CWriteBuffer() override;
    CWriteBuffer(const CWriteBuffer&) = delete;
    CWriteBuffer& operator=(const CWriteBuffer&) = delete;

    // Closes what is open, then opens the file. False (error set) when it cannot be opened.
    bool OpenFile(const std::wstring& path, FileMode mode = FileMode::Atomic);
    // Closes what is open, then starts an empty memory block.
    bool OpenMemory();
    bool IsOpen() const;
    bool IsFileMode() const { return m_fileMode; }

    // Text of length bytes / characters; length < 0: up to the terminator.
    void WriteA(const char* text, int length = -1);
    void WriteW(const wchar_t* text, int length = -1);
    void WriteA(const std::string& text) { WriteA(text.data(), static_cast<int>(text.size())); }
    void WriteW(const std::wstring& text) { WriteW(text.data(), static_cast<int>(text.size())); }

    // File mode: writes what the buffer holds. False when not open or after any failure.
    [[nodiscard]] bool Flush();
    // Flushes, closes (an atomic file is committed only when nothing failed; otherwise the
    // target keeps its old contents) and frees the buffer. False when anything failed since
    // the writer was opened. A writer that was never opened closes with true.
    [[nodiscard]] bool Close();
    // Drops what was written: an atomic file is discarded, a plain one is closed as it is.
    void Abandon();

    // Memory mode: the text produced so far (no terminator); valid until the next write
    // or Close.
    void GetBuffer(const std::uint8_t*& data, int& length) const;
    std::string GetText() const;
    // Makes room for n more bytes (memory mode): the block grows by at least 32 KiB.
    bool Grow(int n);
    int GetBufferSize() const { return m_size; }
    int GetUsed() const { return m_used; }

    // The sticky error: 0 when none, else the errno of the failing call as the system gave it
    // (ENOSPC for a full disk, EFBIG for a file too large, ENOMEM for memory, EBADF for a
    // write to a writer that is not open), so the user can be told why. TakeError returns it
    // and clears it.
    bool Failed() const { return m_error != 0; }
    int GetError() const { return m_error; }
    int TakeError();

private:
    bool Allocate();
    void Fail(int error);
    // Their failures stick (Fail), so callers inside may go on without looking at the result:
    // Flush and Close report them.
    bool WriteOut(const void* data, std::size_t n);
    bool FlushWide();
    void ReleaseFile();

    plat::File m_file;
    plat::AtomicFile m_atomic;
    FileMode m_mode = FileMode::Atomic;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    int m_size = 0;
    int m_used = 0;
    std::wstring m_wide; // wide text not yet converted (file mode)
    std::size_t m_wideLimit = 0;
    bool m_narrowPending = true;
    bool m_fileMode = true;
    int m_error = 0;
};
