// A shared library as the module loader checks it before dlopen: every offset, count and size
// in the headers, the dynamic section and the symbol tables comes from the input. Promises:
// nothing is read outside the input (the sanitizers watch the reads), the check through the
// file says what the check in memory says, asking for an export never turns a refused file into
// an accepted one, and an accepted file holds at least an ELF header.
#include "platform/os/ElfCheck.h"
#include "support/FuzzInput.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* const none[] = {nullptr};
    const char* const version[] = {"Version"};
    const char* const two[] = {"Version", "DevOpen"};
    const std::string plain = plat::ElfCheck::ExamineBytes(data, size, {});
    const std::string withVersion = plat::ElfCheck::ExamineBytes(data, size, version);
    const std::string withTwo = plat::ElfCheck::ExamineBytes(data, size, two);
    FUZZ_CHECK(plat::ElfCheck::ExamineBytes(data, size, none) == plain);
    FUZZ_CHECK(plain.empty() || !withVersion.empty());
    FUZZ_CHECK(withVersion.empty() || !withTwo.empty());
    if (plain.empty()) {
        FUZZ_CHECK(size >= sizeof(Elf64_Ehdr) || size >= sizeof(Elf32_Ehdr));
    }

    const auto path = fuzz::WriteTempFile("library.so", fuzz::Bytes(data, size));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(plat::ElfCheck::ExamineFile(fd, version) == withVersion);
    ::close(fd);
    return 0;
}
