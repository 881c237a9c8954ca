/*
 * Plays the recorder's end of a serial link in memory. Feed takes one byte at a time and hands it
 * to the text or the block-mode parser; answers pile up in m_out until TakeOutput removes them. A
 * finished text line goes to Line, which answers reads from the stored content and passes anything
 * it does not know to Write. "b N" copies a table into m_table and switches modes, after which
 * SendBlock cuts blocks from that copy. Setters, getters, Feed and TakeOutput lock m_mx; the
 * private methods run under that lock and must not take it again, as std::mutex is not recursive.
 */
#include "support/emulators/GpsNavEmulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace test {

namespace {

// One value, two roles: in text mode it is the break, in block mode it leads each pair, so the
// length query is 0x03 twice.
constexpr std::uint8_t kBreak = 0x03;
constexpr std::uint8_t kLengthQuery = 0x03, kNextBlock = 0x11, kRepeatBlock = 0x07,
                       kEndBlocks = 0x1B;
// A full circle is 2^24 units, about 46603.38 per degree, so the signed 24-bit range runs from
// -180 up to just below +180.
constexpr double kUnitsPerDegree = 16777216.0 / 360.0;

// Fills a fixed-width field: longer text is cut, shorter text is padded with blanks, and no
// terminator is written. Writing stops at the end of the buffer, so an offset beyond it changes
// nothing.
void PutText(std::vector<std::uint8_t>& at, std::size_t offset, const std::string& text,
             std::size_t width) {
    for (std::size_t i = 0; i < width && offset + i < at.size(); ++i) {
        at[offset + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    }
}

// Brings a buffer to exactly n bytes, so that later code can index fixed offsets without checking.
std::vector<std::uint8_t> Sized(std::vector<std::uint8_t> bytes, std::size_t n) {
    bytes.resize(n, 0);
    return bytes;
}

// A readable text of exactly n bytes: the recorder's chatter, whose content nobody checks.
std::string Chatter(const std::string& text, std::size_t n) {
    // The padding goes after the text: the 12 characters of "\r\nGPS-NAV\r\n>" get 10 blanks to
    // make 22, so '>' is not the last byte.
    std::string s = text.substr(0, n);
    s.resize(n, ' ');
    return s;
}

// Keeps empty fields, so n commas give n + 1 fields: "" gives one empty field and ",7" gives ""
// and "7". Write relies on this when it counts fields.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> fields(1);
    for (char c : s) {
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

// A whole non-negative decimal number, nothing else; -1 otherwise.
long Number(const std::string& s) {
    // At most nine digits, because 999999999 still fits a 32-bit long and strtol then cannot
    // overflow. Leading zeros are accepted.
    if (s.empty() || s.size() > 9 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::strtol(s.c_str(), nullptr, 10);
}

// The same with an optional minus sign; false when malformed.
bool SignedNumber(const std::string& s, long& value) {
    // The minus is taken off before Number sees the rest, so "--5" and "-" are refused. On failure
    // value is left at -1, not at its old content.
    const bool negative = !s.empty() && s[0] == '-';
    value = Number(negative ? s.substr(1) : s);
    if (value < 0) {
        return false;
    }
    value = negative ? -value : value;
    return true;
}

// "DDMM.mmmmN" (degreeDigits 2) or "DDDMM.mmmmE" (3) to degrees; false when malformed.
bool Coordinate(const std::string& s, int degreeDigits, char positive, char negative,
                double& degrees) {
    // Behind the degrees come two minute digits, the point, four decimals and the hemisphere
    // letter: 8 characters, hence 10 in all for a latitude and 11 for a longitude.
    const std::size_t n = static_cast<std::size_t>(degreeDigits) + 8;
    if (s.size() != n || s[static_cast<std::size_t>(degreeDigits) + 2] != '.') {
        return false;
    }
    const std::string d = s.substr(0, static_cast<std::size_t>(degreeDigits));
    const std::string m = s.substr(static_cast<std::size_t>(degreeDigits), 2);
    const std::string f = s.substr(static_cast<std::size_t>(degreeDigits) + 3, 4);
    const long dv = Number(d), mv = Number(m), fv = Number(f);
    const char h = s.back();
    if (dv < 0 || mv < 0 || mv >= 60 || fv < 0 || (h != positive && h != negative)) {
        return false;
    }
    // "4730.5000N" gives dv 47, mv 30, fv 5000: 47 + 30.5 / 60 = 47.50833 degrees.
    degrees = static_cast<double>(dv) + (static_cast<double>(mv) + fv / 10000.0) / 60.0;
    if (h == negative) {
        degrees = -degrees;
    }
    return true;
}

void PutCoordinate(std::vector<std::uint8_t>& r, std::size_t offset, double degrees) {
    // Stores a 24-bit two's complement number, high byte first: -90 degrees is -4194304 units,
    // masked to 0xC00000, so C0 00 00. The caller must provide three bytes from offset.
    const long v = std::lround(degrees * kUnitsPerDegree);
    const auto u = static_cast<std::uint32_t>(v) & 0xFFFFFFu;
    r[offset] = static_cast<std::uint8_t>(u >> 16);
    r[offset + 1] = static_cast<std::uint8_t>(u >> 8);
    r[offset + 2] = static_cast<std::uint8_t>(u);
}

double GetCoordinate(const std::vector<std::uint8_t>& r, std::size_t offset) {
    // Undoes PutCoordinate. Bit 23 is the sign, so 0xC00000 less 0x1000000 is -4194304, which is
    // -90 degrees again.
    std::int32_t v = r[offset] << 16 | r[offset + 1] << 8 | r[offset + 2];
    if (v & 0x800000) {
        v -= 0x1000000;
    }
    return v / kUnitsPerDegree;
}

// Degrees, minutes with the hemisphere in bit 7, hundredths of a minute.
void PutDeclared(std::uint8_t* at, double degrees) {
    const bool negative = degrees < 0;
    // Rounding once, in the smallest unit, lets a carry run through to the degrees; rounding the
    // parts separately could give 60 minutes. 47.50833 becomes 285050, which splits into 47
    // degrees, 30 minutes and 50 hundredths.
    long hundredths = std::lround(std::fabs(degrees) * 6000.0);
    at[0] = static_cast<std::uint8_t>(hundredths / 6000);
    hundredths %= 6000;
    // Minutes stay below 60, so bit 7 is free for the sign: 30 minutes south or west is 0x9E.
    at[1] = static_cast<std::uint8_t>(hundredths / 100 | (negative ? 0x80 : 0));
    at[2] = static_cast<std::uint8_t>(hundredths % 100);
}

// Reads the number where WaypointRecord puts it. A record too short to hold one counts as 0, which
// no lookup asks for, since both callers search for numbers from 1 up.
int RecordNumber(const std::vector<std::uint8_t>& r) {
    return r.size() >= 16 ? (r[14] << 8 | r[15]) : 0;
}

} // namespace

GpsNavEmulator::GpsNavEmulator()
    : m_configuration(kConfigurationSize, 0), m_version(kVersionSize, 0),
      m_declaration(kDeclarationSize, 0), m_dbName("EMULATED DATABASE"),
      m_recorderData(kRecorderDataSize, 0) {
    m_configuration[0] = 1; // km, m, m/s
    // 1234 is 0x04D2, stored high byte first as 04 D2.
    m_configuration[2] = 1234 >> 8;
    m_configuration[3] = 1234 & 0xFF;
    // The three names fill bytes 4 to 39 without a gap, the same 36 bytes that an "x," write
    // compares and replaces as one piece.
    PutText(m_configuration, 4, "EMULATED PILOT", 24);
    PutText(m_configuration, 28, "LS8", 9);
    PutText(m_configuration, 37, "EM", 3);
    m_configuration[41] = 100;
    m_configuration[42] = 0x12;
    m_configuration[43] = 0x34;
    m_configuration[44] = 5;  // 5 s
    m_configuration[45] = 48; // 120 s
    m_configuration[96] = 25; // hardware 2.25
    // The text has exactly 15 characters, which puts "V1.40" at byte 9; the remaining 17 bytes
    // stay zero.
    PutText(m_version, 0, "GPS-NAV  V1.40 ", 15);
}

// Empty input gives 0, and zero bytes do not change the result, so padding a payload leaves its
// XOR alone.
std::uint8_t GpsNavEmulator::Xor(const std::uint8_t* data, std::size_t n) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x = static_cast<std::uint8_t>(x ^ data[i]);
    }
    return x;
}

std::array<std::uint8_t, 2> GpsNavEmulator::BlockCheck(const std::uint8_t* data, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += data[i];
    }
    // Chosen so that the byte sum plus this 16-bit value is 0 modulo 0x10000: bytes FF 02 sum to
    // 0x0101, giving FE FF. The outer mask matters when the sum is 0, as 0x10000 would not fit in
    // two bytes.
    const unsigned check = (0x10000u - (sum & 0xFFFFu)) & 0xFFFFu;
    return {static_cast<std::uint8_t>(check >> 8), static_cast<std::uint8_t>(check)};
}

