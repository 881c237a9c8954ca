#pragma once

#include "support/emulators/DeviceModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace test {

// An LX flight recorder (or an LX with LO4 flight memory) as its serial link shows it: every
// SYN gets an ACK; STX and a command byte start a command; data blocks travel with a CRC-8
// after them, and a written block is acknowledged only when its CRC is right. The flight memory
// is a ring of 32 KiB banks read through a range request, a table of block lengths and the
// blocks; the flight list comes as 95-byte records, one block each, ended by a record whose
// entry flag is 0. Declaration, class block, waypoint image, identity and the flight's 256-byte
// tail are byte blobs the test sets and reads back. An LO4 answers only its three bank reads,
// the erase command and the waypoint image.
//
// A recorder set up in NMEA mode talks NMEA and ignores SYN until the switch sentence
// "$PFLX0,COLIBRI*4E\r\n" arrives while the line runs at 4800 baud; "$PFLX0,LX1600*0D\r\n"
// sends it back to NMEA (a recorder set up without NMEA mode takes that sentence and stays
// binary). A block write that stops half-way is dropped once nothing has come for a few
// seconds of program time (plat::TickCount), so a cancelled write does not leave the recorder
// swallowing the probes that follow.
//
// Faults on request (SetFaults): silence, noise, a fixed line speed, blocks cut short or with a
// wrong CRC, refused commands (a refused write takes its block and does not acknowledge it),
// writes not acknowledged, a recorder that goes away after so many commands.
// The CRC here is computed bit by bit, independently of the driver's.
class LxEmulator final : public DeviceModel {
public:
    enum class Kind { Lx, Lo4 };
    struct Faults {
        bool silent = false;             // answers nothing at all
        bool garbage = false;            // answers every byte with noise, never ACK
        bool nmeaMode = false;           // ignores SYN until the switch sentence arrives at 4800
        int baud = 0;                    // answers only while the line runs at this baud (0: any)
        long cutBlockAfter = -1;         // a data block stops after so many bytes (CRC counted)
        bool badCrc = false;             // data blocks carry a wrong CRC
        std::set<std::uint8_t> refuse{}; // commands that get no data block (SYN still answered)
        bool noMemoryInfoBlock = false;  // 0xD1 taken, no block
        bool noWriteAck = false;         // written blocks are not acknowledged (nor stored)
        long goQuietAfterCommands = -1;  // like unplugged after so many commands
    };

    static constexpr std::size_t kBankSize = 0x8000;
    static constexpr std::size_t kRangeBlockSize = 0x1000; // the table's blocks, at most 16
    static constexpr std::size_t kRecordSize = 95;
    static constexpr std::size_t kTailSize = 256;
    static constexpr std::size_t kIdentitySize = 1024;
    static constexpr std::size_t kDeclarationSize = 349;
    static constexpr std::size_t kClassBlockSize = 9;
    static constexpr std::size_t kWaypointImageSize = 21800;
    static constexpr std::size_t kLo4BankCount = 3;
    static constexpr std::size_t kLo4MemorySize = kLo4BankCount * kBankSize;
    static constexpr std::uint32_t kReceiveTimeoutMs = 5000;

    explicit LxEmulator(Kind kind = Kind::Lx);

    // Takes effect at once; the command count of goQuietAfterCommands starts again, and the
    // recorder's mode follows nmeaMode only when that flag changes.
    void SetFaults(const Faults& faults);
    void SetLineBaud(int baud) override;
    // LX: the memory as a ring of banks first..last (linear address = bank * 0x8000 + address).
    // The memory is reset to 0xFF (call it before WriteMemory).
    void SetMemoryInfo(std::uint16_t startAddress, std::uint8_t firstBank, std::uint16_t endAddress,
                       std::uint8_t lastBank);
    void WriteMemory(std::uint32_t linear, const std::vector<std::uint8_t>& bytes); // wraps
    void AddFlightRecord(const std::array<std::uint8_t, 95>& record);
    void SetTail(const std::vector<std::uint8_t>& tail256);
    // Sent as it is (no CRC) when shorter than 1024 bytes; else its first 1024 bytes and CRC.
    void SetIdentity(const std::string& text);
    void SetDeclaration(const std::vector<std::uint8_t>& image349);
    std::vector<std::uint8_t> Declaration() const;
    void SetClassBlock(const std::vector<std::uint8_t>& block9);
    std::vector<std::uint8_t> ClassBlock() const;
    void SetWaypointImage(const std::vector<std::uint8_t>& image21800);
    std::vector<std::uint8_t> WaypointImage() const;
    // LO4: the three banks
    void SetLo4Memory(const std::vector<std::uint8_t>& memory98304);
    std::vector<std::uint8_t> Lo4Memory() const;
    bool Erased() const; // the erase command arrived

