// The user's port table as a hand-edited registry may hold it: values of any name, kind and
// text under the table's key, read over the defaults. Whatever is there, the table holds only
// port names with absolute device paths, keeps every default name, and finds each path again.
//
// Input: up to kMaxValues lines "<name>\t<kind byte><value>"; the kind byte's low bits choose
// a text (0, 2), a DWORD (1) or a binary (3). The whole input is also read as a port name.
#include "platform/os/PortTable.h"
#include "platform/os/Registry.h"
#include "support/FuzzInput.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxValues = 8;

void CheckName(std::string_view text) {
    const int number = plat::PortTable::PortNumber(text);
    FUZZ_CHECK(number >= -1 && number <= plat::PortTable::kMaxPortNumber);
    const std::string canonical = plat::PortTable::CanonicalName(text);
    FUZZ_CHECK(canonical.empty() == (number < 0));
    if (number >= 0) {
        FUZZ_CHECK(plat::PortTable::PortNumber(canonical) == number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    CheckName(input);

    const std::filesystem::path file = fuzz::TempFolder() / "ports.reg";
    std::error_code ec;
    std::filesystem::remove(file, ec);
    plat::Registry registry(file);
    const std::wstring_view key = plat::PortTable::kRegistryKey;
    std::size_t written = 0;
    std::size_t start = 0;
    while (start < input.size() && written < kMaxValues) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab + 1 >= line.size()) {
            continue;
        }
        const std::wstring name = fuzz::Widen(line.substr(0, tab));
        const auto kind = static_cast<std::uint8_t>(line[tab + 1]) & 3;
        const std::string_view value = line.substr(tab + 2);
        bool ok = false;
        if (kind == 1) {
            ok = registry.SetDword(key, name, static_cast<std::uint32_t>(value.size()));
        } else if (kind == 3) {
            ok = registry.SetBinary(key, name, value.data(), value.size());
        } else {
            ok = registry.SetString(key, name, fuzz::Widen(value));
        }
        written += ok ? 1 : 0;
    }

    plat::PortTable& table = plat::PortTable::Instance();
    const plat::PortTable::LoadResult result = table.Load(registry, false);
    FUZZ_CHECK(result.rejected.size() <= written);
    const std::vector<plat::PortTable::Entry> entries = table.Entries();
    for (const plat::PortTable::Entry& e : entries) {
        FUZZ_CHECK(plat::PortTable::CanonicalName(e.name) == e.name);
        FUZZ_CHECK(plat::PortTable::IsDevicePath(e.path));
        const std::string found = table.NameFor(e.path, nullptr);
        FUZZ_CHECK(!found.empty() && table.Path(found) == e.path);
    }
    for (const plat::PortTable::Entry& d : plat::PortTable::Defaults()) {
        FUZZ_CHECK(!table.Path(d.name).empty());
    }
    return 0;
}