std::vector<std::uint8_t> GpsNavEmulator::WaypointRecord(double latitude, double longitude,
                                                         int elevation, int number, int flags,
                                                         const std::string& name,
                                                         const std::string& description) {
    // Numbers are stored high byte first, and bytes 6 to 11 stay zero. The elevation is signed: -5
    // is stored as FF FB.
    std::vector<std::uint8_t> r(42, 0);
    PutCoordinate(r, 0, latitude);
    PutCoordinate(r, 3, longitude);
    r[12] = static_cast<std::uint8_t>(elevation >> 8);
    r[13] = static_cast<std::uint8_t>(elevation);
    r[14] = static_cast<std::uint8_t>(number >> 8);
    r[15] = static_cast<std::uint8_t>(number);
    r[16] = static_cast<std::uint8_t>(flags >> 8);
    r[17] = static_cast<std::uint8_t>(flags);
    PutText(r, 18, name, 12);
    PutText(r, 30, description, 12);
    return r;
}

void GpsNavEmulator::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Framed counts badCheckFirst down in this copy, so the caller's struct keeps its value and
    // passing it again arms the fault anew.
    m_faults = faults;
}

void GpsNavEmulator::SetLineBaud(int baud) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Takes effect from the next byte fed; output already queued stays readable whatever the
    // speed.
    m_lineBaud = baud;
}

