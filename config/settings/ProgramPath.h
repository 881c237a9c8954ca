#pragma once

#include <string_view>

// Where the program is, for the Today-screen item (a library of its own) that starts it: the
// key SOFTWARE\Tarvesk\mZelmar of the registry root HKEY_LOCAL_MACHINE with the string values
// ProgramFolder (the program's folder with its trailing separator) and ProgramFile (the file
// name). That root is one of the two files of the user's own registry store
// (platform/os/Registry.h): nothing outside the user's settings folder is written.
inline constexpr std::wstring_view kProgramPathKey = L"SOFTWARE\\Tarvesk\\mZelmar";
inline constexpr std::wstring_view kProgramFolderValue = L"ProgramFolder";
inline constexpr std::wstring_view kProgramFileValue = L"ProgramFile";

// Creates the key, deletes both values and writes those of the running program that are known
// and not empty. Registry failures leave what could not be changed as it was; nothing is
// reported. Called at every start, on the user-interface thread.
void RegisterProgramPath();