    // What the driver did
    std::vector<std::uint8_t> Commands() const; // every command byte after STX, in order
    std::string NmeaReceived() const;           // every NMEA sentence byte received
    int Writes() const; // acknowledged block writes (range requests included)
    int LineBaud() const;
    bool InNmeaMode() const;

    // A 95-byte flight record (big-endian fields) for AddFlightRecord.
    static std::array<std::uint8_t, 95>
    FlightRecord(std::uint32_t startLinear, std::uint32_t endLinear, const std::string& date,
                 const std::string& takeoff, const std::string& landing, const std::string& pilot,
                 const std::string& maker, std::uint16_t serial, std::uint16_t flightOfDay);
    // The recorder's CRC-8 (polynomial 0x69, most significant bit first), bit by bit.
    static std::uint8_t Crc(const std::uint8_t* data, std::size_t n, std::uint8_t crc = 0xFF);
    // The empty waypoint image the recorder holds before anything was written.
    static std::vector<std::uint8_t> EmptyWaypointImage();

    void Feed(std::uint8_t byte) override;
    std::string TakeOutput(std::size_t max) override;

private:
    enum class State { Idle, Command, Receive };

    bool BinaryBaudOk() const;
    bool NmeaBaudOk() const;
    void CollectNmea(std::uint8_t byte);
    void Command(std::uint8_t command);
    void StartReceive(std::uint8_t command, std::size_t n, bool swallow);
    void FinishReceive();
    bool SetRange(const std::uint8_t* request);
    // A paced block goes out only once everything before it was taken.
    void SendBlock(const std::uint8_t* data, std::size_t n, bool paced = false);
    void SendBlock(const std::vector<std::uint8_t>& data) { SendBlock(data.data(), data.size()); }
    void Emit(std::string bytes, bool paced = false);
    std::uint8_t RingByte(std::uint32_t linear) const;
    std::size_t RingIndex(std::uint32_t linear) const;
    std::size_t RingSize() const;
    std::uint8_t Noise();

    mutable std::mutex m_mx;
    const Kind m_kind;
    Faults m_faults;
    // recorder content
    std::uint16_t m_startAddress = 0, m_endAddress = 0x8000;
    std::uint8_t m_firstBank = 8, m_lastBank = 15;
    std::vector<std::uint8_t> m_memory;
    std::vector<std::array<std::uint8_t, 95>> m_records;
    std::vector<std::uint8_t> m_tail = std::vector<std::uint8_t>(kTailSize, 0);
    std::string m_identity = "LX COLIBRI V4.22 20040512\r\nSN12345\r\n";
    std::vector<std::uint8_t> m_declaration = std::vector<std::uint8_t>(kDeclarationSize, 0);
    std::vector<std::uint8_t> m_classBlock = std::vector<std::uint8_t>(kClassBlockSize, 0);
    std::vector<std::uint8_t> m_waypoints = EmptyWaypointImage();
    std::vector<std::uint8_t> m_lo4 = std::vector<std::uint8_t>(kLo4MemorySize, 0);
    bool m_erased = false;
    // the range of the last accepted range request, split into blocks
    std::uint32_t m_rangeFrom = 0;
    std::vector<std::uint16_t> m_rangeBlocks;
    // link state
    bool m_nmea = false;
    bool m_quiet = false;
    long m_commandCount = 0;
    int m_lineBaud = 0;
    State m_state = State::Idle;
    std::uint8_t m_rxCommand = 0;
    std::size_t m_rxExpected = 0;
    bool m_rxSwallow = false;
    std::vector<std::uint8_t> m_rx;
    std::uint32_t m_rxTick = 0;
    std::string m_sentence;
    bool m_inSentence = false;
    int m_ignoredSyn = 0;
    std::string m_out;
    std::deque<std::string> m_pending; // paced blocks (with what followed them) not yet due
    // what the driver did
    std::vector<std::uint8_t> m_commands;
    std::string m_nmeaReceived;
    int m_writes = 0;
    std::uint32_t m_seed = 0x2545F491u;
};

} // namespace test
