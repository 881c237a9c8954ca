#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Registry;

// The process-wide table that maps the program's serial port names ("COM1" ... "COM255") to
// device paths. It starts with the defaults:
//   COM1 /dev/ttyUSB0   COM2 /dev/ttyUSB1   COM3 /dev/ttyS0     COM4 /dev/ttyS1
//   COM5 /dev/ttyACM0   COM6 /dev/ttyACM1   COM7 /dev/rfcomm0   COM8 /dev/rfcomm1
//   COM9 /dev/ttyUSB2   COM0 /dev/ttyAMA0
// USB adapters come first because the program lists COM1 and COM2 by default and most
// instruments reach a Linux machine through one; COM1-COM4 (the automatic search of the
// logger drivers) also cover the first two built-in UARTs.
//
// The user's table is the key kRegistryKey of the user's registry: one string value per port
// name (value "COM5", text "/dev/ttyACM0"). The program reads it at start-up (Load), writing
// the defaults it lacks, so the user finds every name there to change. A driver plug-in, which
// carries its own copy of this code, reads the same key at its first look-up, so that both
// open the same device for a name.
//
// Names are "COM" and a number 0-255, any letter case, with or without the colon the program
// appends to every port name. A device path is absolute, at most kMaxPathLength bytes of UTF-8
// without control characters; anything else read from the registry is ignored and the name
// keeps its default (or stays unmapped).
//
// Thread-safe.
class PortTable {
public:
    static constexpr std::wstring_view kRegistryKey = L"software\\Tarvesk\\mZelmar\\Ports";
    static constexpr int kMaxPortNumber = 255;
    static constexpr std::size_t kMaxPathLength = 4095;

    struct Entry {
        std::string name; // "COM5"
        std::string path; // "/dev/ttyACM0"
        bool operator==(const Entry&) const = default;
    };

    static PortTable& Instance();
    static std::vector<Entry> Defaults();

    // The table's spelling of a port name ("com5:" gives "COM5"); empty for a name that is
    // no port name.
    static std::string CanonicalName(std::string_view name);
    // The number of a port name (5 for "COM5:"), -1 for a name that is none.
    static int PortNumber(std::string_view name);
    static bool IsDevicePath(std::string_view path);

    // The device of a name, empty when it has none. The first look-up of a table that was
    // neither loaded nor set reads the user's table (without writing to it).
    std::string Path(std::string_view name);
    // Maps a name in this process only (tests, and names given on the spot); an empty path
    // removes the name. False, with nothing changed, for a name or path the table refuses.
    bool Set(std::string_view name, std::string_view path);
    // Back to the defaults, in this process only.
    void Reset();

    // What Load found.
    struct LoadResult {
        bool keyFound = false;              // the key was there
        std::vector<std::wstring> rejected; // values ignored: no port name, or no device path
        std::vector<std::string> written;   // defaults written because the key lacked them
    };
    // Reads the table from the registry over the defaults; with writeMissing, the defaults the
    // key lacks are written into it (a registry that cannot be written leaves the table
    // working from memory).
    LoadResult Load(Registry& registry, bool writeMissing);

    // The name of a device path: the lowest-numbered name that maps to it, else the lowest
    // free name from COM1 on, which is added to the table and, when `persist` is given,
    // written there. Empty for a path that is no device path, or when every name is taken.
    std::string NameFor(std::string_view path, Registry* persist);

    // The table, ordered by port number.
    std::vector<Entry> Entries();

private:
    PortTable();
    void ResetLocked();
    // A table that was neither loaded nor set reads the user's table first.
    void DecideLocked();
    void LoadLocked(Registry& registry, bool writeMissing, LoadResult& result);

    std::mutex m_lock;
    std::map<int, std::string> m_paths; // by port number
    bool m_decided = false;             // loaded, set or reset: no look-up reads the registry
};

} // namespace plat