void GpsNavEmulator::SetSerial(std::uint16_t serial) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_configuration[2] = static_cast<std::uint8_t>(serial >> 8);
    m_configuration[3] = static_cast<std::uint8_t>(serial);
}

void GpsNavEmulator::SetConfiguration(std::vector<std::uint8_t> record100) {
    std::lock_guard<std::mutex> lock(m_mx);
    // The fixed size is what allows Write and SetSerial to index this record without a range
    // check.
    m_configuration = Sized(std::move(record100), kConfigurationSize);
}

std::vector<std::uint8_t> GpsNavEmulator::Configuration() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_configuration;
}

void GpsNavEmulator::SetVersion(std::vector<std::uint8_t> record32) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_version = Sized(std::move(record32), kVersionSize);
}

void GpsNavEmulator::SetDeclaration(std::vector<std::uint8_t> record69) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_declaration = Sized(std::move(record69), kDeclarationSize);
}

std::vector<std::uint8_t> GpsNavEmulator::Declaration() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_declaration;
}

void GpsNavEmulator::SetClock(std::array<std::uint8_t, 6> stamp) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Read when "D,j" is handled, so a declaration stored earlier keeps its old stamp.
    m_clock = stamp;
}

void GpsNavEmulator::SetWaypointDatabase(std::string name32,
                                         std::vector<std::vector<std::uint8_t>> records,
                                         int recordLength, int firstOffset) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_dbName = std::move(name32);
    // The 'c' answer has one byte each for the record length and the first offset, hence the limit
    // of 255. Records written later by "C,..." are brought to the same length.
    m_recordLength = std::clamp(recordLength, 0, 255);
    m_firstOffset = std::clamp(firstOffset, 0, 255);
    m_records.clear();
    for (auto& r : records) {
        m_records.push_back(Sized(std::move(r), static_cast<std::size_t>(m_recordLength)));
    }
}

