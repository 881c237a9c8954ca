#include "drivers/filserlink/format/LxDeclaration.h"

#include "core/codec/BigEndian.h"
#include "core/text/LocaleFreeFormat.h"
#include "drivers/lx/format/LxText.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace lx {
namespace {

// The image: a flag byte, the flight-info block and the task block.
constexpr std::size_t kInfo = 1, kTask = 119;

// Flight-info block fields (offsets within the image).
constexpr std::size_t kPilot = kInfo + 2, kPilotSize = 19;
constexpr std::size_t kGliderType = kInfo + 21, kGliderTypeSize = 12;
constexpr std::size_t kGliderId = kInfo + 33, kGliderIdSize = 8;
constexpr std::size_t kCompetitionId = kInfo + 41, kCompetitionIdSize = 4;
constexpr std::size_t kClassIndex = kInfo + 45;
constexpr std::uint8_t kUserClass = 7;

// Task block fields (offsets within the image).
constexpr std::size_t kTime = kTask + 1, kDeclDate = kTask + 5, kFlightDate = kTask + 8;
constexpr std::size_t kTaskNumber = kTask + 11, kPointCount = kTask + 13, kKinds = kTask + 14;
constexpr std::size_t kLongitudes = kTask + 26, kLatitudes = kTask + 74, kNames = kTask + 122;
constexpr std::size_t kNameSize = 9;

constexpr std::uint8_t kFirstPoint = 3, kInnerPoint = 1, kLastPoint = 2;

constexpr std::array<const char*, 7> kClassNames = {"STANDARD", "15-METER", "OPEN",    "18-METER",
                                                    "WORLD",    "DOUBLE",   "MOTOR_GL"};

// The number of the fixed-width digit field at pos: its digits up to the first other
// character; 0 when the line is too short or the field does not start with a digit.
int Digits(std::string_view line, std::size_t pos, std::size_t width) {
    int value = 0;
    for (std::size_t i = pos; i < pos + width && i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') {
            break;
        }
        value = value * 10 + (line[i] - '0');
    }
    return value;
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A header field: the value after the line's first ':' without surrounding blanks, cut to
// size - 1 characters and padded with blanks to them, then the terminating zero.
void PutHeaderValue(std::string_view line, std::uint8_t* field, std::size_t size) {
    const std::size_t colon = line.find(':');
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view{} : Trim(line.substr(colon + 1));
    std::fill(field, field + size - 1, static_cast<std::uint8_t>(' '));
    std::copy_n(value.begin(), std::min(value.size(), size - 1), field);
    field[size - 1] = 0;
}

void PutBlanks(std::uint8_t* field, std::size_t size) {
    std::fill(field, field + size - 1, static_cast<std::uint8_t>(' '));
    field[size - 1] = 0;
}

// One point of the task block while it is built.
struct Point {
    std::int32_t lat = 0, lon = 0; // 1/60000 degree
    std::string name;              // at most 8 bytes
};

// "C4730500N00830250Ename": latitude and longitude as degrees and thousandths of minutes with
// their hemisphere letter (another letter gives 0), the name from position 18.
Point ParsePointLine(std::string_view line) {
    const auto at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
    Point p;
    p.lat = Digits(line, 1, 2) * 60000 + Digits(line, 3, 5);
    const char ns = at(8);
    p.lat = ns == 'N' ? p.lat : ns == 'S' ? -p.lat : 0;
    p.lon = Digits(line, 9, 3) * 60000 + Digits(line, 12, 5);
    const char ew = at(17);
    p.lon = ew == 'E' ? p.lon : ew == 'W' ? -p.lon : 0;
    if (line.size() > 18) {
        const std::string_view name = line.substr(18, kNameSize - 1);
        p.name.assign(name.substr(0, name.find('\0')));
    }
    return p;
}

std::string ClassName(std::span<const std::uint8_t> image,
                      std::span<const std::uint8_t> classBlock) {
    const std::uint8_t index = image[kClassIndex];
    if (index == kUserClass) {
        return RecorderFieldText(classBlock.first(std::min(classBlock.size(), kClassBlockSize)));
    }
    // An index the table does not know names no class.
    return index < kClassNames.size() ? kClassNames[index] : "";
}

} // namespace

bool DeclarationUsesClassBlock(std::span<const std::uint8_t> image) {
    return image.size() == kDeclarationSize && image[kClassIndex] == kUserClass;
}

