#include "core/io/BinArchive.h"

#include "core/codec/LittleEndian.h"
#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"
#include "core/io/FileStream.h"
#include "platform/os/File.h"

#include <limits>
#include <span>

CBinArchive::~CBinArchive() {
    if (m_write && m_pending) {
        // Items collected after a Reset are a chunk of the incremental log and belong at the
        // end of the file; items after Open are a whole archive. A destructor has no one to
        // report a failure to: owners that need to know call Close themselves.
        (void)Close(!m_headerHeld);
    }
}

bool CBinArchive::Open(const std::filesystem::path& path, bool write) {
    m_path = path;
    m_write = write;
    Rewind();
    m_pending = false;
    m_headerHeld = false;
    if (write) {
        m_headerHeld = true;
        return WriteString(kVersion);
    }
    // Shrinking keeps no byte that matters: a block that cannot be made smaller stays as it
    // is, and the size is set either way.
    (void)SetSize(0);
    if (path.empty()) {
        m_ok = false;
        return false;
    }
    // A save killed before its rename left its temporary file, possibly as large as the
    // archive; a save removes such files too, but the next one may be far off.
    plat::RemoveStaleTemps(path);
    std::uint8_t status = StreamStatus::IoError;
    {
        CFileStream file(path, plat::File::Mode::Read);
        if (file.IsOpen()) {
            status = CopyAllTo(&file, this);
        }
    }
    m_fileSize = Size();
    Seek(0, 0, nullptr);
    if (status != StreamStatus::Ok) {
        m_ok = false;
        return false;
    }
    std::wstring version;
    if (!ReadString(version) || !codec::EqualsNoCaseAscii(version, kVersion)) {
        m_ok = false;
    }
    return IsOk();
}

bool CBinArchive::Close(bool append) {
    bool result = false;
    if (m_write && !m_path.empty()) {
        std::uint32_t end = Position();
        m_fileSize = end;
        (void)SetSize(end); // shrinking, as in Open
        if (!m_ok) {
            // A failed item would make the file unreadable or, worse, wrongly readable.
            result = false;
        } else if (append) {
            result = AppendToFile(end);
        } else if (m_pending && m_headerHeld) {
            // Only a whole archive replaces the file: items without the version header (a
            // chunk after Reset) would leave a recovery file that no longer opens.
            result = ReplaceFile(end);
        }
    }
    Rewind();
    m_pending = false;
    m_headerHeld = false;
    return result;
}

bool CBinArchive::ReplaceFile(std::uint32_t n) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (GetBuffer(&data, &size) != StreamStatus::Ok || size < n) {
        return false;
    }
    return plat::WriteFileAtomic(m_path, data, n);
}

bool CBinArchive::AppendToFile(std::uint32_t n) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (GetBuffer(&data, &size) != StreamStatus::Ok || size < n) {
        return false;
    }
    plat::File file;
    if (!file.Open(m_path, plat::File::Mode::ReadWrite)) {
        return false;
    }
    std::int64_t oldSize = file.Size();
    if (oldSize < 0 || !file.Seek(oldSize)) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    if (file.Write(data, n) != static_cast<std::int64_t>(n) || !file.Sync()) {
        // Leave the file as it was rather than with a torn item at its end. Best effort: the
        // failure is reported below either way, and there is nothing else to try.
        (void)file.Truncate(oldSize);
        (void)file.Sync();
        return false;
    }
    return true;
}

void CBinArchive::Rewind() {
    Seek(0, 0, nullptr);
    m_fileSize = 0;
    m_byteCount = 0;
    m_ok = true;
}

void CBinArchive::Reset() {
    (void)SetSize(0); // shrinking, as in Open
    m_fileSize = 0;
    m_byteCount = 0;
    m_ok = true;
    m_pending = false;
    m_headerHeld = false;
}

std::uint32_t CBinArchive::BytesLeft() const {
    return m_byteCount > m_fileSize ? 0 : static_cast<std::uint32_t>(m_fileSize - m_byteCount);
}

bool CBinArchive::IsOk() const {
    if (m_write) {
        return m_ok;
    }
    return m_ok && m_byteCount <= m_fileSize;
}

bool CBinArchive::Take(std::uint64_t n) {
    m_byteCount += n;
    if (!IsOk()) {
        return false;
    }
    if (n > Size() - Position()) {
        m_ok = false;
        return false;
    }
    return true;
}

bool CBinArchive::ReadRaw(void* dst, std::uint32_t n) {
    if (!Take(n)) {
        return false;
    }
    std::uint32_t got = 0;
    if (Read(dst, n, &got) != StreamStatus::Ok || got != n) {
        m_ok = false;
        return false;
    }
    return true;
}

