#include "core/text/LanguageFile.h"

#include "core/codec/Unicode.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <system_error>

namespace lang {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::wstring Widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// A whole number of the key or header, decimal or "0x" hex, within [min, max].
bool ParseNumber(std::string_view text, long long min, long long max, long long& out) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) {
        return false;
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

// The value with its escapes resolved; false (with the reason) for a bad escape.
bool Unescape(const std::wstring& raw, std::wstring& out, std::wstring& problem) {
    out.clear();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const wchar_t c = raw[i];
        if (c != L'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= raw.size()) {
            problem = L"backslash at the end of the text";
            return false;
        }
        switch (raw[++i]) {
        case L'n':
            out += L'\n';
            break;
        case L't':
            out += L'\t';
            break;
        case L'r':
            out += L'\r';
            break;
        case L'\\':
            out += L'\\';
            break;
        default:
            problem = L"unknown escape \\" + std::wstring(1, raw[i]);
            return false;
        }
    }
    return true;
}

void Escape(std::string& out, std::wstring_view text) {
    for (const wchar_t c : text) {
        switch (c) {
        case L'\n':
            out += "\\n";
            break;
        case L'\t':
            out += "\\t";
            break;
        case L'\r':
            out += "\\r";
            break;
        case L'\\':
            out += "\\\\";
            break;
        default:
            codec::AppendUtf8(out, codec::CodeOf(c));
        }
    }
}

class Reader {
public:
    explicit Reader(LanguageFile& out) : m_out(out) {}

    void Line(int number, std::string_view line) {
        m_line = number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line[start] == '#') {
            return;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            Bad(L"no '=' in the line");
            return;
        }
        std::string_view key = line.substr(start, eq - start);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
            key.remove_suffix(1);
        }
        std::wstring raw;
        if (!codec::Utf8ToWide(line.substr(eq + 1), raw)) {
            Bad(L"the text is not UTF-8");
            return;
        }
        std::wstring problem;
        std::wstring text;
        if (!Unescape(raw, text, problem)) {
            Bad(problem);
            return;
        }
        if (text.size() > kMaxTextChars) {
            Bad(L"the text is too long");
            return;
        }
        Entry(key, text);
    }

private:
    void Bad(std::wstring problem) { m_out.issues.push_back({m_line, std::move(problem)}); }

    void Entry(std::string_view key, std::wstring& text) {
        if (key == "version") {
            Header(
                m_version, [&] { m_out.version = text; }, text.empty() || text.size() > 16);
        } else if (key == "language") {
            long long id = 0;
            const bool good = ParseNumber(Narrow(text), 1, 0xFFFF, id);
            Header(
                m_language, [&] { m_out.languageId = static_cast<std::uint16_t>(id); }, !good);
        } else if (key == "help") {
            Header(
                m_help, [&] { m_out.helpName = text; }, text.size() > kMaxHelpNameChars);
        } else if (key == "flags") {
            long long flags = 0;
            const bool good = ParseNumber(Narrow(text), 0, 0xFFFFFFFFLL, flags);
            Header(
                m_flags, [&] { m_out.flags = static_cast<std::uint32_t>(flags); }, !good);
        } else if (key == "name") {
            Header(
                m_name,
                [&] {
                    m_out.name = text;
                    m_out.strings.emplace(kLanguageNameId, text);
                },
                text.size() > kMaxNameChars);
        } else if (key.starts_with("string.")) {
            String(key.substr(7), text);
        } else if (key.starts_with("dialog.")) {
            Dialog(key.substr(7), text);
        } else if (key.starts_with("menu.")) {
            Menu(key.substr(5), text);
        } else {
            Bad(L"unknown key \"" + Widen(Printable(key)) + L"\"");
        }
    }

    template <typename Store> void Header(bool& seen, Store store, bool bad) {
        if (bad) {
            Bad(L"bad header value");
        } else if (seen) {
            Bad(L"header value given twice");
        } else {
            seen = true;
            store();
        }
    }

    void String(std::string_view idText, std::wstring& text) {
        long long id = 0;
        if (!ParseNumber(idText, 1, 0xFFFF, id)) {
            Bad(L"bad string id");
            return;
        }
        const auto key = static_cast<unsigned>(id);
        if (key == kLanguageNameId && m_name) {
            Bad(L"the language name given twice");
            return;
        }
        if (!m_out.strings.emplace(key, std::move(text)).second) {
            Bad(L"string " + std::to_wstring(key) + L" given twice");
            return;
        }
        if (key == kLanguageNameId) {
            m_name = true;
            m_out.name = m_out.strings[key];
        }
    }

    void Dialog(std::string_view rest, std::wstring& text) {
        const std::size_t dot = rest.find('.');
        long long templateId = 0;
        if (dot == std::string_view::npos ||
            !ParseNumber(rest.substr(0, dot), 1, 0xFFFF, templateId)) {
            Bad(L"bad dialog template id");
            return;
        }
        const std::string_view what = rest.substr(dot + 1);
        DialogTextKey key{static_cast<int>(templateId), DialogTextKey::Kind::Control, 0};
        long long id = 0;
        if (what == "caption") {
            key.kind = DialogTextKey::Kind::Caption;
        } else if (!what.empty() && what[0] == '#') {
            if (!ParseNumber(what.substr(1), 0, 999, id)) {
                Bad(L"bad dialog row");
                return;
            }
            key.kind = DialogTextKey::Kind::Row;
            key.id = static_cast<int>(id);
        } else if (ParseNumber(what, 0, 0xFFFF, id)) {
            key.id = static_cast<int>(id);
        } else {
            Bad(L"bad dialog control id");
            return;
        }
        if (!m_out.dialogs.emplace(key, std::move(text)).second) {
            Bad(L"dialog text given twice");
        }
    }

    void Menu(std::string_view rest, std::wstring& text) {
        const std::size_t dot = rest.find('.');
        long long menu = 0;
        long long item = 0;
        if (dot == std::string_view::npos || !ParseNumber(rest.substr(0, dot), 1, 0xFFFF, menu) ||
            !ParseNumber(rest.substr(dot + 1), 0, 0xFFFF, item)) {
            Bad(L"bad menu id");
            return;
        }
        if (!m_out.menus
                 .emplace(std::pair{static_cast<int>(menu), static_cast<int>(item)},
                          std::move(text))
                 .second) {
            Bad(L"menu text given twice");
        }
    }

    // Header numbers are ASCII; anything else makes them fail to parse.
    static std::string Narrow(const std::wstring& text) {
        std::string out;
        for (const wchar_t c : text) {
            out += (c > 0 && c < 0x80) ? static_cast<char>(c) : '?';
        }
        return out;
    }
    // A key as it can be shown: at most 40 printable ASCII characters.
    static std::string Printable(std::string_view key) {
        std::string out;
        for (const char c : key.substr(0, 40)) {
            out += (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        return out;
    }

    LanguageFile& m_out;
    int m_line = 0;
    bool m_version = false;
    bool m_language = false;
    bool m_help = false;
    bool m_flags = false;
    bool m_name = false;
};

} // namespace

