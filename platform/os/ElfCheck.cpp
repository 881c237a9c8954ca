#include "platform/os/ElfCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <limits>
#include <link.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// The ELF flavour of this process (ElfW names the types of its word size): a library of
// another flavour cannot be loaded into it.
using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);
using Dyn = ElfW(Dyn);
using Addr = ElfW(Addr);
constexpr unsigned char kClass = sizeof(Addr) == 8 ? ELFCLASS64 : ELFCLASS32;
// A symbol's info and other bytes are packed alike in both flavours (elf.h defines the 64-bit
// macros as the 32-bit ones).
constexpr unsigned char SymBind(unsigned char info) {
    return ELF32_ST_BIND(info);
}
constexpr unsigned char SymType(unsigned char info) {
    return ELF32_ST_TYPE(info);
}
constexpr unsigned char SymVisibility(unsigned char other) {
    return ELF32_ST_VISIBILITY(other);
}

constexpr unsigned char kData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#else
constexpr int kMachine = -1; // a machine this check does not know: the loader decides
#endif

// No table the check reads may be larger than this: a real library's symbol and string
// tables are far smaller, and a count out of reason must not make the check allocate it.
constexpr std::uint64_t kMaxTableBytes = std::uint64_t{64} << 20;

// True when [offset, offset + length) lies inside size bytes (no overflow).
bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

// length * count without overflow; false when it does not fit.
bool Times(std::uint64_t length, std::uint64_t count, std::uint64_t& out) {
    if (count != 0 && length > std::numeric_limits<std::uint64_t>::max() / count) {
        return false;
    }
    out = length * count;
    return true;
}

