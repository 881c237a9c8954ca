#pragma once

// Helpers of the instrument tests: received lines made into sentences, and the program's
// output taken apart again with a checksum test of the tests' own (not the program's).

#include "live/devices/DeviceLink.h"
#include "live/nmea/NMEAString.h"
#include "live/readers/ReaderTestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace devtest {

using readertest::Sentence; // "$" body "*hh" CR LF

// A received line as the serial reader hands it on: parsed and its checksum good.
inline bool Load(CNMEAString& sentence, const std::string& line) {
    return sentence.SetTextA(line.data(), static_cast<int>(line.size())) &&
           sentence.IsChecksumValid();
}

// What the program sent, taken apart: the body of every "$body*hh" CR LF sentence whose
// checksum (two upper-case hex digits of the XOR of the body's bytes) is right, and whatever
// else came, in order. A sentence with a wrong or malformed checksum counts as a fault.
struct SentOutput {
    std::vector<std::string> bodies; // NMEA sentences
    std::vector<std::string> other;  // anything else, as it came between the sentences
    int faults = 0;
};

inline SentOutput SplitSent(const std::string& bytes) {
    SentOutput out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes[pos] != '$') {
            const std::size_t next = bytes.find('$', pos);
            const std::size_t end = next == std::string::npos ? bytes.size() : next;
            out.other.push_back(bytes.substr(pos, end - pos));
            pos = end;
            continue;
        }
        const std::size_t star = bytes.find('*', pos);
        if (star == std::string::npos || star + 5 > bytes.size() ||
            bytes.compare(star + 3, 2, "\r\n") != 0) {
            ++out.faults;
            out.other.push_back(bytes.substr(pos));
            break;
        }
        const std::string body = bytes.substr(pos + 1, star - pos - 1);
        unsigned sum = 0;
        for (unsigned char c : body) {
            sum ^= c;
        }
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        if (bytes.compare(star + 1, 2, hex) != 0) {
            ++out.faults;
        }
        out.bodies.push_back(body);
        pos = star + 5;
    }
    return out;
}

// Every byte a link collected, pauses left out.
inline std::string Bytes(const std::vector<CDeviceLink::Step>& steps) {
    std::string out;
    for (const CDeviceLink::Step& step : steps) {
        out += step.bytes;
    }
    return out;
}

} // namespace devtest
