/*
 * Plays the recorder's end of a serial line for tests, one byte at a time. Feed applies the
 * requested faults first, then routes each byte by mode, line speed and state: to the sentence
 * collector, to the command decoder or into a block being received. Answers pass through SendBlock
 * and Emit into an output queue, which TakeOutput drains. Public instance methods take the one
 * mutex, which is not recursive, so the private helpers rely on it being held and must not call
 * the public ones. Ring content has to be written after the banks are set, and memory block
 * commands answer only after an accepted range request.
 */
#include "support/emulators/LxEmulator.h"

#include "platform/os/Clock.h"

#include <algorithm>

namespace test {

namespace {

constexpr std::uint8_t kSyn = 0x16, kAck = 0x06, kStx = 0x02;

// Commands of the recorder.
constexpr std::uint8_t kIdentity = 0xC4, kReadDeclaration = 0xC9, kWriteDeclaration = 0xCA,
                       kTail = 0xCB, kBlockTable = 0xCC, kFlightList = 0xCD, kSetRange = 0xCE,
                       kReadClass = 0xCF, kWriteClass = 0xD0, kMemoryInfo = 0xD1,
                       kFirstMemoryBlock = 0xE6, kReadWaypoints = 0x52, kWriteWaypoints = 0x57,
                       kFirstLo4Bank = 0x30, kErase = 0x4C;
// Two 2-byte addresses, each followed by its bank byte.
constexpr std::size_t kRangeRequestSize = 6;
// Bounds the block table and also the run of memory block commands, 0xE6 to 0xF5.
constexpr std::size_t kTableEntries = 16;

// Compared as whole strings in CollectNmea, so the checksum digits and the CR LF must match too.
constexpr const char* kToBinary = "$PFLX0,COLIBRI*4E\r\n";
constexpr const char* kToNmea = "$PFLX0,LX1600*0D\r\n";
// What a recorder in NMEA mode says now and then.
constexpr const char* kNmeaChatter = "$PFLX2,0.00,1.00,0,0,0,0*63\r\n";
constexpr std::size_t kMaxSentence = 96;
constexpr int kNmeaBaud = 4800;

void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// Cuts the text to size - 1 bytes so that a terminating zero always fits, then zero-fills the
// rest. The size must be at least 1, or the subtraction wraps.
void PutText(std::uint8_t* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.begin(), n, field);
    std::fill(field + n, field + size, std::uint8_t{0});
}

// Forces a blob to its wire length: longer input loses its end, shorter input gets zeros. Later
// code can then send or index it without checking.
std::vector<std::uint8_t> Sized(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    std::vector<std::uint8_t> out(bytes);
    out.resize(n, 0);
    return out;
}

} // namespace

LxEmulator::LxEmulator(Kind kind) : m_kind(kind) {
    // The bank members already hold their defaults here: banks 8 to 15 give 8 * 32768 = 262144
    // bytes.
    m_memory.assign(RingSize(), 0xFF);
}

// Shifts data and CRC left together and applies the polynomial when their top bits differ. Running
// it on over a block's own CRC gives 0, because equal bytes never differ in the top bit;
// FinishReceive relies on this. Passing an earlier result as crc continues a calculation.
std::uint8_t LxEmulator::Crc(const std::uint8_t* data, std::size_t n, std::uint8_t crc) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = ((crc ^ b) & 0x80) != 0;
            crc = static_cast<std::uint8_t>(crc << 1);
            if (top) {
                crc ^= 0x69;
            }
            b = static_cast<std::uint8_t>(b << 1);
        }
    }
    return crc;
}

std::vector<std::uint8_t> LxEmulator::EmptyWaypointImage() {
    constexpr std::size_t kWaypoints = 600, kWaypointSize = 31;
    // The 600 records of 31 bytes fill 18600 bytes; the remaining 3200 stay zero.
    std::vector<std::uint8_t> image(kWaypointImageSize, 0);
    for (std::size_t i = 0; i < kWaypoints; ++i) {
        std::uint8_t* rec = image.data() + i * kWaypointSize;
        std::fill(rec + 1, rec + 9, std::uint8_t{' '});
        rec[27] = 'G';
        rec[28] = 'I';
    }
    return image;
}

