#pragma once

#include "support/FuzzInput.h"
#include "support/MemConfig.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fuzz {

// An in-memory store that also keeps every value written as it was written (names as given,
// doubles by their bits, so that a NaN equals itself): two stores that saw the same writes
// compare equal, and a write-back that differs from the first write shows in the comparison.
class RecordingConfig : public test::MemConfig {
public:
    using Key = std::pair<std::wstring, std::wstring>;
    struct Written {
        char kind;
        std::wstring value;
        bool operator==(const Written&) const = default;
    };

    RecordingConfig() : MemConfig(L"RecordingConfig") {}

    bool WriteBinary(std::wstring_view section, std::wstring_view key,
                     std::span<const std::uint8_t> bytes) override {
        Record(section, key, 'B', std::wstring(bytes.begin(), bytes.end()));
        return MemConfig::WriteBinary(section, key, bytes);
    }
    bool WriteBool(std::wstring_view section, std::wstring_view key, bool value) override {
        Record(section, key, 'b', value ? L"1" : L"0");
        return MemConfig::WriteBool(section, key, value);
    }
    bool WriteInt(std::wstring_view section, std::wstring_view key, std::int32_t value) override {
        Record(section, key, 'i', std::to_wstring(value));
        return MemConfig::WriteInt(section, key, value);
    }
    bool WriteString(std::wstring_view section, std::wstring_view key,
                     std::wstring_view text) override {
        Record(section, key, 's', std::wstring(text));
        return MemConfig::WriteString(section, key, text);
    }
    bool WriteDouble(std::wstring_view section, std::wstring_view key, double value) override {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Record(section, key, 'd', std::to_wstring(bits));
        return MemConfig::WriteDouble(section, key, value);
    }

    const std::map<Key, Written>& Writes() const { return m_writes; }

    // The first value, in name order, whose write differs between the two stores (or that
    // only one of them wrote); none when they saw the same writes. With a prefix, only the
    // sections that start with it count.
    static std::optional<Key> FirstDifference(const RecordingConfig& a, const RecordingConfig& b,
                                              std::wstring_view prefix = {});

private:
    void Record(std::wstring_view section, std::wstring_view key, char kind, std::wstring value);

    std::map<Key, Written> m_writes;
};

// Reports where two write-backs differ (to stderr) and fails the check when they do.
void CheckSameWrites(const RecordingConfig& a, const RecordingConfig& b, const char* file, int line,
                     std::wstring_view prefix = {});

} // namespace fuzz

#define FUZZ_CHECK_SAME_WRITES(a, b) ::fuzz::CheckSameWrites((a), (b), __FILE__, __LINE__)
// The same for the sections whose names start with prefix.
#define FUZZ_CHECK_SAME_WRITES_IN(a, b, prefix)                                                    \
    ::fuzz::CheckSameWrites((a), (b), __FILE__, __LINE__, (prefix))
