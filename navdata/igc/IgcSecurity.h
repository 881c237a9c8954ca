#pragma once

#include "core/codec/Md5.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The security record (G records) of the IGC files the logger writes, and its verifier.
//
// The MD5 digest of every byte of the log before the record is expanded into a 64-byte block
// (the digest, then the digest with the first addend added to each byte, that with the second
// added, that with the third), enciphered with RC5-32/12 as eight independent 8-byte blocks
// (each two little-endian words A and B) and written as sixteen "%8.8X" groups: "G00" and
// nine groups on the first line, "G" and seven on the second.
//
// The RC5 key, the three addends and the key schedule's number of mixing steps are the
// record's secrets, shared by the writer and the verifier. They are settings (group Loger,
// read only, with the built-in values as defaults) and are never logged or shown.

// The constants of the security record.
struct IgcSecurityKey {
    static constexpr std::size_t kKeyBytes = 16;
    static constexpr int kRounds = 12;
    // The built-in number of mixing steps: RC5's standard 3 x max(2 x 12 + 2, 4).
    static constexpr std::int32_t kBuiltInMixSteps = 78;
    // A configured number beyond this is taken as damage, not as a key.
    static constexpr std::int32_t kMaxMixSteps = 100000;

    std::array<std::uint8_t, kKeyBytes> key{};
    std::array<std::uint8_t, 3> addends{};
    std::int32_t mixSteps = kBuiltInMixSteps;

    static IgcSecurityKey BuiltIn();
    // mixSteps within 1 .. kMaxMixSteps.
    bool IsUsable() const { return mixSteps >= 1 && mixSteps <= kMaxMixSteps; }
};

// The sixteen enciphered words of a record.
using IgcSeal = std::array<std::uint32_t, 16>;

// A line of the record is ended as soon as it is longer than this.
inline constexpr std::size_t kIgcSealLineLimit = 70;

IgcSeal SealDigest(const codec::Md5::Digest& digest, const IgcSecurityKey& key);
// The G lines of a record, without their line ends.
std::vector<std::string> SealLines(const IgcSeal& seal);

enum class IgcSealCheck {
    Valid,       // the record matches the digest of everything before it
    NoSeal,      // no line begins with "G"
    BadSeal,     // the G lines are not sixteen groups of eight upper-case hex digits
    TextAfter,   // another line follows the G lines: it would not be covered
    Mismatch,    // the record does not belong to these lines (or to this key)
    UnusableKey, // the key's mixing steps are out of range
};

struct IgcSealResult {
    IgcSealCheck check = IgcSealCheck::NoSeal;
    std::size_t signedBytes = 0; // bytes before the first G line
    codec::Md5::Digest digest{}; // their MD5
};

// Checks the security record of a whole IGC file as stored (its lines ended by CR LF or LF).
// The signed part is every byte before the first line that begins with "G"; the record is
// that line and the G lines after it, up to the end of the file.
IgcSealResult VerifyIgcSeal(std::string_view file, const IgcSecurityKey& key);