// Each linear address is stored as the address within its bank followed by the bank number:
// 0x48010 becomes 0x0010 and 9. Text fields include their terminating zero, so a 9-byte field
// keeps 8 characters.
std::array<std::uint8_t, 95> LxEmulator::FlightRecord(
    std::uint32_t startLinear, std::uint32_t endLinear, const std::string& date,
    const std::string& takeoff, const std::string& landing, const std::string& pilot,
    const std::string& maker, std::uint16_t serial, std::uint16_t flightOfDay) {
    std::array<std::uint8_t, 95> r{};
    // The nonzero entry flag sets this record apart from the all-zero one that ends the list.
    r[0] = 1;
    PutBe16(&r[1], startLinear % kBankSize);
    PutBe16(&r[3], startLinear / kBankSize);
    PutBe16(&r[5], endLinear % kBankSize);
    PutBe16(&r[7], endLinear / kBankSize);
    PutText(&r[9], 9, date);
    PutText(&r[18], 9, takeoff);
    PutText(&r[27], 13, landing);
    PutText(&r[40], 19, pilot);
    PutText(&r[59], 32, maker);
    PutBe16(&r[91], serial);
    PutBe16(&r[93], flightOfDay);
    return r;
}

void LxEmulator::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Comparing with the old flag keeps a mode reached by a switch sentence when a test changes
    // only other faults.
    if (faults.nmeaMode != m_faults.nmeaMode) {
        m_nmea = faults.nmeaMode;
        m_state = State::Idle;
    }
    m_faults = faults;
    // Brings back a recorder that had gone quiet.
    m_quiet = false;
    m_commandCount = 0;
}

void LxEmulator::SetLineBaud(int baud) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_lineBaud = baud;
}

void LxEmulator::SetMemoryInfo(std::uint16_t startAddress, std::uint8_t firstBank,
                               std::uint16_t endAddress, std::uint8_t lastBank) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_startAddress = startAddress;
    m_endAddress = endAddress;
    // Sorting the banks keeps RingSize positive when they are passed in reverse; the addresses are
    // not swapped with them.
    m_firstBank = std::min(firstBank, lastBank);
    m_lastBank = std::max(firstBank, lastBank);
    m_memory.assign(RingSize(), 0xFF);
    // The old blocks were cut from the former ring. Until a new range request is accepted, the
    // table is all zero and block commands get no answer.
    m_rangeBlocks.clear();
}

void LxEmulator::WriteMemory(std::uint32_t linear, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mx);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The wrap is per byte, so data running past the last bank continues at the first one.
        m_memory[RingIndex(static_cast<std::uint32_t>(linear + i))] = bytes[i];
    }
}

void LxEmulator::AddFlightRecord(const std::array<std::uint8_t, 95>& record) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_records.push_back(record);
}

void LxEmulator::SetTail(const std::vector<std::uint8_t>& tail256) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_tail = Sized(tail256, kTailSize);
}

void LxEmulator::SetIdentity(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_identity = text;
}

void LxEmulator::SetDeclaration(const std::vector<std::uint8_t>& image349) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_declaration = Sized(image349, kDeclarationSize);
}

std::vector<std::uint8_t> LxEmulator::Declaration() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_declaration;
}

void LxEmulator::SetClassBlock(const std::vector<std::uint8_t>& block9) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_classBlock = Sized(block9, kClassBlockSize);
}

std::vector<std::uint8_t> LxEmulator::ClassBlock() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_classBlock;
}

void LxEmulator::SetWaypointImage(const std::vector<std::uint8_t>& image21800) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_waypoints = Sized(image21800, kWaypointImageSize);
}

std::vector<std::uint8_t> LxEmulator::WaypointImage() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_waypoints;
}

void LxEmulator::SetLo4Memory(const std::vector<std::uint8_t>& memory98304) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_lo4 = Sized(memory98304, kLo4MemorySize);
    // Loading new content forgets an earlier erase, so Erased reports only one that came
    // afterwards.
    m_erased = false;
}

