#include "core/io/ByteStream.h"

#include "core/text/TextConverter.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

std::uint8_t CByteStream::CopyTo(CByteStream* dest, std::uint32_t n, std::uint32_t* bytesRead,
                                 std::uint32_t* bytesWritten) {
    if (bytesRead) {
        *bytesRead = 0;
    }
    if (bytesWritten) {
        *bytesWritten = 0;
    }
    if (!dest || dest == this) {
        return StreamStatus::BadArgument;
    }
    std::unique_ptr<std::uint8_t[]> bounce(new (std::nothrow) std::uint8_t[kCopyChunk]);
    if (!bounce) {
        return StreamStatus::NoMemory;
    }
    std::uint32_t totalRead = 0;
    std::uint32_t totalWritten = 0;
    std::uint8_t result = StreamStatus::Ok;
    while (n > 0) {
        std::uint32_t chunk = n < kCopyChunk ? n : kCopyChunk;
        std::uint32_t got = 0;
        std::uint8_t rs = Read(bounce.get(), chunk, &got);
        // The end of the source is a normal stop; a failing source is not, or a copy from a
        // broken file would pass for a complete one.
        if (rs != StreamStatus::Ok && rs != StreamStatus::End) {
            result = rs;
            break;
        }
        if (got == 0) {
            break;
        }
        std::uint32_t put = 0;
        // A stream counts only what it wrote: a failed write leaves put short of got, which
        // is told below like a short write.
        (void)dest->Write(bounce.get(), got, &put);
        totalRead += got;
        if (put != got) {
            totalWritten += put;
            result = StreamStatus::IoError;
            break;
        }
        totalWritten += put;
        n -= got;
    }
    if (bytesRead) {
        *bytesRead = totalRead;
    }
    if (bytesWritten) {
        *bytesWritten = totalWritten;
    }
    return result;
}

std::uint32_t GetSize(CByteStream& stream) {
    std::uint32_t position = 0;
    if (stream.Seek(0, 1, &position) != StreamStatus::Ok ||
        position > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    std::uint32_t end = 0;
    std::uint8_t s = stream.Seek(0, 2, &end);
    stream.Seek(static_cast<std::int32_t>(position), 0, nullptr);
    return s == StreamStatus::Ok ? end : 0;
}

std::uint8_t CopyAllTo(CByteStream* source, CByteStream* dest) {
    if (!source || !dest) {
        return StreamStatus::BadArgument;
    }
    std::uint8_t s = source->Seek(0, 0, nullptr);
    if (s != StreamStatus::Ok) {
        return s;
    }
    return source->CopyTo(dest, GetSize(*source), nullptr, nullptr);
}

bool WriteText(CByteStream& stream, CTextConverter& converter, std::wstring_view text) {
    std::string bytes = converter.ToMultiByte(text);
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // All converted bytes are written: a multi-byte code page gives more bytes than characters.
    auto n = static_cast<std::uint32_t>(bytes.size());
    std::uint32_t written = 0;
    return stream.Write(bytes.data(), n, &written) == StreamStatus::Ok && written == n;
}
