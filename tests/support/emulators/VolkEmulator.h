#pragma once

#include "support/emulators/DeviceModel.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace test {

// A Volkslogger as its serial link shows it: it wakes up to 'R' with 'L's, takes command
// frames (CAN..., ENQ, eight bytes, CRC-16 high byte first), answers each with one byte and
// sends the data of a read command as a DLE-framed block once the driver sends ACK; command 7
// takes a whole database image with its CRC and acknowledges it. Its flight memory, directory,
// info block and database image are byte blobs the test sets.
//
// Faults on request: a wake-up answer other than "LLLL" (or none), refused commands, a block
// cut after so many bytes (the recorder goes quiet until the next CAN), a wrong block CRC,
// noise instead of blocks or instead of everything, an image write it does not acknowledge.
// The CRC here is computed bit by bit, independently of the driver's table.
class VolkEmulator final : public DeviceModel {
public:
    struct Command {
        int cmd, p1, p2;
    };
    struct Faults {
        std::string wakeAnswer = "LLLL"; // sent for every 'R'
        std::map<int, int> refuse;       // command -> its answer byte (0 accepts)
        long cutBlockAfter = -1;         // framed bytes of a block sent before going quiet
        bool badCrc = false;
        bool noiseBlocks = false; // a read command's block is endless noise
        bool noise = false;       // every byte is answered with noise, nothing else
        bool ackWrite = true;
    };

    static constexpr std::size_t kImageSize = 16384;

    void SetFaults(const Faults& faults);
    void SetInfo(std::vector<std::uint8_t> block);
    void SetDirectory(std::vector<std::uint8_t> block);
    // A flight (command 2 or 3 with its index) and its signature (command 8 after it).
    void AddFlight(std::vector<std::uint8_t> data, std::vector<std::uint8_t> signature);
    void SetDatabase(std::vector<std::uint8_t> image);

    std::vector<Command> Commands() const;
    std::string Received() const;
    std::vector<std::uint8_t> Database() const;
    int Writes() const;

    // An info block: identity word, serial, firmware major.minor and build.
    static std::vector<std::uint8_t> InfoBlock(std::uint16_t word, std::uint16_t serial, int major,
                                               int minor, int build);
    // The block framing the recorder uses: DLE STX, data and CRC with DLE doubled, DLE ETX.
    static std::string Frame(const std::vector<std::uint8_t>& data, bool badCrc = false);
    static std::uint16_t Crc(const std::string& bytes);

    void Feed(std::uint8_t byte) override;
    std::string TakeOutput(std::size_t max) override;

private:
    enum class State { Idle, Frame, AwaitAck, Image };
    void HandleFrame();
    void SendBlock(const std::vector<std::uint8_t>& data);
    std::string Noise(std::size_t n);

    mutable std::mutex m_mx;
    Faults m_faults;
    std::vector<std::uint8_t> m_info = InfoBlock(0x1234, 1000, 2, 3, 42);
    std::vector<std::uint8_t> m_directory;
    std::vector<std::vector<std::uint8_t>> m_flights;
    std::vector<std::vector<std::uint8_t>> m_signatures;
    std::vector<std::uint8_t> m_database = std::vector<std::uint8_t>(kImageSize, 0xFF);
    State m_state = State::Idle;
    std::string m_frame;
    std::string m_image;
    std::vector<std::uint8_t> m_pending;
    bool m_pendingNoise = false;
    bool m_quiet = false; // a cut block: nothing more until CAN
    bool m_streamNoise = false;
    int m_lastFlight = -1;
    int m_writes = 0;
    std::string m_out;
    std::string m_received;
    std::vector<Command> m_commands;
    std::uint32_t m_seed = 12345;
};

} // namespace test