std::vector<std::uint8_t> LxEmulator::Lo4Memory() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_lo4;
}

bool LxEmulator::Erased() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_erased;
}

std::vector<std::uint8_t> LxEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_commands;
}

std::string LxEmulator::NmeaReceived() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_nmeaReceived;
}

int LxEmulator::Writes() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_writes;
}

int LxEmulator::LineBaud() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_lineBaud;
}

bool LxEmulator::InNmeaMode() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_nmea;
}

// --- the link ---

bool LxEmulator::BinaryBaudOk() const {
    return m_faults.baud == 0 || m_lineBaud == m_faults.baud;
}

// The NMEA side of the recorder runs at 4800; a binary recorder also reads a sentence at the
// speed it listens on.
bool LxEmulator::NmeaBaudOk() const {
    return m_lineBaud == kNmeaBaud || (!m_nmea && BinaryBaudOk());
}

void LxEmulator::Feed(std::uint8_t byte) {
    std::lock_guard<std::mutex> lock(m_mx);
    if (m_faults.silent || m_quiet) {
        return;
    }
    // Comes before the state machine, so under this fault no byte reaches a command, a sentence or
    // a block.
    if (m_faults.garbage) {
        Emit(std::string(1, static_cast<char>(Noise())));
        return;
    }
    // There is no timer: a stale block is noticed only when the next byte arrives, and that byte
    // is then handled as a fresh one. The unsigned 32-bit difference stays right when the tick
    // count wraps.
    if (m_state == State::Receive &&
        static_cast<std::uint32_t>(plat::TickCount() - m_rxTick) > kReceiveTimeoutMs) {
        m_state = State::Idle; // the rest of that block never came
        m_rx.clear();
    }
    // Here bytes can only build a sentence, and only at a speed where sentences are readable;
    // anything else is lost, as on a line with the wrong speed.
    if (m_nmea || !BinaryBaudOk()) {
        if (NmeaBaudOk()) {
            CollectNmea(byte);
        }
        // Every eighth SYN ignored at 4800 draws a status sentence, so the driver sees traffic
        // that is not an ACK.
        if (m_nmea && byte == kSyn && m_lineBaud == kNmeaBaud && ++m_ignoredSyn % 8 == 0) {
            Emit(kNmeaChatter);
        }
        return;
    }
    switch (m_state) {
    case State::Receive:
        m_rx.push_back(byte);
        m_rxTick = plat::TickCount();
        // Greater, not equal, because the CRC follows the data: a 9-byte class block is finished
        // by its tenth byte.
        if (m_rx.size() > m_rxExpected) {
            FinishReceive();
        }
        break;
    case State::Command:
        // Must come before the call, since Command may switch the state to Receive and a later
        // reset would undo that.
        m_state = State::Idle;
        Command(byte);
        break;
    case State::Idle:
        if (byte == kSyn) {
            Emit(std::string(1, static_cast<char>(kAck)));
        } else if (byte == kStx) {
            // A command start abandons a half-read sentence, so later bytes are not added to it.
            m_inSentence = false;
            m_state = State::Command;
        } else {
            CollectNmea(byte);
        }
        break;
    }
}

void LxEmulator::CollectNmea(std::uint8_t byte) {
    // A '$' always starts afresh, even inside an unfinished sentence; bytes outside a sentence are
    // not recorded.
    if (byte == '$') {
        m_sentence.clear();
        m_inSentence = true;
    }
    if (!m_inSentence) {
        return;
    }
    m_nmeaReceived.push_back(static_cast<char>(byte));
    m_sentence.push_back(static_cast<char>(byte));
    if (byte == '\n') {
        m_inSentence = false;
        // The switch to binary needs 4800 baud, while the way back is accepted at whatever speed
        // let the sentence in.
        if (m_sentence == kToBinary && m_nmea && m_lineBaud == kNmeaBaud) {
            m_nmea = false;
            m_state = State::Idle;
        } else if (m_sentence == kToNmea && m_faults.nmeaMode) {
            m_nmea = true;
            m_state = State::Idle;
        }
    } else if (m_sentence.size() > kMaxSentence) {
        // An overlong sentence is given up at its 97th byte, and the rest is ignored until the
        // next '$'.
        m_inSentence = false;
    }
}