std::vector<std::vector<std::uint8_t>> GpsNavEmulator::WaypointRecords() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_records;
}

std::string GpsNavEmulator::DatabaseName() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_dbName;
}

std::array<std::array<std::uint8_t, 9>, 10> GpsNavEmulator::TaskTable() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_tasks;
}

void GpsNavEmulator::SetTaskTable(const std::array<std::array<std::uint8_t, 9>, 10>& table) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_tasks = table;
}

void GpsNavEmulator::AddLog(std::vector<std::uint8_t> nibbleData,
                            std::vector<std::uint8_t> directoryRecord) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Both lists grow together and are erased together, so a log and its directory record share an
    // index.
    m_logs.push_back(std::move(nibbleData));
    m_directory.push_back(std::move(directoryRecord));
}

int GpsNavEmulator::LogCount() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return static_cast<int>(m_logs.size());
}

void GpsNavEmulator::SetRecorderData(std::vector<std::uint8_t> payload49) {
    std::lock_guard<std::mutex> lock(m_mx);
    m_recorderData = Sized(std::move(payload49), kRecorderDataSize);
}

std::vector<std::string> GpsNavEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_commands;
}

bool GpsNavEmulator::Cleared() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_cleared;
}

int GpsNavEmulator::LineBaud() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_lineBaud;
}

bool GpsNavEmulator::InBlockMode() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_blockMode;
}

int GpsNavEmulator::BlockSendings() const {
    std::lock_guard<std::mutex> lock(m_mx);
    return m_sendings;
}

bool GpsNavEmulator::LineSpeedOk() const {
    // The speed expected follows the current mode: once "b N" is accepted, bytes are ignored until
    // the line is told 57600, and after 0x03 0x1B until it is told 4800.
    return !m_faults.wrongBaudIgnored || m_lineBaud == 0 ||
           m_lineBaud == (m_blockMode ? kBlockBaud : kTextBaud);
}

void GpsNavEmulator::Emit(const std::string& bytes) {
    m_out += bytes;
}

void GpsNavEmulator::Feed(std::uint8_t byte) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Comes before the noise fault, so a silent recorder or one at the wrong speed gives no noise
    // either. A byte dropped here changes no parser state.
    if (m_faults.silent || !LineSpeedOk()) {
        return;
    }
    if (m_faults.garbage) {
        // A linear congruential generator with a fixed start, so a new emulator gives the same
        // noise each time. The byte is not parsed: no command is recorded and no mode changes.
        m_seed = m_seed * 1103515245u + 12345u;
        m_out.push_back(static_cast<char>(m_seed >> 16));
        return;
    }
    if (m_blockMode) {
        BlockByte(byte);
    } else {
        TextByte(byte);
    }
}

std::string GpsNavEmulator::TakeOutput(std::size_t max) {
    std::lock_guard<std::mutex> lock(m_mx);
    // Reading ends a run of breaks. Without this, a driver that sends a break and then waits for
    // the prompt before sending more would get nothing.
    FlushBreak();
    const std::size_t n = std::min(max, m_out.size());
    std::string out = m_out.substr(0, n);
    m_out.erase(0, n);
    return out;
}

// However many 0x03 the driver sends in one go, it reads one prompt.
void GpsNavEmulator::FlushBreak() {
    if (m_breakRun) {
        m_breakRun = false;
        Emit(Chatter("\r\nGPS-NAV\r\n>", 22));
    }
}

void GpsNavEmulator::TextByte(std::uint8_t byte) {
    if (byte == kBreak) {
        // The prompt is put off until the run is known to be over, either at the next other byte
        // or at a read.
        m_breakRun = true;
        m_line.clear();
        return;
    }
    // Done before the byte is handled, so the prompt stands ahead of any answer to the line it
    // belongs to. Even a line feed, otherwise dropped, ends the run.
    FlushBreak();
    if (byte == '\r') {
        std::string line;
        // Empties m_line before the command runs, so the next line starts fresh whatever mode the
        // command leaves behind.
        line.swap(m_line);
        Line(line);
    } else if (byte >= 0x20 && m_line.size() < 512) { // line noise and LF are no text
        m_line.push_back(static_cast<char>(byte));
    }
}

