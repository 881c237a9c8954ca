#pragma once

#include "support/TempDir.h"
#include "support/emulators/Cai302Emulator.h"

#include <cstdint>
#include <string>
#include <vector>

// Flights for the emulated CAI302 in the CamLogLink tests (without the driver's own headers, so
// that the tests through the program's driver host can use them too).
namespace test {

// A flight on 5 November 2004 from 10:00:0s to 12:30:00.
inline void AddFlight(Cai302Emulator& recorder, const std::string& igc, std::uint8_t second = 0,
                      const std::string& pilot = "Jane Doe", int blockSize = 1024,
                      unsigned seed = 1) {
    recorder.AddFlight({4, 11, 5}, {10, 0, second}, {4, 11, 5}, {12, 30, 0}, pilot, igc,
                       Cai302Emulator::GRecordSecurity(seed), blockSize);
}

inline std::string SecurityText(unsigned seed = 1) {
    const std::vector<std::uint8_t> bytes = Cai302Emulator::GRecordSecurity(seed);
    return std::string(bytes.begin(), bytes.end());
}

// The public flight of the fixtures, as the recorder keeps it.
inline std::string FixtureIgc() {
    return ReadFileBytes(Fixture("fltopt_triangle_250km.igc"));
}

} // namespace test