void LxEmulator::Command(std::uint8_t command) {
    // Logged before any fault is applied, so refused and unanswered commands show up in Commands
    // too.
    m_commands.push_back(command);
    ++m_commandCount;
    // With a limit of 3, three commands work and the fourth silences the recorder, dropping output
    // still waiting. A limit of 0 silences it at the first, a negative one never.
    if (m_faults.goQuietAfterCommands >= 0 && m_commandCount > m_faults.goQuietAfterCommands) {
        m_quiet = true;
        m_out.clear();
        m_pending.clear();
        return;
    }
    // A new command ends whatever the recorder was still sending.
    m_out.clear();
    m_pending.clear();
    const bool refused = m_faults.refuse.count(command) != 0;
    const bool lx = m_kind == Kind::Lx;

    // Commands that take a block from the driver.
    std::size_t takes = 0;
    if (command == kWriteWaypoints) {
        takes = kWaypointImageSize;
    } else if (lx && command == kWriteDeclaration) {
        takes = kDeclarationSize;
    } else if (lx && command == kWriteClass) {
        takes = kClassBlockSize;
    } else if (lx && command == kSetRange) {
        takes = kRangeRequestSize;
    }
    // Checked before the refusal, because the driver sends its block anyway; without Receive,
    // those bytes would be read as SYN, STX or commands.
    if (takes != 0) {
        StartReceive(command, takes, refused);
        return;
    }
    if (refused) {
        return;
    }
    if (command == kReadWaypoints) {
        SendBlock(m_waypoints);
        return;
    }
    if (!lx) {
        if (command >= kFirstLo4Bank && command < kFirstLo4Bank + kLo4BankCount) {
            // The command byte selects the bank: 0x31 sends the 32768 bytes from offset 32768.
            SendBlock(m_lo4.data() + (command - kFirstLo4Bank) * kBankSize, kBankSize);
        } else if (command == kErase) {
            m_erased = true;
            // The erase is carried out without an answer.
            std::fill(m_lo4.begin(), m_lo4.end(), std::uint8_t{0});
        }
        return;
    }
    switch (command) {
    case kMemoryInfo: {
        if (m_faults.noMemoryInfoBlock) {
            return;
        }
        // The defaults go out as 00 00 08 80 00 0F: start address and bank, then end address and
        // bank, high bytes first.
        std::uint8_t info[6];
        PutBe16(info, m_startAddress);
        info[2] = m_firstBank;
        PutBe16(info + 3, m_endAddress);
        info[5] = m_lastBank;
        SendBlock(info, sizeof info);
        return;
    }
    case kBlockTable: {
        // Unused entries stay zero. SetRange stores at most 16 lengths, so the loop cannot run
        // past the table.
        std::uint8_t table[2 * kTableEntries] = {};
        for (std::size_t i = 0; i < m_rangeBlocks.size(); ++i) {
            PutBe16(table + 2 * i, m_rangeBlocks[i]);
        }
        SendBlock(table, sizeof table);
        return;
    }
    case kTail:
        SendBlock(m_tail);
        return;
    case kFlightList: {
        // One block per record, each sent once the driver has taken the one before it.
        std::array<std::uint8_t, kRecordSize> end{};
        // Runs one step past the last record to send the end record, so an empty list still yields
        // one block.
        for (std::size_t i = 0; i <= m_records.size(); ++i) {
            const auto& r = i < m_records.size() ? m_records[i] : end;
            SendBlock(r.data(), r.size(), true);
            // A block is 96 bytes with its CRC, so a cut at 95 or less shortens it and nothing may
            // follow. A cut at 96 or more leaves it whole and the list goes on.
            if (m_faults.cutBlockAfter >= 0 &&
                static_cast<std::size_t>(m_faults.cutBlockAfter) <= kRecordSize) {
                break; // the recorder stopped in the middle of the list
            }
        }
        return;
    }
    case kIdentity: {
        if (m_identity.size() >= kIdentitySize) {
            SendBlock(reinterpret_cast<const std::uint8_t*>(m_identity.data()), kIdentitySize);
        } else {
            std::string text = m_identity;
            // This text bypasses SendBlock, so the cut has to be applied here as well.
            if (m_faults.cutBlockAfter >= 0) {
                text.resize(
                    std::min(text.size(), static_cast<std::size_t>(m_faults.cutBlockAfter)));
            }
            Emit(text);
        }
        return;
    }
    case kReadDeclaration:
        SendBlock(m_declaration);
        return;
    case kReadClass:
        SendBlock(m_classBlock);
        return;
    default:
        break;
    }
    if (command >= kFirstMemoryBlock && command < kFirstMemoryBlock + kTableEntries) {
        // The command's distance from 0xE6 is the block's index in the last accepted range; an
        // index beyond it gets no answer.
        const std::size_t n = command - kFirstMemoryBlock;
        if (n >= m_rangeBlocks.size()) {
            return;
        }
        // The block starts after the lengths of those before it: with a range from 0x40000, block
        // 2 starts at 0x42000. The sum may pass the ring's end, which RingByte wraps.
        std::uint32_t from = m_rangeFrom;
        for (std::size_t i = 0; i < n; ++i) {
            from += m_rangeBlocks[i];
        }
        std::vector<std::uint8_t> block(m_rangeBlocks[n]);
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = RingByte(static_cast<std::uint32_t>(from + i));
        }
        SendBlock(block);
    }
    // Anything else is not a command of this recorder: no answer.
}

