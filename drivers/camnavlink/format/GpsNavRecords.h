#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The Cambridge GPS-NAV's own records and command texts as pure conversions (no port): the
// checks of its framed answers and binary blocks, the configuration record and its write
// command, waypoint records and the waypoint database, the task table, the declaration record,
// and the texts exchanged with the host. Texts are narrow (the system code page), as the
// driver interface carries them.
namespace camnav {

// ---------------------------------------------------------------------------------------------
// Answer frames and blocks

// Answer lengths of the text interface (frame included).
inline constexpr std::size_t kBreakAnswer = 22;
inline constexpr std::size_t kUploadAnswer = 25;
inline constexpr std::size_t kDownloadAnswer = 27;
inline constexpr std::size_t kTextCommandAnswer = 9;
inline constexpr std::size_t kBlockModeAnswer = 3;
inline constexpr std::size_t kLengthAnswer = 6;
inline constexpr std::size_t kDirectoryLengthAnswer = 22;
inline constexpr std::size_t kRecorderDataAnswer = 52;
inline constexpr std::size_t kBaudAnswer = 50;
inline constexpr std::size_t kFramePayload = 3; // payload starts after length and two XORs
inline constexpr std::size_t kMaxBlock = 1024;  // data bytes of one binary block

// The answer length of a single-letter read ('c', 'd', 't', 'w', 'x', upper case alike); 0
// for any other letter.
std::size_t SingleLetterAnswerLength(char letter);

// The XOR of a command's characters, without its final CR (or CR LF): the check an answer
// carries in its byte 1. A single-letter read is checked against the letter alone.
std::uint8_t CommandXor(std::string_view command);

// The XOR of bytes.
std::uint8_t XorBytes(std::span<const std::uint8_t> bytes);

// Whether an answer frame passes its checks: at least 3 bytes, byte 1 equal to commandXor and
// byte 2 equal to the XOR of bytes 3 to the end of the span (the bytes read).
bool GpsNavAnswerOk(std::span<const std::uint8_t> answer, std::uint8_t commandXor);

// The big-endian 24-bit length of a length-query answer (bytes 3-5); the caller has checked
// the frame. 0 when the span is shorter than 6 bytes.
std::uint32_t LengthFromAnswer(std::span<const std::uint8_t> answer);

// The two check bytes of a block: the two's complement of the 16-bit sum of its bytes, high
// byte first.
std::array<std::uint8_t, 2> GpsNavBlockSum(std::span<const std::uint8_t> data);

// A block of n data bytes followed by its two check bytes (blockWithSum holds n + 2 bytes):
// good when the data's byte sum plus s1 * 256 + s2 is 0 modulo 65536. False for fewer than 2
// bytes.
bool GpsNavBlockSumOk(std::span<const std::uint8_t> blockWithSum);

// The sizes of the blocks a table of `total` bytes is read as (1024 each, the rest last).
std::vector<std::size_t> BlockSizes(std::size_t total);

// ---------------------------------------------------------------------------------------------
// Serial number

// "C000" with the serial number in base 36 (upper case) over its last characters,
// right-aligned: 1234 gives "C0YA", 65535 "C1EKF".
std::string GpsNavSerialText(std::uint16_t serial);

// The text with only the characters 0-9, A-Z and a-z kept (a device identity inside a file
// name).
std::string IdentityChars(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Configuration record (payload of the 'x' read)

inline constexpr std::size_t kConfigRecordSize = 100; // as the log image holds it
inline constexpr std::size_t kConfigMinSize = 97;     // the bytes ParseConfiguration reads

struct CGpsNavConfig {
    int units = 1; // 0 nmi,ft,kt; 1 km,m,m/s; 2 km,ft,kt; 3 mi,ft,kt
    std::uint16_t serial = 0;
    std::string pilot;         // 24 characters as stored (blank-padded)
    std::string gliderType;    // 9
    std::string competitionId; // 3
    int datum = 0;
    std::uint8_t setting42 = 0; // written back unchanged
    std::uint8_t setting43 = 0;
    int interval44 = 0; // seconds (decoded)
    int interval45 = 0;
    int hardwareValue = 0; // version = value * 0.01 + 2.0
};

// Unpacks the record. False (config unchanged) when fewer than kConfigMinSize bytes are given.
// Text fields end at their first 0 byte.
[[nodiscard]] bool ParseConfiguration(std::span<const std::uint8_t> payload, CGpsNavConfig& config);

// Packs a 100-byte record (what ParseConfiguration reads back; the emulator and the tests'
// images start from it).
std::vector<std::uint8_t> PackConfiguration(const CGpsNavConfig& config);

// An interval code as seconds: c up to 30 is c, up to 60 (c - 24) * 5, above (c - 54) * 30.
int DecodeInterval(int code);
// Seconds as an interval code: v below 31 is v, up to 180 (v + 120) / 5, above
// (v + 1620) / 30; negative values give 0 and codes are limited to 255 (6030 s).
int EncodeInterval(int seconds);

// The write command: "x," units digit "," pilot (24, blank-padded) glider type (9)
// competition id (3) "," datum (3 digits) "," byte 42 "," byte 43 "," coded intervals "\r",
// the coded intervals being code(interval 45) + 256 * code(interval 44). Control characters in
// the texts become blanks.
std::string PackConfigurationCommand(const CGpsNavConfig& config);

// Text field helpers.
std::string TrimBlanks(std::string_view text); // leading and trailing blanks removed
std::string TrimTrailingBlanks(std::string_view text);
// Pilot name as the declaration text shows it: trimmed, double blanks made single (twice).
std::string NormalizePilot(std::string_view pilot);

// Whether a declaration's identity differs from the recorder's (compared without regard to
// case against the trimmed configuration fields). Empty declaration fields are not compared:
// they would not be written, so they must not cause the erase question.
bool IdentityDiffers(const CGpsNavConfig& config, std::string_view pilot, std::string_view glider,
                     std::string_view competitionId);
// Copies the non-empty fields (pilot up to 24, glider type up to 9, competition id up to 3
// characters) into the configuration.
void ApplyIdentity(CGpsNavConfig& config, std::string_view pilot, std::string_view glider,
                   std::string_view competitionId);

// ---------------------------------------------------------------------------------------------
// Waypoint database (block table 130) and records

inline constexpr int kMaxRecorderWaypoints = 256;
inline constexpr std::size_t kWaypointRecordMin = 42; // the bytes DecodeWaypointRecord reads
inline constexpr std::size_t kDatabaseNameSize = 32;

// Waypoint attribute flags (bits of the record's flag word).
enum WaypointFlag : std::uint16_t {
    kFlagT = 1u << 0,
    kFlagA = 1u << 1,
    kFlagM = 1u << 2,
    kFlagL = 1u << 3,
    kFlagS = 1u << 4,
    kFlagF = 1u << 5,
    kFlagH = 1u << 6,
    kFlagE = 1u << 7,
    kFlagW = 1u << 9,
    kFlagR = 1u << 10,
};

// The 'c' read: waypoint count, record length and first-record offset.
struct CGpsNavDbInfo {
    int count = 0;
    int recordLength = 0;
    int firstOffset = 0;
};
// Unpacks the 'c' payload (4 bytes at least); false otherwise.
[[nodiscard]] bool ParseDatabaseInfo(std::span<const std::uint8_t> payload, CGpsNavDbInfo& info);

struct CGpsNavWaypoint {
    double lat = 0.0; // degrees
    double lon = 0.0;
    int elevation = 0; // m (signed 16 bits)
    int number = 0;
    std::uint16_t flags = 0;
    std::string name;        // up to 12 characters, to the first 0 byte
    std::string description; // up to 12
};

// 24-bit two's complement coordinates in units of 360 / 2^24 degree.
double DecodeCoord24(const std::uint8_t* bytes);
// Rounded to the nearest unit; degrees are wrapped into [-180, 180).
void EncodeCoord24(double degrees, std::uint8_t* out);

// Decodes a record; false when fewer than 42 bytes are given.
[[nodiscard]] bool DecodeWaypointRecord(std::span<const std::uint8_t> record, CGpsNavWaypoint& wp);
// A record of `length` bytes (at least 42; bytes 6-11 and from 42 on are 0); names and
// descriptions are blank-padded to 12.
std::vector<std::uint8_t> EncodeWaypointRecord(const CGpsNavWaypoint& wp, std::size_t length = 42);

// zmp style from flags: A gives 3, else L 4, else 1.
int StyleFromFlags(std::uint16_t flags);
// Flags from a zmp style: 3, 5 and 6 give T A L (11), 4 gives T L (9), any other T (1).
std::uint16_t FlagsFromStyle(int style);

struct CGpsNavDatabase {
    std::string name; // the 32-byte name, to its first 0 byte
    std::vector<CGpsNavWaypoint> waypoints;
};

enum class DbResult {
    Ok,
    TooMany, // more than 256 waypoints (the driver's -19)
    Short,   // the table or the record layout does not hold the records it announces
};
// Decodes the table: the name and info.count records of info.recordLength bytes from
// info.firstOffset. Record length below 42, or a table shorter than firstOffset + count x
// length (or 32 for the name), gives Short; a count above 256 TooMany; db is cleared first.
DbResult DecodeWaypointDatabase(std::span<const std::uint8_t> table, const CGpsNavDbInfo& info,
                                CGpsNavDatabase& db);

// The waypoint whose record number is `number`; null when none.
const CGpsNavWaypoint* FindByNumber(const std::vector<CGpsNavWaypoint>& list, int number);
// The number of the waypoint whose name (trailing blanks removed) equals `name` and whose
// latitude and longitude each differ by less than 0.001 degree; -1 when none.
int FindDeclarationWaypoint(const std::vector<CGpsNavWaypoint>& list, std::string_view name,
                            double lat, double lon);

// ---------------------------------------------------------------------------------------------
// Task table ('t' read)

inline constexpr int kTaskRows = 10;
inline constexpr int kTaskPointsPerRow = 9;
using TaskTable = std::array<std::array<std::uint8_t, 10>, kTaskRows>; // 10 x 10, column 9 is 0

// Unpacks 10 rows of 9 bytes; false (table cleared) when fewer than 90 bytes are given.
[[nodiscard]] bool ParseTaskTable(std::span<const std::uint8_t> payload, TaskTable& table);
// The 90 bytes of a table.
std::vector<std::uint8_t> PackTaskTable(const TaskTable& table);

// ---------------------------------------------------------------------------------------------
// Declaration ('d' read, 69 bytes)

inline constexpr std::size_t kDeclarationSize = 69;
inline constexpr int kDeclarationPoints = 9;

struct CGpsNavDeclPoint {
    int number = 0; // 0: unused
    int latDeg = 0, latMin = 0, latHundredths = 0;
    bool south = false;
    int lonDeg = 0, lonMin = 0, lonHundredths = 0;
    bool west = false;

    double Latitude() const;  // degrees, negative in the south
    double Longitude() const; // negative in the west
};

struct CGpsNavDeclaration {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::array<CGpsNavDeclPoint, kDeclarationPoints> points{};

    // The used points (number not 0) in their order.
    std::vector<CGpsNavDeclPoint> UsedPoints() const;
};

// Unpacks the record; false (decl cleared) when fewer than 69 bytes are given.
[[nodiscard]] bool ParseDeclaration(std::span<const std::uint8_t> payload,
                                    CGpsNavDeclaration& decl);
std::vector<std::uint8_t> PackDeclaration(const CGpsNavDeclaration& decl);
// A point at the position (minutes and hundredths rounded, carried into degrees).
CGpsNavDeclPoint MakeDeclPoint(int number, double lat, double lon);

// The turnpoint count of a task of n points: n - 2 for 2 to 22 points, else 0.
int TurnpointCount(int points);

// ---------------------------------------------------------------------------------------------
// Texts with the host

// IGC coordinates: latitude DDMMmmmN, longitude DDDMMmmmE (thousandths of a minute, rounded;
// latitudes limited to +-90 and longitudes to +-180 so that a line keeps its columns).
std::string IgcLatitude(double degrees);
std::string IgcLongitude(double degrees);

// A text as an IGC line may hold it: to the first 0 byte, every character outside blank to
// '~' and each of '$', '*', '!', '\', '^', '~' becomes a blank.
std::string IgcClean(std::string_view text);

// The waypoint read text: "name,code,lat,lon,elev,style,desc" CR LF, then per waypoint
// "%s,%d,%s%s,%s%s,%dm,%d,%s" CR LF (name and description without trailing blanks, commas and
// control characters made blanks; position in the list from 1; latitude "%02d%02d.%03d" N/S,
// longitude "%03d%02d.%03d" E/W; style from the flags); then, when any task entry is not 0,
// the related tasks: "-------Related Tasks------" CR LF and one line per row up to the first
// empty row, "Task " + letter ("ABCDEFGHI", none for the tenth) + ",," + each point's name +
// "," ... + "," CR LF. A task entry is a 1-based position in the list; one outside it is
// written as its number "%04d".
std::string WaypointsReadText(const std::vector<CGpsNavWaypoint>& list, const TaskTable& tasks);
// The related-tasks part alone ("" when every entry is 0).
std::string RelatedTasksText(const std::vector<CGpsNavWaypoint>& list, const TaskTable& tasks);

// The declaration read text: "HFPLTPILOT: %s", "HFGTYGLIDERTYPE: %s", "HFCIDCOMPETITIONID: %s"
// (pilot normalized, others trimmed, all cleaned for IGC) and, when the declaration has points,
// the C records: the task line with a flight date of 000000, "0001" and the turnpoint count;
// TAKEOFF; per point its IGC position and the 12-character name of the waypoint with its
// number ("%04d" of the number when none); LANDING. Lines end with CR LF.
std::string DeclarationReadText(const CGpsNavConfig& config, const CGpsNavDeclaration& decl,
                                const std::vector<CGpsNavWaypoint>& list);

// The C records of a declaration (empty when it has no points), with the flight date given
// (day, month, two-digit year; 0 0 0 for none).
std::string DeclarationCRecords(const CGpsNavDeclaration& decl,
                                const std::vector<CGpsNavWaypoint>& list, int flightDay,
                                int flightMonth, int flightYear);

// ---------------------------------------------------------------------------------------------
// Upload commands (text commands, each ended by CR)

// A waypoint as the upload sends it (the number its position from 1, name and description cut
// to 12 characters, elevation truncated to whole metres, flags from the style).
CGpsNavWaypoint MakeUploadWaypoint(int number, std::string_view name, std::string_view description,
                                   double lat, double lon, double elevation, int style);

// "C," number "," lat "%02d%02d.%04d%c" "," lon "%03d%02d.%04d%c" "," elevation "," number ","
// flags "," name (12, blank-padded) description (12) "\r". Control characters become blanks.
std::string WaypointUploadCommand(const CGpsNavWaypoint& wp);

// "T," row "," and the 9 numbers separated by "," "\r".
std::string TaskCommand(int row, std::span<const std::uint8_t> numbers);

// "D," row "\r".
std::string DeclarationCommand(int row);

// "Y" + name padded with blanks (cut) to 64 characters + "\r".
std::string DatabaseNameCommand(std::string_view name);

// The name the upload gives the database.
inline constexpr std::string_view kUploadDatabaseName = "Zelmar";

} // namespace camnav
