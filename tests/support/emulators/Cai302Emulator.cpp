#include "support/emulators/Cai302Emulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kBreak = 0x03, kCr = 0x0D, kLf = 0x0A;
constexpr std::size_t kMaxLine = 256;
constexpr std::size_t kPilotDefaultSize = 50, kGliderDefaultSize = 36, kWaypointRecordSize = 38;
constexpr std::size_t kMinRecord = 6, kMaxRecord = 246 + 6; // R + 9 fits the length byte
constexpr std::size_t kDeclarationData = 321 - 5, kDeclarationCountAt = 6, kDeclarationPointsAt = 8,
                      kDeclarationPointSize = 20, kNameSize = 12,
                      kMaxDeclarationPoints =
                          (kDeclarationData - kDeclarationPointsAt) / kDeclarationPointSize;
constexpr int kDirectoryCommand = 196, kDirectoryBlocks = 8, kHeaderCommand = 64;
constexpr int kFirstPointNumber = 128, kEndDeclaration = 255;
constexpr std::uint32_t kLatitudeOffset = 90u * 600000u, kLongitudeOffset = 180u * 600000u;

constexpr const char kUploadAnswer[] = "\r\nUpload mode on\r\nUP>    ";
constexpr const char kDownloadAnswer[] = "\r\nDownload mode on\r\nDOWN>  ";
static_assert(sizeof kUploadAnswer - 1 == Cai302Emulator::kUploadAnswerSize);
static_assert(sizeof kDownloadAnswer - 1 == Cai302Emulator::kDownloadAnswerSize);

void PutBe16(Bytes& b, std::size_t at, unsigned v) {
    if (at + 2 <= b.size()) {
        b[at] = static_cast<std::uint8_t>(v >> 8);
        b[at + 1] = static_cast<std::uint8_t>(v);
    }
}

void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    PutBe16(b, at, v >> 16);
    PutBe16(b, at + 2, v & 0xFFFF);
}

void PutText(Bytes& b, std::size_t at, std::size_t size, const std::string& text, char pad) {
    for (std::size_t i = 0; i < size && at + i < b.size(); ++i) {
        b[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
    }
}

std::uint8_t Xor(const std::string& s) {
    std::uint8_t x = 0;
    for (char c : s) {
        x ^= static_cast<std::uint8_t>(c);
    }
    return x;
}

std::uint8_t Xor(const Bytes& b) {
    std::uint8_t x = 0;
    for (std::uint8_t c : b) {
        x ^= c;
    }
    return x;
}

std::uint16_t Sum16(const Bytes& b) {
    unsigned sum = 0;
    for (std::uint8_t c : b) {
        sum = (sum + c) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(sum);
}

// A whole field as an integer; nothing else in it.
bool ParseInt(std::string_view text, long& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        fields.push_back(text.substr(from, comma - from));
        if (comma == std::string_view::npos) {
            return fields;
        }
        from = comma + 1;
    }
}

// "DDMM.MMMMN" (degree digits 2) or "DDDMM.MMMME" (3) in raw units; false when malformed.
bool ParseCoordinate(std::string_view text, std::size_t degreeDigits, char positive, char negative,
                     std::uint32_t offset, std::uint32_t& raw) {
    if (text.size() != degreeDigits + 8 || text[degreeDigits + 2] != '.') {
        return false;
    }
    long degrees = 0, minutes = 0, fraction = 0;
    if (!ParseInt(text.substr(0, degreeDigits), degrees) ||
        !ParseInt(text.substr(degreeDigits, 2), minutes) ||
        !ParseInt(text.substr(degreeDigits + 3, 4), fraction) || minutes >= 60 || fraction < 0) {
        return false;
    }
    const char hemisphere = text.back();
    if (hemisphere != positive && hemisphere != negative) {
        return false;
    }
    const long units = degrees * 600000 + minutes * 10000 + fraction;
    if (units > static_cast<long>(offset)) {
        return false;
    }
    raw = hemisphere == positive ? offset + static_cast<std::uint32_t>(units)
                                 : offset - static_cast<std::uint32_t>(units);
    return true;
}

// The word a refusal may name: up to the first blank or comma.
std::string Word(const std::string& line) {
    return line.substr(0, line.find_first_of(" ,"));
}

} // namespace