// Prepares Feed to gather n bytes plus the CRC. A swallowed block is read in full but later
// dropped, which keeps the byte stream in step.
void LxEmulator::StartReceive(std::uint8_t command, std::size_t n, bool swallow) {
    m_state = State::Receive;
    m_rxCommand = command;
    m_rxExpected = n;
    m_rxSwallow = swallow;
    m_rx.clear();
    m_rx.reserve(n + 1);
    // The timeout counts from the command, so it also covers a block whose first byte never comes.
    m_rxTick = plat::TickCount();
}

void LxEmulator::FinishReceive() {
    m_state = State::Idle;
    std::vector<std::uint8_t> data = std::move(m_rx);
    // A moved-from vector has unspecified content, so it is emptied explicitly.
    m_rx.clear();
    // The check runs over data and CRC together, where a correct block gives 0. A block dropped
    // here changes no content, gets no ACK and is not counted.
    if (m_rxSwallow || m_faults.noWriteAck || Crc(data.data(), data.size()) != 0) {
        return;
    }
    // Leaves exactly the expected number of bytes, which SetRange needs to read its six.
    data.pop_back(); // the CRC
    switch (m_rxCommand) {
    case kWriteDeclaration:
        m_declaration = std::move(data);
        break;
    case kWriteClass:
        m_classBlock = std::move(data);
        break;
    case kWriteWaypoints:
        m_waypoints = std::move(data);
        break;
    case kSetRange:
        if (!SetRange(data.data())) {
            return; // a range outside the flight memory is not acknowledged
        }
        break;
    default:
        return;
    }
    ++m_writes;
    Emit(std::string(1, static_cast<char>(kAck)));
}

