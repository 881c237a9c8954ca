#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The Volkslogger's binary record stream, which a flight and the flight directory share: the
// class of a record is the top three bits of its first byte. Everything in it comes from the
// recorder, so every length is checked against the bytes before a record is handed out; a
// record that runs past the end, or whose length would not move the walk on, stops it as
// malformed.

enum class VolkRecordKind {
    TimedTag,    // 0x00-0x1F: tagged record with a time step
    Tag,         // 0x20-0x3F: tagged record
    FlightStart, // 0x40-0x5F: start of a flight, format version in bits 0-4
    End,         // 0x60-0x7F: end of a flight's data (the signature follows) or a summary
    FullFix,     // 0x80-0x9F
    DateTime,    // 0xA0-0xBF
    Skip,        // 0xC0-0xDF: one byte, no meaning
    DiffFix,     // 0xE0-0xFF with bit 7 of byte 2 clear
    StreamEnd,   // 0xE0-0xFF with bit 7 of byte 2 set: nothing follows
};

struct VolkRecord {
    VolkRecordKind kind = VolkRecordKind::Skip;
    std::size_t offset = 0;             // of the first byte in the stream
    std::span<const std::uint8_t> raw;  // the whole record
    unsigned timeStep = 0;              // seconds since the previous record (fixes: bits 0-6)
    bool endOfData = false;             // a fix whose time step has bit 7 set
    std::uint8_t tag = 0;               // tagged records
    std::span<const std::uint8_t> data; // tagged records: the bytes behind the tag
    unsigned version = 0;               // FlightStart
};

class CVolkRecordReader {
public:
    // A flight's end record is where its signature begins (the walk stops there); in the
    // directory the same class is the flight's 7-byte summary.
    enum class Stream { Flight, Directory };

    CVolkRecordReader(std::span<const std::uint8_t> bytes, Stream stream);

    // The next record. False at the end of the bytes (between two records, or after the
    // stream-end record or a flight's end record), or when the record is malformed:
    // Malformed() tells which.
    bool Next(VolkRecord& record);
    bool Malformed() const { return m_malformed; }
    // The format version of the last start record (0 before one).
    unsigned Version() const { return m_version; }

private:
    bool Fail();

    std::span<const std::uint8_t> m_bytes;
    Stream m_stream;
    std::size_t m_pos = 0;
    unsigned m_version = 0;
    bool m_done = false;
    bool m_malformed = false;
};
