#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CDeclaration;

// The CAI302's pilot and glider records, its declared points and its waypoints as pure
// conversions: the answers read (record lengths checked against what arrived) and the
// commands that write them back. Texts stay in the system code page, as the recorder has them.
namespace cai {

// ---- pilot --------------------------------------------------------------------------------

inline constexpr std::string_view kPilotLengthCommand = "O\r";
inline constexpr std::size_t kPilotLengthAnswerLength = 11;
inline constexpr std::string_view kPilotRecordCommand = "O 128\r";

// The record's values other than the name are kept only to be written back unchanged.
struct CaiPilotRecord {
    std::string name;                 // 24 bytes (CaiFieldText, padding kept)
    std::array<std::uint8_t, 6> p{};  // p1 to p6
    std::array<std::uint16_t, 6> w{}; // w1 to w6
    std::uint8_t p7 = 0, p8 = 0;      // p8 only when R > 43
    std::uint16_t w7 = 0, w8 = 0;     // only when R > 43
    std::uint16_t readOnly = 0;       // bytes 49-50: read, never written
    int recordLength = 0;             // R
};

// R from the answer to "O\r" (byte 4). nullopt when the answer is shorter than 5 bytes or R
// cannot hold the fields read up to byte 50 (below 42) or a short answer's length (above 246).
std::optional<int> ParsePilotRecordLength(std::span<const std::uint8_t> answer);

// The answer length of "O 128\r": R + 9.
std::size_t PilotRecordAnswerLength(int recordLength);

// The answer to "O 128\r" for record length R: false, with the record unchanged, when R is
// not one ParsePilotRecordLength accepts or the answer holds fewer than R + 9 bytes.
bool ParsePilotRecord(std::span<const std::uint8_t> answer, int recordLength,
                      CaiPilotRecord& record);

// "O,<name padded to 24>,p1,...,p6,w1,...,w6,p7,p8,w7,w8,\r"; the name through CaiCommandField.
std::string CaiPilotCommand(const CaiPilotRecord& record);

// ---- glider -------------------------------------------------------------------------------

inline constexpr std::string_view kGliderLengthCommand = "G\r";
inline constexpr std::size_t kGliderLengthAnswerLength = 10;
inline constexpr std::string_view kGliderRecordCommand = "G 0\r";

struct CaiGliderRecord {
    std::string gliderType;          // 12 bytes (CaiFieldText)
    std::string competitionId;       // 12 bytes (CaiFieldText)
    std::array<std::uint8_t, 3> g{}; // g1 to g3
    std::uint16_t h1 = 0, h2 = 0, h3 = 0;
    int recordLength = 0; // R
};

// R from the answer to "G\r" (byte 3); nullopt when shorter than 4 bytes, below 30 or above 246.
std::optional<int> ParseGliderRecordLength(std::span<const std::uint8_t> answer);
std::size_t GliderRecordAnswerLength(int recordLength); // R + 9

// The answer to "G 0\r"; false, with the record unchanged, as ParsePilotRecord.
bool ParseGliderRecord(std::span<const std::uint8_t> answer, int recordLength,
                       CaiGliderRecord& record);

// "G,<type padded to 12>,<id padded to 12>,g1,g2,g3,h1,h2,0,h3\r".
std::string CaiGliderCommand(const CaiGliderRecord& record);

// ---- pilot and glider as the declaration's texts --------------------------------------------

// PLT, GTY and CID of the declaration from the records, each trimmed at both ends.
void DeclarationFromRecords(const CaiPilotRecord& pilot, const CaiGliderRecord& glider,
                            CDeclaration& declaration);
// The records' three texts replaced by PLT, GTY and CID (system code page); every other field
// stays as read.
void ApplyDeclaration(const CDeclaration& declaration, CaiPilotRecord& pilot,
                      CaiGliderRecord& glider);

// ---- declared points ----------------------------------------------------------------------

inline constexpr std::string_view kDeclarationCommand = "D\r";
inline constexpr std::size_t kDeclarationAnswerLength = 321;
inline constexpr int kMaxDeclaredPoints = 14;
inline constexpr int kFirstDeclarationPointNumber = 128;
inline constexpr std::string_view kDeclarationEndCommand = "D,255\r";

struct CaiDeclaredPoint {
    double latitude = 0;  // radians
    double longitude = 0; // radians
    std::string name;     // trimmed at both ends
};

// The points of the answer to "D\r" (byte 11 the count, 20 bytes each from byte 13): at most 14
// and no more than the answer holds (nullopt when it is shorter than 13 bytes).
std::optional<std::vector<CaiDeclaredPoint>>
ParseDeclarationBlock(std::span<const std::uint8_t> answer);

// "D,128,5030.5000N,00712.2500E,NAME        \r" for point 0 (numbers 128 + index).
std::string CaiDeclarationPointCommand(int index, double latitude, double longitude,
                                       std::string_view name);

// ---- waypoints ----------------------------------------------------------------------------

inline constexpr std::string_view kWaypointCountCommand = "C\r";
inline constexpr std::size_t kWaypointCountAnswerLength = 12;
inline constexpr std::string_view kWaypointListHeader = "name,lat,lon,elev,style,desc\r\n";
inline constexpr std::string_view kWaypointEndCommand = "c,-1\r";

struct CaiWaypointCount {
    int count = 0;        // bytes 3-4
    int recordLength = 0; // R, byte 5
};

// The answer to "C\r"; nullopt when shorter than 6 bytes or R cannot hold a waypoint's fields
// (below 32) or a short answer's length (above 246).
std::optional<CaiWaypointCount> ParseWaypointCount(std::span<const std::uint8_t> answer);

// "C 7\r" for waypoint 7, and the length of its answer: R + 9.
std::string WaypointRecordCommand(int index);
std::size_t WaypointRecordAnswerLength(int recordLength);

struct CaiWaypoint {
    double latitude = 0;     // radians
    double longitude = 0;    // radians
    int elevation = 0;       // signed 16-bit, the recorder's unit
    std::string name;        // trimmed at both ends
    std::string description; // trimmed at both ends
};

// The answer to "C %d\r" for record length R; false, with the waypoint unchanged, when R is
// not one ParseWaypointCount accepts or the answer holds fewer than R + 9 bytes.
bool ParseWaypointRecord(std::span<const std::uint8_t> answer, int recordLength,
                         CaiWaypoint& waypoint);

// "ABC,5030.500N,00712.250E,350ft,1,XY\r\n": a line of the read waypoint text, its coordinates
// in the program's file form (DDMM.mmmH); commas and control characters of the texts are
// blanks.
std::string CaiWaypointListLine(const CaiWaypoint& waypoint);

// "c,0,5030.5000N,00712.2500E,350,1,11,ABC         ,XY          ,~2345\r": the upload line of
// waypoint `index` with the sum of the character codes before ",~". The elevation in metres
// (unknown or not a number: 0; limited to the 16-bit range); name and description through
// CaiCommandField.
std::string CaiWaypointLine(int index, double latitude, double longitude, double elevation,
                            std::string_view name, std::string_view description);

} // namespace cai