const char Cai302Emulator::kPrompt[] = "\r\nCambridge CAI302\r\n> ";
static_assert(sizeof Cai302Emulator::kPrompt - 1 == Cai302Emulator::kPromptSize);

Cai302Emulator::Cai302Emulator() {
    m_pilot.assign(kPilotDefaultSize, 0);
    PutText(m_pilot, 0, 24, "Pilot", ' ');
    for (std::size_t i = 0; i < 6; ++i) {
        m_pilot[24 + i] = static_cast<std::uint8_t>(i + 1);
        PutBe16(m_pilot, 30 + 2 * i, static_cast<unsigned>(1000 + i));
    }
    m_pilot[42] = 7;
    m_pilot[43] = 8;
    PutBe16(m_pilot, 44, 1007);
    PutBe16(m_pilot, 46, 4242);
    PutBe16(m_pilot, 48, 1008);
    m_glider.assign(kGliderDefaultSize, 0);
    PutText(m_glider, 0, 12, "Discus", ' ');
    PutText(m_glider, 12, 12, "XY", ' ');
    m_glider[24] = 1;
    m_glider[25] = 2;
    m_glider[26] = 3;
    PutBe16(m_glider, 28, 110);
    PutBe16(m_glider, 30, 120);
    PutBe16(m_glider, 34, 130);
    m_declaration = DeclarationData({});
}

std::uint32_t Cai302Emulator::RawLatitude(double degrees) {
    return static_cast<std::uint32_t>(std::lround((degrees + 90.0) * 600000.0));
}

std::uint32_t Cai302Emulator::RawLongitude(double degrees) {
    return static_cast<std::uint32_t>(std::lround((degrees + 180.0) * 600000.0));
}

std::vector<std::uint8_t> Cai302Emulator::WaypointRecord(std::uint32_t latitude,
                                                         std::uint32_t longitude, int elevation,
                                                         const std::string& name,
                                                         const std::string& description) {
    Bytes r(kWaypointRecordSize, 0);
    PutBe32(r, 0, latitude);
    PutBe32(r, 4, longitude);
    PutBe16(r, 8, static_cast<unsigned>(elevation) & 0xFFFF);
    PutText(r, 14, kNameSize, name, ' ');
    PutText(r, 26, kNameSize, description, ' ');
    return r;
}

std::vector<std::uint8_t> Cai302Emulator::DeclarationData(const std::vector<RawPoint>& points) {
    Bytes d(kDeclarationData, 0);
    const std::size_t n = std::min(points.size(), kMaxDeclarationPoints);
    d[kDeclarationCountAt] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = kDeclarationPointsAt + i * kDeclarationPointSize;
        PutBe32(d, at, points[i].latitude);
        PutBe32(d, at + 4, points[i].longitude);
        PutText(d, at + 8, kNameSize, points[i].name, ' ');
    }
    return d;
}

int Cai302Emulator::BaudOfCode(int code) {
    static constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return code >= 4 && code <= 11 ? kBauds[code - 4] : 0;
}

std::vector<std::uint8_t> Cai302Emulator::GRecordSecurity(unsigned seed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    Bytes b;
    std::uint32_t x = seed | 1u;
    for (int line = 0; line < 3; ++line) {
        b.push_back('G');
        for (int i = 0; i < 64; ++i) {
            x = x * 1664525u + 1013904223u;
            b.push_back(static_cast<std::uint8_t>(kHex[x >> 28]));
        }
        b.push_back(kCr);
        b.push_back(kLf);
    }
    return b;
}

void Cai302Emulator::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_faults = faults;
    m_failBlocksLeft = faults.failBlockTimes;
}

void Cai302Emulator::SetIdentity(const std::string& nineChars) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_identity = nineChars;
}

