/*
 * Plays the recorder as a state machine fed one byte at a time. Feed collects command frames and
 * database images and puts the answers in m_out, from which TakeOutput hands them out. A read
 * command only parks its block: HandleFrame queues the answer byte, and the ACK that Feed sees
 * next frames the data. One mutex guards all the state, so a test can set and query it while
 * another thread runs the link; HandleFrame, SendBlock and Noise expect it to be held already and
 * must not lock it again.
 */
#include "support/emulators/VolkEmulator.h"

namespace test {

namespace {

constexpr char kCan = 0x18, kEnq = 0x05, kAck = 0x06, kNak = 0x15, kDle = 0x10, kStx = 0x02,
               kEtx = 0x03;

} // namespace

// Starts at 0 and works from the high bit down, so data followed by its own CRC, high byte first,
// gives 0; both receive checks rely on that. The single byte 0x01 starts as 0x0100, is 0x8000
// after seven shifts, and the eighth gives 0x1021.
std::uint16_t VolkEmulator::Crc(const std::string& bytes) {
    unsigned crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<unsigned>(static_cast<std::uint8_t>(c)) << 8;
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x1021u) : (crc << 1);
            crc &= 0xFFFFu;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

std::vector<std::uint8_t> VolkEmulator::InfoBlock(std::uint16_t word, std::uint16_t serial,
                                                  int major, int minor, int build) {
    std::vector<std::uint8_t> block(16, 0);
    block[0] = static_cast<std::uint8_t>(word >> 8);
    block[1] = static_cast<std::uint8_t>(word);
    block[2] = static_cast<std::uint8_t>(serial >> 8);
    block[3] = static_cast<std::uint8_t>(serial);
    // Major and minor share one byte, four bits each: 2.3 becomes 0x23. Larger numbers lose their
    // upper bits.
    block[4] = static_cast<std::uint8_t>((major & 15) << 4 | (minor & 15));
    block[7] = static_cast<std::uint8_t>(build);
    return block;
}

std::string VolkEmulator::Frame(const std::vector<std::uint8_t>& data, bool badCrc) {
    std::string body(data.begin(), data.end());
    std::uint16_t crc = Crc(body);
    if (badCrc) {
        crc ^= 1;
    }
    body.push_back(static_cast<char>(crc >> 8));
    body.push_back(static_cast<char>(crc & 0xFF));
    std::string out = {kDle, kStx};
    for (char c : body) {
        // A DLE in the data or the CRC is doubled so that, with an ETX after it, it cannot pass
        // for the end of the block. The CRC covers the data before doubling.
        if (c == kDle) {
            out.push_back(kDle);
        }
        out.push_back(c);
    }
    out += {kDle, kEtx};
    return out;
}

void VolkEmulator::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_faults = faults;
}

void VolkEmulator::SetInfo(std::vector<std::uint8_t> block) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_info = std::move(block);
}

void VolkEmulator::SetDirectory(std::vector<std::uint8_t> block) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_directory = std::move(block);
}

void VolkEmulator::AddFlight(std::vector<std::uint8_t> data, std::vector<std::uint8_t> signature) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Both lists grow together: command 8 finds a signature by the index of its flight.
    m_flights.push_back(std::move(data));
    m_signatures.push_back(std::move(signature));
}

void VolkEmulator::SetDatabase(std::vector<std::uint8_t> image) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_database = std::move(image);
}

std::vector<VolkEmulator::Command> VolkEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_commands;
}

std::string VolkEmulator::Received() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_received;
}

std::vector<std::uint8_t> VolkEmulator::Database() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_database;
}

int VolkEmulator::Writes() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_writes;
}

std::string VolkEmulator::Noise(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // The seed is a fixed start value, so the same sequence of calls gives the same noise in
        // every run.
        m_seed = m_seed * 1103515245u + 12345u;
        out.push_back(static_cast<char>(m_seed >> 16));
    }
    return out;
}

