#include "platform/os/Registry.h"

#include "core/codec/Crc.h"
#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"
#include "platform/os/File.h"
#include "platform/os/Folders.h"
#include "platform/os/KeptCopies.h"
#include "platform/os/KeptForProcess.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace plat {

// The store file, version 1. Text lines, each ending with "\n":
//
//   ZELREG 1
//   K "<key path>"              a key; the value lines after it belong to it
//   D "<name>" <decimal>        DWORD value
//   S "<name>" "<text>"         string value
//   B "<name>" <hex bytes>      binary value (lower-case hex, may be empty)
//   END <n> <crc>               n: bytes before this line (decimal); crc: their CRC-32 (8 hex)
//
// Quoted texts are UTF-8 with the escapes \" \\ and \u{<hex>} (control characters and
// anything that is not a Unicode scalar value). The root is written first as K "", every key
// follows its parent, and every key is written even when empty, so empty keys survive. The
// trailer makes a truncated or altered file fail its check as a whole.

namespace {

constexpr std::string_view kHeader = "ZELREG ";
constexpr unsigned kFormatVersion = 1;
// Bounds of what one store may hold, so that a hostile file cannot make its reader allocate
// far beyond its own size.
constexpr std::size_t kMaxKeys = std::size_t{1} << 16;
constexpr std::size_t kMaxValues = std::size_t{1} << 18;

// ---------------------------------------------------------------------------------------------
// The tree. Names compare without regard to case by the fixed fold rather than towlower: the
// locale must not decide whether two names are the same key.

struct Value {
    std::wstring name;
    RegKind kind = RegKind::Dword;
    std::uint32_t dword = 0;
    std::wstring text;
    std::vector<std::uint8_t> bytes;

    bool SameContents(const Value& o) const {
        return kind == o.kind && dword == o.dword && text == o.text && bytes == o.bytes;
    }
};

struct Key {
    std::wstring name;
    std::vector<Value> values;                            // in order of creation
    std::map<std::wstring, std::unique_ptr<Key>> subkeys; // by folded name

    Value* FindValue(std::wstring_view valueName) {
        for (Value& v : values) {
            if (codec::EqualsNoCaseFixed(v.name, valueName)) {
                return &v;
            }
        }
        return nullptr;
    }
    Key* FindSub(std::wstring_view keyName) {
        auto it = subkeys.find(codec::FoldFixed(keyName));
        return it == subkeys.end() ? nullptr : it->second.get();
    }
    Key& Sub(std::wstring_view keyName) {
        auto& slot = subkeys[codec::FoldFixed(keyName)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = std::wstring(keyName);
        }
        return *slot;
    }
};

// Splits a key path into its names; false when a name or the depth is out of bounds.
bool SplitPath(std::wstring_view path, std::vector<std::wstring_view>& parts, bool strict) {
    parts.clear();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos) {
            end = path.size();
        }
        const std::wstring_view part = path.substr(start, end - start);
        if (part.empty()) {
            // The store file never holds empty names; callers may write "a\\b\" freely.
            if (strict && !path.empty()) {
                return false;
            }
        } else {
            if (part.size() > Registry::kMaxKeyNameLength ||
                parts.size() >= Registry::kMaxKeyDepth) {
                return false;
            }
            parts.push_back(part);
        }
        start = end + 1;
    }
    return true;
}

Key* FindKey(Key& root, const std::vector<std::wstring_view>& parts) {
    Key* key = &root;
    for (auto part : parts) {
        key = key->FindSub(part);
        if (!key) {
            return nullptr;
        }
    }
    return key;
}

Key& MakeKey(Key& root, const std::vector<std::wstring_view>& parts) {
    Key* key = &root;
    for (auto part : parts) {
        key = &key->Sub(part);
    }
    return *key;
}

// ---------------------------------------------------------------------------------------------
// Writing the file