void GpsNavEmulator::Framed(const std::string& command, std::vector<std::uint8_t> payload,
                            std::size_t length) {
    // Three bytes go to the header, so length must be at least 3. The answer 'c' passes 4 bytes
    // with length 13 and gets 6 zeros; a payload that is too long would be cut, which is why the
    // XOR is taken afterwards.
    payload.resize(length - 3, 0);
    std::vector<std::uint8_t> frame = {
        static_cast<std::uint8_t>(length),
        Xor(reinterpret_cast<const std::uint8_t*>(command.data()), command.size()),
        Xor(payload.data(), payload.size())};
    // The count falls with each framed answer in text or block mode, so a driver that asks again
    // gets a right answer once it reaches 0. Flipping bits of byte 2 always makes it wrong while
    // the payload stays correct.
    if (m_faults.badCheck || m_faults.badCheckFirst > 0) {
        m_faults.badCheckFirst = std::max(0, m_faults.badCheckFirst - 1);
        frame[2] ^= 0x5A;
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    Emit(frame);
}

void GpsNavEmulator::Line(const std::string& line) {
    if (line.empty()) {
        return;
    }
    // Recorded before it is judged, so refused, malformed and unknown commands also appear in
    // Commands().
    m_commands.push_back(line);
    if (line == "upl 1") {
        Emit(Chatter("\r\nUPLOAD MODE\r\n>", 25));
    } else if (line == "dow 1") {
        Emit(Chatter("\r\nDOWNLOAD MODE\r\n>", 27));
    } else if (line == "bau 6") {
        Emit(Chatter("\r\nNMEA OUTPUT 4800 BAUD\r\n>", 50));
    } else if (line == "cle poi") {
        // Only the records go: the database name, record length, first offset, tasks and
        // declaration stay as they were.
        m_records.clear();
        m_cleared = true;
    } else if (line.size() == 1) {
        // Setting bit 5 turns a capital into its small letter for the comparison. The frame still
        // uses the line as sent, so byte 1 is 0x43 for 'C' and 0x63 for 'c'. One-character lines
        // end in this branch, so a lone "Y" cannot blank the database name.
        const char c = static_cast<char>(line[0] | 0x20);
        if (c == 'c') {
            const auto count = static_cast<unsigned>(m_records.size());
            Framed(line,
                   {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count),
                    static_cast<std::uint8_t>(m_recordLength),
                    static_cast<std::uint8_t>(m_firstOffset)},
                   13);
        } else if (c == 'd') {
            Framed(line, m_declaration, 78);
        } else if (c == 't') {
            std::vector<std::uint8_t> payload;
            // Ten rows of nine bytes make 90; Framed adds six zeros to reach the 96 that an answer
            // of 99 bytes carries.
            for (const auto& row : m_tasks) {
                payload.insert(payload.end(), row.begin(), row.end());
            }
            Framed(line, payload, 99);
        } else if (c == 'w') {
            Framed(line, m_version, 41);
        } else if (c == 'x') {
            Framed(line, m_configuration, 109);
        } else if (line == "b") {
            Emit(Directory());
        }
    } else if (line == "b 129") {
        // Built the same way as for "b", so the length and XOR announced here match what "b" then
        // sends as long as no log is added or erased in between.
        const std::vector<std::uint8_t> dir = Directory();
        Framed(line,
               {static_cast<std::uint8_t>(dir.size() >> 8), static_cast<std::uint8_t>(dir.size()),
                Xor(dir.data(), dir.size())},
               22);
    } else if (line == "b 128") {
        Framed(line, m_recorderData, 52);
    } else if (line.rfind("b ", 0) == 0) {
        // "b 129" and "b 128" must be tested before this general form, or they would be looked up
        // as table numbers. A missing or malformed number gives -1 and is refused like an unknown
        // table.
        const long table = Number(line.substr(2));
        if (table < 0 || m_faults.refuseTables.count(static_cast<int>(table)) ||
            !HasTable(static_cast<int>(table))) {
            Emit(std::string("?\r\n"));
        } else {
            BlockMode(static_cast<int>(table));
        }
    } else if (Write(line)) {
        // Four zeros follow the two letters, and byte 2 is 0x4F ^ 0x4B = 0x04. Byte 1 covers the
        // whole command line, not just its first letter.
        Framed(line, {'O', 'K'}, 9);
    }
}

