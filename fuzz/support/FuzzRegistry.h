#pragma once

#include "core/codec/Crc.h"
#include "core/codec/Unicode.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Registry store files made for the fuzz targets: a tree of keys and values written in the
// store's file format (platform/os/Registry.cpp), so that a target can hand the registry any
// values of any kind and have them read as they would be from a file the program wrote.

namespace fuzz {

struct RegFileValue {
    char kind = 'D'; // 'D' DWORD, 'S' string, 'B' binary
    std::uint32_t dword = 0;
    std::wstring text;
    std::vector<std::uint8_t> bytes;
};

// Key path -> value name -> value. The parents of every key are added on writing.
using RegFileTree = std::map<std::wstring, std::map<std::wstring, RegFileValue>>;

inline void AppendRegQuoted(std::string& out, std::wstring_view s) {
    out += '"';
    for (const wchar_t wc : s) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || !codec::IsScalarValue(c)) {
            static constexpr char kHex[] = "0123456789abcdef";
            std::string hex;
            for (std::uint32_t v = c; v != 0 || hex.empty(); v >>= 4) {
                hex.insert(hex.begin(), kHex[v & 15]);
            }
            out += "\\u{" + hex + "}";
        } else {
            codec::AppendUtf8(out, c);
        }
    }
    out += '"';
}

// The whole store file of the tree, its trailer included.
inline std::string RegFileText(const RegFileTree& tree) {
    std::string out = "ZELREG 1\nK \"\"\n";
    for (const auto& [key, values] : tree) {
        out += "K ";
        AppendRegQuoted(out, key);
        out += '\n';
        for (const auto& [name, value] : values) {
            out += value.kind;
            out += ' ';
            AppendRegQuoted(out, name);
            out += ' ';
            if (value.kind == 'D') {
                out += std::to_string(value.dword);
            } else if (value.kind == 'S') {
                AppendRegQuoted(out, value.text);
            } else {
                static constexpr char kHex[] = "0123456789abcdef";
                for (const std::uint8_t b : value.bytes) {
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
            }
            out += '\n';
        }
    }
    const std::size_t length = out.size();
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", codec::Crc32::Of(out));
    out += "END " + std::to_string(length) + " " + crc + "\n";
    return out;
}

} // namespace fuzz
