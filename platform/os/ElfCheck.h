#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace plat {

// Looks at a shared library the way the dynamic loader will, from the file's bytes alone and
// before any of its code can run (dlopen runs a library's constructors): the ELF header must be
// that of a shared library for this machine (class, byte order, machine), every program header
// must lie inside the file and every segment the loader maps or reads must lie inside it too
// (a segment beyond the end of a cut file faults inside dlopen), the dynamic section must be
// inside a loaded segment, and each of the names asked for must be a defined, visible export of
// the dynamic symbol table the loader will search. Section headers, when there are any, must
// lie inside the file as well.
//
// Nothing is trusted: every offset, count and size is checked against the file before it is
// read, without overflow.
class ElfCheck {
public:
    // Reads length bytes at offset into out; false when they cannot all be read.
    class Source {
    public:
        virtual ~Source() = default;
        virtual std::uint64_t Size() const = 0;
        virtual bool Read(std::uint64_t offset, void* out, std::size_t length) const = 0;
    };

    // Empty when the library is fit to load and has every export in `exports`, else why not.
    static std::string Examine(const Source& source, std::span<const char* const> exports);
    // The same for an open file (read with pread; the file offset is not moved).
    static std::string ExamineFile(int fd, std::span<const char* const> exports);
    // The same for bytes in memory.
    static std::string ExamineBytes(const std::uint8_t* data, std::size_t size,
                                    std::span<const char* const> exports);
};

} // namespace plat
