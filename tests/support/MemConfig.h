#pragma once

#include "config/store/ZelConfig.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// A configuration store held in memory, laid out like the registry store: sections of
// values whose names are compared without regard to (ASCII) case, each value a DWORD, a
// text or a byte block. Doubles are 8-byte blocks, booleans DWORD 1 or 0. Everything above
// the plain values comes from the store interface itself, so the composite layouts are
// exercised for real.
class MemConfig : public CZelConfig {
public:
    enum class Kind { Dword, String, Binary };

    struct Value {
        Kind kind = Kind::Dword;
        std::uint32_t dword = 0;
        std::wstring text;
        std::vector<std::uint8_t> bytes;
    };

    explicit MemConfig(std::wstring name = L"MemConfig");

    bool DeleteValue(std::wstring_view section, std::optional<std::wstring_view> key) override;

    bool GetBinary(std::wstring_view section, std::wstring_view key,
                   std::vector<std::uint8_t>& out) override;
    bool GetBool(std::wstring_view section, std::wstring_view key, bool def) override;
    std::int32_t GetInt(std::wstring_view section, std::wstring_view key,
                        std::int32_t def) override;
    std::wstring GetString(std::wstring_view section, std::wstring_view key,
                           std::wstring def) override;
    double GetDouble(std::wstring_view section, std::wstring_view key, double def) override;

    bool WriteBinary(std::wstring_view section, std::wstring_view key,
                     std::span<const std::uint8_t> bytes) override;
    bool WriteBool(std::wstring_view section, std::wstring_view key, bool value) override;
    bool WriteInt(std::wstring_view section, std::wstring_view key, std::int32_t value) override;
    bool WriteString(std::wstring_view section, std::wstring_view key,
                     std::wstring_view text) override;
    bool WriteDouble(std::wstring_view section, std::wstring_view key, double value) override;

    // ---- for tests ----
    // The stored value, or none.
    const Value* Find(std::wstring_view section, std::wstring_view key) const;
    bool Has(std::wstring_view section, std::wstring_view key) const {
        return Find(section, key) != nullptr;
    }
    // Value names of a section, in case-folded order.
    std::vector<std::wstring> Keys(std::wstring_view section) const;
    std::size_t SectionCount() const { return m_sections.size(); }
    // Raw values, as another program could have left them (not counted as writes).
    void PutDword(std::wstring_view section, std::wstring_view key, std::uint32_t value);
    void PutString(std::wstring_view section, std::wstring_view key, std::wstring_view text);
    void PutBinary(std::wstring_view section, std::wstring_view key,
                   std::vector<std::uint8_t> bytes);
    // Lets the next n writes succeed and fails every later one; negative: no limit.
    void SetWriteBudget(int n) { m_writeBudget = n; }
    // Writes asked of the store so far, failed ones included.
    int WriteCount() const { return m_writeCount; }
    // Fails only the write whose count (WriteCount before it) is index; negative: none.
    void SetFailingWrite(int index) { m_failingWrite = index; }
    // What OnOpen and OnSave answer.
    void SetOpenResult(bool ok) { m_openResult = ok; }
    void SetSaveResult(bool ok) { m_saveResult = ok; }
    int SaveCount() const { return m_saves; }

protected:
    bool OnOpen(std::wstring_view path) override;
    bool OnSave(std::wstring_view path) override;
    bool OnCreate(std::wstring_view root) override; // empties the store
    void OnClose() override;

private:
    struct NoCase {
        using is_transparent = void;
        bool operator()(std::wstring_view x, std::wstring_view y) const;
    };
    using Section = std::map<std::wstring, Value, NoCase>;

    bool TakeWrite();
    void Put(std::wstring_view section, std::wstring_view key, Value value);

    std::map<std::wstring, Section, NoCase> m_sections;
    int m_writeBudget = -1;
    int m_writeCount = 0;
    int m_failingWrite = -1;
    bool m_openResult = true;
    bool m_saveResult = true;
    int m_saves = 0;
};

} // namespace test
