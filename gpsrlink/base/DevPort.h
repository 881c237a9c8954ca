#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gpsr {

// A byte-stream transport to a receiver, with a buffer for bytes read from the device and not
// yet handed out. The base is a transport that has nothing behind it: every operation fails
// with -19, so a caller holding a port of a kind this build cannot open gets a clear error.
//
// Results are the driver result codes (0 success, negative failure).
class CDevPort {
public:
    static constexpr int kNoTransport = -19;

    // The buffer takes `bufferSize` bytes; when that cannot be had, 10 bytes, and when even
    // those cannot be had, none.
    explicit CDevPort(std::size_t bufferSize);
    virtual ~CDevPort();
    CDevPort(const CDevPort&) = delete;
    CDevPort& operator=(const CDevPort&) = delete;

    // Opens the transport as `settings` says (for a serial port "COM2:9600,N,8,1").
    virtual int Open(std::wstring_view settings);
    virtual int Close();
    virtual bool IsOpen() const;
    // Delivers up to `length` bytes of what has arrived into `buffer` without waiting;
    // `count` tells how many came (also on failure: what came before it).
    virtual int Read(void* buffer, std::size_t length, std::size_t& count);
    // Writes `length` bytes; `count` tells how many went out.
    virtual int Write(const void* data, std::size_t length, std::size_t& count);
    // The number of bytes buffered and not yet delivered; `status`, when given, gets the
    // transport's state (0 usable, negative a result code).
    virtual int Available(int* status = nullptr);

    std::size_t BufferCapacity() const { return m_buffer.size(); }
    std::size_t BufferedCount() const { return m_buffered; }

protected:
    // Moves up to `length` buffered bytes to `out` and shifts the rest down; the count moved.
    std::size_t TakeBuffered(std::uint8_t* out, std::size_t length);
    std::uint8_t* FreeSpace() { return m_buffer.data() + m_buffered; }
    std::size_t FreeCount() const { return m_buffer.size() - m_buffered; }
    void AddBuffered(std::size_t n) { m_buffered += n; }
    void ClearBuffer() { m_buffered = 0; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_buffered = 0;
};

} // namespace gpsr