void AppendQuoted(std::string& out, std::wstring_view s) {
    out += '"';
    for (wchar_t wc : s) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || !codec::IsScalarValue(c)) {
            char buf[8];
            auto res = std::to_chars(buf, buf + sizeof buf, c, 16);
            out += "\\u{";
            out.append(buf, res.ptr);
            out += '}';
        } else {
            codec::AppendUtf8(out, c); // a scalar value here, so nothing is replaced
        }
    }
    out += '"';
}

void AppendDecimal(std::string& out, std::uint64_t n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

struct Counts {
    std::size_t keys = 0;
    std::size_t values = 0;
};

void AppendKey(std::string& out, const Key& key, const std::wstring& path, Counts& counts) {
    ++counts.keys;
    out += "K ";
    AppendQuoted(out, path);
    out += '\n';
    for (const Value& v : key.values) {
        ++counts.values;
        switch (v.kind) {
        case RegKind::Dword:
            out += "D ";
            AppendQuoted(out, v.name);
            out += ' ';
            AppendDecimal(out, v.dword);
            break;
        case RegKind::String:
            out += "S ";
            AppendQuoted(out, v.name);
            out += ' ';
            AppendQuoted(out, v.text);
            break;
        case RegKind::Binary:
            out += "B ";
            AppendQuoted(out, v.name);
            out += ' ';
            for (std::uint8_t b : v.bytes) {
                codec::AppendHexLower(out, b, 2);
            }
            break;
        }
        out += '\n';
    }
    for (const auto& [folded, sub] : key.subkeys) {
        AppendKey(out, *sub, path.empty() ? sub->name : path + L'\\' + sub->name, counts);
    }
}

// The whole file for the tree; false when it exceeds what a reader accepts.
bool Serialize(const Key& root, std::string& out) {
    out.clear();
    out += kHeader;
    AppendDecimal(out, kFormatVersion);
    out += '\n';
    Counts counts;
    AppendKey(out, root, std::wstring(), counts);
    if (counts.keys > kMaxKeys || counts.values > kMaxValues) {
        return false;
    }
    const std::size_t length = out.size();
    out += "END ";
    AppendDecimal(out, length);
    out += ' ';
    codec::AppendHexLower(out, codec::Crc32::Of(std::string_view(out).substr(0, length)), 8);
    out += '\n';
    return out.size() <= Registry::kMaxFileSize;
}

// ---------------------------------------------------------------------------------------------
// Reading the file. Every rule the writer keeps is checked; anything else is damage.

bool ParseQuoted(std::string_view line, std::size_t& pos, std::wstring& out, std::size_t maxLen) {
    out.clear();
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    ++pos;
    for (;;) {
        if (pos >= line.size()) {
            return false;
        }
        const char ch = line[pos];
        std::uint32_t c;
        if (ch == '"') {
            ++pos;
            return true;
        }
        if (ch == '\\') {
            if (++pos >= line.size()) {
                return false;
            }
            const char esc = line[pos++];
            if (esc == '"' || esc == '\\') {
                c = static_cast<std::uint32_t>(esc);
            } else if (esc == 'u') {
                if (pos >= line.size() || line[pos] != '{') {
                    return false;
                }
                ++pos;
                c = 0;
                std::size_t digits = 0;
                while (pos < line.size() && line[pos] != '}') {
                    const int d = codec::HexDigitValue(line[pos]);
                    if (d < 0 || ++digits > 8) {
                        return false;
                    }
                    c = (c << 4) | static_cast<std::uint32_t>(d);
                    ++pos;
                }
                if (digits == 0 || pos >= line.size()) {
                    return false;
                }
                ++pos; // '}'
            } else {
                return false;
            }
        } else {
            const auto b = static_cast<std::uint8_t>(ch);
            char32_t decoded = 0;
            if (b < 0x20 || b == 0x7F || !codec::DecodeUtf8(line, pos, decoded)) {
                return false;
            }
            c = decoded;
        }
        if (out.size() >= maxLen) {
            return false;
        }
        out += static_cast<wchar_t>(c);
    }
}

bool ParseValueLine(std::string_view line, Key& key, std::size_t& valueCount) {
    Value v;
    const char tag = line[0];
    std::size_t pos = 2;
    if (!ParseQuoted(line, pos, v.name, Registry::kMaxValueNameLength) || pos >= line.size() ||
        line[pos] != ' ') {
        return false;
    }
    ++pos;
    const std::string_view rest = line.substr(pos);
    switch (tag) {
    case 'D': {
        v.kind = RegKind::Dword;
        if (rest.empty() || rest[0] < '0' || rest[0] > '9') {
            return false; // digits only: from_chars would not stop a sign
        }
        auto res = std::from_chars(rest.data(), rest.data() + rest.size(), v.dword);
        if (res.ec != std::errc() || res.ptr != rest.data() + rest.size()) {
            return false;
        }
        break;
    }
    case 'S': {
        v.kind = RegKind::String;
        std::size_t p = 0;
        if (!ParseQuoted(rest, p, v.text, Registry::kMaxStringLength) || p != rest.size()) {
            return false;
        }
        break;
    }
    case 'B': {
        v.kind = RegKind::Binary;
        if (rest.size() % 2 != 0 || rest.size() / 2 > Registry::kMaxBinaryLength) {
            return false;
        }
        v.bytes.resize(rest.size() / 2);
        for (std::size_t i = 0; i < v.bytes.size(); ++i) {
            const int hi = codec::HexDigitValue(rest[2 * i]);
            const int lo = codec::HexDigitValue(rest[2 * i + 1]);
            if (hi < 0 || lo < 0) {
                return false;
            }
            v.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
        break;
    }
    default:
        return false;
    }
    if (key.FindValue(v.name) || ++valueCount > kMaxValues) {
        return false; // the writer never repeats a name
    }
    key.values.push_back(std::move(v));
    return true;
}

// Parses a whole store file into root (which must be empty). On failure, why says what is
// wrong and root holds a partial tree that the caller drops.
bool Parse(std::string_view file, Key& root, const char*& why) {
    // Trailer first: it proves the file is complete and unaltered.
    why = "incomplete file";
    if (file.empty() || file.back() != '\n') {
        return false;
    }
    const std::size_t lastStart = file.rfind('\n', file.size() - 2);
    const std::size_t trailerPos = lastStart == std::string_view::npos ? 0 : lastStart + 1;
    std::string_view trailer = file.substr(trailerPos, file.size() - 1 - trailerPos);
    if (trailer.substr(0, 4) != "END ") {
        return false;
    }
    trailer.remove_prefix(4);
    const std::size_t space = trailer.find(' ');
    std::uint64_t length = 0;
    // The trailer is the writer's spelling exactly (no leading zeros, lower-case hex), so
    // that every byte of the file is covered by a check.
    if (space == std::string_view::npos || space == 0 || trailer.size() - space - 1 != 8 ||
        (trailer[0] == '0' && space > 1)) {
        return false;
    }
    auto res = std::from_chars(trailer.data(), trailer.data() + space, length);
    if (res.ec != std::errc() || res.ptr != trailer.data() + space || length != trailerPos) {
        return false;
    }
    std::uint32_t crc = 0;
    for (char ch : trailer.substr(space + 1)) {
        const int d = codec::HexDigitValue(ch);
        if (d < 0 || (ch >= 'A' && ch <= 'F')) {
            return false;
        }
        crc = (crc << 4) | static_cast<std::uint32_t>(d);
    }
    why = "checksum mismatch";
    const std::string_view body = file.substr(0, trailerPos);
    if (codec::Crc32::Of(body) != crc) {
        return false;
    }

    why = "unknown format";
    std::size_t pos = body.find('\n');
    std::string_view header = body.substr(0, pos);
    if (pos == std::string_view::npos || header.substr(0, kHeader.size()) != kHeader) {
        return false;
    }
    header.remove_prefix(kHeader.size());
    unsigned version = 0;
    res = std::from_chars(header.data(), header.data() + header.size(), version);
    if (res.ec != std::errc() || res.ptr != header.data() + header.size()) {
        return false;
    }
    if (version != kFormatVersion) {
        why = "unsupported format version";
        return false;
    }

    why = "malformed line";
    ++pos;
    Key* current = nullptr;
    std::size_t keyCount = 1;
    std::size_t valueCount = 0;
    std::wstring text;
    std::vector<std::wstring_view> parts;
    while (pos < body.size()) {
        const std::size_t end = body.find('\n', pos); // the body ends with '\n'
        const std::string_view line = body.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() < 2 || line[1] != ' ') {
            return false;
        }
        if (line[0] == 'K') {
            std::size_t p = 2;
            if (!ParseQuoted(line, p, text,
                             Registry::kMaxKeyDepth * (Registry::kMaxKeyNameLength + 1)) ||
                p != line.size() || !SplitPath(text, parts, true)) {
                return false;
            }
            Key* key = &root;
            for (auto part : parts) {
                Key* sub = key->FindSub(part);
                if (!sub) {
                    if (++keyCount > kMaxKeys) {
                        return false;
                    }
                    sub = &key->Sub(part);
                }
                key = sub;
            }
            current = key;
        } else if (!current || !ParseValueLine(line, *current, valueCount)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

// An flock on the lock file beside the store, released with the object.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() {
        if (m_fd >= 0) {
            ::close(m_fd); // releases the lock
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // 0 on success, else the errno of the failure.
    int Acquire(const std::filesystem::path& path, bool exclusive) {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && !exclusive && (errno == EACCES || errno == EROFS)) {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); // flock works on any descriptor
        }
        if (fd < 0) {
            return errno;
        }
        while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                const int err = errno;
                ::close(fd);
                return err;
            }
        }
        m_fd = fd;
        return 0;
    }

private:
    int m_fd = -1;
};

