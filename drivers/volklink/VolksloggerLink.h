#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace drv {
class CDriverApp;
class CDriverPort;
} // namespace drv

namespace volk {

// Result codes of the link; MapDeviceResult turns them into the interface's results.
enum LinkCode : int {
    kLinkOk = 0,
    kLinkFileCreate = 1,     // the IGC output file cannot be created
    kLinkPort = 2,           // a byte cannot be written, the port cannot be opened or set up
    kLinkNoMemory = 3,       //
    kLinkNoByte = 5,         // no byte waiting
    kLinkWakeUp = 6,         // no 'L' in time or a wrong byte; the directory command refused
    kLinkBadIndex = 7,       // a flight index the command cannot carry
    kLinkCancelled = 8,      //
    kLinkFastRefused = 9,    // a fast-read command was refused
    kLinkBadBlock = 10,      // a data block came back empty or bad
    kLinkNoFlights = 11,     // the directory is empty or unreadable
    kLinkWakeUpTimeout = 13, // the time-out ran out while the wake-up answers were read
    kLinkRefused = 14,       // info refused, write not acknowledged, flight not converted
};

struct MappedResult {
    int result;       // the interface's result code
    bool disconnects; // the link status becomes "not connected"
};
MappedResult MapDeviceResult(int linkCode);

// Control bytes of the link.
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kEnq = 0x05;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kWakeRequest = 'R';
inline constexpr std::uint8_t kWakeAnswer = 'L';

// Block sizes of the commands.
inline constexpr std::size_t kInfoBlockSize = 16384;
inline constexpr std::size_t kFlightBufferSize = 81920; // flight and signature together
inline constexpr std::size_t kDatabaseSize = 16384;

// The link code of a transfer baud: 9600 1, 19200 2, 38400 3, 57600 4, 115200 5, other 1.
std::uint8_t BaudCode(int baud);

// The Volkslogger's binary command protocol over the driver port: the wake-up, command frames
// closed by a CRC-16, DLE-framed data blocks and the block write. The line runs at 9600 baud
// except during the data blocks of the fast reads, which run at the transfer baud.
//
// Everything the recorder sends is outside input: a block never writes past the caller's
// buffer, a block longer than its buffer or a stream of bytes that never forms a block is
// bad, and every wait for the recorder ends (a recorder that goes quiet mid-block ends the
// read after kIdleMs without a byte).
class CVolksloggerLink {
public:
    // No byte from the recorder for this long ends a block read or a write handshake.
    static constexpr std::uint32_t kIdleMs = 10000;
    // The wait for a command's answer byte.
    static constexpr std::uint32_t kAnswerMs = 4000;
    // The recorder's acknowledgement of a written image (it programs its memory first).
    static constexpr std::uint32_t kWriteAckMs = 60000;

    // Results of SendCommand besides the answer byte.
    static constexpr int kAnswerTimeout = 255;
    static constexpr int kAnswerCancelled = -1;
    static constexpr int kAnswerPortFailed = -2;
    // Results of ReadBlock besides the byte count.
    static constexpr int kBlockBad = -1;
    static constexpr int kBlockPortFailed = -2;
    static constexpr int kBlockCancelled = -3;

    struct Identity {
        std::uint16_t word = 0;
        std::uint16_t serial = 0;
        int firmwareMajor = 0;
        int firmwareMinor = 0;
        int build = 0;
    };

    CVolksloggerLink(drv::CDriverApp& app, drv::CDriverPort& port);
    CVolksloggerLink(const CVolksloggerLink&) = delete;
    CVolksloggerLink& operator=(const CVolksloggerLink&) = delete;

    // The transfer baud of the fast reads; a baud the recorder does not know becomes 9600.
    void SetTransferBaud(int baud);
    int TransferBaud() const { return m_baud; }
    std::uint8_t TransferBaudCode() const { return m_baudCode; }

    bool SessionOpen() const { return m_session; }
    // The recorder must be woken again before the next command.
    void DropSession() { m_session = false; }

    // Opens the port at 9600 baud: kLinkOk or kLinkPort (the port closed again).
    int OpenPort(const std::wstring& name);

    // The primitives.
    int SendCommand(std::uint8_t cmd, std::uint8_t p1, std::uint8_t p2);
    int ReadBlock(std::span<std::uint8_t> buffer);
    int WriteBlock(std::span<const std::uint8_t> data);
    int WakeUp(std::uint32_t timeoutMs);

    int OpenSession();
    // The wake-up of the connect sequence: one wake-up with the given time-out, and the
    // session open when it succeeds.
    int StartSession(std::uint32_t timeoutMs);
    // Closes the port and ends the session.
    void CloseSession();

    // The command operations, each returning a link code.
    int ReadInfo(); // command 0, without waking the recorder
    int ReadDirectory(std::vector<std::uint8_t>& directory);
    int ReadFlight(int index, bool secure, std::vector<std::uint8_t>& flight);
    int ReadDatabase(std::vector<std::uint8_t>& image);
    int WriteDatabase(std::span<const std::uint8_t> image);

    const Identity& Info() const { return m_identity; }

    // Waits ms milliseconds in 1 ms steps with a busy tick every 20 ms: kLinkOk, or
    // kLinkCancelled as soon as the user cancels.
    int Wait(std::uint32_t ms);

private:
    bool Write(std::uint8_t byte);
    // One byte within timeoutMs, polling every pollMs: kLinkOk, kLinkCancelled (the request
    // cleared), kLinkPort, or kLinkNoByte when the time ran out.
    int WaitByte(std::uint8_t& byte, std::uint32_t timeoutMs, std::uint32_t pollMs);
    // A fast read (commands 2, 3, 4) into buffer; count gets the data bytes.
    int FastRead(std::uint8_t cmd, std::uint8_t p1, std::span<std::uint8_t> buffer, int& count);
    void SendCancel();

    drv::CDriverApp& m_app;
    drv::CDriverPort& m_port;
    int m_baud = 115200;
    std::uint8_t m_baudCode = 5;
    bool m_session = false;
    Identity m_identity;
};

} // namespace volk
