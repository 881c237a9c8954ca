#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// How the settings find their data files (terrain, waypoints, airspace, sounds, flights, the
// help file) in the program's folder when a configured path does not exist: a profile copied
// from another machine names files in folders this one does not have, while the program ships
// its demo data and sounds beside itself.
//
// Paths are texts with '/' between their parts. The file name of a path is the text after its
// last '/', '\' or ':', so that a profile written on the handheld ("\Storage Card\maps\demo.zmt")
// still names its file.

// The demo data that the settings name when the profile names no terrain, waypoint or airspace
// file. The program may well be installed without them.
inline constexpr wchar_t kDemoTerrainFile[] = L"demo.zmt";
inline constexpr wchar_t kDemoWaypointFile[] = L"demo.zmp";
inline constexpr wchar_t kDemoAirspaceFile[] = L"demo.zmb";

// True when the path names the demo file `demoName` (its file name equal to it without regard
// to case) and nothing is there: a start without the demo data, which is nothing to report. A
// demo file that is there but cannot be read (a link that loops or leads nowhere among them),
// and any other missing file, are reported as ever.
bool IsAbsentDemoFile(std::wstring_view path, std::wstring_view demoName);

// The path as text (UTF-8 on disk); empty when it is no valid UTF-8.
std::wstring PathText(const std::filesystem::path& path);
// The text after the last '/', '\' or ':' of a path.
std::wstring FileNameOf(std::wstring_view path);
// The last folder name of the path's folder ("maps" of "/x/maps/demo.zmt"); empty when the
// path has no folder.
std::wstring FolderNameOf(std::wstring_view path);

// The search of a program folder's tree stays within this many folder levels below the
// folder, and gives up after looking at this many entries: a data file sits near the program,
// and a tree of any size (a mounted card, a link loop) must not hold up the start.
inline constexpr int kMaxSearchDepth = 8;
inline constexpr int kMaxSearchEntries = 20000;

// Searches the folder and its subfolders, in the order the file system lists them, for a
// regular file whose name equals `name` without regard to case; a subfolder is searched at the
// moment it is met. Symbolic links are neither followed nor taken as the file. On success
// `out` is the found file's path, spelled as the file system spells its name.
bool FindFileRecursive(std::wstring_view folder, std::wstring_view name, std::wstring& out);

// A data file of which nothing is at its path is looked for elsewhere: first by its file name
// anywhere in the program folder's tree (FindFileRecursive), then, still missing, in the
// program folder's subfolder named like the folder that holds it (ResolveInProgramFolder).
// Nothing changes when the file exists, when it is found nowhere, or without a program folder.
void ResolveDataFile(std::wstring& path, std::wstring_view programFolder);
// Replaces the path by programFolder/subfolder/<the path's file name> (without subfolder when
// it is empty) when that file exists; true when replaced.
bool ResolveInProgramFolder(std::wstring_view subfolder, std::wstring& path,
                            std::wstring_view programFolder);
// Replaces the path by programFolder/name/ when that is an existing folder; true when replaced.
bool ResolveDataFolder(std::wstring_view name, std::wstring& path, std::wstring_view programFolder);

// The help file's name in a help reference: "file:mZelmar.htm" and "FILE:mZelmar.htm" both
// give "mZelmar.htm"; a reference without the prefix is the name itself.
std::wstring HelpFileName(std::wstring_view reference);
// The help file of a reference as the program opens it: the file of that name in the program
// folder; empty when it is not there. The help viewer opens it where it lies: nothing is copied
// into a system folder.
std::wstring SetupHelpFile(std::wstring_view reference, std::wstring_view programFolder);