bool ParseLanguageFile(std::string_view bytes, LanguageFile& out) {
    out = LanguageFile{};
    if (bytes.size() > kMaxFileBytes) {
        out.issues.push_back({0, L"the file is too large"});
        return false;
    }
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
    }
    Reader reader(out);
    int number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        ++number;
        reader.Line(number, line);
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    if (out.version.empty()) {
        out.issues.push_back({0, L"no version"});
    }
    if (out.languageId == 0) {
        out.issues.push_back({0, L"no language id"});
    }
    return out.HasHeader();
}

bool ReadLanguageFile(const std::filesystem::path& path, LanguageFile& out) {
    out = LanguageFile{};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        out.issues.push_back({0, L"not a file"});
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        out.issues.push_back({0, ec ? L"cannot be read" : L"the file is too large"});
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        out.issues.push_back({0, L"cannot be read"});
        return false;
    }
    return ParseLanguageFile(bytes, out);
}

std::string WriteLanguageFile(const LanguageFile& file) {
    std::string out;
    const auto put = [&out](std::string_view key, std::wstring_view text) {
        out += key;
        out += '=';
        Escape(out, text);
        out += '\n';
    };
    put("version", file.version);
    put("language", std::to_wstring(file.languageId));
    if (!file.helpName.empty()) {
        put("help", file.helpName);
    }
    put("flags", std::to_wstring(file.flags));
    if (!file.name.empty()) {
        put("name", file.name);
    }
    std::map<unsigned, const std::wstring*> strings;
    for (const auto& [id, text] : file.strings) {
        if (id != kLanguageNameId || file.name.empty()) {
            strings.emplace(id, &text);
        }
    }
    for (const auto& [id, text] : strings) {
        put("string." + std::to_string(id), *text);
    }
    for (const auto& [key, text] : file.dialogs) {
        std::string name = "dialog." + std::to_string(key.templateId) + '.';
        switch (key.kind) {
        case DialogTextKey::Kind::Caption:
            name += "caption";
            break;
        case DialogTextKey::Kind::Row:
            name += '#' + std::to_string(key.id);
            break;
        case DialogTextKey::Kind::Control:
            name += std::to_string(key.id);
            break;
        }
        put(name, text);
    }
    for (const auto& [key, text] : file.menus) {
        put("menu." + std::to_string(key.first) + '.' + std::to_string(key.second), text);
    }
    return out;
}

} // namespace lang
