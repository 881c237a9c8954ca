#include "support/MemConfig.h"

#include "config/store/StoredBytes.h"

#include <algorithm>

namespace test {

namespace {

wchar_t Fold(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

} // namespace

bool MemConfig::NoCase::operator()(std::wstring_view x, std::wstring_view y) const {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](wchar_t a, wchar_t b) { return Fold(a) < Fold(b); });
}

MemConfig::MemConfig(std::wstring name) : CZelConfig(std::move(name)) {}

const MemConfig::Value* MemConfig::Find(std::wstring_view section, std::wstring_view key) const {
    const auto s = m_sections.find(section);
    if (s == m_sections.end()) {
        return nullptr;
    }
    const auto v = s->second.find(key);
    return v == s->second.end() ? nullptr : &v->second;
}

std::vector<std::wstring> MemConfig::Keys(std::wstring_view section) const {
    std::vector<std::wstring> keys;
    const auto s = m_sections.find(section);
    if (s != m_sections.end()) {
        for (const auto& [key, value] : s->second) {
            keys.push_back(key);
        }
    }
    return keys;
}

void MemConfig::Put(std::wstring_view section, std::wstring_view key, Value value) {
    auto s = m_sections.find(section);
    if (s == m_sections.end()) {
        s = m_sections.emplace(std::wstring(section), Section{}).first;
    }
    auto v = s->second.find(key);
    if (v == s->second.end()) {
        s->second.emplace(std::wstring(key), std::move(value));
    } else {
        v->second = std::move(value);
    }
}

void MemConfig::PutDword(std::wstring_view section, std::wstring_view key, std::uint32_t value) {
    Put(section, key, Value{Kind::Dword, value, {}, {}});
}

void MemConfig::PutString(std::wstring_view section, std::wstring_view key,
                          std::wstring_view text) {
    Put(section, key, Value{Kind::String, 0, std::wstring(text), {}});
}

void MemConfig::PutBinary(std::wstring_view section, std::wstring_view key,
                          std::vector<std::uint8_t> bytes) {
    Put(section, key, Value{Kind::Binary, 0, {}, std::move(bytes)});
}

bool MemConfig::TakeWrite() {
    if (m_writeCount++ == m_failingWrite) {
        return false;
    }
    if (m_writeBudget < 0) {
        return true;
    }
    if (m_writeBudget == 0) {
        return false;
    }
    --m_writeBudget;
    return true;
}

bool MemConfig::DeleteValue(std::wstring_view section, std::optional<std::wstring_view> key) {
    const auto s = m_sections.find(section);
    if (s == m_sections.end()) {
        return false;
    }
    if (!key) {
        m_sections.erase(s);
        return true;
    }
    const auto v = s->second.find(*key);
    if (v == s->second.end()) {
        return false;
    }
    s->second.erase(v);
    return true;
}

bool MemConfig::GetBinary(std::wstring_view section, std::wstring_view key,
                          std::vector<std::uint8_t>& out) {
    const Value* v = Find(section, key);
    if (v == nullptr || v->kind != Kind::Binary) {
        return false;
    }
    out = v->bytes;
    return true;
}

bool MemConfig::GetBool(std::wstring_view section, std::wstring_view key, bool def) {
    const Value* v = Find(section, key);
    return (v != nullptr && v->kind == Kind::Dword) ? v->dword != 0 : def;
}

std::int32_t MemConfig::GetInt(std::wstring_view section, std::wstring_view key, std::int32_t def) {
    const Value* v = Find(section, key);
    return (v != nullptr && v->kind == Kind::Dword) ? static_cast<std::int32_t>(v->dword) : def;
}

std::wstring MemConfig::GetString(std::wstring_view section, std::wstring_view key,
                                  std::wstring def) {
    const Value* v = Find(section, key);
    return (v != nullptr && v->kind == Kind::String) ? v->text : def;
}

double MemConfig::GetDouble(std::wstring_view section, std::wstring_view key, double def) {
    const Value* v = Find(section, key);
    if (v != nullptr && v->kind == Kind::Binary) {
        CStoredBytes::DoubleFromBytes(v->bytes, def); // any other length leaves the default
    }
    return def;
}

bool MemConfig::WriteBinary(std::wstring_view section, std::wstring_view key,
                            std::span<const std::uint8_t> bytes) {
    if (!TakeWrite()) {
        return false;
    }
    PutBinary(section, key, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return true;
}

bool MemConfig::WriteBool(std::wstring_view section, std::wstring_view key, bool value) {
    if (!TakeWrite()) {
        return false;
    }
    PutDword(section, key, value ? 1U : 0U);
    return true;
}

bool MemConfig::WriteInt(std::wstring_view section, std::wstring_view key, std::int32_t value) {
    if (!TakeWrite()) {
        return false;
    }
    PutDword(section, key, static_cast<std::uint32_t>(value));
    return true;
}

bool MemConfig::WriteString(std::wstring_view section, std::wstring_view key,
                            std::wstring_view text) {
    if (!TakeWrite()) {
        return false;
    }
    PutString(section, key, text);
    return true;
}

bool MemConfig::WriteDouble(std::wstring_view section, std::wstring_view key, double value) {
    if (!TakeWrite()) {
        return false;
    }
    const auto bytes = CStoredBytes::DoubleBytes(value);
    PutBinary(section, key, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return true;
}

bool MemConfig::OnOpen(std::wstring_view) {
    return m_openResult;
}

bool MemConfig::OnSave(std::wstring_view) {
    ++m_saves;
    return m_saveResult;
}

bool MemConfig::OnCreate(std::wstring_view) {
    m_sections.clear();
    return true;
}

void MemConfig::OnClose() {}

} // namespace test