void Cai302Emulator::AddFlight(const std::array<std::uint8_t, 3>& startDate,
                               const std::array<std::uint8_t, 3>& startTime,
                               const std::array<std::uint8_t, 3>& endDate,
                               const std::array<std::uint8_t, 3>& endTime, const std::string& pilot,
                               const std::string& igcText,
                               const std::vector<std::uint8_t>& security201, int blockSize) {
    Flight f;
    std::copy(startDate.begin(), startDate.end(), f.times.begin());
    std::copy(startTime.begin(), startTime.end(), f.times.begin() + 3);
    std::copy(endDate.begin(), endDate.end(), f.times.begin() + 6);
    std::copy(endTime.begin(), endTime.end(), f.times.begin() + 9);
    f.pilot = pilot;
    f.igc = igcText;
    f.security = security201;
    f.security.resize(kSecuritySize, 0);
    f.blockSize = std::clamp(blockSize, 1, 0xFFFF - 13);
    std::lock_guard<std::mutex> lock(m_mx);
    m_flights.push_back(std::move(f));
}

void Cai302Emulator::SetPilotRecord(std::vector<std::uint8_t> record) {
    record.resize(std::clamp(record.size(), kMinRecord, kMaxRecord), 0);
    std::lock_guard<std::mutex> lock(m_mx);
    m_pilot = std::move(record);
}

std::vector<std::uint8_t> Cai302Emulator::PilotRecord() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_pilot;
}

void Cai302Emulator::SetGliderRecord(std::vector<std::uint8_t> record) {
    record.resize(std::clamp(record.size(), kMinRecord, kMaxRecord), 0);
    std::lock_guard<std::mutex> lock(m_mx);
    m_glider = std::move(record);
}

std::vector<std::uint8_t> Cai302Emulator::GliderRecord() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_glider;
}

void Cai302Emulator::SetDeclarationBlock(const std::vector<std::uint8_t>& data) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_declaration = data;
    m_declaration.resize(kDeclarationData, 0);
}

std::vector<std::uint8_t> Cai302Emulator::DeclarationBlock() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_declaration;
}

std::vector<Cai302Emulator::DeclaredPoint> Cai302Emulator::DeclaredPoints() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_declared;
}

void Cai302Emulator::SetWaypointRecords(std::vector<std::vector<std::uint8_t>> records) {
    std::size_t size = kWaypointRecordSize;
    for (const Bytes& r : records) {
        size = std::max(size, r.size());
    }
    size = std::min(size, kMaxRecord);
    for (Bytes& r : records) {
        r.resize(size, 0);
    }
    std::lock_guard<std::mutex> lock(m_mx);
    m_waypoints = std::move(records);
}

std::vector<std::vector<std::uint8_t>> Cai302Emulator::WaypointRecords() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_waypoints;
}

std::vector<std::string> Cai302Emulator::Waypoints() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_waypointLines;
}

std::vector<std::string> Cai302Emulator::Commands() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_commands;
}

std::string Cai302Emulator::Received() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_received;
}

int Cai302Emulator::Baud() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_baud;
}

int Cai302Emulator::LineBaud() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_lineBaud;
}

void Cai302Emulator::SetLineBaud(int baud) {
    std::lock_guard<std::mutex> lock(m_mx);
    if (baud != m_lineBaud) {
        m_lineBaud = baud;
        m_out.clear(); // what was on its way is garbled by the change
    }
}

bool Cai302Emulator::Listening() const {
    return m_lineBaud == 0 || m_lineBaud == m_baud;
}

std::string Cai302Emulator::TakeOutput(std::size_t max) {
    std::lock_guard<std::mutex> lock(m_mx);
    if (!Listening()) {
        m_out.clear();
        return {};
    }
    std::string chunk = m_out.substr(0, max);
    m_out.erase(0, chunk.size());
    return chunk;
}

