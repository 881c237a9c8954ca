/*
 * Runs the library check on the bytes of a real plug-in and on altered copies of them, held in
 * memory, with one pass through a file descriptor. A pass gives back no text and a refusal gives
 * the reason as text, so the refusal tests mostly ask that there is some. The helpers read headers
 * out of the byte string and patch one of them in a copy, which leaves the original whole for the
 * next case. One test shortens the file at chosen lengths, the other changes header fields at full
 * length.
 */
#include "platform/os/ElfCheck.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <functional>
#include <link.h>
#include <string>
#include <unistd.h>

// The check of a shared library before it is loaded, on the sample plug-in the tests build:
// whole it passes and its export is found; cut anywhere that the loader would read, or with a
// header field that another machine's or a damaged file would have, it is refused with a reason.

namespace {

using plat::ElfCheck;
using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);

constexpr const char* kAdd = "ZelSamplePluginAdd";

std::string Sample() {
    return test::ReadFileBytes(ZEL_TEST_SAMPLE_PLUGIN);
}

// Without names the check covers the file's layout alone. The span points into the caller's
// initializer list, whose array lives until the call has returned.
std::string Check(const std::string& bytes, std::initializer_list<const char*> exports = {}) {
    return ElfCheck::ExamineBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  std::span<const char* const>(exports));
}

