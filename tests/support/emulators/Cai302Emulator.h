#pragma once

#include "support/emulators/DeviceModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace test {

// A Cambridge CAI302 as its serial command interface shows it. A break (each 0x03 byte) drops
// any half-typed line and the current mode and is answered with the 22-byte prompt (kPrompt).
// Commands are ASCII lines ended by CR:
//   "upl 1" upload mode (answer: 25 bytes), "dow 1" download mode (27 bytes),
//   "BAU %d" switches the speed the recorder talks at (codes 4 to 11: 1200 to 115200; no
//   answer; any other code is ignored). It starts at 4800.
// In upload mode it answers the reading commands, in download mode the writing commands;
// anything else (and any command in the wrong mode) gets no answer at all.
//   short answers: [length][XOR of the command without CR][XOR of the data] data...
//   block answers: [length hi][lo][XOR of the command][16-bit sum of the data hi][lo] data...
// Reading (upload mode): "W" identity (short, 41 bytes, serial and version at 18..26);
// "B %d" with 196 + b directory block b (block, 300 bytes: flight count at 5 in block 0 only,
// eight 36-byte entries from 6); "B %d" with 64 + index flight header (block, 16 bytes: 'N' at
// 5 for no such flight, else 'Y', block size S at 6-7, block count at 8-9) which also rewinds
// that flight's data; "B N" the next data block, "B R" the last one again (block, S + 13
// bytes: count n at 5-6, data from 7; a flight of L bytes has L / S + 1 blocks, so the last
// one is short, possibly empty); "B S" the security block (block, 214 bytes, n = 201 at 5-6,
// data from 7); "O" / "O 128" pilot (short, 11 bytes with R at 4 / R + 9 bytes); "G" / "G 0"
// glider (short, 10 bytes with R at 3 / R + 9 bytes); "D" the declaration (block, 321
// bytes); "C" (short, 12 bytes: count at 3-4, R at 5) / "C %d" waypoint (short, R + 9 bytes).
// Writing (download mode), each answered with a 9-byte short answer when it is well formed:
// "O,<24>,p1..p6,w1..w6,p7,p8,w7,w8," and "G,<12>,<12>,g1,g2,g3,h1,h2,x,h3" rewrite the
// records; "D,%d,lat,lon,<12>" with 128 + i declares point i, "D,255" ends the declaration
// (the declaration block is then rebuilt from the points); "c,i,lat,lon,elev,a,b,<12>,<12>,~sum"
// sends waypoint i, refused (no answer) when sum is not the sum of the character codes before
// ",~"; "c,-1" ends the list (the waypoint records are then replaced by the lines sent).
// Entering download mode forgets points and lines sent before without their end command.
// Coordinates in command texts are DDMM.MMMM[NS] and DDDMM.MMMM[EW]; in records they are raw
// 1/600000 degree with +90 (latitude) and +180 (longitude) offsets, big-endian.
//
// With SetLineBaud it listens and answers only while the line runs at its own speed: bytes at
// another speed are lost, and answers not yet taken are dropped when the line speed changes.
// Until the line speed is set it takes every byte.
//
// Faults on demand (SetFaults). The checks here are computed independently of the driver's.
class Cai302Emulator final : public DeviceModel {
public:
    struct Faults {
        bool silent = false;      // answers nothing at all
        bool garbage = false;     // every answer (prompt included) is noise of the same length
        bool badXor = false;      // answers carry a wrong command XOR (byte 1 or 2)
        bool badDataXor = false;  // short answers carry a wrong data XOR (byte 2)
        bool badSum = false;      // block answers carry a wrong 16-bit sum
        long cutAnswerAfter = -1; // answers to data commands (not prompt/modes) stop early
        int failBlockTimes = 0;   // so many "B N"/"B R" answers carry a wrong sum
        // Commands answered with nothing (and without effect): the command's word ("B", "c",
        // "upl", "BAU", "\x03" for the break) or its whole line without CR ("B N", "O 128").
        // A refused "B N" is a lost command: the data does not move on, so a "B R" after it
        // repeats the block before (blocks answered badly do move on).
        std::set<std::string> refuse{};
        int claimFlights = -1;    // flight count sent in directory block 0 instead of the real
        int claimBlockCount = -1; // block count sent in flight headers instead of the real
        int claimDataCount = -1;  // n sent in data blocks instead of the real (data unchanged)
    };
    struct DeclaredPoint {
        std::string latitude, longitude, name; // as sent (name padded to 12)
    };
    struct RawPoint {
        std::uint32_t latitude, longitude;
        std::string name;
    };

    static constexpr int kStartBaud = 4800;
    static constexpr std::size_t kPromptSize = 22, kUploadAnswerSize = 25, kDownloadAnswerSize = 27,
                                 kIdentitySize = 41, kDirectorySize = 300, kHeaderSize = 16,
                                 kSecuritySize = 201, kSecurityAnswerSize = 214,
                                 kDeclarationSize = 321, kWriteAnswerSize = 9,
                                 kMaxDirectoryFlights = 64;
    static const char kPrompt[];

    Cai302Emulator();

