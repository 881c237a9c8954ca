#pragma once

#include <string>
#include <string_view>

namespace plat {

// Code-page conversion through iconv. Code pages are named as iconv knows them
// ("WINDOWS-1252", "CP437", "UTF-8", "UTF-16LE"). Bytes or characters that the target
// cannot hold become '?', so a conversion always yields text; the result is false when
// anything had to be replaced or the code page is unknown (out is then the best effort,
// empty for an unknown code page).
bool ToWide(std::string_view bytes, const std::string& codePage, std::wstring& out);
bool FromWide(std::wstring_view text, const std::string& codePage, std::string& out);

// The system code page: windows-1252 unless configured.
std::string SystemCodePage();
void SetSystemCodePage(const std::string& codePage);

// Shorthands through the system code page.
std::wstring AnsiToWide(std::string_view bytes);
std::string WideToAnsi(std::wstring_view text);

} // namespace plat
