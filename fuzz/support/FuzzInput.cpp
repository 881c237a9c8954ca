#include "support/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fuzz {

namespace {

// A folder of this process under $TMPDIR, removed again when the process ends normally.
class ProcessFolder {
public:
    ProcessFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/zel-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            Fail("cannot create a temporary folder", __FILE__, __LINE__);
        }
        m_path = pattern;
    }
    ~ProcessFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

std::wstring Widen(std::string_view bytes) {
    std::wstring text(bytes.size(), L'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    }
    return text;
}

std::wstring WideUnits(std::string_view bytes) {
    std::wstring text(bytes.size() / 4, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t unit = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            unit |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 * i + k]))
                    << (8 * k);
        }
        text[i] = static_cast<wchar_t>(unit);
    }
    return text;
}

const std::filesystem::path& TempFolder() {
    static ProcessFolder folder;
    return folder.Path();
}

std::filesystem::path WriteTempFile(std::string_view name, std::string_view bytes) {
    const std::filesystem::path path = TempFolder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        Fail("cannot write a temporary file", __FILE__, __LINE__);
    }
    return path;
}

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
