#pragma once

#include "support/emulators/DeviceModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace test {

// A Cambridge GPS-NAV as its serial link shows it. At 4800 baud it takes text commands ended by
// CR (LF and other control bytes are no part of a line):
//   a run of 0x03 (a break)  -> a 22-byte prompt, once per run; it also drops a half-typed line
//   "upl 1" / "dow 1"        -> 25 / 27 bytes
//   "bau 6"                  -> 50 bytes (the recorder stays at 4800)
//   'c' 'd' 't' 'w' 'x' alone (either case) -> framed answers of 13 / 78 / 99 / 41 / 109 bytes
//   "C,..." "T,..." "D,..." "Y..." "x,..." -> a 9-byte framed answer; what they write is stored
//   "cle poi"                -> no answer; the waypoint records are gone
//   "b 129"                  -> 22-byte framed answer: bytes 3-4 the directory length
//                               (big-endian), byte 5 the XOR of the directory; then "b" sends
//                               the directory itself, unframed
//   "b 128"                  -> the 52-byte framed recorder data
//   "b N" (1.. the logs, 130 the waypoint database) -> one byte at 4800, then block mode at
//                               57600 (an empty log has length 0); a table it does not have
//                               (or refuses) -> 3 bytes, and it stays at 4800
// A framed answer: byte 0 its length, byte 1 the XOR of the command's characters (without CR or
// LF), byte 2 the XOR of the payload that starts at byte 3. Payloads are padded with zeros to
// the answer's length.
//
// In block mode (57600) only byte pairs starting with 0x03 mean something:
//   0x03 0x03 -> 6-byte framed length answer (byte 1 = 0x03 ^ 0x03 = 0, bytes 3-5 the table's
//                length, big-endian); the next block starts at the table's beginning again
//   0x03 0x11 -> the next block: min(remaining, 1024) bytes and two check bytes, the 16-bit
//                two's complement of their byte sum, high byte first
//   0x03 0x07 -> the same block once more
//   0x03 0x1B -> back to text mode at 4800 (no answer)
//
// Stored writes: "C,n,DDMM.mmmmN,DDDMM.mmmmE,elev,n,flags,<name 12><description 12>" puts a
// waypoint record (replacing the one with the same number, else appended); "T,j,n1,...,n9"
// sets task row j; "D,j" declares task row j (points from the waypoint records by number,
// stamped with SetClock's time); "Y<name>" names the database (first 32 characters); "x,..."
// takes units, pilot, glider, competition id, datum, bytes 42/43 and the two coded intervals
// (byte 44 the high byte of the coded value, byte 45 the low) -- and, as the recorder does, a
// change of pilot, glider type or competition id erases the stored logs. A malformed write is
// not stored and not answered.
//
// The recorder understands bytes and answers only while the line runs at its own speed (4800 in
// text mode, 57600 in block mode; a line speed of 0, never told, counts as right), unless
// Faults::wrongBaudIgnored is false. Faults on request: silence, noise for every byte, framed
// answers with a wrong XOR (all, or the first few), a wrong block sum on each block's first
// sending (or on every sending), blocks cut short, refused tables. The XOR and the sum here are the
// recorder's own, not the driver's.
class GpsNavEmulator final : public DeviceModel {
public:
    struct Faults {
        bool silent = false;            // answers nothing, takes nothing
        bool garbage = false;           // every byte received is answered by one noise byte only
        bool badCheck = false;          // framed answers fail their XOR (byte 2 is wrong)
        bool badBlockSum = false;       // each block's first sending has a wrong sum
        bool badBlockSumAlways = false; // every block sending has a wrong sum
        int badCheckFirst = 0;          // so many framed answers fail their XOR, then none
        long cutBlockAfter = -1;      // every block sending stops after so many bytes (sum counted)
        std::set<int> refuseTables{}; // "b N" answered with 3 bytes at 4800 for these
        bool wrongBaudIgnored = true; // false: understands and answers at any line speed
    };

    static constexpr int kTextBaud = 4800;
    static constexpr int kBlockBaud = 57600;
    static constexpr std::size_t kBlockSize = 1024;
    static constexpr std::size_t kConfigurationSize = 100;
    static constexpr std::size_t kDeclarationSize = 69;
    static constexpr std::size_t kVersionSize = 32;
    static constexpr std::size_t kRecorderDataSize = 49; // payload of the 52-byte answer
    static constexpr int kWaypointTable = 130;

    GpsNavEmulator();

    void SetFaults(const Faults& faults);
    void SetLineBaud(int baud) override;

