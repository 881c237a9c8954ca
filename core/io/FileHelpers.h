#pragma once

#include <string>
#include <string_view>

// Path and file-name handling and file and folder tests shared by the whole program and the
// driver plug-ins. Paths are wide texts, as the settings and the data files keep them.
//
// Delimiters: '/' is the separator of this system and the one written; '\' splits paths as
// well, so that names carried over in old profiles and data files ("\Storage\maps\alps.dat")
// still come apart the same way. The drive colon of the handheld's paths is not a delimiter
// here: ':' is an ordinary character of Linux file names.

inline constexpr wchar_t kPathDelimiter = L'/';
inline constexpr std::wstring_view kPathDelimiters = L"/\\";

// The documents folder's number among the shell's special folders (GetSpecialFolder).
inline constexpr int kSpecialFolderPersonal = 5;

// True when the path is not empty and names an existing regular file that opens for reading;
// a folder (and a device or pipe, whose opening could block) gives false.
bool FileExists(std::wstring_view path);
// True when the path names an existing folder (links followed).
bool IsDirectory(std::wstring_view path);

// Index of the last character of text that occurs in delimiters; -1 when none.
int LastDelimiter(std::wstring_view delimiters, std::wstring_view text);
// The text before the last path delimiter; empty when there is none.
std::wstring ExtractFileDir(std::wstring_view path);
// The path without one trailing delimiter.
std::wstring RemoveTrailingBackslash(std::wstring_view path);
// ExtractFileDir, then RemoveTrailingBackslash.
std::wstring ExtractFileDirTrimmed(std::wstring_view path);
// The text after the last path delimiter; the whole path when there is none.
std::wstring ExtractFileName(std::wstring_view path);
// From the last '.' to the end, the dot included, when that '.' comes after the last path
// delimiter; else empty.
std::wstring ExtractFileExt(std::wstring_view path);
// The path up to (not including) the dot of its extension, or the whole path when it has none,
// followed by ext (which carries its own dot).
std::wstring ChangeFileExt(std::wstring_view path, std::wstring_view ext);
// An empty path becomes the delimiter alone; otherwise one is appended unless the path ends
// with a delimiter already.
void AppendBackslash(std::wstring& path);

// Creates a folder and its missing parents. True when the folder exists afterwards (an empty
// path is true, with nothing to create).
[[nodiscard]] bool CreateFolderPath(std::wstring_view path);

// A special folder of the user by the shell's folder number, with a trailing delimiter: only
// the documents folder (kSpecialFolderPersonal) is known here; any other number gives empty.
std::wstring GetSpecialFolder(int folderId);

// The folder (without a trailing delimiter) and file name of the running program. False (both
// empty) when the program's own file name cannot be read.
bool GetModulePath(std::wstring& folder, std::wstring& file);
