#pragma once

#include <string>

// The program's version, and the line that names the program with it as the start-up window
// and the About box show it: string 45201 "Zelmar Roroze (Ver %s)" with the version.
inline constexpr wchar_t kProgramVersion[] = L"2.3";
inline constexpr unsigned kProgramVersionLineId = 45201;

std::wstring ProgramVersionLine();