Ehdr HeaderOf(const std::string& bytes) {
    Ehdr h{};
    // Copied out instead of cast, since a string's buffer promises no alignment for an ELF header.
    // The caller must hand in at least sizeof(Ehdr) bytes; the length is not looked at here.
    std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

// The index of the first program header of the type; -1 when none.
int FindSegment(const std::string& bytes, std::uint32_t type) {
    const Ehdr h = HeaderOf(bytes);
    for (int i = 0; i < h.e_phnum; ++i) {
        Phdr p{};
        // The table is stepped by sizeof p, which fits the intact sample built for this machine.
        // With a table at byte 64 and 56-byte entries, entry 2 is read from 64 + 2 * 56 = 176.
        std::memcpy(&p, bytes.data() + h.e_phoff + i * sizeof p, sizeof p);
        if (p.p_type == type) {
            return i;
        }
    }
    return -1;
}

// The bytes with program header i changed by change.
std::string WithSegment(std::string bytes, int i, const std::function<void(Phdr&)>& change) {
    const Ehdr h = HeaderOf(bytes);
    Phdr p{};
    // i must be an index found by FindSegment; its -1 would patch the bytes in front of the table,
    // so the tests assert on it first.
    char* at = bytes.data() + h.e_phoff + i * sizeof p;
    std::memcpy(&p, at, sizeof p);
    change(p);
    std::memcpy(at, &p, sizeof p);
    return bytes;
}

std::string WithHeader(std::string bytes, const std::function<void(Ehdr&)>& change) {
    Ehdr h = HeaderOf(bytes);
    change(h);
    // Just the first sizeof h bytes are written back, so the altered field is the one difference
    // from the sample that passes.
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

TEST(ElfCheck, TheWholePlugInPassesWithItsExport) {
    const std::string bytes = Sample();
    ASSERT_GT(bytes.size(), sizeof(Ehdr));
    EXPECT_EQ(Check(bytes), "");
    EXPECT_EQ(Check(bytes, {kAdd}), "");
    // One name found does not make up for another that is missing, and the reason names the
    // missing one.
    EXPECT_NE(Check(bytes, {kAdd, "Version"}).find("does not export Version"), std::string::npos);
    // Names it imports or keeps hidden are no exports.
    EXPECT_NE(Check(bytes, {"memcpy"}), "");
    EXPECT_NE(Check(bytes, {""}), "");

    // The same through the file.
    test::TempDir dir;
    test::WriteFileBytes(dir / "p.so", bytes);
    // The check is given an open descriptor, and the test still closes it itself afterwards.
    const int fd = ::open((dir / "p.so").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const char* const exports[] = {kAdd};
    EXPECT_EQ(ElfCheck::ExamineFile(fd, exports), "");
    ::close(fd);
}

TEST(ElfCheck, EveryCutTheLoaderWouldReadIsRefused) {
    const std::string bytes = Sample();
    const Ehdr h = HeaderOf(bytes);
    // Both counts are 16 bits wide and would be multiplied as int, hence the widening. A table at
    // 64 with 11 entries of 56 bytes ends at 64 + 616 = 680.
    const std::size_t headersEnd = h.e_phoff + std::size_t{h.e_phnum} * h.e_phentsize;
    std::size_t loadEnd = 0;
    for (int i = 0; i < h.e_phnum; ++i) {
        Phdr p{};
        std::memcpy(&p, bytes.data() + h.e_phoff + i * sizeof p, sizeof p);
        if (p.p_type == PT_LOAD) {
            // p_filesz counts, not p_memsz: the part of a segment beyond its file bytes is filled
            // with zeros and needs nothing from the file.
            loadEnd = std::max<std::size_t>(loadEnd, p.p_offset + p.p_filesz);
        }
    }
    // Makes sure that the cut at loadEnd - 1 leaves the headers whole, so it has to be refused for
    // what is missing behind them.
    ASSERT_GT(loadEnd, headersEnd);
    // The lengths climb through the layout: nothing, part of the magic, part of the header, the
    // header without its table, part of the table, the table alone, then the segments. The last
    // takes a single byte off the file, which may lie behind the segments and must be noticed too.
    for (std::size_t length :
         {std::size_t{0}, std::size_t{3}, sizeof(Ehdr) - 1, sizeof(Ehdr), headersEnd - 1,
          headersEnd, loadEnd / 2, loadEnd - 1, bytes.size() - 1}) {
        EXPECT_NE(Check(bytes.substr(0, length)), "") << length << " of " << bytes.size();
    }
}

TEST(ElfCheck, HeadersOfAnotherKindOrOutOfTheFileAreRefused) {
    const std::string bytes = Sample();
    const int load = FindSegment(bytes, PT_LOAD);
    const int dynamic = FindSegment(bytes, PT_DYNAMIC);
    ASSERT_GE(load, 0);
    ASSERT_GE(dynamic, 0);
    const std::uint64_t size = bytes.size();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each row spoils the intact sample in one place. The row that wraps needs care in a 64-bit
    // check: offset 2^64 - 8 plus a size of 4096 comes to 4088, which a plain comparison of the
    // sum with the file size would accept.
    const Case cases[] = {
        {"no ELF magic", WithHeader(bytes, [](Ehdr& e) { e.e_ident[EI_MAG1] = 'X'; })},
        {"another class", WithHeader(bytes,
                                     [](Ehdr& e) {
                                         // Switched instead of set to a fixed value, so that the
                                         // row is wrong on a 32-bit and on a 64-bit build.
                                         e.e_ident[EI_CLASS] = e.e_ident[EI_CLASS] == ELFCLASS64
                                                                   ? ELFCLASS32
                                                                   : ELFCLASS64;
                                     })},
        {"another byte order", WithHeader(bytes,
                                          [](Ehdr& e) {
                                              e.e_ident[EI_DATA] = e.e_ident[EI_DATA] == ELFDATA2LSB
                                                                       ? ELFDATA2MSB
                                                                       : ELFDATA2LSB;
                                          })},
        {"another machine", WithHeader(bytes, [](Ehdr& e) { e.e_machine = EM_SPARC; })},
        {"a program, not a library", WithHeader(bytes, [](Ehdr& e) { e.e_type = ET_EXEC; })},
        {"program headers of another size", WithHeader(bytes, [](Ehdr& e) { ++e.e_phentsize; })},
        {"no program header", WithHeader(bytes, [](Ehdr& e) { e.e_phnum = 0; })},
        {"program headers beyond the end", WithHeader(bytes, [&](Ehdr& e) { e.e_phoff = size; })},
        {"program header count out of reason",
         WithHeader(bytes, [](Ehdr& e) { e.e_phnum = PN_XNUM - 1; })},
        {"section headers beyond the end",
         WithHeader(bytes, [&](Ehdr& e) { e.e_shoff = size - 8; })},
        {"a loaded segment beyond the end",
         WithSegment(bytes, load, [&](Phdr& p) { p.p_offset = size; })},
        {"a loaded segment longer than the file", WithSegment(bytes, load,
                                                              [&](Phdr& p) {
                                                                  // Both sizes grow together, because a segment with
                                                                  // more file bytes than memory would be malformed for
                                                                  // another reason.
                                                                  p.p_filesz = size + 1;
                                                                  p.p_memsz = size + 1;
                                                              })},
        {"a loaded segment whose end wraps",
         WithSegment(bytes, load, [](Phdr& p) { p.p_offset = ~std::uint64_t{0} - 7; })},
        {"the dynamic section beyond the end",
         WithSegment(bytes, dynamic, [&](Phdr& p) { p.p_offset = size - 4; })},
        {"the dynamic section outside the loaded segments",
         WithSegment(bytes, dynamic, [](Phdr& p) { p.p_vaddr = ~std::uint64_t{0} - 64; })},
        {"no dynamic section", WithSegment(bytes, dynamic, [](Phdr& p) { p.p_type = PT_NULL; })},
    };
    for (const Case& c : cases) {
        EXPECT_NE(Check(c.bytes, {kAdd}), "") << c.what;
    }
}

} // namespace