// Addresses low byte first, each with its bank; an end bank past the last one comes wrapped
// back into the ring, so an end before the start runs over the ring's end.
bool LxEmulator::SetRange(const std::uint8_t* request) {
    const std::uint32_t fromAddress = request[0] | (request[1] << 8);
    const std::uint32_t toAddress = request[3] | (request[4] << 8);
    const std::uint8_t fromBank = request[2], toBank = request[5];
    const auto inRing = [this](std::uint8_t bank) {
        return bank >= m_firstBank && bank <= m_lastBank;
    };
    // Rejecting before anything is stored leaves the previous range and its blocks in force.
    if (fromAddress >= kBankSize || toAddress >= kBankSize || !inRing(fromBank) ||
        !inRing(toBank)) {
        return false;
    }
    const std::uint32_t from = fromBank * kBankSize + fromAddress;
    std::uint32_t to = toBank * kBankSize + toAddress;
    // With banks 8 to 15, a range from 0x7F000 to 0x41000 gets 0x40000 added to its end. That
    // makes 0x81000, so 0x2000 bytes in two blocks. Equal ends give an empty range, which is still
    // acknowledged.
    if (to < from) {
        to += static_cast<std::uint32_t>(RingSize());
    }
    m_rangeFrom = from;
    m_rangeBlocks.clear();
    // Splits into 4096-byte blocks with a shorter last one: 0x2800 bytes give 4096, 4096 and 2048.
    // After 16 blocks it stops, so a longer range is cut to its first 65536 bytes.
    for (std::uint32_t at = from; at < to && m_rangeBlocks.size() < kTableEntries;
         at += kRangeBlockSize) {
        m_rangeBlocks.push_back(
            static_cast<std::uint16_t>(std::min<std::uint32_t>(kRangeBlockSize, to - at)));
    }
    return true;
}

void LxEmulator::SendBlock(const std::uint8_t* data, std::size_t n, bool paced) {
    std::string bytes(reinterpret_cast<const char*>(data), n);
    std::uint8_t crc = Crc(data, n);
    if (m_faults.badCrc) {
        // Adding 1 modulo 256 always gives a different value.
        crc = static_cast<std::uint8_t>(crc + 1);
    }
    bytes.push_back(static_cast<char>(crc));
    if (m_faults.cutBlockAfter >= 0) {
        // Cuts after the CRC is appended, so the limit counts it; a limit of 0 leaves nothing and
        // Emit then queues nothing.
        bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(m_faults.cutBlockAfter)));
    }
    Emit(std::move(bytes), paced);
}

// Keeps bytes in order of emission. They join the current output if nothing is pending and either
// pacing is off or that output is empty. Otherwise a paced block gets its own entry, and unpaced
// bytes join the last entry so they cannot overtake it.
void LxEmulator::Emit(std::string bytes, bool paced) {
    if (bytes.empty()) {
        return;
    }
    if (m_pending.empty() && (!paced || m_out.empty())) {
        m_out += bytes;
    } else if (paced) {
        m_pending.push_back(std::move(bytes));
    } else {
        m_pending.back() += bytes;
    }
}

std::string LxEmulator::TakeOutput(std::size_t max) {
    std::lock_guard<std::mutex> lock(m_mx);
    // The next paced block moves up only on a call that finds the current output empty, so one
    // call never returns bytes from two paced entries.
    if (m_out.empty() && !m_pending.empty()) {
        m_out = std::move(m_pending.front());
        m_pending.pop_front();
    }
    const std::size_t n = std::min(max, m_out.size());
    std::string out = m_out.substr(0, n);
    m_out.erase(0, n);
    return out;
}

// --- the memory ring ---

std::size_t LxEmulator::RingSize() const {
    // Both end banks count, so a single bank gives 32768 bytes.
    return (static_cast<std::size_t>(m_lastBank) - m_firstBank + 1) * kBankSize;
}

std::size_t LxEmulator::RingIndex(std::uint32_t linear) const {
    const std::int64_t offset =
        static_cast<std::int64_t>(linear) - static_cast<std::int64_t>(m_firstBank) * kBankSize;
    const std::int64_t size = static_cast<std::int64_t>(RingSize());
    // The remainder of a negative offset is negative in C++, so the size is added and the
    // remainder taken again. With banks 8 to 15, linear 0x3FFFF has offset -1 and maps to the last
    // byte, while 0x80000 maps to index 0.
    return static_cast<std::size_t>(((offset % size) + size) % size);
}

std::uint8_t LxEmulator::RingByte(std::uint32_t linear) const {
    return m_memory[RingIndex(linear)];
}

// The generator starts from a fixed seed, so each new emulator repeats the same noise. ACK values
// are drawn again, because one would look like a real answer to SYN.
std::uint8_t LxEmulator::Noise() {
    std::uint8_t b;
    do {
        m_seed = m_seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(m_seed >> 16);
    } while (b == kAck);
    return b;
}

} // namespace test