void Cai302Emulator::Feed(std::uint8_t byte) {
    std::lock_guard<std::mutex> lock(m_mx);
    if (!Listening()) {
        return;
    }
    m_received.push_back(static_cast<char>(byte));
    if (byte == kBreak) {
        m_line.clear();
        m_lineOverflow = false;
        m_mode = Mode::Prompt;
        if (!m_faults.refuse.count("\x03")) {
            SendRaw(kPrompt, false);
        }
        return;
    }
    if (byte == kCr) {
        const std::string line = m_line;
        const bool overflow = m_lineOverflow;
        m_line.clear();
        m_lineOverflow = false;
        if (!overflow) {
            Command(line);
        }
    } else if (byte != kLf) {
        if (m_line.size() < kMaxLine) {
            m_line.push_back(static_cast<char>(byte));
        } else {
            m_lineOverflow = true;
        }
    }
}

void Cai302Emulator::Command(const std::string& line) {
    m_commands.push_back(line);
    if (m_faults.refuse.count(line) || m_faults.refuse.count(Word(line))) {
        return;
    }
    if (line == "upl 1") {
        m_mode = Mode::Upload;
        SendRaw(kUploadAnswer, false);
    } else if (line == "dow 1") {
        m_mode = Mode::Download;
        m_pendingPoints.clear();
        m_pendingLines.clear();
        SendRaw(kDownloadAnswer, false);
    } else if (line.rfind("BAU ", 0) == 0) {
        long code = 0;
        if (ParseInt(std::string_view(line).substr(4), code) &&
            BaudOfCode(static_cast<int>(code)) != 0) {
            m_baud = BaudOfCode(static_cast<int>(code));
        }
    } else if (m_mode == Mode::Upload) {
        Read(line);
    } else if (m_mode == Mode::Download) {
        Write(line);
    }
}

bool Cai302Emulator::Read(const std::string& line) {
    long number = 0;
    if (line == "W") {
        Bytes data(kIdentitySize - 3, 0);
        PutText(data, 0, 15, "CAI302 Rev 2", ' ');
        PutText(data, 15, 9, m_identity, ' ');
        SendShort(line, data);
    } else if (line == "B N" || line == "B R") {
        SendDataBlock(line);
    } else if (line == "B S") {
        if (m_flight < 0) {
            return false;
        }
        Bytes data(kSecurityAnswerSize - 5, 0);
        PutBe16(data, 0, kSecuritySize);
        std::copy(m_flights[m_flight].security.begin(), m_flights[m_flight].security.end(),
                  data.begin() + 2);
        SendBlock(line, data);
    } else if (line.rfind("B ", 0) == 0 && ParseInt(std::string_view(line).substr(2), number)) {
        if (number >= kDirectoryCommand && number < kDirectoryCommand + kDirectoryBlocks) {
            SendBlock(line, DirectoryBlock(static_cast<int>(number) - kDirectoryCommand));
        } else if (number >= kHeaderCommand &&
                   number < kHeaderCommand + static_cast<long>(kMaxDirectoryFlights)) {
            const std::size_t index = static_cast<std::size_t>(number - kHeaderCommand);
            Bytes data(kHeaderSize - 5, 0);
            if (index < m_flights.size()) {
                const Flight& f = m_flights[index];
                const std::size_t blocks = f.igc.size() / f.blockSize + 1;
                data[0] = 'Y';
                PutBe16(data, 1, static_cast<unsigned>(f.blockSize));
                PutBe16(data, 3,
                        m_faults.claimBlockCount >= 0
                            ? static_cast<unsigned>(m_faults.claimBlockCount)
                            : static_cast<unsigned>(std::min<std::size_t>(blocks, 0xFFFF)));
                m_flight = static_cast<int>(index);
                m_nextBlock = 0;
                m_lastBlock = -1;
            } else {
                data[0] = 'N';
                m_flight = -1;
            }
            SendBlock(line, data);
        } else {
            return false;
        }
    } else if (line == "O") {
        Bytes data(8, 0);
        data[1] = static_cast<std::uint8_t>(m_pilot.size() - 6);
        SendShort(line, data);
    } else if (line == "O 128") {
        SendShort(line, m_pilot);
    } else if (line == "G") {
        Bytes data(7, 0);
        data[0] = static_cast<std::uint8_t>(m_glider.size() - 6);
        SendShort(line, data);
    } else if (line == "G 0") {
        SendShort(line, m_glider);
    } else if (line == "D") {
        SendBlock(line, m_declaration);
    } else if (line == "C") {
        Bytes data(9, 0);
        PutBe16(data, 0, static_cast<unsigned>(std::min<std::size_t>(m_waypoints.size(), 0xFFFF)));
        data[2] = static_cast<std::uint8_t>(
            (m_waypoints.empty() ? kWaypointRecordSize : m_waypoints.front().size()) - 6);
        SendShort(line, data);
    } else if (line.rfind("C ", 0) == 0 && ParseInt(std::string_view(line).substr(2), number) &&
               number >= 0 && static_cast<std::size_t>(number) < m_waypoints.size()) {
        SendShort(line, m_waypoints[static_cast<std::size_t>(number)]);
    } else {
        return false;
    }
    return true;
}