// Stores what a write command carries; false (nothing stored) when it is malformed.
bool GpsNavEmulator::Write(const std::string& line) {
    const std::vector<std::string> f = Split(line);
    if (line[0] == 'Y') {
        // Everything behind the letter is the name, commas included, and no check is made, so this
        // write cannot be malformed.
        m_dbName = line.substr(1, 32);
        return true;
    }
    // At least eight fields rather than exactly eight, because commas in the name or description
    // split into more. The test of f[0] demands a comma right behind the letter.
    if (line[0] == 'C' && f.size() >= 8 && f[0] == "C") {
        double lat = 0, lon = 0;
        long elevation = 0;
        const long number = Number(f[1]), flags = Number(f[6]);
        // the name and description are the rest of the line, commas and all
        std::size_t at = 0;
        // Steps past the seventh comma. Eight or more fields guarantee that many commas, so find
        // cannot fail here.
        for (int commas = 0; commas < 7; ++commas) {
            at = line.find(',', at) + 1;
        }
        const std::string text = line.substr(at);
        // Number 0 is refused because a task slot of 0 means no point; the other limits are what
        // two bytes can hold, signed for the elevation.
        if (number < 1 || number > 0xFFFF || !SignedNumber(f[4], elevation) ||
            elevation < -0x8000 || elevation > 0x7FFF || flags < 0 || flags > 0xFFFF ||
            !Coordinate(f[2], 2, 'N', 'S', lat) || !Coordinate(f[3], 3, 'E', 'W', lon) ||
            text.size() != 24) {
            return false;
        }
        auto record =
            Sized(WaypointRecord(lat, lon, static_cast<int>(elevation), static_cast<int>(number),
                                 static_cast<int>(flags), text.substr(0, 12), text.substr(12)),
                  static_cast<std::size_t>(m_recordLength));
        // A record with the same number is replaced in place, which keeps its position in the
        // table; a new number goes to the end.
        auto same = std::find_if(m_records.begin(), m_records.end(),
                                 [&](const auto& r) { return RecordNumber(r) == number; });
        if (same != m_records.end()) {
            *same = std::move(record);
        } else {
            m_records.push_back(std::move(record));
        }
        return true;
    }
    if (line[0] == 'T' && f.size() == 11 && f[0] == "T") {
        const long row = Number(f[1]);
        // Collected in a local row first, so one bad number leaves the stored task untouched. Each
        // number has a single byte, so a task can refer to waypoints up to 255.
        std::array<std::uint8_t, 9> numbers{};
        for (std::size_t i = 0; i < 9; ++i) {
            const long n = Number(f[i + 2]);
            if (n < 0 || n > 255) {
                return false;
            }
            numbers[i] = static_cast<std::uint8_t>(n);
        }
        if (row < 0 || row > 9) {
            return false;
        }
        m_tasks[static_cast<std::size_t>(row)] = numbers;
        return true;
    }
    if (line[0] == 'D' && f.size() == 2 && f[0] == "D") {
        const long row = Number(f[1]);
        if (row < 0 || row > 9) {
            return false;
        }
        // 6 stamp bytes and nine points of 7 bytes make the 69 of the record. Point i starts at 6
        // + 7 * i: its number, three latitude bytes, three longitude bytes.
        std::vector<std::uint8_t> d(kDeclarationSize, 0);
        std::copy(m_clock.begin(), m_clock.end(), d.begin());
        for (std::size_t i = 0; i < 9; ++i) {
            const std::uint8_t n = m_tasks[static_cast<std::size_t>(row)][i];
            std::uint8_t* point = d.data() + 6 + 7 * i;
            // An unused slot or a number without a record keeps its number and zero coordinates;
            // the declaration is still accepted. A record found here has at least 16 bytes, so
            // both coordinates can be read.
            const std::vector<std::uint8_t>* r = n ? RecordByNumber(n) : nullptr;
            point[0] = n;
            if (r) {
                PutDeclared(point + 1, GetCoordinate(*r, 0));
                PutDeclared(point + 4, GetCoordinate(*r, 3));
            }
        }
        // The coordinates are copied, so later changes to the waypoints or the task do not reach
        // this declaration.
        m_declaration = d;
        return true;
    }
    // The names are taken by position, not by comma: units at character 2, names at 4 to 39, and
    // the tail from 40. They may therefore contain commas, but must be padded to 36 characters.
    if (line.rfind("x,", 0) == 0 && line.size() > 40 && line[3] == ',') {
        const long units = Number(line.substr(2, 1));
        const std::string names = line.substr(4, 36);
        // The tail begins with its own comma, so ",100,18,52,1328" gives five fields, the first of
        // them empty.
        const std::vector<std::string> tail = Split(line.substr(40));
        if (units < 0 || tail.size() != 5 || !tail[0].empty()) {
            return false;
        }
        const long datum = Number(tail[1]), b42 = Number(tail[2]), b43 = Number(tail[3]),
                   coded = Number(tail[4]);
        if (datum < 0 || datum > 255 || b42 < 0 || b42 > 255 || b43 < 0 || b43 > 255 || coded < 0 ||
            coded > 0xFFFF) {
            return false;
        }
        // Must come before the names are overwritten, or no change could be seen. All 36 bytes
        // count, padding included, so zeros in place of blanks are a change too.
        if (!std::equal(names.begin(), names.end(), m_configuration.begin() + 4)) {
            // the recorder erases its logs when the pilot, glider or competition id change
            m_logs.clear();
            m_directory.clear();
        }
        m_configuration[0] = static_cast<std::uint8_t>(units);
        PutText(m_configuration, 4, names, 36);
        m_configuration[41] = static_cast<std::uint8_t>(datum);
        m_configuration[42] = static_cast<std::uint8_t>(b42);
        m_configuration[43] = static_cast<std::uint8_t>(b43);
        // 1328 is 0x0530, stored as 5 and 48, the interval bytes the constructor sets.
        m_configuration[44] = static_cast<std::uint8_t>(coded >> 8);
        m_configuration[45] = static_cast<std::uint8_t>(coded);
        return true;
    }
    return false;
}