class MemorySource final : public ElfCheck::Source {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint64_t Size() const override { return m_size; }
    bool Read(std::uint64_t offset, void* out, std::size_t length) const override {
        if (!Inside(offset, length, m_size)) {
            return false;
        }
        if (length > 0) {
            std::memcpy(out, m_data + offset, length);
        }
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

class FileSource final : public ElfCheck::Source {
public:
    FileSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    std::uint64_t Size() const override { return m_size; }
    bool Read(std::uint64_t offset, void* out, std::size_t length) const override {
        if (!Inside(offset, length, m_size)) {
            return false;
        }
        auto* p = static_cast<std::uint8_t*>(out);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got =
                ::pread(m_fd, p + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false; // an error, or the file shrank under the check
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

// The library as far as the check has read it.
class Image {
public:
    explicit Image(const ElfCheck::Source& source) : m_source(source), m_size(source.Size()) {}

    std::string Check(std::span<const char* const> exports) {
        if (std::string why = ReadHeader(); !why.empty()) {
            return why;
        }
        if (std::string why = ReadSegments(); !why.empty()) {
            return why;
        }
        if (std::string why = CheckSections(); !why.empty()) {
            return why;
        }
        // Empty names ask for nothing: the symbol tables are read only when a name is asked.
        if (std::none_of(exports.begin(), exports.end(),
                         [](const char* name) { return name != nullptr; })) {
            return std::string();
        }
        if (std::string why = ReadSymbols(); !why.empty()) {
            return why;
        }
        for (const char* name : exports) {
            if (name != nullptr && !Exports(name)) {
                return std::string("it does not export ") + name;
            }
        }
        return std::string();
    }

private:
    template <class T> bool Get(std::uint64_t offset, T& out) const {
        return m_source.Read(offset, &out, sizeof out);
    }

    // count items of T at offset into out; false when they are not all inside the file.
    template <class T>
    bool GetArray(std::uint64_t offset, std::uint64_t count, std::vector<T>& out) const {
        std::uint64_t bytes = 0;
        if (!Times(sizeof(T), count, bytes) || bytes > kMaxTableBytes ||
            !Inside(offset, bytes, m_size)) {
            return false;
        }
        out.resize(static_cast<std::size_t>(count));
        return m_source.Read(offset, out.data(), static_cast<std::size_t>(bytes));
    }

    std::string ReadHeader() {
        if (m_size < sizeof(Ehdr) || !Get(0, m_header)) {
            return "it is too short for an ELF header";
        }
        const unsigned char* id = m_header.e_ident;
        if (std::memcmp(id, ELFMAG, SELFMAG) != 0) {
            return "it is not an ELF file";
        }
        if (id[EI_CLASS] != kClass || id[EI_DATA] != kData || id[EI_VERSION] != EV_CURRENT ||
            m_header.e_version != EV_CURRENT) {
            return "it is an ELF file of another class, byte order or version";
        }
        if (kMachine >= 0 && m_header.e_machine != kMachine) {
            return "it is built for another machine";
        }
        if (m_header.e_type != ET_DYN) {
            return "it is not a shared library";
        }
        if (m_header.e_ehsize < sizeof(Ehdr)) {
            return "its ELF header is malformed";
        }
        return std::string();
    }

    std::string ReadSegments() {
        if (m_header.e_phentsize != sizeof(Phdr) || m_header.e_phnum == 0 ||
            m_header.e_phnum == PN_XNUM) {
            return "its program headers are malformed";
        }
        if (!GetArray(m_header.e_phoff, m_header.e_phnum, m_segments)) {
            return "its program headers lie beyond the end of the file";
        }
        bool loads = false;
        bool dynamic = false;
        for (const Phdr& p : m_segments) {
            // Whatever the loader maps or reads of the file must be in the file.
            if (!Inside(p.p_offset, p.p_filesz, m_size)) {
                return "a segment lies beyond the end of the file (the file is cut short)";
            }
            if (p.p_type == PT_LOAD) {
                if (p.p_filesz > p.p_memsz) {
                    return "a loaded segment is malformed";
                }
                loads = true;
            } else if (p.p_type == PT_DYNAMIC) {
                m_dynamic = p;
                dynamic = true;
            }
        }
        if (!loads) {
            return "it has no loadable segment";
        }
        if (!dynamic || m_dynamic.p_filesz < sizeof(Dyn)) {
            return "it has no dynamic section";
        }
        std::uint64_t offset = 0;
        if (!ToOffset(m_dynamic.p_vaddr, m_dynamic.p_filesz, offset) ||
            offset != m_dynamic.p_offset) {
            return "its dynamic section lies outside its loaded segments";
        }
        return std::string();
    }

    std::string CheckSections() const {
        if (m_header.e_shoff == 0) {
            return std::string(); // stripped of section headers: the loader needs none
        }
        std::uint64_t bytes = 0;
        if (m_header.e_shentsize != sizeof(Shdr) || !Times(sizeof(Shdr), m_header.e_shnum, bytes) ||
            !Inside(m_header.e_shoff, bytes, m_size)) {
            return "its section headers lie beyond the end of the file (the file is cut short)";
        }
        return std::string();
    }

    // The file offset of len bytes at the address addr of a loaded segment, when they are
    // all in the file part of one segment.
    bool ToOffset(std::uint64_t addr, std::uint64_t len, std::uint64_t& offset) const {
        for (const Phdr& p : m_segments) {
            if (p.p_type != PT_LOAD || addr < p.p_vaddr) {
                continue;
            }
            const std::uint64_t into = addr - p.p_vaddr;
            if (Inside(into, len, p.p_filesz)) {
                offset = p.p_offset + into;
                return true;
            }
        }
        return false;
    }

    std::string ReadSymbols() {
        std::vector<Dyn> entries;
        if (!GetArray(m_dynamic.p_offset, m_dynamic.p_filesz / sizeof(Dyn), entries)) {
            return "its dynamic section cannot be read";
        }
        std::uint64_t symtab = 0;
        std::uint64_t strtab = 0;
        std::uint64_t strsz = 0;
        std::uint64_t syment = sizeof(Sym);
        std::uint64_t hash = 0;
        std::uint64_t gnuHash = 0;
        for (const Dyn& d : entries) {
            if (d.d_tag == DT_NULL) {
                break;
            }
            const std::uint64_t v = d.d_un.d_val;
            switch (d.d_tag) {
            case DT_SYMTAB:
                symtab = v;
                break;
            case DT_STRTAB:
                strtab = v;
                break;
            case DT_STRSZ:
                strsz = v;
                break;
            case DT_SYMENT:
                syment = v;
                break;
            case DT_HASH:
                hash = v;
                break;
            case DT_GNU_HASH:
                gnuHash = v;
                break;
            default:
                break;
            }
        }
        if (symtab == 0 || strtab == 0 || strsz == 0 || syment != sizeof(Sym) ||
            (hash == 0 && gnuHash == 0)) {
            return "it has no table of exports";
        }
        std::uint64_t count = 0;
        if (!(gnuHash != 0 ? CountGnuHash(gnuHash, count) : CountHash(hash, count))) {
            return "its table of exports is malformed";
        }
        std::uint64_t symBytes = 0;
        std::uint64_t symOffset = 0;
        std::uint64_t strOffset = 0;
        if (!Times(sizeof(Sym), count, symBytes) || !ToOffset(symtab, symBytes, symOffset) ||
            !ToOffset(strtab, strsz, strOffset) || !GetArray(symOffset, count, m_symbols) ||
            !GetArray(strOffset, strsz, m_strings)) {
            return "its table of exports lies outside the file";
        }
        return std::string();
    }

    // The symbol count of a SysV hash table: its chain count.
    bool CountHash(std::uint64_t addr, std::uint64_t& count) const {
        std::uint32_t head[2] = {};
        std::uint64_t offset = 0;
        if (!ToOffset(addr, sizeof head, offset) || !Get(offset, head)) {
            return false;
        }
        count = head[1];
        return true;
    }

    // The symbol count of a GNU hash table: one past the last symbol of the highest chain.
    bool CountGnuHash(std::uint64_t addr, std::uint64_t& count) const {
        std::uint32_t head[4] = {}; // buckets, first hashed symbol, bloom words, bloom shift
        std::uint64_t offset = 0;
        if (!ToOffset(addr, sizeof head, offset) || !Get(offset, head)) {
            return false;
        }
        const std::uint64_t nbuckets = head[0];
        const std::uint64_t first = head[1];
        std::uint64_t bloomBytes = 0;
        if (!Times(sizeof(Addr), head[2], bloomBytes)) {
            return false;
        }
        const std::uint64_t bucketsAddr = addr + sizeof head + bloomBytes;
        std::uint64_t bucketsOffset = 0;
        std::vector<std::uint32_t> buckets;
        if (bucketsAddr < addr || !ToOffset(bucketsAddr, nbuckets * 4, bucketsOffset) ||
            !GetArray(bucketsOffset, nbuckets, buckets)) {
            return false;
        }
        std::uint64_t last = 0;
        for (std::uint32_t b : buckets) {
            last = std::max<std::uint64_t>(last, b);
        }
        if (last == 0) {
            count = first; // no hashed symbol
            return true;
        }
        if (last < first) {
            return false;
        }
        // The chain ends at the entry with its lowest bit set.
        const std::uint64_t chainAddr = bucketsAddr + nbuckets * 4;
        for (std::uint64_t i = last;; ++i) {
            std::uint32_t word = 0;
            if (i - first > kMaxTableBytes / 4 ||
                !ToOffset(chainAddr + (i - first) * 4, 4, offset) || !Get(offset, word)) {
                return false;
            }
            if (word & 1u) {
                count = i + 1;
                return true;
            }
        }
    }

    // True when name is a defined symbol that other objects can bind to.
    bool Exports(std::string_view name) const {
        for (const Sym& s : m_symbols) {
            if (s.st_shndx == SHN_UNDEF || s.st_name >= m_strings.size()) {
                continue;
            }
            const unsigned char bind = SymBind(s.st_info);
            const unsigned char type = SymType(s.st_info);
            const unsigned char vis = SymVisibility(s.st_other);
            if ((bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) ||
                (vis != STV_DEFAULT && vis != STV_PROTECTED) || type == STT_SECTION ||
                type == STT_FILE || type == STT_TLS) {
                continue;
            }
            const char* text = m_strings.data() + s.st_name;
            const std::size_t room = m_strings.size() - s.st_name;
            const std::size_t length = ::strnlen(text, room);
            if (length < room && std::string_view(text, length) == name) {
                return true;
            }
        }
        return false;
    }

    const ElfCheck::Source& m_source;
    std::uint64_t m_size;
    Ehdr m_header{};
    std::vector<Phdr> m_segments;
    Phdr m_dynamic{};
    std::vector<Sym> m_symbols;
    std::vector<char> m_strings;
};

} // namespace

std::string ElfCheck::Examine(const Source& source, std::span<const char* const> exports) {
    return Image(source).Check(exports);
}

std::string ElfCheck::ExamineFile(int fd, std::span<const char* const> exports) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        return "it is not a regular file";
    }
    return Examine(FileSource(fd, static_cast<std::uint64_t>(st.st_size)), exports);
}

std::string ElfCheck::ExamineBytes(const std::uint8_t* data, std::size_t size,
                                   std::span<const char* const> exports) {
    return Examine(MemorySource(data, data != nullptr ? size : 0), exports);
}

} // namespace plat
