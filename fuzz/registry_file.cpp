// A registry store file as another process (or a damaged disk) may leave it: loaded through
// every read of the store. A file that fails its checks must read as empty, never crash.
// The file ends with a trailer holding the length and CRC-32 of what comes before it, which
// random bytes never match; so with an even first byte the rest of the input is the body and
// gets a correct trailer here (that reaches the parser behind the check), with an odd one the
// rest is the whole file (that tries the check itself).
#include "platform/os/Registry.h"
#include "support/FuzzInput.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// CRC-32 as zlib computes it, the store's checksum.
std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

std::string WithTrailer(std::string_view body) {
    std::string file(body);
    if (!file.empty() && file.back() != '\n') {
        file += '\n';
    }
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(file));
    return file + "END " + std::to_string(file.size()) + " " + crc + "\n";
}

// Walks the tree below key, reading every value of every kind, to a bounded depth.
void Walk(plat::Registry& reg, const std::wstring& key, int depth) {
    std::vector<plat::RegValueInfo> values;
    if (reg.EnumValues(key, values)) {
        for (const plat::RegValueInfo& v : values) {
            const std::optional<plat::RegKind> kind = reg.ValueKind(key, v.name);
            FUZZ_CHECK(kind.has_value());
            std::uint32_t dword = 0;
            std::wstring text;
            std::vector<std::uint8_t> bytes;
            const bool gotDword = reg.GetDword(key, v.name, dword);
            const bool gotString = reg.GetString(key, v.name, text);
            const bool gotBinary = reg.GetBinary(key, v.name, bytes);
            FUZZ_CHECK(gotDword || gotString || gotBinary);
            FUZZ_CHECK(text.size() <= plat::Registry::kMaxStringLength);
            FUZZ_CHECK(bytes.size() <= plat::Registry::kMaxBinaryLength);
        }
    }
    std::vector<std::wstring> keys;
    if (depth < 8 && reg.EnumKeys(key, keys)) {
        for (const std::wstring& sub : keys) {
            FUZZ_CHECK(!sub.empty());
            Walk(reg, key.empty() ? sub : key + L"\\" + sub, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest = fuzz::Bytes(data + 1, size - 1);
    const auto path =
        fuzz::WriteTempFile("registry.dat", (data[0] & 1) ? std::string(rest) : WithTrailer(rest));
    plat::Registry reg(path);
    Walk(reg, L"", 0);
    std::wstring text;
    reg.GetString(L"Tarvesk\\mZelmar\\Config", L"Version", text);
    reg.KeyExists(L"Tarvesk");
    const plat::Registry::FileState state = reg.LastFileState();
    FUZZ_CHECK(state == plat::Registry::FileState::Ok ||
               state == plat::Registry::FileState::Damaged ||
               state == plat::Registry::FileState::Missing);
    return 0;
}
