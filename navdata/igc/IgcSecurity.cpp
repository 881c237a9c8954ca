#include "navdata/igc/IgcSecurity.h"

#include "core/codec/Rc5.h"
#include "core/codec/TextBasics.h"

namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kGroupDigits = 8;

using Block = std::array<std::uint8_t, kBlockBytes>;

// The digest and its three shifted copies.
Block ExpandDigest(const codec::Md5::Digest& digest, const IgcSecurityKey& key) {
    Block block{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        block[i] = digest[i];
    }
    for (std::size_t part = 1; part < 4; ++part) {
        for (std::size_t i = 0; i < digest.size(); ++i) {
            block[16 * part + i] =
                static_cast<std::uint8_t>(block[16 * (part - 1) + i] + key.addends[part - 1]);
        }
    }
    return block;
}

codec::Rc5 MakeCipher(const IgcSecurityKey& key) {
    return codec::Rc5(key.key, IgcSecurityKey::kRounds, key.mixSteps);
}

// The signed part ends where the first line beginning with 'G' starts.
std::size_t FindSealStart(std::string_view file) {
    std::size_t lineStart = 0;
    while (lineStart < file.size()) {
        if (file[lineStart] == 'G') {
            return lineStart;
        }
        const std::size_t end = file.find('\n', lineStart);
        if (end == std::string_view::npos) {
            break;
        }
        lineStart = end + 1;
    }
    return std::string_view::npos;
}

// The hex digits of the G lines from `start` on, their "G00" and "G" heads removed; false
// when a line is not a G line of the record's form.
IgcSealCheck CollectDigits(std::string_view file, std::size_t start, std::string& digits) {
    bool first = true;
    std::size_t pos = start;
    while (pos < file.size()) {
        std::size_t end = file.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? file.size() : end + 1;
        if (end == std::string_view::npos) {
            end = file.size();
        }
        std::string_view line = file.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos = next;
        if (line.empty() || line[0] != 'G') {
            return IgcSealCheck::TextAfter;
        }
        const std::string_view head = first ? "G00" : "G";
        if (line.substr(0, head.size()) != head) {
            return IgcSealCheck::BadSeal;
        }
        first = false;
        for (char c : line.substr(head.size())) {
            const bool upperHex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
            if (!upperHex || digits.size() >= IgcSeal{}.size() * kGroupDigits) {
                return IgcSealCheck::BadSeal;
            }
            digits += c;
        }
    }
    return digits.size() == IgcSeal{}.size() * kGroupDigits ? IgcSealCheck::Valid
                                                            : IgcSealCheck::BadSeal;
}

} // namespace

IgcSecurityKey IgcSecurityKey::BuiltIn() {
    IgcSecurityKey k;
    k.key = {0xEE, 0xCC, 0xB6, 0x6D, 0xCB, 0x10, 0xB0, 0x9D,
             0x11, 0x28, 0xF6, 0x57, 0x5B, 0xDB, 0x0C, 0xC8};
    k.addends = {0x78, 0x2F, 0x08};
    k.mixSteps = kBuiltInMixSteps;
    return k;
}

IgcSeal SealDigest(const codec::Md5::Digest& digest, const IgcSecurityKey& key) {
    const Block block = ExpandDigest(digest, key);
    const codec::Rc5 cipher = MakeCipher(key);
    IgcSeal seal{};
    for (std::size_t i = 0; i < kBlockBytes / 8; ++i) {
        std::array<std::uint8_t, 8> out{};
        cipher.EncryptBlock(std::span<const std::uint8_t, 8>(block.data() + 8 * i, 8), out);
        for (std::size_t w = 0; w < 2; ++w) {
            std::uint32_t word = 0;
            for (std::size_t b = 4; b-- > 0;) {
                word = (word << 8) | out[4 * w + b];
            }
            seal[2 * i + w] = word;
        }
    }
    return seal;
}

std::vector<std::string> SealLines(const IgcSeal& seal) {
    std::vector<std::string> lines;
    std::string line = "G00";
    for (std::size_t i = 0; i < seal.size(); ++i) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            line += "0123456789ABCDEF"[(seal[i] >> shift) & 0xF];
        }
        if (line.size() > kIgcSealLineLimit && i + 1 < seal.size()) {
            lines.push_back(std::move(line));
            line = std::string(
                1, 'G'); // a fresh string: GCC 12 misreads assigning to a moved-from one
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

IgcSealResult VerifyIgcSeal(std::string_view file, const IgcSecurityKey& key) {
    IgcSealResult result;
    const std::size_t start = FindSealStart(file);
    if (start == std::string_view::npos) {
        result.check = IgcSealCheck::NoSeal;
        return result;
    }
    result.signedBytes = start;
    result.digest = codec::Md5::Of(file.substr(0, start));
    std::string digits;
    result.check = CollectDigits(file, start, digits);
    if (result.check != IgcSealCheck::Valid) {
        return result;
    }
    if (!key.IsUsable()) {
        result.check = IgcSealCheck::UnusableKey;
        return result;
    }
    IgcSeal seal{};
    for (std::size_t i = 0; i < seal.size(); ++i) {
        std::uint32_t word = 0;
        for (std::size_t d = 0; d < kGroupDigits; ++d) {
            word = (word << 4) |
                   static_cast<std::uint32_t>(codec::HexDigitValue(digits[kGroupDigits * i + d]));
        }
        seal[i] = word;
    }
    result.check =
        seal == SealDigest(result.digest, key) ? IgcSealCheck::Valid : IgcSealCheck::Mismatch;
    return result;
}
