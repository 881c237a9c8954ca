// Converts an LX recorder's raw flight log into an IGC file, as FilserLink does after a
// download: the file holds the flight memory's bytes followed by the recorder's 256-byte tail
// (the ".LXN" file the driver writes beside the IGC file).
//
//   lxn2igc FILE OUT.IGC
// OUT.IGC is written through a temporary file and a rename: a failed run leaves an existing
// file as it was and never leaves a partial one. Exit status 0 when the log converted (with or
// without its end record), 1 otherwise with the reason on stderr.

#include "drivers/filserlink/format/LxnToIgc.h"
#include "platform/os/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace {

// Far more than any recorder's flight memory holds.
constexpr std::size_t kMaxLogBytes = 64u << 20;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE OUT.IGC\n", argc > 0 ? argv[0] : "lxn2igc");
        return 2;
    }
    std::string raw;
    if (!plat::ReadWholeFile(argv[1], raw, kMaxLogBytes)) {
        std::fprintf(stderr, "%s: cannot read the file (missing, unreadable or above %zu bytes)\n",
                     argv[1], kMaxLogBytes);
        return 1;
    }
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(raw.data()),
                                             raw.size());
    std::string igc;
    const int result = lx::ConvertLxnToIgc(data, igc);
    if (result < 0) {
        std::fprintf(stderr, "%s: not a flight log (%zu bytes, shorter than its 256-byte tail)\n",
                     argv[1], raw.size());
        return 1;
    }
    if (igc.empty()) {
        std::fprintf(stderr, "%s: the log holds no records\n", argv[1]);
        return 1;
    }
    plat::AtomicFile out;
    if (!out.Open(argv[2]) || !out.Write(igc.data(), igc.size()) || !out.Commit()) {
        std::fprintf(stderr, "%s: cannot write the IGC file: %s\n", argv[2],
                     std::strerror(out.LastError() != 0 ? out.LastError() : EIO));
        return 1;
    }
    if (result != 2) {
        std::fprintf(stderr, "%s: the log has no end record; converted what it holds\n", argv[1]);
    }
    return 0;
}