// Result of a change to the tree.
enum class Change { Failed, Unchanged, Changed };

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}

// Moves the damaged store aside to ".bad", the copies kept before it one number on; the one
// beyond the bound is dropped. 0 or the errno of the failure, with nothing overwritten that
// was to be kept. Caller holds the exclusive lock.
int MoveAside(const std::filesystem::path& file) {
    const KeptCopies copies(file, ".bad", Registry::kMaxBadCopies);
    if (const int error = copies.MoveAside(); error != 0) {
        return error;
    }
    std::fprintf(stderr, "registry file %s moved aside to %s\n", file.c_str(),
                 copies.Path(0).c_str());
    return 0;
}

// 0 when the existing store file may be written over, else why not (EACCES, EPERM, EROFS).
// Asks the kernel by opening it for writing (nothing is written), so it answers as a write
// would: root may write over a read-only file where its capabilities allow.
int ReadOnlyError(const std::filesystem::path& file) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // Anything else (gone, a FIFO without a reader, a folder) is not a read-only file.
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct Registry::Impl {
    std::mutex mutex;
    Key tree;
    FileState state = FileState::Unknown;
    // The file bytes the tree was built from; a read that finds the same bytes keeps the tree.
    std::string treeBytes;
    bool treeValid = false;
    std::string reportedBytes;  // damaged contents already reported, to report them once
    bool reportedOther = false; // a store that is not a regular file was reported
    std::string reportedWrite;  // the write failure reported last, to report it once
    int writeError = 0;         // of the last write, 0 when it succeeded
    bool movedAside = false;    // a damaged file was kept aside since the store was made
    bool swept = false;         // temporary files of dead writers removed at the first access
    // An open batch: the thread that opened it, the working tree its calls see, and their
    // changes, to be made again on what the file holds at the commit.
    bool batchOpen = false;
    std::thread::id batchOwner;
    Key batchTree;
    std::vector<std::function<Change(Key&)>> batchChanges;

    bool InOwnBatch() const { return batchOpen && batchOwner == std::this_thread::get_id(); }

    // Removes what writers killed before their rename left, once per store object; later
    // writes do it as they start (AtomicFile::Open).
    void SweepOnce(const std::filesystem::path& file) {
        if (!swept) {
            swept = true;
            RemoveStaleTemps(file);
        }
    }

    // Records a failed write and tells the user why, once for as long as it stays the same.
    bool WriteFailed(const std::filesystem::path& file, int error, bool readOnly) {
        writeError = error != 0 ? error : EIO;
        const std::string text = "registry file " + file.string() +
                                 (readOnly ? " is read-only (" : " cannot be written (") +
                                 ErrorText(writeError) + "); changes are not saved\n";
        if (text != reportedWrite) {
            std::fputs(text.c_str(), stderr);
            reportedWrite = text;
        }
        return false;
    }

    // Brings tree and state up to date with the file. Caller holds mutex and the file lock.
    void Refresh(const std::filesystem::path& file) {
        // Non-blocking: a FIFO in the store's place must not hang the program.
        int fd;
        do {
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            treeValid = false;
            treeBytes.clear();
            tree = Key();
            state = errno == ENOENT ? FileState::Missing : FileState::Unreadable;
            return;
        }
        File f;
        f.Adopt(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            treeValid = false;
            treeBytes.clear();
            tree = Key();
            state = FileState::Damaged;
            if (!reportedBytes.empty() || !reportedOther) {
                std::fprintf(stderr,
                             "registry file %s is not a regular file; reading it as empty\n",
                             file.c_str());
                reportedBytes.clear();
                reportedOther = true;
            }
            return;
        }
        std::string bytes;
        const std::int64_t hint = f.Size();
        if (hint > 0 && static_cast<std::uint64_t>(hint) <= kMaxFileSize) {
            bytes.reserve(static_cast<std::size_t>(hint));
        }
        char buf[65536];
        bool tooBig = false;
        for (;;) {
            const std::int64_t got = f.Read(buf, sizeof buf);
            if (got < 0) {
                treeValid = false;
                tree = Key();
                state = FileState::Unreadable;
                return;
            }
            if (got == 0) {
                break;
            }
            if (static_cast<std::size_t>(got) > kMaxFileSize - bytes.size()) {
                tooBig = true;
                break;
            }
            bytes.append(buf, static_cast<std::size_t>(got));
        }
        if (!tooBig && treeValid && bytes == treeBytes) {
            return; // unchanged since the last access
        }
        Key parsed;
        const char* why = "file too large";
        if (!tooBig && Parse(bytes, parsed, why)) {
            tree = std::move(parsed);
            state = FileState::Ok;
        } else {
            tree = Key();
            state = FileState::Damaged;
            if (bytes != reportedBytes) {
                std::fprintf(stderr, "registry file %s is damaged (%s); reading it as empty\n",
                             file.c_str(), why);
                reportedBytes = bytes;
            }
        }
        treeBytes = std::move(bytes);
        treeValid = true;
    }

    // Takes the shared file lock into fileLock (held for the caller's read) and brings tree and
    // state up to date with the file; false when it cannot be read. A read proceeds without the
    // lock when the lock file cannot be made (a read-only folder): writers replace the file
    // atomically, so an unlocked read still sees a whole file.
    bool RefreshShared(const std::filesystem::path& file, FileLock& fileLock) {
        (void)fileLock.Acquire(WithSuffix(file, ".lock"), false);
        SweepOnce(file);
        Refresh(file);
        return state != FileState::Unreadable;
    }

    // Runs reader on the current tree under a shared lock; false when the file cannot be read.
    template <class Reader> bool ReadTree(const std::filesystem::path& file, Reader&& reader) {
        std::lock_guard lock(mutex);
        if (InOwnBatch()) {
            return reader(batchTree);
        }
        FileLock fileLock;
        if (!RefreshShared(file, fileLock)) {
            return false;
        }
        return reader(tree);
    }

    // Applies modify to the current tree under an exclusive lock and writes the result.
    // In a batch of this thread the change goes to the working tree and is kept for the commit
    // (so modify must own what it uses).
    template <class Modifier>
    bool ModifyTree(const std::filesystem::path& file, Modifier&& modify) {
        std::lock_guard lock(mutex);
        if (InOwnBatch()) {
            const Change change = modify(batchTree);
            if (change == Change::Changed) {
                batchChanges.emplace_back(std::forward<Modifier>(modify));
            }
            return change != Change::Failed;
        }
        FileLock fileLock;
        if (const int error = fileLock.Acquire(WithSuffix(file, ".lock"), true); error != 0) {
            return WriteFailed(file, error, false);
        }
        SweepOnce(file);
        Refresh(file);
        if (state == FileState::Unreadable) {
            return false;
        }
        const Change change = modify(tree);
        if (change != Change::Changed) {
            return change == Change::Unchanged;
        }
        return WriteTree(file);
    }

    // Opens a batch for this thread on what the file holds now; false when it cannot be read
    // or a batch is open already (whose commit then takes this thread's changes too).
    bool BeginBatch(const std::filesystem::path& file) {
        std::lock_guard lock(mutex);
        if (batchOpen) {
            return false;
        }
        FileLock fileLock;
        if (!RefreshShared(file, fileLock)) {
            return false;
        }
        // The parse of bytes read and checked before cannot fail; anything else starts empty,
        // as the tree did.
        batchTree = Key();
        const char* why = nullptr;
        if (state == FileState::Ok && !Parse(treeBytes, batchTree, why)) {
            batchTree = Key();
        }
        batchChanges.clear();
        batchOwner = std::this_thread::get_id();
        batchOpen = true;
        return true;
    }

    // Makes the batch's changes on what the file holds now and writes it once.
    bool CommitBatch(const std::filesystem::path& file) {
        std::lock_guard lock(mutex);
        std::vector<std::function<Change(Key&)>> changes = std::move(batchChanges);
        batchChanges.clear();
        batchTree = Key();
        batchOpen = false;
        if (changes.empty()) {
            return true;
        }
        FileLock fileLock;
        if (const int error = fileLock.Acquire(WithSuffix(file, ".lock"), true); error != 0) {
            return WriteFailed(file, error, false);
        }
        Refresh(file);
        if (state == FileState::Unreadable) {
            return false;
        }
        bool changed = false;
        for (auto& change : changes) {
            changed = change(tree) == Change::Changed || changed;
        }
        return !changed || WriteTree(file);
    }

    // Writes the tree, changed from what the file holds, over the file. Caller holds mutex and
    // the exclusive file lock.
    bool WriteTree(const std::filesystem::path& file) {
        // From here the tree differs from the file until the write succeeds.
        treeValid = false;
        // The user made the file read-only to keep it as it is: neither replaced nor moved
        // aside. Reads go on as before.
        if (const int error = ReadOnlyError(file); error != 0) {
            return WriteFailed(file, error, true);
        }
        std::string bytes;
        if (!Serialize(tree, bytes)) {
            return false;
        }
        if (state == FileState::Damaged) {
            // Keep the damaged file for inspection instead of overwriting it.
            if (const int error = MoveAside(file); error != 0) {
                return WriteFailed(file, error, false);
            }
            movedAside = true;
        }
        AtomicFile out;
        if (!out.Open(file) || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
            return WriteFailed(file, out.LastError(), false);
        }
        treeBytes = std::move(bytes);
        treeValid = true;
        state = FileState::Ok;
        writeError = 0;
        reportedWrite.clear();
        return true;
    }
};

