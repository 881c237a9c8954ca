#pragma once

#include "support/LxnStream.h"
#include "support/TempDir.h"
#include "support/emulators/LxEmulator.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// An emulated LX recorder that holds one public IGC flight, as the FilserLink tests download it:
// the flight's LXN stream lies in the recorder's ring of flight memory banks 8 to 15, placed so
// that it runs over the end of the last bank and on from the first one.

namespace test {

inline constexpr std::uint8_t kFirstBank = 8, kLastBank = 15;
inline constexpr std::uint32_t kBank = 0x8000;
inline constexpr std::uint32_t kRingStart = kFirstBank * kBank;
inline constexpr std::uint32_t kRingEnd = (kLastBank + 1) * kBank;
// The name the record below gives: year 3, month 7, day F, LXNAV, serial 1234 = 0YA, flight 2.
inline constexpr const char* kFlightFileName = "37FL0YA2.LXN";

struct RecorderFlight {
    std::string igc;                  // the source flight
    std::vector<std::uint8_t> stream; // what the recorder's memory holds
    std::vector<std::uint8_t> raw;    // stream + tail: what the raw file must hold
};

inline RecorderFlight FixtureFlight(const std::string& name = "igc_flight.igc") {
    RecorderFlight f;
    f.igc = ReadFileBytes(Fixture(name));
    f.stream = LxnStreamOnly(f.igc);
    f.raw = LxnFromIgc(f.igc);
    return f;
}

// Puts the flight into the recorder with its flight record. wrap: the stream runs over the end
// of the ring; else it starts at the beginning of the first bank.
inline void LoadFlight(LxEmulator& recorder, const RecorderFlight& flight, bool wrap = true) {
    recorder.SetMemoryInfo(0, kFirstBank, 0x8000, kLastBank);
    const std::uint32_t size = static_cast<std::uint32_t>(flight.stream.size());
    const std::uint32_t start = wrap ? kRingEnd - size / 2 : kRingStart;
    std::uint32_t end = start + size;
    if (end >= kRingEnd) {
        end -= kRingEnd - kRingStart;
    }
    recorder.WriteMemory(start, flight.stream);
    recorder.AddFlightRecord(LxEmulator::FlightRecord(
        start, end, "15.07.23", "13:00:00", "13:03:00", "Jane Doe", "LXNAV Colibri", 1234, 2));
    recorder.SetTail(LxnTail());
}

// The B records of an IGC text up to the GNSS altitude (time, position, validity, altitudes):
// what every reader of the file takes from them.
inline std::vector<std::string> Fixes(const std::string& igc) {
    std::vector<std::string> fixes;
    std::istringstream lines(igc);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == 'B') {
            fixes.push_back(line.substr(0, 35));
        }
    }
    return fixes;
}

} // namespace test