void VolkEmulator::Feed(std::uint8_t byte) {
    std::lock_guard<std::mutex> lock(m_mx);
    const char c = static_cast<char>(byte);
    m_received.push_back(c);
    // Noise mode comes before the state machine: the byte is recorded, but no command is collected
    // or carried out.
    if (m_faults.noise) {
        m_out += Noise(8);
        return;
    }
    switch (m_state) {
    case State::Image:
        m_image.push_back(c);
        // The image and its two CRC bytes make 16386 bytes. Until then every byte is data, even
        // one that equals CAN.
        if (m_image.size() == kImageSize + 2) {
            if (Crc(m_image) == 0) {
                m_database.assign(m_image.begin(), m_image.end() - 2);
                ++m_writes;
                // With ackWrite off the image is still stored and counted; only the answer turns
                // into a NAK.
                m_out.push_back(m_faults.ackWrite ? kAck : kNak);
            } else {
                m_out.push_back(kNak);
            }
            m_state = State::Idle;
        }
        return;
    case State::Frame:
        m_frame.push_back(c);
        if (m_frame.size() == 10) {
            // Set before the call, because HandleFrame may move on to AwaitAck or Image.
            m_state = State::Idle;
            HandleFrame();
        }
        return;
    case State::Idle:
    case State::AwaitAck:
        break;
    }
    // Unsent output is dropped, and a quiet or noisy recorder listens again. The last flight read
    // is kept, so its signature can still be asked for.
    if (c == kCan) {
        m_out.clear();
        m_quiet = false;
        m_streamNoise = false;
        m_state = State::Idle;
    } else if (m_quiet) {
        // a recorder that stopped mid-block says nothing more
    } else if (c == kEnq) {
        // An ENQ is also taken while a block waits for its ACK; that block is then never sent.
        m_frame.clear();
        m_state = State::Frame;
    } else if (c == 'R') {
        m_out += m_faults.wakeAnswer;
    } else if (c == kAck && m_state == State::AwaitAck) {
        m_state = State::Idle;
        if (m_pendingNoise) {
            m_streamNoise = true;
            return;
        }
        std::string framed = Frame(m_pending, m_faults.badCrc);
        // The limit counts framed bytes, doubled DLEs included. 0 sends nothing; a limit at or
        // above the framed length leaves the block whole and the recorder responsive.
        if (m_faults.cutBlockAfter >= 0 &&
            static_cast<std::size_t>(m_faults.cutBlockAfter) < framed.size()) {
            framed.resize(static_cast<std::size_t>(m_faults.cutBlockAfter));
            m_quiet = true;
        }
        m_out += framed;
    }
}

void VolkEmulator::HandleFrame() {
    if (Crc(m_frame) != 0) {
        return; // a damaged frame is not answered
    }
    const int cmd = static_cast<std::uint8_t>(m_frame[0]);
    const int p1 = static_cast<std::uint8_t>(m_frame[1]);
    const int p2 = static_cast<std::uint8_t>(m_frame[2]);
    // Recorded before the answer is chosen, so refused commands show up in Commands() too.
    m_commands.push_back({cmd, p1, p2});
    int answer = 0;
    if (auto it = m_faults.refuse.find(cmd); it != m_faults.refuse.end()) {
        answer = it->second;
    }
    // Overrides the answer set by the test, since p1 indexes m_flights below.
    if ((cmd == 2 || cmd == 3) && p1 >= static_cast<int>(m_flights.size())) {
        answer = 1;
    }
    // A signature belongs to the flight read last, so one must have been read before.
    if (cmd == 8 && (m_lastFlight < 0 || m_lastFlight >= static_cast<int>(m_signatures.size()))) {
        answer = 1;
    }
    m_out.push_back(static_cast<char>(answer));
    if (answer != 0) {
        return;
    }
    switch (cmd) {
    case 0:
        SendBlock(m_info);
        break;
    case 1:
        SendBlock(m_directory);
        break;
    case 2:
    case 3:
        m_lastFlight = p1;
        SendBlock(m_flights[static_cast<std::size_t>(p1)]);
        break;
    case 4:
        SendBlock(m_database);
        break;
    case 8:
        SendBlock(m_signatures[static_cast<std::size_t>(m_lastFlight)]);
        break;
    case 7:
        // The driver gets two bytes here, the answer 0 and then this ACK, before it sends the
        // image.
        m_out.push_back(kAck);
        m_image.clear();
        m_state = State::Image;
        break;
    default:
        break;
    }
}

void VolkEmulator::SendBlock(const std::vector<std::uint8_t>& data) {
    m_pending = data;
    m_pendingNoise = m_faults.noiseBlocks;
    m_state = State::AwaitAck;
}

std::string VolkEmulator::TakeOutput(std::size_t max) {
    std::lock_guard<std::mutex> lock(m_mx);
    // This never runs dry: a caller that reads until the output is empty needs a limit of its own.
    if (m_streamNoise) {
        return Noise(max);
    }
    const std::string out = m_out.substr(0, max);
    m_out.erase(0, out.size());
    return out;
}

} // namespace test