Registry::Registry(std::filesystem::path file)
    : m_file(std::move(file)), m_impl(std::make_unique<Impl>()) {}

Registry::~Registry() = default;

Registry& Registry::Root(RegRoot root) {
    // Never destroyed: plug-ins and exit handlers may still write while statics go away.
    static auto* mutex = KeptForProcess(new std::mutex);
    static auto* stores =
        KeptForProcess(new std::map<std::filesystem::path, std::unique_ptr<Registry>>);
    const std::filesystem::path file = RootFile(root);
    std::lock_guard lock(*mutex);
    auto& slot = (*stores)[file];
    if (!slot) {
        slot = std::make_unique<Registry>(file);
    }
    return *slot;
}

std::filesystem::path Registry::RootFile(RegRoot root) {
    return ConfigFolder() /
           (root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER.reg" : "HKEY_LOCAL_MACHINE.reg");
}

Registry::FileState Registry::LastFileState() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state;
}

bool Registry::MovedDamagedAside() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->movedAside;
}

int Registry::LastWriteError() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->writeError;
}

Registry::Batch::Batch(Registry& registry)
    : m_registry(registry), m_open(registry.m_impl->BeginBatch(registry.m_file)) {}

Registry::Batch::~Batch() {
    (void)Commit();
}

bool Registry::Batch::Commit() {
    if (!m_open) {
        return true;
    }
    m_open = false;
    return m_registry.m_impl->CommitBatch(m_registry.m_file);
}