std::vector<std::uint8_t> Cai302Emulator::DirectoryBlock(int block) const {
    Bytes data(kDirectorySize - 5, 0);
    if (block == 0) {
        data[0] = static_cast<std::uint8_t>(m_faults.claimFlights >= 0
                                                ? m_faults.claimFlights
                                                : std::min<std::size_t>(m_flights.size(), 255));
    }
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t index = static_cast<std::size_t>(block) * 8 + k;
        if (index >= m_flights.size()) {
            break;
        }
        const Flight& f = m_flights[index];
        const std::size_t at = 1 + 36 * k;
        std::copy(f.times.begin(), f.times.end(), data.begin() + static_cast<long>(at));
        PutText(data, at + 12, 24, f.pilot, '\0');
    }
    return data;
}

void Cai302Emulator::SendDataBlock(const std::string& line) {
    if (m_flight < 0) {
        return;
    }
    if (line == "B N" || m_lastBlock < 0) {
        m_lastBlock = m_nextBlock++;
    }
    const Flight& f = m_flights[m_flight];
    const std::size_t size = static_cast<std::size_t>(f.blockSize);
    const std::size_t from = std::min(f.igc.size(), static_cast<std::size_t>(m_lastBlock) * size);
    const std::size_t n = std::min(size, f.igc.size() - from);
    Bytes data(size + 8, 0);
    PutBe16(data, 0,
            m_faults.claimDataCount >= 0 ? static_cast<unsigned>(m_faults.claimDataCount)
                                         : static_cast<unsigned>(n));
    std::copy_n(f.igc.begin() + static_cast<long>(from), n, data.begin() + 2);
    const bool bad = m_failBlocksLeft > 0;
    if (bad) {
        --m_failBlocksLeft;
    }
    SendBlock(line, data, bad);
}

bool Cai302Emulator::Write(const std::string& line) {
    const bool ok = line.rfind("O,", 0) == 0   ? WritePilot(line)
                    : line.rfind("G,", 0) == 0 ? WriteGlider(line)
                    : line.rfind("D,", 0) == 0 ? WriteDeclaration(line)
                    : line.rfind("c,", 0) == 0 ? WriteWaypoint(line)
                                               : false;
    if (ok) {
        SendShort(line, Bytes(kWriteAnswerSize - 3, 0));
    }
    return ok;
}

// "O," name(24) ",p1,...,p6,w1,...,w6,p7,p8,w7,w8,"
bool Cai302Emulator::WritePilot(const std::string& line) {
    constexpr std::size_t kName = 24;
    if (line.size() < 2 + kName + 1 || line[2 + kName] != ',') {
        return false;
    }
    const auto fields = Split(std::string_view(line).substr(2 + kName + 1));
    if (fields.size() != 17 || !fields[16].empty()) {
        return false;
    }
    long v[16];
    for (std::size_t i = 0; i < 16; ++i) {
        if (!ParseInt(fields[i], v[i])) {
            return false;
        }
    }
    PutText(m_pilot, 0, kName, line.substr(2, kName), ' ');
    for (std::size_t i = 0; i < 6; ++i) {
        if (24 + i < m_pilot.size()) {
            m_pilot[24 + i] = static_cast<std::uint8_t>(v[i]);
        }
        PutBe16(m_pilot, 30 + 2 * i, static_cast<unsigned>(v[6 + i]) & 0xFFFF);
    }
    const std::size_t byteAt[] = {42, 43};
    for (std::size_t i = 0; i < 2; ++i) {
        if (byteAt[i] < m_pilot.size()) {
            m_pilot[byteAt[i]] = static_cast<std::uint8_t>(v[12 + i]);
        }
    }
    PutBe16(m_pilot, 44, static_cast<unsigned>(v[14]) & 0xFFFF);
    PutBe16(m_pilot, 48, static_cast<unsigned>(v[15]) & 0xFFFF);
    return true;
}

