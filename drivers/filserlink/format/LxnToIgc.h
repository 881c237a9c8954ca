// Conversion of an LX recorder's binary flight log (LXN) into IGC text.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace lx {

// The LXN log (memory bytes followed by the 256-byte tail) as IGC text with CR LF: -1 (nothing
// written) when data is shorter than 256 bytes, 2 at the end record, 64 when the stream ran out.
// progress(percent) once per record.
int ConvertLxnToIgc(std::span<const std::uint8_t> data, std::string& igc,
                    const std::function<void(int percent)>& progress = {});

} // namespace lx
