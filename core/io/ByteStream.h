#pragma once

#include <cstdint>
#include <string_view>

class CTextConverter;

// Status codes of every byte-stream operation.
struct StreamStatus {
    static constexpr std::uint8_t Ok = 0;
    static constexpr std::uint8_t End = 1;         // read at or after the end, or no contents
    static constexpr std::uint8_t NoMemory = 2;    // allocation failed
    static constexpr std::uint8_t BadArgument = 3; // or an operation this stream does not have
    static constexpr std::uint8_t IoError = 4;     // file call failed, short copy, no buffer
};

// Moves bytes between memory and files. Operations never throw: each returns a status code.
// Every out argument may be null; counts are set to 0 before any work.
class CByteStream {
public:
    CByteStream() = default;
    virtual ~CByteStream() = default;
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    virtual std::uint8_t Read(void* buffer, std::uint32_t n, std::uint32_t* count) = 0;
    [[nodiscard]] virtual std::uint8_t Write(const void* buffer, std::uint32_t n,
                                             std::uint32_t* count) = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual std::uint8_t Seek(std::int32_t offset, int origin, std::uint32_t* newPosition) = 0;
    [[nodiscard]] virtual std::uint8_t SetSize(std::uint32_t n) = 0;
    // Copies up to n bytes from this stream's position into dest through a bounce buffer.
    [[nodiscard]] virtual std::uint8_t CopyTo(CByteStream* dest, std::uint32_t n,
                                              std::uint32_t* bytesRead,
                                              std::uint32_t* bytesWritten);
    // Direct access to the stream's bytes where it holds them in memory.
    virtual std::uint8_t GetBuffer(const std::uint8_t** data, std::uint32_t* size) = 0;

    static constexpr std::uint32_t kCopyChunk = 10240;
};

// Size of the stream (its end); the position is left where it was. 0 when seeking fails.
std::uint32_t GetSize(CByteStream& stream);

// Copies the whole source (from its start) to the destination's position.
[[nodiscard]] std::uint8_t CopyAllTo(CByteStream* source, CByteStream* dest);

// Writes the text converted to the converter's code page; true when every byte was written.
[[nodiscard]] bool WriteText(CByteStream& stream, CTextConverter& converter,
                             std::wstring_view text);