std::string Registry::SettingsFolderProblem() {
    const std::filesystem::path folder = ConfigFolder();
    const int error = FolderWriteError(folder);
    if (error == 0) {
        return {};
    }
    return "Settings folder " + folder.string() + " cannot be written: " + ErrorText(error);
}

namespace {

bool ValidValueName(std::wstring_view name) {
    return name.size() <= Registry::kMaxValueNameLength;
}

// Sets a value, creating its key; Unchanged when it already holds exactly this.
Change Store(Key& root, std::wstring_view key, std::wstring_view name, Value value) {
    std::vector<std::wstring_view> parts;
    if (!SplitPath(key, parts, false) || !ValidValueName(name)) {
        return Change::Failed;
    }
    Key& k = MakeKey(root, parts);
    if (Value* existing = k.FindValue(name)) {
        if (existing->SameContents(value)) {
            return Change::Unchanged;
        }
        value.name = existing->name; // the case first written stays
        *existing = std::move(value);
    } else {
        value.name = std::wstring(name);
        k.values.push_back(std::move(value));
    }
    return Change::Changed;
}

// The value of a key, or nullptr.
const Value* Lookup(Key& root, std::wstring_view key, std::wstring_view name) {
    std::vector<std::wstring_view> parts;
    if (!SplitPath(key, parts, false)) {
        return nullptr;
    }
    Key* k = FindKey(root, parts);
    return k ? k->FindValue(name) : nullptr;
}

} // namespace