template <class T> bool CBinArchive::ReadLe(T& value) {
    std::uint8_t b[sizeof(T)];
    if (!ReadRaw(b, sizeof b)) {
        return false;
    }
    value = codec::GetLe<T>(b);
    return IsOk();
}

bool CBinArchive::Read8(std::uint8_t& value) {
    return ReadLe(value);
}

bool CBinArchive::Read32(std::uint32_t& value) {
    return ReadLe(value);
}

bool CBinArchive::Read32(std::int32_t& value) {
    return ReadLe(value);
}

bool CBinArchive::ReadFloat(float& value) {
    return ReadLe(value);
}

bool CBinArchive::Read64(std::uint64_t& value) {
    return ReadLe(value);
}

bool CBinArchive::Read64(std::int64_t& value) {
    return ReadLe(value);
}

bool CBinArchive::ReadDouble(double& value) {
    return ReadLe(value);
}

bool CBinArchive::ReadString(std::wstring& value) {
    std::int32_t n = 0;
    if (!Read32(n)) {
        return false;
    }
    if (n < 0) {
        // Never written by an archive: the file is damaged.
        m_ok = false;
        return false;
    }
    if (n == 0) {
        value.clear();
        return true;
    }
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(n);
    // Checked before anything is allocated: a damaged count may be huge.
    if (!Take(bytes)) {
        return false;
    }
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    GetBuffer(&data, &size);
    std::wstring text = codec::Utf16LeToWide(std::span(data + Position(), bytes));
    Seek(static_cast<std::int32_t>(bytes), 1, nullptr);
    value = std::move(text);
    return IsOk();
}

bool CBinArchive::ReadBlob(void* buffer, std::uint32_t size) {
    std::int32_t n = 0;
    if (!Read32(n)) {
        return false;
    }
    if (n < 0) {
        m_ok = false;
        return false;
    }
    if (n == 0) {
        return true;
    }
    if (!Take(static_cast<std::uint32_t>(n))) {
        return false;
    }
    const auto count = static_cast<std::uint32_t>(n);
    const std::uint32_t take = buffer ? (count < size ? count : size) : 0;
    if (take > 0) {
        Read(buffer, take, nullptr);
    }
    Seek(static_cast<std::int32_t>(count - take), 1, nullptr);
    return IsOk();
}

bool CBinArchive::ReadBlob(std::vector<std::uint8_t>& value) {
    std::int32_t n = 0;
    if (!Read32(n)) {
        return false;
    }
    if (n < 0) {
        m_ok = false;
        return false;
    }
    if (n == 0) {
        value.clear();
        return true;
    }
    if (!Take(static_cast<std::uint32_t>(n))) {
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    Read(bytes.data(), static_cast<std::uint32_t>(n), nullptr);
    value = std::move(bytes);
    return IsOk();
}

bool CBinArchive::WriteRaw(const void* src, std::uint32_t n) {
    m_byteCount += n;
    if (!IsOk()) {
        return false;
    }
    std::uint32_t put = 0;
    if (Write(src, n, &put) != StreamStatus::Ok || put != n) {
        m_ok = false;
        return false;
    }
    m_pending = true;
    return IsOk();
}

template <class T> bool CBinArchive::WriteLe(T value) {
    const auto b = codec::LeBytes(value);
    return WriteRaw(b.data(), sizeof b);
}

bool CBinArchive::Write8(std::uint8_t value) {
    return WriteLe(value);
}

bool CBinArchive::Write32(std::uint32_t value) {
    return WriteLe(value);
}

bool CBinArchive::Write32(std::int32_t value) {
    return WriteLe(value);
}

bool CBinArchive::WriteFloat(float value) {
    return WriteLe(value);
}

bool CBinArchive::Write64(std::uint64_t value) {
    return WriteLe(value);
}

bool CBinArchive::Write64(std::int64_t value) {
    return WriteLe(value);
}

bool CBinArchive::WriteDouble(double value) {
    return WriteLe(value);
}

bool CBinArchive::WriteString(std::wstring_view text) {
    std::vector<std::uint8_t> units;
    units.reserve(text.size() * 2);
    codec::AppendUtf16Le(units, text, codec::LoneSurrogates::Replace);
    if (units.size() / 2 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        m_ok = false;
        return false;
    }
    auto n = static_cast<std::int32_t>(units.size() / 2);
    if (!Write32(n)) {
        return false;
    }
    return n == 0 ? IsOk() : WriteRaw(units.data(), static_cast<std::uint32_t>(units.size()));
}

bool CBinArchive::WriteBlob(const void* block, std::uint32_t n) {
    if (n > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        (!block && n > 0)) {
        m_ok = false;
        return false;
    }
    if (!Write32(static_cast<std::int32_t>(n))) {
        return false;
    }
    return n == 0 ? IsOk() : WriteRaw(block, n);
}