// "G," type(12) "," id(12) ",g1,g2,g3,h1,h2,x,h3"
bool Cai302Emulator::WriteGlider(const std::string& line) {
    constexpr std::size_t kText = 12, kFirst = 2, kSecond = kFirst + kText + 1,
                          kRest = kSecond + kText + 1;
    if (line.size() < kRest || line[kSecond - 1] != ',' || line[kRest - 1] != ',') {
        return false;
    }
    const auto fields = Split(std::string_view(line).substr(kRest));
    long v[7];
    if (fields.size() != 7) {
        return false;
    }
    for (std::size_t i = 0; i < 7; ++i) {
        if (!ParseInt(fields[i], v[i])) {
            return false;
        }
    }
    PutText(m_glider, 0, kText, line.substr(kFirst, kText), ' ');
    PutText(m_glider, 12, kText, line.substr(kSecond, kText), ' ');
    for (std::size_t i = 0; i < 3; ++i) {
        if (24 + i < m_glider.size()) {
            m_glider[24 + i] = static_cast<std::uint8_t>(v[i]);
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        PutBe16(m_glider, 28 + 2 * i, static_cast<unsigned>(v[3 + i]) & 0xFFFF);
    }
    return true;
}

// "D,n,lat,lon,name(12)" with n = 128 + point index, or "D,255" to end.
bool Cai302Emulator::WriteDeclaration(const std::string& line) {
    if (line == "D,255") {
        m_declared.clear();
        std::vector<RawPoint> raw;
        for (const auto& [index, point] : m_pendingPoints) {
            RawPoint r{0, 0, point.name};
            ParseCoordinate(point.latitude, 2, 'N', 'S', kLatitudeOffset, r.latitude);
            ParseCoordinate(point.longitude, 3, 'E', 'W', kLongitudeOffset, r.longitude);
            raw.push_back(r);
            m_declared.push_back(point);
        }
        m_declaration = DeclarationData(raw);
        m_pendingPoints.clear();
        return true;
    }
    if (line.size() < kNameSize) {
        return false;
    }
    const auto fields = Split(std::string_view(line).substr(0, line.size() - kNameSize));
    long number = 0;
    std::uint32_t raw = 0;
    if (fields.size() != 5 || !fields[4].empty() || !ParseInt(fields[1], number) ||
        number < kFirstPointNumber || number >= kEndDeclaration ||
        !ParseCoordinate(fields[2], 2, 'N', 'S', kLatitudeOffset, raw) ||
        !ParseCoordinate(fields[3], 3, 'E', 'W', kLongitudeOffset, raw)) {
        return false;
    }
    m_pendingPoints[static_cast<int>(number - kFirstPointNumber)] = {
        std::string(fields[2]), std::string(fields[3]), line.substr(line.size() - kNameSize)};
    return true;
}

// "c,i,lat,lon,elev,a,b,name(12),description(12),~sum" or "c,-1" to end.
bool Cai302Emulator::WriteWaypoint(const std::string& line) {
    if (line == "c,-1") {
        m_waypointLines.clear();
        m_waypoints.clear();
        for (const auto& [index, text] : m_pendingLines) {
            const auto f = Split(text);
            Bytes r(kWaypointRecordSize, 0);
            std::uint32_t lat = 0, lon = 0;
            long elevation = 0, a = 0, b = 0;
            ParseCoordinate(f[2], 2, 'N', 'S', kLatitudeOffset, lat);
            ParseCoordinate(f[3], 3, 'E', 'W', kLongitudeOffset, lon);
            ParseInt(f[4], elevation);
            ParseInt(f[5], a);
            ParseInt(f[6], b);
            const std::size_t texts = text.rfind(",~") - 2 * kNameSize - 1;
            r = WaypointRecord(lat, lon, static_cast<int>(elevation), text.substr(texts, kNameSize),
                               text.substr(texts + kNameSize + 1, kNameSize));
            PutBe16(r, 10, static_cast<unsigned>(a) & 0xFFFF);
            r[12] = static_cast<std::uint8_t>(b);
            m_waypoints.push_back(std::move(r));
            m_waypointLines.push_back(text);
        }
        m_pendingLines.clear();
        return true;
    }
    const std::size_t tilde = line.rfind(",~");
    if (tilde == std::string::npos || tilde < 2 * kNameSize + 2) {
        return false;
    }
    long sum = 0, index = 0, number = 0;
    unsigned actual = 0;
    for (std::size_t i = 0; i < tilde; ++i) {
        actual += static_cast<unsigned char>(line[i]);
    }
    const std::size_t texts = tilde - 2 * kNameSize - 1;
    const auto fields = Split(std::string_view(line).substr(0, texts));
    std::uint32_t raw = 0;
    if (!ParseInt(std::string_view(line).substr(tilde + 2), sum) ||
        static_cast<unsigned long>(sum) != actual || line[texts + kNameSize] != ',' ||
        fields.size() != 8 || !fields[7].empty() || !ParseInt(fields[1], index) || index < 0 ||
        !ParseCoordinate(fields[2], 2, 'N', 'S', kLatitudeOffset, raw) ||
        !ParseCoordinate(fields[3], 3, 'E', 'W', kLongitudeOffset, raw) ||
        !ParseInt(fields[4], number) || !ParseInt(fields[5], number) ||
        !ParseInt(fields[6], number)) {
        return false;
    }
    m_pendingLines[static_cast<int>(index)] = line;
    return true;
}

void Cai302Emulator::SendRaw(std::string bytes, bool cuttable) {
    if (m_faults.silent) {
        return;
    }
    if (m_faults.garbage) {
        bytes = Noise(bytes.size());
    }
    if (cuttable && m_faults.cutAnswerAfter >= 0 &&
        bytes.size() > static_cast<std::size_t>(m_faults.cutAnswerAfter)) {
        bytes.resize(static_cast<std::size_t>(m_faults.cutAnswerAfter));
    }
    m_out += bytes;
}

void Cai302Emulator::SendShort(const std::string& line, const std::vector<std::uint8_t>& data) {
    std::string a(3, '\0');
    a[0] = static_cast<char>(data.size() + 3);
    a[1] = static_cast<char>(Xor(line) ^ (m_faults.badXor ? 0x5A : 0));
    a[2] = static_cast<char>(Xor(data) ^ (m_faults.badDataXor ? 0xA5 : 0));
    a.append(data.begin(), data.end());
    SendRaw(std::move(a), true);
}

void Cai302Emulator::SendBlock(const std::string& line, const std::vector<std::uint8_t>& data,
                               bool badSum) {
    const std::size_t length = data.size() + 5;
    const unsigned sum = Sum16(data) ^ (badSum || m_faults.badSum ? 0x0101u : 0u);
    std::string a(5, '\0');
    a[0] = static_cast<char>(length >> 8);
    a[1] = static_cast<char>(length);
    a[2] = static_cast<char>(Xor(line) ^ (m_faults.badXor ? 0x5A : 0));
    a[3] = static_cast<char>(sum >> 8);
    a[4] = static_cast<char>(sum);
    a.append(data.begin(), data.end());
    SendRaw(std::move(a), true);
}

std::string Cai302Emulator::Noise(std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) {
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 17;
        m_seed ^= m_seed << 5;
        c = static_cast<char>(m_seed >> 24);
    }
    return s;
}

} // namespace test
