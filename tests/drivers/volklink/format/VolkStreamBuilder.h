#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Builds a Volkslogger binary record stream (a flight or a flight directory) record by record,
// by the recorder's layout: the first byte's top three bits give the class of a record.
class VolkStreamBuilder {
public:
    std::vector<std::uint8_t> bytes;

    VolkStreamBuilder& Start(unsigned version) {
        bytes.push_back(static_cast<std::uint8_t>(0x40 | (version & 0x1F)));
        return *this;
    }
    // A tagged record (with a time step when timed).
    VolkStreamBuilder& Tag(std::uint8_t tag, const std::vector<std::uint8_t>& data,
                           bool timed = false, std::uint8_t step = 0) {
        const std::size_t header = timed ? 4 : 3;
        bytes.push_back(timed ? 0x00 : 0x20);
        bytes.push_back(static_cast<std::uint8_t>(header + data.size()));
        if (timed) {
            bytes.push_back(step);
        }
        bytes.push_back(tag);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // A text of exactly size bytes, padded with 0 bytes.
    VolkStreamBuilder& Text(std::uint8_t tag, const std::string& text, std::size_t size) {
        std::vector<std::uint8_t> data(size, 0);
        for (std::size_t i = 0; i < text.size() && i < size; ++i) {
            data[i] = static_cast<std::uint8_t>(text[i]);
        }
        return Tag(tag, data);
    }
    // Tag 80: serial, datum, hardware and firmware version, unused byte, fix accuracy.
    VolkStreamBuilder& Recorder(unsigned serial, std::uint8_t hardware, std::uint8_t firmware,
                                std::uint8_t accuracy = 50, std::uint8_t datum = 100) {
        return Tag(80, {static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial),
                        datum, hardware, firmware, 0, accuracy});
    }
    VolkStreamBuilder& DateTime(std::uint8_t step, unsigned secondOfDay, unsigned yy, unsigned mm,
                                unsigned dd) {
        bytes.insert(bytes.end(),
                     {0xA0, step, static_cast<std::uint8_t>(secondOfDay >> 16),
                      static_cast<std::uint8_t>(secondOfDay >> 8),
                      static_cast<std::uint8_t>(secondOfDay), Bcd(yy), Bcd(mm), Bcd(dd)});
        return *this;
    }
    // lat and lon in 1/60000 degree, south and west negative; gps the raw 11-bit value.
    VolkStreamBuilder& FullFix(std::uint8_t step, bool valid, unsigned pressure, int lat, int lon,
                               unsigned gps, unsigned accuracy, std::uint8_t noise,
                               unsigned version = 1) {
        const unsigned alat = static_cast<unsigned>(lat < 0 ? -lat : lat);
        const unsigned alon = static_cast<unsigned>(lon < 0 ? -lon : lon);
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(0x80 | (valid ? 0x10 : 0) | (pressure >> 8 & 0x0F)),
                      static_cast<std::uint8_t>(pressure), step,
                      static_cast<std::uint8_t>((lat < 0 ? 0x80 : 0) | (alat >> 16 & 0x7F)),
                      static_cast<std::uint8_t>(alat >> 8), static_cast<std::uint8_t>(alat),
                      static_cast<std::uint8_t>(alon >> 16), static_cast<std::uint8_t>(alon >> 8),
                      static_cast<std::uint8_t>(alon),
                      static_cast<std::uint8_t>((lon < 0 ? 0x80 : 0) | (gps >> 8 & 7) << 4 |
                                                (accuracy & 0x0F)),
                      static_cast<std::uint8_t>(gps)});
        if (version >= 1) {
            bytes.push_back(noise);
        }
        return *this;
    }
    // Steps: latitude up to 2047, longitude up to 4095 in magnitude.
    VolkStreamBuilder& DiffFix(std::uint8_t step, bool valid, unsigned pressure, int dlat, int dlon,
                               unsigned gps, unsigned accuracy, std::uint8_t noise) {
        const unsigned alat = static_cast<unsigned>(dlat < 0 ? -dlat : dlat);
        const unsigned alon = static_cast<unsigned>(dlon < 0 ? -dlon : dlon);
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(0xE0 | (valid ? 0x10 : 0) | (pressure >> 8 & 0x0F)),
                      static_cast<std::uint8_t>(pressure), step,
                      static_cast<std::uint8_t>((dlat < 0 ? 0x80 : 0) | (alon >> 8 & 0x0F) << 3 |
                                                (alat >> 8 & 7)),
                      static_cast<std::uint8_t>(alat), static_cast<std::uint8_t>(alon),
                      static_cast<std::uint8_t>((dlon < 0 ? 0x80 : 0) | (gps >> 8 & 7) << 4 |
                                                (accuracy & 0x0F)),
                      static_cast<std::uint8_t>(gps), noise});
        return *this;
    }
    // A flight's end record and the signature behind it (41 bytes in all from the end record).
    VolkStreamBuilder& End(std::uint8_t fill = 0x5A) {
        bytes.push_back(0x60);
        for (int i = 0; i < 40; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(fill + i));
        }
        return *this;
    }
    // A directory's summary: recording time and seconds from the start to the date record.
    VolkStreamBuilder& Summary(unsigned recording, unsigned toDate) {
        bytes.insert(bytes.end(),
                     {0x60, static_cast<std::uint8_t>(recording >> 16),
                      static_cast<std::uint8_t>(recording >> 8),
                      static_cast<std::uint8_t>(recording), static_cast<std::uint8_t>(toDate >> 16),
                      static_cast<std::uint8_t>(toDate >> 8), static_cast<std::uint8_t>(toDate)});
        return *this;
    }
    VolkStreamBuilder& StreamEnd() {
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF});
        return *this;
    }

    static std::uint8_t Bcd(unsigned v) {
        return static_cast<std::uint8_t>((v / 10) << 4 | v % 10);
    }
};

} // namespace test