    void SetFaults(const Faults& faults); // also resets the failBlockTimes count
    // Serial (3 characters) and version (6), shown at bytes 18..26 of the identity answer.
    void SetIdentity(const std::string& nineChars);
    // Flights in directory order (entry 0 first). Dates are year (two digits), month, day;
    // times hour, minute, second. The security block is padded or cut to 201 bytes.
    void AddFlight(const std::array<std::uint8_t, 3>& startDate,
                   const std::array<std::uint8_t, 3>& startTime,
                   const std::array<std::uint8_t, 3>& endDate,
                   const std::array<std::uint8_t, 3>& endTime, const std::string& pilot,
                   const std::string& igcText, const std::vector<std::uint8_t>& security201,
                   int blockSize = 1024);
    // The pilot record as answered from byte 3 ("O 128"): R = size - 6 (6 to 246 bytes). The
    // default holds 50 bytes (R = 44): name 24, p1-p6, w1-w6 (16 bit), p7, p8, w7, a 16-bit
    // value, w8.
    void SetPilotRecord(std::vector<std::uint8_t> record);
    std::vector<std::uint8_t> PilotRecord() const;
    // The glider record from byte 3 ("G 0"): R = size - 6. Default 36 bytes (R = 30): type 12,
    // competition id 12, g1-g3, a byte, h1, h2, the written x, h3 (16 bit each).
    void SetGliderRecord(std::vector<std::uint8_t> record);
    std::vector<std::uint8_t> GliderRecord() const;
    // The 321-byte answer data of "D" from byte 5 on (316 bytes; padded or cut).
    void SetDeclarationBlock(const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> DeclarationBlock() const; // answer bytes 5..320
    std::vector<DeclaredPoint> DeclaredPoints() const;  // of the last ended declaration
    // Waypoint records from byte 3 of "C %d" (R + 6 bytes each, all of one size, R = 32 by
    // default: lat 4, lon 4, elevation 2, 4 bytes, name 12, description 12).
    void SetWaypointRecords(std::vector<std::vector<std::uint8_t>> records);
    std::vector<std::vector<std::uint8_t>> WaypointRecords() const;
    std::vector<std::string> Waypoints() const; // the lines of the last ended list, checked

    std::vector<std::string> Commands() const; // every command line received, without CR
    std::string Received() const;              // every byte taken at the right speed
    int Baud() const;                          // the speed the recorder talks at
    int LineBaud() const;                      // the last SetLineBaud (0: never)

    // Record builders for tests.
    static std::uint32_t RawLatitude(double degrees);
    static std::uint32_t RawLongitude(double degrees);
    static std::vector<std::uint8_t> WaypointRecord(std::uint32_t latitude, std::uint32_t longitude,
                                                    int elevation, const std::string& name,
                                                    const std::string& description);
    static std::vector<std::uint8_t> DeclarationData(const std::vector<RawPoint>& points);
    static int BaudOfCode(int code); // 0 when none
    // A security block as IGC text: three lines "G" + 64 hex digits + CR LF (3 x 67 = 201).
    static std::vector<std::uint8_t> GRecordSecurity(unsigned seed);

    void Feed(std::uint8_t byte) override;
    std::string TakeOutput(std::size_t max) override;
    void SetLineBaud(int baud) override;

private:
    enum class Mode { Prompt, Upload, Download };
    struct Flight {
        std::array<std::uint8_t, 12> times{};
        std::string pilot, igc;
        std::vector<std::uint8_t> security;
        int blockSize = 1024;
    };

    bool Listening() const;
    void Command(const std::string& line);
    bool Read(const std::string& line);
    bool Write(const std::string& line);
    void SendRaw(std::string bytes, bool cuttable);
    void SendShort(const std::string& line, const std::vector<std::uint8_t>& data);
    void SendBlock(const std::string& line, const std::vector<std::uint8_t>& data,
                   bool badSum = false);
    void SendDataBlock(const std::string& line);
    std::vector<std::uint8_t> DirectoryBlock(int block) const;
    bool WritePilot(const std::string& line);
    bool WriteGlider(const std::string& line);
    bool WriteDeclaration(const std::string& line);
    bool WriteWaypoint(const std::string& line);
    std::string Noise(std::size_t n);

    mutable std::mutex m_mx;
    Faults m_faults;
    int m_failBlocksLeft = 0;
    std::string m_identity = "C3X2.1.04";
    std::vector<Flight> m_flights;
    std::vector<std::uint8_t> m_pilot, m_glider, m_declaration;
    std::vector<std::vector<std::uint8_t>> m_waypoints;
    std::vector<DeclaredPoint> m_declared;
    std::vector<std::string> m_waypointLines;
    // link state
    int m_baud = kStartBaud;
    int m_lineBaud = 0;
    Mode m_mode = Mode::Prompt;
    std::string m_line;
    bool m_lineOverflow = false;
    std::string m_out;
    // flight download
    int m_flight = -1;
    int m_nextBlock = 0, m_lastBlock = -1;
    // writes not yet ended
    std::map<int, DeclaredPoint> m_pendingPoints;
    std::map<int, std::string> m_pendingLines;
    // what the driver did
    std::vector<std::string> m_commands;
    std::string m_received;
    std::uint32_t m_seed = 0x1F2E3D4Cu;
};

} // namespace test
