#pragma once

#include "support/RunTool.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// What a built driver plug-in shows from outside: the names it exports (read with nm, as a
// pilot's system would see them), whether it is mapped into this process, and how many threads
// the process runs (a plug-in's own thread must be gone once the plug-in is).
namespace test {

// One line of nm's dynamic symbol table, the name with its version ("memcpy@GLIBC_2.14").
struct DynSymbol {
    std::string name;
    char type = '?';
};

struct DynSymbols {
    int status = -1;    // nm's exit status
    std::string output; // what nm wrote, for the failure message
    std::vector<DynSymbol> symbols;
};

// The dynamic symbols nm lists for the library with `option` (--defined-only or
// --undefined-only). nm is ZEL_NM of the test program.
inline DynSymbols DynamicSymbols(const std::string& nm, const std::string& library,
                                 const std::string& option) {
    const ToolOutput tool = RunTool({nm, "-D", "--format=posix", option, library});
    DynSymbols result{tool.status, tool.text, {}};
    std::istringstream lines(tool.text);
    std::string line;
    while (std::getline(lines, line)) {
        // "name type [value size]"
        std::istringstream fields(line);
        DynSymbol symbol;
        std::string type;
        if (fields >> symbol.name >> type && type.size() == 1) {
            symbol.type = type[0];
            result.symbols.push_back(symbol);
        }
    }
    return result;
}

inline std::string BareName(const std::string& name) {
    return name.substr(0, name.find('@'));
}

struct ExportedNames {
    int status = -1;    // nm's exit status
    std::string output; // what nm wrote, for the failure message
    std::set<std::string> names;
};

// The names the library defines, version suffixes cut off.
inline ExportedNames DefinedExports(const std::string& nm, const std::string& library) {
    const DynSymbols defined = DynamicSymbols(nm, library, "--defined-only");
    ExportedNames result{defined.status, defined.output, {}};
    for (const DynSymbol& symbol : defined.symbols) {
        result.names.insert(BareName(symbol.name));
    }
    return result;
}

// Every export of the driver interface the host looks for; a plug-in exports these, less the
// operations it lacks, plus SetQuestion when it asks the pilot.
inline const std::set<std::string>& DriverInterface() {
    static const std::set<std::string> names = {
        "Version",           "SetProgress",      "DevOpen",          "DevClose",
        "DevGetCaps",        "DevGetStringCaps", "DevInfo",          "DevStatus",
        "DevReadFlightList", "DevReadFlight",    "DevReadWaypoints", "DevWriteWaypoints",
        "DevReadRoutes",     "DevWriteRoutes",   "DevReadDecl",      "DevWriteDecl"};
    return names;
}

inline std::set<std::string> Without(std::set<std::string> names,
                                     std::initializer_list<const char*> gone) {
    for (const char* name : gone) {
        names.erase(name);
    }
    return names;
}

inline long ThreadCount() {
    long n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

// Whether the file is mapped into this process (a library still loaded).
inline bool IsMapped(const std::filesystem::path& file) {
    const std::string path = std::filesystem::canonical(file).string();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() >= path.size() &&
            line.compare(line.size() - path.size(), path.size(), path) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace test
