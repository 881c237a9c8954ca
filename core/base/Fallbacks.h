#pragma once

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

// Which fall-back bodies of the upward interfaces (core/base/Installed.h) the process has run.
//
// A fall-back that does nothing, answers No or writes to the standard error keeps a program
// running that silently lacks a piece: a flight without a log, a warning without a sound. Each
// such body notes itself here, and so does every use of an interface nobody installed; the
// program's wiring test flies a flight through the running program and compares what was noted
// with the wiring ledger (app/WiringLedger.md), the list of fall-backs the program may still
// reach until the piece that replaces each exists.
//
// Bodies that give the platform's own answer (the locale's units, the documents folder, the
// built-in pictures) are the program's answer and note nothing.
//
// Any thread. Noting is cheap but takes a lock: fine for fall-backs, which a wired program does
// not run on its hot paths.

// Notes a fall-back body by its function: "Interface::Function", or a compiler's pretty function
// name ("virtual void Interface::Function(int)"), which is cut to the qualified name.
void NoteFallback(std::string_view function);
// Notes that an interface was used while nothing was installed: "<not installed> Interface".
void NoteUninstalled(const std::type_info& interface);

// Installed<Interface>::Install tells whether an implementation is installed now; the wiring test
// compares the interfaces installed in the running program with every one the code uses.
void NoteInstallation(const std::type_info& interface, bool installed);
// The interfaces that have an implementation installed now, by name, sorted.
std::vector<std::string> InstalledInterfaces();

// What was noted since the last ForgetReachedFallbacks, sorted, each once.
std::vector<std::string> ReachedFallbacks();
void ForgetReachedFallbacks();

// The name of a type as the source spells it.
std::string TypeName(const std::type_info& type);

// The qualified name of a function in a pretty function name: "Interface::Function".
std::string QualifiedFunctionName(std::string_view prettyFunction);

// Inside a fall-back body: notes that body.
#define ZEL_FALLBACK_REACHED() NoteFallback(static_cast<const char*>(__PRETTY_FUNCTION__))
