// A language file as it lies in the language folder: any bytes. Whatever the text, reading
// never fails on a line, every text kept fits its limit, and what is kept writes out and
// reads back unchanged, without a single bad line.
#include "core/text/LanguageFile.h"
#include "support/FuzzInput.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    lang::LanguageFile file;
    const bool isFile = lang::ParseLanguageFile(bytes, file);
    FUZZ_CHECK(isFile == file.HasHeader());
    for (const auto& [id, text] : file.strings) {
        FUZZ_CHECK(id >= 1 && id <= 0xFFFF);
        FUZZ_CHECK(text.size() <= lang::kMaxTextChars);
    }
    for (const auto& [key, text] : file.dialogs) {
        FUZZ_CHECK(key.templateId >= 1 && text.size() <= lang::kMaxTextChars);
    }
    if (!isFile) {
        return 0;
    }
    lang::LanguageFile again;
    FUZZ_CHECK(lang::ParseLanguageFile(lang::WriteLanguageFile(file), again));
    FUZZ_CHECK(again.issues.empty());
    FUZZ_CHECK(again.version == file.version && again.languageId == file.languageId);
    FUZZ_CHECK(again.helpName == file.helpName && again.flags == file.flags);
    FUZZ_CHECK(again.strings == file.strings);
    FUZZ_CHECK(again.dialogs == file.dialogs);
    FUZZ_CHECK(again.menus == file.menus);
    return 0;
}