bool DeclarationText(std::span<const std::uint8_t> image, std::span<const std::uint8_t> classBlock,
                     std::string& text) {
    if (image.size() != kDeclarationSize) {
        return false;
    }
    const std::uint8_t* p = image.data();
    std::string out;
    out += StrPrintfA("HFPLTPILOT:%s\r\n", FieldText(image, kPilot, kPilotSize));
    out += StrPrintfA("HFGTYGLIDERTYPE:%s\r\n", FieldText(image, kGliderType, kGliderTypeSize));
    out += StrPrintfA("HFGIDGLIDERID:%s\r\n", FieldText(image, kGliderId, kGliderIdSize));
    out += StrPrintfA("HFCIDCOMPETITIONID:%s\r\n",
                      FieldText(image, kCompetitionId, kCompetitionIdSize));
    out += StrPrintfA("HFCCLCOMPETITIONCLASS:%s\r\n", ClassName(image, classBlock));
    const std::uint32_t time = codec::GetBe<std::uint32_t>(p + kTime);
    out += StrPrintfA("C%02d%02d%02d%02ld%02ld%02ld%02d%02d%02d%04d%02d\r\n", p[kDeclDate],
                      p[kDeclDate + 1], p[kDeclDate + 2], time / 3600, (time % 3600) / 60,
                      time % 60, p[kFlightDate], p[kFlightDate + 1], p[kFlightDate + 2],
                      codec::GetBe<std::int16_t>(p + kTaskNumber),
                      static_cast<std::int8_t>(p[kPointCount]));
    for (std::size_t i = 0; i < kMaxDeclarationPoints; ++i) {
        if (p[kKinds + i] == 0) {
            continue;
        }
        // 64 bits: the magnitude of the most negative 32-bit value.
        const std::int64_t lat = codec::GetBe<std::int32_t>(p + kLatitudes + 4 * i);
        const std::int64_t lon = codec::GetBe<std::int32_t>(p + kLongitudes + 4 * i);
        out += StrPrintfA("C%02ld%05ld%c%03ld%05ld%c%s\r\n", std::llabs(lat / 60000),
                          std::llabs(lat % 60000), lat < 0 ? 'S' : 'N', std::llabs(lon / 60000),
                          std::llabs(lon % 60000), lon < 0 ? 'W' : 'E',
                          FieldText(image, kNames + kNameSize * i, kNameSize));
    }
    text = std::move(out);
    return true;
}

int DeclarationImage(std::string_view text, std::vector<std::uint8_t>& image,
                     std::vector<std::uint8_t>& classBlock) {
    std::vector<std::uint8_t> img(kDeclarationSize, 0);
    std::vector<std::uint8_t> cls(kClassBlockSize, 0);
    std::uint8_t* p = img.data();
    PutBlanks(p + kPilot, kPilotSize);
    PutBlanks(p + kGliderType, kGliderTypeSize);
    PutBlanks(p + kGliderId, kGliderIdSize);
    PutBlanks(p + kCompetitionId, kCompetitionIdSize);
    // The class always travels in the class block, whatever the text names.
    p[kClassIndex] = kUserClass;

    bool haveHeader = false;
    std::vector<Point> points;
    for (const std::string_view line : SplitLines(text)) {
        if (line.empty()) {
            continue;
        }
        if (line[0] == 'H') {
            const std::string_view key = line.size() >= 5 ? line.substr(2, 3) : std::string_view{};
            if (key == "PLT") {
                PutHeaderValue(line, p + kPilot, kPilotSize);
            } else if (key == "GTY") {
                PutHeaderValue(line, p + kGliderType, kGliderTypeSize);
            } else if (key == "GID") {
                PutHeaderValue(line, p + kGliderId, kGliderIdSize);
            } else if (key == "CID") {
                PutHeaderValue(line, p + kCompetitionId, kCompetitionIdSize);
            } else if (key == "CCL") {
                PutHeaderValue(line, cls.data(), kClassBlockSize);
            }
        } else if (line[0] == 'C' && !haveHeader) {
            haveHeader = true;
            p[kDeclDate] = static_cast<std::uint8_t>(Digits(line, 1, 2));
            p[kDeclDate + 1] = static_cast<std::uint8_t>(Digits(line, 3, 2));
            p[kDeclDate + 2] = static_cast<std::uint8_t>(Digits(line, 5, 2));
            const auto seconds = static_cast<std::uint32_t>(
                Digits(line, 7, 2) * 3600 + Digits(line, 9, 2) * 60 + Digits(line, 11, 2));
            codec::PutBe<std::uint32_t>(p + kTime, seconds);
            p[kFlightDate] = static_cast<std::uint8_t>(Digits(line, 13, 2));
            p[kFlightDate + 1] = static_cast<std::uint8_t>(Digits(line, 15, 2));
            p[kFlightDate + 2] = static_cast<std::uint8_t>(Digits(line, 17, 2));
            codec::PutBe<std::uint16_t>(p + kTaskNumber,
                                        static_cast<std::uint16_t>(Digits(line, 19, 4)));
        } else if (line[0] == 'C') {
            // The task block has room for 12 points: more are refused before anything is
            // built, never written past it.
            if (points.size() == kMaxDeclarationPoints) {
                image.clear();
                classBlock.clear();
                return kTooManyPoints;
            }
            points.push_back(ParsePointLine(line));
        }
    }

    const std::size_t m = points.size();
    std::array<std::uint8_t, kMaxDeclarationPoints> kinds{};
    std::fill_n(kinds.begin(), m, kInnerPoint);
    if (m >= 2) {
        // Takeoff and landing without a name of their own are the start and the finish.
        if (points[0].name.empty()) {
            points[0] = points[1];
        }
        if (points[m - 1].name.empty()) {
            points[m - 1] = points[m - 2];
        }
        kinds[m - 1] = kLastPoint;
    }
    if (m >= 1) {
        kinds[0] = kFirstPoint;
    }
    p[kPointCount] = static_cast<std::uint8_t>(m);
    for (std::size_t i = 0; i < m; ++i) {
        p[kKinds + i] = kinds[i];
        codec::PutBe<std::int32_t>(p + kLongitudes + 4 * i, points[i].lon);
        codec::PutBe<std::int32_t>(p + kLatitudes + 4 * i, points[i].lat);
        std::copy(points[i].name.begin(), points[i].name.end(), p + kNames + kNameSize * i);
    }
    image = std::move(img);
    classBlock = std::move(cls);
    return 0;
}

} // namespace lx