bool Registry::GetDword(std::wstring_view key, std::wstring_view name, std::uint32_t& out) {
    return m_impl->ReadTree(m_file, [&](Key& root) {
        const Value* v = Lookup(root, key, name);
        if (!v || v->kind != RegKind::Dword) {
            return false;
        }
        out = v->dword;
        return true;
    });
}

bool Registry::GetString(std::wstring_view key, std::wstring_view name, std::wstring& out) {
    return m_impl->ReadTree(m_file, [&](Key& root) {
        const Value* v = Lookup(root, key, name);
        if (!v || v->kind != RegKind::String) {
            return false;
        }
        out = v->text;
        return true;
    });
}

bool Registry::GetBinary(std::wstring_view key, std::wstring_view name,
                         std::vector<std::uint8_t>& out) {
    return m_impl->ReadTree(m_file, [&](Key& root) {
        const Value* v = Lookup(root, key, name);
        if (!v || v->kind != RegKind::Binary) {
            return false;
        }
        out = v->bytes;
        return true;
    });
}

std::optional<RegKind> Registry::ValueKind(std::wstring_view key, std::wstring_view name) {
    std::optional<RegKind> kind;
    m_impl->ReadTree(m_file, [&](Key& root) {
        if (const Value* v = Lookup(root, key, name)) {
            kind = v->kind;
        }
        return true;
    });
    return kind;
}