// Gives the first match, or null. The pointer leads into m_records, so use it under the lock and
// before the records change.
const std::vector<std::uint8_t>* GpsNavEmulator::RecordByNumber(int number) const {
    for (const auto& r : m_records) {
        if (RecordNumber(r) == number) {
            return &r;
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> GpsNavEmulator::Directory() const {
    std::vector<std::uint8_t> dir;
    for (const auto& r : m_directory) {
        dir.insert(dir.end(), r.begin(), r.end());
    }
    // Two bytes announce the length in the "b 129" answer, so anything longer could not be
    // described.
    if (dir.size() > 0xFFFF) {
        dir.resize(0xFFFF);
    }
    return dir;
}

bool GpsNavEmulator::HasTable(int table) const {
    // A log with no data still counts as present: its table opens with length 0.
    return table == kWaypointTable || (table >= 1 && table <= static_cast<int>(m_logs.size()));
}

std::vector<std::uint8_t> GpsNavEmulator::Table(int table) const {
    if (table >= 1 && table <= static_cast<int>(m_logs.size())) {
        return m_logs[static_cast<std::size_t>(table - 1)];
    }
    if (table != kWaypointTable) {
        return {};
    }
    // At least 32 bytes at first, so that the whole name can be written; the resize then sets the
    // true start of the records. An offset of 40 leaves 8 zeros behind the name, one of 20 cuts
    // the name.
    std::vector<std::uint8_t> t(std::max<std::size_t>(32, static_cast<std::size_t>(m_firstOffset)),
                                0);
    PutText(t, 0, m_dbName, 32);
    t.resize(static_cast<std::size_t>(m_firstOffset));
    for (const auto& r : m_records) {
        t.insert(t.end(), r.begin(), r.end());
    }
    return t;
}

void GpsNavEmulator::BlockMode(int table) {
    Emit(std::string("\x06", 1)); // less than the refusal's three bytes
    // A copy, so setters called during the transfer do not alter what is being sent. It is capped
    // at 0xFFFFFF because the length answer has three bytes.
    m_table = Table(table);
    if (m_table.size() > 0xFFFFFF) {
        m_table.resize(0xFFFFFF);
    }
    m_blockMode = true;
    // Clears what an earlier transfer left, since leaving block mode does not reset the position.
    m_escape = false;
    m_blockPos = 0;
    m_blockLen = 0;
    m_blockSent = false;
}

void GpsNavEmulator::BlockByte(std::uint8_t byte) {
    if (!m_escape) {
        // Outside a pair any byte but 0x03 is dropped, so stray bytes do not shift the pairing.
        // Whatever the second byte is, the pair ends with it.
        m_escape = byte == kBreak;
        return;
    }
    m_escape = false;
    switch (byte) {
    case kLengthQuery: {
        const auto n = static_cast<std::uint32_t>(m_table.size());
        const char command[] = {kBreak, kLengthQuery};
        // The array has no terminating zero, so its length is given.
        Framed(std::string(command, 2),
               {static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                static_cast<std::uint8_t>(n)},
               6);
        m_blockPos = 0;
        m_blockLen = 0;
        m_blockSent = false;
        break;
    }
    case kNextBlock:
        // With 2500 bytes the blocks start at 0, 1024 and 2048, the last being 452 long; 2048 +
        // 452 reaches the end, so a further request sends nothing and the position stays.
        if (m_blockSent && m_blockPos + m_blockLen >= m_table.size()) {
            break; // past the end: nothing, and a repeat still gives the last block
        }
        // The position moves when the next block is asked for, not when one is sent, which is what
        // lets a repeat find the same block. Clearing the flag makes the new block count as a
        // first sending.
        if (m_blockSent) {
            m_blockPos += m_blockLen;
            m_blockSent = false;
        }
        SendBlock();
        break;
    case kRepeatBlock:
        // Asked before any block went out, this sends the first one, and the next 0x11 then moves
        // on to the second.
        SendBlock();
        break;
    case kEndBlocks:
        m_blockMode = false;
        m_table.clear();
        break;
    default:
        break;
    }
}

void GpsNavEmulator::SendBlock() {
    // The position moves on only while data remains beyond the current block, so this subtraction
    // cannot wrap. An empty table gives length 0: nothing is sent and nothing counted.
    m_blockLen = std::min(m_table.size() - m_blockPos, kBlockSize);
    if (m_blockLen == 0) {
        return;
    }
    std::vector<std::uint8_t> block(m_table.begin() + static_cast<std::ptrdiff_t>(m_blockPos),
                                    m_table.begin() +
                                        static_cast<std::ptrdiff_t>(m_blockPos + m_blockLen));
    const auto check = BlockCheck(block.data(), block.size());
    block.insert(block.end(), check.begin(), check.end());
    // m_blockSent still tells whether this block went out before, so it must be set further down;
    // a repeat then carries the right sum. Only the low check byte is altered, the data stays
    // correct.
    if (m_faults.badBlockSumAlways || (m_faults.badBlockSum && !m_blockSent)) {
        block.back() ^= 0x01;
    }
    // Applied last, so the limit counts the check bytes: a full block is 1026 bytes, and 1024
    // removes just its sum. A negative value turns the cut off.
    if (m_faults.cutBlockAfter >= 0 &&
        block.size() > static_cast<std::size_t>(m_faults.cutBlockAfter)) {
        block.resize(static_cast<std::size_t>(m_faults.cutBlockAfter));
    }
    m_blockSent = true;
    // Counts damaged and cut sendings as well, even one cut to nothing.
    ++m_sendings;
    Emit(block);
}

} // namespace test
