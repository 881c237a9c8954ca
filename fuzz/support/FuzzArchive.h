#pragma once

#include "core/io/BinArchive.h"
#include "support/FuzzInput.h"

#include <string>
#include <string_view>

// Records of a recovery file (the container of core/io/BinArchive.h) as the fuzz targets read
// them from an input and write them again.

namespace fuzz {

// The input's bytes as the items of a recovery file (after the version header "2.3"), opened
// for reading; false when the archive does not open.
inline bool OpenItems(CBinArchive& archive, std::string_view items) {
    // The version header: a 32-bit length and three UTF-16 units.
    static constexpr char kHeader[] = {3, 0, 0, 0, '2', 0, '.', 0, '3', 0};
    std::string file(kHeader, sizeof kHeader);
    file.append(items);
    return archive.Open(WriteTempFile("mzm_task.rcv", file), false);
}

// A fresh recovery file of what write(archive) writes, opened again for reading in `in`.
template <class Write> void Rewrite(CBinArchive& in, Write&& write) {
    const auto path = TempFolder() / "rewritten.rcv";
    CBinArchive out;
    FUZZ_CHECK(out.Open(path, true));
    write(out);
    FUZZ_CHECK(out.Close());
    FUZZ_CHECK(in.Open(path, false));
}

} // namespace fuzz