bool Registry::SetDword(std::wstring_view key, std::wstring_view name, std::uint32_t value) {
    Value v;
    v.kind = RegKind::Dword;
    v.dword = value;
    return m_impl->ModifyTree(m_file,
                              [key = std::wstring(key), name = std::wstring(name),
                               v = std::move(v)](Key& root) { return Store(root, key, name, v); });
}

bool Registry::SetString(std::wstring_view key, std::wstring_view name, std::wstring_view value) {
    if (value.size() > kMaxStringLength) {
        return false;
    }
    Value v;
    v.kind = RegKind::String;
    v.text = std::wstring(value);
    return m_impl->ModifyTree(m_file,
                              [key = std::wstring(key), name = std::wstring(name),
                               v = std::move(v)](Key& root) { return Store(root, key, name, v); });
}

bool Registry::SetBinary(std::wstring_view key, std::wstring_view name, const void* data,
                         std::size_t n) {
    if (n > kMaxBinaryLength || (n > 0 && !data)) {
        return false;
    }
    Value v;
    v.kind = RegKind::Binary;
    const auto* p = static_cast<const std::uint8_t*>(data);
    v.bytes.assign(p, p + n);
    return m_impl->ModifyTree(m_file,
                              [key = std::wstring(key), name = std::wstring(name),
                               v = std::move(v)](Key& root) { return Store(root, key, name, v); });
}