    // Configuration record ('x'): units 0, serial 2-3, pilot 4, glider 28, competition id 37,
    // datum 41, settings 42-43, interval codes 44-45, hardware version 96.
    void SetSerial(std::uint16_t serial);
    void SetConfiguration(std::vector<std::uint8_t> record100);
    std::vector<std::uint8_t> Configuration() const;
    void SetVersion(std::vector<std::uint8_t> record32); // 'w'; bytes 9-14 firmware text
    void SetDeclaration(std::vector<std::uint8_t> record69);
    std::vector<std::uint8_t> Declaration() const;
    // The declaration stamp "D,j" writes: year (two digits), month, day, hour, minute, second.
    void SetClock(std::array<std::uint8_t, 6> stamp);
    // Table 130: the name (padded with blanks / cut to 32 bytes, then zeros up to firstOffset)
    // and the records (each padded with zeros / cut to recordLength); the 'c' read reports
    // the count, recordLength and firstOffset.
    void SetWaypointDatabase(std::string name32, std::vector<std::vector<std::uint8_t>> records,
                             int recordLength = 42, int firstOffset = 32);
    std::vector<std::vector<std::uint8_t>> WaypointRecords() const;
    std::string DatabaseName() const;
    std::array<std::array<std::uint8_t, 9>, 10> TaskTable() const; // 't'
    void SetTaskTable(const std::array<std::array<std::uint8_t, 9>, 10>& table);
    // Log i (from 1) is table i; the directory ("b 129"/"b") is the records joined as given
    // (each carries its own end nibble).
    void AddLog(std::vector<std::uint8_t> nibbleData, std::vector<std::uint8_t> directoryRecord);
    int LogCount() const;
    void SetRecorderData(std::vector<std::uint8_t> payload49); // "b 128"

    // What the driver did
    std::vector<std::string> Commands() const; // every text line received, without CR/LF
    bool Cleared() const;                      // "cle poi" arrived
    int LineBaud() const;                      // the line's speed as last told
    bool InBlockMode() const;
    int BlockSendings() const; // blocks sent (repeats counted)

    // A waypoint record as the recorder stores it (42 bytes): coordinates in 360 / 2^24 degree.
    static std::vector<std::uint8_t> WaypointRecord(double latitude, double longitude,
                                                    int elevation, int number, int flags,
                                                    const std::string& name,
                                                    const std::string& description);
    static std::uint8_t Xor(const std::uint8_t* data, std::size_t n);
    // The two check bytes of a block: the two's complement of its 16-bit byte sum.
    static std::array<std::uint8_t, 2> BlockCheck(const std::uint8_t* data, std::size_t n);

    void Feed(std::uint8_t byte) override;
    std::string TakeOutput(std::size_t max) override;

private:
    bool LineSpeedOk() const;
    void FlushBreak();
    void TextByte(std::uint8_t byte);
    void BlockByte(std::uint8_t byte);
    void Line(const std::string& line);
    bool Write(const std::string& line);
    void BlockMode(int table);
    void SendBlock();
    void Framed(const std::string& command, std::vector<std::uint8_t> payload, std::size_t length);
    void Emit(const std::string& bytes);
    void Emit(const std::vector<std::uint8_t>& bytes) {
        Emit(std::string(bytes.begin(), bytes.end()));
    }
    bool HasTable(int table) const;
    std::vector<std::uint8_t> Table(int table) const;
    std::vector<std::uint8_t> Directory() const;
    const std::vector<std::uint8_t>* RecordByNumber(int number) const;

    mutable std::mutex m_mx;
    Faults m_faults;
    // recorder content
    std::vector<std::uint8_t> m_configuration;
    std::vector<std::uint8_t> m_version;
    std::vector<std::uint8_t> m_declaration;
    std::array<std::uint8_t, 6> m_clock{26, 12, 18, 10, 0, 0};
    std::string m_dbName;
    std::vector<std::vector<std::uint8_t>> m_records;
    int m_recordLength = 42;
    int m_firstOffset = 32;
    std::array<std::array<std::uint8_t, 9>, 10> m_tasks{};
    std::vector<std::vector<std::uint8_t>> m_logs;
    std::vector<std::vector<std::uint8_t>> m_directory;
    std::vector<std::uint8_t> m_recorderData;
    // link state
    int m_lineBaud = 0;
    bool m_blockMode = false;
    bool m_breakRun = false;
    std::string m_line;
    bool m_escape = false; // block mode: a 0x03 came, its second byte is next
    std::vector<std::uint8_t> m_table;
    std::size_t m_blockPos = 0, m_blockLen = 0;
    bool m_blockSent = false; // the block at m_blockPos went out at least once
    std::string m_out;
    // what the driver did
    std::vector<std::string> m_commands;
    bool m_cleared = false;
    int m_sendings = 0;
    std::uint32_t m_seed = 0x9E3779B9u;
};

} // namespace test
