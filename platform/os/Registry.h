#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The two roots of the registry. Both belong to the user: one file each in ConfigFolder().
enum class RegRoot { CurrentUser, LocalMachine };

enum class RegKind : std::uint8_t { Dword, String, Binary };

struct RegValueInfo {
    std::wstring name; // as first written
    RegKind kind;
};

// A file-backed registry: a tree of keys, each with named values of three kinds.
//
// Keys are addressed by backslash-separated paths below the root ("Tarvesk\mZelmar\Config");
// empty parts are ignored, so "" is the root itself. Key and value names compare without
// regard to case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters) and keep the
// case they were first written with.
//
// The program and its plug-ins share the file. Every access locks a file beside the store
// (shared for reads, exclusive for writes) and works on what the file holds at that moment;
// a write replaces the file atomically and durably before it returns. A damaged file (a
// check failing, a truncation, an unknown format) reads as empty and is moved aside to
// "<file>.bad" by the next write; the copies moved aside before it become "<file>.bad.1",
// ".bad.2" and so on, the newest kMaxBadCopies kept. A store file that cannot be written
// (read-only) is never replaced: writes fail and say why once on stderr, reads go on.
//
// Thread-safe. Failures are return values: a getter that fails leaves its output untouched.
class Registry {
public:
    static constexpr std::size_t kMaxKeyNameLength = 255; // characters of one key name
    static constexpr std::size_t kMaxKeyDepth = 512;      // key names in a path
    static constexpr std::size_t kMaxValueNameLength = 16383;
    static constexpr std::size_t kMaxStringLength = std::size_t{1} << 20; // characters
    static constexpr std::size_t kMaxBinaryLength = std::size_t{4} << 20; // bytes
    static constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;    // bytes
    // Damaged files kept beside the store: ".bad" and ".bad.1" to ".bad.4"; a sixth drops the
    // oldest. Enough to compare a few damages, few enough that repeated damage cannot fill the
    // disk.
    static constexpr int kMaxBadCopies = 5;

    // How the store file looked at the last access.
    enum class FileState {
        Unknown,    // not read yet
        Ok,         // read and checked
        Missing,    // no file yet: an empty registry
        Damaged,    // failed its checks or has an unknown format: read as empty
        Unreadable, // could not be read (permissions, I/O): reads and writes fail
    };

    // A store in the given file; its lock file is the same path with ".lock" added.
    explicit Registry(std::filesystem::path file);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The process-wide store of a root, in the file RootFile(root). The file is looked up at
    // each call, so a changed $XDG_CONFIG_HOME gives another store.
    static Registry& Root(RegRoot root);
    static std::filesystem::path RootFile(RegRoot root);

    bool GetDword(std::wstring_view key, std::wstring_view name, std::uint32_t& out);
    bool GetString(std::wstring_view key, std::wstring_view name, std::wstring& out);
    bool GetBinary(std::wstring_view key, std::wstring_view name, std::vector<std::uint8_t>& out);
    // The kind of a value, nothing when the key or value does not exist.
    std::optional<RegKind> ValueKind(std::wstring_view key, std::wstring_view name);

    // Setters create the key (and its parents) when missing and replace a value of any kind.
    [[nodiscard]] bool SetDword(std::wstring_view key, std::wstring_view name, std::uint32_t value);
    [[nodiscard]] bool SetString(std::wstring_view key, std::wstring_view name,
                                 std::wstring_view value);
    [[nodiscard]] bool SetBinary(std::wstring_view key, std::wstring_view name, const void* data,
                                 std::size_t n);
    [[nodiscard]] bool SetBinary(std::wstring_view key, std::wstring_view name,
                                 const std::vector<std::uint8_t>& bytes) {
        return SetBinary(key, name, bytes.data(), bytes.size());
    }

    // Creates the key and its parents; true also when it existed.
    [[nodiscard]] bool CreateKey(std::wstring_view key);
    bool KeyExists(std::wstring_view key);
    // False when the value (or key) does not exist.
    [[nodiscard]] bool DeleteValue(std::wstring_view key, std::wstring_view name);
    // Deletes the key with all its subkeys and values; false when it does not exist and for
    // the root.
    [[nodiscard]] bool DeleteKey(std::wstring_view key);

    // Values and direct subkeys of a key; false (out empty) when the key does not exist.
    // Values come in the order they were created, subkeys ordered by name.
    bool EnumValues(std::wstring_view key, std::vector<RegValueInfo>& out);
    bool EnumKeys(std::wstring_view key, std::vector<std::wstring>& out);

    const std::filesystem::path& FilePath() const { return m_file; }
    FileState LastFileState() const;
    // True once a write of this store moved a damaged file aside as "<file>.bad": whichever
    // object or thread came first, the user must hear that the settings went back to their
    // defaults.
    bool MovedDamagedAside() const;
    // errno of the last write that failed (EACCES, EPERM or EROFS for a read-only store file,
    // ENOSPC for a full disk), 0 once one succeeds.
    int LastWriteError() const;

    // Gathers the changes of many calls into one write of the file. While a batch is open, the
    // calls of the thread that opened it change a working copy of the tree and return as if
    // written; Commit (or the destructor) takes the file lock once, applies the same changes to
    // what the file holds then (so a write made meanwhile by another process, thread or store
    // object is kept) and replaces the file once, when anything changed. A save of hundreds of
    // values costs one replace and sync instead of one each. The calls of other threads go
    // straight to the file as always. When the store cannot be read at the start, the batch
    // does not open (Open() false) and every call goes to the file as without it.
    class Batch {
    public:
        explicit Batch(Registry& registry);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        bool Open() const { return m_open; }
        // Ends the batch: true when nothing changed or the file was written; a failure is
        // recorded as any write's (LastWriteError) and said once on stderr.
        [[nodiscard]] bool Commit();

    private:
        Registry& m_registry;
        bool m_open = false;
    };

    // For start-up: empty when the folder of the process-wide stores (ConfigFolder()) takes
    // new files, else "Settings folder <folder> cannot be written: <reason>" to show the user,
    // who would otherwise find every setting back at its default with no word why.
    static std::string SettingsFolderProblem();

private:
    struct Impl;
    std::filesystem::path m_file;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plat