bool Registry::CreateKey(std::wstring_view key) {
    return m_impl->ModifyTree(m_file, [key = std::wstring(key)](Key& root) {
        std::vector<std::wstring_view> parts;
        if (!SplitPath(key, parts, false)) {
            return Change::Failed;
        }
        if (FindKey(root, parts)) {
            return Change::Unchanged;
        }
        MakeKey(root, parts);
        return Change::Changed;
    });
}

bool Registry::KeyExists(std::wstring_view key) {
    return m_impl->ReadTree(m_file, [&](Key& root) {
        std::vector<std::wstring_view> parts;
        return SplitPath(key, parts, false) && FindKey(root, parts) != nullptr;
    });
}

bool Registry::DeleteValue(std::wstring_view key, std::wstring_view name) {
    return m_impl->ModifyTree(
        m_file, [key = std::wstring(key), name = std::wstring(name)](Key& root) {
            std::vector<std::wstring_view> parts;
            Key* k = SplitPath(key, parts, false) ? FindKey(root, parts) : nullptr;
            if (!k) {
                return Change::Failed;
            }
            for (auto it = k->values.begin(); it != k->values.end(); ++it) {
                if (codec::EqualsNoCaseFixed(it->name, name)) {
                    k->values.erase(it);
                    return Change::Changed;
                }
            }
            return Change::Failed;
        });
}

bool Registry::DeleteKey(std::wstring_view key) {
    return m_impl->ModifyTree(m_file, [key = std::wstring(key)](Key& root) {
        std::vector<std::wstring_view> parts;
        if (!SplitPath(key, parts, false) || parts.empty()) {
            return Change::Failed; // the root cannot go
        }
        const std::wstring_view last = parts.back();
        parts.pop_back();
        Key* parent = FindKey(root, parts);
        if (!parent || parent->subkeys.erase(codec::FoldFixed(last)) == 0) {
            return Change::Failed;
        }
        return Change::Changed;
    });
}

bool Registry::EnumValues(std::wstring_view key, std::vector<RegValueInfo>& out) {
    out.clear();
    return m_impl->ReadTree(m_file, [&](Key& root) {
        std::vector<std::wstring_view> parts;
        Key* k = SplitPath(key, parts, false) ? FindKey(root, parts) : nullptr;
        if (!k) {
            return false;
        }
        for (const Value& v : k->values) {
            out.push_back({v.name, v.kind});
        }
        return true;
    });
}

bool Registry::EnumKeys(std::wstring_view key, std::vector<std::wstring>& out) {
    out.clear();
    return m_impl->ReadTree(m_file, [&](Key& root) {
        std::vector<std::wstring_view> parts;
        Key* k = SplitPath(key, parts, false) ? FindKey(root, parts) : nullptr;
        if (!k) {
            return false;
        }
        for (const auto& [folded, sub] : k->subkeys) {
            out.push_back(sub->name);
        }
        return true;
    });
}

} // namespace plat
